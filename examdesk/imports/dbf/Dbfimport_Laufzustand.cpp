#include "examdesk/imports/dbf/Dbfimport_Laufzustand.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/tables/Reindex.h"
#include "platform/ui/ui.h"

namespace edk::imports::dbflauf
{

QString Lauf::tindex(tables::Db& db, int n)
{
    const QDateTime t = jetzt(zone);
    const QDate d =
        db.hasField(QStringLiteral("DATUM")) && !db.date(QStringLiteral("DATUM")).isNull()
            ? db.date(QStringLiteral("DATUM"))
            : t.date();
    // Written digit by digit (asked for every new record): the day as "yyyyMMdd", the time
    // as "HHmmss", the row with six digits.
    QString out;
    out.reserve(32);
    const auto ziffern = [&out](long long v, int stellen) {
        char puffer[24];
        int k = 0;
        do {
            puffer[k++] = char('0' + v % 10);
            v /= 10;
        } while (v > 0 || k < stellen);
        while (k > 0)
            out += QLatin1Char(puffer[--k]);
    };
    if (d.year() < 0) // a year before the era, as the date's own text writes it
        out += d.toString(QStringLiteral("yyyy"));
    else
        ziffern(d.year(), 4);
    ziffern(d.month(), 2);
    ziffern(d.day(), 2);
    out += QLatin1Char('_');
    const QTime z = t.time();
    ziffern(z.hour(), 2);
    ziffern(z.minute(), 2);
    ziffern(z.second(), 2);
    out += QLatin1Char('_');
    if (n < 0)
        out += QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
    else
        ziffern(n, 6);
    out += QStringLiteral("_00");
    return out;
}

void Lauf::nichtEingelesen(const QString& zusatz)
{
    tausch.freigeben(); // others may use the target again while the box waits
    protokollFlush();
    context_.ui().error(w, QStringLiteral("Fehler"),
                        QStringLiteral("Datei ") + quelle +
                            QStringLiteral(" konnte nicht eingelesen werden !") + zusatz);
}

void Lauf::nachDemLeeren()
{
    if (!in.kandidaten)
        return;
    if (tabellenLoeschen)
        tabellenLoeschen(w);
}

QString Lauf::doppelSchluessel() const
{
    const QString name = in.kandidaten ? QStringLiteral("INAVNR") : QStringLiteral("INPRNAME");
    for (const tables::IndexOrder& o : tables::indexOrders())
        if (o.order == name)
            return o.keyExpr;
    return {};
}

} // namespace edk::imports::dbflauf
