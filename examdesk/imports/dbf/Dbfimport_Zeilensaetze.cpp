/*
 * Orders the rows so that a repeat follows its predecessor, and finds, reports and takes back the
 * records that belong to them. Both lookups seek in the table's current order and walk on while
 * the key fits, so the caller sets that order first and tests `gelesen` before relying on the
 * result. The take-back compares a record with its row by the same fields as the duplicate check,
 * and leaves it alone when it holds other data by then.
 */
#include "examdesk/imports/dbf/Dbfimport_Zeilensaetze.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Namensschluessel.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/imports/dbf/Dbfimport_Rueckweg.h"

#include <QHash>

namespace edk::imports
{

// Each row is followed back until no unplaced predecessor is left in the list, then the path is
// written out in reverse. Records 10, 11, 12 with predecessors 12, 0, 0 give the path 0, 2 and the
// order 2, 0, 1.
std::vector<size_t> einfuegeFolge(const std::vector<uint32_t>& quellSatz,
                                  const std::vector<uint32_t>& vorSatz)
{
    QHash<uint32_t, size_t> zeileVon;
    for (size_t k = 0; k < quellSatz.size(); ++k)
        zeileVon.insert(quellSatz[k], k);
    std::vector<size_t> folge;
    std::vector<char> gesehen(quellSatz.size(), 0);
    std::vector<size_t> weg; // the predecessors still to place, the latest first
    for (size_t k = 0; k < quellSatz.size(); ++k) {
        // Two rows that name each other stop here too: from row 0 the walk reaches row 1, finds
        // row 0 seen, and the order is 1, 0.
        for (size_t z = k; !gesehen[z];) {
            gesehen[z] = 1; // a chain that names itself again ends here
            weg.push_back(z);
            const auto vor = zeileVon.constFind(vorSatz[z]);
            if (vorSatz[z] == 0 || vor == zeileVon.constEnd())
                break;
            z = *vor;
        }
        for (; !weg.empty(); weg.pop_back())
            folge.push_back(weg.back());
    }
    return folge;
}

namespace
{

// Whether the current record of `t` holds the row `kennung` (from its second field on).
bool haeltZeile(tables::Db& t, const QStringList& kennung)
{
    // The first field, AVNR, is left out because the callers have compared it already.
    for (size_t f = 1; f < kSatzKennung.size(); ++f)
        if (t.str(QString::fromLatin1(kSatzKennung[f])).trimmed() != kennung[qsizetype(f)])
            return false;
    return true;
}

} // namespace

uint32_t gespeicherterSatz(tables::Db& t, const QStringList& kennung, int& gezaehlt, bool& gelesen)
{
    // Padded with blanks to 30 characters for the seek, "12" is not taken for the beginning of
    // "123".
    const QString& avnr = kennung.front();
    uint32_t doppelt = 0;
    // A seek that fails with an error, or a step that fails, read the order only in part.
    gelesen = t.seek(avnr.leftJustified(30, QLatin1Char(' '), true)) || t.lastError().isEmpty();
    while (gelesen && !t.eof() && t.str("AVNR").trimmed() == avnr) {
        // A record marked as deleted (one a run took back) is no stored candidate.
        if (!t.deleted()) {
            ++gezaehlt;
            // The first match is kept, but the walk goes on, as `gezaehlt` has to cover the other
            // undeleted records of the AVNR too.
            if (!doppelt && haeltZeile(t, kennung))
                doppelt = t.recno();
        }
        gelesen = t.skip();
    }
    return gelesen ? doppelt : 0;
}

QString kandidatVorhanden(tables::Db& t, const QStringList& kennung, const QString& name,
                          QString& eintrag, bool& gelesen)
{
    int gezaehlt = 0;
    const uint32_t doppelt = gespeicherterSatz(t, kennung, gezaehlt, gelesen);
    if (doppelt) {
        // The walk has moved on past the match; pruefen expects the pointer on it.
        t.goTo(doppelt);
        return QStringLiteral("Der Prüfling ") + t.str("NAME").trimmed() +
               QStringLiteral(" mit AVNR > ") + t.str("AVNR").trimmed() +
               QStringLiteral(" ist schon in Satz ") + QString::number(doppelt) +
               QStringLiteral(" vorhanden, nicht zugefügt.") + kCrLf;
    }
    if (gezaehlt)
        eintrag = QString::number(gezaehlt) + QStringLiteral(" Datensätze mit AVNummer ") +
                  kennung.front() + QStringLiteral(" ** ") + name +
                  QStringLiteral(" zwar gefunden, aber darin keine inhaltlich identischen Daten.") +
                  kCrLf +
                  QStringLiteral("Möglicherweise wurde auf dem Rechner der Punkteerfassung eines "
                                 "der folgenden Felder geändert. * Zeitraum T1/T2, Prüfnummer "
                                 "T1/T2, WiederholerKZ *") +
                  kCrLf;
    return {};
}

bool gespeicherterPruefer(tables::Db& t, const QString& name, bool& gelesen)
{
    // The index key's own upper case ("ß" stays), not Unicode's.
    const QString schluessel = namensschluessel(name);
    gelesen = t.seek(schluessel) || t.lastError().isEmpty();
    while (gelesen && !t.eof() && namensschluessel(t.str("PRNAME")).startsWith(schluessel)) {
        // Other spellings and longer names can share the key's beginning, so a search for "Meier"
        // may pass "MEIER" or "Meierhofer"; only the exact name counts.
        if (t.str("PRNAME").trimmed() == name)
            return true;
        gelesen = t.skip();
    }
    return false;
}

QString indexUnlesbar(const tables::Db& t, const QString& datei)
{
    const QString cause = t.lockRefusedCause();
    return QStringLiteral("die Indexdatei ") + datei +
           QStringLiteral(" kann nicht gelesen werden (") +
           (cause.isEmpty() ? t.lastError() : cause) + QLatin1Char(')');
}

bool satzZuruecknehmen(RunContext& context, QWidget* owner, tables::Db& t, uint32_t satz,
                       const QStringList& kennung, bool& weg, QString& grund)
{
    weg = false;
    if (satz > t.recordCount())
        return true; // its write did not reach the table
    if (!t.goTo(satz) || !tables::LOCK(context, owner, &t, QStringLiteral("R"))) {
        grund = QStringLiteral("der Satz kann nicht gesperrt werden");
        return false;
    }
    bool ok = t.goTo(satz); // read again under the lock
    if (ok && !t.deleted()) {
        if (t.str("AVNR").trimmed() != kennung.front() || !haeltZeile(t, kennung)) {
            grund = QStringLiteral("der Satz hält inzwischen andere Daten");
            ok = false;
        } else {
            // A deletion that cannot be flushed counts as failed.
            ok = t.deleteRecord() && t.flush();
        }
    }
    if (!ok && grund.isEmpty())
        grund = t.lastError();
    // The unlock is tried after a failure too, but its own error is reported only when all went
    // well before, so that the first reason stands.
    if (!t.unlockAll() && ok) {
        grund = t.lastError();
        ok = false;
    }
    weg = ok;
    return ok;
}

} // namespace edk::imports
