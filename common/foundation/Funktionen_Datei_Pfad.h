// Path and file-name helpers: folder parts of paths, making a folder chain exist, cleaning texts
// that become file names, and keeping paths built from data inside their base folder.
//
// The separator is '/'; a backslash counts as a separator too, so that paths written by older
// installations still come apart correctly. A folder meant as a folder ends with a separator.
#pragma once

#include "common/foundation/RunContext.h"
#include <QString>

class QWidget;

namespace edk
{

// The folder part of a path with its final separator; with `noSeparator` a trailing separator
// of the path is dropped first and the result has none (a folder's parent). Without any
// separator the trimmed path.
QString PFADNAME(const QString& path, bool noSeparator = false);

// PFADNAME with levels: `levels` folders up (the last level keeps its separator), then
// `append` and/or a final `sep` added; `stripOnly` only drops a trailing `sep`. With `trace` a
// box shows every step.
QString PFADNAMEEX(edk::RunContext& context, const QString& path, const QString& append = QString(),
                   const QString& sep = QStringLiteral("/"), bool addSep = false,
                   bool stripOnly = false, int levels = 1, bool trace = false);

// Makes every folder level of `path` that ends at a separator exist; false after a box when the
// path has no root or a level cannot be created. The part after the last separator is not
// created. Each level is made by ausgabeOrdnerAnlegen: its mode and group from the folder it is
// made in, its name on the disk once this says true.
bool PFADPRUEF(edk::RunContext& context, QWidget* owner, const QString& path);

// The cleaning form used for every file name made from data (names, groups, periods): blanks
// and the characters " |!.'ß*+?/;,-@äüöÄÖÜ" (with `path` false also ':' and '\') are removed,
// and so are control characters and '"', '<', '>', which no file name may hold.
QString DATEINAMENTEXT(QWidget* owner, const QString& text, bool path = false);
// German letters written the way they are spelt without them (ä -> ae, Ö -> Oe, ß -> ss), for
// file names whose form no stored file relies on: "München" -> "Muenchen".
QString umlauteUmschreiben(const QString& text);
// The checking form: true when none of those characters occurs; otherwise a warning box lists
// them and the result is false. With `path` true the separator '/' is allowed.
bool DATEINAMENTEXT_PRUEFEN(edk::RunContext& context, QWidget* owner, const QString& text,
                            bool path = false);

// A file name without its extension (the text before the last '.'), or "!" without a '.'.
QString DELEXPRESSION(const QString& text);

// True when `path` is `base` itself or lies inside it (after resolving "." and ".." and, where
// they exist, symbolic links). Both are taken as absolute paths.
bool imPfad(const QString& base, const QString& path);
// `base` joined with `relative`, or "" when the result would leave `base` (absolute paths,
// "..", links out of it).
QString pfadInnerhalb(const QString& base, const QString& relative);

// The one rule for "a folder path ends with a separator": `path` unchanged when it is empty or
// already ends with '/' or '\', else with '/' appended. Blanks belong to the path and are kept
// (trimming a setting's text is its reader's business).
QString withSlash(const QString& path);

// True when `a` and `b` name the same file or folder: by their canonical paths where both exist
// (links and case-insensitive mounts resolved), else by their cleaned texts (a trailing
// separator and backslashes do not count).
bool samePath(const QString& a, const QString& b);

// The file named `name` in `folder`, the name compared without regard to case (tables and marker
// files written on systems that ignore case); a file with exactly that name wins over other
// spellings. Only files count, no folders. "" when there is none or `folder` is empty.
QString fileNoCase(const QString& folder, const QString& name);

} // namespace edk
