// Search and load of a Teil-2 candidate (PSHSUCH) as a run with one method per step: by record
// number (the pick of the candidate window, the reload after a save), by exam number in the
// window's period or by the beginning of the name.
#include "examdesk/capture_gp2/ErfassungGP2.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/grading/Anforderungen.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Zahl.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture_gp2/LadenGP2.h"
#include "examdesk/capture_gp2/SpeichernGP2.h"
#include "platform/ui/ui.h"

namespace edk::gp2
{

// One search and load. The steps run in order; a step that returns false has ended the load
// (the candidate table closed, the window left as the step says).
class ErfassungGP2::Suchlauf
{
  public:
    Suchlauf(ErfassungGP2& m, int recno)
        : m_(m), context_(m.context_), recno_(recno), vorher_(m.nrecno_)
    {
    }

    void laufen()
    {
        if (!vorherSichern() || !suchfelderBelegt() || !tabelleOeffnen() || !satzFinden() ||
            !satzPruefen()) {
            weiterAngezeigt();
            return;
        }
        kopfZeigen();
        seitenLaden();
        summenPruefen();
        hinweiseZeigen();
        wichtungenPruefen();
        schliessen();
        teil1Nachtragen();
        abschliessen();
    }

  private:
    // The test candidate is dropped without a question: nothing of it can be stored. Unsaved
    // input of a loaded candidate is offered for saving; a save that stored nothing keeps the
    // input and the candidate shown.
    bool vorherSichern()
    {
        m_.nwahl_ = 0; // what was typed is searched now
        warTest_ = m_.ltest_;
        offen_ = !warTest_ && m_.eingabe_.pending() && m_.nrecno_ > 0;
        m_.ltest_ = false;
        m_.z_.setAktiv(QStringLiteral("PSHTEST"), false);
        if (offen_ &&
            context_.ui().askAboutUnsavedInput(
                m_.d_.besitzer, QStringLiteral("Anfrage"),
                QStringLiteral("Sie haben Daten erfasst bzw. geändert !") + kCrLf + kCrLf +
                    QStringLiteral("Möchten Sie die Daten vor der Wahl eines anderen "
                                   "Prüflings speichern ?"),
                ui::Reply::Yes)) {
            // A save that stored nothing keeps the input and the candidate on display; the
            // user hears why the search went no further.
            if (!m_.PSHSAVE(false) && m_.eingabe_.pending()) {
                nichtGewechseltMelden(context_, m_.d_.besitzer, m_.kopf_.name());
                return false;
            }
        }
        m_.eingabe_.clear();
        return true;
    }

    // A search that loaded nobody leaves the candidate on display where it was: the name and
    // number fields name it again (and the test candidate stays one), so that nothing typed for
    // the search suggests that a save would write another record; its unsaved input, given up
    // only for the candidate searched, stays unsaved input.
    void weiterAngezeigt()
    {
        if (vorher_ <= 0 || m_.nrecno_ != vorher_)
            return;
        m_.ltest_ = warTest_;
        m_.kopf_.zeigen(m_.z_);
        if (offen_) {
            m_.eingabe_.mark();
            m_.z_.setAktiv(QStringLiteral("PSHSAVE"), true);
        }
    }

    // Without a record number and with empty search fields the candidate window picks; its
    // pick comes back through SUCHRECNO.
    bool suchfelderBelegt()
    {
        if (recno_ <= 0 && m_.z_.text(QStringLiteral("SLE1")).trimmed().isEmpty() &&
            m_.z_.text(QStringLiteral("SLE2")).trimmed().isEmpty()) {
            if (m_.d_.suchFenster)
                m_.d_.suchFenster(m_.period_);
            return false;
        }
        return true;
    }

    bool tabelleOeffnen()
    {
        m_.lturn_ = true;
        m_.abbruch_.reset();
        m_.panel_.zuruecksetzen();
        m_.z_.setAktiv(QStringLiteral("PSHDRUCK"), false);
        // The load reads through a table object of its own: its boxes and questions (the
        // requirement check among them) run while the candidate list of a pick is still open.
        eigene_ = tables::openOwn(context_, QStringLiteral("PRUEFUNG"));
        if (!eigene_) {
            m_.lturn_ = false;
            return false;
        }
        db_ = eigene_.get();
        return true;
    }

