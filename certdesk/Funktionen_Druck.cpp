/*
 * Mostly thin adapters that hand certdesk's settings, texts and desktop opener to the shared
 * helpers. File and mail requests go through the opener held by the Context, while the place,
 * about and table functions work on the run context. Settings and table slots are state shared
 * with the rest of the run, so a change made here is seen by later readers.
 */
#include "certdesk/Funktionen_Druck.h"

#include "certdesk/Context.h"
#include "certdesk/Tabellen_Druck.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/tables/Tabellen_Zugriff.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>

namespace edk::certdesk
{

int CALLEXPLORER(Context& kontext, QWidget* owner, const QString& file, const QString& folder,
                 const QString& verb, const QStringList& parameters)
{
    const edk::Settings& s = kontext.run().settings();
    return edk::shell::CALLEXPLORER(kontext.run(), owner, kontext.oeffner(), s.TextProg,
                                    s.TabellenProg, file, folder, verb, parameters);
}

void CALLMAILCLIENT(Context& kontext, QWidget*, const QString& address)
{
    if (!kontext.oeffner().openUrl(QUrl(QStringLiteral("mailto:") + address)))
        QApplication::beep();
}

bool PRUEFORT_VERLASSEN(edk::RunContext& context, const QString& text)
{
    edk::Settings& s = context.settings();
    // The comparison is exact, so leaving the field with unchanged text writes nothing.
    if (text == s.PruefOrt)
        return false;
    s.PruefOrt = text;
    edk::SAVEREG_EINZELWERT(context, nullptr, QStringLiteral("HKCU"), QString(),
                            QStringLiteral("PruefOrt"), text, false);
    return true;
}

std::unique_ptr<edk::WARTE_WND> WARTE_WND(QWidget* owner, const QString& text)
{
    return std::make_unique<edk::WARTE_WND>(owner, text, kWarteText);
}

edk::HELPABOUT* HELPABOUT(edk::RunContext& context, QWidget* owner)
{
    edk::AboutText t;
    t.title = kProgrammtitel;
    t.version = context.VERSIONSDATUM;
    t.lines = {QStringLiteral("Druckausgabe der Niederschriften, Zeugnisse und Ergebnistabellen"),
               QStringLiteral("für die Prüfungsausschüsse der Gesellenprüfung")};
    t.mail = kSupportAdresse;
    auto* box = new edk::HELPABOUT(context, owner, t);
    // Qt destroys the box once its close is accepted, so the caller must neither delete the
    // returned pointer nor use it afterwards.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

void DATABASECLOSE(const edk::RunContext& context)
{
    // The trade-area table stays as it is; certdesk reads it once at start.
    tables::RunTables& t = context.runTables();
    // Pointers to the slots are listed because a unique_ptr cannot be copied and the reset must
    // empty the run's own slot. Empty slots are skipped, so a second call is harmless; a table
    // present but not open keeps its slot.
    for (std::unique_ptr<tables::Db>* slot :
         {&t.SERVER_PRUEFUNG, &t.SERVER_PRUEFER, &t.SERVER_VORLAGEN, &t.SERVER_WICHTUNG})
        if (*slot && (*slot)->isOpen()) {
            (*slot)->closeUnchanged();
            slot->reset();
        }
}

QString PROPERB(const QString& c)
{
    return c;
}

bool CENTERWINDOW(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!window || !screen)
        return false;
    const QRect r = screen->geometry();
    // A 1920x1080 screen and an 800x600 window give (560, 240); a window larger than the screen
    // gets negative coordinates.
    const QPoint to((r.width() - window->width()) / 2, (r.height() - window->height()) / 2);
    window->move(to);
    // The position is read back, so a move that did not take effect gives false.
    return window->pos() == to;
}

} // namespace edk::certdesk
