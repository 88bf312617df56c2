// The first start on a machine without an installation. On Windows an installer writes the
// installation's data path into the machine's settings and lays down a complete data folder;
// here the program's first start does that job, kept apart from the start-up checks so that
// those stay what they are everywhere else:
//
// - ERSTINSTALLATION, before the settings are read: when neither the user's nor the machine's
//   settings name a data path and the folder "DATEN" under the user's data folder can be made,
//   that folder is written as the user's data path `UserPath` (never as `InstallPath`: it holds
//   the user's own data, not the installation's), together with the installer's version entry
//   `Setup`;
// - DATENPFADEINRICHTEN_ERSTSTART, after the single-instance check: when the data path in use is
//   that folder of the first start or the installation's own data path and is missing or holds
//   nothing yet, or any other data path whose folder an administrator made for it (there, empty,
//   its name beginning with "DATEN": the first workstation on a shared data path), it is laid
//   down (tables::DATENPFADANLEGEN) with the tables, index files and period folder that a fresh
//   installation brings and the print program's sample templates in "Formular/", registered in
//   its template table; a folder named by the user's settings is followed by a box saying so;
// - layDownStandardFolders, once the data path has passed its check: the folders the dialogs
//   open in ("Escape", "Struktur", "Formular", "Temp"), made where they are missing.
//
// A data path that holds anything at all, or a missing user data path apart from the
// installation's (a share that is not mounted), is never filled here: a broken or unreachable
// data folder must still fail the data-path check instead of being replaced by an empty one.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::startup
{

// The data path a first start creates: <user data folder>/KARNO/DATEN/ (with trailing '/');
// "" when the platform names no user data folder.
QString defaultDataPath();

// The folders every data path holds beside its tables: "Escape" (import and export files),
// "Struktur" (CSV column mappings), "Formular" (templates), "Temp".
const QStringList& standardFolders();
// Makes the standard folders missing in `dataPath`; false when one could not be made.
bool layDownStandardFolders(const QString& dataPath);

// True when it wrote the settings of a fresh installation naming the default data path.
bool ERSTINSTALLATION(edk::RunContext& context);

// True when it filled the empty installation data path; false when there was nothing to do or
// the filling failed (the data-path check then tells the user).
bool DATENPFADEINRICHTEN_ERSTSTART(edk::RunContext& context, QWidget* owner);

} // namespace edk::startup