    // The typed search (when no record number was given) and the record itself; a deleted
    // record loads nothing.
    bool satzFinden()
    {
        if (recno_ <= 0) {
            const tables::Ordnungen orders = suchOrdnungen(context_, *db_, kSucheTeil2);
            recno_ = sucheKandidat(context_, m_.d_.besitzer, *db_, orders, kSucheTeil2, m_.period_,
                                   m_.z_.text(QStringLiteral("SLE1")),
                                   m_.z_.text(QStringLiteral("SLE2")), m_.d_.auswahl);
            db_->setOrder(0);
            if (recno_ <= 0) {
                m_.z_.setText(QStringLiteral("SLE1"), QString());
                m_.z_.setText(QStringLiteral("SLE2"), QString());
                schliessen();
                return false;
            }
        }
        if (!db_->goTo(static_cast<uint32_t>(recno_)) || db_->deleted()) {
            schliessen();
            return false;
        }
        return true;
    }

    // The stored requirement counts against the period's definitions (the areas a repeater
    // keeps carry the counts of their earlier attempt and are left alone); the period's groups
    // and weighting table must be usable and the candidate of the installation's trade area.
    bool satzPruefen()
    {
        Tabellenadapter tabellen(context_, m_.d_.besitzer);
        PRUEFANFORDERUNGEN(context_, m_.d_.besitzer, tabellen, gradingSettings(context_),
                           m_.abbruch_, recno_, db_->str(QStringLiteral("G5_G")).left(4));
        db_->goTo(static_cast<uint32_t>(recno_)); // re-read what the check may have corrected
        const DbSatz satz(*db_);
        if (!PRUEFGRUPPE(context_, m_.d_.besitzer, tabellen, gradingSettings(context_), m_.period_,
                         true) ||
            !PRUEFWICHTUNG(context_, m_.d_.besitzer, tabellen, m_.period_,
                           Wichtungsumfang::teil(true))) {
            // The period's weighting table is missing or unusable: nothing is loaded, and no
            // save writes the pages shown into this record.
            m_.z_.setText(QStringLiteral("SLE2"), QString());
            nichtGeladen();
            return false;
        }
        if (fachbereichAbgelehnt(context_, m_.d_.besitzer,
                                 satz.text(QStringLiteral("BERUF")).trimmed())) {
            // Refused: no candidate counts as loaded, so no save writes the pages into this
            // record.
            nichtGeladen();
            return false;
        }
        return true;
    }

    void nichtGeladen()
    {
        m_.nrecno_ = 0;
        m_.z_.setAktiv(QStringLiteral("PSHSAVE"), false);
        m_.eingabe_.clear();
        schliessen();
    }

    // The record's head: number, name, regulation, credited Teil-1 points and examiners.
    void kopfZeigen()
    {
        const DbSatz satz(*db_);
        m_.nrecno_ = recno_;
        m_.geladen_ = ladestandGP2(*db_);
        m_.panel_.lwiso = wisoBefreit(satz);
        m_.cneu_ = satz.text(QStringLiteral("VERSION")).trimmed();
        m_.panel_.cneu = m_.cneu_;
        m_.z_.setText(QStringLiteral("TXT122"), verordnungsDatum(m_.cneu_));
        m_.z_.setText(QStringLiteral("TXT25"), QString::number(recno_));
        // "von": the table as it is now; others may have appended or removed records.
        m_.z_.setText(QStringLiteral("TXT26"), QString::number(db_->recordCount()));
        m_.z_.setText(QStringLiteral("SLE2"), satz.text(QStringLiteral("PNR_G")).trimmed());
        m_.z_.setText(QStringLiteral("SLE1"), satz.text(QStringLiteral("NAME")).trimmed());
        m_.kopf_.merken(m_.z_);
        m_.cavnr_ = satz.text(QStringLiteral("AVNR")).trimmed();
        m_.z_.setText(QStringLiteral("TXT27"),
                      anrechnungT1(context_, satz.text(QStringLiteral("PP")), m_.panel_.lwiso));
        // Without a result of Teil 1 the panel decides nothing on the whole examination.
        m_.panel_.setzeTeil1Ergebnis(teil1Ergebnis(satz));
        m_.z_.setText(QStringLiteral("TXT28"), QString());
        m_.pruefer_.ZEIGEPRUEFER({satz.text(QStringLiteral("P1_G")),
                                  satz.text(QStringLiteral("P2_G")),
                                  satz.text(QStringLiteral("P3_G"))});
        okGespeichert_ = db_->log(QStringLiteral("OK"));
        m_.ereignisse();
    }

