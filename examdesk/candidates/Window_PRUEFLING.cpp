/*
 * Drives the search window for candidates. SETUP turns period, part, trade and search text into a
 * ListenFilter, keeps the rows found in aList_ and shows them over an emptied, locked form. Filter
 * controls lead back to SETUP once unsaved input may be dropped; a refusal puts them back to
 * filter_. Edits of the record mark eingabe_, and PSHSAVE gathers the fields through formular()
 * and rebuilds the list after a successful save. lLoad_ and lTurn_ keep values set by code from
 * counting as typing, while nRecno_ and lNeuRec_ tell whether a stored record, a new one or none
 * is open.
 */
#include "examdesk/candidates/Window_PRUEFLING.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/CandidateListSettings.h"
#include "examdesk/candidates/Listen_Hilfen.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Pruefling_Loeschen.h"
#include "examdesk/candidates/Pruefling_Tabelle.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"
#include "ui_Such_wnd.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace edk::candidates
{

namespace
{
// Background of the fields that can be edited; setFieldEditable() uses the button colour for
// locked ones.
const QColor kGelb(255, 255, 160);

QString winterText(bool winter)
{
    return winter ? QStringLiteral("WINTER [S]") : QStringLiteral("SOMMER [W]");
}

QString teilText(bool part2)
{
    return part2 ? QStringLiteral("Gesellenprüfung Teil 2  [1]")
                 : QStringLiteral("Gesellenprüfung Teil 1  [2]");
}

// Blocks the field's signals while the date is set. Otherwise dateChanged would run
// DATETIMESELECTIONCHANGED, which marks unsaved input or, for DTP3, rebuilds the list.
void setDate(QDateEdit* d, const QDate& date)
{
    const QSignalBlocker b(d);
    datumSetzen(*d, date);
}

// Gate for the save button and for marking most edits: without this right a record can be viewed,
// but the button stays off.
bool rechtKandidaten(const RunContext& context)
{
    return shell::rightGranted(context.RECHTESTRING, shell::Right::Candidates);
}

CandidateListSettings listSettings(RunContext& context, QWidget* owner)
{
    return CandidateListSettings(context, owner);
}
} // namespace

// Wires the controls but loads nothing: the list stays empty until SETUP runs.
SUCH_WND::SUCH_WND(RunContext& context, Neighbours neighbours, QWidget* owner)
    : QDialog(owner), context_(context), neighbours_(std::move(neighbours)),
      ui_(std::make_unique<Ui::Such_wnd>())
{
    ui_->setupUi(this);
    // Fills in the main window's explorer when the caller handed in no opener, so later code can
    // count on one being set.
    if (!neighbours_.openFile)
        neighbours_.openFile = mainWindowExplorer(context_);
    edk::setHelpTopic(this, QStringLiteral("Such"));
    setWindowTitle(QStringLiteral("Datenbank-Suche"));
    setModal(true);
    // Columns (CREATELISTVIEW / CREATELVCOLUMNS): ALPHA and RECNO hidden; widths in characters.
    QTreeWidget* lv = ui_->LISTVIEW1;
    const int widths[] = {0, 6, 5, 16, 5, 4, 4, 4, 10, 20, 0};
    // Average character width plus 3 pixels of room: with an average of 6 pixels the fourth column
    // gets 16 * 9 = 144 pixels.
    const int cw = fontMetrics().averageCharWidth() + 3;
    for (int c = 0; c < 11; ++c) {
        lv->setColumnWidth(c, widths[c] * cw);
        lv->setColumnHidden(c, widths[c] == 0);
    }
    lv->header()->setSectionsClickable(true);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt counts columns from 0, while sortColumn() and the k... column constants count from 1.
    connect(lv->header(), &QHeaderView::sectionClicked, this,
            [this](int logical) { sortColumn(logical + 1); });
    connect(lv, &QTreeWidget::itemClicked, this,
            [this, lv](QTreeWidgetItem* it) { listClick(lv->indexOfTopLevelItem(it)); });
    connect(lv, &QTreeWidget::itemDoubleClicked, this,
            [this, lv](QTreeWidgetItem* it) { listDoubleClick(lv->indexOfTopLevelItem(it)); });
    lv->viewport()->installEventFilter(this);
    lv->installEventFilter(this);

    // textChanged also fires for setText, unlike textEdited, which is why EDITCHANGE needs lLoad_
    // and lTurn_. The search also finds the line edits Qt places inside the date fields, so
    // EDITCHANGE goes by object name.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textChanged, this, [this, e] { EDITCHANGE(e); });
    // Connected after EDITCHANGE, and Qt runs slots in the order of connection: the hint therefore
    // sees the save button as EDITCHANGE has just left it.
    for (int n : {1, 2, 9})
        connect(sle(n), &QLineEdit::textChanged, this, [this] { speichernHinweis(); });
    ui_->PSHSAVE->installEventFilter(this);
    // Lets digits or nothing be typed. A validator does not check setText, so stored values with
    // other characters still show.
    const auto digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    for (int n : {4, 8, 10, 13, 14})
        sle(n)->setValidator(digits);
    // Check boxes and radio buttons share one handler and are told apart by object name; push
    // buttons are connected one by one below. clicked comes from the user only, so setChecked in
    // SETUP does not start a rebuild.
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(b))
            continue;
        connect(b, &QAbstractButton::clicked, this, [this, b] { BUTTONCLICK(b->objectName()); });
    }
    for (QDateEdit* d : findChildren<QDateEdit*>())
        connect(d, &QDateEdit::dateChanged, this,
                [this, d] { DATETIMESELECTIONCHANGED(d->objectName()); });

    const std::pair<QPushButton*, void (SUCH_WND::*)()> buttons[] = {
        {ui_->PSHLIST, &SUCH_WND::PSHLIST},
        {ui_->PSHNEU, &SUCH_WND::PSHNEU},
        {ui_->PSHSAVE, &SUCH_WND::PSHSAVE},
        {ui_->PSHDEL, &SUCH_WND::PSHDEL},
        {ui_->PSHCANCEL, &SUCH_WND::PSHCANCEL},
        {ui_->PSHDELVIEW, &SUCH_WND::PSHDELVIEW},
        {ui_->PSHALLPRUEFLING, &SUCH_WND::PSHALLPRUEFLING},
        {ui_->PSHAUSLAG, &SUCH_WND::PSHAUSLAG},
        {ui_->PSHEMAIL, &SUCH_WND::PSHEMAIL},
        {ui_->PSHDRUCK, &SUCH_WND::PSHDRUCK},
        {ui_->PSHZUSATZ, &SUCH_WND::PSHZUSATZ},
        {ui_->PSHNOTIZ, &SUCH_WND::PSHNOTIZ},
        {ui_->PSHWIEDER, &SUCH_WND::PSHWIEDER},
        {ui_->PSHTOOLS, &SUCH_WND::PSHTOOLS},
        {ui_->PSHIMPORT, &SUCH_WND::PSHIMPORT},
    };
    for (const auto& [button, method] : buttons)
        connect(button, &QPushButton::clicked, this, method);
    // Off until a search text is entered; EDITCHANGE turns it on.
    ui_->PSHLIST->setEnabled(false);
    ui_->TXT500->hide();
    // The capture date's lowest date stands for an empty DATUM: it shows blank and is stored
    // empty.
    ui_->DTP2->setSpecialValueText(QStringLiteral(" "));
    setDate(ui_->DTP2, ui_->DTP2->minimumDate());
    context_.mainWindow().registerChild(this);
}

