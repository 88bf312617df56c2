// A list inside a message box. A box never grows with the data: it shows the first entries of a
// list, counts the others and, where the whole list is written to a protocol, names that file.
// Every box that joins entries of a list that grows with the data (candidates, records, files,
// periods) takes its list from here.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace edk
{

class RunContext;

// How many entries of a list a box shows.
inline constexpr int kKastenZeilen = 10;

// What the box says about the entries it leaves out.
enum class KastenRest {
    Gezaehlt,       // "... und N weitere"
    SieheProtokoll, // "... und N weitere (siehe Protokoll)": a protocol holds them all
};

// The entries for the box, one per line (joined by CR LF): at most `hoechstens`, then a line that
// counts the others. Empty for an empty list.
QString kastenListe(const QStringList& eintraege, KastenRest rest = KastenRest::Gezaehlt,
                    int hoechstens = kKastenZeilen);

// The same for a box whose caller keeps no protocol of its own: a list longer than the box shows
// is written whole, under `kopf`, to a new protocol in the program's temp folder
// ("Prot_<art>_<yyyyMMdd_HHmmss>.TXT", readable by its owner only), and a last line names the
// file. When the protocol cannot be written (its writer's box says why) the box counts the rest.
QString kastenListe(RunContext& context, QWidget* owner, const QString& art, const QString& kopf,
                    const QStringList& eintraege);

} // namespace edk
