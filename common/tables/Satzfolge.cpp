// The entry points of the chain check (FOLGENUMMER) and its texts; the run itself is
// Satzfolge_Lauf.h, its record store Satzfolge_Saetze.h.
#include "common/tables/Satzfolge.h"

#include "common/tables/Reindex.h"
#include "common/tables/Satzfolge_Lauf.h"

#include <QFile>
#include <QFileInfo>

#include <map>

namespace tables
{

using namespace satzfolge;

namespace
{

// Lists what the planned repair writes, asks once and writes it on "Ja". Returns the list (with
// the lines of records that could not be written); `written` tells whether it was written.
QString writePlannedOnAnswer(edk::RunContext& context, QWidget* owner, ChainRun& run, bool& written)
{
    written = false;
    QStringList lines;
    for (uint32_t i : run.planned())
        lines << run.plannedLine(i);
    if (lines.isEmpty())
        return {};
    constexpr int kShown = 20;
    QString shown = lines.mid(0, kShown).join(QString());
    if (lines.size() > kShown)
        shown += QStringLiteral("... und ") + QString::number(lines.size() - kShown) +
                 QStringLiteral(" weitere (siehe Protokoll)") + kCrLf;
    run.releaseTable(); // the question waits for the user
    if (!context.ui().askYesNo(
            owner, QStringLiteral("Satzfolge korrigieren"),
            QStringLiteral("Die Prüfung der Satzfolge würde ") + QString::number(lines.size()) +
                QStringLiteral(" Datensätze ändern:") + kCrLf + kCrLf + shown + kCrLf +
                QStringLiteral("Sollen diese Korrekturen jetzt geschrieben werden?"),
            ui::Reply::No))
        return lines.join(QString());
    written = true;
    return lines.join(QString()) + run.writePlanned();
}

// The candidate table opened exclusively (without a message) as the run's own object, as
// openOwn opens it, with what the caller's last open of the table left for it (OPENDB's `kept`);
// the shared slot keeps what it held. Null when the table cannot be had alone.
std::unique_ptr<Db> openAloneOwn(edk::RunContext& context, std::unique_ptr<Db::KeptRecords> kept)
{
    std::unique_ptr<Db>& slot = context.runTables().SERVER_PRUEFUNG;
    std::unique_ptr<Db> held = std::move(slot);
    std::unique_ptr<Db> own;
    if (OPENDB(context, QStringLiteral("PRUEFUNG"), false, false, std::move(kept)))
        own = std::move(slot);
    slot = std::move(held);
    return own;
}

} // namespace

QString neuerZeitindex(const QDate& datum, uint32_t recno, const QTime& time)
{
    // Written digit by digit into one buffer: a run makes one for each of thousands of
    // records, and the date and time formats would be parsed anew for every one.
    char16_t buf[64];
    int n = 0;
    auto digits = [&](long long v, int width) { // v >= 0, at most 20 digits
        char16_t d[20];
        int k = 0;
        do {
            d[k++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (k < width)
            d[k++] = u'0';
        while (k > 0)
            buf[n++] = d[--k];
    };
    QString odd; // a date outside the four-digit years
    if (datum.isValid() && datum.year() > 0) {
        digits(datum.year(), 4);
        digits(datum.month(), 2);
        digits(datum.day(), 2);
    } else if (datum.isValid()) {
        odd = datum.toString(QStringLiteral("yyyyMMdd"));
    } else {
        for (int k = 0; k < 8; ++k)
            buf[n++] = u' ';
    }
    buf[n++] = u'_';
    if (time.isValid()) {
        digits(time.hour(), 2);
        digits(time.minute(), 2);
        digits(time.second(), 2);
    }
    buf[n++] = u'_';
    digits(recno, 6);
    buf[n++] = u'_';
    digits(0, 2);
    const QString rest(reinterpret_cast<const QChar*>(buf), n);
    return odd.isEmpty() ? rest : odd + rest;
}

QString folgeListe(const std::vector<FolgeGlied>& members)
{
    QString out;
    for (const FolgeGlied& g : members) {
        for (const QString& v : {g.avnr, g.name, g.persnr, g.jahrG, g.wiederholung, g.vpjahr,
                                 QString::number(g.recno), QString::number(g.vrecno), g.tindex})
            out += v + kCrLf;
        out += QString(25, QLatin1Char('-')) + kCrLf;
    }
    return out;
}

QString folgeBerichtText(const std::vector<FolgeBericht>& reports)
{
    QString out =
        kCrLf + QStringLiteral("Prüfung der Satzfolge bei Wiederholern:") + kCrLf +
        QStringLiteral(
            "Feldfolge: Ausbildungsvertragsnummer | Name | Personalnummer | Zeitraum T2 | "
            "Wiederholer-Folge | "
            "Zeitraum der vorherigen Prüfung | akt.Datensatz-Nummer | vorherige Datensatznummer") +
        kCrLf + kCrLf;
    for (const FolgeBericht& b : reports)
        out += b.protokoll + kCrLf + QString(25, QLatin1Char('-')) + kCrLf + b.liste +
               QString(30, QLatin1Char('*')) + kCrLf;
    out += QStringLiteral("Es wurden ") + QString::number(reports.size()) +
           QStringLiteral(" Prüflinge mit verknüpften Datensätzen erkannt.") + kCrLf;
    return out;
}

QString folgeKorrekturText(const FolgenErgebnis& result)
{
    if (result.korrekturen.isEmpty())
        return {};
    return kCrLf + QStringLiteral("Prüfung der Satzfolge bei Wiederholern: ") +
           (result.geschrieben
                ? QStringLiteral("Die Satzfolge wurde korrigiert (Satz, Feld, alter -> neuer "
                                 "Wert):")
                : QStringLiteral("Die Satzfolge wurde NICHT korrigiert; eine Korrektur würde "
                                 "schreiben (Satz, Feld, alter -> neuer Wert):")) +
           kCrLf + result.korrekturen;
}

QString folgeProtokollText(const FolgenErgebnis& result)
{
    QString out = folgeKorrekturText(result);
    if (!result.berichte.empty())
        out += folgeBerichtText(result.berichte);
    return out;
}

int ASCANEXACT(const QStringList& a, const QString& value, int start, int count)
{
    const int from = std::max(start - 1, 0);
    const int to = count < 0 ? int(a.size()) : std::min(int(a.size()), from + count);
    for (int i = from; i < to; ++i)
        if (a.at(i) == value)
            return i + 1;
    return 0;
}

FolgenErgebnis FOLGENUMMER(edk::RunContext& context, QWidget* owner, bool query, uint32_t recno,
                           bool alone, std::unique_ptr<Db::KeptRecords> kept)
{
    FolgenErgebnis result;
    const bool single = recno > 0;
    if (!single) {
        context.ui().information(
            owner, QStringLiteral("Hinweis"),
            QStringLiteral("Der jetzt folgende Vorgang kann bei hoher Anzahl von Prüflingen "
                           "zeitraubend sein.") +
                kCrLf +
                QStringLiteral("Es findet eine Prüfung, ggf.Korrektur der Satzfolge bei "
                               "Wiederholern oder Prüflingen mit geänderter AV-Nummer statt.") +
                kCrLf +
                QStringLiteral("Auch Löschen und wieder einfügen von Prüflingen macht eine "
                               "Korrektur notwendig."));
    }
    // The check's own table: its progress window, its passes of events and its question let
    // other windows (the pick list) open and close the table's shared slot meanwhile.
    std::unique_ptr<Db> own = alone && !single ? openAloneOwn(context, std::move(kept)) : nullptr;
    const bool held = own != nullptr;
    if (!own)
        own = openOwn(context, QStringLiteral("PRUEFUNG"));
    if (!own)
        return result;
    Db& db = *own;
    // The repairs write TINDEX and PERSNR: their index files are kept current with them. A
    // check that holds the table alone (nobody else reads the file meanwhile) builds the time
    // index anew from the records at the end instead, when it wrote any time index; before the
    // first one it marks the file as changing, so that a run cut off before the rebuild leaves
    // it to the start's index check instead of stale.
    const QString intind = dataPath(context) + QStringLiteral("INTIND") + indexExtension(context);
    bool rebuildIntind = held && QFileInfo::exists(intind);
    if (!rebuildIntind && QFileInfo::exists(intind))
        db.attachIndex(intind);
    if (const QString persnr =
            dataPath(context) + QStringLiteral("INPERSNR") + indexExtension(context);
        QFileInfo::exists(persnr))
        db.attachIndex(persnr);
    ChainRun run(context, owner, db);
    bool intindMarked = false;
    if (rebuildIntind)
        run.beforeTimeIndexWrite([&] {
            intindMarked = db.markIndexStale(intind);
            if (!intindMarked && db.attachIndex(intind) > 0)
                rebuildIntind = false; // kept current instead
        });
    if (!single)
        run.keepTableLocked();
    if (held)
        run.heldAlone();
    if (query)
        run.planOnly();
    if (!run.load()) {
        db.closeUnchanged(); // nothing written yet
        return result;
    }
    auto progress =
        context.mainWindow().progress(owner, QStringLiteral("Prüfung der Wiederholer-Folge"));
    progress->setCaption(QStringLiteral("Prüfung der Wiederholer-Folge"));

    std::vector<char> done(size_t(run.count()) + 1, 0); // records found in a chain already
    // Records whose writes did not reach the file: each is named in the report of its chain (a
    // report of its own when its chain had none), or among the corrections of a check that
    // asked.
    std::vector<int> reportOf(size_t(run.count()) + 1, -1);
    // A check that asks first: the members of each report, in the order of its listing.
    std::map<size_t, std::vector<uint32_t>> reportMembers;
    const auto reportUnsaved = [&] {
        for (uint32_t j : run.takeUnsaved()) {
            const QString line = QStringLiteral("Satz >") + QString::number(j) +
                                 QStringLiteral("< konnte nicht gespeichert werden.") + kCrLf;
            if (query) {
                result.korrekturen += line;
                continue;
            }
            if (reportOf[j] < 0) {
                reportOf[j] = int(result.berichte.size());
                result.berichte.push_back({j, QString(), folgeListe({run.member(j)}), 1});
            }
            result.berichte[size_t(reportOf[j])].protokoll += line;
        }
    };
    const uint32_t first = single ? recno : 1;
    const uint32_t last = single ? std::min(recno, run.count()) : run.count();
    for (uint32_t i = first; i <= last; ++i) {
        if (run.isDeleted(i) || (!single && done[i]))
            continue;
        Rec& r = run.rec(i);
        if (r.cur.tindex.view().count(QLatin1Char('_')) < 3) {
            run.setTindex(r, run.newTimeIndex(i));
            if (!run.commit(i)) {
                run.setCur(r, r.stored); // what could not be written is not pretended
                run.noteUnsaved(i);
            }
        }
        // The progress shows every 64th record and the last: thousands of records pass in a
        // moment, a repaint each would cost more than the check.
        const bool shown = i % 64 == 0 || i == last;
        if (shown) {
            progress->setCount(i);
            progress->updateText(QStringLiteral("AVNummer ") + r.avnr().trimmed().toString(),
                                 QString::number(i));
        }

        std::vector<uint32_t> doubtful, doubledAv;
        std::vector<uint32_t> nums = run.collect(i, doubtful, doubledAv);
        for (uint32_t j : nums)
            done[j] = 1;
        std::sort(nums.begin(), nums.end());

        QString prot;
        for (uint32_t j : doubtful)
            if (run.reportedPairs.emplace(0, std::min(i, j), std::max(i, j)).second)
                prot += run.doubtfulLine(i, j);
        for (uint32_t j : doubledAv)
            if (run.reportedPairs.emplace(1, std::min(i, j), std::max(i, j)).second)
                prot += run.doubledAvLine(i, j);
        // The members' values are taken only where the chain is repaired, reported or returned:
        // most records stand alone.
        std::vector<FolgeGlied> members;
        if (nums.size() >= 2 || single || !prot.isEmpty())
            for (uint32_t j : nums)
                members.push_back(run.member(j));
        if (members.size() >= 2)
            run.repair(members, prot);
        // The one-record mode returns the chain itself; its list of reports stays empty.
        const bool reported = !single && (members.size() >= 2 || !prot.isEmpty());
        const QString listing = reported || single ? folgeListe(members) : QString();
        if (reported) {
            for (uint32_t j : nums)
                reportOf[j] = int(result.berichte.size());
            result.berichte.push_back({i, prot, listing, int(members.size())});
            if (query) {
                std::vector<uint32_t>& in = reportMembers[result.berichte.size() - 1];
                for (const FolgeGlied& g : members)
                    in.push_back(g.recno);
            }
        }
        reportUnsaved();
        if (single) {
            result.folge = members;
            result.protokoll = prot;
            result.liste = listing;
        }
        if (shown)
            context.ui().processEvents();
    }
    if (run.planning()) {
        result.korrekturen = writePlannedOnAnswer(context, owner, run, result.geschrieben);
        if (result.korrekturen.isEmpty())
            result.geschrieben = true; // nothing to write
        // Not written: the listings show the records as they are stored, not as the repair
        // would have written them, and a report whose chain the repair would have changed
        // says first that its lines name what was planned, not what was done.
        if (!result.geschrieben)
            for (const auto& [k, saetze] : reportMembers) {
                std::vector<FolgeGlied> stored;
                bool changed = false;
                for (uint32_t j : saetze) {
                    stored.push_back(run.member(j, true));
                    changed = changed || run.planned().count(j) > 0;
                }
                result.berichte[k].liste = folgeListe(stored);
                if (changed)
                    result.berichte[k].protokoll =
                        QStringLiteral("Die Satzfolge wurde NICHT korrigiert. Die folgenden "
                                       "Zeilen nennen, was die Korrektur geändert hätte:") +
                        kCrLf + result.berichte[k].protokoll;
            }
    }
    run.releaseTable();
    reportUnsaved();
    if (rebuildIntind && (run.wroteTimeIndex() || intindMarked)) {
        // A file that could not be built goes: the next re-index builds it, a stale one would
        // mislead every seek.
        const auto o = std::find_if(indexOrders().begin(), indexOrders().end(),
                                    [](const IndexOrder& x) { return x.order == "INTIND"; });
        if (o == indexOrders().end() || !db.createIndex(intind, o->keyExpr, {}))
            QFile::remove(intind);
    }
    // Every record write was checked at its unlock (releaseTable); a table held alone writes
    // at its close what waited for it: a failure there is told.
    if (!db.close())
        context.ui().error(owner, QStringLiteral("Prüfung der Wiederholer-Folge"),
                           QStringLiteral("Die Prüflingsdatenbank konnte nicht vollständig "
                                          "gespeichert werden !") +
                               kCrLf + db.lastError());
    progress->end();
    return result;
}

} // namespace tables