SUCH_WND::~SUCH_WND() = default;

// Looks the field up by number, so 9 gives "SLE9". A number without a field gives null, and
// callers use the result unchecked: pass only numbers the form has.
QLineEdit* SUCH_WND::sle(int n) const
{
    return findChild<QLineEdit*>(QStringLiteral("SLE%1").arg(n));
}

// A name that is not on the form is passed over silently.
void SUCH_WND::enable(const QString& name, bool on)
{
    if (QWidget* w = findChild<QWidget*>(name))
        w->setEnabled(on);
}

// Shows a date within the range its field allows: birth dates use the limits for birth dates, the
// others start with the year 2000 and reach 1825 days ahead for DTP5 and 3650 days for DTP6.
// Signals are blocked, so showing a date is no edit.
void SUCH_WND::datumZeigen(QDateEdit* feld, const QDate& d)
{
    const QDate today = heute();
    QDate von(2000, 1, 1), bis = today.addDays(feld == ui_->DTP5 ? 1825 : 3650);
    if (feld == ui_->DTP1) {
        von = fruehestesGeburtsdatum();
        bis = spaetestesGeburtsdatum(today);
    }
    const QSignalBlocker still(feld);
    gespeichertZeigen(*feld, d, von, bis);
}

// Sets tick and caption together, since the caption does not follow the box by itself. The box
// must exist.
void SUCH_WND::setSeason(const QString& box, bool winter)
{
    QCheckBox* c = findChild<QCheckBox*>(box);
    const QSignalBlocker b(c);
    c->setChecked(winter);
    c->setText(winterText(winter));
}

