// SLEGRP_WND, first part: the window, its controls, opening, the hand-over and closing, the
// entry mode and the task entry with its focus walk. The table files, file commands and printing
// are in Window_SLEGRP_Dateien.cpp.
#include "examdesk/groups/Window_SLEGRP.h"

#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/help/HelpKey.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Zahl.h"
#include "examdesk/groups/SLEMASKE.h"
#include "examdesk/groups/Services.h"
#include "examdesk/groups/Window_ERFMOD.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_SLEGRP_WND.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace edk::groups
{

namespace
{

// One column of the task table. The width counts digit widths of the list's font, and
// CREATELISTVIEW adds two more before it turns the sum into pixels.
struct Spaltendef {
    const char* titel;
    const char* name;
    int breite;
    int ausrichtung; // 1 right, 0 left
};
// The order is a contract: FILLLISTVIEW puts cell c of a row under column c, and the entry code
// uses a field's number as the cell index. P1 to P3 at 1 to 3 and the percentage at 4 therefore
// match SLE1 to SLE4. Moving a column here means moving the cell index too.
const Spaltendef kSpalten[SPALTEN] = {{"Nr.", "NR", 3, 1},     {"P1", "P1", 4, 1},
                                      {"P2", "P2", 4, 1},      {"P3", "P3", 4, 1},
                                      {"%", "PROZ", 5, 1},     {"Summe", "SUMME", 6, 1},
                                      {"P1%", "P1PROZ", 6, 1}, {"P2%", "P2PROZ", 6, 1},
                                      {"P3%", "P3PROZ", 6, 1}, {"Aufgabe", "AUFG", 10, 0}};

void farbe(QLineEdit* e, const QBrush& b)
{
    QPalette p = e->palette();
    p.setBrush(QPalette::Base, b);
    e->setPalette(p);
}

} // namespace

// Without an opener from the caller, folders open through the main window. The fallback captures
// the context by reference, so the context must outlive the dialog.
SLEGRP_WND::SLEGRP_WND(edk::RunContext& context, shell::Merkwerte& merkwerte, QWidget* owner,
                       FolderOpener openFolder)
    : QDialog(owner), context_(context), merkwerte_(merkwerte),
      openFolder_(openFolder ? std::move(openFolder)
                             : FolderOpener([&context](QWidget* o, const QString& folder) {
                                   context.mainWindow().openThroughMainWindow(o, folder);
                               })),
      ui_(new Ui::SLEGRP_WND), owner_(owner)
{
    // This has to run first, because sle(), chk() and txt() find the controls by the object names
    // that the form assigns.
    ui_->setupUi(this);
    setObjectName(QStringLiteral("SLEGRP_WND"));
    edk::setHelpTopic(this, QStringLiteral("Stapel"));
    setModal(true);
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    ui_->PSHOK->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // Builds a validator for up to n digits, owned by the dialog. With n = 3 it takes an empty
    // field, "7" or "100" and refuses a fourth digit.
    auto digits = [this](int n) {
        return new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,%1}").arg(n)), this);
    };
    for (int i = 1; i <= 3; ++i) {
        sle(i)->setValidator(digits(3));
        // The cast is unchecked, so the form must declare SLE1 to SLE3 as SLEMASKE.
        static_cast<SLEMASKE*>(sle(i))->setBesitzer(this, context_, merkwerte_);
    }
    ui_->SLE5->setValidator(digits(2));
    // Takes either decimal sign, so "12,5" and "12.5" both pass. The upper limit of 99 is checked
    // later, when the field is left.
    ui_->SLE4->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,3}([,.]\\d{0,3})?")), this));
    // A task text never holds the field separator of the file.
    ui_->SLE6->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^;]{0,25}")), this));
    for (QLineEdit* e : {ui_->SLE4, ui_->SLE5, ui_->SLE6})
        farbe(e, context_.PINSEL_EINGABE);
    for (QLineEdit* e : {ui_->TXT1, ui_->TXT2, ui_->TXT3, ui_->TXT4, ui_->TXT5, ui_->TXT50})
        farbe(e, context_.PINSEL_FARBE3);
    for (int i = 1; i <= 6; ++i)
        sle(i)->installEventFilter(this);

    QTableWidget* l = ui_->LISTVIEW1;
    l->verticalHeader()->hide();
    l->setAcceptDrops(true);
    l->viewport()->setAcceptDrops(true);
    // Mouse presses and drops on a table view arrive at its viewport, so the filter sits there and
    // not on the table itself.
    l->viewport()->installEventFilter(this);
    ui_->TXT5->installEventFilter(this);
    connect(l, &QTableWidget::cellClicked, this,
            [this](int row, int) { LISTVIEWMOUSEBUTTONDOWN(row); });

    connect(ui_->PSHOK, &QToolButton::clicked, this, [this] { PSHOK(); });
    connect(ui_->PSHCANCEL, &QToolButton::clicked, this, [this] { PSHCANCEL(); });
    connect(ui_->PSHLADE, &QPushButton::clicked, this, [this] { PSHLADE(); });
    connect(ui_->PSHLADELEER, &QPushButton::clicked, this, [this] { PSHLADELEER(); });
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, [this] { PSHSAVE(); });
    connect(ui_->PSHDRUCK, &QPushButton::clicked, this, [this] { PSHDRUCK(); });
    connect(ui_->PSHDRUCKSERIE, &QPushButton::clicked, this, [this] { PSHDRUCKSERIE(); });
    connect(ui_->PSHEXPLORER, &QPushButton::clicked, this, [this] { PSHEXPLORER(); });
    connect(ui_->PSHERFMODUS, &QPushButton::clicked, this, [this] { PSHERFMODUS(); });
    connect(ui_->PSHTEXT, &QPushButton::clicked, this, [this] { PSHTEXT(); });
    connect(ui_->PSHAUTO, &QPushButton::clicked, this, [this] { PSHAUTO(); });
    connect(ui_->PSHRECHNE, &QPushButton::clicked, this, [this] { PSHRECHNE(); });
    connect(ui_->PSHRESET, &QPushButton::clicked, this, [this] { PSHRESET(); });
    // The signal is clicked and not toggled: setChecked() does not emit it, so SETUP and
    // BUTTONCLICK can set boxes without starting BUTTONCLICK again.
    for (int i = 1; i <= 6; ++i)
        connect(chk(i), &QCheckBox::clicked, this, [this, i] { BUTTONCLICK(chk(i)); });

    // The fields start closed because there is no row to write to yet. SLE5, the task count, stays
    // open, as leaving it can create the table.
    for (int i = 1; i <= 4; ++i)
        feldOffen(sle(i), false);
    ui_->SLE6->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->PSHRECHNE, ui_->PSHOK, ui_->PSHSAVE,
                                                      ui_->PSHDRUCK, ui_->PSHTEXT, ui_->PSHRESET,
                                                      ui_->PSHAUTO, ui_->PSHDRUCKSERIE})
        w->setEnabled(false);
}