    // The four pages (a kept area of a repeater from its earlier attempt) and the count of the
    // candidate's task tables.
    void seitenLaden()
    {
        const DbSatz satz(*db_);
        m_.cwh_ = satz.text(QStringLiteral("G5_G")).left(4);
        jahrG_ = satz.text(QStringLiteral("JAHR_G")).trimmed();
        for (int a = 1; a <= 4; ++a) {
            if (m_.cwh_.mid(a - 1, 1) == QLatin1String("1"))
                m_.seite(a).UPWHOLER(satz);
            else
                m_.seite(a).UPDATE(satz);
        }
        m_.z_.setText(QStringLiteral("TXT51"),
                      QString::number(m_.d_.tabellenSchluessel
                                          ? aufgabentabellenZahl(
                                                context_, QStringLiteral("2"), jahrG_,
                                                m_.d_.tabellenSchluessel(
                                                    m_.z_.text(QStringLiteral("SLE1")), m_.cavnr_))
                                          : 0));
    }

    // The sums stored for print and export must be what the pages show.
    void summenPruefen()
    {
        const QString ggw = DbSatz(*db_).text(QStringLiteral("GGW_G"));
        if (!m_.cwh_.trimmed().isEmpty() && ggw.trimmed().isEmpty() &&
            jahrG_ == edk::ZEITRAUM().left(6)) {
            context_.ui().information(
                m_.d_.besitzer, QStringLiteral("Hinweis"),
                QStringLiteral("Der Wiederholer-Datensatz dieses Prüflings enthält keine") + kCrLf +
                    QStringLiteral("gewichteten Daten der vorherigen Prüfung !") + kCrLf +
                    QStringLiteral("Um diese Daten zu erhalten, müssen Sie diesen "
                                   "Wiederholersatz") +
                    kCrLf +
                    QStringLiteral("(im Dialog Prüfling-Datenbank) löschen, den vorherigen") +
                    kCrLf +
                    QStringLiteral("Prüfungssatz (im Dialog T2) neu berechnen und speichern.") +
                    kCrLf + QStringLiteral("Danach muss der Wiederholer erneut angelegt werden."));
        }
        if (m_.cwh_.trimmed().isEmpty() && !ggw.trimmed().isEmpty() &&
            ggw.leftJustified(105, QLatin1Char(' ')) !=
                gewsummenDerSeiten({&m_.seite(1), &m_.seite(2), &m_.seite(3), &m_.seite(4)})) {
            context_.ui().information(
                m_.d_.besitzer, QStringLiteral("Hinweis"),
                QStringLiteral("Die gespeicherten Daten für den Druck und Export über "
                               "die Schnittstellen") +
                    kCrLf +
                    QStringLiteral("stimmen nicht mit den angezeigten Daten der TABs "
                                   "überein.") +
                    kCrLf +
                    QStringLiteral("Bitte überschreiben Sie ein Feld und "
                                   "speichern erneut."));
        }
    }