// Rebuilds list and form from the arguments, the stored settings and the remembered search text.
// It asks nothing about unsaved input, so callers clear that up first. Returns false when the list
// could not be built.
bool SUCH_WND::SETUP(std::optional<bool> normal, int periodMode, const QString& period, bool part2,
                     bool repeaters)
{
    lModus_ = normal.value_or(false);
    ui_->CHK8->setChecked(part2);
    ui_->CHK8->setText(teilText(part2));
    lSetup_ = false;
    // From here until the list stands, EDITCHANGE neither remembers nor stores what is written
    // into SLE12, SLE13 and SLE14.
    lTurn_ = true;
    using Switch = CandidateListSettings::Switch;
    const CandidateListSettings stored = listSettings(context_, nullptr);
    ui_->CHK12->setChecked(stored.isOn(Switch::OwnTradeAreaOnly));
    ui_->CHK13->setChecked(stored.isOn(Switch::ShowLocked));
    ui_->CHK14->setChecked(stored.isOn(Switch::SortByName));
    // Outside the normal mode the own-trade filter is forced on and locked, whatever the stored
    // setting says.
    if (!lModus_)
        ui_->CHK12->setChecked(true);
    ui_->CHK12->setEnabled(lModus_);
    ui_->CHK9->setChecked(repeaters);
    lAll_ = false;
    // A period is a four-digit year followed by the half-year: "2023WI" gives 2023 and winter. Any
    // other ending counts as summer.
    const QString p = period.isEmpty() ? tables::currentPeriod() : period;
    const int year = p.left(4).toInt();
    setDate(ui_->DTP3, QDate(year, 1, 1));
    setSeason(QStringLiteral("CHK4"), p.right(2) == QLatin1String("WI"));
    // An exclusive group does not let its checked button be unticked, so exclusivity is lifted for
    // the moment; this is how mode 0, with no button ticked, can be shown.
    for (QRadioButton* rb : {ui_->RB1, ui_->RB2, ui_->RB3}) {
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setAutoExclusive(true);
    }
    if (periodMode == 1)
        ui_->RB1->setChecked(true);
    else if (periodMode == 2)
        ui_->RB2->setChecked(true);
    else if (periodMode == 3)
        ui_->RB3->setChecked(true);
    // Only modes 2 and 3 limit the list by period; mode 1 and mode 0 leave the filter empty. The
    // same text goes into the title and into the query.
    const QString filter =
        periodMode == 2 || periodMode == 3 ? zeitraumFilter(periodMode, year, p) : QString();
    setWindowTitle((part2 ? QStringLiteral("Datenbank-Suche nach Prüflingen GP2 ")
                          : QStringLiteral("Datenbank-Suche nach Prüflingen GP1 ")) +
                   filter);
    if (neighbours_.merkwerte)
        ui_->SLE12->setText(neighbours_.merkwerte->SLE12_SUCHTEXT);
    // Empties and locks fields 1 to 11 but leaves the search text in SLE12, which the filter below
    // still reads.
    CLEARSLE(false, true);
    const QDate today = heute();
    ui_->DTP3->setDateRange(today.addDays(-36500), today.addDays(3650));
    sle(13)->setText(stored.numberLength(false));
    sle(14)->setText(stored.numberLength(true));
    ui_->TXT17->setVisible(!lModus_);
    for (const char* b :
         {"PSHNEU", "PSHDELVIEW", "PSHAUSLAG", "PSHTOOLS", "PSHIMPORT", "PSHZUSATZ"})
        enable(QLatin1String(b), false);
    aList_.clear();

    ListenFilter f;
    f.part2 = part2;
    f.nurBeruf = ui_->CHK12->isChecked();
    f.beruf = tables::beruf(context_);
    f.nurWiederholer = repeaters;
    f.gesperrteZeigen = ui_->CHK13->isChecked();
    f.zeitraum = filter;
    f.gruppe = ui_->SLE12->text();
    ListenErgebnis r = listeAufbauen(context_, f);
    // lTurn_ has to be reset on this way out too, or later changes of the search text and the
    // number lengths would be ignored.
    if (!r.ok) {
        lTurn_ = false;
        return false;
    }
    ui_->TXT103->setText(QString::number(r.gesamt));
    aList_ = std::move(r.zeilen);
    if (!aList_.empty()) {
        // Sorting comes before fillView(), because tree rows are matched to aList_ by position.
        if (ui_->CHK14->isChecked())
            sortiereListe(aList_, kName);
        fillView(aList_);
        ui_->LISTVIEW1->setEnabled(true);
        ui_->PSHDRUCK->setEnabled(true);
        scrollList();
    } else {
        // The placeholder goes into the view only. aList_ stays empty, so the count shows 0, and
        // the disabled list keeps the row from being clicked.
        fillView({platzhalterZeile()});
        ui_->LISTVIEW1->setEnabled(false);
        ui_->PSHDRUCK->setEnabled(false);
    }
    ui_->TXT101->setText(QString::number(aList_.size()));
    for (const char* b : {"PSHZUSATZ", "PSHWIEDER", "PSHDEL"})
        enable(QLatin1String(b), false);
    if (lModus_)
        for (const char* b : {"PSHNEU", "PSHDELVIEW", "PSHAUSLAG", "PSHIMPORT"})
            enable(QLatin1String(b), true);
    // Windows of other areas open only once their area has installed them.
    ui_->PSHTOOLS->setEnabled(lModus_ && neighbours_.tools);
    ui_->PSHIMPORT->setEnabled(lModus_ && neighbours_.escape);
    lTurn_ = false;
    eingabe_.clear();
    // The fields are empty: no record is on show, so none can be saved or deleted.
    nRecno_ = 0;
    lNeuRec_ = false;
    ui_->PSHSAVE->setEnabled(false);
    speichernHinweis();
    // Remembers the filters this list was built with; listeNeuAufbauen() returns to them when the
    // user keeps unsaved input.
    filter_ = filterstand();
    // These values describe the record last loaded and are handed to the next save, so they must
    // not outlive it.
    cAvnr_.clear();
    cName_.clear();
    cPrnr_.clear();
    cPrnrG_.clear();
    cTindex_.clear();
    ui_->LISTVIEW1->setFocus();
    return true;
}

