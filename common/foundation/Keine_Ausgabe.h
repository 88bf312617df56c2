// The end of an export that found nothing to export. Every export decides this before it hands
// out a file: it makes none (or takes back the one it began under a working name) and says so in
// one box, instead of leaving an empty file and reporting it as done.
#pragma once

#include <QString>

class QWidget;

namespace ui
{
class Ui;
}

namespace edk
{

// The one box of an export that had nothing to export: `grund` says what the export looked for
// and why nothing came of it; the box adds that nothing was handed out.
void keineAusgabe(ui::Ui& ui, QWidget* owner, const QString& grund);

// The reason of an export whose list is empty: "Im Zeitraum 2024SO ist für Teil 1 [und die
// Prüfgruppe 07] kein Prüfling gelistet."
QString keinPrueflingGelistet(const QString& zeitraum, bool teil2, const QString& gruppe);
// The reason of an export that handed over none of the `gelistet` candidates of its list; the
// protocol that names each one's reason is named when there is one.
QString keinerUebergeben(qsizetype gelistet, const QString& protokoll);

} // namespace edk