    // Status and print, the hint on Teil-1 points without a Teil-1 value, the note marker and
    // the test candidate's button.
    void hinweiseZeigen()
    {
        const DbSatz satz(*db_);
        m_.z_.setText(QStringLiteral("TXT300"), QStringLiteral("Daten: Erfassen/Drucken"));
        m_.z_.setAktiv(QStringLiteral("PSHDRUCK"), true);
        pp_ = satz.text(QStringLiteral("PP")).trimmed();
        for (int g = 1; g <= 5; ++g)
            ohneT1Punkte_ = ohneT1Punkte_ &&
                            satz.text(QStringLiteral("G%1").arg(g)).left(63).trimmed().isEmpty();
        t1_ = formatPlain(context_.settings().WichtungT1);
        if (pp_.isEmpty() && !ohneT1Punkte_) {
            // Groups without points keep Teil 1 without a result however often it is saved:
            // the advice names them, else it is to save Teil 1 again.
            const QString ohne = teil1GruppenOhnePunkteText(satz);
            const QString rat =
                ohne.isEmpty()
                    ? QStringLiteral("Der Prüfling muss noch einmal in der GP1 aufgerufen") +
                          kCrLf + QStringLiteral("und erneut gespeichert werden.")
                    : ohne + kCrLf +
                          QStringLiteral("Erst wenn jede Gruppe Punkte hat und die GP1 gespeichert "
                                         "ist, gibt es ein Ergebnis für Teil 1.") +
                          kCrLf +
                          QStringLiteral("Bis dahin wird kein Gesamtergebnis gebildet und die "
                                         "Prüfung nicht als bestanden gespeichert.");
            context_.ui().information(m_.d_.besitzer, QStringLiteral("Wichtiger Hinweis"),
                                      QStringLiteral("Der Prüfling hat keinen ") + t1_ +
                                          QStringLiteral(" % Wert für die GP1 !") + kCrLf +
                                          QStringLiteral("es sind aber bereits Daten erfasst.") +
                                          kCrLf + rat);
        }
        m_.MACHROT(static_cast<int>(satz.text(QStringLiteral("NOTIZ")).trimmed().size() +
                                    satz.text(QStringLiteral("DATEI")).trimmed().size()));
        m_.z_.setAktiv(QStringLiteral("PSHNOTIZ"), true);
        ppG_ = satz.text(QStringLiteral("PP_G")).trimmed();
        m_.z_.setAktiv(QStringLiteral("PSHTEST"), toDouble(ppG_) > 0);
    }

    // A stored result: the weights of the pages against the stored ones, and the stored pass
    // flag against the one computed now.
    void wichtungenPruefen()
    {
        const DbSatz satz(*db_);
        if (!ppG_.isEmpty())
            gewichteVergleichen(satz);
        // A stored flag that is not the verdict the pages give (left by an older save or another
        // program; with or without a Teil-2 or Teil-1 result) is offered to be put right.
        if (okGespeichert_ != m_.panel_.lok)
            bestehenRichten();
    }

    void gewichteVergleichen(const Satz& satz)
    {
        std::vector<double> gewichte;
        for (int a = 1; a <= 4; ++a)
            gewichte.push_back(toDouble(m_.seite(a).WICHTUNG()));
        const QString abweichung = WICHTUNGSVERGLEICH(gewichte, satz);
        if (!abweichung.isEmpty()) {
            context_.ui().information(
                m_.d_.besitzer, QStringLiteral("Achtung !"),
                QStringLiteral("Die Werte der Wichtungen der TABs stimmen nicht mit "
                               "den gespeicherten überein.") +
                    kCrLf + abweichung + kCrLf +
                    QStringLiteral("Bitte speichern Sie die Daten für diesen Prüfling "
                                   "erneut."));
            gewichteAnders_ = true;
        }
    }

    void bestehenRichten()
    {
        // The repeater's flag is rewritten from its stored results through a table object
        // of its own; otherwise the user may recompute and save once the load has ended.
        DbTabelle eigene(
            context_,
            context_.engine().open(tables::dataPath(context_) + QStringLiteral("PRUEFUNG.DBF"),
                                   tables::Share::Shared),
            m_.d_.besitzer);
        if (!ERGEBNISOKIMPORT(context_, m_.d_.besitzer, &eigene, recno_,
                              m_.wichtung.WICHTUNG_KUNDENAUFTRAG))
            nachrechnen_ = context_.ui().askYesNo(
                m_.d_.besitzer, QStringLiteral("Fehler"),
                QStringLiteral("Das DB-Feld OK enthält die Information: ") +
                    (okGespeichert_ ? QStringLiteral("Bestanden.")
                                    : QStringLiteral("nicht bestanden.")) +
                    kCrLf +
                    QStringLiteral("Das Programm berechnet und speichert die Daten erneut bei "
                                   "Klick auf 'JA'."),
                ui::Reply::No);
    }

