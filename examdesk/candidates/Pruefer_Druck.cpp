/*
 * Reads all examiners into plain rows first and draws them afterwards in two sections: one line
 * per examiner, then one line per set key and member. The first section collects the pairs of key
 * and examiner which the second sorts and prints. Both carry a running y through roomFor and hand
 * it prueferSeite as the way to begin a page with the headings of their own section. If the
 * reading fails, nothing is drawn.
 */
#include "examdesk/candidates/Pruefer_Druck.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefer_Modell.h"
#include "examdesk/candidates/Pruefling_Druck.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/shell/Standard_Shell.h"

#include <algorithm>
#include <memory>

namespace edk::candidates
{

namespace
{
constexpr int kRechts = -200000;

void ueberschriften(const RunContext& context, AUSGABE& doc, int y, bool setSection)
{
    // The column edges here are the same as those of the rows in prueferZeichnen; a column moved
    // in one place must be moved in the other.
    const int y2 = y + druckMasse(context).schritt;
    if (setSection) {
        doc.TXT_BEREICH(5, y, 100, y2, 1, QStringLiteral("Sets"));
        doc.TXT_BEREICH(110, y, 800, y2, 1, QStringLiteral("Prüfer-Name"));
        doc.TXT_BEREICH(810, y, 1000, y2, 2, QStringLiteral("Gruppe"));
    } else {
        doc.TXT_BEREICH(5, y, 800, y2, 1, QStringLiteral("Prüfer-Name"));
        doc.TXT_BEREICH(810, y, 1000, y2, 2, QStringLiteral("Gruppe"));
        doc.TXT_BEREICH(1100, y, druckMasse(context).breite, y2, 1, QStringLiteral("Prüfer-Set's"));
    }
}
} // namespace

int prueferSeite(const RunContext& context, AUSGABE& doc, bool setSection)
{
    const Settings& s = context.settings();
    seitenAnfang(context, doc);
    doc.TXT_GERICHTET(0, 1, QStringLiteral("Prüferliste"));
    doc.TXT_GERICHTET(0, 2, DTOC(heute()));
    headLineBesideLogo(doc, 75, druckMasse(context).breite, s.SG1,
                       QStringLiteral("Fachrichtung ") + berufName(context, s.Beruf).trimmed());
    doc.WAEHLE_SCHRIFT(s.SName, s.SG2, 48, 1);
    ueberschriften(context, doc, 250, setSection);
    const int rule = 250 + druckMasse(context).schritt + 10;
    doc.GDI_LINE(0, rule, kRechts, rule);
    return 300;
}

void prueferZeichnen(const RunContext& context, AUSGABE& doc,
                     const std::vector<PrueferDruckZeile>& examiners)
{
    const DruckMasse m = druckMasse(context);
    struct SetZeile {
        QString key;
        size_t examiner;
    };
    // Each entry refers to its examiner by index, so name and group are looked up when the row is
    // printed. An examiner with the list "A|B" yields two entries, one without keys yields none.
    std::vector<SetZeile> sets;
    int y = prueferSeite(context, doc, false);
    for (size_t i = 0; i < examiners.size(); ++i) {
        const PrueferDruckZeile& e = examiners[i];
        for (const QString& k : setKeys(e.set))
            sets.push_back({k, i});
        y = roomFor(y, m.schritt, m.unten, [&] { return prueferSeite(context, doc, false); });
        const int y2 = y + m.schritt;
        doc.TXT_BEREICH(5, y, 800, y2, 1, e.name);
        doc.TXT_BEREICH(810, y, 1000, y2, 2, e.gruppe);
        doc.TXT_BEREICH(1100, y, m.breite, y2, 1, e.set);
        y = y2;
    }
    // The set section one line below: its headings with their rule and its first row, else a
    // new page that starts with them.
    y += m.schritt;
    const auto setSeite = [&] { return prueferSeite(context, doc, true); };
    // The 20 are the gaps of 10 above and below the rule drawn in the else branch. With a step of
    // 40 the heading takes 60, so the section starts on this page only if 100 are left above
    // m.unten.
    const int kopf = m.schritt + 20;
    if (y + kopf + m.schritt > m.unten) {
        y = setSeite();
    } else {
        ueberschriften(context, doc, y, true);
        y += m.schritt + 10;
        doc.GDI_LINE(0, y, kRechts, y);
        y += 10;
    }
    // The stable sort keeps the examiners of one key in the order they were handed in, which is by
    // name when they come from prueferLesen. Keys are compared as text, so "10" comes before "2".
    std::stable_sort(sets.begin(), sets.end(),
                     [](const SetZeile& a, const SetZeile& b) { return a.key < b.key; });
    for (const SetZeile& s : sets) {
        y = roomFor(y, m.schritt, m.unten, setSeite);
        const int y2 = y + m.schritt;
        doc.TXT_BEREICH(5, y, 100, y2, 1, s.key);
        doc.TXT_BEREICH(110, y, 800, y2, 1, examiners[s.examiner].name);
        doc.TXT_BEREICH(810, y, 1000, y2, 2, examiners[s.examiner].gruppe);
        y = y2;
    }
}

bool prueferLesen(RunContext& context, std::vector<PrueferDruckZeile>& out)
{
    // The fields are copied out as strings because the table is closed again before
    // prueferDurchlaufen returns. On false, `out` may already hold some rows, so a caller must not
    // print them.
    return prueferDurchlaufen(context, [&](tables::Db& db) {
        out.push_back({db.str(QStringLiteral("PRNAME")).trimmed(),
                       db.str(QStringLiteral("GRUPPE")).trimmed(),
                       db.str(QStringLiteral("SET")).trimmed()});
    });
}

void prueferListeDrucken(RunContext& context, QWidget* owner)
{
    druckLauf(context, owner, QStringLiteral("Prüfer"), [&context](AUSGABE& doc) {
        std::vector<PrueferDruckZeile> rows;
        if (prueferLesen(context, rows))
            prueferZeichnen(context, doc, rows);
    });
}

} // namespace edk::candidates