SLEGRP_WND::~SLEGRP_WND() = default;

// Returns null when no child has that name. Callers use the result unchecked, so n must be within
// 1 to 6.
QLineEdit* SLEGRP_WND::sle(int n) const
{
    return findChild<QLineEdit*>(QStringLiteral("SLE%1").arg(n));
}

QCheckBox* SLEGRP_WND::chk(int n) const
{
    return findChild<QCheckBox*>(QStringLiteral("CHK%1").arg(n));
}

QLineEdit* SLEGRP_WND::txt(int n) const
{
    return findChild<QLineEdit*>(QStringLiteral("TXT%1").arg(n));
}

QTableWidget* SLEGRP_WND::liste() const
{
    return ui_->LISTVIEW1;
}

QPushButton* SLEGRP_WND::button(const char* name) const
{
    return findChild<QPushButton*>(QLatin1String(name));
}

QToolButton* SLEGRP_WND::okButton() const
{
    return ui_->PSHOK;
}

AufgabentabelleErfassung* SLEGRP_WND::erfassung() const
{
    return seite_ ? seite_->ERFASSUNGSFENSTER() : nullptr;
}

// Maps the field name to a table row by what follows its first three characters. "SLE7" gives "7",
// found at index 2, so row 3. A name not in the list gives -1 + 1 = 0, which callers treat as no
// known row; "Test" is such a name.
int SLEGRP_WND::zeilenNummer() const
{
    static const QStringList kFelder = {QStringLiteral("1"), QStringLiteral("4"),
                                        QStringLiteral("7"), QStringLiteral("10"),
                                        QStringLiteral("13")};
    return static_cast<int>(kFelder.indexOf(cSleName_.mid(3))) + 1;
}