    void schliessen()
    {
        if (eigene_)
            eigene_->closeUnchanged();
        eigene_.reset();
        db_ = nullptr;
        m_.lturn_ = false;
    }

    // No Teil-1 value and no Teil-1 points: the offer to type the Teil-1 result by hand. The
    // dialog writes through its own table object after the load has closed its own.
    void teil1Nachtragen()
    {
        if (!(pp_.isEmpty() && ohneT1Punkte_) || !m_.d_.gp1Wert)
            return;
        if (!context_.ui().askYesNo(
                m_.d_.besitzer, QStringLiteral("Wichtiger Hinweis"),
                QStringLiteral("Für den Prüfling wurden bisher keine Daten zur GP1 "
                               "erfasst !") +
                    kCrLf + QStringLiteral("Möchten Sie das ") + t1_ +
                    QStringLiteral("% Ergebnis der GP1 manuell eintragen, ohne die "
                                   "Einzeldaten zu erfassen ?"),
                ui::Reply::Yes))
            return;
        m_.d_.gp1Wert(m_.geladen_);
        if (tables::OPENDB(context_, QStringLiteral("PRUEFUNG"))) {
            if (tables::Db& db = *context_.runTables().SERVER_PRUEFUNG;
                db.goTo(static_cast<uint32_t>(recno_))) {
                m_.z_.setText(
                    QStringLiteral("TXT27"),
                    anrechnungT1(context_, db.str(QStringLiteral("PP")), m_.panel_.lwiso, false));
                m_.panel_.setzeTeil1Ergebnis(teil1Ergebnis(DbSatz(db)));
            }
            context_.runTables().SERVER_PRUEFUNG->closeUnchanged();
            context_.runTables().SERVER_PRUEFUNG.reset();
        }
        m_.PSHRECHNE(false);
    }

    // The window after the load: examiners open, nothing to save, the focus on the first page.
    void abschliessen()
    {
        m_.pruefer_.SETCB(true);
        m_.z_.setAktiv(QStringLiteral("PSHSAVE"), false);
        m_.z_.setAktiv(QStringLiteral("PSHCLEAR"), true);
        m_.seite(1).SETFOC();
        m_.eingabe_.clear();
        // The pages' load switched live recomputation on; "immer Rechnen" decides.
        m_.merkwerte().IMMER_RECHNEN = m_.z_.haken(QStringLiteral("CHK1"));
        if (gewichteAnders_) {
            // Leaving the candidate now asks the unsaved-input question.
            m_.eingabe_.mark();
            m_.z_.setAktiv(QStringLiteral("PSHSAVE"), true);
        }
        if (nachrechnen_) {
            // Runs after the load has closed its table; the save's reload is a load of its own.
            m_.PSHRECHNE(false);
            m_.eingabe_.mark();
            m_.PSHSAVE(true);
        }
    }

    ErfassungGP2& m_;
    RunContext& context_;
    int recno_;
    const int vorher_;         // the candidate on display when the search began (0: none)
    bool warTest_ = false;     // it was the test candidate
    bool offen_ = false;       // it held unsaved input
    tables::Db* db_ = nullptr; // the candidate table while the load holds it open
    QString jahrG_;            // the record's Teil-2 period
    QString pp_;               // its Teil-1 value
    QString ppG_;              // its Teil-2 result
    QString t1_;               // the Teil-1 weight as shown
    bool okGespeichert_ = false;
    bool ohneT1Punkte_ = true;
    bool gewichteAnders_ = false;
    bool nachrechnen_ = false;

    // The load's own object of the candidate table, which db_ points to while it is open.
    std::unique_ptr<tables::Db> eigene_;
};

void ErfassungGP2::PSHSUCH(int recno)
{
    Suchlauf(*this, recno).laufen();
}

} // namespace edk::gp2
