/*
 * Scans a period's weighting table for the first used group whose weights miss 100 % and words the
 * boxes that tell the user about it. The gate at the end of the file runs the scan, and a finding
 * goes as one value into the message text, so scan and wording share no state. A record that
 * cannot be read travels in that same value and blocks like a wrong sum. The remaining functions
 * only build or show text for weights that are absent or out of range; they check nothing
 * themselves.
 */
#include "common/grading/Wichtungspruefung.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Wichtung.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace edk
{

namespace
{

// Gives an empty text both for a field the table lacks and for one holding only blanks, so callers
// treat the two alike.
QString feld(const Satz& rec, const QString& name)
{
    return rec.hasField(name) ? rec.text(name).trimmed() : QString();
}

// The first group of the current record that is used and does not add up to 100.
std::optional<Wichtungsmangel> gruppenmangel(const Satz& rec, bool teil2)
{
    // Teil 2 is checked for groups 1 to 4, Teil 1 for groups 1 to 5.
    for (int g = 1; g <= (teil2 ? 4 : 5); ++g) {
        QStringList gewichte;
        for (int k = 1; k <= 5; ++k)
            gewichte << feld(rec, QStringLiteral("G%1%2").arg(g).arg(k));
        // A group without any sub-area weight defines nothing to capture; its readers deal
        // with it as before.
        if (std::all_of(gewichte.cbegin(), gewichte.cend(),
                        [](const QString& w) { return w.isEmpty(); }))
            continue;
        // Sub-areas of 40 and 35 with an FG2 of 25 make 100 and pass; without FG2 the same group
        // would stop at 75. An empty FG2 adds nothing to the sum.
        const QString fachgespraech =
            teil2 && g == 1 ? feld(rec, QStringLiteral("FG2")) : QString();
        QString summe;
        // Single empty sub-areas count as 0 here, while a group filled with the text 0 is in use
        // and fails with sum 0. The comparison is exact, so 33,33 three times gives 99,99 and is a
        // finding.
        if (gruppeGleich100(gewichte, fachgespraech, &summe))
            continue;
        Wichtungsmangel m;
        m.teil = teil2 ? QStringLiteral("2") : QStringLiteral("1");
        m.kz = feld(rec, QStringLiteral("KZ")).remove(QLatin1Char(' '));
        m.beruf = feld(rec, QStringLiteral("BERUF"));
        m.gruppe = g;
        m.titel = feld(rec, QStringLiteral("GT%1").arg(g));
        m.summe = summe;
        return m;
    }
    return std::nullopt;
}

} // namespace

// Returns at the first finding in record order, then group order, so later faults surface only
// once the earlier one is corrected. An invalid period, a missing table or one that does not open
// yields no finding.
std::optional<Wichtungsmangel> wichtungsmangel(Tabellenzugang& db, const QString& period,
                                               const Wichtungsumfang& umfang)
{
    const QString name = wichtungsTabelle(period);
    if (!gueltigerZeitraum(period) || !db.exists(name + QStringLiteral(".DBF")))
        return std::nullopt;
    std::unique_ptr<Tabelle> table = db.open(name);
    if (!table)
        return std::nullopt;
    for (int r = 1, n = table->count(); r <= n; ++r) {
        if (!table->goTo(r)) {
            // A record that cannot be read may hold a faulty group: the check is not made.
            if (QString warum = table->lesefehler(); !warum.isEmpty()) {
                // Runs before TEIL and KZ are read, so an unreadable record stops the check even
                // if it might lie outside the requested scope. Only unlesbar is filled; the group
                // stays 0.
                Wichtungsmangel m;
                m.unlesbar = std::move(warum);
                return m;
            }
            // A failed goTo without a read error just passes over the record.
            continue;
        }
        const QString teil = feld(*table, QStringLiteral("TEIL"));
        const bool teil2 = teil == QLatin1String("2");
        // A record whose TEIL is neither 1 nor 2 is skipped whatever the scope.
        if (!(teil2 ? umfang.teil2 : teil == QLatin1String("1") && umfang.teil1))
            continue;
        // Null, not empty, means every trade area: an empty but non-null code matches only records
        // with a blank KZ.
        if (!umfang.beruf.isNull() &&
            feld(*table, QStringLiteral("KZ")).remove(QLatin1Char(' ')) != umfang.beruf.trimmed())
            continue;
        if (std::optional<Wichtungsmangel> m = gruppenmangel(*table, teil2))
            return m;
    }
    return std::nullopt;
}

QString wichtungsmangelText(const QString& period, const Wichtungsmangel& m)
{
    // Must come first, because with unlesbar set the group, sum and part hold nothing to print.
    if (!m.unlesbar.isEmpty())
        return m.unlesbar + kCrLf + kCrLf +
               QStringLiteral("Ohne geprüfte Wichtung werden keine Ergebnisse berechnet.");
    const QString titel =
        m.titel.isEmpty() ? QString() : QStringLiteral(" (") + m.titel + QLatin1Char(')');
    // Falls back to the trade-area code when the record has no name.
    const QString beruf = m.beruf.isEmpty() ? QStringLiteral("Fachbereich ") + m.kz : m.beruf;
    return QStringLiteral("Die Gewichtungs-Werte in Gruppe ") + QString::number(m.gruppe) + titel +
           (m.teil == QLatin1String("2") && m.gruppe == 1 ? QStringLiteral(" (inkl. Fachgespräch)")
                                                          : QString()) +
           QStringLiteral(" sind ") + m.summe + QStringLiteral(" %") + kCrLf +
           QStringLiteral("Zeitraum ") + period + QStringLiteral(", Teil ") + m.teil +
           QStringLiteral(", ") + beruf + kCrLf + kCrLf +
           QStringLiteral("Mit dieser Wichtung werden keine Ergebnisse berechnet.") + kCrLf +
           QStringLiteral("Bitte korrigieren Sie die Gruppen-Konfiguration (jede Gruppe 100 %).");
}

QString gruppenBezeichnung(int gruppe, const QString& titel)
{
    const QString t = titel.trimmed();
    return QStringLiteral("Gruppe %1").arg(gruppe) +
           (t.isEmpty() ? QString() : QStringLiteral(" (") + t + QLatin1Char(')'));
}

// Names the reference date twice, since a weighting saved before it does not count for the period
// even if its values are right.
QString woEinzutragen(bool teil2, const QString& period)
{
    const QString ab = stichtag(period).toString(QStringLiteral("dd.MM.yyyy"));
    return QStringLiteral("Tragen Sie die Wichtung im Menü Optionen - Gruppenkonfiguration (F3) "
                          "ein") +
           (teil2 ? QStringLiteral(" (Teil 2)") : QString()) +
           QStringLiteral(", z.B. mit 'Gruppen-Standard' und 'Speichern'.") + kCrLf +
           QStringLiteral("Für den Zeitraum ") + period +
           QStringLiteral(" gilt nur eine Wichtung, die am oder nach dem Stichtag ") + ab +
           QStringLiteral(" gespeichert wurde; eine vorher gespeicherte Wichtung gilt für "
                          "diesen Zeitraum nicht. Speichern Sie die Wichtung deshalb ab dem ") +
           ab + QStringLiteral(" (erneut) mit 'Speichern'.");
}

// Only informs and returns nothing, so stopping or going on, as announced in folge, is up to the
// caller.
void fehlendeWichtungMelden(edk::RunContext& context, QWidget* owner, const QString& period,
                            bool teil2, const QString& beruf, const QStringList& fehlend,
                            const QString& folge)
{
    context.ui().information(owner, QStringLiteral("Fehlende Wichtung"),
                             QStringLiteral("In der Gruppendatei des Zeitraums ") + period +
                                 QStringLiteral(" fehlt die Wichtung der Gesellenprüfung Teil ") +
                                 (teil2 ? QLatin1Char('2') : QLatin1Char('1')) +
                                 QStringLiteral(" für ") + beruf.trimmed() + QLatin1Char(':') +
                                 kCrLf + fehlend.join(QStringLiteral(", ")) + kCrLf + folge +
                                 kCrLf + kCrLf + woEinzutragen(teil2, period));
}

// Needed besides the 100 % rule: sub-areas of 60 with a Fachgespräch of 40 add up to 100, yet 40
// lies outside 20-30. The caller tests the range.
void fachgespraechAusserhalbMelden(edk::RunContext& context, QWidget* owner, const QString& period,
                                   const QString& fg)
{
    context.ui().information(
        owner, QStringLiteral("Fehlerhafte Wichtung"),
        QStringLiteral("Die Wichtung für das Fachgespräch ") + fg.trimmed() +
            QStringLiteral(" ist nicht im Bereich ") + fachgespraechBereich() +
            QStringLiteral(".") + kCrLf + QStringLiteral("Zeitraum ") + period +
            QStringLiteral(", Teil 2: mit dieser Wichtung wird nichts berechnet.") + kCrLf + kCrLf +
            QStringLiteral("Korrigieren Sie die Wichtung im Menü Optionen - Gruppenkonfiguration "
                           "(F3), Teil 2 (Fachgespräch T2)."));
}

// Silent on success. As a missing table also gives true, callers must still handle absent weights
// themselves.
bool PRUEFWICHTUNG(edk::RunContext& context, QWidget* owner, Tabellenzugang& db,
                   const QString& period, const Wichtungsumfang& umfang)
{
    const std::optional<Wichtungsmangel> m = wichtungsmangel(db, period, umfang);
    if (!m)
        return true;
    // The title follows the kind of finding, so an unreadable record is not announced as group 0.
    context.ui().error(owner,
                       m->unlesbar.isEmpty()
                           ? QStringLiteral("Fehler: Gruppe ") + QString::number(m->gruppe) +
                                 QStringLiteral(" ist ungleich 100%")
                           : QStringLiteral("Problem"),
                       wichtungsmangelText(period, *m));
    return false;
}

} // namespace edk