QString SLEGRP_WND::bezeichnung() const
{
    return seite_ ? zelltext(seite_->GRUPPE(), zeilenNummer(), 2) : QString();
}

QString SLEGRP_WND::zeitraumTitel() const
{
    AufgabentabelleErfassung* e = erfassung();
    return e ? e->ZEITRAUM() : QString();
}

// Prepares the window before it is shown. The field name and page are stored first, since the
// title, the period and the row number are derived from them. A null page, or one that is not an
// AufgabentabelleSeite, leaves seite_ null and selects the mode without a page. The result is true
// on both paths.
bool SLEGRP_WND::SETUP(QWidget* page, const QString& fieldName)
{
    cSleName_ = fieldName;
    nItem_ = 0;
    seite_ = dynamic_cast<AufgabentabelleSeite*>(page);

    const int zeile = zeilenNummer();
    setWindowTitle(QStringLiteral("Stapelerfassung zu ") +
                   (zeile > 0 ? QStringLiteral("Zeile %1").arg(zeile)
                              : QStringLiteral("unbekannter Anforderung")) +
                   QStringLiteral(" aus ") +
                   (seite_ ? seite_->seitenTitel() : QStringLiteral("unbekanntem Prüfungsteil")));
    TABPATHCONTROL(context_, ZEITRAUM().mid(2, 4));

    for (int i = 1; i <= 3; ++i)
        txt(i)->clear();
    eingabe_.clear();
    for (int i = 1; i <= 3; ++i)
        chk(i)->setChecked(true);
    chk(4)->setChecked(false);
    chk(5)->setChecked(true);
    // Matches the three point boxes just ticked: cSle_ lists the numbers of the fields in the
    // focus walk, and its last digit names the field that completes a row.
    cSle_ = QStringLiteral("123");
    lOk_ = false;
    ui_->TXT50->setText(context_.settings().ErfassModus);
    chk(6)->setChecked(merkwerte_.CHK6_MERKER);

    // Without a page there is no row to load for, so loading, saving and the point boxes are
    // locked, while serial printing and box 6 are opened.
    if (!seite_) {
        chk(5)->setChecked(false);
        chk(5)->setEnabled(false);
        ui_->PSHSAVE->setEnabled(false);
        ui_->PSHRECHNE->setEnabled(false);
        ui_->PSHLADE->setEnabled(false);
        for (int i = 1; i <= 3; ++i) {
            chk(i)->setChecked(false);
            chk(i)->setEnabled(false);
        }
        ui_->SLE5->setEnabled(false);
        ui_->PSHDRUCKSERIE->setEnabled(true);
        chk(6)->setEnabled(true);
        ui_->PSHERFMODUS->setEnabled(false);
    } else {
        chk(6)->setEnabled(false);
        // Loads a table straight away only for a known row; TESTNAME decides between the
        // candidate's own table and the empty master.
        if (zeile > 0) {
            if (TESTNAME())
                PSHLADE();
            else
                PSHLADELEER();
        }
        // The master was read without points; the candidate's table opens to be captured with
        // all its data, so that a save keeps the points entered.
        chk(5)->setChecked(true);
        // Whatever the loading marked is not user input. Without this, closing the window
        // untouched could bring up the question about unsaved rows.
        eingabe_.clear();
    }
    return true;
}

// ---- hand-over and closing --------------------------------------------------------------------

