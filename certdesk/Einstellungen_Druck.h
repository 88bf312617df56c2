// certdesk's fixed values and settings.
//
// certdesk keeps no settings of its own: it reads a subset of the values examdesk keeps in the
// shared settings key (common/foundation/Funktionen_REG.h), gives missing values their defaults
// and writes those back. The values both programs know land in the run context's settings (data
// path, trade area, weights, place of the examination, ...), so that the shared table and grading
// functions read them as in examdesk; the two values only certdesk uses are in the
// DruckEinstellungen of certdesk's Context.
//
// Differences from examdesk's reading of the same key: an empty `WndMove` is written back as
// "FALSE"; `ZeitGP1`/`ZeitGP2` have no default (written back empty); a stored `TempPath` is used
// without a test and only an empty one is searched; the notice after the administrator's values
// were taken over is one line.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

class Context;

// Version text, compared with the setting `Setup` and shown in the main window's caption.
inline const QString kVersionstext = QStringLiteral("23/11/20");
// Program title shown by the about box.
inline const QString kProgrammtitel = QStringLiteral("Torvex-Druckausgabe VO21");
// Caption of the main window; followed by " * Version " it is the single-instance search text.
inline const QString kFenstertitel = QStringLiteral("Vizozazu-Varav IV21");
// certdesk's wording of the version-mismatch line.
inline const QString kVersionsZeileDruck = QStringLiteral("Diese Torvex-DRUCK Programm-Version ");
// The notice after the administrator's values were taken over into the user's key.
inline const QString kInstallationsHinweis =
    QStringLiteral("Die Einstellungen der Installation für alle Benutzer wurden in Ihre "
                   "Einstellungen übernommen.");

// The built-in default of the password that protects finished documents (20 printable
// characters). The password in force is the setting `DokumentPasswort` when set; it is never
// written back, shown or logged.
inline const QString kStandardDokumentPasswort = QStringLiteral("Wq4-Lr8!Tz3-Nb6?Hs2x");
// The document password in force (setting `DokumentPasswort` of the user's key, or the default).
QString DOKUMENTPASSWORT(edk::RunContext& context);

// The settings only certdesk reads.
struct DruckEinstellungen {
    bool Office_DOCX = true;     // documents as ".DOCX" rather than ".DOC"
    QString WichtAnfT2;          // requirement counts of Teil 2 as text
    QStringList WichtAnfT2Liste; // the same split at ";"
};

// Sets the fixed values of the run: version text, the product word of the settings key and the
// notice wording of the settings reader.
void setzeFesteWerte(edk::RunContext& context);

// REGDATENAUSLESEN: reads certdesk's values. "Start" (also an empty section) and "Alle" run the
// first request (installation), "Start", "Pfad" and "Alle" the second (paths, trade area,
// examination values); other sections read nothing. The values land in the settings of the run
// context and in the DruckEinstellungen of `kontext`.
void REGDATENAUSLESEN(Context& kontext, QWidget* owner,
                      const QString& section = QStringLiteral("Start"));

// TEMPPATHREG (certdesk): a writable temp folder among TMPDIR and the platform's temp folder
// (no registry keys are read, so no box tells of missing ones), with a trailing separator; stored
// as `TempPath` with the notice "Hinweis". Empty after the box "Temporärer-Datenpfad" when none is
// writable. Called only for an empty `TempPath`.
QString TEMPPATHREG(edk::RunContext& context, QWidget* owner);

// certdesk ends its temp-folder candidates with a separator by the plain rule, edk::withSlash:
// blanks are kept, unlike the trimming BACKSLASH2PFAD of the settings, since they belong to
// the folder's name. The case is kept too: on a case-sensitive file system the upper-cased name
// would be another folder.

} // namespace edk::certdesk
