#include "examdesk/candidates/Pruefling_Speichern.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Satzschreiber.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Tabelle.h"
#include "examdesk/groups/Services.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace edk::candidates
{

namespace
{

using SE = SpeicherErgebnis;

SE frueh(const QString& fokus = {})
{
    SE r;
    r.art = SE::Abbruch;
    r.fokus = fokus;
    return r;
}

const QString kNichtGespeichert = QStringLiteral("Die Daten wurden NICHT gespeichert.");

SE nichtGespeichertMeldung(RunContext& context, QWidget* owner, const QString& text)
{
    context.ui().information(owner, QStringLiteral("Problem"), text);
    SE r;
    r.art = SE::NichtGespeichert;
    return r;
}

SE nichtGespeichert(RunContext& context, QWidget* owner, const QString& why)
{
    return nichtGespeichertMeldung(context, owner, why + kCrLf + kNichtGespeichert);
}

// The lock of a stored record was refused: another workstation holds it, or LOCK named a cause
// that has nothing to do with another workstation.
SE satzNichtVerriegelt(RunContext& context, QWidget* owner, const tables::Db& db)
{
    return nichtGespeichertMeldung(
        context, owner,
        tables::lockRefusedNote(
            db, QStringLiteral("Der Datensatz ist an einem anderen Arbeitsplatz gesperrt."),
            kNichtGespeichert));
}

struct Treffer {
    uint32_t recno;
    QString pnr, name;
    bool zu;
};

// What the checks' lookups go through: the table and its orders, the window that asks, and
// `fehlt`: why a lookup a check needed could not be made (its first one kept; empty while none
// failed).
struct Nachschlagen {
    RunContext& context;
    QWidget* owner;
    tables::Db& db;
    const tables::Ordnungen& orders;
    QString& fehlt;
};

// A lookup through the order `name`: true when it stands on a record. An order that is missing
// or cannot be read finds nothing and is named in `fehlt`, so that the check that needed it stops
// the save; one held up by another program's lock asks to try again first (tables::suche).
bool gefunden(const Nachschlagen& n, const QString& name, const QString& key)
{
    const tables::Suche s = tables::suche(n.context, n.owner, n.db, n.orders, name, key);
    if (s == tables::Suche::OrdnungFehlt && n.fehlt.isEmpty())
        n.fehlt = tables::ordnungFehltText(n.db, n.orders, name);
    return s == tables::Suche::Gefunden;
}

// Walks the records of the order `name` from the first key that begins with `key` while
// `imBereich` holds (tables::durchlaufe, after suche's question when another program's lock holds
// the lookup up). A walk that could not go to its end (the order missing or unreadable, a step
// or a read that failed on the way) is named in `fehlt`: what it met counts for nothing, and the
// check that needed it stops the save.
void durchlaufen(const Nachschlagen& n, const QString& name, const QString& key,
                 const std::function<bool(tables::Db&)>& imBereich,
                 const std::function<void(tables::Db&)>& jeder)
{
    if (!gefunden(n, name, key))
        return;
    const tables::Suche s = tables::durchlaufe(n.db, n.orders, name, key, imBereich, jeder);
    if (s == tables::Suche::OrdnungFehlt && n.fehlt.isEmpty())
        n.fehlt = tables::ordnungFehltText(n.db, n.orders, name);
}

// The records of an exam-number key (other than the record in edit).
void sammle(const Nachschlagen& n, const QString& index, const QString& key, const char* jahrFeld,
            const char* pnrFeld, const char* zuFeld, uint32_t eigener, std::vector<Treffer>& out,
            std::set<uint32_t>& seen)
{
    durchlaufen(
        n, index, key,
        [&](tables::Db& db) {
            return db.str(QLatin1String(jahrFeld)) + db.str(QLatin1String(pnrFeld)) == key;
        },
        [&](tables::Db& db) {
            if (db.deleted() || db.str(QLatin1String(pnrFeld)).trimmed().isEmpty() ||
                db.recno() == eigener || !seen.insert(db.recno()).second)
                return;
            out.push_back({db.recno(), db.str(QLatin1String(pnrFeld)).trimmed(),
                           db.str(QStringLiteral("NAME")).trimmed(),
                           db.log(QLatin1String(zuFeld))});
        });
}

// The other records that hold the exam number `nummer` of part `teil` in `period`, typed or
// padded. An order that cannot be used is named in `n.fehlt`.
std::vector<Treffer> nummerTreffer(const Nachschlagen& n, int teil, const QString& period,
                                   const QString& nummer, int stellen, uint32_t eigener)
{
    const bool t2 = teil == 2;
    std::vector<Treffer> hits;
    std::set<uint32_t> seen;
    const char* jahrFeld = t2 ? "JAHR_G" : "JAHR";
    const char* pnrFeld = t2 ? "PNR_G" : "PNR";
    const char* zuFeld = t2 ? "ZU2" : "ZU1";
    const QString index = t2 ? QStringLiteral("INNRG2") : QStringLiteral("INNR");
    const QString typed = nummer.trimmed().toUpper();
    sammle(n, index, pruefKey(period, typed), jahrFeld, pnrFeld, zuFeld, eigener, hits, seen);
    // The number is stored padded: a record that already holds that form clashes as well.
    const QString stored = neuePruefnummer(nummer, stellen).toUpper();
    if (stored != typed)
        sammle(n, index, pruefKey(period, stored), jahrFeld, pnrFeld, zuFeld, eigener, hits, seen);
    n.db.goTo(eigener);
    return hits;
}

std::set<uint32_t> satznummern(const std::vector<Treffer>& hits)
{
    std::set<uint32_t> out;
    for (const Treffer& h : hits)
        out.insert(h.recno);
    return out;
}

// Steps 10 and 11 on the records found: true when the save may go on. "Ja" gives the candidate
// a number another candidate holds, so Return answers "Nein" (the stored number comes back).
bool nummerFrei(RunContext& context, QWidget* owner, tables::Db& db, int teil,
                const QString& period, QString& nummer, uint32_t eigener,
                const std::vector<Treffer>& hits)
{
    const bool t2 = teil == 2;
    const char* pnrFeld = t2 ? "PNR_G" : "PNR";
    if (hits.empty())
        return true;
    QString text = QStringLiteral("WARNUNG ! Es ") +
                   (hits.size() > 1 ? QStringLiteral("sind") : QStringLiteral("ist")) +
                   QStringLiteral(" bereits ") + QString::number(hits.size()) +
                   QStringLiteral(" Prüflingsdaten mit gleicher Prüfnummer im Teil%1 ").arg(teil) +
                   period + QStringLiteral(" vorhanden.") + kCrLf;
    for (const Treffer& h : hits)
        text += QStringLiteral("Satz: ") + QString::number(h.recno) +
                QStringLiteral(" - Prüfnr: ") + h.pnr + QStringLiteral(" - Satz ") +
                (h.zu ? QStringLiteral(" gesperrt") : QStringLiteral(" aktiv")) + kCrLf +
                QStringLiteral("Name: ") + h.name + kCrLf;
    if (t2)
        text += kCrLf + QStringLiteral("Soll die Prüfnummer Teil 2 >") + nummer.trimmed() +
                QStringLiteral("< trotzdem dem aktuell gewählten Prüfling zugeordnet werden ?");
    else
        text += kCrLf + kCrLf + QStringLiteral("Soll die Prüfnummer Teil 1 > ") + nummer.trimmed() +
                QStringLiteral("< trotzdem dem aktuell gewählten Prüfling zugeordnet werden ?");
    if (context.ui().askYesNo(
            owner, t2 ? QStringLiteral("Suche im Index GP2") : QStringLiteral("Suche im Index GP1"),
            text, ui::Reply::No))
        return true;
    nummer = eigener ? (db.goTo(eigener), db.str(QLatin1String(pnrFeld)).trimmed()) : QString();
    return false;
}

// Steps 16 and 19: the exam number of a part.
void schreibeNummer(RunContext& context, QWidget* owner, tables::Db& db, tables::Satzschreiber& w,
                    const char* feld, const QString& typed, int stellen)
{
    const QString alt = db.str(QLatin1String(feld)).trimmed();
    if (alt == typed.trimmed())
        return;
    const QString neu = neuePruefnummer(typed, stellen);
    if (alt.isEmpty() || alt.size() == neu.size() ||
        context.ui().askYesNo(
            owner, QStringLiteral("Hinweis und Anfrage"),
            QStringLiteral("Vorgabe der Stellenzahl der Prüfnummern geändert ?\r\nDie "
                           "ursprüngliche Prüfnummer >") +
                alt + QStringLiteral("< hat eine andere Länge als die neue Prüfnummer >") + neu +
                QStringLiteral("<") + kCrLf + kCrLf +
                QStringLiteral("Soll die Speicherung der neuen Prüfnummer dennoch "
                               "durchgeführt werden ?"),
            ui::Reply::No))
        w.text(QLatin1String(feld), neu);
}

// The record appended by this save that could not be filled is taken back (it goes away, or
// stays marked as deleted when another workstation appended behind it), while the run still
// holds the file lock and stands on it; the text to add to the message when it stays.
QString neuenSatzZuruecknehmen(tables::Db& db, uint32_t recno)
{
    const bool entfernt = db.recno() == recno && db.discardAppended();
    return entfernt ? QString()
                    : QStringLiteral("\r\nDer angelegte leere Satz ") + QString::number(recno) +
                          QStringLiteral(" konnte nicht entfernt werden.");
}

QString automatisch(uint32_t n, int stellen)
{
    return QString::number(n).rightJustified(stellen, QLatin1Char('0'));
}

// The save as a run of steps in their fixed order. Each step either lets the run go on
// (std::nullopt) or ends it with the answer to the window; the table stays open from the first
// table step to the end of the run and is closed whatever the outcome.
class Speicherlauf
{
  public:
    Speicherlauf(RunContext& context, groups::Services* groups, QWidget* owner,
                 PrueflingFormular& form, const FormZustand& st)
        : context_(context), groups_(groups), owner_(owner), form_(form), st_(st)
    {
    }

    SE lauf();

  private:
    std::optional<SE> formularPruefen();   // right, AVNR, name, birth date, a record in edit
    std::optional<SE> avnrPruefen();       // AVNR kept once points exist, length, unique
    std::optional<SE> namePruefen();       // the same name elsewhere is a question
    std::optional<SE> nummernPruefen();    // automatic numbers, exam numbers free per part
    std::optional<SE> nachpruefen();       // under the file lock: no clash saved meanwhile
    std::optional<SE> satzBereitstellen(); // append or position, closed record, lock, identity
    std::optional<SE> schreiben();         // every field or none, then the lock is given up
    void nachpflegen();                    // notice of a new record, upkeep of the task tables
    // Another live first-attempt record than the one in edit at the table's position.
    bool kollidiert();
    // The other live first-attempt records with the form's AVNR, and with its name.
    std::vector<uint32_t> avnrTreffer();
    std::vector<uint32_t> namensTreffer();
    // Ends the save when a check found an order it needs missing (fehlt_): the box names the
    // index file and what builds it anew; nothing is written.
    std::optional<SE> ohneOrdnung();
    Nachschlagen nachschlagen() { return {context_, owner_, *db_, orders_, fehlt_}; }
    // The save writes the birth date: "Eingabe" ticked, and a new record or a date the user
    // changed.
    bool gebSchreiben() const { return form_.gebEingabe && (st_.neu || form_.gebGeaendert); }

    RunContext& context_;
    groups::Services* groups_;
    QWidget* owner_;
    PrueflingFormular& form_;
    const FormZustand& st_;
    std::unique_ptr<tables::Db> tabelle_; // owned by the run: no other open replaces it
    tables::Db* db_ = nullptr;
    tables::Ordnungen orders_;
    QString fehlt_; // why a lookup a check needed could not be made; empty while none failed
    QString avnr_;  // the form's AVNR, trimmed
    int stellen1_ = 0, stellen2_ = 0;
    QString jahr1_, jahr2_;       // the periods the form asks for
    QString altJahr1_, altJahr2_; // the periods stored before the write
    bool jahr1Neu_ = false, jahr2Neu_ = false;
    tables::Satzstand stand_; // the record as written, under the lock
    // What the checks found (and the user accepted): the records of the same name and, per
    // part, of the same exam number (none checked: no entry).
    std::set<uint32_t> namensTreffer_;
    std::optional<std::set<uint32_t>> nummerTreffer_[2];
    uint32_t recno_ = 0;
    SE r_;
};

SE Speicherlauf::lauf()
{
    if (auto ende = formularPruefen())
        return *ende;
    if (!tables::OPENDB(context_, QStringLiteral("PRUEFUNG"))) {
        context_.ui().information(owner_, QStringLiteral("Problem"),
                                  QStringLiteral("Kann die Prüflingsdatenbank nicht öffnen !"));
        SE r;
        r.art = SE::NichtGespeichert;
        return r;
    }
    tabelle_ = std::move(context_.runTables().SERVER_PRUEFUNG);
    db_ = tabelle_.get();
    // Every lock the run took ends with it, whatever the way out.
    struct Schliessen {
        tables::Db& db;
        ~Schliessen()
        {
            // The write is checked at its own unlock (schreiben); a way out before it has
            // written nothing.
            (void)db.unlockAll();
            db.closeUnchanged();
        }
    } schliessen{*db_};
    orders_ = indexeAnhaengen(context_, *db_);
    db_->setOrder(0);
    for (auto schritt :
         {&Speicherlauf::avnrPruefen, &Speicherlauf::namePruefen, &Speicherlauf::nummernPruefen,
          &Speicherlauf::nachpruefen, &Speicherlauf::satzBereitstellen, &Speicherlauf::schreiben}) {
        if (auto ende = (this->*schritt)())
            return *ende;
    }
    nachpflegen();
    r_.art = SE::Gespeichert;
    r_.recno = recno_;
    r_.stand = stand_;
    return r_;
}

std::optional<SE> Speicherlauf::formularPruefen()
{
    if (!shell::requireRight(context_, owner_, 28757))
        return frueh();
    avnr_ = form_.avnr.trimmed();
    if (form_.avnr.isEmpty()) {
        context_.ui().information(
            owner_, QStringLiteral("Fehler"),
            QStringLiteral("Es ist keine Ausbildungsvertragsnummer erfasst !"));
        return frueh(QStringLiteral("SLE1"));
    }
    if (form_.avnr.contains(QLatin1Char(' '))) {
        context_.ui().information(owner_, QStringLiteral("Fehler"),
                                  QStringLiteral("Es ist ein unzulässiges Leerzeichen in der "
                                                 "Ausbildungsvertragsnummer !"));
        return frueh(QStringLiteral("SLE1"));
    }
    // A record without a name cannot be found by name, listed or printed for anybody.
    if (form_.name.trimmed().isEmpty()) {
        context_.ui().information(owner_, QStringLiteral("Fehler"),
                                  QStringLiteral("Es ist kein Name des Prüflings erfasst !"));
        return frueh(QStringLiteral("SLE2"));
    }
    // The default of "Neu" is refused only while nobody picked it: a real birth date on that
    // day, picked, stored or shown with "Eingabe" ticked, is saved.
    if ((form_.gebDatum == gebDefault() && !form_.gebGewaehlt && !form_.gebEingabe) ||
        (gebSchreiben() && form_.gebDatum.isNull())) {
        context_.ui().information(
            owner_, QStringLiteral("Fehler"),
            QStringLiteral("Das Geburtsdatum des Prüflings muss erfasst sein !"));
        return frueh(QStringLiteral("DTP1"));
    }
    // A birth date entered is held to the rule of the window's notice and of every import.
    if (gebSchreiben())
        if (const QString b = geburtsdatumBefund(form_.gebDatum, heute()); !b.isEmpty()) {
            context_.ui().information(owner_, QStringLiteral("Fehler"),
                                      b + kCrLf + kNichtGespeichert);
            return frueh(QStringLiteral("DTP1"));
        }
    if (!st_.neu && st_.recno == 0) {
        context_.ui().information(
            owner_, QStringLiteral("Hinweis"),
            QStringLiteral("Es ist kein Prüfling zum Speichern ausgewählt.\r\n"
                           "Wählen Sie einen Satz in der Liste oder legen Sie mit "
                           "\"Neu\" einen Satz an."));
        return frueh();
    }
    return std::nullopt;
}

bool Speicherlauf::kollidiert()
{
    tables::Db& db = *db_;
    return !beideGesperrt(db) && db.str(QStringLiteral("WH")).trimmed().isEmpty() &&
           db.recno() != st_.recno && !db.deleted();
}

std::vector<uint32_t> Speicherlauf::avnrTreffer()
{
    std::vector<uint32_t> out;
    durchlaufen(
        nachschlagen(), QStringLiteral("INAVNR"), avnr_,
        [&](tables::Db& db) { return db.str(QStringLiteral("AVNR")).startsWith(avnr_); },
        [&](tables::Db& db) {
            if (db.str(QStringLiteral("AVNR")).trimmed() == avnr_ && kollidiert())
                out.push_back(db.recno());
        });
    return out;
}

std::vector<uint32_t> Speicherlauf::namensTreffer()
{
    std::vector<uint32_t> out;
    const QString nameKey = indexUpper(form_.name.trimmed());
    if (nameKey.isEmpty())
        return out;
    durchlaufen(
        nachschlagen(), QStringLiteral("INNAME"), nameKey,
        [&](tables::Db& db) {
            return indexUpper(db.str(QStringLiteral("NAME"))).startsWith(nameKey);
        },
        [&](tables::Db& db) {
            if (indexUpper(db.str(QStringLiteral("NAME")).trimmed()) == nameKey && kollidiert())
                out.push_back(db.recno());
        });
    return out;
}

std::optional<SE> Speicherlauf::ohneOrdnung()
{
    if (fehlt_.isEmpty())
        return std::nullopt;
    return nichtGespeichert(context_, owner_, fehlt_);
}

std::optional<SE> Speicherlauf::avnrPruefen()
{
    tables::Db& db = *db_;
    // 5: the AVNR of a candidate with points changes only through the tools.
    if (st_.recno > 0) {
        db.goTo(st_.recno);
        const QString stored = db.str(QStringLiteral("AVNR")).trimmed();
        if ((zahlWert(db.str(QStringLiteral("PP"))) > 0 ||
             zahlWert(db.str(QStringLiteral("PP_G"))) > 0) &&
            avnr_.compare(stored, Qt::CaseInsensitive) != 0) {
            context_.ui().information(
                owner_, QStringLiteral("Problem- Das geht so nicht !"),
                QStringLiteral("Sie haben die Ausbildungsvertrags-Nummer von\r\n") +
                    db.str(QStringLiteral("NAME")).trimmed() + kCrLf +
                    QStringLiteral("geändert, obwohl bereits Punkte für diesen Prüfling erfasst "
                                   "wurden.") +
                    kCrLf +
                    QStringLiteral("Die Nummer des Ausbildungsvertrags kann nur noch über "
                                   "-Menü-Optionen-Änderung der AVNR- umgeschrieben werden."));
            form_.avnr = stored;
            return frueh(QStringLiteral("SLE1"));
        }
    }
    // 6
    if (avnr_.size() < 4) {
        context_.ui().information(
            owner_, QStringLiteral("Hinweis"),
            QStringLiteral("Die AVNR (Nr. des Ausbildungsvertrags) muss mindestens 4 "
                           "Zeichen beinhalten."));
        return frueh(QStringLiteral("SLE1"));
    }
    // 7: a unique AVNR.
    const bool avnrVergeben = !avnrTreffer().empty();
    if (auto ende = ohneOrdnung())
        return ende;
    if (avnrVergeben) {
        context_.ui().information(owner_, QStringLiteral("Suche"),
                                  QStringLiteral("Ein Datensatz mit der AVNR : ") + avnr_ +
                                      QStringLiteral(" ist bereits vorhanden !") + kCrLf +
                                      QStringLiteral("Die AVNR (Nr. des Ausbildungsvertrags) muss "
                                                     "mindestens 4 stellig und eindeutig sein."));
        return frueh(QStringLiteral("SLE1"));
    }
    return std::nullopt;
}

std::optional<SE> Speicherlauf::namePruefen()
{
    tables::Db& db = *db_;
    // 8: the same name is a question.
    const QString nameKey = indexUpper(form_.name.trimmed());
    const std::vector<uint32_t> hits = namensTreffer();
    if (auto ende = ohneOrdnung())
        return ende;
    namensTreffer_ = std::set<uint32_t>(hits.begin(), hits.end());
    if (!hits.empty()) {
        db.goTo(hits.front());
        const QString other = db.str(QStringLiteral("AVNR")).trimmed();
        const QString note =
            other != avnr_ ? QStringLiteral(", aber anderer AVNr. (") + other + QStringLiteral(")")
                           : QStringLiteral(" und gleicher AVNr. (") + avnr_ + QStringLiteral(")");
        if (!context_.ui().askYesNo(
                owner_, QStringLiteral("Hinweis und Anfrage"),
                QStringLiteral("Es ist noch mindestens ein weiterer Datensatz mit dem "
                               "Namen : ") +
                    nameKey + note + QStringLiteral(" vorhanden !") + kCrLf + kCrLf +
                    QStringLiteral("Soll die Speicherung fortgesetzt werden ?  Nein = "
                                   "Abbruch, zwecks Prüfung der Namensgleichheit"),
                ui::Reply::Yes))
            return frueh(QStringLiteral("SLE2"));
    }
    return std::nullopt;
}

std::optional<SE> Speicherlauf::nummernPruefen()
{
    tables::Db& db = *db_;
    db.setOrder(0);
    stellen1_ = int(leadingNumber(form_.stellen1));
    stellen2_ = int(leadingNumber(form_.stellen2));
    // 9
    if (st_.neu) {
        if (form_.auto1 && form_.pnr.isEmpty())
            form_.pnr = automatisch(db.recordCount() + 1, stellen1_);
        if (form_.auto2 && form_.pnrG.isEmpty())
            form_.pnrG = automatisch(db.recordCount() + 1, stellen2_);
    }
    // 10, 11
    // A period the user left alone stays as stored (also an empty one).
    jahr1_ = st_.neu || form_.jahr1Geaendert ? zeitraumKennung(form_.jahr1, form_.winter1)
                                             : st_.periode1;
    jahr2_ = st_.neu || form_.jahr2Geaendert ? zeitraumKennung(form_.jahr2, form_.winter2)
                                             : st_.periode2;
    if (st_.neu || jahr1_ + form_.pnr != st_.cPrnr) {
        const std::vector<Treffer> hits =
            nummerTreffer(nachschlagen(), 1, jahr1_, form_.pnr, stellen1_, st_.recno);
        if (auto ende = ohneOrdnung())
            return ende;
        nummerTreffer_[0] = satznummern(hits);
        if (!nummerFrei(context_, owner_, db, 1, jahr1_, form_.pnr, st_.recno, hits)) {
            return frueh(QStringLiteral("SLE9"));
        }
    }
    if (st_.neu || jahr2_ + form_.pnrG != st_.cPrnrG) {
        const std::vector<Treffer> hits =
            nummerTreffer(nachschlagen(), 2, jahr2_, form_.pnrG, stellen2_, st_.recno);
        if (auto ende = ohneOrdnung())
            return ende;
        nummerTreffer_[1] = satznummern(hits);
        if (!nummerFrei(context_, owner_, db, 2, jahr2_, form_.pnrG, st_.recno, hits)) {
            return frueh(QStringLiteral("SLE11"));
        }
    }
    db.setOrder(0);
    return std::nullopt;
}

std::optional<SE> Speicherlauf::nachpruefen()
{
    tables::Db& db = *db_;
    // Saves of candidates take the table's file lock from here to the end of the write: what
    // the checks above found is looked up again under it, so that a clash another workstation
    // saved while the questions were open is seen before anything is written. The run gives
    // the lock up on every way out.
    if (!tables::LOCK(context_, owner_, &db, QStringLiteral("F")))
        return st_.neu ? nichtGespeichert(context_, owner_,
                                          QStringLiteral("Der neue Datensatz konnte nicht "
                                                         "angelegt werden."))
                       : satzNichtVerriegelt(context_, owner_, db);
    auto inzwischen = [&](const QString& was, const QString& fokus) {
        context_.ui().information(
            owner_, QStringLiteral("Problem"),
            QStringLiteral("Inzwischen wurde an einem anderen Arbeitsplatz ") + was +
                QStringLiteral(" gespeichert !") + kCrLf +
                QStringLiteral("Die Daten wurden NICHT gespeichert. Bitte prüfen Sie die "
                               "Eingaben und speichern Sie erneut."));
        return frueh(fokus);
    };
    auto neuerTreffer = [](const auto& jetzt, const std::set<uint32_t>& vorher) {
        for (uint32_t r : jetzt)
            if (!vorher.count(r))
                return true;
        return false;
    };
    const bool avnrVergeben = !avnrTreffer().empty();
    const std::vector<uint32_t> namen = namensTreffer();
    if (auto ende = ohneOrdnung())
        return ende;
    if (avnrVergeben)
        return inzwischen(QStringLiteral("ein Datensatz mit der AVNR : ") + avnr_,
                          QStringLiteral("SLE1"));
    if (neuerTreffer(namen, namensTreffer_))
        return inzwischen(QStringLiteral("ein weiterer Datensatz mit dem Namen : ") +
                              form_.name.trimmed(),
                          QStringLiteral("SLE2"));
    for (int teil : {1, 2}) {
        const std::optional<std::set<uint32_t>>& vorher = nummerTreffer_[teil - 1];
        if (!vorher)
            continue;
        const QString& nummer = teil == 1 ? form_.pnr : form_.pnrG;
        const std::set<uint32_t> jetzt =
            satznummern(nummerTreffer(nachschlagen(), teil, teil == 1 ? jahr1_ : jahr2_, nummer,
                                      teil == 1 ? stellen1_ : stellen2_, st_.recno));
        if (auto ende = ohneOrdnung())
            return ende;
        if (neuerTreffer(jetzt, *vorher))
            return inzwischen(
                QStringLiteral("ein Datensatz mit der Prüfnummer Teil %1 ").arg(teil) +
                    nummer.trimmed(),
                teil == 1 ? QStringLiteral("SLE9") : QStringLiteral("SLE11"));
    }
    db.setOrder(0);
    return std::nullopt;
}

std::optional<SE> Speicherlauf::satzBereitstellen()
{
    tables::Db& db = *db_;
    // 12
    recno_ = st_.recno;
    if (st_.neu) {
        // Appended under the run's file lock, which ADD_REC would give up.
        if (!db.appendBlank())
            return nichtGespeichert(context_, owner_,
                                    QStringLiteral("Der neue Datensatz konnte nicht "
                                                   "angelegt werden."));
        // The run's file lock holds the new record too: its keys go to the index files with
        // its fields, in one write (schreiben).
        recno_ = db.recno();
        r_.anzahl = db.recordCount();
    } else {
        db.goTo(recno_);
    }
    // 13
    if (form_.auto1 && form_.pnr.isEmpty())
        form_.pnr = QString::number(recno_);
    if (form_.auto2 && form_.pnrG.isEmpty())
        form_.pnrG = QString::number(recno_);
    // 14
    if (beideGesperrt(db)) {
        context_.ui().information(
            owner_, QStringLiteral("Prüfungsabschluss"),
            QStringLiteral("GP1 und GP2 sind abgeschlossen !\r\nDaten können nicht "
                           "mehr gespeichert werden !"));
        return frueh();
    }
    // 15
    if (!st_.neu && !tables::LOCK(context_, owner_, &db, QStringLiteral("R")))
        return satzNichtVerriegelt(context_, owner_, db);
    if (!st_.neu && (db.deleted() || db.str(QStringLiteral("TINDEX")) != st_.cTindex ||
                     db.str(QStringLiteral("AVNR")).trimmed() != st_.cAvnr ||
                     (st_.geladen.recno() != 0 && !st_.geladen.unveraendert(db)))) {
        (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
        return nichtGespeichert(context_, owner_,
                                QStringLiteral("Der Datensatz wurde inzwischen an einem "
                                               "anderen Arbeitsplatz geändert oder "
                                               "entfernt.\r\nBitte laden Sie die Liste "
                                               "neu."));
    }
    return std::nullopt;
}

std::optional<SE> Speicherlauf::schreiben()
{
    tables::Db& db = *db_;
    // Every field of the save or none: a write or flush that fails puts the record back.
    tables::Satzschreiber w(db);
    if (st_.neu) {
        w.text(QStringLiteral("PERSNR"), neuePersnr(form_.avnr));
        w.text(QStringLiteral("TINDEX"), tables::neuerZeitindex(heute(), recno_, jetzt().time()));
    }
    w.text(QStringLiteral("AVNR"), form_.avnr);
    w.text(QStringLiteral("NAME"), PROPERB(form_.name));
    w.text(QStringLiteral("STRASSE"), PROPERB(form_.strasse));
    w.text(QStringLiteral("PLZ"), form_.plz);
    w.text(QStringLiteral("ORT"), PROPERB(form_.ort));
    w.text(QStringLiteral("FIRMA"), PROPERB(form_.firma));
    w.text(QStringLiteral("ZUSATZ"), PROPERB(form_.zusatz));
    w.datum(QStringLiteral("DATUM"), form_.datum);
    w.text(QStringLiteral("PGRP"), form_.pgrp);
    // 16 .. 19
    schreibeNummer(context_, owner_, db, w, "PNR", form_.pnr, stellen1_);
    altJahr1_ = db.str(QStringLiteral("JAHR")).trimmed();
    altJahr2_ = db.str(QStringLiteral("JAHR_G")).trimmed();
    jahr1Neu_ = jahr1_ != altJahr1_;
    jahr2Neu_ = jahr2_ != altJahr2_;
    if (jahr1Neu_)
        w.text(QStringLiteral("JAHR"), jahr1_);
    if (jahr2Neu_)
        w.text(QStringLiteral("JAHR_G"), jahr2_);
    w.text(QStringLiteral("PGRP_G"), form_.pgrpG);
    schreibeNummer(context_, owner_, db, w, "PNR_G", form_.pnrG, stellen2_);
    // 20: the birth date as the user entered it; a stored one left alone stays as it is.
    if (gebSchreiben())
        w.datum(QStringLiteral("GEBDATUM"), form_.gebDatum);
    if (db.str(QStringLiteral("BERUF")).trimmed().isEmpty())
        w.text(QStringLiteral("BERUF"), tables::beruf(context_));
    w.text(QStringLiteral("VERSION"), QStringLiteral("VO2021"));
    const bool written = w.abschliessen();
    const QString ursache = db.lastError();
    if (written)
        stand_ = tables::Satzstand(db, formFelder());
    // A new record is stored with its fields or not at all.
    const QString rest = !written && st_.neu ? neuenSatzZuruecknehmen(db, recno_) : QString();
    // The unlock is where a record appended under the file lock reaches the table (and where an
    // edited record's keys reach its index files): when it fails, nothing is saved.
    const bool entsperrt = db.unlockAll();
    if (!written)
        return nichtGespeichert(context_, owner_, ursache + rest);
    if (!entsperrt) {
        stand_ = {};
        return nichtGespeichert(context_, owner_,
                                QStringLiteral("Der Datensatz konnte nicht in die "
                                               "Prüflingsdatenbank geschrieben werden.\r\n") +
                                    db.lastError());
    }
    return std::nullopt;
}

void Speicherlauf::nachpflegen()
{
    tables::Db& db = *db_;
    // 21
    if (st_.neu) {
        context_.ui().information(
            owner_, QStringLiteral("Hinweis"),
            QStringLiteral("Ein neuer Prüfling wurde gespeichert. Bitte vervollständigen "
                           "Sie die Eintragungen auf dem Dialog *erweiterte Daten*"));
    } else {
        const QString name = db.str(QStringLiteral("NAME")).trimmed();
        const QString storedAvnr = db.str(QStringLiteral("AVNR")).trimmed();
        const bool keyChanged = !st_.cName.isEmpty() && !st_.cAvnr.isEmpty() &&
                                (storedAvnr != st_.cAvnr || name != st_.cName);
        if ((keyChanged || jahr1Neu_ || jahr2Neu_) && groups_)
            groups_->candidateSaved(owner_, {st_.cName, st_.cAvnr, altJahr1_, altJahr2_},
                                    {keyChanged ? name : st_.cName,
                                     keyChanged ? storedAvnr : st_.cAvnr, jahr1_, jahr2_});
    }
}

} // namespace

QStringList formFelder()
{
    return {QStringLiteral("TINDEX"),   QStringLiteral("AVNR"),   QStringLiteral("NAME"),
            QStringLiteral("STRASSE"),  QStringLiteral("PLZ"),    QStringLiteral("ORT"),
            QStringLiteral("FIRMA"),    QStringLiteral("ZUSATZ"), QStringLiteral("DATUM"),
            QStringLiteral("PGRP"),     QStringLiteral("PNR"),    QStringLiteral("JAHR"),
            QStringLiteral("JAHR_G"),   QStringLiteral("PGRP_G"), QStringLiteral("PNR_G"),
            QStringLiteral("GEBDATUM"), QStringLiteral("BERUF")};
}

QDate gebDefault()
{
    return QDate(heute().year() - 20, 1, 1);
}

QString pruefKey(const QString& period, const QString& number)
{
    return period.leftJustified(6, QLatin1Char(' '), true) +
           number.leftJustified(5, QLatin1Char(' '), true);
}

QString neuePruefnummer(const QString& typed, int stellen)
{
    const QString t = typed.trimmed();
    if (!t.isEmpty() && t.size() < stellen)
        return t.rightJustified(stellen, QLatin1Char('0'));
    return t;
}

QString neuePersnr(const QString& avnr)
{
    return QStringLiteral("A") + avnr + QStringLiteral("_000");
}

SpeicherErgebnis PSHSAVE(RunContext& context, groups::Services* groups, QWidget* owner,
                         PrueflingFormular& form, const FormZustand& st)
{
    return Speicherlauf(context, groups, owner, form, st).lauf();
}

} // namespace edk::candidates