bool SLEGRP_WND::PSHOK(bool stay)
{
    // A refused hand-over keeps the task table open for its points to be mended.
    auto* page = dynamic_cast<AufgabentabelleSeite*>(owner_.data());
    // The page is taken from the owner, and the values come from the last RECHNE, which also
    // decides whether the OK button can be pressed.
    if (page && !page->SLEUPDATE(cSleName_, uebergabeWerte(summen_)))
        return false;
    // The return value tells whether values were handed over, not whether the window closed.
    // Without a page the result is false although the window may close, and with unsaved rows it
    // can be true while the window stays open.
    const bool uebergeben = page != nullptr;
    if (stay)
        return uebergeben;
    // The hand-over is already done at this point, so a true result of WARNSAVE keeps only the
    // window open and does not take the values back.
    if (eingabe_.pending() && WARNSAVE())
        return uebergeben;
    accept();
    return uebergeben;
}

void SLEGRP_WND::PSHCANCEL()
{
    if (eingabe_.pending() && WARNSAVE())
        return;
    merkwerte_.CHK6_MERKER = true;
    // The base class is named explicitly because reject() is overridden to call PSHCANCEL; a plain
    // call would recurse without end.
    QDialog::reject();
}

// Qt sends Escape and the title bar's close button here, so both get the same question about
// unsaved input as the cancel button.
void SLEGRP_WND::reject()
{
    PSHCANCEL();
}

// Closes without asking about unsaved input and leaves CHK6_MERKER as it is, unlike PSHCANCEL.
void SLEGRP_WND::schliessen()
{
    QDialog::reject();
}

// ---- entry mode
// ----------------------------------------------------------------------------------

void SLEGRP_WND::PSHERFMODUS()
{
    erfassungsmodusWaehlen(context_, this);
    // The setting is read again after the choice, and SETERFMODUS reads it as well, so the chooser
    // must run before both.
    ui_->TXT50->setText(context_.settings().ErfassModus);
    SETERFMODUS();
    if (AufgabentabelleErfassung* e = erfassung())
        e->UPDATEERFMODUS();
    sle(1)->setFocus();
}

// Narrows the point fields to the entry mode and rebuilds cSle_ to match. Mode "1" walks field 1
// alone, mode "2" fields 1 and, if ticked, 3, and mode "3" the ticked fields. Mode "2" with box 3
// ticked gives "13", so leaving SLE3 completes the row. Modes "1" and "2" do not open field 1
// themselves; DATEN2SLE does that through SETSLE beforehand. Another mode value changes nothing.
void SLEGRP_WND::SETERFMODUS()
{
    const QString mode = context_.settings().ErfassModus;
    if (mode == QLatin1String("1")) {
        chk(2)->setEnabled(false);
        chk(3)->setEnabled(false);
        feldOffen(sle(2), false);
        feldOffen(sle(3), false);
        cSle_ = QStringLiteral("1");
    } else if (mode == QLatin1String("2")) {
        chk(2)->setEnabled(false);
        chk(3)->setEnabled(true);
        feldOffen(sle(2), false);
        cSle_ = QStringLiteral("1");
        if (chk(3)->isChecked()) {
            feldOffen(sle(3), true);
            cSle_ += QLatin1Char('3');
        }
    } else if (mode == QLatin1String("3")) {
        cSle_.clear();
        for (int n = 1; n <= 3; ++n) {
            chk(n)->setEnabled(true);
            if (chk(n)->isChecked()) {
                feldOffen(sle(n), true);
                cSle_ += QString::number(n);
            }
        }
    }
}

// ---- task entry
// -----------------------------------------------------------------------------------

void SLEGRP_WND::feldOffen(QLineEdit* e, bool open)
{
    // Colour and state change together, so that a closed field takes on the button colour and does
    // not look ready for input.
    farbe(e, open ? context_.PINSEL_EINGABE : palette().button());
    e->setEnabled(open);
}

