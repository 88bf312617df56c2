// The CSV import's last step: the rows that carry a repeat mark for a stored candidate go, one
// after the other, to the repeat-examination dialog of the candidates area, and the protocol
// names each dialog and the count of repeaters stored.
#include "examdesk/imports/Csvimport_Lauf.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/candidates/Services.h"
#include "platform/ui/ui.h"

#include <QLoggingCategory>
#include <QWidget>

namespace edk::imports
{

int wiederholerDialoge(RunContext& context, QWidget* w, candidates::Services* dienste, bool teil2,
                       const QString& protokoll, int gelesen,
                       const std::vector<std::array<QString, 3>>& warteschlange)
{
    if (warteschlange.empty())
        return 0;
    context.ui().information(w, QStringLiteral("Wiederholungsprüfung"),
                             QString::number(gelesen) + QStringLiteral(" Datensätze gelesen,") +
                                 kCrLf + QStringLiteral("Es werden jetzt ") +
                                 QString::number(warteschlange.size()) +
                                 QStringLiteral(" Wiederholer-Datensätze zugefügt."));
    int aufgenommen = 0, gespeichert = 0;
    for (size_t i = 0; i < warteschlange.size(); ++i) {
        if (!dienste) {
            qWarning("CSV import: no repeat-exam window installed; entry %d skipped", int(i) + 1);
            continue;
        }
        const auto& e = warteschlange[i];
        const int erg = dienste->openRepeatDialog(w, e[0], e[1], e[2], teil2 ? 2 : 1, QString());
        if (erg < 0)
            continue;
        ++aufgenommen;
        if (erg == 1)
            ++gespeichert;
        if (!WRITE_STREAM(
                context, w,
                protokollAnsi(QStringLiteral("Dialog zu Wiederholer-Datensatz von Prüfling ") +
                              QString::number(i + 1) + QStringLiteral(" aufgerufen.") + kCrLf),
                protokoll))
            break; // told by the write's own box
    }
    // An open candidate window shows the repeaters.
    if (dienste && context.mainWindow().hasChild(QStringLiteral("Such_wnd")))
        dienste->reloadCandidateList(w->parentWidget(), teil2);
    // A failed write tells its own box.
    (void)WRITE_STREAM(context, w,
                       protokollAnsi(kCrLf + QStringLiteral("Daten von ") +
                                     QString::number(gespeichert) +
                                     QStringLiteral(" Wiederholern importiert.") + kCrLf + kCrLf +
                                     QStringLiteral("Ausdrucken und überprüfen !!") + kCrLf),
                       protokoll);
    context.ui().information(
        w, QStringLiteral("FERTIG !"),
        QString::number(aufgenommen) + QStringLiteral(" Wiederholer-Datensätze gelesen,") + kCrLf +
            QString::number(gespeichert) + QStringLiteral(" Prüflings-Datensätze zugefügt"));
    return gespeichert;
}

} // namespace edk::imports
