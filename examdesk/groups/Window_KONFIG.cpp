// KONFIG_WND, first part: the window, its controls and buttons, the save and the files it
// writes. What the fields hold (the choice of period, part and trade area, and its load) is in
// Window_KONFIG_Laden.cpp.
#include "examdesk/groups/Window_KONFIG.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/foundation/help/HelpKey.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/PrintSettings.h"
#include "common/grading/Wichtung.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_DBF_Kopf.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Wichtung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/groups/DefaultGroups.h"
#include "examdesk/groups/GroupFileImport.h"
#include "examdesk/groups/GroupListExport.h"
#include "examdesk/groups/WeightingTableFolder.h"
#include "examdesk/groups/Wichtung_Eingabe.h"
#include "platform/printkit/kit.h"
#include "platform/ui/ui.h"
#include "ui_Konfig_wnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>

namespace edk::groups
{

namespace
{

// Backgrounds of the window's own: editable fields and the value texts.
const QColor kFeldFarbe(255, 255, 232);
const QColor kWertFarbe(226, 236, 250);

// Name of the field whose text a control holds, without the "SLE" prefix; 0 for another name.
int fieldNumber(const QString& name)
{
    // "SLE18" gives 18. Callers take 0 as "not an input field", so no field may carry that number.
    return name.startsWith(QLatin1String("SLE")) ? static_cast<int>(toDouble(name.mid(3))) : 0;
}

// Stands in for the shell's structure window when there is none. It writes one line per field with
// name, type letter, length and decimals.
void showStructure(edk::RunContext& context, QWidget* owner, const QString& file)
{
    ui::Ui& ui = context.ui();
    tables::Structure s;
    if (!tables::readStructure(context, file, s, false)) {
        ui.error(owner, QStringLiteral("Datei-Info"),
                 file + kCrLf + QStringLiteral("ist nicht vorhanden !"));
        return;
    }
    QString text =
        file + kCrLf + QStringLiteral("Anzahl Felder: ") + QString::number(s.size()) + kCrLf;
    for (const tables::StructField& f : s)
        text += f.name + QLatin1Char(' ') + QLatin1Char(f.type) + QLatin1Char(' ') +
                QString::number(f.length) + QLatin1Char(' ') + QString::number(f.decimals) + kCrLf;
    ui.information(owner, QStringLiteral("Datei-Info"), text);
}

// The window as it shows, on one page of the run's page set-up between its margins, through the
// print dialog like every other print (a printer or a file).
void printPicture(edk::RunContext& context, QWidget* window)
{
    auto doc = std::make_shared<edk::AUSGABE>(context, QStringLiteral("Gruppenkonfiguration"));
    // A refusal by the dialog or by the start of the document ends the print before a page is
    // begun.
    if (!doc->DOC_DRUCKER_DIALOG(window, 1022, nullptr) || !doc->DOC_DRUCKEN_TRUE())
        return;
    const edk::PrintSettings ps = edk::printSettings(context);
    doc->DOC_SEITEN_MODUS();
    edk::beginListPage(*doc, ps);
    const QImage picture = window->grab().toImage();
    // The picture is fitted to the usable page without distortion, and a small window is enlarged
    // as well. A window of 1000 x 800 on a page of 700 x 1000 becomes 700 x 560.
    const QSize size =
        picture.size().scaled(QSize(ps.usableWidth(), ps.usableHeight()), Qt::KeepAspectRatio);
    // The bitmap is a handle that this function has to delete itself. It does so before the
    // document is processed, which relies on the drawing call having finished with it.
    const std::uint32_t bild = printkit::createBitmap(picture);
    doc->GDI_BITMAP_BLT(0, 0, size.width(), size.height(), bild);
    printkit::deleteBitmap(bild);
    doc->DOC_VERARBEITEN();
}

} // namespace

// ---------------------------------------------------------------------------------------------

KONFIG_WND::KONFIG_WND(edk::RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(new Ui::Konfig_wnd)
{
    // Creates the controls; the searches by type and by name below find nothing before this.
    ui_->setupUi(this);
    setObjectName(QStringLiteral("Konfig_wnd"));
    setWindowTitle(QStringLiteral("Konfiguration der Gruppen"));
    setModal(true);

    QPalette fieldPalette = palette();
    fieldPalette.setColor(QPalette::Base, kFeldFarbe);
    // The search also returns line edits without a field number, such as the inner editor of the
    // date picker. They are skipped, so they keep their look and do not count as input.
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        if (fieldNumber(e->objectName()) == 0)
            continue;
        e->setPalette(fieldPalette);
        e->setAutoFillBackground(true);
        e->installEventFilter(this);
        // textChanged fires for texts set by the program too. Loading therefore has to raise
        // lLoad_, or filling the fields would count as an edit.
        connect(e, &QLineEdit::textChanged, this, [this] { EDITCHANGE(); });
    }
    // The labels are used without a null check, so the form must contain all six names.
    for (const char* name : {"TXT101", "TXT102", "TXT103", "TXT104", "TXT105", "TXT106"}) {
        auto* l = findChild<QLabel*>(QLatin1String(name));
        QPalette p = l->palette();
        p.setColor(QPalette::Window, kWertFarbe);
        l->setPalette(p);
        l->setAutoFillBackground(true);
    }
    // Numbers only in the weight fields (digits only in the talk phases, the Fachgespräch and
    // the part weight): the entry that values taken over from a file pass as well.
    for (int n = 1; n <= 100; ++n)
        if (const std::optional<QRegularExpression> eingabe = gewichtsEingabe(n); eingabe && sle(n))
            sle(n)->setValidator(new QRegularExpressionValidator(*eingabe, sle(n)));
    // With the filter on the check boxes, Return and the arrow keys move the focus from them just
    // as from the fields.
    ui_->CHK1->installEventFilter(this);
    ui_->CHK2->installEventFilter(this);

    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &KONFIG_WND::PSHCANCEL);
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, &KONFIG_WND::PSHSAVE);
    connect(ui_->PSHHOLE, &QPushButton::clicked, this, &KONFIG_WND::PSHHOLE);
    connect(ui_->PSHCLEAR, &QPushButton::clicked, this, &KONFIG_WND::PSHCLEAR);
    connect(ui_->PSHDRUCK, &QPushButton::clicked, this, &KONFIG_WND::PSHDRUCK);
    connect(ui_->PSHSTANDARD, &QPushButton::clicked, this, &KONFIG_WND::PSHSTANDARD);
    connect(ui_->PSHINFO, &QPushButton::clicked, this, &KONFIG_WND::PSHINFO);
    connect(ui_->PSHKONFIGLISTE, &QPushButton::clicked, this, &KONFIG_WND::PSHKONFIGLISTE);
    connect(ui_->PSHBERUF, &QPushButton::clicked, this, &KONFIG_WND::PSHBERUF);
    connect(ui_->PSHKOPIE, &QPushButton::clicked, this, &KONFIG_WND::PSHKOPIE);
    // toggled also fires when the program sets a box, which keeps the captions right after a load.
    // The reload further down hangs on clicked, which only the user raises.
    connect(ui_->CHK1, &QCheckBox::toggled, this, &KONFIG_WND::BUTTONCLICK);
    connect(ui_->CHK2, &QCheckBox::toggled, this, &KONFIG_WND::BUTTONCLICK);
    // Trade area, season, year and part choose what "Speichern" writes: each choice loads it.
    // A year typed into the picker counts when it is complete, not digit by digit.
    ui_->DTP1->setKeyboardTracking(false);
    // activated is raised by the user's choice only, even when the same entry is chosen again.
    // dateChanged below is different: it also fires when the program sets a new date.
    connect(ui_->CB1, qOverload<int>(&QComboBox::activated), this, &KONFIG_WND::auswahlGeaendert);
    connect(ui_->CHK1, &QCheckBox::clicked, this, &KONFIG_WND::auswahlGeaendert);
    connect(ui_->CHK2, &QCheckBox::clicked, this, &KONFIG_WND::auswahlGeaendert);
    connect(ui_->DTP1, &QDateEdit::dateChanged, this, &KONFIG_WND::auswahlGeaendert);
    // Buttons in a QDialog are auto-default, so Return in a control without the key filter, such
    // as the combo box, could press one of them.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    edk::setHelpTopic(this, QStringLiteral("Konfig"));
    edk::setHelpTopic(ui_->PSHDRUCK, QStringLiteral("Haupt"));
}