// Gives 1 to 3 for RB1 to RB3 and 0 when none is ticked, the same numbers SETUP takes.
int SUCH_WND::periodMode() const
{
    return ui_->RB1->isChecked() ? 1 : ui_->RB2->isChecked() ? 2 : ui_->RB3->isChecked() ? 3 : 0;
}

QString SUCH_WND::listPeriod() const
{
    return zeitraumKennung(ui_->DTP3->date().year(), ui_->CHK4->isChecked());
}

// Rebuilds with the filters as they stand now, once unsaved input is saved or dropped.
void SUCH_WND::PSHLIST()
{
    if (!listeNeuAufbauen())
        return;
    SETUP(lModus_, periodMode(), listPeriod(), ui_->CHK8->isChecked(), ui_->CHK9->isChecked());
}

// Like PSHLIST, except that the filter for repeaters comes from the argument; without one it is
// off, whatever CHK9 shows.
void SUCH_WND::rebuildWithFilters(std::optional<bool> repeaters)
{
    if (!listeNeuAufbauen())
        return;
    SETUP(lModus_, periodMode(), listPeriod(), ui_->CHK8->isChecked(), repeaters.value_or(false));
}

// Returns true when the rebuild may go on. On a refusal the clicked control has already changed,
// so it is set back; otherwise the filters on show would not match the list below them.
bool SUCH_WND::listeNeuAufbauen()
{
    if (eingabeVerwerfen(QStringLiteral("die Liste neu aufbauen")))
        return true;
    setFilterstand(filter_);
    return false;
}

// The values are placed by position, so their order has to match the members of Filterstand. A
// filter added here also belongs in setFilterstand(), or a refusal would not restore it.
SUCH_WND::Filterstand SUCH_WND::filterstand() const
{
    return {periodMode(),
            ui_->DTP3->date(),
            ui_->CHK4->isChecked(),
            ui_->CHK8->isChecked(),
            ui_->CHK9->isChecked(),
            ui_->CHK12->isChecked(),
            ui_->CHK13->isChecked(),
            ui_->CHK14->isChecked()};
}

// Counterpart of filterstand(): writes the filters back with signals blocked, so that restoring
// them does not start another rebuild.
void SUCH_WND::setFilterstand(const Filterstand& f)
{
    setDate(ui_->DTP3, f.jahr);
    setSeason(QStringLiteral("CHK4"), f.winter);
    int n = 1;
    for (QRadioButton* rb : {ui_->RB1, ui_->RB2, ui_->RB3}) {
        const QSignalBlocker still(rb);
        rb->setAutoExclusive(false);
        // n runs from 1 to 3 along with the buttons: modus 2 ticks RB2 only, and modus 0 ticks
        // none.
        rb->setChecked(f.modus == n++);
        rb->setAutoExclusive(true);
    }
    const std::pair<QCheckBox*, bool> boxes[] = {{ui_->CHK9, f.wiederholer},
                                                 {ui_->CHK12, f.eigenerBeruf},
                                                 {ui_->CHK13, f.gesperrte},
                                                 {ui_->CHK14, f.nachName}};
    for (const auto& [box, on] : boxes) {
        const QSignalBlocker still(box);
        box->setChecked(on);
    }
    const QSignalBlocker still(ui_->CHK8);
    ui_->CHK8->setChecked(f.teil2);
    ui_->CHK8->setText(teilText(f.teil2));
}

// Does something only while lSetup_ is set, and clears it first, so one request leads to one
// rebuild. The rebuild uses the default filters, not the ones on show.
void SUCH_WND::SETUPNEU()
{
    if (!lSetup_)
        return;
    lSetup_ = false;
    context_.ui().tone(800, 150);
    SETUP(true);
}

// Replaces the tree rows with the given ones and leaves aList_ alone. Callers that pass other rows
// than aList_ have to bear in mind that clicks are matched by position.
void SUCH_WND::fillView(const std::vector<ListenZeile>& rows)
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    lv->clear();
    QList<QTreeWidgetItem*> items;
    for (const ListenZeile& row : rows) {
        // Takes at most the first 11 values, one for each column; anything a row holds beyond them
        // stays out of the view.
        auto* it = new QTreeWidgetItem(QStringList(row.mid(0, 11)));
        it->setTextAlignment(kPrnr - 1, Qt::AlignRight);
        it->setTextAlignment(kPgrp - 1, Qt::AlignRight);
        for (int c : {kWh, kTeil, kOk})
            it->setTextAlignment(c - 1, Qt::AlignCenter);
        items << it;
    }
    // Adding the rows in one call spares the tree an update for each of them.
    lv->addTopLevelItems(items);
}