void SLEGRP_WND::CREATELISTVIEW()
{
    // The columns are built once per window; later calls return here.
    if (spaltenAngelegt_)
        return;
    spaltenAngelegt_ = true;
    QTableWidget* l = ui_->LISTVIEW1;
    l->setColumnCount(SPALTEN);
    const QFontMetrics fm = l->fontMetrics();
    const int zeichen = fm.horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < SPALTEN; ++c) {
        const QString titel = QString::fromUtf8(kSpalten[c].titel);
        auto* kopf = new QTableWidgetItem(titel);
        kopf->setData(Qt::UserRole, QLatin1String(kSpalten[c].name));
        l->setHorizontalHeaderItem(c, kopf);
        // The wider of column content and title wins. With digits 7 pixels wide, "Nr." gets at
        // least (3 + 2) * 7 = 35 pixels, or its title width plus 14 if that is more.
        l->setColumnWidth(c, std::max((kSpalten[c].breite + 2) * zeichen,
                                      fm.horizontalAdvance(titel) + 2 * zeichen));
    }
    l->verticalHeader()->setDefaultSectionSize(fm.height() + 6);
    l->horizontalHeader()->setStretchLastSection(true);
}

// Rebuilds the grid from alist_. An empty table returns early and leaves the old rows on screen,
// which is why PSHRESET sets the row count to 0 itself.
void SLEGRP_WND::FILLLISTVIEW()
{
    if (alist_.empty())
        return;
    QTableWidget* l = ui_->LISTVIEW1;
    // Going through zero rows deletes the old items and drops the selection, so RECHNE selects the
    // current row again afterwards.
    l->setRowCount(0);
    l->setRowCount(static_cast<int>(alist_.size()));
    for (int r = 0; r < static_cast<int>(alist_.size()); ++r)
        for (int c = 0; c < SPALTEN; ++c) {
            auto* item = new QTableWidgetItem(alist_[r][c]);
            item->setTextAlignment(kSpalten[c].ausrichtung == 1 ? Qt::AlignRight | Qt::AlignVCenter
                                                                : Qt::AlignLeft | Qt::AlignVCenter);
            l->setItem(r, c, item);
        }
}

// Takes the row number counted from 1, like nItem_. Numbers outside the table are ignored, so
// nItem_ = 0 selects nothing.
void SLEGRP_WND::waehleZeile(int n)
{
    if (n >= 1 && n <= ui_->LISTVIEW1->rowCount())
        ui_->LISTVIEW1->selectRow(n - 1);
}

void SLEGRP_WND::SETSLE(bool open)
{
    if (!open) {
        for (int i = 1; i <= 4; ++i) {
            feldOffen(sle(i), false);
            sle(i)->clear();
        }
        // With cSle_ empty, EDITFOCUSCHANGE finds no last field and cannot store a row from closed
        // fields.
        cSle_.clear();
        return;
    }
    cSle_.clear();
    // Field 4 joins the walk only while its box is ticked. With boxes 1 and 3 ticked the loop
    // opens SLE1 and SLE3, cSle_ becomes "13" and the focus goes to SLE1.
    const int bis = chk(4)->isChecked() ? 4 : 3;
    for (int i = 1; i <= bis; ++i)
        if (chk(i)->isChecked()) {
            feldOffen(sle(i), true);
            cSle_ += QString::number(i);
        }
    if (!cSle_.isEmpty())
        sle(cSle_.left(1).toInt())->setFocus();
}

void SLEGRP_WND::GOFOCUS()
{
    if (cSle_.isEmpty())
        return;
    QLineEdit* e = sle(cSle_.left(1).toInt());
    e->setFocus();
    e->selectAll();
    // With a single field in the walk its starting text is kept, so that leaving it unchanged does
    // not store the row and move on: "12" left as "12" stays put, "13" is computed.
    if (cSle_.size() == 1)
        cString_ = e->text();
}

