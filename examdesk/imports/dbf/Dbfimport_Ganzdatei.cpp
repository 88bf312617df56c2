#include "examdesk/imports/dbf/Dbfimport_Ganzdatei.h"

#include "examdesk/imports/Gelistete_Saetze.h"
#include "examdesk/imports/dbf/Dbfimport_Ketten.h"
#include "examdesk/imports/dbf/Dbfimport_Laufzustand.h"
#include "examdesk/imports/dbf/Dbfimport_Zurueck.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Importzeile.h"
#include "common/grading/Erfassungsregeln.h"
#include "common/tables/Tabellen_Packen.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace edk::imports::dbflauf
{

namespace
{

// The rows of the whole file whose records stay in the new table `t` (the others are marked
// as deleted): its records are the file's visible ones in record order, so the chosen rows
// are matched by their record numbers' order. Rows that cannot be matched so count as not
// taken.
void genommeneZeilen(Lauf& l, tables::Db& t)
{
    std::vector<size_t> folge(l.in.gewaehlt.size());
    for (size_t k = 0; k < folge.size(); ++k)
        folge[k] = k;
    std::sort(folge.begin(), folge.end(),
              [&l](size_t a, size_t b) { return l.in.gewaehlt[a].recno < l.in.gewaehlt[b].recno; });
    if (folge.size() != t.recordCount())
        return;
    for (size_t k = 0; k < folge.size(); ++k)
        l.genommen[folge[k]] = t.goTo(uint32_t(k + 1)) && !t.deleted();
}

// The whole file passes the check of the row-by-row road: every row whose group fields hold
// an examiner entry the capture windows refuse is named in the protocol, and one such row
// keeps the target as it was (false, after the box).
bool gruppenwerteZulaessig(Lauf& l, tables::Db& t)
{
    std::vector<std::pair<QString, int>> felder; // the group fields the table has
    for (const bool teil2 : {false, true})
        for (const QString& feld : gruppenfelder(teil2))
            if (const int pos = t.fieldPos(feld); pos >= 0)
                felder.emplace_back(feld, pos);
    uint32_t erster = 0;
    for (uint32_t i = 1; i <= t.recordCount(); ++i) {
        if (!t.goTo(i)) {
            l.nichtEingelesen();
            return false;
        }
        QStringList falsch;
        for (const auto& [feld, pos] : felder)
            falsch << unzulaessigePrueferwerte(feld, t.strAt(pos));
        if (falsch.isEmpty())
            continue;
        erster = erster ? erster : i;
        if (!l.schreiben(QStringLiteral("Datensatz ") + QString::number(i) +
                         QStringLiteral(", AVNummer ") + gezeigterWert(t.str("AVNR").trimmed()) +
                         QStringLiteral(" ** ") + gezeigterWert(t.str("NAME").trimmed()) +
                         QStringLiteral(": ") + falsch.join(QStringLiteral(", ")) +
                         QStringLiteral(" unzulässig, nicht zugefügt.") + kCrLf))
            return false;
    }
    if (!erster)
        return true;
    const QString bleibt =
        QStringLiteral("die Datenbank ") + l.ziel + QStringLiteral(" bleibt unverändert.");
    if (!l.schreiben(QStringLiteral("Die Datei enthält unzulässige Punkte, ") + bleibt + kCrLf))
        return false;
    l.nichtEingelesen(kCrLf + QStringLiteral("Datensatz ") + QString::number(erster) +
                      QStringLiteral(" enthält unzulässige Punkte, ") + bleibt);
    return false;
}

QString quellVerordnung(Lauf& l)
{
    if (!l.quelle.toUpper().contains(QLatin1String("PRUEFUNG21.DBF")))
        return {};
    std::unique_ptr<tables::Db> q =
        l.context_.engine().open(l.in.datei, tables::Share::Exclusive, true);
    if (!q || !q->goTo(1))
        return {};
    QString v;
    for (const tables::StructField& f : q->structure()) {
        if (f.name.compare(QLatin1String("VERSION"), Qt::CaseInsensitive) == 0)
            v = q->str(f.name).trimmed();
        if (f.name.compare(QLatin1String("VNEU"), Qt::CaseInsensitive) == 0)
            v = q->log(f.name) ? QStringLiteral("VO2008") : QStringLiteral("VO2003");
    }
    return v;
}

} // namespace

// The whole file into a new table under a temporary name, swapped in only when complete.
bool ganzeDatei(Lauf& l)
{
    // The whole file as it was listed and checked, or nothing of it.
    {
        std::unique_ptr<tables::Db> q =
            l.context_.engine().open(l.in.datei, tables::Share::Exclusive, true);
        std::vector<const tables::Satzstand*> staende;
        for (const DbfZeile& z : l.in.gewaehlt)
            staende.push_back(&z.stand);
        const QString g =
            q && q->isOpen()
                ? gelisteteSaetzeGeaendert(*q, l.quelle, staende, (long long)l.in.gewaehlt.size())
                : QString();
        if (q)
            q->closeUnchanged(); // only read
        if (!g.isEmpty()) {
            l.tausch.freigeben(); // others may use the target again while the box waits
            l.protokollFlush();
            l.context_.ui().error(l.w, QStringLiteral("Fehler"), g);
            return false;
        }
    }
    if (!l.tausch.neuesZiel())
        return false;
    std::unique_ptr<tables::Db> t =
        l.context_.engine().open(l.tausch.temporaer() + ".DBF", tables::Share::Exclusive);
    long long n = t ? l.context_.engine().appendFromChecked(
                          *t, l.in.datei, dbfUmzuwandeln(l.context_, l.in.datei, t->structure()),
                          dbfTextfelder(l.context_, l.in.datei, *t))
                    : -1;
    // A value the append would change (a number rounded or too wide for its field) is named.
    const QString warum = n < 0 ? l.context_.engine().lastError() : QString();
    const uint32_t sichtbar = uint32_t(std::max(0LL, dbfSichtbareSaetze(l.context_, l.in.datei)));
    if (n < 0 || uint32_t(n) != sichtbar || t->recordCount() != sichtbar) {
        if (t)
            t->closeUnchanged(); // the new table is dropped: its failure is reported
        l.tausch.temporaerWeg();
        if (const QString voll = dbfKeinPlatz(l.context_, l.in.datei); !voll.isEmpty()) {
            l.nichtEingelesen(kCrLf + voll);
            return false;
        }
        l.nichtEingelesen(kCrLf + (warum.isEmpty() ? QString() : warum + kCrLf) +
                          QStringLiteral("Möglicherweise liegt eine falsche Dateistruktur vor.") +
                          kCrLf +
                          QStringLiteral("Versuchen Sie den Import erneut ohne die Checkbox "
                                         "-Datenbank löschen- zu markieren."));
        return false;
    }
    if (l.in.kandidaten && !gruppenwerteZulaessig(l, *t)) {
        t->closeUnchanged(); // the new table is dropped: its failure is reported
        l.tausch.temporaerWeg();
        return false;
    }
    // A record whose texts would not arrive as written, or whose exam number an earlier
    // record of the file holds in its period, stays out, named in the protocol, and with it
    // every record of its repeater's chain; the others go in. A repeat's link names its
    // predecessor's record in the new table.
    const auto protokolliert = [&l](const QString& text) { return l.schreiben(text); };
    int zurueck = dbfTexteZurueck(l.context_, *t, l.in.datei, l.in.kandidaten, l.leseCodepage,
                                  l.zeichensatz, protokolliert);
    std::optional<std::vector<std::optional<uint32_t>>> vorNeu;
    if (zurueck >= 0 && l.in.kandidaten) {
        std::optional<DbfKetten> ketten = DbfKetten::lesen(*t);
        const int ohneNummer = ketten ? dbfDoppelteNummernZurueck(*t, *ketten, protokolliert) : -1;
        const int ohneKette = ohneNummer >= 0 ? dbfKettenZurueck(*t, *ketten, protokolliert) : -1;
        zurueck = ohneKette < 0 ? -1 : zurueck + ohneNummer + ohneKette;
        if (zurueck >= 0)
            vorNeu = dbfVorgaengerNeu(*t, protokolliert);
        if (!vorNeu)
            zurueck = -1;
    }
    if (zurueck >= 0)
        genommeneZeilen(l, *t);
    if (zurueck < 0 || (zurueck > 0 && !tables::packen(*t))) {
        t->closeUnchanged(); // the new table is dropped: its failure is reported
        l.tausch.temporaerWeg();
        l.nichtEingelesen();
        return false;
    }
    const QString version = quellVerordnung(l);
    bool ok = true;
    for (uint32_t i = 1; i <= t->recordCount() && ok; ++i) {
        t->goTo(i);
        if (l.in.kandidaten) {
            if (t->str("PERSNR").trimmed().isEmpty()) {
                const QString wh = t->str("WH").trimmed();
                ok = t->putStr("PERSNR", "D" + t->str("AVNR").trimmed() + "_00" +
                                             (wh.isEmpty() ? QStringLiteral("0") : wh.right(1)));
            }
            if (ok && t->str("VERSION").trimmed().isEmpty())
                ok = t->putStr("VERSION", version.isEmpty() ? QStringLiteral("VO2021") : version);
            if (ok && t->str("TINDEX").trimmed().isEmpty() && t->num("VRECNO") == 0)
                ok = t->putStr("TINDEX", l.tindex(*t, int(i)));
            // A repeat's link names the record of its chain right before it here, found by
            // the chain; the number the file gave is never kept.
            if (ok && vorNeu && i < vorNeu->size() && (*vorNeu)[i])
                ok = t->putNum("VRECNO", *(*vorNeu)[i]);
        }
    }
    ok = t->flush() && ok;
    l.r.gefunden = int(sichtbar);
    l.r.importiert = int(sichtbar) - zurueck;
    if (!ok) {
        t->closeUnchanged(); // the new table is dropped: its failure is reported
        l.tausch.temporaerWeg();
        l.nichtEingelesen();
        return false;
    }
    if (!l.tausch.tauschen(std::move(t))) {
        l.nichtEingelesen();
        return false;
    }
    l.prot = QStringLiteral("Datei ") + l.quelle + QStringLiteral(" wurde eingelesen !") + kCrLf +
             QStringLiteral("Die ") +
             (l.in.kandidaten ? QStringLiteral("Prüflings") : QStringLiteral("Prüfer")) +
             QStringLiteral("-Datei hat ") + QString::number(l.r.importiert) +
             QStringLiteral(" Datensätze.");
    if (!l.schreiben(l.prot + kCrLf) || !l.protokollFlush())
        return false;
    l.context_.ui().information(l.w, kHinweis, l.prot);
    l.nachDemLeeren();
    return true;
}

} // namespace edk::imports::dbflauf
