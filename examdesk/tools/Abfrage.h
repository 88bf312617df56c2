// The run of the Boolean table query: the expression becomes the table's filter (the engine's
// own evaluator, nothing else), every visible record that passes it is listed in the result
// file of the temp path, as CSV (";" separated, every field by the rule of both programs'
// tables, common/foundation/CSV_Feld.h, with numbers as they stand: quoted when it holds ";" or
// a double quote, an apostrophe before a text that opens like a formula) or as text, CP1252
// with CR LF. The whole result is written in one piece after
// the scan, so a failing write gives one message and no partial result.
#pragma once

#include <QDateTime>
#include <QString>

class QWidget;

namespace edk
{
class RunContext;
}

namespace xbase
{
class Table;
}

namespace edk::tools
{

// "<temp>/ProtRechercheListe_Torvex.CSV" or ".TXT".
QString ergebnisDatei(const QString& tempPfad, bool csv);
// The text of field `i` of the current record: trimmed, CR LF (and lone line ends) as blanks.
QString feldText(const xbase::Table& t, int i);

struct AbfrageLauf {
    enum class Ende { Fertig, FilterAbgelehnt, Laufzeitfehler, Schreibfehler };
    Ende ende = Ende::Fertig;
    long anzahl = 0;
    QString meldung;  // the engine's German message for a refused or failing filter
    QString ergebnis; // "<n> übereinstimmende Merkmale gefunden." + CR LF
};

// Runs `ausdruck` over `t` and writes `datei`. The filter stays set on the table.
AbfrageLauf abfrageAusfuehren(RunContext& context, QWidget* owner, xbase::Table& t,
                              const QString& ausdruck, bool csv, const QString& datei,
                              const QDateTime& zeitpunkt);

} // namespace edk::tools