// An empty list is ignored, so the rows already on show stay.
void SUCH_WND::FILLLISTVIEW(const std::vector<ListenZeile>& rows)
{
    if (!rows.empty())
        fillView(rows);
}

void SUCH_WND::scrollList()
{
    zeileZeigen(ui_->LISTVIEW1, ui_->CHK10->isChecked());
}

bool SUCH_WND::GPTEIL() const
{
    return ui_->CHK8->isChecked();
}

void SUCH_WND::ZEIGLENARRAY(const QString& recordNumber, long count)
{
    ui_->TXT102->setText(recordNumber);
    ui_->TXT101->setText(QString::number(count));
}

// Shows the marker TXT500 for any length other than 0 and hides it for 0.
void SUCH_WND::MACHROT(int length)
{
    ui_->TXT500->setVisible(length != 0);
}

// Takes the column counted from 1. Below two rows nothing happens, which also keeps the
// placeholder of an empty list in place.
void SUCH_WND::sortColumn(int column)
{
    if (aList_.size() < 2)
        return;
    sortiereListe(aList_, column);
    fillView(aList_);
    scrollList();
}

// Runs after the box or button has already changed, so isChecked() gives the new state.
void SUCH_WND::BUTTONCLICK(const QString& name)
{
    if (name == QLatin1String("RB1") || name == QLatin1String("RB2") ||
        name == QLatin1String("RB3") || name == QLatin1String("CHK9")) {
        PSHLIST();
    } else if (name == QLatin1String("CHK4")) {
        ui_->CHK4->setText(winterText(ui_->CHK4->isChecked()));
        // With the other period choices a changed half-year only gets its new caption; the list is
        // rebuilt under RB3 alone.
        if (ui_->RB3->isChecked())
            PSHLIST();
    } else if (name == QLatin1String("CHK8")) {
        ui_->CHK8->setText(teilText(ui_->CHK8->isChecked()));
        PSHLIST();
    } else if (name == QLatin1String("CHK10")) {
        scrollList();
    } else if (name == QLatin1String("CHK12") || name == QLatin1String("CHK13") ||
               name == QLatin1String("CHK14")) {
        // The question comes before the setting is stored: after a refusal the box is back and the
        // old setting still holds.
        if (!listeNeuAufbauen())
            return;
        using Switch = CandidateListSettings::Switch;
        const Switch setting = name == QLatin1String("CHK12")   ? Switch::OwnTradeAreaOnly
                               : name == QLatin1String("CHK13") ? Switch::ShowLocked
                                                                : Switch::SortByName;
        // Must be stored before the rebuild, because SETUP ticks these three boxes from the stored
        // settings and would otherwise undo the click.
        listSettings(context_, this).set(setting, findChild<QCheckBox*>(name)->isChecked());
        // CHK12 can be clicked only in normal mode, since SETUP locks it otherwise; passing true
        // therefore keeps the mode.
        if (name == QLatin1String("CHK12"))
            SETUP(true);
        else
            PSHLIST();
    } else if (name == QLatin1String("CHK1")) {
        ui_->DTP1->setEnabled(ui_->CHK1->isChecked());
        // The birth date on show is what the save writes once "Eingabe" is ticked: an edit of
        // the record like a date picked.
        if (!lLoad_ && (nRecno_ != 0 || lNeuRec_) && rechtKandidaten(context_)) {
            eingabe_.mark();
            ui_->PSHSAVE->setEnabled(true);
        }
    } else if (name == QLatin1String("CHK5") || name == QLatin1String("CHK6")) {
        QCheckBox* c = findChild<QCheckBox*>(name);
        c->setText(winterText(c->isChecked()));
        (name == QLatin1String("CHK5") ? jahr1Geaendert_ : jahr2Geaendert_) = true;
        if (nRecno_ != 0 && rechtKandidaten(context_)) {
            // A changed half-year is unsaved input like a changed year.
            eingabe_.mark();
            ui_->PSHSAVE->setEnabled(true);
        }
    } else if (name == QLatin1String("CHK3") || name == QLatin1String("CHK7")) {
        const bool t1 = name == QLatin1String("CHK3");
        QLineEdit* number = sle(t1 ? 9 : 11);
        // Proposes a number only for an empty field, so a number typed by hand is kept. It is
        // worked out from the count of listed rows and the number length in SLE13 or SLE14.
        // setText then runs EDITCHANGE, which treats the proposal like typed input.
        if (findChild<QCheckBox*>(name)->isChecked() && number->text().isEmpty())
            number->setText(
                CandidateListSettings::nextNumber(aList_.size(), sle(t1 ? 13 : 14)->text()));
    }
}