KONFIG_WND::~KONFIG_WND() = default;

// Has to run before the window is used: the buttons for the trade areas, the file structure and
// the list rely on the services kept here. KONFIG calls it before SETUP.
void KONFIG_WND::setShell(const GroupsShell& services)
{
    shell_ = services;
    ui_->PSHCANCEL->setIcon(services.closeIcon);
    ui_->PSHSAVE->setIcon(services.saveIcon);
    ui_->PSHDRUCK->setIcon(services.printIcon);
}

void KONFIG_WND::openFile(const QString& file)
{
    // Without an opener from the shell the request is dropped without a message.
    if (shell_.open)
        shell_.open(this, file);
}

ConfigContext KONFIG_WND::configContext()
{
    // Put together anew for each helper, with this window as the owner of its boxes and the data
    // path as it is at that moment.
    return {context_, this, context_.ui(), context_.engine(), tables::dataPath(context_)};
}

QLineEdit* KONFIG_WND::sle(int n) const
{
    // The object name is the only link between a number and its control. Not every number up to
    // 100 has to have one, so the result can be null.
    return findChild<QLineEdit*>(QStringLiteral("SLE") + QString::number(n));
}

QString KONFIG_WND::text(int n) const
{
    const QLineEdit* e = sle(n);
    // A number without a control reads as empty, which lets the loops over 1 to 100 run across the
    // gaps.
    return e ? e->text() : QString();
}