// Loads the current row into the entry fields. SETSLE opens the ticked fields first and
// SETERFMODUS then narrows them, so cSle_ is final before GOFOCUS reads it. A row number outside
// the table does nothing.
void SLEGRP_WND::DATEN2SLE()
{
    if (nItem_ < 1 || nItem_ > static_cast<int>(alist_.size()))
        return;
    const Zeile& z = alist_[nItem_ - 1];
    SETSLE(true);
    if (chk(4)->isChecked())
        sle(4)->setText(z[PROZ]);
    else if (seite_)
        SETERFMODUS();
    for (int i = 1; i <= 3; ++i)
        sle(i)->setText(z[i]);
    ui_->SLE6->setText(z[AUFG]);
    ui_->SLE6->setEnabled(true);
    GOFOCUS();
}

void SLEGRP_WND::SLE2DATEN()
{
    if (nItem_ < 1 || nItem_ > static_cast<int>(alist_.size()))
        return;
    // The test is for ticked, not for open. In mode "1" boxes 2 and 3 are locked but can stay
    // ticked, so the copies that EDITFOCUSCHANGE put into SLE2 and SLE3 reach the row too. Cells
    // of unticked boxes keep their value.
    for (int i = 1; i <= 4; ++i)
        if (chk(i)->isChecked())
            alist_[nItem_ - 1][i] = sle(i)->text();
    eingabe_.mark();
}

// Recomputes the results from alist_ and brings the display and the buttons into line with them.
// The free function needs its namespace, since this method hides it by name.
void SLEGRP_WND::RECHNE()
{
    summen_ = groups::RECHNE(alist_);
    lOk_ = summen_.lok;
    txt(1)->setText(summen_.t1);
    txt(2)->setText(summen_.t2);
    txt(3)->setText(summen_.t3);
    txt(4)->setText(summen_.w);
    farbe(txt(4), summen_.band ? context_.PINSEL_WEISS : context_.PINSEL_ORANGE);
    ui_->PSHOK->setEnabled(summen_.uebergabe());
    ui_->PSHDRUCK->setEnabled(true);
    FILLLISTVIEW();
    const bool zeilen = !alist_.empty();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->PSHTEXT, ui_->PSHRESET, ui_->PSHAUTO, ui_->PSHRECHNE})
        w->setEnabled(zeilen);
    waehleZeile(nItem_);
}

void SLEGRP_WND::NAECHSTERITEM()
{
    // nItem_ counts from 1, so in a table of five rows row 4 leads to row 5, and the next call
    // sounds the tone and moves the focus to saving.
    if (nItem_ < ui_->LISTVIEW1->rowCount()) {
        ++nItem_;
        waehleZeile(nItem_);
        DATEN2SLE();
        return;
    }
    context_.ui().tone(400, 111);
    ui_->PSHSAVE->setFocus();
}

// The order matters: NAECHSTERITEM overwrites the entry fields with the next row, so the typed
// values must be in alist_ before that.
void SLEGRP_WND::PSHRECHNE()
{
    SLE2DATEN();
    RECHNE();
    NAECHSTERITEM();
}

// Tells whether replacing the table would lose input. Text still in an open field counts even when
// nothing is marked as pending: a row holding "12" with "13" in SLE1 gives true.
bool SLEGRP_WND::getippteWerte() const
{
    // Points as they were loaded or saved are in their file: only changed ones count.
    if (eingabe_.pending() && hatPunkte(alist_))
        return true;
    // Values in the entry fields that are not in their row yet.
    if (nItem_ >= 1 && nItem_ <= static_cast<int>(alist_.size()))
        for (int i = 1; i <= 4; ++i)
            if (sle(i)->isEnabled() && sle(i)->text() != alist_[nItem_ - 1][i])
                return true;
    // Weights and task texts typed since the table was read or made.
    return eingabe_.pending() && std::any_of(alist_.begin(), alist_.end(), [](const Zeile& z) {
               return !z[PROZ].isEmpty() || !z[AUFG].isEmpty();
           });
}

