/*
 * Drives the dialog for bulk work on exam records. The chosen year, season, part and group become
 * a record list in HOLEDATEN, which runs again when the choice changes and decides which controls
 * are usable. PSHOK packs the ticked operations and their fields into one order and applies it to
 * that list. The other long operations go through langerLauf, which locks the controls, runs and
 * then either re-reads the list or closes the window. PSHCANCEL shares laeuft_ and abbruch_ with
 * them, so a cancel first stops the run and the window closes only after it.
 */
#include "examdesk/tools/Window_DBTOOLS.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Berufe.h"
#include "examdesk/candidates/Services.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/tools/Massenaenderung.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"
#include "platform/ui/ui.h"
#include "ui_TOOL_WND.h"

#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace edk::tools
{

namespace
{

// setChecked emits no clicked signal, so code that sets CHK1 or CHK2 itself must set the matching
// caption too, as SETUP does.
const QString kSommer = QStringLiteral("SOMMER [W]");
const QString kWinter = QStringLiteral("WINTER [S]");
const QString kTeil1 = QStringLiteral("Gesellenprüfung Teil 1  [2]");
const QString kTeil2 = QStringLiteral("Gesellenprüfung Teil 2  [1]");

// Switching a field off also empties it, so no old entry stays behind for PSHOK, which reads the
// fields whether or not their box is ticked. Switching it on leaves the text alone.
void leeren(QLineEdit* e, bool enable)
{
    if (!enable)
        e->clear();
    e->setEnabled(enable);
}

} // namespace

TOOL_WND::TOOL_WND(RunContext& context, groups::Services& groups, QWidget* owner)
    : RunWindow(context, owner), groups_(groups), ui_(new Ui::TOOL_WND)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Tools"));
    setModal(true);
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    QFont bold = ui_->TXT9->font();
    bold.setBold(true);
    ui_->TXT9->setFont(bold);
    // Limits typing to at most n digits: n = 5 gives the pattern [0-9]{0,5}, which also accepts an
    // empty field. The validator does not check text set with setText, so corrections made in code
    // must keep the range themselves. It belongs to its line edit and goes with it.
    auto digits = [this](QLineEdit* e, int n) {
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(n)), e));
    };
    digits(ui_->SLE9, 2);
    digits(ui_->SLE1, 5);
    digits(ui_->SLE2, 1);
    digits(ui_->SLE3, 2);
    digits(ui_->SLE8, 2);
    digits(ui_->SLE7, 2);
    // These start switched off and are enabled later by SETUP, by HOLEDATEN or by the check box
    // they depend on.
    for (QWidget* w : {static_cast<QWidget*>(ui_->SLE9), static_cast<QWidget*>(ui_->PSHDELFINISH),
                       static_cast<QWidget*>(ui_->DTP2), static_cast<QWidget*>(ui_->CHK3),
                       static_cast<QWidget*>(ui_->SLE1), static_cast<QWidget*>(ui_->SLE2),
                       static_cast<QWidget*>(ui_->CHK14), static_cast<QWidget*>(ui_->SLE3),
                       static_cast<QWidget*>(ui_->SLE8), static_cast<QWidget*>(ui_->CHK12),
                       static_cast<QWidget*>(ui_->SLE7), static_cast<QWidget*>(ui_->SLE6),
                       static_cast<QWidget*>(ui_->SLE4), static_cast<QWidget*>(ui_->PSHERGEBNISSE),
                       static_cast<QWidget*>(ui_->PSHDOPPELT), static_cast<QWidget*>(ui_->PSHAVNR),
                       static_cast<QWidget*>(ui_->PSHDELZEITRAUM)})
        w->setEnabled(false);

    // Pairs each box with the number that checkClicked switches on; 13 does not occur. 12 and 14
    // have no case of their own there and only reach updateOk.
    const std::pair<QCheckBox*, int> checks[] = {
        {ui_->CHK1, 1},   {ui_->CHK2, 2},   {ui_->CHK3, 3},   {ui_->CHK4, 4}, {ui_->CHK5, 5},
        {ui_->CHK6, 6},   {ui_->CHK7, 7},   {ui_->CHK8, 8},   {ui_->CHK9, 9}, {ui_->CHK10, 10},
        {ui_->CHK11, 11}, {ui_->CHK12, 12}, {ui_->CHK14, 14},
    };
    // The init capture n = n copies the number into the lambda; a structured binding cannot be
    // captured by its bare name in C++17.
    for (const auto& [box, n] : checks)
        connect(box, &QCheckBox::clicked, this, [this, n = n] { checkClicked(n); });
    // dateChanged is also emitted when SETUP sets the range and the date. inSetup_ holds the read
    // back until the whole choice is in place.
    connect(ui_->DTP1, &QDateEdit::dateChanged, this, [this] {
        if (!inSetup_)
            HOLEDATEN();
    });
    // textChanged fires with each keystroke, so the list follows the group while it is being
    // typed.
    connect(ui_->SLE9, &QLineEdit::textChanged, this, [this] {
        if (!inSetup_)
            HOLEDATEN();
    });
    // textEdited reports only input by the user. The handlers for SLE1, SLE2 and SLE3 can
    // therefore correct the text with setText without calling themselves again.
    connect(ui_->SLE1, &QLineEdit::textEdited, this, [this] { startChanged(); });
    // The field takes one digit and its upper limit is 5: a typed 7 becomes 5.
    connect(ui_->SLE2, &QLineEdit::textEdited, this, [this] {
        if (zahlWert(ui_->SLE2->text()) > 5)
            ui_->SLE2->setText(QStringLiteral("5"));
    });
    // While CHK6 is ticked the number of groups cannot fall below 1: a typed 0 becomes 1 at once.
    // The check against the list size waits until the field is left.
    connect(ui_->SLE3, &QLineEdit::textEdited, this, [this] {
        if (ui_->CHK6->isChecked() && zahlWert(ui_->SLE3->text()) < 1)
            ui_->SLE3->setText(QStringLiteral("1"));
    });
    connect(ui_->SLE3, &QLineEdit::editingFinished, this, [this] { groupsLeft(); });
    connect(ui_->SLE8, &QLineEdit::editingFinished, this, [this] { offsetLeft(); });
    connect(ui_->PSHOK, &QPushButton::clicked, this, [this] { PSHOK(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
    connect(ui_->PSHDOPPELT, &QPushButton::clicked, this, [this] { PSHDOPPELT(); });
    connect(ui_->PSHAVNR, &QPushButton::clicked, this, [this] { PSHAVNR(); });
    connect(ui_->PSHDELFINISH, &QPushButton::clicked, this, [this] { PSHDELFINISH(); });
    connect(ui_->PSHERGEBNISSE, &QPushButton::clicked, this, [this] { PSHERGEBNISSE(); });
    connect(ui_->PSHDELZEITRAUM, &QPushButton::clicked, this, [this] { PSHDELZEITRAUM(); });
}

TOOL_WND::~TOOL_WND() = default;

// Doubles as the mode switch of the window: null means that something other than the candidate
// list opened the tools. PSHAVNR is then unavailable, while PSHDOPPELT and PSHDELZEITRAUM are
// offered instead.
candidates::PrueflingsListe* TOOL_WND::besitzer() const
{
    return dynamic_cast<candidates::PrueflingsListe*>(parentWidget());
}

// Takes the choice from the controls at the moment of the call. Only the year of DTP1 counts, not
// its day or month, and the group is passed on as typed, blanks included.
Pruefungswahl TOOL_WND::wahl() const
{
    Pruefungswahl w;
    w.jahr = ui_->DTP1->date().year();
    w.winter = ui_->CHK1->isChecked();
    w.teil2 = ui_->CHK2->isChecked();
    w.ohneZeitraum = ui_->CHK9->isChecked();
    w.gruppe = ui_->SLE9->text();
    return w;
}

// Reads the size back from the display, which HOLEDATEN fills from aList_.size(). The number
// therefore stays as shown when PSHCANCEL empties aList_ during a run.
int TOOL_WND::count() const
{
    return int(zahlWert(ui_->TXT1->text()));
}

bool TOOL_WND::SETUP()
{
    inSetup_ = true;
    // The period is four digits of year and two letters of season: "2023WI" gives the year 2023
    // and ticks CHK1, while anything but "WI" counts as summer.
    const QString period = ZEITRAUM().left(6);
    const int year = period.left(4).toInt();
    // The range comes before the date, because a date edit forces its date into the range it has
    // at that moment. The upper end lies about ten years ahead.
    ui_->DTP1->setDateRange(QDate(erstesWerkzeugJahr(context_, context_.settings().ZeitGP1), 1, 1),
                            heute().addDays(3650));
    ui_->DTP1->setDate(QDate(year, 1, 1));
    ui_->DTP2->setDate(QDate(year, 1, 1));
    ui_->CHK1->setChecked(period.mid(4, 2) == QLatin1String("WI"));
    ui_->CHK1->setText(ui_->CHK1->isChecked() ? kWinter : kSommer);
    ui_->CHK2->setChecked(false);
    ui_->CHK2->setText(kTeil1);
    // From here on changes cause reads again; the explicit HOLEDATEN replaces the ones suppressed
    // above with a single read of the finished choice.
    inSetup_ = false;
    HOLEDATEN();
    // The list without contract number covers every period, so it is offered whenever the
    // candidate window opened the tools.
    if (besitzer()) {
        ui_->PSHAVNR->setEnabled(true);
    } else {
        ui_->PSHDELZEITRAUM->setEnabled(true);
        ui_->PSHDOPPELT->setEnabled(true);
    }
    const QString code = context_.settings().Beruf.trimmed();
    ui_->TXT5->setText(code);
    ui_->CB1->clear();
    ui_->CB1->addItems(context_.runTables().BERUFSLISTE);
    // Trade numbers start at 1 and combo box entries at 0: code "3" selects index 2. A number
    // outside the list selects nothing (-1).
    const int n = int(zahlWert(code));
    ui_->CB1->setCurrentIndex(n >= 1 && n <= ui_->CB1->count() ? n - 1 : -1);
    context_.ui().information(
        this, QStringLiteral("Wichtiger Hinweis"),
        QStringLiteral("Einige Methoden dieser Datenbank-Tools entfernen Daten "
                       "unwiederbringlich.") +
            kCrLf +
            QStringLiteral("Bitte machen Sie daher unbedingt vor der Ausführung eine "
                           "komplette Datensicherung!"));
    return true;
}

// Replaces aList_ with the records of the current choice and sets the controls to match. The ticks
// for the operations are dropped on the way by SETCHK, whether the read succeeds or not, so an
// operation chosen for one list is never carried over to the next.
void TOOL_WND::HOLEDATEN()
{
    ui_->PSHOK->setEnabled(false);
    const Pruefungswahl w = wahl();
    const Pruefungsliste l = HOLELISTE(context_, this, w, context_.settings().Beruf);
    // Keeps a list that was read but is empty apart from one that could not be read; updateOk and
    // PSHOK both depend on the difference.
    listeGelesen_ = l.geoeffnet;
    if (!l.geoeffnet) {
        // A list that could not be read (the user was told why) is no list: the operations stay
        // off until the choice is read again, and no run takes an earlier choice's list.
        aList_.clear();
        ui_->TXT1->clear();
        ui_->PSHDELFINISH->setEnabled(false);
        ui_->PSHERGEBNISSE->setEnabled(false);
        SETCHK(false);
        ui_->CHK6->setEnabled(false);
        return;
    }
    aList_ = l.saetze;
    ui_->TXT1->setText(QString::number(aList_.size()));
    const bool any = !aList_.empty();
    ui_->PSHDELFINISH->setEnabled(any);
    ui_->PSHERGEBNISSE->setEnabled(any);
    ui_->PSHAVNR->setEnabled(besitzer() != nullptr);
    // The message appears only when the period has records and the entered group matches none of
    // them. An empty period or an empty group field brings no message.
    if (!any && l.imBereich > 0 && !w.gruppe.trimmed().isEmpty())
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Die Gruppe ") + ui_->SLE9->text() +
                                      QStringLiteral(" gibt es nicht in diesem Prüfzeitraum !"));
    if (any) {
        SETCHK(true);
        ui_->SLE9->setEnabled(true);
    } else {
        SETCHK(false);
        ui_->CHK9->setChecked(false);
        ui_->SLE9->deselect();
    }
    // Must follow SETCHK, which switches CHK6 off for an empty list and never switches it on.
    // Grouping needs at least seven records: with 6 the box stays off.
    ui_->CHK6->setEnabled(aList_.size() > 6);
}

// The two directions are not mirror images. Switching off leaves DTP1, CHK1, CHK2 and CHK9 alone,
// so that another period can still be chosen after an empty result. Switching on leaves out PSHOK,
// CHK6 and CHK12, which depend on a tick or on the size of the list. Both directions then reset
// the operations.
void TOOL_WND::SETCHK(bool enable)
{
    if (enable) {
        for (QWidget* w : {static_cast<QWidget*>(ui_->CHK4), static_cast<QWidget*>(ui_->CHK5),
                           static_cast<QWidget*>(ui_->CHK7), static_cast<QWidget*>(ui_->CHK8),
                           static_cast<QWidget*>(ui_->CHK9), static_cast<QWidget*>(ui_->CHK10),
                           static_cast<QWidget*>(ui_->CHK11), static_cast<QWidget*>(ui_->DTP1),
                           static_cast<QWidget*>(ui_->CHK1), static_cast<QWidget*>(ui_->CHK2)})
            w->setEnabled(true);
    } else {
        for (QWidget* w : {static_cast<QWidget*>(ui_->PSHOK), static_cast<QWidget*>(ui_->CHK4),
                           static_cast<QWidget*>(ui_->CHK5), static_cast<QWidget*>(ui_->CHK6),
                           static_cast<QWidget*>(ui_->CHK7), static_cast<QWidget*>(ui_->CHK8),
                           static_cast<QWidget*>(ui_->CHK10), static_cast<QWidget*>(ui_->CHK11),
                           static_cast<QWidget*>(ui_->CHK12)})
            w->setEnabled(false);
    }
    // The fields belonging to an operation are reset while its box is still ticked, since these
    // tests read the ticks that the loop at the end removes. setChecked emits no clicked signal,
    // so checkClicked would not do it.
    if (ui_->CHK4->isChecked()) {
        ui_->DTP2->setEnabled(false);
        ui_->CHK3->setEnabled(false);
    }
    if (ui_->CHK5->isChecked()) {
        leeren(ui_->SLE1, false);
        leeren(ui_->SLE2, false);
    }
    if (ui_->CHK6->isChecked()) {
        leeren(ui_->SLE3, false);
        leeren(ui_->SLE8, false);
        ui_->CHK12->setEnabled(false);
    }
    if (ui_->CHK11->isChecked()) {
        leeren(ui_->SLE6, false);
        leeren(ui_->SLE7, false);
    }
    if (ui_->CHK7->isChecked())
        leeren(ui_->SLE4, false);
    for (QCheckBox* c : {ui_->CHK4, ui_->CHK5, ui_->CHK6, ui_->CHK7, ui_->CHK8, ui_->CHK10,
                         ui_->CHK11, ui_->CHK12})
        c->setChecked(false);
}

// Locks the window for a long run and opens it again afterwards. PSHCANCEL is not among the locked
// buttons, because it is the way to stop the run.
void TOOL_WND::SETCONTROLS(bool enable)
{
    if (!enable) {
        ui_->DTP1->setEnabled(false);
        ui_->DTP2->setEnabled(false);
        for (QCheckBox* c :
             findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^CHK([1-9]|1[0-5])$"))))
            c->setEnabled(false);
        for (QLineEdit* e :
             findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^SLE[1-9]$")))) {
            e->setEnabled(false);
            e->setReadOnly(true);
        }
        for (QPushButton* b : {ui_->PSHOK, ui_->PSHDELFINISH, ui_->PSHDOPPELT, ui_->PSHAVNR,
                               ui_->PSHERGEBNISSE, ui_->PSHDELZEITRAUM})
            b->setEnabled(false);
        return;
    }
    // Only the read-only mark is taken back here. Whether a field becomes enabled again is left to
    // HOLEDATEN and to the box it belongs to.
    for (QLineEdit* e : findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^SLE[1-9]$"))))
        e->setReadOnly(false);
    ui_->DTP1->setEnabled(true);
    ui_->CHK1->setEnabled(true);
    ui_->CHK2->setEnabled(true);
    ui_->CHK9->setEnabled(true);
    if (!besitzer()) {
        ui_->PSHDOPPELT->setEnabled(true);
        ui_->PSHDELZEITRAUM->setEnabled(true);
    }
    // Reads the list anew, as the run may have changed the records behind it, and sets the
    // controls that depend on the list.
    HOLEDATEN();
}

// Runs after the box has changed its state. Whatever the case does, updateOk comes last, because a
// new read of the list may have cleared the ticks that PSHOK depends on.
void TOOL_WND::checkClicked(int n)
{
    const bool on = [&] {
        const auto* c = findChild<QCheckBox*>(QStringLiteral("CHK") + QString::number(n));
        return c && c->isChecked();
    }();
    switch (n) {
    case 1:
        ui_->CHK1->setText(on ? kWinter : kSommer);
        HOLEDATEN();
        break;
    case 2:
        ui_->CHK2->setText(on ? kTeil2 : kTeil1);
        HOLEDATEN();
        break;
    case 3:
        ui_->CHK3->setText(on ? kWinter : kSommer);
        break;
    case 4:
        ui_->DTP2->setEnabled(on);
        ui_->CHK3->setEnabled(on);
        break;
    case 5:
        leeren(ui_->SLE1, on);
        leeren(ui_->SLE2, on);
        if (on)
            ui_->SLE1->setFocus();
        break;
    case 6:
        ui_->CHK12->setEnabled(on);
        ui_->CHK14->setEnabled(on);
        ui_->SLE3->setEnabled(on);
        ui_->SLE8->setEnabled(on);
        if (on) {
            ui_->SLE3->setFocus();
        } else {
            ui_->CHK14->setChecked(false);
            ui_->SLE3->clear();
        }
        break;
    case 7:
        leeren(ui_->SLE4, on);
        if (on)
            ui_->SLE4->setFocus();
        break;
    case 8:
        if (on)
            context_.ui().information(
                this, QStringLiteral("Warnung"),
                QStringLiteral("Eine Änderung der Zugehörigkeit zu einem anderen Fachbereich "
                               "setzt voraus,") +
                    kCrLf +
                    QStringLiteral("dass noch keine Prüferpunkte vergeben sind. Sonst stimmen "
                                   "wegen anderer") +
                    kCrLf +
                    QStringLiteral("Gruppendefinitionen die Rechenergebnisse nicht mehr !"));
        break;
    case 9:
        HOLEDATEN();
        // Asks the box again instead of using `on`, because HOLEDATEN unticks CHK9 when it finds
        // no records. These lines must also come after HOLEDATEN, whose SETCHK(true) enables DTP1
        // and CHK1.
        ui_->DTP1->setEnabled(!ui_->CHK9->isChecked());
        ui_->CHK1->setEnabled(!ui_->CHK9->isChecked());
        // With records in the list, CHK4 follows CHK9, which opens DTP2 and CHK3 for the new
        // period. setChecked does not run case 4, so both are switched here.
        if (count() > 0) {
            ui_->CHK4->setChecked(ui_->CHK9->isChecked());
            ui_->DTP2->setEnabled(ui_->CHK4->isChecked());
            ui_->CHK3->setEnabled(ui_->CHK4->isChecked());
        }
        break;
    case 10:
        if (on)
            context_.ui().information(
                this, QStringLiteral("Warnung"),
                QStringLiteral("Nach Abschluss einer Prüfung im Teil 1 oder 2 können jeweils "
                               "keine Änderungen") +
                    kCrLf +
                    QStringLiteral("mehr in den Punkte-Daten der zugehörigen Prüflinge "
                                   "durchgeführt werden.") +
                    kCrLf + QStringLiteral("Der Abschluss kann nicht rückgängig gemacht werden !"));
        break;
    case 11:
        leeren(ui_->SLE6, on);
        leeren(ui_->SLE7, on);
        if (on)
            ui_->SLE7->setFocus();
        break;
    default:
        break;
    }
    updateOk();
}

// CHK9 counts as an operation of its own, while CHK12 and CHK14 only refine CHK6 and cannot enable
// the button. After a failed read the button stays off whatever is ticked.
void TOOL_WND::updateOk()
{
    bool any = false;
    for (QCheckBox* c :
         {ui_->CHK4, ui_->CHK5, ui_->CHK6, ui_->CHK7, ui_->CHK8, ui_->CHK9, ui_->CHK10, ui_->CHK11})
        any = any || c->isChecked();
    ui_->PSHOK->setEnabled(any && listeGelesen_);
}

// Corrects the start number against the size of the list and derives the number of digits from the
// corrected value. The text is replaced only when the value changed, so normal typing does not
// move the cursor. If stellenFuer returns no value, SLE2 keeps its entry.
void TOOL_WND::startChanged()
{
    const int n = count();
    const int start = int(zahlWert(ui_->SLE1->text()));
    const int fixed = startKorrektur(start, n);
    if (fixed != start)
        ui_->SLE1->setText(QString::number(fixed));
    if (const auto digits = stellenFuer(fixed, n))
        ui_->SLE2->setText(QString::number(*digits));
}

// The group count and the offset are corrected together against the list size, so leaving SLE3 may
// change SLE8 as well. Leaving SLE8 rewrites only the offset.
void TOOL_WND::groupsLeft()
{
    const GruppenEingabe g = gruppenKorrektur({ui_->SLE3->text(), ui_->SLE8->text()}, count());
    ui_->SLE3->setText(g.gruppen);
    ui_->SLE8->setText(g.offset);
}

void TOOL_WND::offsetLeft()
{
    const GruppenEingabe g = offsetKorrektur({ui_->SLE3->text(), ui_->SLE8->text()});
    ui_->SLE8->setText(g.offset);
}

// The date fields must be accepted before their values go into the order; the other buttons that
// start an operation ask the same question first. After that the order is built, run on aList_ and
// reported.
void TOOL_WND::PSHOK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    if (!listeGelesen_) {
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Die Prüflinge der gewählten Prüfung konnten nicht gelesen werden.") +
                kCrLf + QStringLiteral("Es wurde nichts geändert."));
        return;
    }
    // All values are copied even when their box is off; the bool fields carry the ticks that tell
    // which operations were chosen.
    Massenauftrag a;
    a.teil2 = ui_->CHK2->isChecked();
    a.zeitraum = zeitraumVon(wahl());
    a.neuerZeitraum = zeitraumVon(ui_->DTP2->date().year(), ui_->CHK3->isChecked());
    a.ohneZeitraum = ui_->CHK9->isChecked();
    a.zeitraumAendern = ui_->CHK4->isChecked();
    a.nummern = ui_->CHK5->isChecked();
    a.start = int(zahlWert(ui_->SLE1->text()));
    a.stellen = int(zahlWert(ui_->SLE2->text()));
    a.gruppen = ui_->CHK6->isChecked();
    a.alpha = ui_->CHK14->isChecked();
    a.ueberschreiben = ui_->CHK12->isChecked();
    a.gruppenzahl = int(zahlWert(ui_->SLE3->text()));
    a.offset = int(zahlWert(ui_->SLE8->text()));
    a.anzahl = count();
    a.pruefersatz = ui_->CHK11->isChecked();
    a.setGruppe = ui_->SLE7->text();
    a.setBegriff = ui_->SLE6->text();
    a.zusatz = ui_->CHK7->isChecked();
    a.zusatztext = ui_->SLE4->text();
    a.beruf = ui_->CHK8->isChecked();
    // Turns the list index back into the trade number: index 2 becomes 3, and no selection (-1)
    // becomes 0.
    a.berufNr = ui_->CB1->currentIndex() + 1;
    a.abschliessen = ui_->CHK10->isChecked();
    ui_->PSHOK->setEnabled(false);

    const Massenergebnis e = massenaenderung(context_, this, a, aList_);
    // Nothing was run: the ticks are reset and PSHOK stays off until an operation is chosen again.
    // The candidate list is not reloaded.
    if (!e.gelaufen) {
        SETCHK(true);
        return;
    }
    // Reloads the candidate list before looking at errors, since a pass that broke off may already
    // have changed records.
    if (candidates::PrueflingsListe* b = besitzer())
        b->SETUP(true, 1, e.zeitraum, a.teil2);
    if (e.schreibfehler || e.lesefehler) {
        // The pass stopped at a record it could not write or read: not done, and the choices
        // stay for another try.
        context_.ui().error(this, QStringLiteral("Abgebrochen"),
                            (e.schreibfehler ? QStringLiteral("Die Änderung wurde nach einem "
                                                              "Schreibfehler abgebrochen !")
                                             : QStringLiteral("Die Änderung wurde nach einem "
                                                              "Lesefehler abgebrochen !")) +
                                kCrLf + fertigText(context_, this, e));
        ui_->PSHOK->setEnabled(true);
        return;
    }
    context_.ui().information(this, QStringLiteral("Fertig"), fertigText(context_, this, e));
    SETCHK(true);
}

// Frame for the long operations, called on the window's own thread: it returns only after run()
// has ended. A run that can be cancelled sets laeuft_ itself; the flag is cleared here in every
// case.
template <class F> void TOOL_WND::langerLauf(F run)
{
    SETCONTROLS(false);
    run();
    laeuft_ = false;
    // The request has been honoured; it must not stop the window's next run.
    abbruch_.reset();
    // Closing was put off while the run was working. The early return skips SETCONTROLS(true),
    // which would read the list once more for a window that is going away.
    if (schliessenNachLauf_) {
        schliessenNachLauf_ = false;
        done(2);
        return;
    }
    SETCONTROLS(true);
}

void TOOL_WND::PSHDOPPELT()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    langerLauf([this] { doppelteLoeschen(context_, this); });
}

