// The Teil-2 capture window's model: set-up, save, recomputation and the
// call-backs of the area pages (the search and load are in ErfassungGP2_Suche.cpp).
#include "examdesk/capture_gp2/ErfassungGP2.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture/Erfassungshinweise.h"
#include "examdesk/capture_gp2/LadenGP2.h"
#include "examdesk/capture_gp2/SpeichernGP2.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

namespace edk::gp2
{

namespace
{
const QString kStatusLeer = QStringLiteral("Prüfling auswählen");
} // namespace

ErfassungGP2::ErfassungGP2(RunContext& context, Gp2Services dienste)
    : context_(context), d_(std::move(dienste))
{
    // The default source must be in place before the pages are made, since each of them is given
    // it.
    if (!d_.bereichsquelle)
        d_.bereichsquelle = bereichsquelleAusTabellen(context_, d_.besitzer, abbruch_);
    for (int a = 1; a <= 4; ++a)
        seiten_[static_cast<size_t>(a - 1)] =
            std::make_unique<Bereichsseite>(context_, a, *this, d_.bereichsquelle, abbruch_);
    // The form's state: only the search is open before a candidate is loaded.
    for (const char* c :
         {"PSHSAVE", "PSHWERT", "PSHDRUCK", "PSHNOTIZ", "PSHTEST", "PSHCLEAR", "SLE3", "PSHSET"})
        z_.setAktiv(QString::fromLatin1(c), false);
    z_.setSichtbar(QStringLiteral("TXT301"), false);
    z_.setText(QStringLiteral("TXT300"), kStatusLeer);
}

ErfassungGP2::~ErfassungGP2() = default;

bool ErfassungGP2::erfassenErlaubt()
{
    return shell::requireRight(context_, d_.besitzer, shell::Right::Capture);
}

// Sets dates and switches, then the examiner list, then the four pages, and ends with one report
// of missing weightings. It can run again for another period, and PSHJAHR does so to go back.
bool ErfassungGP2::SETUP(const QString& period)
{
    period_ = period;
    ltest_ = false;
    // The examiner boxes open with the first load.
    pruefer_.SETCB(false);
    const int first = startjahr(context_, d_.besitzer, context_.settings().ZeitGP2,
                                QStringLiteral("GP2"), period);
    z_.setText(QStringLiteral("DTP2BEREICH"),
               QStringLiteral("%1-%2").arg(first).arg(jetzt().date().addDays(3650).year()));
    zeitraumWaehlen(period);
    if (const QString hoechste = hoechsteSatznummer(context_); !hoechste.isNull())
        z_.setText(QStringLiteral("TXT26"), hoechste);
    z_.setHaken(QStringLiteral("CHK1"), true);
    merkwerte().IMMER_RECHNEN = true;
    pruefer_.LADEPRUEFER();
    z_.setText(QStringLiteral("TXT100"), zeitraumText(period));
    UPDATEERFMODUS();
    z_.setText(QStringLiteral("TXT52"), formatPlain(context_.settings().WichtungT1));
    z_.setText(QStringLiteral("TXT53"), formatPlain(context_.settings().WichtungT2));
    z_.setAktiv(QStringLiteral("PSHJAHR"), true);
    // A definition that could not be read for another period does not stop this one.
    abbruch_.reset();
    // All four pages are set up even after a failure, so that the report can name every gap, but
    // only area 1 decides the result. The cancel token is read right after area 1, so a later area
    // that cannot be read does not turn the result to false.
    bool ok = true;
    for (int a = 1; a <= 4; ++a) {
        const bool bereit = seite(a).SETUP(a, period);
        if (a == 1)
            ok = bereit && !abbruch_.requested();
    }
    wichtungMelden(period, ok);
    return ok;
}

// At most one box per set-up: missing weightings are gathered into a single list and end the
// method, so an out-of-range Fachgespräch value is reported only when nothing is missing.
void ErfassungGP2::wichtungMelden(const QString& period, bool bereit)
{
    QStringList fehlend;
    if (seite(1).fachgespraechFehlt())
        fehlend << QStringLiteral("Fachgespräch");
    // An area whose definition gave no title is named by its standard title instead.
    for (int a = 1; a <= 4; ++a)
        if (seite(a).wichtungFehlt())
            fehlend << gruppenBezeichnung(a, seite(a).titel().isEmpty() ? bereichsTitel(a)
                                                                        : seite(a).titel());
    if (!fehlend.isEmpty()) {
        fehlendeWichtungMelden(
            context_, d_.besitzer, period, true,
            tables::berufName(context_, context_.settings().Beruf), fehlend,
            bereit ? QStringLiteral("Ohne sie werden die Punkte dieser Gruppen nicht richtig "
                                    "berechnet.")
                   : QStringLiteral("Ohne sie kann Teil 2 dieses Zeitraums nicht erfasst werden."));
        return;
    }
    if (!seite(1).fachgespraechAusserhalb().isEmpty())
        fachgespraechAusserhalbMelden(context_, d_.besitzer, period,
                                      seite(1).fachgespraechAusserhalb());
}

// Examiner boxes go to their own class without being stored here. SLE3 only opens its button.
// Whatever remains is treated as a search field, with any name but SLE1 counted as the number.
void ErfassungGP2::EDITCHANGE(const QString& control, const QString& text)
{
    if (control.startsWith(QLatin1String("CBEX"))) {
        pruefer_.boxGeaendert(control, text);
        return;
    }
    z_.vonAnsichtText(control, text);
    if (control == QLatin1String("SLE3")) {
        lset_ = !text.isEmpty();
        z_.setAktiv(QStringLiteral("PSHSET"), lset_);
        return;
    }
    nwahl_ = control == QLatin1String("SLE1") ? 1 : 2;
    // A length of one is taken as the start of typing; longer text leaves the other field alone.
    if (text.size() == 1)
        z_.setText(control == QLatin1String("SLE1") ? QStringLiteral("SLE2")
                                                    : QStringLiteral("SLE1"),
                   QString());
    PRUEFCHANGE();
}

// A typed examiner-set key comes first. The field is tested as well as lset_, since CLEARALL
// empties SLE3 without resetting the flag itself.
void ErfassungGP2::taste_Enter()
{
    if (lset_ && !z_.text(QStringLiteral("SLE3")).isEmpty()) {
        pruefer_.PSHSET();
        return;
    }
    if (nwahl_ != 0)
        PSHSUCH();
}

void ErfassungGP2::immerRechnenGeklickt(bool ticked)
{
    z_.vonAnsichtHaken(QStringLiteral("CHK1"), ticked);
    merkwerte().IMMER_RECHNEN = ticked;
}

void ErfassungGP2::PSHTEST()
{
    z_.setAktiv(QStringLiteral("PSHTEST"), false);
    if (!context_.ui().askYesNo(
            d_.besitzer, QStringLiteral("Hinweis"),
            QStringLiteral("Diese Methode erstellt einen Test-Prüfling mit den Daten des "
                           "aktuellen Prüflings.") +
                kCrLf +
                QStringLiteral("Der Test-Prüfling ist nicht in der Datenbank vorhanden, "
                               "seine Werte können nicht gespeichert werden.") +
                kCrLf + kCrLf + QStringLiteral("Soll der Test-Prüfling jetzt erstellt werden ?"),
            ui::Reply::Yes))
        return;
    // Checked before ltest_ is set, because from then on PSHSAVE refuses and the typed values
    // could no longer be stored.
    if (eingabe_.pending()) {
        // The input stays unsaved (and flagged) until it is saved or dropped.
        z_.setAktiv(QStringLiteral("PSHSAVE"), true);
        context_.ui().information(d_.besitzer, QStringLiteral("Hinweis"),
                                  QStringLiteral("Es wurden Daten geändert. Bitte speichern."));
        return;
    }
    ltest_ = true;
    z_.setAktiv(QStringLiteral("PSHSAVE"), false);
    // nrecno_ still points to the real record, so printing, notes and saving all test ltest_ as
    // well. The search head is remembered after the fields are changed and so takes the test name
    // and number.
    z_.setText(QStringLiteral("SLE1"), QStringLiteral("TESTPRÜFLING"));
    z_.setText(QStringLiteral("SLE2"), QStringLiteral("99999"));
    kopf_.merken(z_);
    for (const char* c : {"PSHSUCH", "PSHNOTIZ", "PSHDRUCK"})
        z_.setAktiv(QString::fromLatin1(c), false);
    z_.setSichtbar(QStringLiteral("TXT500"), false);
}

// Recomputes, refuses values over 100, asks once about gaps on all pages, and only then writes.
// True means written. A false result with input still pending means that nothing was stored and
// the input is kept; PSHCLEAR relies on that flag.
bool ErfassungGP2::PSHSAVE(bool reload)
{
    // Off while saving; the refusals below that keep the input switch it on again.
    z_.setAktiv(QStringLiteral("PSHSAVE"), false);
    // The test candidate shows the loaded record's number but is no record of its own.
    if (ltest_ || pruefer_.PRUEFCBEX() || nrecno_ <= 0)
        return false;
    // What is stored is what a fresh computation of the fields gives, whatever the pages showed.
    for (int a = 1; a <= 4; ++a)
        if (!seite(a).uebernommen())
            seite(a).frischRechnen();
    for (int a = 1; a <= 4; ++a) {
        if (!seite(a).uebernommen() && seite(a).ueber100Abgelehnt()) {
            z_.setAktiv(QStringLiteral("PSHSAVE"), true);
            return false;
        }
    }
    // Kept areas are left out: sperren emptied their fields, which would otherwise count as gaps.
    QStringList stellen;
    for (int a = 1; a <= 4; ++a)
        if (!seite(a).uebernommen())
            lueckenSammeln(seite(a), stellen);
    if (!lueckenSpeichern(context_, d_.besitzer, stellen)) {
        z_.setAktiv(QStringLiteral("PSHSAVE"), true);
        return false;
    }
    const std::array<const Bereichsseite*, 4> s{&seite(1), &seite(2), &seite(3), &seite(4)};
    // The record is built inside the save from the state handed in as `stored`, with all four
    // pages, kept ones included.
    const Speicherung r = speichernGP2(context_, d_.besitzer, geladen_, [&](const Satz& stored) {
        return satzGP2(context_, stored, s, z_);
    });
    if (r == Speicherung::Abgeschlossen) {
        // A closed Teil 2 takes no input: what was typed is dropped.
        eingabe_.clear();
        if (reload)
            laden(nrecno_);
        return false;
    }
    if (r != Speicherung::Geschrieben) {
        // Nothing stored: the input, its flag and the button stay.
        z_.setAktiv(QStringLiteral("PSHSAVE"), true);
        return false;
    }
    if (d_.hinweis)
        d_.hinweis(QStringLiteral("Speichern"),
                   QStringLiteral("Geänderte Daten wurden gespeichert !"));
    // Cleared before the reload, because loading a record first asks about unsaved input.
    eingabe_.clear();
    context_.mainWindow().noteDataSaved();
    z_.setAktiv(QStringLiteral("PSHSUCH"), true);
    if (reload)
        laden(nrecno_);
    pruefer_.PRUEFERUEBERNEHMEN();
    // The examiner family can mark input too, so the flag is cleared once more after its takeover.
    eingabe_.clear();
    return true;
}

// The test candidate closes without a question, since its values cannot be stored.
bool ErfassungGP2::PSHCANCEL()
{
    if (ltest_)
        return true;
    if (ungespeichertGewarnt(context_, d_.besitzer, eingabe_, nrecno_, pruefer_, z_))
        return false;
    return true;
}

// `enable` reaches the pages and the examiner boxes only; the name and number fields are left open
// whenever they are emptied here.
void ErfassungGP2::CLEARALL(bool enable, bool keepSearch)
{
    for (int a = 1; a <= 4; ++a)
        seite(a).CLEARGRP(enable);
    if (!keepSearch)
        CLEARCONTROL(1, 2, QStringLiteral("SLE"), true);
    z_.setText(QStringLiteral("SLE3"), QString());
    for (auto [first, last] : {std::pair{1, 4}, {8, 13}, {14, 19}, {30, 35}})
        CLEARCONTROL(first, last, QStringLiteral("TXT"));
    for (const char* c : {"TXT7", "TXT27"}) {
        z_.setText(QString::fromLatin1(c), QString());
        z_.setPinsel(QString::fromLatin1(c), Pinsel::Tuerkis);
    }
    for (const char* c : {"TXT25", "TXT28", "TXT51"})
        z_.setText(QString::fromLatin1(c), QString());
    pruefer_.SETCB(enable);
    panel_.zuruecksetzen();
}

// Names are built as kind plus number, so "sle" with 1 to 2 means SLE1 and SLE2. `enable` has no
// effect on TXT, while SLE and MLE are locked unless it is passed, even when `clear` is false.
// Another kind does nothing.
void ErfassungGP2::CLEARCONTROL(int first, int last, const QString& kind, bool enable, bool clear)
{
    const QString art = kind.toUpper();
    for (int n = first; n <= last; ++n) {
        const QString name = art + QString::number(n);
        if (art == QLatin1String("TXT")) {
            if (clear) {
                z_.setText(name, QString());
                z_.setPinsel(name, Pinsel::Weiss);
            }
        } else if (art == QLatin1String("SLE") || art == QLatin1String("MLE")) {
            if (clear)
                z_.setText(name, QString());
            z_.setAktiv(name, enable);
            z_.setPinsel(name, enable ? Pinsel::Eingabe : Pinsel::Gesperrt);
        }
    }
}

// The record number and the fields are reset only once the question about unsaved input is
// settled, so that a failed save leaves the candidate in place.
void ErfassungGP2::PSHCLEAR(bool keepSearch)
{
    panel_.lok = false;
    if (eingabe_.pending() && !ltest_) {
        if (context_.ui().askAboutUnsavedInput(
                d_.besitzer, QStringLiteral("Anfrage"),
                QStringLiteral("Sie haben Daten erfasst bzw. geändert !") + kCrLf + kCrLf +
                    QStringLiteral("Möchten Sie die Daten vor der Wahl eines anderen "
                                   "Prüflings speichern ?"),
                ui::Reply::Yes)) {
            // A save that stored nothing keeps the input and the candidate shown.
            if (!PSHSAVE(false) && eingabe_.pending())
                return;
        }
        // Reached after a No, after a written save, and after a closed Teil 2 had already dropped
        // the input.
        eingabe_.clear();
    }
    ltest_ = false;
    z_.setAktiv(QStringLiteral("PSHSUCH"), true);
    // Nothing is loaded afterwards: no command may act on a record.
    for (const char* c : {"PSHCLEAR", "PSHSAVE", "PSHDRUCK", "PSHNOTIZ", "PSHTEST"})
        z_.setAktiv(QString::fromLatin1(c), false);
    nrecno_ = 0;
    // The flag is held on while the pages are emptied and recomputed, then dropped, so that the
    // clearing itself does not count as input.
    eingabe_.mark();
    CLEARALL(false, keepSearch);
    eingabe_.clear();
    z_.setAktiv(QStringLiteral("PSHJAHR"), true);
    z_.setText(QStringLiteral("TXT300"), kStatusLeer);
    z_.setSichtbar(QStringLiteral("TXT500"), false);
}

void ErfassungGP2::PSHRECHNE(bool beep)
{
    // The exemption state the WiSo page shows is the one the credit and the save use.
    panel_.lwiso = seite(4).z().haken(QStringLiteral("CHK2"));
    {
        const UnsavedInput::ForComputation rechnen(eingabe_);
        for (int a = 1; a <= 4; ++a)
            if (!seite(a).uebernommen())
                seite(a).RECHNENEU(true);
    }
    // CLEARGRP sets the switch to true; the window's own CHK1 decides again here. It is not the
    // page box of the same name.
    merkwerte().IMMER_RECHNEN = z_.haken(QStringLiteral("CHK1"));
    if (beep)
        context_.ui().tone(800, 100);
}

void ErfassungGP2::UPDATEZEIT(const QString& period)
{
    if (istZeitraum(period) && period != period_)
        SETUP(period);
}

void ErfassungGP2::saisonText()
{
    z_.setText(QStringLiteral("CHK2"), z_.haken(QStringLiteral("CHK2"))
                                           ? QStringLiteral("WINTER [S]")
                                           : QStringLiteral("SOMMER [W]"));
}

// Splits a period such as 2024WI into year 2024 and a ticked season box; GETZEIT joins them again.
// Only SO unticks the box, any other ending counts as winter.
void ErfassungGP2::zeitraumWaehlen(const QString& period)
{
    jahr_ = period.left(4).toInt();
    z_.setText(QStringLiteral("DTP2"), QString::number(jahr_));
    z_.setHaken(QStringLiteral("CHK2"), period.right(2) != QLatin1String("SO"));
    saisonText();
}

QString ErfassungGP2::GETZEIT() const
{
    return QString::number(jahr_) +
           (z_.haken(QStringLiteral("CHK2")) ? QStringLiteral("WI") : QStringLiteral("SO"));
}

// Only the choice is stored and the button opened; period_ and the pages stay as they are until
// PSHJAHR.
void ErfassungGP2::saisonGeklickt(bool winter)
{
    z_.vonAnsichtHaken(QStringLiteral("CHK2"), winter);
    saisonText();
    z_.setAktiv(QStringLiteral("PSHJAHR"), true);
}

void ErfassungGP2::jahrGewaehlt(int year)
{
    jahr_ = year;
    z_.vonAnsichtText(QStringLiteral("DTP2"), QString::number(year));
    z_.setAktiv(QStringLiteral("PSHJAHR"), true);
}

// Clears first, then switches. lturn_ is on for the whole run, is visible to the examiner family
// through ladelauf(), and must be taken back on both exits.
void ErfassungGP2::PSHJAHR()
{
    lturn_ = true;
    z_.setAktiv(QStringLiteral("PSHJAHR"), false);
    // Kept because SETUP overwrites period_ at its start, even when it then fails. Setting up the
    // old period also puts the year and the season box back.
    const QString vorher = period_;
    PSHCLEAR();
    // Unsaved input the user chose to keep: nothing is switched.
    if (eingabe_.pending()) {
        // The button opens again so that the switch can be tried once more; the chosen year and
        // season remain.
        z_.setAktiv(QStringLiteral("PSHJAHR"), true);
        lturn_ = false;
        return;
    }
    // A period whose first area cannot be set up leaves the window on the period it had.
    if (!SETUP(GETZEIT()) && !vorher.isEmpty())
        SETUP(vorher);
    z_.setFokus(QStringLiteral("SLE2"));
    lturn_ = false;
}

void ErfassungGP2::PSHERFMODUS()
{
    if (d_.erfassmodus)
        d_.erfassmodus();
    UPDATEERFMODUS();
}

void ErfassungGP2::UPDATEERFMODUS()
{
    z_.setText(QStringLiteral("TXT50"), context_.settings().ErfassModus.trimmed());
}

void ErfassungGP2::MACHROT(int n)
{
    z_.setPinsel(QStringLiteral("TXT500"), Pinsel::Rot);
    z_.setSichtbar(QStringLiteral("TXT500"), n != 0);
}

void ErfassungGP2::PSHDRUCK()
{
    if (ungespeichertVorDruck(context_, d_.besitzer, eingabe_))
        return;
    if (d_.drucken && nrecno_ > 0 && !ltest_)
        d_.drucken(nrecno_, period_);
}

void ErfassungGP2::PSHNOTIZ()
{
    if (d_.notiz && nrecno_ > 0 && !ltest_)
        d_.notiz(nrecno_);
}

QStringList ErfassungGP2::PRUEFUNG() const
{
    return {z_.text(QStringLiteral("SLE1")),
            z_.text(QStringLiteral("SLE2")),
            z_.text(QStringLiteral("CBEX1")),
            z_.text(QStringLiteral("CBEX2")),
            z_.text(QStringLiteral("CBEX3")),
            z_.text(QStringLiteral("TXT100")),
            cavnr_};
}

// Checks three fields per row up to 15, then the extra row 16 to 18 in any case: with 4 rows, 1 to
// 12 and 16 to 18 must be filled. Blanks count as empty, a 0 as filled. A kept area passes at
// once, since its fields were emptied when it was locked.
bool ErfassungGP2::bereich1Vollstaendig() const
{
    const Bereichsseite& s = *seiten_[0];
    if (s.uebernommen())
        return true;
    for (int n = 1; n <= 3 * s.zeilen() && n <= 15; ++n)
        if (s.z().text(Bereichsseite::feld(n)).trimmed().isEmpty())
            return false;
    for (int n = 16; n <= 18; ++n)
        if (s.z().text(Bereichsseite::feld(n)).trimmed().isEmpty())
            return false;
    return true;
}

void ErfassungGP2::DISPLAYTEXT(int area, const QString& text)
{
    z_.setText(QStringLiteral("BEREICH%1").arg(area), text);
}

void ErfassungGP2::ENABLERECHNE()
{
    z_.setAktiv(QStringLiteral("PSHRECHNE"), true);
}

void ErfassungGP2::SETTABIMAGE(int page, int image)
{
    z_.setText(QStringLiteral("TABBILD%1").arg(page), QString::number(image));
}

void ErfassungGP2::ereignisse()
{
    if (d_.ereignisse)
        d_.ereignisse();
}

// `index` counts from 1 and the array from 0; values outside 1 to 7 are ignored.
void ErfassungGP2::TABOK(bool ok, int index)
{
    if (index >= 1 && index <= 7)
        panel_.tabok[static_cast<size_t>(index - 1)] = ok;
}

// With no regulation held, VO2021 applies, the one for which SETMEP works out the point limits.
QString ErfassungGP2::VERORDNUNG() const
{
    return cneu_.isEmpty() ? QStringLiteral("VO2021") : cneu_;
}

} // namespace edk::gp2