void KONFIG_WND::setText(int n, const QString& t)
{
    // Setting a different text raises textChanged, so outside a load it marks the input as
    // changed. Validators do not act here, as they restrict typing only.
    if (QLineEdit* e = sle(n))
        e->setText(t);
}

// ---- change tracking ----------------------------------------------------------------------

void KONFIG_WND::EDITCHANGE()
{
    // While the fields are being filled, a change of text is not the user's.
    if (lLoad_)
        return;
    eingabe_.mark();
    ui_->PSHSAVE->setEnabled(true);
}

// True lets the caller go on; false means that the user stays in the window with the input.
bool KONFIG_WND::eingabeVerwerfen(const QString& afterwards)
{
    // Pending edits stay until they are saved or dropped: every attempt asks again.
    if (eingabe_.dropAsked(context_, this, afterwards))
        return true;
    // A save refused by the weight check leaves the button off. The input is still pending, so it
    // has to be savable again.
    ui_->PSHSAVE->setEnabled(true);
    return false;
}

void KONFIG_WND::BUTTONCLICK()
{
    // Checked stands for winter and for part 2, the reading used by the save as well. Both
    // captions are written each time, whichever box was toggled.
    ui_->CHK1->setText(ui_->CHK1->isChecked() ? QStringLiteral("WINTER [S]")
                                              : QStringLiteral("SOMMER [W]"));
    ui_->CHK2->setText(ui_->CHK2->isChecked() ? QStringLiteral("Gesellenprüfung Teil 2  [1]")
                                              : QStringLiteral("Gesellenprüfung Teil 1  [2]"));
}