// Needs the candidate list as its target and does not go through langerLauf. The window closes
// when listeOhneAvnr returns true and otherwise stays open unchanged.
void TOOL_WND::PSHAVNR()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    candidates::PrueflingsListe* b = besitzer();
    if (!b)
        return;
    if (listeOhneAvnr(context_, this, *b))
        done(2);
}

// The button is switched off after langerLauf and not inside the run, because unlocking the
// controls calls HOLEDATEN, which enables it for any list that is not empty.
void TOOL_WND::PSHDELFINISH()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    langerLauf([this] {
        laeuft_ = true;
        auslagern(context_, groups_, this, wahl(), abbruch_);
    });
    // A period of the last two years cannot be moved out: the button stays off for it.
    if (auslagernZuNeu(wahl()))
        ui_->PSHDELFINISH->setEnabled(false);
}

void TOOL_WND::PSHERGEBNISSE()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    const std::vector<uint32_t> liste = aList_; // a cancel empties aList_ during the run
    // Capturing the local copy by reference is sound because langerLauf finishes the run before
    // this method returns.
    langerLauf([this, &liste] {
        laeuft_ = true;
        protokollOhneErgebnis(context_, this, wahl(), liste, abbruch_);
    });
}

void TOOL_WND::PSHDELZEITRAUM()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    langerLauf([this] {
        laeuft_ = true;
        zeitraeumeLoeschen(context_, this, wahl(), abbruch_);
    });
}

void TOOL_WND::PSHCANCEL()
{
    aList_.clear();
    if (laeuft_) {
        // The run stops before its next record; a second request closes the window once the
        // run has ended, never under it.
        schliessenNachLauf_ = abbruch_.requested();
        // Must stay below the line that asks requested(): the first click finds no request and
        // only stops the run, the second finds one and also marks the window for closing. In the
        // other order the first click would already close it.
        abbruch_.request();
        return;
    }
    abbruch_.reset();
    done(2);
}

// The window lives on this stack frame and is destroyed on return, which is why PSHCANCEL does not
// end the dialog while laeuft_ is set. The result code of the dialog is not used.
void DB_TOOLS(RunContext& context, groups::Services& groups, QWidget* owner)
{
    TOOL_WND w(context, groups, owner);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::tools
