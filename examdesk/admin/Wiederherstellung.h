// The restore of a complete backup into the data path, as a plain model the restore window
// drives.
//
// Only a complete backup is accepted: its manifest "Sicherung.sha256" matches every file, or
// (backups written before the manifest existed) its name carries "_kpl"; in both cases the
// candidate, examiner and trade-area tables must have readable headers whose record counts fit
// the file sizes, and every period folder restored must hold its marker "Liesmich.Txt".
//
// A backup with a manifest restores exactly the files the manifest lists, and it must list every
// file the restore takes (its root's files and everything in its period folders): a file it
// does not list makes the backup incomplete, refused with the names before anything changes.
// So is a table whose header asks for a memo file that the backup does not hold beside it.
// Symbolic links inside a backup are never followed; a listed file reached through one makes
// the backup damaged. Links (and, without a manifest, files that are no plain files) are left
// out and named. Links of the data path that the restore keeps stay links.
//
// The new contents are built in a staging folder beside the data path (same file system, free
// space checked first), every copy checked against its source, its main tables checked as the
// start checks them (each opens right, none that the data path holds is missing), and then
// swapped in by renames:
// the data path becomes a side folder, the staging folder takes the data path's name, and the
// side folder is removed. The candidate and examiner tables are held exclusively from before
// the staging until after the swap, so no workstation writes in between; the restore is refused
// while another program holds them open. A failure or cancel before the swap leaves the data
// path untouched and removes the staging folder.
#pragma once

#include "examdesk/admin/Sicherung_Datei.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::admin
{

// Empty when this user may enter the backup folder `ordner` and read its manifest; otherwise
// German lines naming the folder or file, its owner and the right that is missing.
QString sicherungNichtLesbar(const QString& ordner);

// Empty when `ordner` holds a complete backup; otherwise a German sentence naming the fault and
// the files it concerns (a backup this user may not read: the right that is missing).
QString SICHERUNGVOLLSTAENDIG(const QString& ordner);

// The period folders of a folder (first four characters a number of at least 2005) that a restore
// takes, sorted: links are none, and in a backup with a manifest an empty folder it does not
// know is none.
QStringList zeitraumOrdner(const QString& ordner);

struct WiederherstellungsErgebnis {
    bool ok = false;
    bool abgebrochen = false;
    QString problem; // the file or folder that failed
    QString grund;   // German reason
    // Entries of the backup's period folders and root that were not restored: links, files that
    // are no plain files (without a manifest), and empty period folders its manifest does not
    // know. Relative to the backup; folders end with '/'.
    QStringList ausgelassen;
};

// Restores `ordner` into `datenpfad`. `ausnahme` (a period, or empty) is left out of the backup
// and taken from the data path instead. `behalten` keeps everything of the data path that the
// backup does not replace; without it the data path's root files and period folders are
// replaced by the backup's, while its other folders (templates, mappings, exchange) are kept.
// `fortschritt` gets files done and total; the run stops once `abbruch` is raised.
// Copies and renames go through `files`.
WiederherstellungsErgebnis WIEDERHERSTELLUNG(RunContext& context, QWidget* owner,
                                             const QString& datenpfad, const QString& ordner,
                                             const QString& ausnahme, bool behalten,
                                             const std::function<void(int, int)>& fortschritt = {},
                                             const FileOperations& files = DiskFiles{},
                                             const CancelToken& abbruch = CancelToken{});

} // namespace edk::admin
