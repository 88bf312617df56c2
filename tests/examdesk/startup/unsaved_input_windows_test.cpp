// Every examdesk window that keeps an unsaved-input flag, driven offscreen through the same
// table (support/unsaved_input_table.h): a changed field survives the close box, "Ende", Escape
// and a click in the window's list, each twice, with a question every time and the stored table
// unchanged (read by dbfread); the dropping answer closes the window without storing anything.
#include "examdesk/admin/Window_INTUP.h"
#include "examdesk/admin/Window_KONFIGBERUF.h"
#include "examdesk/admin/Window_PFAD.h"
#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRUEFER.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_PRZU.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp1/Window_TC1_PAGE.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/capture_gp2/Window_GP1ZU.h"
#include "examdesk/capture_gp2/Window_TC2_PAGE.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"
#include "examdesk/escape_odav/Window_ESCPARA.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "examdesk/imports/Window_IN_CSV.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "examdesk/shell/Window_ZUGANG.h"
#include "examdesk/support/aufgabentabelle_fixture.h"
#include "support/unsaved_input_table.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

using testsupport::context;
using testsupport::UnsavedInputWindow;

namespace
{

// Clicks row `row` of the list view as the mouse does.
void clickRow(QWidget& w, int row)
{
    // ASSERT_TRUE leaves only this helper, not the calling test. A missing list or row is recorded
    // as a failure and the caller goes on, so callers check what got loaded.
    auto* lv = w.findChild<QTreeWidget*>(QStringLiteral("LISTVIEW1"));
    ASSERT_TRUE(lv && lv->topLevelItem(row));
    // An item view takes mouse events through its viewport, and visualItemRect is in viewport
    // coordinates, so the click has to be sent there and not to the tree widget itself.
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                      lv->visualItemRect(lv->topLevelItem(row)).center());
}

// Adds `text` at the cursor without selecting or clearing what the field holds, and leaves the
// focus in the field. A window that takes a value over only when the field is left needs a Tab
// from the caller afterwards.
void typeInto(QWidget* field, const QString& text)
{
    // A name that child() did not find arrives here as null and becomes a test failure instead of
    // a crash.
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, text);
}

// Finds a descendant by object name and by type, a line edit unless told otherwise. The result is
// null when either does not match.
template <class T = QLineEdit> T* child(QWidget& w, const char* name)
{
    return w.findChild<T*>(QLatin1String(name));
}

// Lays down one set of stored data that the rows of the test share, and owns the one window open
// at a time. Rows run one after the other on the same files, so whatever a row stored would be
// seen by the rows after it.
class UnsavedInputWindows : public capturetest::CaptureTest
{
  protected:
    // Owns the current row's window, while the row's functions work with plain pointers and
    // references to it. These are valid only until the next reset or keep().
    std::unique_ptr<QWidget> window;
    // Supplies the page the task table window is opened on. Members are destroyed in reverse
    // order, this one before `window`, which is why TearDown drops the window explicitly first.
    tasktest::StubErfassung erfassung;