void SUCH_WND::DATETIMESELECTIONCHANGED(const QString& name)
{
    if (lLoad_)
        return;
    // The list's year is a filter, not an edit of the record.
    const bool filter = name == QLatin1String("DTP3");
    if (!filter)
        eingabe_.mark();
    // Without a stored record only a birth date picked for a new candidate turns the button on;
    // the other dates wait for the required fields.
    if (!filter && (nRecno_ != 0 || (name == QLatin1String("DTP1") && lNeuRec_)) &&
        rechtKandidaten(context_))
        ui_->PSHSAVE->setEnabled(true);
    // These flags tell the save which dates the user touched. CLEARSLE resets them and formular()
    // hands them on.
    if (name == QLatin1String("DTP1"))
        gebGewaehlt_ = gebGeaendert_ = true;
    if (name == QLatin1String("DTP5"))
        jahr1Geaendert_ = true;
    if (name == QLatin1String("DTP6"))
        jahr2Geaendert_ = true;
    if (name == QLatin1String("DTP3"))
        PSHLIST();
}

void SUCH_WND::EDITCHANGE(QLineEdit* field)
{
    if (lLoad_)
        return;
    // An edit of a record field is unsaved input, whatever the save button may do.
    static const QRegularExpression satzfeld(QStringLiteral("^SLE([1-9]|1[01])$"));
    if (rechtKandidaten(context_) && satzfeld.match(field->objectName()).hasMatch())
        eingabe_.mark();
    // The same three required fields that speichernHinweis() names; a change to either place needs
    // the other.
    if (!sle(1)->text().isEmpty() && !sle(2)->text().isEmpty() && !sle(9)->text().isEmpty()) {
        if (rechtKandidaten(context_))
            ui_->PSHSAVE->setEnabled(true);
    } else {
        ui_->PSHSAVE->setEnabled(false);
    }
    if (lTurn_)
        return;
    const QString name = field->objectName();
    if (name == QLatin1String("SLE12")) {
        // Emptying the text later does not turn the button off again, so the list can still be
        // rebuilt without a search text.
        if (!field->text().isEmpty())
            ui_->PSHLIST->setEnabled(true);
        if (neighbours_.merkwerte)
            neighbours_.merkwerte->SLE12_SUCHTEXT = field->text();
    } else if (name == QLatin1String("SLE13") || name == QLatin1String("SLE14")) {
        // Storing returns the length that now counts, which may differ from the typed one; it is
        // written back with signals blocked, or this method would be called again.
        const QString stored =
            listSettings(context_, this)
                .storeNumberLength(name == QLatin1String("SLE14"), field->text());
        if (stored != field->text()) {
            const QSignalBlocker b(field);
            field->setText(stored);
        }
    }
}

// Makes the field read-only instead of disabling it, so that the text of a locked record can still
// be selected and copied.
void SUCH_WND::setFieldEditable(QLineEdit* e, bool on)
{
    e->setReadOnly(!on);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, on ? kGelb : palette().color(QPalette::Button));
    e->setPalette(p);
}

// Locks or opens the form and, if clear is set, also empties it; without clear the texts in fields
// 1 to 11 and both period dates stay. eingabe_ is not touched, so callers clear it themselves.
void SUCH_WND::CLEARSLE(bool enableFields, bool clear)
{
    ui_->PSHNOTIZ->setEnabled(false);
    ui_->PSHEMAIL->setEnabled(false);
    // The former value is restored afterwards instead of false, because a caller may itself be in
    // the middle of loading.
    const bool turn = lLoad_;
    lLoad_ = true; // emptying the fields is not an edit
    for (int n = 1; n <= 11; ++n) {
        if (clear)
            sle(n)->clear();
        setFieldEditable(sle(n), enableFields);
    }
    lLoad_ = turn;
    ui_->TXT102->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->DTP2, ui_->CHK1, ui_->DTP5, ui_->CHK5,
                                                      ui_->DTP6, ui_->CHK6})
        w->setEnabled(enableFields);
    if (!enableFields) {
        for (QCheckBox* c : {ui_->CHK3, ui_->CHK7}) {
            c->setChecked(false);
            c->setEnabled(false);
        }
        for (QWidget* w : std::initializer_list<QWidget*>{sle(13), sle(14), ui_->PSHZUSATZ})
            w->setEnabled(false);
    }
    // The birth date stays locked even in an open form until CHK1 is ticked, and CHK1 is unticked
    // below to match.
    ui_->DTP1->setEnabled(false);
    datumZeigen(ui_->DTP1, gebDefault());
    if (clear) {
        datumZeigen(ui_->DTP5, QDate());
        datumZeigen(ui_->DTP6, QDate());
    }
    // Reset after the dates have been set, so that the form starts with no date counted as
    // changed.
    gebGewaehlt_ = gebGeaendert_ = jahr1Geaendert_ = jahr2Geaendert_ = false;
    ui_->CHK1->setChecked(false);
}

