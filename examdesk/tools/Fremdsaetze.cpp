#include "examdesk/tools/Fremdsaetze.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/Zeichensatzwahl.h"
#include "common/grading/Feldwerte.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Quelltexte.h"
#include "common/tables/Satzfolge.h"

#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/table.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace edk::tools
{

namespace
{

// The exam numbers the record of `q` gives to a table of the fields `ziel`.
tables::Pruefnummer nummernFuer(tables::Db& q, tables::Db& ziel)
{
    tables::Pruefnummer p = tables::Pruefnummer::ausSatz(q);
    for (auto [feld, wert] : {std::pair{"JAHR", &p.jahr}, std::pair{"PNR", &p.pnr},
                              std::pair{"JAHR_G", &p.jahrG}, std::pair{"PNR_G", &p.pnrG}})
        if (!ziel.hasField(QString::fromLatin1(feld)))
            wert->clear();
    return p;
}

// A table of candidates: its new records get a personal number and a time index.
bool kandidaten(tables::Db& ziel)
{
    return ziel.hasField(QStringLiteral("PERSNR")) && ziel.hasField(QStringLiteral("TINDEX"));
}

// Gives the record of `t` that becomes record `recno` of the candidate table what every new
// candidate record gets when the file leaves it blank: its personal number ("D" for a record
// from a DBF file, as the DBF import numbers it) and, as the first of its chain, its time index.
bool neueSatzfelder(tables::Db& t, uint32_t recno, const QDateTime& jetzt)
{
    bool ok = true;
    if (t.str(QStringLiteral("PERSNR")).trimmed().isEmpty())
        ok = t.putStr(QStringLiteral("PERSNR"),
                      QStringLiteral("D%1_000").arg(recno, 10, 10, QLatin1Char('0')));
    const bool erster =
        !t.hasField(QStringLiteral("VRECNO")) || t.num(QStringLiteral("VRECNO")) == 0;
    if (ok && erster && t.str(QStringLiteral("TINDEX")).trimmed().isEmpty()) {
        const QDate tag =
            t.hasField(QStringLiteral("DATUM")) && t.date(QStringLiteral("DATUM")).isValid()
                ? t.date(QStringLiteral("DATUM"))
                : jetzt.date();
        ok = t.putStr(QStringLiteral("TINDEX"), tables::neuerZeitindex(tag, recno, jetzt.time()));
    }
    return ok;
}

// The whole records that stand in the file `quelle` behind its header's count `gezaehlt` (each
// begins with a deletion flag, as every record does; the end mark and what is no record are
// not counted).
uint32_t saetzeHinterDerZahl(const QString& quelle, uint32_t& gezaehlt)
{
    xbase::DbfHeader h;
    xbase::Error err;
    const std::string pfad = QFile::encodeName(quelle).toStdString();
    if (!xbase::Table::readHeader(pfad, h, err) || h.recordLength == 0)
        return 0;
    gezaehlt = h.recordCount;
    QFile f(quelle);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const uint64_t groesse = uint64_t(f.size());
    uint64_t pos = uint64_t(h.headerLength) + uint64_t(h.recordCount) * h.recordLength;
    uint32_t n = 0;
    while (xbase::recordsBehindCount(pos, groesse, h.recordLength)) {
        char flag = 0;
        if (!f.seek(qint64(pos)) || f.read(&flag, 1) != 1 || (flag != ' ' && flag != '*'))
            break;
        ++n;
        pos += h.recordLength;
    }
    return n;
}

} // namespace

Fremdpruefung fremdeSaetzePruefen(RunContext& context, tables::Db& ziel, const QString& quelle,
                                  bool leeren)
{
    Fremdpruefung out;
    std::unique_ptr<tables::Db> q = context.engine().open(quelle, tables::Share::Shared, true);
    if (!q || !q->isOpen())
        return out;
    const tables::Structure felder = ziel.structure();
    const tables::Importwerte pruefung(felder, ziel.codePage());
    // The texts the append takes: those of the target's text fields that the file has; the
    // values it converts: those of a field the file holds in another type.
    std::vector<QString> texte;
    for (const tables::StructField& f : felder)
        if ((f.type == 'C' || f.type == 'M') && q->hasField(f.name))
            texte.push_back(f.name);
    for (const QString& f : texte)
        out.texte << f;
    // The file's notes are read as notes: one that cannot be read as written is named.
    const tables::Quelltexte quelltexte(*q);
    out.hinterDerZahl = saetzeHinterDerZahl(quelle, out.gezaehlt);
    const std::vector<feldwerte::Typwechsel> wechsel = feldwerte::typwechsel(*q, felder);
    for (const feldwerte::Typwechsel& w : wechsel)
        out.umzuwandeln << w.ziel.name;
    // The dates the append copies as they are pass the date rule of every reader.
    const std::vector<feldwerte::Typwechsel> daten = feldwerte::datumsfelder(*q, felder);
    // A file without a code-page mark names none: its texts are weighed over the whole file
    // between ANSI and OEM (Zeichensatzwahl), and a text that cannot stand as read holds its
    // record back, both readings named.
    const bool unmarkiert = dbfOhneZeichensatz(quelle, q->codePage());
    Zeichensatzwahl wahl(q->codePage());
    // Each record as read, judged once the whole file has been weighed.
    struct Gelesen {
        uint32_t r;
        std::vector<std::pair<QString, QString>> werte;
        QStringList befunde;
        std::vector<std::pair<tables::StructField, QVariant>> neu;
        tables::Pruefnummer nummer;
    };
    std::vector<Gelesen> gelesen;
    const uint32_t n = q->recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!q->goTo(r)) {
            q->closeUnchanged(); // read only
            return out;
        }
        if (q->deleted())
            continue;
        Gelesen& g = gelesen.emplace_back(Gelesen{r, {}, {}, {}, nummernFuer(*q, ziel)});
        for (const QString& name : texte) {
            QString unlesbar;
            g.werte.emplace_back(name, quelltexte.text(name, unlesbar));
            if (!unlesbar.isEmpty())
                g.befunde << unlesbar;
            else if (unmarkiert)
                wahl.gelesen(g.werte.back().second);
        }
        g.befunde << pruefung.zeile(g.werte);
        g.befunde << feldwerte::umwandeln(*q, wechsel, g.neu);
        g.befunde << feldwerte::datumsBefunde(*q, daten, g.neu, pruefung);
    }
    q->closeUnchanged(); // read only
    // The exam numbers stay unique in their period, as every import keeps them.
    tables::Pruefnummern nummern(leeren ? nullptr : &ziel);
    for (Gelesen& g : gelesen) {
        ++out.saetze;
        if (unmarkiert)
            for (const auto& [name, wert] : g.werte)
                if (const QString b = wahl.befundGelesen(wert); !b.isEmpty())
                    g.befunde << tables::feldBefund(name, b);
        if (g.befunde.isEmpty())
            if (const QString belegt = nummern.nehmen(g.nummer); !belegt.isEmpty())
                g.befunde << belegt.trimmed().split(QStringLiteral("\r\n"));
        if (!g.befunde.isEmpty()) {
            out.ohne.push_back(out.saetze);
            out.befunde.emplace_back(Zurueckgehaltene::satz(int(g.r), {}),
                                     g.befunde.join(QStringLiteral(", ")));
        } else if (!g.neu.empty()) {
            out.umgewandelt.emplace_back(out.saetze, std::move(g.neu));
        }
    }
    out.gelesen = true;
    return out;
}