bool KONFIG_WND::eventFilter(QObject* watched, QEvent* event)
{
    // Return, Enter and Down go to the next control, Up to the previous one. The key is consumed,
    // so Return never reaches the dialog itself.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            focusNextChild();
            return true;
        }
        if (key == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
    }
    // The UG fields: a double-click on a task range writes the empty task-table master.
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The filter also serves the check boxes; for them the cast gives null and the
        // double-click takes its normal way.
        auto* e = qobject_cast<QLineEdit*>(watched);
        const int n = e ? fieldNumber(e->objectName()) : 0;
        // The first of the three fields of a sub-area has remainder 1: fields 1, 4, 7 up to 73.
        // Without a hyphen, as in "5-9", the double-click keeps its usual effect of selecting
        // text.
        if (e && n >= 1 && n <= 75 && n % 3 == 1 && e->text().contains(QLatin1Char('-'))) {
            TABELLESCHREIBENLEER(e);
            // The boxes shown meanwhile may have taken the focus, so it is put back on the field.
            e->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void KONFIG_WND::reject()
{
    // Esc and the close box arrive here, so they ask about pending edits just as the button does.
    PSHCANCEL();
}

void KONFIG_WND::PSHCANCEL()
{
    if (!eingabeVerwerfen())
        return;
    // done() of the base class is called directly, because reject() leads back to this method and
    // would never end.
    QDialog::done(QDialog::Rejected);
}

// ---- loading ------------------------------------------------------------------------------

void KONFIG_WND::setFieldOn(QLineEdit* e, bool on)
{
    if (!e)
        return;
    e->setReadOnly(!on);
    QPalette p = e->palette();
    // A field switched off takes the window's button colour, so that it does not look editable.
    p.setColor(QPalette::Base, on ? kFeldFarbe : palette().color(QPalette::Button));
    e->setPalette(p);
    e->setEnabled(on);
    // Emptied because wichtungPruefen goes through all numbers to 100: a leftover text in a field
    // that is off could otherwise block the save. This also raises textChanged.
    if (!on)
        e->clear();
}

void KONFIG_WND::switchForPart(bool part2)
{
    // Part 2 has no fifth group: 61 to 75 are its sub-areas, 86 and 87 its title and weight.
    // Fields 76 and 77 belong to part 1 and 90 to part 2, the same division as in wichtungWerte.
    for (int n = 61; n <= 75; ++n)
        setFieldOn(sle(n), !part2);
    setFieldOn(sle(76), !part2);
    setFieldOn(sle(77), !part2);
    setFieldOn(sle(86), !part2);
    setFieldOn(sle(87), !part2);
    setFieldOn(sle(90), part2);
}

void KONFIG_WND::PSHDRUCK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    printPicture(context_, this);
}

void KONFIG_WND::PSHBERUF()
{
    if (!shell_.admin)
        return;
    // A change of the trade areas sets this window up again: pending edits are asked about
    // first, and dropped ones leave the fields showing what is stored.
    if (eingabe_.pending()) {
        // Refusing to drop the input also cancels the opening of the trade areas.
        if (!eingabeVerwerfen(QStringLiteral("die Berufe bearbeiten")))
            return;
        laden(false);
    }
    shell_.admin->openTradeAreas(this, cBeruf_);
}

void KONFIG_WND::PSHINFO()
{
    // Both ways take the path from the text of the label, so TXT101 has to show the bare file name
    // with its path.
    if (shell_.tools)
        shell_.tools->showFileStructure(this, ui_->TXT101->text());
    else
        showStructure(context_, this, ui_->TXT101->text());
}

// ---- saving -------------------------------------------------------------------------------

QString KONFIG_WND::ueberschreibenFrage(const QString& file)
{
    return QStringLiteral("Die bestehenden Einträge in der Gruppen-Datei") + kCrLf + file + kCrLf +
           QStringLiteral("soll überschrieben werden !") + kCrLf + kCrLf +
           QStringLiteral("Eintrag überschreiben ?");
}

