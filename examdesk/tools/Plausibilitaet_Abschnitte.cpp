// The table-wide sections of a plausibility run, written after its record pass: doubled exam
// numbers, missing time indexes, birth dates outside the rule, doubled contract numbers, the
// requirements per tab page and the repeater chains.
#include "examdesk/tools/Plausibilitaet_Lauf.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/grading/Anforderungen.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Satzfolge.h"

#include <QSet>

namespace edk::tools::plaus
{

// Runs once per chosen part over the records whose period in that part equals `period_`. `liste`
// keeps the first open record for each number, and each later record with the same number is
// reported against that one. If record 5 brings 0101 and records 9 and 12 repeat it, both lines
// name record 5 and `fehler` ends at 2. Unlike the sections that walk `zeilen_`, it reads the
// table again, so it can stop on an unreadable record.
void Lauf::doppeltePruefnummern()
{
    write(QStringLiteral("\r\n\r\nPrüfung auf doppelte Prüfnummern ") + umfangText(o_, true) +
          kCrLf + QStringLiteral("Die Prüfnummer muss in jedem Zeitraum eindeutig sein.") + kCrLf +
          QStringLiteral("Ausnahmen: AV-Nummer-Wechsel, neuer Datensatz bei dem selben Prüfling "
                         "z.B. Wiederholer.") +
          kCrLf + kCrLf);
    for (const bool teil2 : {false, true}) {
        // Each part has its own period and number fields, so `liste` and the counts start anew per
        // part: the same number in part 1 and in part 2 is no double.
        if (teil2 ? !o_.teil2 : !o_.teil1)
            continue;
        const int jf = teil2 ? p_.jahr_g : p_.jahr;
        const int pf = teil2 ? p_.pnr_g : p_.pnr;
        // Keeps the texts of the earlier record with its number, so that a finding can name it
        // without leaving the current record.
        struct Ref {
            QString avnr, name;
            uint32_t recno;
        };
        QHash<QString, Ref> liste; // exact trimmed exam number -> the record that put it there
        long long besucht = 0, fehler = 0;
        QString t;
        for (uint32_t r = 1; r <= n_; ++r) {
            // The findings collected in `t` are dropped here, since they are written only after a
            // full walk, and a part still to come is not started. `unlesbar_` stays set, which is
            // how the caller learns that the run has to end.
            if (!lies(r)) {
                // The section says so instead of a count of a part.
                write(unlesbar_ + kCrLf + plausAbgebrochen() + kCrLf);
                return;
            }
            if (db_->strAt(jf) != period_)
                continue;
            ++besucht;
            const QString pnr = db_->strAt(pf).trimmed();
            const auto it = liste.constFind(pnr);
            // A closed attempt keeps the numbers its successor copied: no double.
            if (it != liste.constEnd() && db_->logAt(p_.zu1) && db_->logAt(p_.zu2) &&
                eineFolge(r, it->recno))
                continue;
            if (it != liste.constEnd()) {
                t += QStringLiteral("Satz >") + links(r, 4) + QStringLiteral("< AVNr.>") +
                     db_->strAt(p_.avnr).trimmed() + QStringLiteral("< >") +
                     db_->strAt(p_.name).trimmed() + QStringLiteral("< ") +
                     QStringLiteral("doppelt vorhandene Prüfnummer >") + pnr +
                     QStringLiteral("< in Satz >") + zahl(it->recno) + QStringLiteral("< >") +
                     it->avnr + QStringLiteral("< ") + it->name + kCrLf;
                ++fehler;
            } else if (!db_->logAt(p_.zu2) && !pnr.isEmpty()) {
                liste.insert(pnr,
                             {db_->strAt(p_.avnr).trimmed(), db_->strAt(p_.name).trimmed(), r});
            }
        }
        t += QStringLiteral("\r\nes wurden ") + zahl(besucht) + QStringLiteral(" von ") + zahl(n_) +
             (teil2 ? QStringLiteral(" Datensätze im Teil 2 geprüft. ")
                    : QStringLiteral(" Datensätze im Teil 1 geprüft. ")) +
             zahl(fehler) + QStringLiteral(" Fehler in der Prüfnummer Zuteilung.") + kCrLf + kCrLf;
        write(t);
    }
}

// Works only on the rows the gathering walk left in `zeilen_`, so that walk has to come first;
// before it the section would report 0 records. Whether a row lacks its time index was decided
// there, and this section only filters, counts and words the findings.
void Lauf::fehlendeZeitindexe()
{
    QString t = QStringLiteral("\r\n\r\nPrüfung auf fehlende TimeIndexe ") + umfangText(o_, true) +
                kCrLf +
                QStringLiteral("TimeIndex ist Verbindungs-und Identifizierungsnummer des Prüflings "
                               "und muss in allen Datensätzen vorhanden sein.") +
                kCrLf +
                QStringLiteral("Vermutlich wurde ein vorheriger Datensatz gelöscht oder nach "
                               "Löschung nicht neu eingelesen.") +
                kCrLf + kCrLf;
    long long besucht = 0, fehler = 0;
    for (const Zeile& z : zeilen_) {
        if (!z.gehoert)
            continue;
        ++besucht;
        if (z.ohneZeitindex) {
            // `vrecno` is held as a double; the cast brings it to the whole number that `zahl`
            // prints.
            t += QStringLiteral("- Satz >") + zahl(z.recno) +
                 QStringLiteral("< mit Kennung auf vorherigen Satz >") + zahl((long long)z.vrecno) +
                 QStringLiteral("< hat keinen Zeitindex(Folgemerkmal). Bitte prüfen! - ") + z.name +
                 kCrLf;
            ++fehler;
        }
    }
    // `n_` is the size of the whole table, deleted records included, so the first number can be
    // smaller than the second without any record having failed.
    t += QStringLiteral("\r\nes wurden ") + zahl(besucht) + QStringLiteral(" von ") + zahl(n_) +
         QStringLiteral(" Datensätze geprüft. ") + zahl(fehler) +
         QStringLiteral(" Fehler in der TimeIndex Zuteilung.") + kCrLf;
    write(t);
}

void Lauf::geburtsdaten()
{
    // The day is taken once, so the rule printed in the head and the check of each record agree
    // even when the run passes midnight.
    const QDate tag = heute();
    QString t = QStringLiteral("\r\n\r\nPrüfung der Geburtsdaten ") + umfangText(o_, true) + kCrLf +
                QStringLiteral("Ein Geburtsdatum muss plausibel sein (") + geburtsdatumRegel(tag) +
                QStringLiteral(").") + kCrLf + kCrLf;
    long long besucht = 0, fehler = 0;
    for (const Zeile& z : zeilen_) {
        if (!z.gehoert)
            continue;
        ++besucht;
        // An empty finding means the date is within the rule; otherwise the text itself says what
        // is wrong and goes into the line as it is.
        if (const QString b = geburtsdatumBefund(z.geburt, tag); !b.isEmpty()) {
            t += QStringLiteral("- Satz >") + zahl(z.recno) + QStringLiteral("< ") + b +
                 QStringLiteral(". Bitte prüfen! - ") + z.name + kCrLf;
            ++fehler;
        }
    }
    t += QStringLiteral("\r\nes wurden ") + zahl(besucht) + QStringLiteral(" von ") + zahl(n_) +
         QStringLiteral(" Datensätze geprüft. ") + zahl(fehler) +
         QStringLiteral(" nicht plausible Geburtsdaten.") + kCrLf;
    write(t);
}

// Goes through the records of the scope in record order, but compares each with all undeleted
// records that carry its contract number. A double is therefore found even when the other record
// lies outside the chosen period. Needs `zeilen_` and `nachAvnr_` from the gathering walk.
void Lauf::doppelteAvnr()
{
    write(QStringLiteral("\r\n\r\nPrüfung auf doppelte Ausbildungsvertragsnummern.") +
          umfangText(o_, true) + kCrLf +
          QStringLiteral("AVNR ist Verbindungs-und Identifizierungsnummer des Prüflings und darf "
                         "sich nur in Wiederholersätzen erneut vorfinden.") +
          kCrLf + kCrLf);
    const QHash<QString, std::vector<Vertrag>>& nachAvnr = nachAvnr_;
    long long besucht = 0, fehler = 0;
    QSet<QString> gelistet; // doubled numbers listed already
    for (const Zeile& z : zeilen_) {
        if (!z.gehoert)
            continue;
        ++besucht;
        const uint32_t r = z.recno;
        const QString& a = z.avnr;
        const QString& name = z.name;
        const QString& wh = z.wh;
        if (a.isEmpty()) {
            write(links(r, 4) + QStringLiteral(" keine AVNR ! (gravierender Fehler) ") + name +
                  kCrLf);
            continue;
        }
        const auto it = nachAvnr.constFind(a);
        // A deleted record is in `zeilen_` but not in `nachAvnr_`, so its number can be without an
        // entry.
        if (it == nachAvnr.constEnd() || it->empty())
            continue;
        // Looks at the first record of the number in index order, not at the current one. The hint
        // therefore appears for each record in scope that shares the number, and it does not raise
        // `fehler`.
        if (it->front().vrecno > 0)
            write(QStringLiteral("vergleiche ") +
                  (wh.isEmpty() ? QString()
                                : QStringLiteral("Wiederholer(") + wh + QStringLiteral(")-")) +
                  QStringLiteral("Satz ") + zahl(r) + QLatin1Char(' ') + name +
                  QStringLiteral(" auf doppelte AVNR ") + a +
                  QStringLiteral(" -Nachfolge-Satz wegen AV-Nummer Änderung zu Satz ") +
                  zahl(it->front().vrecno) + kCrLf);
        // The first attempts that share a number are listed together once, under one head,
        // when the first of them is reached.
        if (!wh.isEmpty() || gelistet.contains(a))
            continue;
        QString liste;
        int erste = 0;
        // Only records with an empty `wh` count as first attempts. With records 4 and 9 as first
        // attempts and 12 as repeater, `erste` is 2: record 4 lists 4 and 9, record 9 is skipped
        // through `gelistet`, record 12 through its `wh`, and `fehler` rises by 1. With 4 and 12
        // alone nothing is listed.
        for (const Vertrag& s : *it) {
            if (!s.wh.isEmpty())
                continue;
            liste += links(s.recno, 4) + QLatin1Char(' ') + a.rightJustified(30, QLatin1Char(' ')) +
                     QLatin1Char(' ') + s.name + kCrLf;
            ++erste;
        }
        if (erste > 1) {
            gelistet.insert(a);
            write(QStringLiteral("Doppelte AVNR sind in folgenden Sätzen enthalten:") + kCrLf +
                  QStringLiteral("SatzNr             AVNR") + QString(13, QLatin1Char(' ')) +
                  QStringLiteral("Name") + kCrLf + liste);
            ++fehler;
        }
    }
    write(QStringLiteral("\r\nes wurden ") + zahl(besucht) + QStringLiteral(" von ") + zahl(n_) +
          QStringLiteral(" Datensätze geprüft. ") + zahl(fehler) +
          QStringLiteral(" Fehler in der AVNR Zuteilung.") + kCrLf);
}

// Appends straight to `file`, past the buffer of `Lauf`. `Lauf::ausgeben` has to run before it, or
// this text would land ahead of sections written earlier.
bool anforderungen(RunContext& context, QWidget* owner, const QString& file,
                   const CancelToken& abbruch)
{
    // A check: what it would fill or clear is listed and written only when the user agrees.
    Tabellenadapter adapter(context, owner);
    bool geschrieben = false;
    const QString bericht = ANFORDERUNGSBERICHT(context, owner, adapter, gradingSettings(context),
                                                abbruch, &geschrieben);
    if (!bericht.isEmpty())
        WRITE_STREAM(context, owner, protokollAnsi(kCrLf + bericht), file);
    // The flag comes from the service and not from the report text, so it is passed on even when
    // there was nothing to append.
    return geschrieben;
}

// Builds its whole text first and appends it in one piece, also past the buffer of `Lauf`, so the
// same order applies as for `anforderungen`.
bool wiederholer(RunContext& context, QWidget* owner, const QString& file)
{
    // A check: the chain repair is listed and written only when the user agrees.
    const tables::FolgenErgebnis f = tables::FOLGENUMMER(context, owner, true, 0, true);
    QString t = QStringLiteral("\r\nPrüfung der Satzfolge bei Wiederholern:\r\n") +
                QStringLiteral(
                    "Feldfolge: Ausbildungsvertragsnummer | Name | Personalnummer | Zeitraum T2 | "
                    "Wiederholer-Folge | Zeitraum der vorherigen Prüfung | akt.Datensatz-Nummer | "
                    "vorherige Datensatznummer") +
                kCrLf + kCrLf;
    // What the repair did, before what it found: its lines name what it writes.
    if (!f.korrekturen.isEmpty())
        t += (f.geschrieben
                  ? QStringLiteral("Die Satzfolge wurde korrigiert: die Listen zeigen die "
                                   "geschriebenen Werte.")
                  : QStringLiteral("Die Satzfolge wurde NICHT korrigiert: die Hinweise nennen, "
                                   "was eine Korrektur schreiben würde; die Listen zeigen die "
                                   "gespeicherten Werte.")) +
             kCrLf + kCrLf;
    if (f.berichte.empty()) {
        t += QStringLiteral("Keine Fehler in der Satzfolge bei Wiederholern:") + kCrLf;
    } else {
        long long verknuepft = 0;
        QString getrennt;
        for (const tables::FolgeBericht& b : f.berichte) {
            // With reports of 3, 2 and 1 records, all but the last with a list, the first two are
            // printed as chains and `verknuepft` is 2; the third goes to `getrennt` and follows
            // after the count.
            if (b.anzahl <= 1 || b.liste.isEmpty()) {
                // Records the repair left apart (one number under two names, a doubtful link).
                getrennt += b.protokoll;
                continue;
            }
            t += b.protokoll + kCrLf + QString(25, QLatin1Char('-')) + kCrLf + b.liste +
                 QString(30, QLatin1Char('*')) + kCrLf;
            ++verknuepft;
        }
        t += QStringLiteral("Es wurden ") + zahl(verknuepft) +
             QStringLiteral(" Prüflinge mit verknüpften Datensätzen erkannt.") + kCrLf;
        if (!getrennt.isEmpty())
            t += kCrLf + QStringLiteral("Nicht verknüpft:") + kCrLf + getrennt;
    }
    // Stands outside the branch above, so corrections are listed even when there is no chain
    // report.
    if (!f.korrekturen.isEmpty())
        t += kCrLf + QStringLiteral("Korrekturen der Satzfolge:") + kCrLf + f.korrekturen +
             (f.geschrieben ? QStringLiteral("Die Korrekturen wurden geschrieben.")
                            : QStringLiteral("Die Korrekturen wurden nicht geschrieben.")) +
             kCrLf;
    WRITE_STREAM(context, owner, protokollAnsi(t + kCrLf), file);
    // Both conditions are needed: the caller is told of a change to the table only when there were
    // corrections and they were written.
    return f.geschrieben && !f.korrekturen.isEmpty();
}

} // namespace edk::tools::plaus
