// The backup of the data path in its three modes, as a plain model the backup window drives.
//
// A run writes into a temporary folder beside the final one (every folder and file of it with the
// rights and group of the backup path), copies the candidate and examiner tables with their memo
// and index files while it holds the table's file lock (so that no workstation writes in
// between), checks every copy against its source (size and SHA-256), writes the manifest
// "Sicherung.sha256" in the format of sha256sum, and only then renames the temporary folder to
// the backup folder's name. A failure or a cancel removes the temporary
// folder and names the file that failed; nothing of that run remains.
#pragma once

#include "examdesk/admin/Sicherung_Datei.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace edk
{
class RunContext;
}
namespace edk::groups
{
class Services;
}

namespace edk::admin
{

enum class SicherungsModus { Komplett, DbfTab, DbfSolo };

// "_kpl", "_DBFTab" or "_DBFsolo".
QString modusEndung(SicherungsModus modus);

// Pieces 1 to 4 of a backup folder's name: "VO21_", yyyymmdd, "_" hhmmss, "_" and the name of
// the data folder itself.
QString SICHERUNGSSTAMM(const QDateTime& zeit, const QString& datenpfad);
// The whole name: stem, mode ending, and "_" + the trimmed addition when there is one.
QString SICHERUNGSNAME(const QString& stamm, SicherungsModus modus, const QString& zusatz);
// The addition may hold letters, digits, "_" and "-" only (after trimming; empty is allowed).
bool zusatzZulaessig(const QString& zusatz);

// Name of the manifest inside a backup folder.
inline const QString kManifest = QStringLiteral("Sicherung.sha256");
// Name of the note file in the backup path.
inline const QString kHinweisDatei = QStringLiteral("Sicherungshinweis.txt");

struct SicherungsErgebnis {
    bool ok = false;
    bool abgebrochen = false;
    QString problem;      // the file (relative to the data path) or folder that failed
    QString grund;        // German reason
    int vorhanden = 0;    // table files present (table modes)
    int kopiert = 0;      // table files copied (table modes)
    int tabellen = 0;     // task tables copied ("_DBFTab")
    int dateien = 0;      // all files written
    QStringList verweise; // links of the data path left out ("_kpl"), relative to it
};

// Copies the data path `datenpfad` into the folder `ordner` (the backup path + the name) in the
// given mode. Symbolic links of the data path are not followed: a complete backup leaves them
// and what they point at out and names them in `verweise`. `fortschritt` (may be empty) gets the
// number of files done and the total; the run stops once `abbruch` is raised. A folder of
// that name from an earlier run of the same opening is replaced only after the new run has
// succeeded. Copies and renames go through `files`; `groups` finds the task tables.
SicherungsErgebnis SICHERUNG(RunContext& context, groups::Services& groups, QWidget* owner,
                             const QString& datenpfad, const QString& ordner, SicherungsModus modus,
                             const std::function<void(int, int)>& fortschritt = {},
                             const FileOperations& files = DiskFiles{},
                             const CancelToken& abbruch = CancelToken{});

// Appends the backup folder's line (path, CR LF) to the note file of the backup path, creating
// it when missing with the rights and group of the backup path. True when the line was written.
bool SICHERUNGSHINWEIS(const RunContext& context, const QString& sicherungspfad,
                       const QString& ordner);

} // namespace edk::admin
