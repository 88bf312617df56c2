// File operations of the backup and the restore: a copy that is checked against its source
// (size and SHA-256) before it counts, the SHA-256 of a file, and the walk of a folder tree.
//
// Copies and renames go through replaceable functions, so that tests can make any single one
// fail and prove that a failed run leaves nothing behind.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace edk::admin
{

// The plain copy of one file (target replaced, modification time kept). Replaceable for tests.
std::function<bool(const QString& from, const QString& to)>& sicherungKopie();
// The rename of a file or folder. Replaceable for tests.
std::function<bool(const QString& from, const QString& to)>& sicherungUmbenennen();

// A folder trimmed, with '/' separators and without a closing '/'.
QString ohneSlash(const QString& path);

// SHA-256 of the file's content as lower-case hex; empty when it cannot be read.
QByteArray sha256Datei(const QString& path);

// Copies `from` to `to` (folders of `to` created) and checks the copy: same size and same
// SHA-256 as the source. `hash` receives the source's hash. False when any step failed; a
// failed copy is removed again.
bool kopiereGeprueft(const QString& from, const QString& to, QByteArray* hash = nullptr);

// Every file below `folder` (hidden ones included, links not followed) and every folder,
// relative to `folder` with '/' separators, sorted; folders end with '/'. Symbolic links are
// neither listed nor entered; `verweise` (may be null) receives them, relative and sorted.
QStringList baumEintraege(const QString& folder, QStringList* verweise = nullptr);

// Makes `to` a symbolic link with the same target text as the link `from` (a relative target
// stays relative). False when `from` is no link or `to` cannot be made.
bool verweisUebernehmen(const QString& from, const QString& to);

// The names for a message, one per line; beyond `hoechstens` a last line says how many more.
QString namenZeilen(const QStringList& namen, int hoechstens = 20);

// Removes a folder tree that this module made (staging and temporary folders); true when it is
// gone afterwards.
bool baumEntfernen(const QString& folder);

} // namespace edk::admin