void SLEGRP_WND::PSHRESET()
{
    // Typed values go only on a "Ja" to the question that says so; the emptied window then
    // holds nothing to save.
    if (getippteWerte()) {
        // Input still in the entry fields is not marked in eingabe_, so a separate marked object
        // carries the question. If the user declines, eingabe_ keeps its own state.
        UnsavedInput frage;
        frage.mark();
        if (!frage.dropAsked(context_, this, QStringLiteral("die Tabelle löschen")))
            return;
    }
    eingabe_.clear();
    alist_.clear();
    nItem_ = 0;
    ui_->LISTVIEW1->setRowCount(0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->PSHRESET, ui_->PSHTEXT, ui_->PSHAUTO, ui_->PSHDRUCK,
                                         ui_->PSHRECHNE, ui_->PSHSAVE, ui_->PSHOK})
        w->setEnabled(false);
    // No results stand without a table.
    summen_ = Summen{};
    lOk_ = false;
    // TXT5 has to be empty as well, because EDITFOCUSCHANGE creates a table from SLE5 only while
    // it is.
    for (int i = 1; i <= 5; ++i)
        txt(i)->clear();
    SETSLE(false);
    ui_->SLE6->clear();
    ui_->SLE6->setEnabled(false);
    ui_->SLE5->setEnabled(true);
    ui_->SLE5->clear();
    ui_->SLE5->setFocus();
}

void SLEGRP_WND::LISTVIEWMOUSEBUTTONDOWN(int row)
{
    if (row < 0)
        return;
    nItem_ = row + 1;
    DATEN2SLE();
}

// Handles a field that was left, chosen by the number at the end of its name. A refused value
// clears the field, brings the focus back and returns before the row can be stored.
void SLEGRP_WND::EDITFOCUSCHANGE(QLineEdit* field)
{
    const QString name = field->objectName();
    const int n = name.mid(3).toInt();
    if (n >= 1 && n <= 3) {
        // Stored before the check, so a value that MAXCONTROL turns down is remembered too.
        merkwerte_.LETZTER_WERT = field->text();
        if (MAXCONTROL(context_, field->text())) {
            field->clear();
            field->setFocus();
            return;
        }
        if (n == 1) {
            // The closed fields follow field 1: mode "2" copies it into field 2, mode "1" into 2
            // and 3. This must happen before PSHRECHNE below, which takes the row's values from
            // the fields.
            const QString mode = context_.settings().ErfassModus;
            if (mode == QLatin1String("2")) {
                sle(2)->setText(field->text());
            } else if (mode == QLatin1String("1")) {
                sle(2)->setText(field->text());
                sle(3)->setText(field->text());
                context_.ui().processEvents();
            }
        }
    } else if (n == 4) {
        merkwerte_.LETZTER_WERT = field->text();
        // "99" passes and "100" is cleared.
        if (toDouble(field->text()) > 99) {
            field->clear();
            field->setFocus();
            return;
        }
    } else if (n == 5) {
        const int anzahl = static_cast<int>(toDouble(field->text()));
        if (anzahl <= 0 || !ui_->TXT5->text().isEmpty())
            return;
        // The rows stay unless the count changed; typed values (points in the rows or still in
        // the entry fields, weights and texts not saved) are replaced only on a Yes.
        if (anzahl == static_cast<int>(alist_.size()))
            return;
        if (getippteWerte() &&
            !context_.ui().askAboutUnsavedInput(
                this, QStringLiteral("Hinweis"),
                (hatPunkte(alist_)
                     ? QStringLiteral("Die Tabelle enthält bereits erfasste Punkte.")
                     : QStringLiteral("Die Tabelle enthält Eingaben, die nicht gespeichert "
                                      "sind.")) +
                    kCrLf + QStringLiteral("Soll eine neue Tabelle mit ") +
                    QString::number(anzahl) + QStringLiteral(" Aufgaben erzeugt werden ?"),
                ui::Reply::No)) {
            // The table was kept, so the field goes back to the real number of rows.
            field->setText(QString::number(alist_.size()));
            return;
        }
        TABELLECREATE(nullptr);
        return;
    }
    // Only leaving the last field of the walk with text other than cString_ completes a row. With
    // cSle_ = "13", leaving SLE1 does nothing here, while SLE3 stores, computes and moves on.
    if (!cSle_.isEmpty() && name.endsWith(cSle_.right(1)) && n >= 1 && n <= 4 &&
        field->text() != cString_) {
        PSHRECHNE();
        chk(5)->setChecked(true);
        context_.ui().processEvents();
    }
}