// Takes a snapshot of the form for the save. The texts go over as typed, without trimming or
// checks.
PrueflingFormular SUCH_WND::formular() const
{
    PrueflingFormular f;
    f.avnr = sle(1)->text();
    f.name = sle(2)->text();
    f.strasse = sle(3)->text();
    f.plz = sle(4)->text();
    f.ort = sle(5)->text();
    f.firma = sle(6)->text();
    f.zusatz = sle(7)->text();
    f.pgrp = sle(8)->text();
    f.pnr = sle(9)->text();
    f.pgrpG = sle(10)->text();
    f.pnrG = sle(11)->text();
    f.stellen1 = sle(13)->text();
    f.stellen2 = sle(14)->text();
    f.gebEingabe = ui_->CHK1->isChecked();
    // A field showing no date still holds one internally, so it is turned into an invalid QDate
    // here.
    f.gebDatum = zeigtKeinDatum(*ui_->DTP1) ? QDate() : ui_->DTP1->date();
    f.gebGewaehlt = gebGewaehlt_;
    f.gebGeaendert = gebGeaendert_;
    // A period field that shows no year names no period to write.
    f.jahr1Geaendert = jahr1Geaendert_ && !zeigtKeinDatum(*ui_->DTP5);
    f.jahr2Geaendert = jahr2Geaendert_ && !zeigtKeinDatum(*ui_->DTP6);
    f.datum = ui_->DTP2->date() == ui_->DTP2->minimumDate() ? QDate() : ui_->DTP2->date();
    // The year is read even from a field that shows none; jahr1Geaendert above is then false. The
    // same goes for the second period.
    f.jahr1 = ui_->DTP5->date().year();
    f.winter1 = ui_->CHK5->isChecked();
    f.auto1 = ui_->CHK3->isChecked();
    f.jahr2 = ui_->DTP6->date().year();
    f.winter2 = ui_->CHK6->isChecked();
    f.auto2 = ui_->CHK7->isChecked();
    return f;
}

// Saves the open record through the free function of the same name. Success rebuilds the list;
// otherwise the input stays in the fields.
void SUCH_WND::PSHSAVE()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    // Off while the save runs, so that a second click cannot start another one.
    ui_->PSHSAVE->setEnabled(false);
    const int mode = periodMode();
    const QString period = listPeriod();
    PrueflingFormular f = formular();
    FormZustand st{lNeuRec_, nRecno_,  cAvnr_,   cName_,    cPrnr_,
                   cPrnrG_,  cTindex_, geladen_, periode1_, periode2_};
    // The qualified name is needed: inside the class, plain PSHSAVE would find this method. st
    // carries the record's identity and its values as loaded, beside the fields in f.
    const SpeicherErgebnis r = candidates::PSHSAVE(context_, neighbours_.groups, this, f, st);
    {
        const bool load = lLoad_;
        // The numbers are written back from f whatever the result. lLoad_ keeps EDITCHANGE from
        // taking them for typing and from touching the button.
        lLoad_ = true;
        sle(1)->setText(f.avnr);
        sle(9)->setText(f.pnr);
        sle(11)->setText(f.pnrG);
        lLoad_ = load;
    }
    if (r.art == SpeicherErgebnis::Gespeichert) {
        geladen_ = r.stand;
        ui_->LISTVIEW1->setEnabled(true);
        SETUP(lModus_, mode, period, ui_->CHK8->isChecked());
        context_.mainWindow().noteDataSaved();
        return;
    }
    // A save refused by a check keeps the input on show: "Speichern" stays at hand for the
    // next try.
    ui_->PSHSAVE->setEnabled(rechtKandidaten(context_));
    if (r.art == SpeicherErgebnis::NichtGespeichert)
        return;
    // For a refusal the result may name the field to correct; the name is looked up like any other
    // control.
    if (!r.fokus.isEmpty())
        if (QWidget* w = findChild<QWidget*>(r.fokus))
            w->setFocus();
}

