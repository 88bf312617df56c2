// The Teil-1 capture window's own commands: set-up, period choice, closing, keyboard, emptying,
// computing, printing, note, entry mode, call-backs and accessors.
#include "examdesk/capture_gp1/ErfassungGP1.h"
#include "examdesk/capture/Kandidatensuche.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture_gp1/Uebersicht.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

namespace edk::gp1
{

namespace
{
const QString kStatusLeer = QStringLiteral("Prüfling auswählen");

QString txt(int n)
{
    return QStringLiteral("TXT%1").arg(n);
}
} // namespace

// Members are built in declaration order, so when pruefer_ receives *this, eingabe_ and z_ already
// exist, while seiten_ still holds null pointers and nrecno_ is not yet initialised. The examiner
// family must not be given work that reaches them before the body below has run.
ErfassungGP1::ErfassungGP1(RunContext& context, Gp1Services dienste)
    : context_(context), d_(std::move(dienste)), pruefer_(context, *this)
{
    // A service handed in wins; this default fills the gap. It opens its own table adapter for
    // each call and raises abbruch_ when a definition cannot be read, which SETUP queries after
    // page 1.
    if (!d_.gruppenquelle) {
        d_.gruppenquelle = [this](const QString& group, const QString& period) {
            Tabellenadapter db(context_, d_.besitzer);
            GruppenAbfrage a;
            a.gruppe = group;
            a.zeitraum = period;
            bool fehlt = false;
            Textzeilen t = HOLEGRUPPE(context_, db, gradingSettings(context_), fehlt, a);
            abbruch_.requestIf(fehlt);
            return t;
        };
    }
    // The weighting check runs only after the group check has passed, because && stops at the
    // first false.
    if (!d_.pruefgruppe) {
        d_.pruefgruppe = [this](const QString& period) {
            Tabellenadapter db(context_, d_.besitzer);
            return PRUEFGRUPPE(context_, d_.besitzer, db, gradingSettings(context_), period,
                               false) &&
                   PRUEFWICHTUNG(context_, d_.besitzer, db, period, Wichtungsumfang::teil(false));
        };
    }
    // The pages receive d_.gruppenquelle here, so the default above has to be in place before they
    // are built. Page n sits at index n - 1, the same mapping seite() uses.
    for (int n = 1; n <= 5; ++n)
        seiten_[static_cast<size_t>(n - 1)] =
            std::make_unique<Gruppenseite>(context_, n, *this, d_.gruppenquelle);
    z_.setText(QStringLiteral("FENSTERTITEL"),
               QStringLiteral("Gesellenprüfung Teil 1 - Erfassungsfenster"));
    // These controls start disabled because no candidate is loaded; PSHSET, for one, is switched
    // on by EDITCHANGE once SLE3 has text.
    for (const char* name : {"PSHRECHNE", "PSHDRUCK", "PSHSAVE", "PSHCLEAR", "SLE3", "PSHSET",
                             "PSHNOTIZ", "CBEX1", "CBEX2", "CBEX3"})
        z_.setAktiv(QString::fromLatin1(name), false);
    z_.setSichtbar(QStringLiteral("TXT301"), false);
    z_.setSichtbar(QStringLiteral("TXT500"), false);
    z_.setText(QStringLiteral("TXT300"), kStatusLeer);
    z_.setText(QStringLiteral("CHK2"), QStringLiteral("SOMMER [W]"));
    for (int g = 1; g <= 5; ++g)
        DISPLAYTEXT(g, seitenTitel(g));
}

ErfassungGP1::~ErfassungGP1() = default;

bool ErfassungGP1::erfassenErlaubt()
{
    return shell::requireRight(context_, d_.besitzer, shell::Right::Capture);
}

void ErfassungGP1::ereignisse()
{
    if (d_.ereignisse)
        d_.ereignisse();
}

void ErfassungGP1::saisonText()
{
    // The caption does not follow the tick by itself: whoever changes CHK2 has to call this
    // afterwards, as SETUP, UPDATEZEIT and saisonGeklickt do.
    z_.setText(QStringLiteral("CHK2"), z_.haken(QStringLiteral("CHK2"))
                                           ? QStringLiteral("WINTER [S]")
                                           : QStringLiteral("SOMMER [W]"));
}

QString ErfassungGP1::gewaehlterZeitraum() const
{
    // Built from the year and the season box, so it tells what is chosen, not what is set up: 2024
    // with the box ticked gives "2024WI", even while the pages still show another period until
    // PSHJAHR runs.
    return QString::number(jahr_) +
           (z_.haken(QStringLiteral("CHK2")) ? QStringLiteral("WI") : QStringLiteral("SO"));
}

QString ErfassungGP1::ZEITRAUM() const
{
    // The display text of the period last set up, not its code; PSHJAHR turns it back into one.
    return z_.text(txt(100));
}

QStringList ErfassungGP1::PRUEFUNG() const
{
    // Callers read this list by position: 0 and 1 are the search fields, 2 to 4 the examiners, 5
    // the period text, 6 cavnr_. New entries belong at the end.
    return {z_.text(QStringLiteral("SLE1")),
            z_.text(QStringLiteral("SLE2")),
            z_.text(QStringLiteral("CBEX1")),
            z_.text(QStringLiteral("CBEX2")),
            z_.text(QStringLiteral("CBEX3")),
            z_.text(txt(100)),
            cavnr_};
}

void ErfassungGP1::seitenEinrichten(const QString& period, int from, bool wichtungMelden)
{
    // SETUP starts at 2 because it has already set up page 1 as a trial; UPDATEZEIT starts at 1.
    for (int n = from; n <= 5; ++n)
        seite(n).SETUP(n, period);
    if (wichtungMelden)
        fehlendeWichtungMelden(period);
}

void ErfassungGP1::fehlendeWichtungMelden(const QString& period)
{
    QStringList gruppen;
    // All five pages are asked, page 1 included, even when only pages 2 to 5 were just set up. A
    // page without a title of its own is named by the default title.
    for (int n = 1; n <= 5; ++n)
        if (seite(n).wichtungFehlt())
            gruppen << gruppenBezeichnung(n, seite(n).titel().isEmpty() ? seitenTitel(n)
                                                                        : seite(n).titel());
    if (gruppen.isEmpty())
        return;
    edk::fehlendeWichtungMelden(
        context_, d_.besitzer, period, false,
        tables::berufName(context_, context_.settings().Beruf), gruppen,
        QStringLiteral("Ohne sie werden die Punkte dieser Gruppen nicht richtig berechnet."));
}

bool ErfassungGP1::SETUP(const QString& periodArg)
{
    // Registering and locking the menu come first; the failure exit below has to undo both, or the
    // program would keep a locked menu for a window that is not set up.
    if (d_.anmelden)
        d_.anmelden(true);
    if (d_.menue)
        d_.menue(false);
    nrecnosuch_ = 0;
    const QString beruf = context_.settings().Beruf;
    const int code = beruf.toInt();
    // The setting is a number counted from 1, the list from 0: "3" reads entry 2. Text that is no
    // number becomes 0 and, like a number past the end, gives an empty name instead of an index
    // out of range.
    const QString berufName = code >= 1 && code <= context_.runTables().BERUFSLISTE.size()
                                  ? context_.runTables().BERUFSLISTE.at(code - 1).trimmed()
                                  : QString();
    z_.setText(QStringLiteral("FENSTERTITEL"),
               QStringLiteral("Gesellenprüfung-Teil1-Erfassungsfenster Fachrichtung: ") +
                   berufName);
    // A period code is four digits of year and two letters of season, such as "2024SO"; the year
    // and the tick below are cut from its two ends.
    const QString period = periodArg.isEmpty() ? edk::ZEITRAUM().left(6) : periodArg;
    jahrMin_ = startjahr(context_, d_.besitzer, context_.settings().ZeitGP1, QStringLiteral("GP1"),
                         period);
    jahrMax_ = jetzt().date().addDays(3650).year();
    jahr_ = period.left(4).toInt();
    z_.setText(QStringLiteral("DTP2BEREICH"), QStringLiteral("%1-%2").arg(jahrMin_).arg(jahrMax_));
    z_.setText(QStringLiteral("DTP2"), QString::number(jahr_));
    z_.setHaken(QStringLiteral("CHK2"), period.right(2) != QLatin1String("SO"));
    saisonText();
    // A group file the check refused has been reported by it: the weightings it lacks for
    // that reason get no second box.
    const bool gruppeGeprueft = d_.pruefgruppe(period);
    // A null string means there is no number to show, and the field keeps its text; an empty
    // string that is not null would still be written.
    if (const QString hoechste = hoechsteSatznummer(context_); !hoechste.isNull())
        z_.setText(txt(26), hoechste);
    // Tick and switch are set together, since PSHRECHNE later restores the switch from the tick.
    // The switch may be shared with other capture windows through d_.merkwerte.
    z_.setHaken(QStringLiteral("CHK1"), true);
    merkwerte().IMMER_RECHNEN = true;
    pruefer_.LADEPRUEFER();
    z_.setText(txt(100), zeitraumText(period));
    // Reset before page 1 reads its group, so that a request left by an earlier set-up does not
    // fail this one.
    abbruch_.reset();
    // A weighting that fails the group check (reported by the check above) sets up no page.
    Tabellenadapter weights(context_, d_.besitzer);
    // The order counts: bad weightings stop before any page is touched, and abbruch_ is asked last
    // because setting up page 1 is what can raise it.
    if (wichtungsmangel(weights, period, Wichtungsumfang::teil(false)) ||
        !seite(1).SETUP(1, period) || abbruch_.requested()) {
        if (d_.anmelden)
            d_.anmelden(false);
        if (d_.menue)
            d_.menue(true);
        lturn_ = false;
        return false;
    }
    seitenEinrichten(period, 2, gruppeGeprueft);
    pruefer_.SETCB(false);
    // Record 0 means no candidate is loaded; PSHSAVE refuses to write until a load sets a number.
    nrecno_ = 0;
    eingabe_.clear();
    lclear_ = true;
    z_.setText(txt(50), context_.settings().ErfassModus);
    z_.setText(txt(52), formatPlain(context_.settings().WichtungT1));
    z_.setFokus(QStringLiteral("SLE2"));
    lturn_ = false;
    return true;
}

bool ErfassungGP1::PSHCANCEL()
{
    // True means the window has to stay open, so this comes before anything is released.
    if (ungespeichertGewarnt(context_, d_.besitzer, eingabe_, nrecno_, pruefer_, z_))
        return false;
    if (d_.anmelden)
        d_.anmelden(false);
    if (d_.menue)
        d_.menue(true);
    // Closing comes last, after the window is unregistered and the menu released; no member is
    // used after it.
    if (d_.schliessen)
        d_.schliessen();
    return true;
}

void ErfassungGP1::taste_Enter()
{
    // A filled SLE3 takes Enter before a pending search does.
    if (lset_ && !z_.text(QStringLiteral("SLE3")).isEmpty()) {
        pruefer_.PSHSET();
        return;
    }
    // Enter searches what was typed as "Suchen" does: one question about unsaved input, asked
    // by the search itself.
    if (nwahl_ != 0) {
        // Cleared before the search, so another Enter does not repeat it until SLE1 or SLE2 is
        // typed in again.
        nwahl_ = 0;
        PSHSUCH();
    }
}

void ErfassungGP1::EDITCHANGE(const QString& control, const QString& text)
{
    // Examiner boxes belong to the examiner family, which gets the text directly; it is not stored
    // here.
    if (control.startsWith(QLatin1String("CBEX"))) {
        pruefer_.boxGeaendert(control, text);
        return;
    }
    z_.vonAnsichtText(control, text);
    if (control == QLatin1String("SLE1") || control == QLatin1String("SLE2")) {
        const bool name = control == QLatin1String("SLE1");
        nwahl_ = name ? 1 : 2;
        // The first character typed in one search field empties the other, leaving a single
        // criterion; nwahl_ remembers which, 1 for SLE1 and 2 for SLE2.
        if (text.size() == 1)
            z_.setText(name ? QStringLiteral("SLE2") : QStringLiteral("SLE1"), QString());
    } else if (control == QLatin1String("SLE3")) {
        lset_ = !text.isEmpty();
        z_.setAktiv(QStringLiteral("PSHSET"), lset_);
    }
}

void ErfassungGP1::PSHCLEAR(bool keepSearch)
{
    if (eingabe_.pending()) {
        if (context_.ui().askAboutUnsavedInput(
                d_.besitzer, QStringLiteral("Anfrage"),
                QStringLiteral("Sie haben Daten erfasst bzw. geändert !") + kCrLf + kCrLf +
                    QStringLiteral("Möchten Sie die Daten vor der Wahl eines anderen "
                                   "Prüflings speichern ?"),
                ui::Reply::Yes))
            PSHSAVE(false);
        else
            eingabe_.clear();
        // The flag decides, not the result of PSHSAVE: a closed examination returns false yet
        // clears the flag, so emptying goes on. A save that failed or was refused leaves it set,
        // and the candidate stays on display.
        if (eingabe_.pending())
            return;
    }
    z_.setAktiv(QStringLiteral("PSHCLEAR"), false);
    z_.setAktiv(QStringLiteral("PSHSAVE"), false);
    nrecno_ = 0;
    // Pages compute marked input only, so the mark is set while they are emptied and dropped right
    // after; otherwise the empty fields would count as typed input.
    eingabe_.mark();
    CLEARALL(false, keepSearch);
    eingabe_.clear();
    if (!keepSearch) {
        z_.setText(QStringLiteral("SLE1"), QString());
        z_.setText(QStringLiteral("SLE2"), QString());
    }
    z_.setAktiv(QStringLiteral("PSHJAHR"), true);
    z_.setText(QStringLiteral("TXT300"), kStatusLeer);
    z_.setSichtbar(QStringLiteral("TXT500"), false);
    z_.setAktiv(QStringLiteral("PSHNOTIZ"), false);
}

void ErfassungGP1::CLEARALL(bool enable, bool keepSearch)
{
    for (int n = 1; n <= 5; ++n)
        seite(n).CLEARGRP(enable);
    if (!keepSearch) {
        z_.setText(QStringLiteral("SLE1"), QString());
        z_.setText(QStringLiteral("SLE2"), QString());
    }
    z_.setText(QStringLiteral("SLE3"), QString());
    // TXT6, TXT7 and TXT13 among these are what a save writes to the record, so nothing of the
    // last candidate may remain in them.
    for (int n = 1; n <= 13; ++n)
        z_.setText(txt(n), QString());
    z_.setText(txt(51), QString());
    z_.setText(txt(25), QString());
    pruefer_.SETCB(enable);
}

void ErfassungGP1::PSHRECHNE()
{
    // The flag goes back to what it was: a computation is no reason to forget typed points.
    merkwerte().IMMER_RECHNEN = true;
    {
        // The inner block ends the computation: its closing brace restores the earlier
        // unsaved-input state.
        const UnsavedInput::ForComputation rechnen(eingabe_);
        for (int n = 1; n <= 5; ++n)
            seite(n).RECHNENEU(true);
        context_.ui().tone(1000, 50);
    }
    // The switch is restored from the tick, not from a remembered value, so the two agree again
    // afterwards.
    if (!z_.haken(QStringLiteral("CHK1")))
        merkwerte().IMMER_RECHNEN = false;
}

void ErfassungGP1::ENABLERECHNE()
{
    z_.setAktiv(QStringLiteral("PSHRECHNE"), true);
}

void ErfassungGP1::immerRechnenGeklickt(bool ticked)
{
    z_.vonAnsichtHaken(QStringLiteral("CHK1"), ticked);
    merkwerte().IMMER_RECHNEN = ticked;
}

void ErfassungGP1::saisonGeklickt(bool winter)
{
    z_.vonAnsichtHaken(QStringLiteral("CHK2"), winter);
    saisonText();
    // A click only offers the change; the pages keep their period until PSHJAHR is pressed.
    z_.setAktiv(QStringLiteral("PSHJAHR"), true);
}

void ErfassungGP1::jahrGewaehlt(int year)
{
    jahr_ = year;
    z_.vonAnsichtText(QStringLiteral("DTP2"), QString::number(year));
    z_.setAktiv(QStringLiteral("PSHJAHR"), true);
}

void ErfassungGP1::PSHJAHR()
{
    lturn_ = true;
    z_.setAktiv(QStringLiteral("PSHJAHR"), false);
    // Read before SETUP overwrites TXT100. A text that begins with SOMMER and ends in 2024 becomes
    // "2024SO"; any other beginning counts as winter.
    const QString vorher = ZEITRAUM().right(4) + (ZEITRAUM().startsWith(QLatin1String("SOMMER"))
                                                      ? QStringLiteral("SO")
                                                      : QStringLiteral("WI"));
    PSHCLEAR();
    // A period that cannot be set up leaves the window on the period it had, registered and with
    // the menu locked; when even that fails, the window closes.
    if (!SETUP(gewaehlterZeitraum()) && !SETUP(vorher)) {
        if (d_.schliessen)
            d_.schliessen();
        return;
    }
    z_.setFokus(QStringLiteral("SLE2"));
    lturn_ = false;
}

// Used when a candidate picked in the search window brings its own period. Unlike SETUP it neither
// registers the window nor locks the menu, and it leaves the record number alone.
QString ErfassungGP1::UPDATEZEIT(const QString& period)
{
    z_.setHaken(QStringLiteral("CHK2"), period.right(2) == QLatin1String("WI"));
    saisonText();
    jahr_ = period.left(4).toInt();
    z_.setText(QStringLiteral("DTP2"), QString::number(jahr_));
    z_.setText(txt(100), zeitraumText(period));
    if (d_.pruefgruppe(period))
        seitenEinrichten(period, 1);
    return period;
}

void ErfassungGP1::PSHDRUCK()
{
    if (ungespeichertVorDruck(context_, d_.besitzer, eingabe_))
        return;
    if (d_.drucken)
        d_.drucken(nrecno_, gewaehlterZeitraum());
}

void ErfassungGP1::PSHNOTIZ()
{
    if (d_.notiz)
        d_.notiz(nrecno_);
}

void ErfassungGP1::MACHROT(int n)
{
    z_.setPinsel(QStringLiteral("TXT500"), Pinsel::Rot);
    // The brush is red in either case; n only decides visibility, and 0 hides the text.
    z_.setSichtbar(QStringLiteral("TXT500"), n != 0);
}

void ErfassungGP1::PSHERFMODUS()
{
    if (d_.erfassmodus)
        d_.erfassmodus();
    // Read again after the dialog, which may have changed the setting; the focus then returns to
    // the page last selected.
    UPDATEERFMODUS();
    seite(tab_).SETTABFOCUS();
}

void ErfassungGP1::UPDATEERFMODUS()
{
    z_.setText(txt(50), context_.settings().ErfassModus);
}

void ErfassungGP1::setListe()
{
    if (d_.setListe)
        d_.setListe();
}

void ErfassungGP1::TABSELECT(int page)
{
    // seite() does not check its index: page 0 would become a huge unsigned number and reach
    // outside the array.
    if (page < 1 || page > 5)
        return;
    tab_ = page;
    context_.ui().tone(100, 1);
    seite(page).SETFOC();
}

void ErfassungGP1::DISPLAYTEXT(int group, const QString& text)
{
    // The label numbers have a gap, hence the table: group 1 writes TXT102, group 2 TXT104. Other
    // group numbers are ignored.
    static const int labels[] = {102, 104, 105, 106, 107};
    if (group >= 1 && group <= 5)
        z_.setText(txt(labels[group - 1]), text);
}

void ErfassungGP1::SETTABIMAGE(int page, int image)
{
    z_.setText(QStringLiteral("TABBILD%1").arg(page), QString::number(image));
}

void ErfassungGP1::UPDATE(const QString& cPunkte, const QString& cProzent, int nGruppe,
                          double nGewicht)
{
    Uebersicht p;
    // The panel is computed outside the window: current points and maxima of all groups are copied
    // in, panelUPDATE works in the one group that changed, and the cells and brushes it returns
    // are written back. Controls it does not return keep their state.
    for (int g = 1; g <= 5; ++g) {
        p.zellen[punkteZelle(g)] = z_.text(punkteZelle(g));
        p.zellen[maxZelle(g)] = z_.text(maxZelle(g));
    }
    lclear_ = true;
    p = panelUPDATE(p, cPunkte, cProzent, nGruppe, nGewicht, z_.text(txt(52)),
                    context_.settings().DisplayNull);
    for (const auto& [name, text] : p.zellen)
        z_.setText(name, text);
    for (const auto& [name, pinsel] : p.pinsel)
        z_.setPinsel(name, pinsel);
}

} // namespace edk::gp1
