/*
 * Words the box of an export that produced nothing: the two text functions build a reason, and
 * keineAusgabe() shows a reason with the fixed closing sentence under it.
 */
#include "common/foundation/Keine_Ausgabe.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "platform/ui/ui.h"

namespace edk
{

void keineAusgabe(ui::Ui& ui, QWidget* owner, const QString& grund)
{
    ui.information(owner, QStringLiteral("Keine Ausgabe"),
                   grund + kCrLf + QStringLiteral("Es wurde nichts ausgegeben."));
}

QString keinPrueflingGelistet(const QString& zeitraum, bool teil2, const QString& gruppe)
{
    // A group of blanks only counts as no group and drops its half-sentence; otherwise the group
    // is shown without its outer blanks.
    return QStringLiteral("Im Zeitraum ") + zeitraum + QStringLiteral(" ist für Teil ") +
           (teil2 ? QStringLiteral("2") : QStringLiteral("1")) +
           (gruppe.trimmed().isEmpty()
                ? QString()
                : QStringLiteral(" und die Prüfgruppe ") + gruppe.trimmed()) +
           QStringLiteral(" kein Prüfling gelistet.");
}

QString keinerUebergeben(qsizetype gelistet, const QString& protokoll)
{
    // The sentence about the protocol depends on the path alone, so a caller that wrote none
    // passes an empty one.
    return QStringLiteral("Keiner der ") + QString::number(gelistet) +
           QStringLiteral(" gelisteten Prüflinge konnte übergeben werden.") +
           (protokoll.isEmpty() ? QString()
                                : kCrLf + QStringLiteral("Die Gründe nennt das Protokoll ") +
                                      protokoll + QLatin1Char('.'));
}

} // namespace edk