// Opens an empty form for a new candidate and locks the list until the entry is saved or
// cancelled. PSHNEU itself also stays off until then.
void SUCH_WND::PSHNEU()
{
    if (!eingabeVerwerfen(QStringLiteral("einen neuen Datensatz beginnen")))
        return;
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->PSHNEU, ui_->PSHSAVE, ui_->PSHDEL, ui_->LISTVIEW1,
                                         ui_->PSHZUSATZ, ui_->PSHWIEDER, ui_->PSHEMAIL})
        w->setEnabled(false);
    ui_->LISTVIEW1->clearSelection();
    ui_->LISTVIEW1->setCurrentItem(nullptr);
    // The user's typing has to count from here on; CLEARSLE sets the flag for its own work and
    // returns it to this value.
    lLoad_ = false;
    nRecno_ = 0;
    lNeuRec_ = true;
    cTindex_.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->CHK3, ui_->CHK7, sle(13), sle(14)})
        w->setEnabled(true);
    CLEARSLE(true, true);
    const QDate today = heute();
    datumZeigen(ui_->DTP1, gebDefault());
    setDate(ui_->DTP2, today);
    datumZeigen(ui_->DTP5, today);
    // October to December count as winter, January to September as summer.
    setSeason(QStringLiteral("CHK5"), today.month() > 9);
    // The second period is proposed about a year and a half later: an entry begun in mid-May gets
    // summer for part 1 and, 550 days on, mid-November of the next year and so winter for part 2.
    const QDate t2 = today.addDays(550);
    datumZeigen(ui_->DTP6, t2);
    setSeason(QStringLiteral("CHK6"), t2.month() > 9);
    sle(1)->setFocus();
    // The proposed dates are not the user's input, so leaving the untouched form raises no
    // question about them.
    eingabe_.clear();
    speichernHinweis();
}

// Names the required fields still empty while a record is open and cannot be saved. With only SLE1
// filled it reads "Zum Speichern fehlen: Name, Prüf-Nr. Teil 1"; with one field missing the
// singular is used. Without an open record or the right to save, the hint is blank.
void SUCH_WND::speichernHinweis()
{
    QStringList fehlt;
    if ((lNeuRec_ || nRecno_ != 0) && rechtKandidaten(context_) && !ui_->PSHSAVE->isEnabled()) {
        const std::pair<int, const char*> pflicht[] = {
            {1, "AVNr."}, {2, "Name"}, {9, "Prüf-Nr. Teil 1"}};
        for (const auto& [n, wort] : pflicht)
            if (sle(n)->text().isEmpty())
                fehlt << QString::fromUtf8(wort);
    }
    ui_->TXT_FEHLT->setText(fehlt.isEmpty()
                                ? QString()
                                : (fehlt.size() == 1 ? QStringLiteral("Zum Speichern fehlt: ")
                                                     : QStringLiteral("Zum Speichern fehlen: ")) +
                                      fehlt.join(QStringLiteral(", ")));
}

// Looks at the text fields only and ignores blanks: a field holding just spaces, or a changed
// date, does not count as typed.
bool SUCH_WND::neuerSatzGetippt() const
{
    for (int n = 1; n <= 11; ++n)
        if (!sle(n)->text().trimmed().isEmpty())
            return true;
    return false;
}

// While a new candidate is entered this ends the entry and keeps the window open; a second call
// then closes it. For a stored record it closes once unsaved input may be dropped.
void SUCH_WND::PSHCANCEL()
{
    if (lNeuRec_) {
        // Typed values of the new candidate are dropped only when the user says so.
        if (neuerSatzGetippt()) {
            if (!context_.ui().askAboutUnsavedInput(
                    this, QStringLiteral("Neuer Datensatz"),
                    QStringLiteral("Die Eingaben des neuen Prüflings sind noch nicht gespeichert "
                                   "!\r\nMöchten Sie die Eingaben verwerfen ?"),
                    ui::Reply::No))
                return;
        } else {
            context_.ui().information(
                this, QStringLiteral("Neuer Datensatz"),
                QStringLiteral("Der Erfassungs-Vorgang eines neuen Satzes wurde abgebrochen !"));
        }
        // The dropped candidate's texts go with it: nothing of it stays in the locked form.
        ui_->PSHNEU->setEnabled(true);
        CLEARSLE(false, true);
        ui_->PSHSAVE->setEnabled(false);
        ui_->LISTVIEW1->setEnabled(true);
        eingabe_.clear();
        // Must come before the hint is refreshed: with lNeuRec_ still set, the emptied fields
        // would be listed as missing.
        lNeuRec_ = false;
        speichernHinweis();
        return;
    }
    if (!eingabeVerwerfen())
        return;
    leave();
}

// Hands the open record's number and loaded values to the deletion, and rebuilds the list with the
// filters on show once that reports success.
void SUCH_WND::PSHDEL()
{
    ui_->PSHDEL->setEnabled(false);
    if (loescheSatz(context_, neighbours_.groups, this, nRecno_, cTindex_, cAvnr_))
        SETUP(true, periodMode(), listPeriod(), ui_->CHK8->isChecked(), ui_->CHK9->isChecked());
}

// Works on aList_, the rows the last SETUP let through, not on the whole table. If nothing came of
// it, the list is unchanged and the button is turned on again.
void SUCH_WND::PSHDELVIEW()
{
    ui_->PSHDELVIEW->setEnabled(false);
    if (loescheListe(context_, neighbours_.groups, this, aList_))
        SETUP(true, periodMode(), listPeriod(), ui_->CHK8->isChecked(), ui_->CHK9->isChecked());
    else
        ui_->PSHDELVIEW->setEnabled(true);
}

} // namespace edk::candidates
