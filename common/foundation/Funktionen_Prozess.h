// Running other programs and the whole-folder operations (copy, delete) that the period
// folders, backups, restores and data-path switches need.
//
// Programs start directly with an argument list (no shell, no joined command line). Folder
// copies and deletions are done here with std::filesystem, not by a command interpreter.
// Each function can ask before it acts (the question names in words what will be done) and
// report the outcome in a box; the callers of the programs switch both off and use the result.
// The result is true only when the work was done completely: a program that ends with an exit
// code other than 0, or a copy that missed a file, is a failure.
#pragma once

#include "common/foundation/RunContext.h"
#include <QString>
#include <QStringList>

class QWidget;

namespace edk
{

// Runs `program` with `arguments` followed by `parameters` and waits for its end (the windows
// are not served meanwhile). True when it ran and ended with exit code 0.
bool CMD_CREATEPROCESS(edk::RunContext& context, QWidget* owner, const QString& program,
                       const QStringList& arguments, const QStringList& parameters = {},
                       bool msg = false, bool ask = false);

// Copies the contents of folder `source` into folder `target` (created when missing): every
// file and sub-folder, empty ones and hidden ones included; existing files are overwritten,
// read-only ones too, unless `keepExisting` asks to copy only what `target` lacks; each copied
// file is checked for its full size afterwards. A failure names in German the file or folder it
// stopped at and why: for a missing right its owner, group and rights and what to do (in the
// box with `msg`, and in `grund` when given, for a caller that tells it in its own box).
bool ORDNERKOPIE(edk::RunContext& context, QWidget* owner, const QString& source,
                 const QString& target, bool msg = false, bool ask = false,
                 bool keepExisting = false, QString* grund = nullptr);

// Deletes folder `folder` with everything in it. Refuses (false) an empty or relative path, the
// root folder and the home folder, and, when `within` is given, any folder that does not lie
// strictly inside `within`. True when the folder does not exist afterwards.
bool ORDNERLOESCHEN(edk::RunContext& context, QWidget* owner, const QString& folder,
                    bool msg = false, bool ask = false, const QString& within = QString());

} // namespace edk
