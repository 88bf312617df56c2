/*
 * Builds the list of exams for a chosen period and occupation, and corrects the numbers typed for
 * groups, offsets and start values. HOLELISTE turns the choice into a period key and walks the
 * matching index of PRUEFUNG in that order, collecting record numbers. The remaining functions
 * touch no table: they take values and return corrected ones, with zahlWert as the shared lenient
 * number reader. Gruppenteiler is the exception in style, since it keeps state and has to be fed
 * running counts in ascending order.
 */
#include "examdesk/tools/Werkzeug_Auswahl.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace edk::tools
{

QString zeitraumVon(int jahr, bool winter)
{
    return QString::number(jahr) + (winter ? QStringLiteral("WI") : QStringLiteral("SO"));
}

// Without a period the key is six blanks, as wide as a real one such as "2019WI".
QString zeitraumVon(const Pruefungswahl& w)
{
    return w.ohneZeitraum ? QString(6, QLatin1Char(' ')) : zeitraumVon(w.jahr, w.winter);
}

int erstesWerkzeugJahr(RunContext& context, const QString& zeitGP1)
{
    // Text without a leading year gives 0 and so falls back to 1900. Otherwise the earlier year
    // wins: 2019 shown and 2015 from the data folder give 2015.
    const int gezeigt = zeitGP1.left(4).toInt();
    if (gezeigt <= 0)
        return 1900;
    const int ordner = ZEITSTART(tables::dataPath(context)).left(4).toInt();
    return ordner > 0 ? std::min(gezeigt, ordner) : gezeigt;
}

const TeilFelder& teilFelder(bool teil2)
{
    static const TeilFelder t1{"JAHR", "PNR", "PGRP", "P1", "P2", "P3", "ZU1", "INNR"};
    static const TeilFelder t2{"JAHR_G", "PNR_G", "PGRP_G", "P1_G",
                               "P2_G",   "P3_G",  "ZU2",    "INNRG2"};
    return teil2 ? t2 : t1;
}

// Reads leading blanks, one sign and then digits up to the first other character, so "12a" gives
// 12 and empty text 0.
long long zahlWert(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    // The bound is tested before each multiplication, so the value stays below 10^13 and cannot
    // overflow; further digits are ignored.
    for (; i < text.size() && text[i].isDigit() && value < 1'000'000'000'000LL; ++i)
        value = value * 10 + text[i].digitValue();
    return negative ? -value : value;
}

Pruefungsliste HOLELISTE(RunContext& context, QWidget* owner, const Pruefungswahl& wahl,
                         const QString& beruf)
{
    Pruefungsliste out;
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
        return out;
    tables::Db* db = context.runTables().SERVER_PRUEFUNG.get();
    const TeilFelder& f = teilFelder(wahl.teil2);
    const QString index = tables::dataPath(context) + f.index + tables::indexExtension(context);
    // A missing index file and one that disagrees with the table (the engine reports the
    // damage instead of walking it) get the same answer: re-index.
    // The table is closed before the box: while it waits, other windows (the pick list) may
    // open and close the table's shared slot.
    auto neuIndizieren = [&](const QString& grund) {
        db->closeUnchanged();
        context.ui().error(owner, QStringLiteral("Fehler"),
                           grund + QStringLiteral("\r\nBitte indizieren Sie die Datenbanken neu."));
        return Pruefungsliste{};
    };
    const tables::Ordnungen orders = tables::ordnungenAnhaengen(context, *db, {f.index});
    if (orders.von(f.index) <= 0)
        return neuIndizieren(QStringLiteral("Die Indexdatei ") + index +
                             QStringLiteral(" konnte nicht geöffnet werden."));
    const QString period = zeitraumVon(wahl);
    const QString filter = wahl.gruppe.trimmed();
    const long long filterWert = zahlWert(filter);
    // The period's records in the order of its exam numbers; a read of the order that fails at
    // any step (the engine names the damage) leaves no list.
    const tables::Suche s = tables::durchlaufe(
        *db, orders, f.index, period,
        [&](tables::Db& d) { return d.str(f.jahr).trimmed() == period.trimmed(); },
        [&](tables::Db& d) {
            if (d.deleted() || d.str(QStringLiteral("BERUF")).trimmed() != beruf.trimmed())
                return;
            // Counted before the group filter, so imBereich can exceed the number of saetze.
            ++out.imBereich;
            // Compared as numbers, so a filter of "1" also finds "01".
            if (!filter.isEmpty() && zahlWert(d.str(f.pgrp)) != filterWert)
                return;
            out.saetze.push_back(d.recno());
        });
    // Records gathered before the failure are dropped, because neuIndizieren returns a fresh list.
    if (s == tables::Suche::OrdnungFehlt)
        return neuIndizieren(db->lastError().isEmpty()
                                 ? tables::ordnungFehltText(*db, orders, f.index)
                                 : db->lastError());
    out.geoeffnet = true;
    db->closeUnchanged();
    return out;
}

int startKorrektur(int start, int count)
{
    // Keeps start + count at 99999 or below: with a count of 30, start is capped at 99969.
    return std::min(start, 99999 - count);
}

std::optional<int> stellenFuer(int start, int count)
{
    // Widened before adding so that two large ints cannot overflow; 95 + 5 gives 100 and thus
    // three digits.
    const long long sum = (long long)start + count;
    if (sum == 0)
        return std::nullopt;
    return int(QString::number(std::llabs(sum)).size());
}

namespace
{

QString text(long long v)
{
    return QString::number(v);
}

} // namespace

GruppenEingabe gruppenKorrektur(const GruppenEingabe& in, int count)
{
    GruppenEingabe out = in;
    long long g = zahlWert(in.gruppen);
    long long o = zahlWert(in.offset);
    const long long sum = g + o;
    // With 30 candidates, 40 groups and offset 70, the sum 110 sets the groups to 30 and the
    // offset to 69.
    if (sum > count) {
        g = count;
        out.gruppen = text(g);
        out.offset.clear();
        o = 0;
        if (sum > 99) {
            o = 99 - count;
            out.offset = text(o);
        }
    }
    // Bounds that also hold with more than 99 listed candidates.
    if (g > 99) {
        g = 99;
        out.gruppen = text(g);
    }
    // An empty group field stays empty; only typed text is raised to 1.
    if (g < 1 && !out.gruppen.trimmed().isEmpty()) {
        g = 1;
        out.gruppen = text(g);
    }
    if (o < 0) {
        o = 0;
        out.offset = text(o);
    }
    if (g + o > 99) {
        o = 99 - g;
        out.offset = text(o);
    }
    return out;
}

GruppenEingabe offsetKorrektur(const GruppenEingabe& in)
{
    GruppenEingabe out = in;
    // The clamped group count serves the calculation only and is not written back; 10 groups with
    // offset 95 give offset 89.
    const long long g = std::clamp<long long>(zahlWert(in.gruppen), 0, 99);
    const long long o = zahlWert(in.offset);
    if (o < 0)
        out.offset = text(0);
    else if (g + o > 99)
        out.offset = text(99 - g);
    return out;
}

QString gruppenName(int m, bool alpha, int width)
{
    if (alpha) {
        // Numbers below 1 count as 1: 1 gives "AA", 27 gives "BA".
        const int i = std::max(m, 1) - 1;
        return QString(QChar(65 + i / 26)) + QChar(65 + i % 26);
    }
    return QString::number(m).rightJustified(width, QLatin1Char('0'));
}

Gruppenteiler::Gruppenteiler(int count, int groups)
{
    if (groups <= 0)
        return;
    groesse_ = count / groups;
    if (groesse_ == 0) {
        groesse_ = count;
    } else {
        // The remainder is spread over the last groups: 10 in 3 groups gives size 3, rest 1 and
        // two small groups before a larger one.
        const int rest = count - groesse_ * groups;
        kleine_ = rest > 0 ? groups - rest : 0;
    }
    grenze_ = groesse_;
}

void Gruppenteiler::weiter(int k)
{
    // Acts only when k hits the current limit exactly, so a skipped value would leave the group
    // unchanged from then on.
    if (grenze_ <= 0 || k != grenze_)
        return;
    ++gruppe_;
    grenze_ += groesse_;
    // The first larger group begins here; its limit already grew by the old size, hence the extra
    // one. Clearing kleine_ makes this happen once.
    if (kleine_ > 0 && gruppe_ == kleine_ + 1) {
        ++groesse_;
        ++grenze_;
        kleine_ = 0;
    }
}

} // namespace edk::tools