// Checks the input, makes sure the table exists, opens it, asks before replacing, adds the group
// records, writes and reads the window anew. The order matters: no file is touched while a weight
// is wrong, and no record is added or changed before the overwrite question is answered.
void KONFIG_WND::PSHSAVE()
{
    // The period is read from the date picker below, so its entry has to be accepted first.
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    const QString period = periodOfControls();
    const bool part2 = ui_->CHK2->isChecked();
    // Off from here on. The weight check below leaves it off on failure; the later exits turn it
    // on again through the scope guard.
    ui_->PSHSAVE->setEnabled(false);

    const FeldText feld = [this](int n) { return text(n); };
    const std::vector<Eingabefehler> fehler = wichtungPruefen(part2, feld);
    // All faults are shown one after the other, then the save ends.
    for (const Eingabefehler& f : fehler)
        context_.ui().information(this, f.titel, f.text);
    if (!fehler.empty())
        return; // the weights are to be mended first; an edit makes "Speichern" ready again
    // A checked save that ends before the window is read anew (the file is not there, "Nein"
    // to the overwrite question) stored nothing: the change stands, so "Speichern" stays ready
    // for it.
    bool neuGelesen = false;
    // Set up only after the weight check, so a refused input does not pass through it. The guard
    // holds neuGelesen by reference; the flag is declared before it and so outlives it.
    const auto bereit = qScopeGuard([this, &neuGelesen] {
        if (!neuGelesen)
            ui_->PSHSAVE->setEnabled(true);
    });

    const QString file = weightingFile(period);
    // Creates folder and table where they are missing. False means there is still no table to
    // write to.
    if (!DIR_DAT(file, period))
        return;

    // The table is opened by its name below the data path, without the extension:
    // "2024SO\24SO_WICHTUNG".
    const QString tableName =
        period + QLatin1Char('\\') + period.right(4) + QStringLiteral("_WICHTUNG");
    if (tables::OPENDB(context_, tableName)) {
        // OPENDB leaves the open table in the run's tables. Moving it out makes this method its
        // owner, and it is closed on each way out below.
        std::unique_ptr<tables::Db> db = std::move(context_.runTables().SERVER_WICHTUNG);
        const std::vector<std::pair<QString, QString>> values = wichtungWerte(part2, feld);
        const QString teil = teilZiffer(part2);
        // The trade area is stored as its place in the list, counted from 1: the first entry gives
        // "1". The order of the entries in CB1 therefore has a meaning in the data.
        const QString code = QString::number(ui_->CB1->currentIndex() + 1);
        // Asked only where the save replaces a weighting: a new table, or a part the table only
        // holds the empty record of, has nothing to overwrite.
        if (tables::weightingHasEntries(*db, teil, code) &&
            !context_.ui().askYesNo(nullptr, QStringLiteral("Wichtung überschreiben"),
                                    ueberschreibenFrage(file), ui::Reply::No)) {
            // Nothing has been written at this point, and the guard makes the button ready again
            // for the kept input.
            db->closeUnchanged();
            context_.ui().information(this, QStringLiteral("Hinweis"),
                                      QStringLiteral("Die Daten wurden nicht gespeichert !"));
            return;
        }
        // Adds the group records before the save, which reports Missing when it finds no record
        // for the part. It comes after the question, so a "Nein" adds nothing either.
        if (!tables::seedWeightingTable(context_, this, *db)) {
            // Nothing is stored; the input stays in the window.
            context_.ui().error(
                this, QStringLiteral("Hinweis"),
                QStringLiteral("Die Daten wurden nicht gespeichert !") + kCrLf +
                    QStringLiteral("Die Gruppensätze der Datei -WICHTUNG- konnten nicht "
                                   "angelegt werden.") +
                    kCrLf + db->lastError());
            db->closeUnchanged();
            return;
        }
        QString why;
        // Of the outcomes only Incomplete leaves the method from inside the switch; the others go
        // on to closing the table and reading the window anew.
        switch (tables::saveWeighting(context_, this, *db, teil, code, values, &why)) {
        case tables::WeightingSave::Written:
            context_.ui().information(
                this, QStringLiteral("Hinweis"),
                QStringLiteral("Die Daten wurden in der Datei -WICHTUNG- gespeichert !"));
            break;
        case tables::WeightingSave::Incomplete:
            context_.ui().error(this, QStringLiteral("Hinweis"),
                                QStringLiteral("Die Daten konnten nicht vollständig in der Datei "
                                               "-WICHTUNG- gespeichert werden !") +
                                    kCrLf + why);
            // Not stored: the window is not read anew, so the input stays unsaved and
            // "Speichern" stays ready for another try.
            db->closeUnchanged();
            return;
        case tables::WeightingSave::Missing:
            context_.ui().information(this, QStringLiteral("Hinweis"),
                                      QStringLiteral("Fehlender Gruppensatz Teil ") + teil +
                                          QStringLiteral(" in der Datei -WICHTUNG- !"));
            break;
        case tables::WeightingSave::NotLocked:
            break;
        }
        // Closed before SETUP below reads the window anew, so this method no longer holds the
        // table by then.
        db->closeUnchanged();
    }
    // Set before SETUP, so that the guard does not override the button state that the reading
    // leaves behind.
    neuGelesen = true;
    SETUP(period);
}