    void SetUp() override
    {
        CaptureTest::SetUp();
        context().settings().InfoErwDaten = false;
        append(dp + "2024SO/24SO_WICHTUNG.DBF", {gp2test::teil2Definition()});
        // The names are the ones kandidat() enters as P1 to P3 and P1_G to P3_G, so the
        // candidates' examiners exist in the examiner table.
        examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
                   {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
                   {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
        // Two candidates, so that a list has a second row to click while the first is being
        // edited. The first one's PNR 7 is also what the Teil-1 row searches for.
        candidates({kandidat("1001", "Abel, Anna", "7"), kandidat("1002", "Bebel, Bernd", "8")});
        makeTable(dp + "BERUFE.DBF", tables::DBSTRUC_BERUFE(),
                  {{{"BERUF", "Beruf Eins"}, {"KURZ", "EnGeb"}, {"LANG", "Eins"}, {"FOLGE", "1"}},
                   {{"BERUF", "Beruf Zwei"}, {"KURZ", "Auto"}, {"LANG", "Zwei"}, {"FOLGE", "2"}}});
        ASSERT_TRUE(tables::createPeriodFolder(context(), nullptr, QStringLiteral("2024SO")));
    }
    void TearDown() override
    {
        // The window goes before the base class clears up, while the stub page and the data it was
        // opened on still exist.
        window.reset();
        CaptureTest::TearDown();
    }

    // Builds a full candidate record from the three values that differ. Year and number go into
    // both the plain and the _G fields: "7" gives PNR 7 and PNR_G 7, both in 2024SO.
    static capturetest::Fields kandidat(const QString& avnr, const QString& name,
                                        const QString& pnr)
    {
        return {{"AVNR", avnr},
                {"NAME", name},
                {"STRASSE", "Hauptweg 1"},
                {"JAHR", "2024SO"},
                {"PNR", pnr},
                {"JAHR_G", "2024SO"},
                {"PNR_G", pnr},
                {"BERUF", "1"},
                {"VERSION", "VO2021"},
                {"PP", "27"},
                {"P1", "Lehrer"},
                {"P2", "Meister"},
                {"P3", "Geselle"},
                {"P1_G", "Lehrer"},
                {"P2_G", "Meister"},
                {"P3_G", "Geselle"},
                {"LZ1DATUM", "20210801"},
                {"INNUNG", "Innung"}};
    }

    // Keeps the window for the row and shows it; the boxes of the opening are forgotten.
    template <class W> W* keep(std::unique_ptr<W> w)
    {
        // Taken before the move, after which `w` is empty. The typed pointer lets the caller go on
        // with SETUP while the fixture holds the window as a plain QWidget.
        W* raw = w.get();
        // Has to be set before show(), so that the window counts as visible without appearing on a
        // screen.
        raw->setAttribute(Qt::WA_DontShowOnScreen);
        window = std::move(w);
        raw->show();
        // A widget gets the keyboard focus only in the active window, and typeInto relies on
        // setFocus taking effect.
        QApplication::setActiveWindow(raw);
        QCoreApplication::processEvents();
        return raw;
    }
    // Draws the line between opening a window and testing it. Each opener calls it after its last
    // set-up step, so that boxes shown and replies scripted up to then do not count as questions
    // about unsaved input.
    void opened()
    {
        // Pending events run first, since a box they bring up would otherwise be logged after the
        // clearing.
        QCoreApplication::processEvents();
        ui->boxes.clear();
        ui->replies.clear();
    }

    // A table (memo texts included) as dbfread reads it.
    QString table(const QString& file)
    {
        // With -c, sys.argv[1] is the first argument after the script, here the table's path.
        // default=str turns values JSON has no form for, such as dates, into text, so that two
        // readings can be compared as strings.
        const QString script = QStringLiteral(
            "import sys, json, dbfread\n"
            "t = dbfread.DBF(sys.argv[1], encoding='cp850', load=True)\n"
            "print(json.dumps([dict(r) for r in t.records], default=str, ensure_ascii=False))\n");
        QString out;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function returning QString. After a failed run the program's output is in the message
        // and is still returned.
        EXPECT_EQ(testsupport::runProgram(testsupport::systemPython(),
                                          {QStringLiteral("-c"), script, dp + file}, &out),
                  0)
            << out.toStdString();
        return out;
    }
    // The settings file of the run as written.
    QString settingsFile()
    {
        // Latin-1 maps each byte to one character, so two readings are equal exactly when the
        // bytes are, whatever the file's encoding.
        return QString::fromLatin1(groupstest::readAll(root.file("user.ini")));
    }
    // Makes the user table with the first administrator and one more user.
    bool users()
    {
        // Without the table there is nothing to save into. The && below likewise stops at the
        // first user that cannot be saved, and the opener then returns null.
        if (!context().engine().create(dp + "ZUGANG.DBF", tables::DBSTRUC_ZUGANG(), true))
            return false;
        // The administrator is saved first and the capture user second, which makes MEIER the
        // record 2 that the user administration row selects.
        const bool admin[4] = {true, false, false, false};
        const bool capture[4] = {false, true, false, false};
        return edk::shell::zugang::saveUser(context(), nullptr, 0, QString(), "LEITR", "geheim12",
                                            admin) &&
               edk::shell::zugang::saveUser(context(), nullptr, 0, QString(), "MEIER", "geheim34",
                                            capture);
    }
    // A member and not a local of the opener, so that it outlives the opener's return and is there
    // as long as the window that was given it.
    tables::Satzstand geladen;
    // The task-table files of the period: names and contents.
    QString taskTables()
    {
        // Path and content of each file go into one string, so a file added, removed or changed
        // makes it differ. It is empty while no table is stored.
        QString out;
        QDirIterator it(dp + "2024SO/Tabellen", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            out += f + QLatin1Char('\n') + QString::fromLatin1(groupstest::readAll(f));
        }
        return out;
    }
};

} // namespace

// Each row gives a name, an opener returning null when the window did not come up as needed, the
// change to make, the click or key that moves to another record (empty where the row has none),
// and a reader of the stored data. Two rows add the replies that keep and that drop the input; the
// others leave them at their defaults.
TEST_F(UnsavedInputWindows, EveryWindowKeepsItsInputUntilSavedOrDropped)
{
    using namespace edk;
    const std::vector<UnsavedInputWindow> rows = {
        {"candidate window SUCH_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<candidates::SUCH_WND>(
                 context(), candidates::Neighbours{.groups = &groups}, nullptr));
             if (!w->SETUP(true, 1, {}, false))
                 return nullptr;
             // List rows count from 0 and records from 1: row 0 has to load record 1, which the
             // return below checks. The row's later click on row 1 then asks for the other
             // candidate.
             clickRow(*w, 0);
             opened();
             return w->recordNumber() == 1 ? w : nullptr;
         },
         [](QWidget& w) { typeInto(child(w, "SLE3"), "a"); }, [](QWidget& w) { clickRow(w, 1); },
         [&] { return table("PRUEFUNG.DBF"); }},
        {"examiner window PRUEFER_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<candidates::PRUEFER_WND>(context(), nullptr));
             if (!w->SETUP())
                 return nullptr;
             // Loads the first examiner, so that the typing changes an existing record and a click
             // on row 1 would leave it.
             clickRow(*w, 0);
             opened();
             return w;
         },
         [](QWidget& w) { typeInto(child(w, "SLE1"), "x"); }, [](QWidget& w) { clickRow(w, 1); },
         [&] { return table("PRUEFER.DBF"); }},
        {"additional data PRZU_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<candidates::PRZU_WND>(context(), nullptr, nullptr));
             if (!w->SETUP(1))
                 return nullptr;
             opened();
             return w;
         },
         [](QWidget& w) { typeInto(child(w, "SLE4"), "Neustadt"); },
         {},
         [&] { return table("PRUEFUNG.DBF"); }},
        {"note window MEMO_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<candidates::MEMO_WND>(context(), nullptr));
             if (!w->SETUP(1))
                 return nullptr;
             opened();
             return w;
         },
         [](QWidget& w) { typeInto(child<QPlainTextEdit>(w, "MLE1"), "Notiz"); },
         {},
         [&] { return table("PRUEFUNG.DBF"); }},
        {"group configuration KONFIG_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<groups::KONFIG_WND>(context(), nullptr));
             if (!w->SETUP(QStringLiteral("2024SO")))
                 return nullptr;
             opened();
             return w;
         },
         [](QWidget& w) { typeInto(child(w, "SLE78"), " neu"); },
         // The trade-area list: another area chosen with the keyboard.
         [](QWidget& w) { QTest::keyClick(child<QComboBox>(w, "CB1"), Qt::Key_Down); },
         [&] { return table("2024SO/24SO_WICHTUNG.DBF"); }},
        {"trade areas KONFBERUF_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<admin::KONFBERUF_WND>(context(), nullptr, nullptr));
             if (!w->SETUP(QStringLiteral("1")))
                 return nullptr;
             opened();
             return w;
         },
         [](QWidget& w) { typeInto(child(w, "SLE3"), " neu"); },
         {},
         [&] { return table("BERUFE.DBF"); }},
        {"task table SLEGRP_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<groups::SLEGRP_WND>(
                 context(), testsupport::merkwerte(), erfassung.seite));
             if (!w->SETUP(erfassung.seite, QStringLiteral("SLE1")))
                 return nullptr;
             // A new table of two tasks is made before opened(), so that the value typed later is
             // the input under test.
             w->sle(5)->setText(QStringLiteral("2"));
             w->TABELLECREATE(nullptr);
             opened();
             return w;
         },
         [](QWidget& w) {
             // The cast to a reference throws if the row is ever handed a different window,
             // instead of going on with a null pointer.
             auto& t = dynamic_cast<groups::SLEGRP_WND&>(w);
             typeInto(t.sle(1), "80");
             // Leaves the field, as a user does after entering a value.
             QTest::keyClick(t.sle(1), Qt::Key_Tab);
         },
         {},
         [&] { return taskTables(); },
         // "Abbrechen" keeps the table open; "Nein" (no save) drops it.
         ui::Reply::Cancel,
         ui::Reply::No},
        {"Teil-1 capture ERFGP1_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<gp1::ERFGP1_WND>(context(), testsupport::merkwerte(),
                                                              groups, candidateServices, nullptr));
             if (!w->SETUP(QStringLiteral("2024SO")))
                 return nullptr;
             // Finds the candidate by number, as a user would: 7 is Abel, Anna, the first record,
             // so SATZNUMMER() has to be 1 afterwards. Any other result makes the opener return
             // null.
             w->modell().z().setText(QStringLiteral("SLE2"), QStringLiteral("7"));
             w->modell().PSHSUCH();
             opened();
             return w->SATZNUMMER() == 1 ? w : nullptr;
         },
         [](QWidget& w) {
             QWidget* f = dynamic_cast<gp1::ERFGP1_WND&>(w).seite(1)->feld(1);
             typeInto(f, "90");
             QTest::keyClick(f, Qt::Key_Tab);
         },
         {},
         [&] { return table("PRUEFUNG.DBF"); }},
        {"Teil-2 capture ERFGP2_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<gp2::ERFGP2_WND>(context(), testsupport::merkwerte(),
                                                              groups, candidateServices, nullptr));
             if (!w->SETUP(QStringLiteral("2024SO")))
                 return nullptr;
             // Loads record 1 directly, without the search that the Teil-1 row goes through.
             w->modell().laden(1);
             opened();
             return w->SATZNUMMER() == 1 ? w : nullptr;
         },
         [](QWidget& w) {
             auto& g = dynamic_cast<gp2::ERFGP2_WND&>(w);
             // Tab indexes count from 0 and seite() from 1, so index 1 shows page 2. A field on a
             // hidden page could not take the focus.
             child<QTabWidget>(w, "TC2")->setCurrentIndex(1);
             // Searched below page 2 and not below the window, so that a field of the same name on
             // another page cannot be picked up.
             QLineEdit* f = g.seite(2)->findChild<QLineEdit*>(QStringLiteral("SLE1"));
             typeInto(f, "90");
             QTest::keyClick(f, Qt::Key_Tab);
         },
         {},
         [&] { return table("PRUEFUNG.DBF"); }},
        {"CSV import CSVIN_WND",
         [&]() -> QWidget* {
             const QString csv = dp + QStringLiteral("Import_Liste.CSV");
             QFile f(csv);
             // One heading line and one candidate, 9001, who is not among the stored ones, so an
             // import that went through would show in PRUEFUNG.DBF.
             if (!f.open(QIODevice::WriteOnly) ||
                 f.write("AVNR;NAME;STRASSE;PLZ\r\n9001;Neu, Nina;Weg 1;12345\r\n") < 0)
                 return nullptr;
             // Closing writes out the buffered text before the window reads the file.
             f.close();
             auto* w = keep(std::make_unique<imports::CSVIN_WND>(context(), nullptr, nullptr));
             if (!w->SETUP())
                 return nullptr;
             // The scripted answer to the file choice has to be in place before PSHDATEI asks for
             // it.
             ui->paths = {csv};
             w->PSHDATEI();
             opened();
             return child<QAbstractButton>(*w, "PSHFELDER")->isEnabled() ? w : nullptr;
         },
         // The links of "automatische Verknüpfung" are the input.
         [&](QWidget& w) {
             // Scripted here and not in the opener, because opened() clears the replies. The Yes
             // answers the question that the click on the next line brings up.
             ui->replies = {ui::Reply::Yes};
             child<QAbstractButton>(w, "PSHFELDER")->click();
         },
         {},
         [&] { return table("PRUEFUNG.DBF"); },
         // "Abbrechen" goes back to the window with its links; "Nein" drops them.
         ui::Reply::Cancel,
         ui::Reply::No},
        {"user administration ZUGANG_WND",
         [&]() -> QWidget* {
             if (!users())
                 return nullptr;
             auto* w = keep(std::make_unique<shell::ZUGANG_WND>(context(), nullptr));
             // Loads the second user, so that the click on list item 0 moves to a different one.
             if (!w->SETUP() || !w->selectRecord(2, true))
                 return nullptr;
             opened();
             return w->loadedRecord() == 2 ? w : nullptr;
         },
         [](QWidget& w) { typeInto(child(w, "SLE2"), "neu12345"); },
         [](QWidget& w) {
             auto* l = child<QListWidget>(w, "LST1");
             QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                               l->visualItemRect(l->item(0)).center());
         },
         [&] { return table("ZUGANG.DBF"); }},
        {"internet settings INTUP_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<admin::INTUP_WND>(context(), nullptr));
             if (!w->SETUP())
                 return nullptr;
             opened();
             return w;
         },
         [](QWidget& w) { typeInto(child(w, "SLE1"), "https://neu.example"); },
         {},
         [&] { return settingsFile(); }},
        {"system settings PFAD_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<admin::PFAD_WND>(context(), nullptr));
             if (!w->SETUP())
                 return nullptr;
             opened();
             return w;
         },
         [](QWidget& w) { typeInto(child(w, "SLE10"), " neu"); },
         {},
         [&] { return settingsFile(); }},
        {"ESCAPE parameters ESCPARA_WND",
         [&]() -> QWidget* {
             auto* w = keep(std::make_unique<escape::ESCPARA_WND>(context(), nullptr));
             if (!w->SETUP(escape::escape1Vorgabe(), escape::escape2Vorgabe()))
                 return nullptr;
             opened();
             return w;
         },
         [](QWidget& w) { typeInto(child(w, "SLE1"), "9"); },
         {},
         [&] { return settingsFile(); }},
        {"Teil-1 result GP1ZU_WND",
         [&]() -> QWidget* {
             // This window has no SETUP step: it gets the loaded record through its constructor,
             // so the record must be read first.
             geladen = gp2test::geladenGP2(context(), 1);
             auto* w = keep(std::make_unique<gp2::GP1ZU_WND>(context(), nullptr, geladen));
             opened();
             return w;
         },
         [](QWidget& w) { typeInto(child(w, "SLE1"), "55"); },
         {},
         [&] { return table("PRUEFUNG.DBF"); }},
    };
    for (const UnsavedInputWindow& row : rows) {
        testsupport::expectUnsavedInputKept(ui.get(), row);
        // Destroys the window even if the row failed and left it open. Otherwise it would live on
        // until keep() replaced it, beside the next row's new window.
        window.reset();
    }
}
