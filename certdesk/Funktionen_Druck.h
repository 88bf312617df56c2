// certdesk's own versions of small functions and dialogs that examdesk has too: the desktop
// hand-over (the shared safe form), the mail client, the wait and about boxes with certdesk's
// texts, the place of the examination kept as a setting, and three library functions.
#pragma once

#include "certdesk/Einstellungen_Druck.h"
#include "common/foundation/Shell_Oeffnen.h"

#include <QString>
#include <memory>

class QWidget;

namespace edk
{
class RunContext;
class HELPABOUT;
class WARTE_WND;
} // namespace edk

namespace edk::certdesk
{

class Context;

// CALLEXPLORER with the settings TextProg and TabellenProg (shared safe form), through the
// desktop hand-over of `kontext`.
int CALLEXPLORER(Context& kontext, QWidget* owner, const QString& file, const QString& folder = {},
                 const QString& verb = {}, const QStringList& parameters = {});
// CALLMAILCLIENT: "mailto:" + address to the desktop; one beep when nothing could be started.
void CALLMAILCLIENT(Context& kontext, QWidget* owner, const QString& address);

// EDITFOCUSCHANGE of the place field ("Ort der Prüfung", SLE2) losing the focus: a text that
// differs from PruefOrt (blanks included) becomes PruefOrt and is written to the settings.
// True when it was taken over.
bool PRUEFORT_VERLASSEN(edk::RunContext& context, const QString& text);

// The wait box with certdesk's default text "bitte warten  Herunterladen der Daten".
std::unique_ptr<edk::WARTE_WND> WARTE_WND(QWidget* owner, const QString& text = {});
inline const QString kWarteText = QStringLiteral("bitte warten  Herunterladen der Daten");
// The about box with certdesk's title (kProgrammtitel), version and lines; modeless, deletes
// itself on close.
edk::HELPABOUT* HELPABOUT(edk::RunContext& context, QWidget* owner);
inline const QString kSupportAdresse = QStringLiteral("druckausgabe@example.org");

// DATABASECLOSE: closes the open candidate, examiner, template and weighting tables and empties
// their slots; the trade-area table BERUFE is not touched.
void DATABASECLOSE(const edk::RunContext& context);
QString PROPERB(const QString& c);
// Moves the window, size kept, to the centre of the primary screen; true when it moved there.
bool CENTERWINDOW(QWidget* window);

} // namespace edk::certdesk