// ---- default groups, period table, structure -----------------------------------------------

void KONFIG_WND::PSHSTANDARD()
{
    putDefaults(true);
}

// Serves two callers: the defaults button takes the complete set, the copy of a group file only
// the lighter load, which also depends on lNeuRec_. Both are given the present texts of all
// fields.
void KONFIG_WND::putDefaults(bool whole)
{
    FieldTexts current;
    for (int n = 1; n <= 100; ++n)
        current[n] = text(n);
    const DefaultGroups defaults(configContext());
    const bool part2 = ui_->CHK2->isChecked();
    const std::optional<FieldTexts> fields =
        whole ? defaults.whole(part2, current) : defaults.load(part2, lNeuRec_, current);
    // No result leaves the window as it is. Otherwise only the numbers in the map are written, and
    // fields not named there keep their text.
    if (fields)
        for (const auto& [n, value] : *fields)
            setText(n, value);
}

// Present and Created both count as success; a new table is remembered in lNeuRec_, which
// putDefaults passes on. The flag is only raised here, never lowered.
bool KONFIG_WND::DIR_DAT(const QString& fileName, const QString& period)
{
    const WeightingTableFolder::Ensured made =
        WeightingTableFolder(configContext()).ensure(fileName, period);
    if (made == WeightingTableFolder::Ensured::Created)
        lNeuRec_ = true;
    return made != WeightingTableFolder::Ensured::Missing;
}

void KONFIG_WND::REORG(const QString& fileName)
{
    WeightingTableFolder(configContext()).rebuild(fileName);
}

// ---- copy of a single group file ----------------------------------------------------------------

void KONFIG_WND::PSHKOPIE()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    ui_->PSHKOPIE->setEnabled(false);
    const std::optional<GroupFileImport::Fields> fields =
        GroupFileImport(configContext()).run(ui_->CHK2->isChecked());
    // Without fields from the import the window stays untouched, and the defaults are not put in
    // either.
    if (!fields)
        return;
    // The defaults first, so that the titles and weights taken over stay; where the file has
    // none, the default remains.
    putDefaults(false);
    // These texts go past the validators. The weight check of the save looks at them once more,
    // like at typed ones.
    for (const auto& [n, value] : *fields)
        setText(n, value);
}

// ---- empty task-table masters -------------------------------------------------------------------

