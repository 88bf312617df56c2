/*
 * Fills and reads the weighting records of a period's table and builds the names and text of the
 * task-table files that go with them. Seeding writes one record per trade area and part; the later
 * check and save find such a record again by part, area number and regulation, so all three must
 * be stored in the form the search compares. A save searches without a lock, locks, compares the
 * record again and only then writes. The file-name and text functions below need no open table.
 */
#include "common/tables/Tabellen_Wichtung.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Zugriff.h"

#include <QFileInfo>

namespace tables
{

// Seeding and saving write this value and the record search compares with it. After a change,
// records carrying the former value are no longer found, and a save for them returns Missing.
const QString kWichtungVO = QStringLiteral("VO2021");

namespace
{

using edk::kCrLf;

// Stores `value` in the field, cut to the width of a character field; false for a field the
// table does not have.
bool put(Db& db, const Structure& structure, const QString& field, const QString& value)
{
    // Field names are compared exactly, so `field` must have the case the structure uses. Only
    // type C is cut; text for other types goes to putStr whole.
    for (const StructField& f : structure)
        if (f.name == field)
            return db.putStr(field, f.type == 'C' && f.length > 0 ? value.left(f.length) : value);
    return false;
}

} // namespace

// Works through the trade list in order, part 1 before part 2, with a separate append and file
// lock for each record. Two trades give four records: KZ 1 with TEIL 1 and 2, then KZ 2 with TEIL
// 1 and 2. The first append that fails ends the run.
bool seedWeightingTable(edk::RunContext& context, QWidget* owner, Db& db)
{
    if (db.recordCount() > 0)
        return true;
    const Structure structure = db.structure();
    for (int i = 0; i < context.runTables().BERUFSLISTE.size(); ++i) {
        for (const QString& teil : {QStringLiteral("1"), QStringLiteral("2")}) {
            // The chain stops at the first field that cannot be stored, and ADD_REC then takes the
            // new record back. KZ is the list position counted from 1, so the order of BERUFSLISTE
            // decides which number a trade gets.
            const bool added = ADD_REC(context, owner, &db, [&](Db& r) {
                return put(r, structure, QStringLiteral("TEIL"), teil) &&
                       put(r, structure, QStringLiteral("KZ"), QString::number(i + 1)) &&
                       put(r, structure, QStringLiteral("BERUF"),
                           context.runTables().BERUFSLISTE.at(i)) &&
                       r.putDate(QStringLiteral("DATUM"), edk::heute()) &&
                       put(r, structure, QStringLiteral("WIG"),
                           teil == QLatin1String("1") ? QStringLiteral("30")
                                                      : QStringLiteral("70")) &&
                       put(r, structure, QStringLiteral("VO"), kWichtungVO);
            });
            if (!added)
                return false;
        }
    }
    return true;
}

namespace
{
// The record number of the part's record of trade area `kz` and the current regulation; 0 when
// the table has none.
uint32_t weightingRecord(Db& db, const QString& teil, const QString& kz)
{
    // Record numbers start at 1, which leaves 0 free to mean "not found". The scan moves the
    // table's position, and the first match wins.
    for (uint32_t r = 1; r <= db.recordCount(); ++r) {
        if (!db.goTo(r) || db.deleted())
            continue;
        // Spaces are removed from the stored KZ only, so a padded " 7" matches "7"; `kz` itself
        // must come without spaces.
        if (db.str(QStringLiteral("TEIL")) == teil &&
            db.str(QStringLiteral("KZ")).remove(QLatin1Char(' ')) == kz &&
            db.str(QStringLiteral("VO")).trimmed() == kWichtungVO)
            return r;
    }
    return 0;
}
} // namespace

bool holdsWeighting(const std::function<QString(const QString& field)>& value)
{
    const auto filled = [&](const QString& field) { return !value(field).trimmed().isEmpty(); };
    // Group 2 with sub-area 3, for example, reads U23, B23 and G23 after GT2 and GW2. Text of
    // blanks alone counts as empty.
    for (int g = 1; g <= 5; ++g) {
        if (filled(QStringLiteral("GT%1").arg(g)) || filled(QStringLiteral("GW%1").arg(g)))
            return true;
        for (int k = 1; k <= 5; ++k)
            for (const QChar c : {QLatin1Char('U'), QLatin1Char('B'), QLatin1Char('G')})
                if (filled(c + QStringLiteral("%1%2").arg(g).arg(k)))
                    return true;
    }
    return filled(QStringLiteral("SG1")) || filled(QStringLiteral("SG2"));
}

bool weightingHasEntries(Db& db, const QString& teil, const QString& kz)
{
    const uint32_t found = weightingRecord(db, teil, kz);
    if (!found || !db.goTo(found))
        return false;
    // The hasField test lets a table without some of these fields be read as if they were empty.
    return holdsWeighting(
        [&db](const QString& field) { return db.hasField(field) ? db.str(field) : QString(); });
}

// Returns Missing or NotLocked before anything is written. Once writing has begun, a failure gives
// Incomplete, and values already stored are not taken back.
WeightingSave saveWeighting(edk::RunContext& context, QWidget* owner, Db& db, const QString& teil,
                            const QString& kz,
                            const std::vector<std::pair<QString, QString>>& values, QString* error)
{
    const uint32_t found = weightingRecord(db, teil, kz);
    if (!found)
        return WeightingSave::Missing;
    if (!db.goTo(found) || !LOCK(context, owner, &db, QStringLiteral("R")))
        return WeightingSave::NotLocked;
    // The lock re-read the record: it is still the one of this part, area and regulation
    // unless another workstation changed it meanwhile.
    if (db.str(QStringLiteral("TEIL")) != teil ||
        db.str(QStringLiteral("KZ")).remove(QLatin1Char(' ')) != kz ||
        db.str(QStringLiteral("VO")).trimmed() != kWichtungVO) {
        (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
        return WeightingSave::Missing;
    }
    const Structure structure = db.structure();
    bool written = true;
    // `&=` still calls put after an earlier failure, so one field that cannot be stored does not
    // keep the others from being written.
    for (const auto& [field, value] : values)
        written &= put(db, structure, field, value);
    written &= db.putDate(QStringLiteral("DATUM"), edk::heute());
    written &= put(db, structure, QStringLiteral("VO"), kWichtungVO);
    written &= db.flush();
    // The reason is fetched before the unlock, whose own failure is reported only if everything
    // until then succeeded; the first error is thus kept.
    if (!written && error)
        *error = db.lastError();
    // The unlock may be where the record's keys reach the disk: its failure fails the save.
    if (!db.unlockAll() && written) {
        written = false;
        if (error)
            *error = db.lastError();
    }
    return written ? WeightingSave::Written : WeightingSave::Incomplete;
}

QString taskTableFileName(const QString& shortPeriod, const QString& code, const QString& part,
                          const QString& title, const QString& subArea, const QString& ending,
                          Umlaute umlaute)
{
    const auto teil = [umlaute](const QString& t) {
        return umlaute == Umlaute::Umschreiben ? edk::umlauteUmschreiben(t) : t;
    };
    // The ending is added after the cleaning and so stays exactly as passed. "24SO", "12", "GP1",
    // "Test", "A" and "LEER" give "24SO12GP1_Test_A_LEER.TAB" if the cleaning changes nothing.
    return edk::DATEINAMENTEXT(nullptr, shortPeriod + code + part + QLatin1Char('_') + teil(title) +
                                            QLatin1Char('_') + teil(subArea) + QLatin1Char('_')) +
           ending + QStringLiteral(".TAB");
}

QString taskTablePath(const QString& folder, const QString& name, const QString& olderName)
{
    // The older name is used only if the current one is absent. With neither file there, the
    // current name is returned, so a new file gets that one.
    if (!QFileInfo::exists(folder + name) && QFileInfo::exists(folder + olderName))
        return folder + olderName;
    return folder + name;
}

QString masterFileName(const QString& period, const QString& code, const QString& part,
                       const QString& title, const QString& designation, Umlaute umlaute)
{
    // The last four characters of "2024SO" give the short period "24SO".
    return taskTableFileName(period.right(4), code, QStringLiteral("GP") + part, title, designation,
                             QStringLiteral("LEER"), umlaute);
}

QString masterFileText(const QDateTime& now, const QString& period, const QString& part,
                       const QString& tradeName, const QString& title, const QString& designation,
                       int from, const QStringList& weights)
{
    QString content =
        QStringLiteral("T;") + now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + kCrLf;
    // Any period not ending in "WI" is titled as summer: "2024WI" gives "WINTER 2024".
    content += QStringLiteral("T;GP") + part + QLatin1Char(';') + tradeName + QLatin1Char(';') +
               (period.right(2) == QLatin1String("WI") ? QStringLiteral("WINTER ")
                                                       : QStringLiteral("SOMMER ")) +
               period.left(4) + kCrLf;
    content += QStringLiteral("T;") + title + QStringLiteral(" Zeile: ") + designation + kCrLf;
    content += QStringLiteral("T;Nr;P1;P2;P3;%;Summe;P1%;P2%;P3%;Aufgabe") + kCrLf;
    const int count = int(weights.size());
    for (int i = 1; i <= count; ++i) {
        // Numbers get a leading zero only from ten tasks on: nine run "1" to "9", twelve run "01"
        // to "12".
        const QString number =
            count > 9 ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) : QString::number(i);
        // Counting starts at 1 whatever `from` is; it only becomes a prefix when above 1. With
        // `from` 3 and twelve tasks the first label is "Aufgabe 3.01".
        const QString label = QStringLiteral("Aufgabe ") +
                              (from > 1 ? QString::number(from) + QLatin1Char('.') : QString()) +
                              number;
        // The semicolon counts put the weight under "%" and the label under "Aufgabe" of the
        // heading line; a column added there must be added here too.
        content +=
            QStringLiteral("W;;;;;") + weights.at(i - 1) + QStringLiteral(";;;;;") + label + kCrLf;
    }
    return content;
}

} // namespace tables