// Switches between entering points and percentages. Boxes 5 and 6 do not touch the entry fields
// and return early.
void SLEGRP_WND::BUTTONCLICK(QCheckBox* box)
{
    if (box == chk(6)) {
        merkwerte_.CHK6_MERKER = box->isChecked();
        return;
    }
    if (box == chk(5))
        return;
    if (box == chk(4) && !box->isChecked()) {
        sle(4)->clear();
        feldOffen(sle(4), false);
        for (int i = 1; i <= 3; ++i) {
            chk(i)->setChecked(true);
            chk(i)->setEnabled(true);
        }
        if (seite_)
            SETERFMODUS();
        SETSLE(true);
        return;
    }
    // Percentages and points exclude each other: ticking box 4 unticks and locks the point boxes,
    // so SLE2DATEN writes only the percentage and leaves the stored points alone.
    if (box == chk(4))
        for (int i = 1; i <= 3; ++i) {
            chk(i)->setChecked(false);
            chk(i)->setEnabled(false);
        }
    // Everything is closed first because SETSLE(true) opens ticked fields but does not close
    // unticked ones. Without a current row the fields stay closed.
    SETSLE(false);
    if (nItem_ == 0)
        return;
    SETSLE(true);
    context_.ui().processEvents();
    // Row 1 becomes current and is shown, so that leaving its fields stores its own values.
    nItem_ = 1;
    waehleZeile(1);
    DATEN2SLE();
}

bool SLEGRP_WND::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (edit && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Return acts like Tab. Moving the focus triggers the FocusOut case below, and
            // swallowing the key keeps it from pressing a default button of the dialog.
            focusNextChild();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The handler runs once the focus has arrived at its new field, as it moves the focus
        // itself.
        if (edit && edit != ui_->TXT5 && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && isVisible()) {
            // The field or the window may be gone by the time the queued call runs, hence the
            // guarded pointer and the second visibility check.
            QPointer<QLineEdit> field(edit);
            QMetaObject::invokeMethod(
                this,
                [this, field] {
                    if (field && isVisible())
                        EDITFOCUSCHANGE(field);
                },
                Qt::QueuedConnection);
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // A press beside the rows of a filled table is swallowed after the message, so the table
        // does not react to it.
        if (watched == ui_->LISTVIEW1->viewport() && ui_->LISTVIEW1->rowCount() > 0 &&
            !ui_->LISTVIEW1->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            context_.ui().information(this, QStringLiteral("Hinweis"),
                                      QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* d = static_cast<QDropEvent*>(event);
        if (d->mimeData()->hasUrls()) {
            d->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(event);
        QStringList files;
        // Links that do not point to a local file are skipped, so the list can reach DROP empty.
        for (const QUrl& u : d->mimeData()->urls())
            if (u.isLocalFile())
                files << u.toLocalFile();
        d->acceptProposedAction();
        // The drop is taken once the drag has ended: loading it may ask about unsaved rows, and
        // the program the file came from waits for the drop's end.
        QPointer<QWidget> target(qobject_cast<QWidget*>(watched));
        QMetaObject::invokeMethod(
            this,
            [this, target, files] {
                if (target)
                    DROP(target, files);
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Opens the window on its own, without a task page. "Test" matches no row, so SETUP loads nothing.
// The window lives on the stack, and exec keeps the call here until it is closed.
void DRUCKTABELLE(edk::RunContext& context, shell::Merkwerte& merkwerte, QWidget* shell,
                  const QString& rights, const FolderOpener& openFolder)
{
    if (!shell::requireRight(context, shell, rights, 28788))
        return;
    SLEGRP_WND window(context, merkwerte, shell, openFolder);
    if (window.SETUP(nullptr, QStringLiteral("Test")))
        context.ui().exec(window);
}

} // namespace edk::groups