void KONFIG_WND::TABELLESCHREIBENLEER(QLineEdit* field)
{
    if (!field)
        return;
    const QString period = periodOfControls();
    const QString part = partDigit();
    // The field is the first of its sub-area, and the other numbers are derived from it. Field 16
    // gives the designation from 17, group 15 / 15 + 1 = 2 and the title from field 80.
    const int n = fieldNumber(field->objectName());
    const UgBereich ug = UGSTRINGKONVERT(field->text());
    // The count decides how many tasks the table gets. Anything outside 1 to 30 ends here, before
    // a path is built.
    if (ug.count < 1 || ug.count > 30) {
        context_.ui().information(
            this, QStringLiteral("Hinweis zur Erstellung der Tabellen"),
            QStringLiteral("Der Eintrag im Feld UG >") + ug.text +
                QStringLiteral("< ergibt den Rechenwert ") + QString::number(ug.count) + kCrLf +
                QStringLiteral(
                    "Der Wert für die Tabellenzeilen muss zwischen min.1 und max.30 liegen.") +
                kCrLf +
                QStringLiteral(
                    "Ändern Sie den Eintrag in z.B. 5-9. Verwenden Sie keine Sonderzeichen."));
        return;
    }
    const QString designation = text(n + 1);
    const int g = (n - 1) / 15 + 1;
    const QString title = text(76 + 2 * g);
    const QString folder = tables::dataPath(context_) + period + QStringLiteral("/Tabellen/") +
                           berufOrdner(context_, cBeruf_) + QLatin1Char('/');
    // The same master can have two file names that differ in how umlauts are treated.
    // taskTablePath settles on one path, and the existence check, the questions and the writing
    // all use that one.
    const QString file = tables::taskTablePath(
        folder, tables::masterFileName(period, cBeruf_, part, title, designation),
        tables::masterFileName(period, cBeruf_, part, title, designation,
                               tables::Umlaute::Weglassen));

    // An existing master is never overwritten. The user is offered to open it, and the method ends
    // whatever the answer is.
    if (QFileInfo::exists(file)) {
        if (context_.ui().askYesNo(
                this, QStringLiteral("Anfrage"),
                QStringLiteral("Eine Tabelle für diese Augabenstellung ist bereits vorhanden.") +
                    kCrLf + file + kCrLf + kCrLf +
                    QStringLiteral("Soll diese Tabelle jetzt mit einem Editor barbeitet werden ?") +
                    kCrLf +
                    QStringLiteral("Möglicherweise muss die Dateiendung .TAB für den Editor im "
                                   "Betriebssystem zugelassen werden."),
                ui::Reply::Yes) &&
            shell_.open)
            openFile(file);
        return;
    }
    // Nothing has been created so far, so a refusal leaves no trace.
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Anfrage zu UG-Eintrag >") + ug.text,
            QStringLiteral("Sie haben einen Doppelklick zur Erstellung einer Tabelle mit ") +
                QString::number(ug.count) + QStringLiteral(" Einzelaufgaben ausgeführt.") + kCrLf +
                file + kCrLf + kCrLf +
                QStringLiteral("Soll dieser Vorgang jetzt fortgesetzt werden ?"),
            ui::Reply::Yes))
        return;
    // Lets the window redraw after the question box has closed, before the file is written.
    context_.ui().processEvents();

    // The header takes period, part, trade area, title and designation; the tasks begin at
    // ug.from, and their weights are made for the count checked above.
    const QString content =
        tables::masterFileText(jetzt(), period, part, groups::berufName(context_, cBeruf_), title,
                               designation, ug.from, aufgabenWichtungen(ug.count));
    // Written whole or not at all; a failure is told by the writer's own box, naming the file
    // and why.
    if (tabelleSchreiben(context_, this, file, content))
        context_.ui().information(
            this, QStringLiteral("Tabelle schreiben"),
            QStringLiteral("die Grunddaten der Tabelle wurden geschrieben !") + kCrLf +
                QStringLiteral("Abweichende Einträge müssen manuell durchgeführt werden."));
}

// ---- configuration list -----------------------------------------------------------------------

void KONFIG_WND::PSHKONFIGLISTE()
{
    const QString listFile = GroupListExport(configContext()).run(periodOfControls(), jetzt());
    // An empty name means that no list was made. The file is looked for as well, so the opener is
    // not sent to a missing one.
    if (!listFile.isEmpty() && QFileInfo::exists(listFile))
        openFile(listFile);
}

// ---- the menu command ---------------------------------------------------------------------------

void KONFIG(edk::RunContext& context, QWidget* shell, const QString& rights, const QString& period,
            const GroupsShell& services)
{
    // The right is checked before the login. A shell that gives no check of rights opens nothing,
    // while one without a login step simply skips that step.
    if (!services.requireRight || !services.requireRight(shell, rights, 28797))
        return;
    if (services.login && !services.login(shell))
        return;
    // The window lives on the stack and ends with this call.
    KONFIG_WND window(context, shell);
    window.setShell(services);
    // The fields are loaded before the window is shown; if SETUP refuses, it never appears.
    if (window.SETUP(period))
        context.ui().exec(window);
}

} // namespace edk::groups
