// The checks of a row of the row-by-row road before anything of it is written (values the
// capture refuses, texts that would not arrive as written, duplicates, exam numbers), and the
// repeater chains that come back whole or stay out whole.
#include "examdesk/imports/dbf/Dbfimport_Zeilenimport.h"

#include "examdesk/imports/dbf/Dbfimport_Ketten.h"
#include "examdesk/imports/dbf/Dbfimport_Laufzustand.h"
#include "examdesk/imports/dbf/Dbfimport_Rueckweg.h"
#include "examdesk/imports/dbf/Dbfimport_Werte.h"
#include "examdesk/imports/dbf/Dbfimport_Zeilensaetze.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Erfassungsregeln.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace edk::imports::dbflauf
{

QStringList Zeilenimport::unzulaessig(const std::vector<QVariant>& s) const
{
    QStringList out;
    for (const auto& [feld, k] : gruppenStellen_)
        out << unzulaessigePrueferwerte(feld, s[k].toString());
    return out;
}

// The checks go from the row's own values to the stored records and then to the exam numbers, and
// the first one that fails returns, so a finding names one kind of obstacle. `i` counts from 1,
// the vectors from 0. A row that passes can still carry a note in `eintrag`.
Zeilenimport::Befund Zeilenimport::pruefen(int i, const std::vector<QVariant>& s,
                                           tables::Pruefnummern& nummern,
                                           const QSet<QString>* vorgemerkt)
{
    Befund b;
    const QString nr = QStringLiteral("Datensatz ") + QString::number(i);
    if (const QStringList falsch = in_.kandidaten ? unzulaessig(s) : QStringList();
        !falsch.isEmpty()) {
        b.art = Befund::Abgelehnt;
        b.punkte = true;
        b.text = nr + QStringLiteral(", AVNummer ") + genannt(s, "AVNR") + QStringLiteral(" ** ") +
                 genannt(s, "NAME") + QStringLiteral(": ") + falsch.join(QStringLiteral(", ")) +
                 QStringLiteral(" unzulässig, nicht zugefügt.") + kCrLf;
        return b;
    }
    // A text that would not arrive as written holds its row back, named, and so does a
    // number with digits its field cannot keep; the others go on.
    QString zeichen;
    const auto& unlesbar = unlesbar_[size_t(i - 1)];
    for (size_t k = 0; k < qs_.size(); ++k) {
        if (!ziele_[k])
            continue;
        // A note kept for this column replaces the value checks below, so that the column is named
        // once.
        const auto notiz = std::find_if(unlesbar.begin(), unlesbar.end(),
                                        [k](const auto& u) { return u.first == k; });
        if (notiz != unlesbar.end()) {
            zeichen += QLatin1Char(' ') + notiz->second; // names the field already
            continue;
        }
        // Only texts, doubles bound for an N or F field and dates are measured against the field;
        // a value of another type leaves `f` empty and passes.
        QString f;
        if (const QString* t = alsText(s[k]))
            f = pruefung_.befund(*ziele_[k], *t);
        else if (s[k].typeId() == QMetaType::Double &&
                 (ziele_[k]->type == 'N' || ziele_[k]->type == 'F'))
            f = tables::zahlBefund(*ziele_[k], s[k].toDouble());
        else if (s[k].typeId() == QMetaType::QDate)
            f = pruefung_.datumBefund(*ziele_[k], s[k].toDate());
        if (!f.isEmpty())
            zeichen += QLatin1Char(' ') + tables::feldBefund(ziele_[k]->name, f);
    }
    if (!zeichen.isEmpty()) {
        b.art = Befund::Abgelehnt;
        b.text = nr +
                 (in_.kandidaten ? QStringLiteral(", AVNummer ") + genannt(s, "AVNR") +
                                       QStringLiteral(" ** ") + genannt(s, "NAME")
                                 : QStringLiteral(" ** ") + genannt(s, "PRNAME")) +
                 QStringLiteral(" nicht zugefügt:") + zeichen + kCrLf;
        return b;
    }
    if (ordnung_) {
        t_->setOrder(ordnung_);
        bool gelesen = true;
        b.text = in_.kandidaten
                     ? kandidatVorhanden(*t_, kennung(s), quellWert(s, "NAME"), b.eintrag, gelesen)
                     : prueferVorhanden(s, gelesen);
        // An empty text after a failed read does not mean that the row is new, so `gelesen` has to
        // be tested before the text; otherwise a stored row could go in twice.
        if (!gelesen) {
            b.art = Befund::Abgelehnt;
            b.text = nr + QStringLiteral(" ** ") + genannt(s, in_.kandidaten ? "NAME" : "PRNAME") +
                     QStringLiteral(" nicht zugefügt: ") + indexUnlesbar(*t_, ordnungDatei_) +
                     QStringLiteral(", so dass nicht feststeht, ob er schon vorhanden ist. "
                                    "Nach \"Index neu\" kann der Import wiederholt werden.") +
                     kCrLf;
            return b;
        }
        if (!b.text.isEmpty()) {
            b.art = Befund::Doppelt;
            // The lookup left the record pointer on the stored record it found, so number and name
            // have to be read before anything moves it.
            b.satz = t_->recno();
            b.selbe =
                in_.kandidaten && t_->str(QStringLiteral("NAME")).trimmed() == quellWert(s, "NAME");
            return b;
        }
    }
    // Catches a row equal to one noted earlier in the dry pass of kettenPruefen, which the table
    // cannot show yet. The tab keeps the parts "A", "BC" apart from "AB", "C". This finding has no
    // text.
    if (vorgemerkt && vorgemerkt->contains(kennung(s).join(QLatin1Char('\t')))) {
        b.art = Befund::Doppelt;
        return b;
    }
    // A row whose exam number is taken in its period (by a record of another chain) stays
    // out, named; the others go on.
    b.nummer = {quellWert(s, "JAHR"),
                quellWert(s, "PNR"),
                quellWert(s, "JAHR_G"),
                quellWert(s, "PNR_G"),
                nr + QStringLiteral(" der Datei (") + quellWert(s, "NAME") + QLatin1Char(')'),
                tables::kettenSchluessel(quellWert(s, "AVNR"), quellWert(s, "TINDEX"))};
    if (const QString befund = in_.kandidaten ? nummern.pruefen(b.nummer) : QString();
        !befund.isEmpty()) {
        b.art = Befund::Abgelehnt;
        b.text = nr + QStringLiteral(", AVNummer ") + quellWert(s, "AVNR") +
                 QStringLiteral(" ** ") + quellWert(s, "NAME") +
                 QStringLiteral(" nicht zugefügt: ") + befund;
    }
    return b;
}

// Runs the checks once in insertion order and notes in bleibt_ each chain of several rows that has
// a refused one. Without this pass the first rows of such a chain could be stored before the
// refusal of a later one showed.
void Zeilenimport::kettenPruefen()
{
    QHash<QString, int> zeilen; // rows per chain
    bool ketten = false;        // a chain of more than one row is chosen
    // The count has to stand left of `|| ketten`, or it would stop at the first hit: rows A, B, A,
    // A count 1, 1, 2, 3.
    for (const QString& k : kette_)
        if (!k.isEmpty())
            ketten = ++zeilen[k] > 1 || ketten;
    if (!ketten)
        return;
    tables::Pruefnummern nummern(t_.get());
    QSet<QString> vorgemerkt;
    for (const size_t k : folge_) {
        const QString& kette = kette_[k];
        if (!kette.isEmpty() && bleibt_.contains(kette))
            continue;
        const std::vector<QVariant> s = entpacken(qs_, saetze_[k]);
        const Befund b = pruefen(int(k + 1), s, nummern, &vorgemerkt);
        // A duplicate does not hold its chain back, and the refusal of a chain's only row concerns
        // that row alone.
        if (b.art == Befund::Abgelehnt && !kette.isEmpty() && zeilen.value(kette) > 1)
            bleibt_[kette].emplace_back(int(k + 1), b.text);
        if (b.art != Befund::Gut)
            continue;
        // Only a row that passed takes its numbers and its identity, so that the following rows
        // are judged as if it were stored.
        nummern.merken(b.nummer);
        vorgemerkt.insert(kennung(s).join(QLatin1Char('\t')));
    }
}

// Row numbers are given from 1 in list order: with kette_ = {A, B, A} the chain A names 1 and 3.
// The reason is the one ketteScheitert noted, otherwise the plain refusal.
QString Zeilenimport::folgeText(const QString& kette, const std::vector<QVariant>& s) const
{
    QStringList abgelehntNr, alle;
    for (const auto& [nr, befund] : bleibt_.value(kette))
        abgelehntNr << QString::number(nr);
    for (size_t k = 0; k < kette_.size(); ++k)
        if (kette_[k] == kette)
            alle << QString::number(k + 1);
    return imports::folgeText(quellWert(s, "AVNR"), alle, abgelehntNr,
                              gescheitert_.value(kette, QStringLiteral(" ist abgelehnt")));
}

QString Zeilenimport::ketteZeile(int i, const std::vector<QVariant>& s) const
{
    return ketteBleibtText(i, quellWert(s, "AVNR"), quellWert(s, "NAME"),
                           folgeText(kette_[size_t(i - 1)], s));
}

bool Zeilenimport::ketteBleibt(int i, const std::vector<QVariant>& s)
{
    QString text;
    // The operator creates an entry for a chain that has none, and `contains` would then report it
    // as held back; so the chain has to be in bleibt_ already.
    for (const auto& [nr, befund] : bleibt_[kette_[size_t(i - 1)]])
        if (nr == i)
            text += befund;
    return l_.schreiben(text + ketteZeile(i, s) + kCrLf);
}

// Row `i` could not be stored, so the records the run appended for earlier rows of its chain are
// taken back. False means that the protocol could not be written; a record that cannot be deleted
// is reported and still gives true.
bool Zeilenimport::ketteScheitert(int i, const std::vector<QVariant>& s, const QString& warum)
{
    const size_t k = size_t(i - 1);
    const QString& kette = kette_[k];
    if (!in_.kandidaten || kette.isEmpty() || std::count(kette_.begin(), kette_.end(), kette) < 2)
        return true;
    // Both entries have to be made before the lines below are built, since folgeText reads them.
    // The empty finding lists the row as refused without adding a text to its own entry.
    bleibt_[kette].emplace_back(i, QString());
    gescheitert_.insert(kette, warum);
    // The records written under the run's file lock reach the table before they are taken
    // back each under its own record lock.
    if (l_.sperre)
        l_.sperre->freigeben();
    QString text;
    QStringList geblieben;
    // Only the rows ahead of this one in insertion order are looked at: with folge_ = {0, 2, 1}
    // and k = 1 these are 0 and 2.
    for (const size_t j : folge_) {
        if (j == k)
            break;
        if (kette_[j] != kette)
            continue;
        const std::vector<QVariant> sj = entpacken(qs_, saetze_[j]);
        l_.genommen[j] = false;
        neuVon_.remove(quellSatz_[j]);
        // 0 means that there is no appended record to take back, and the row only gets its
        // protocol line. The number is cleared as it is read, so that no record is taken back
        // twice.
        const uint32_t satz = std::exchange(angehaengt_[j], 0);
        QString grund;
        bool weg = false;
        if (!satz || satzZuruecknehmen(context_, l_.w, *t_, satz, kennung(sj), weg, grund)) {
            text += ketteZeile(int(j + 1), sj);
            if (weg) {
                text += QStringLiteral(" Sein Satz ") + QString::number(satz) +
                        QStringLiteral(" wurde wieder gelöscht.");
                --l_.r.importiert;
                nummern_->merken({}, satz); // its numbers are free again
            }
            text += kCrLf;
            continue;
        }
        const QString nr = QString::number(satz);
        // This record stays in the table, so importiert is not lowered and its numbers are not
        // released.
        geblieben << QStringLiteral("Datensatz ") + QString::number(j + 1) +
                         QStringLiteral(", AVNummer ") + genannt(sj, "AVNR") +
                         QStringLiteral(" ** ") + genannt(sj, "NAME") +
                         QStringLiteral(" bleibt in Satz ") + nr +
                         QStringLiteral(" der Datenbank ") + l_.ziel + QStringLiteral(": ") +
                         folgeText(kette, sj) + QStringLiteral(", und Satz ") + nr +
                         QStringLiteral(" konnte nicht wieder gelöscht werden") +
                         (grund.isEmpty() ? QString()
                                          : QStringLiteral(" (") + grund + QLatin1Char(')')) +
                         QStringLiteral(". Seine Tabellen bleiben in der Auslagerung.");
        text += geblieben.back() + kCrLf;
    }
    if (!l_.schreiben(text + ketteZeile(i, s) + kCrLf))
        return false;
    if (!geblieben.isEmpty())
        context_.ui().error(l_.w, QStringLiteral("Fehler"), geblieben.join(kCrLf + kCrLf));
    return true;
}

QStringList Zeilenimport::kennung(const std::vector<QVariant>& s) const
{
    QStringList teile;
    for (const char* f : kSatzKennung)
        teile << quellWert(s, f);
    return teile;
}

QString Zeilenimport::prueferVorhanden(const std::vector<QVariant>& s, bool& gelesen)
{
    const QString name = quellWert(s, "PRNAME");
    // An empty result stands both for not stored and for not readable; `gelesen` tells them apart.
    // On a hit the pointer stays on the examiner's record, whose number pruefen reads next.
    if (!gespeicherterPruefer(*t_, name, gelesen))
        return {};
    return QStringLiteral("Der Prüfer ") + name +
           QStringLiteral(" ist schon vorhanden, nicht zugefügt.") + kCrLf;
}

} // namespace edk::imports::dbflauf
