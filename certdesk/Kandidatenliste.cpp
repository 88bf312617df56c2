#include "certdesk/Kandidatenliste.h"

#include "certdesk/Tabellen_Druck.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Zahl.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"

#include <algorithm>

namespace edk::certdesk
{

namespace
{

struct Felder {
    QString jahr, pnr, gruppe, ergebnis;
};

Felder felder(bool teil2)
{
    if (teil2)
        return {QStringLiteral("JAHR_G"), QStringLiteral("PNR_G"), QStringLiteral("PGRP_G"),
                QStringLiteral("PP_G")};
    return {QStringLiteral("JAHR"), QStringLiteral("PNR"), QStringLiteral("PGRP"),
            QStringLiteral("PP")};
}

Listenzeile zeileAus(tables::Db& db, const Felder& f)
{
    const QString wh = db.str(QStringLiteral("WH"));
    return {db.str(f.jahr),   db.str(f.pnr),          db.str(QStringLiteral("NAME")),
            db.str(f.gruppe), wh.mid(1, 1).trimmed(), wh.left(1).trimmed(),
            db.recno()};
}

} // namespace

Ladeergebnis ladeZeilen(edk::RunContext& context, const QString& zeitraum, bool teil2,
                        const QString& beruf, const std::function<void(int)>& jeSatz)
{
    Ladeergebnis e;
    if (!OPENDB(context, QStringLiteral("PRUEFUNG")))
        return e;
    e.geoeffnet = true;
    tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
    const Felder f = felder(teil2);
    const QString berufCode = beruf.trimmed();

    // One record of the period: counted, and listed when printable for this trade area. A record
    // marked as deleted is no candidate any more: neither counted nor listed.
    const auto nimm = [&] {
        if (db.deleted())
            return;
        ++e.prueflinge;
        if (jeSatz)
            jeSatz(e.prueflinge);
        if (db.str(QStringLiteral("BERUF")).trimmed() != berufCode)
            return;
        // The result field is text ("86,50"); blanks read as 0.
        if (toDouble(db.str(f.ergebnis)) > 0)
            e.zeilen.push_back(zeileAus(db, f));
    };

    // The period's records in exam-number order: without that order (missing, refused, or
    // unreadable part-way) no list is shown, rather than one that lacks candidates.
    const QString ordnung = teil2 ? QStringLiteral("INNRG2") : QStringLiteral("INNR");
    const tables::Ordnungen orders = tables::ordnungenAnhaengen(context, db, {ordnung});
    const tables::Suche s = tables::durchlaufe(
        db, orders, ordnung, zeitraum,
        [&](tables::Db& d) { return d.str(f.jahr).trimmed() == zeitraum; },
        [&](tables::Db&) { nimm(); });
    // Why the order could not be used, read while the table is open.
    const QString warum = tables::ordnungFehltText(s, db, orders, ordnung);
    db.closeUnchanged();
    context.runTables().SERVER_PRUEFUNG.reset();
    if (s == tables::Suche::OrdnungFehlt) {
        tables::ordnungFehltMelden(context, nullptr, warum, tables::listeNichtErstellt());
        return {};
    }
    return e;
}

void sortiere(Zeilen& zeilen, Sortierspalte spalte)
{
    const auto nach = [&](auto schluessel) {
        std::stable_sort(zeilen.begin(), zeilen.end(),
                         [&](const Listenzeile& a, const Listenzeile& b) {
                             return schluessel(a) < schluessel(b);
                         });
    };
    switch (spalte) {
    case Sortierspalte::Jahr:
        nach([](const Listenzeile& z) { return z.jahr; });
        break;
    case Sortierspalte::PrNr:
        nach([](const Listenzeile& z) { return leadingNumber(z.pnr); });
        break;
    case Sortierspalte::Name:
        nach([](const Listenzeile& z) { return z.name; });
        break;
    case Sortierspalte::Gruppe:
        nach([](const Listenzeile& z) { return z.gruppe + z.name; });
        break;
    case Sortierspalte::Keine:
        break;
    }
}

} // namespace edk::certdesk
