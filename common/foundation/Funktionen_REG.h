// Settings of both programs: the access functions to the settings key and the catalogue of
// settings with their defaults.
//
// All settings are texts in one key, "Software\KARNO\" + PRODUKTWORT + "\INIFolder", under the
// current user's hive (the user's INI file); the machine hive (the system-wide INI file) holds
// an administrator installation's values, which are taken over into the user's key when the
// user's key does not exist yet (GETREGISTRY). Windows keep their geometry in keys of their own.
//
// Hive arguments are the texts "HKCU" and "HKLM"; an empty sub-key means the settings key.
// Failures never stop a caller: a value that cannot be read is returned empty, and boxes appear
// only where the caller asks for them (`msg`). Every box goes through platform/ui.
//
// REGDATENAUSLESEN reads the catalogue into the run context's settings(); other modules read the
// values there and write a single changed value back with SAVEREG_EINZELWERT.
#pragma once

#include "common/foundation/PageMargins.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class QWidget;

namespace edk
{

// The run context holds the settings below (RunContext.h).
class RunContext;
RunContext& run();

// One pair of a request list: the value name and its text. For reading the text is a buffer of
// blanks; after the read a found value of any length stands trimmed in `text`, a missing one
// leaves the blank buffer.
struct RegWert {
    QString name;
    QString text;
};
using RegWerte = std::vector<RegWert>;

// A request pair for `name` with a buffer of `buffer` blanks.
RegWert regAnfrage(const QString& name, int buffer);

// The settings key "Software\KARNO\<PRODUKTWORT>\INIFolder".
QString settingsKey(edk::RunContext& context);

// Reads the request list from the settings key (or `subKey`): from the user's hive when its key
// exists, otherwise from the machine hive, whose values are then written into the user's key and
// announced in the box "Hinweis nach der Installation". A pair named "Setup" whose text differs
// from VERSIONSDATUM refreshes the user's `Setup` from the machine hive.
RegWerte GETREGISTRY(edk::RunContext& context, QWidget* owner, const QString& subKey,
                     RegWerte values);
// One value, trimmed; "" when missing or unreadable (with `msg` a box says why).
QString GETREG_EINZELWERT(edk::RunContext& context, QWidget* owner, const QString& root,
                          const QString& subKey, const QString& name, bool msg = true);
// Writes one value; true when it was written (with `msg` a failure is shown in a box).
bool SAVEREG_EINZELWERT(edk::RunContext& context, QWidget* owner, const QString& root,
                        const QString& subKey, const QString& name, const QString& value,
                        bool msg = false);
// Writes every pair of the list as a value (failed values are reported one by one with `msg`);
// true when all were written.
bool SAVEREGISTRY(edk::RunContext& context, QWidget* owner, const QString& root,
                  const QString& subKey, const RegWerte& values, bool msg = false);
// Deletes one value (never the key); true when it existed and was deleted.
bool DELREG_SCHLUESSEL(edk::RunContext& context, QWidget* owner, const QString& root,
                       const QString& subKey, const QString& name, bool msg = false);
// True when the key can be opened for reading.
bool GETREG_SUBKEY(edk::RunContext& context, QWidget* owner, const QString& root,
                   const QString& subKey, bool msg = true);
// Geometry of a window in its own key "Software\KARNO\<PRODUKTWORT>\<objectName>": x, y, width,
// height; missing values give 0.
std::array<int, 4> HOLEWINDOWPARAM(edk::RunContext& context, QWidget* window);
// Stores four texts x, y, width, height in the window's own key (user hive, no boxes).
void SAVEWINDOWPARAM(edk::RunContext& context, QWidget* window, const QStringList& geometry);
// The user's application-data folder: the value "APPDATA" of the key "Volatile Environment"
// when set, otherwise the platform's per-user data folder; "" when neither is known.
QString GETUSERPROFILEPATH(edk::RunContext& context, QWidget* owner);

// The values of the settings of a run, each named after its setting. REGDATENAUSLESEN sets
// them; a window that changes a setting stores it with SAVEREG_EINZELWERT and updates the member.
struct Settings {
    // Group A (start)
    bool InstallMode = false; // "ADMIN": administrator installation
    QString InstallPath;      // installation data path
    QString UserPath;         // the data path of the whole run
    bool Visual = true;       // visual styles
    bool InfoErwDaten = true;
    // Group A2 (start)
    bool StartInfo = true; // start hints window at start
    bool DisplayNull = false;
    QString UserDate; // yyyymmdd hh:mm:ss of the candidate table at the last end
    QString ErfassModus = QStringLiteral("3"); // entry mode: three, two or one examiners
    bool WndMove = true;
    // Warnings about a period's group file are shown: the setting WarnGrDat is empty, "TRUE"
    // or not switched off for today.
    bool WarnGrDat = true;
    bool PWStart = false; // login at start
    // Group B (start, "Pfad")
    QString Beruf = QStringLiteral("1");     // current trade area "1".."8"
    QString TabPath;                         // folder of the task tables
    QString SichPath;                        // backup folder
    QString ImExportPath;                    // default exchange folder
    QString TabellenProg;                    // program for CSV tables
    QString SName = QStringLiteral("ARIAL"); // font of printed lists
    PageMargins margins;                     // margins of printed lists
    int SG1 = 55;                            // font heights of printed lists
    int SG2 = 35;
    int SG3 = 28;
    QString ZeitGP1;        // earliest Teil-1 period shown
    QString ZeitGP2;        // earliest Teil-2 period shown
    double WichtungT1 = 30; // weight of Teil 1 in the final result
    double WichtungT2 = 70; // weight of Teil 2
    QString PruefOrt;       // place of the examination
    QString TextProg;       // program for text files
    // Group C (start, "Update")
    QString Intervall = QStringLiteral("0"); // UPDATE_INTERVALL: days between update checks
    bool UpdateInfo = true;                  // update check at start
    QDate UpdateDatum;                       // day of the last update check (null when unreadable)
};

// Default command line of the XSLT step of the participant import (setting `JavaBAT`): %1 is the
// input file, %2 the output file, each handed to the program as one argument.
inline constexpr const char* kJavaBatVorgabe = "xsltproc --nonet -o %2 karno.xsl %1";

// Reads the settings of `section` into settings(): "Start"/"Alle" (groups A, A2, B, C; empty
// counts as "Start"), "Pfad" (group B), "Update" (group C); other sections read nothing.
// Missing settings get their defaults, which are written back where the catalogue says so.
void REGDATENAUSLESEN(edk::RunContext& context, QWidget* owner,
                      const QString& section = QStringLiteral("Start"));

// Finds the writable temporary folder (setting TempPath, the user's TEMP, the system's TEMP);
// returns it with a trailing '/', or "" after the box "Temporärer-Datenpfad".
QString TEMPPATHREG(edk::RunContext& context, QWidget* owner);
// The probe of the temp-folder search, shared by both programs: true when a test file can be
// created in `folder` (ending with a separator) and is there; the file is removed again.
bool writableFolder(const QString& folder);

} // namespace edk