long long fremdeSaetzeAnhaengen(RunContext& context, tables::Db& ziel, const QString& quelle,
                                const Fremdpruefung& pruefung, QString& grund)
{
    tables::Engine& engine = context.engine();
    const auto gescheitert = [&](const QString& warum) {
        grund = warum;
        return -1LL;
    };
    if (pruefung.ohne.empty() && pruefung.umgewandelt.empty() && !kandidaten(ziel)) {
        const long long n = engine.appendFrom(ziel, quelle);
        return n < 0 ? gescheitert(engine.lastError()) : n;
    }
    QTemporaryDir ordner(context.tempFolder() + QStringLiteral("anhang-XXXXXX"));
    if (!ordner.isValid())
        return gescheitert(ordner.errorString());
    const QString zwischen = ordner.filePath(QStringLiteral("ANHANG.DBF"));
    // The number fields as wide as a DBF number can be: a record held back for a number wider
    // than the table's field still goes into the copy (marked as deleted there), and the records
    // appended carry only numbers the check found to fit the table.
    tables::Structure felder = ziel.structure();
    for (tables::StructField& f : felder)
        if (f.type == 'N' || f.type == 'F')
            f.length = 20;
    if (!engine.create(zwischen, felder, ziel.codePage() == sys::CodePage::Ansi1252))
        return gescheitert(engine.lastError());
    {
        std::unique_ptr<tables::Db> t = engine.open(zwischen, tables::Share::Exclusive);
        if (!t || !t->isOpen() ||
            engine.appendFromChecked(*t, quelle, pruefung.umzuwandeln, pruefung.texte) !=
                pruefung.saetze)
            return gescheitert(engine.lastError());
        for (const auto& [i, werte] : pruefung.umgewandelt)
            for (const auto& [feld, wert] : werte)
                if (!t->goTo(i) || !feldwerte::feldSchreiben(*t, feld, wert))
                    return gescheitert(t->lastError());
        for (const uint32_t i : pruefung.ohne)
            if (!t->goTo(i) || !t->deleteRecord())
                return gescheitert(t->lastError());
        // The records appended become the table's next ones, in their order.
        if (kandidaten(ziel)) {
            const QDateTime jetzt = edk::jetzt();
            uint32_t recno = ziel.recordCount();
            for (uint32_t i = 1; i <= pruefung.saetze; ++i)
                if (!t->goTo(i) || (!t->deleted() && !neueSatzfelder(*t, ++recno, jetzt)))
                    return gescheitert(t->lastError());
        }
        // The exclusive open writes what waited for it at its close: only a table that is
        // written whole is appended from.
        if (!t->flush() || !t->close())
            return gescheitert(t->lastError());
    }
    const long long n = engine.appendFrom(ziel, zwischen);
    return n < 0 ? gescheitert(engine.lastError()) : n;
}

} // namespace edk::tools
