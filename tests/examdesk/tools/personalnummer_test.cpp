// The personal-number dialog: the core proposals, the writes over a chain of three records read
// back with python3-dbfread and Perl XBase::Index, refused locks and overlong cores, and the
// window's click, double-click and question paths driven offscreen.
#include "examdesk/support/candidates_fixture.h"
#include "examdesk/support/stoer_engine.h"
#include "support/run_context.h"
#include "support/slot_reopening_ui.h"

#include "examdesk/tools/Personalnummer.h"
#include "examdesk/tools/Window_EDIT_PERSNR.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace edk::tools;
using ui::Reply;

namespace
{

// Checks the two pure functions behind the dialog without a table or window: the number core
// proposed from PERSNR and AVNR, and the wording of the question asked before a write.
TEST(PersonalNumberProposals, CoreProposals)
{
    // Each row holds the same input with two expected results, because the last argument of
    // kernVorschlag chooses between the prefill and a click on a list row.
    struct C {
        const char* persnr;
        const char* avnr;
        bool chk1;
        const char* prefill; // the two rules of the prefill
        const char* click;   // all rules of a click
    };
    // O98765_002 shows how the two modes differ: the prefill keeps the stored number whole, while
    // a click drops the leading O and the four characters _002 and leaves 98765. A12345_000 stays
    // whole in both, although the AVNR stands in the middle of it, so matching digits alone are
    // not enough to strip a number.
    const C cases[] = {
        {"O98765_002", "12345", false, "O98765_002", "98765"},
        {"C12345_000", "12345", false, "12345", "12345"},
        {"4711_3", "12345", false, "4711_3", "4711_3"},
        {"F12", "12345", false, "F12", "F12"}, // too short to carry a suffix
        {"X1_2", "12345", false, "X1_2", "X1_2"},
        {"", "12345", false, "", ""},
        {"O98765_002", "12345", true, "12345", "12345"}, // CHK1 takes the AVNR
        {"D12345", "12345", false, "12345", "12345"},
        {"A12345_000", "12345", false, "A12345_000", "A12345_000"}, // A is no source letter
    };
    // The core goes through both modes with the same CHK1 state, so a change to a rule meant for
    // the click alone shows up in the prefill column.
    for (const C& c : cases) {
        SCOPED_TRACE(c.persnr);
        EXPECT_EQ(kernVorschlag(c.persnr, c.avnr, c.chk1, false), QString(c.prefill));
        EXPECT_EQ(kernVorschlag(c.persnr, c.avnr, c.chk1, true), QString(c.click));
    }
    EXPECT_EQ(bestaetigungsText("12345", false),
              "Soll aus dem gewählten Datensatz die Personalnummer\r\n12345\r\nmit zusätzlichem "
              "Praefix 'F' und Suffix '_00n'  und der Timestring in alle Datensätze des "
              "Prüflings übernommen werden ?");
    // With the flag set only the time index is written, so the question must name neither the
    // number nor its prefix and suffix, even though a core is still passed in.
    EXPECT_EQ(bestaetigungsText("12345", true),
              "Soll aus dem gewählten Datensatz  der Timestring in alle Datensätze des "
              "Prüflings übernommen werden ?");
}

// Supplies a candidate table in which one person owns three scattered records among 77 single
// ones, so a write that strays from the chain hits a neighbour with different data.
class PersonalNumberWrites : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since add() below puts the records into its
        // table.
        CandidatesTest::SetUp();
        // Records 12, 40 and 77 are one person under one AVNR; all others stand alone.
        std::vector<candtest::Fields> recs;
        // The loop counter is also the record number: records are added in order from 1, and the
        // tests address 12, 40 and 77 by it.
        for (int i = 1; i <= 80; ++i) {
            const bool chain = i == 12 || i == 40 || i == 77;
            const QString n = QString::number(i);
            // The chain starts with O98765_000, _001 and _002, since 12, 40 and 77 leave 0, 1 and
            // 2 when divided by 3. Its TINDEX starts empty, so any time index found there later
            // comes from the write under test, while the single records already carry one.
            recs.push_back(
                {{"AVNR", chain ? "12345" : "A" + n},
                 {"NAME", chain ? "Muster, Max" : "Solo" + n + ", X"},
                 {"PLZ", chain ? "80331" : "1" + n.rightJustified(4, '0')},
                 {"JAHR", "2024SO"},
                 {"JAHR_G", "2025WI"},
                 {"WH", i == 40   ? "1"
                        : i == 77 ? "2"
                                  : ""},
                 {"DATUM", "20240502"},
                 {"PERSNR", chain ? "O98765_00" + QString::number(i % 3) : ""},
                 {"TINDEX", chain ? "" : "20240101_101010_" + n.rightJustified(6, '0') + "_00"}});
        }
        add("PRUEFUNG", recs);
    }
    // Record numbers count from 1 but the list of records from 0, hence the subtraction.
    QString field(int recno, const char* name) { return val(records(), recno - 1, name); }
};

// Follows one successful write through the table and the model's own rows, then a second one
// limited to the time index.
TEST_F(PersonalNumberWrites, ChainOfThreeGetsOneNumberAndOneTimeIndex)
{
    PersnrModell m;
    // Setup starts from the middle record on purpose: the model must find the members before and
    // after it, and list them in record order whichever one was chosen.
    m.setup(testsupport::context(), nullptr, 40);
    ASSERT_EQ(m.stand(), PersnrModell::Stand::Gefuellt);
    ASSERT_EQ(m.zeilen().size(), 3);
    EXPECT_EQ(m.titel(), "Änderung der Personalnummer für Muster, Max");
    QStringList recnos;
    for (const QStringList& z : m.zeilen())
        recnos << z[PS_RECNO];
    EXPECT_EQ(recnos, QStringList({"12", "40", "77"}));
    EXPECT_EQ(m.zeilen()[1][PS_WH], "1");

    ui->boxes.clear();
    ASSERT_TRUE(
        m.schreiben(testsupport::context(), nullptr, "12345", false).nichtGeschrieben.isEmpty());
    EXPECT_TRUE(ui->shown("Hinweis", "Die Personalnummer und der TimeIndex wurden geschrieben."));
    // The first 22 characters are the part shared by the whole chain, laid out as in
    // 20240101_101010_000012; the rest, such as _01, is the record's position in it.
    const QString base = field(12, "TINDEX").left(22);
    ASSERT_EQ(base.size(), 22);
    const int recnosWritten[] = {12, 40, 77};
    for (int p = 0; p < 3; ++p) {
        const int r = recnosWritten[p];
        SCOPED_TRACE(r);
        EXPECT_EQ(field(r, "PERSNR"), "F12345_00" + QString::number(p));
        EXPECT_EQ(field(r, "TINDEX"), base + "_0" + QString::number(p));
        // VRECNO links each record to the one before it, and 0 marks the start of the chain: 12
        // gets 0, 40 gets 12 and 77 gets 40.
        EXPECT_EQ(field(r, "VRECNO"), QString::number(p == 0 ? 0 : recnosWritten[p - 1]));
        // The model's rows must show the new number without another setup, because the window
        // displays them after the write.
        EXPECT_EQ(m.zeilen()[p][PS_PERSNR], "F12345_00" + QString::number(p));
    }
    EXPECT_EQ(field(11, "PERSNR"), ""); // nothing beside the chain
    expectIndexesMatch();

    // Only the time index: PERSNR stays as written above.
    ASSERT_TRUE(m.schreiben(testsupport::context(), nullptr, "99999", true).geoeffnet);
    // The core 99999 is passed but must be ignored in this mode; record 77 keeping both its number
    // and its base shows that a repeated run does not hand out a different time index.
    EXPECT_TRUE(ui->shown("Hinweis", "Der TimeIndex wurden geschrieben."));
    EXPECT_EQ(field(77, "PERSNR"), "F12345_002");
    EXPECT_EQ(field(77, "TINDEX"), base + "_02");
}

// Covers the two ways a write can fall short: refused as a whole before any record is touched, or
// carried out with one record left over.
TEST_F(PersonalNumberWrites, RefusedLockAndOverlongCoreAreReported)
{
    PersnrModell m;
    m.setup(testsupport::context(), nullptr, 12);
    ASSERT_EQ(m.zeilen().size(), 3);
    const QString before12 = field(12, "PERSNR");

    // A core that would outgrow PERSNR writes nothing.
    ui->boxes.clear();
    // The prefix F and a suffix such as _000 add five characters, so a core of 45 gives 50 and
    // still passes, while 46 gives 51 and is refused.
    EXPECT_FALSE(m.schreiben(testsupport::context(), nullptr, QString(46, 'Z'), false).geoeffnet);
    EXPECT_TRUE(ui->shown("Fehler", "höchstens 45 Zeichen"));
    EXPECT_EQ(field(12, "PERSNR"), before12);
    EXPECT_TRUE(m.pruefen(QString(45, 'Z'), false).isEmpty());
    EXPECT_TRUE(m.pruefen(QString(60, 'Z'), true).isEmpty()); // PERSNR is not written then

    // Another workstation holds record 40: the others are written, the box names 40.
    std::unique_ptr<tables::Db> other =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    // The lock is taken through a second handle on the same file, and all three steps must
    // succeed, or the write below would meet no resistance and the test would prove nothing.
    ASSERT_TRUE(other && other->goTo(40) && other->lockRecord());
    // No declines the offer to try the lock again, so the run passes over record 40 and goes on to
    // 77.
    ui->replies = {Reply::No};
    const auto r = m.schreiben(testsupport::context(), nullptr, "555", false);
    // The second handle gives up its lock and closes before the fields are read back.
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    EXPECT_EQ(r.nichtGeschrieben, QList<uint32_t>({40}));
    EXPECT_TRUE(ui->shown("Fehler", "nicht geschrieben:\r\n40"));
    EXPECT_FALSE(ui->shown("Hinweis", "wurden geschrieben"));
    EXPECT_EQ(field(12, "PERSNR"), "F555_000");
    EXPECT_NE(field(40, "PERSNR"), "F555_001");
    // The skipped record keeps its place in the count: 77 still gets _002 and still points to 40,
    // so the numbering has a gap in the table but no shifted suffixes.
    EXPECT_EQ(field(77, "PERSNR"), "F555_002");
    EXPECT_EQ(field(77, "VRECNO"), "40");
}

// Another workstation holds a record while the write waits for its lock; while the question to
// try again is up, another window (the pick list) opens and closes the candidate table through
// its shared slot: the write goes on with its own table once the lock is free.
TEST_F(PersonalNumberWrites, TheLockQuestionKeepsItsTableWhileThePickListReopensTheSlot)
{
    PersnrModell m;
    m.setup(testsupport::context(), nullptr, 40);
    ASSERT_EQ(m.zeilen().size(), 3);
    importstest::StoerEngine stoer(testsupport::context().engine());
    stoer.s.locks = 11; // the first try and ten more: then the question
    // From here the context opens tables through the disturbing engine; setup ran before this, so
    // the refused locks fall on the write alone.
    testsupport::context().setEngine(&stoer);
    PersnrModell::Ergebnis r;
    {
        testsupport::SlotReopeningUi pickList(QStringLiteral("Satz-Verriegelung"), ui.get());
        pickList.replies = {Reply::Yes};
        r = m.schreiben(testsupport::context(), nullptr, "12345", false);
        // Exactly one reopening proves that the question did appear and the slot was disturbed;
        // without this check the test could pass with no conflict at all.
        EXPECT_EQ(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
    }
    // The engine is a local object of this test, so the context must let go of it before the test
    // ends.
    testsupport::context().setEngine(nullptr);
    EXPECT_TRUE(r.geoeffnet);
    EXPECT_TRUE(r.nichtGeschrieben.isEmpty());
    EXPECT_EQ(field(12, "PERSNR"), "F12345_000");
    EXPECT_EQ(field(77, "PERSNR"), "F12345_002");
}

// An owner that can take a record back: it is both a widget, as the window's parent, and a
// HasFolgesatz. The value 0 means nothing was handed over, since record numbers start at 1.
class FolgesatzOwner : public QWidget, public HasFolgesatz
{
  public:
    uint32_t handed = 0;
    void FOLGESATZ(uint32_t recordNumber) override { handed = recordNumber; }
};

// Drives the real window over the same 80 records, so the chain's rows 0, 1 and 2 are records 12,
// 40 and 77.
class PersonalNumberWindow : public PersonalNumberWrites
{
  protected:
    static void click(EDIT_PERSNR_WND& w, int row, bool twice = false)
    {
        auto* lv = w.control<QTableWidget>("LISTVIEW1");
        // visualRect gives viewport coordinates, so the mouse events must be sent to the viewport
        // and not to the table widget itself.
        const QPoint at = lv->visualRect(lv->model()->index(row, 0)).center();
        if (twice)
            QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, at);
    }
};

// Walks the window through its states in order: OK is locked until a row is clicked, stays
// available after a No, and is locked again once the write is done.
TEST_F(PersonalNumberWindow, ClickProposesAndNoWritesNothing)
{
    // A plain QWidget without HasFolgesatz, which the double-click at the end of this test relies
    // on.
    QWidget owner;
    EDIT_PERSNR_WND w(testsupport::context(), &owner);
    ASSERT_TRUE(w.SETUP(12));
    w.show();
    auto* ok = w.control<QPushButton>("PSHOK");
    auto* sle = w.control<QLineEdit>("SLE1");
    EXPECT_EQ(w.windowTitle(), "Änderung der Personalnummer für Muster, Max");
    EXPECT_TRUE(w.control<QCheckBox>("CHK1")->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(w.control<QTableWidget>("LISTVIEW1")->columnCount(), 9);

    click(w, 0);
    EXPECT_TRUE(ok->isEnabled());
    const QString proposed = sle->text();
    EXPECT_FALSE(proposed.isEmpty());
    // Ticking CHK1 replaces the core proposed from the stored number with the AVNR, which is what
    // the write below then uses.
    QTest::mouseClick(w.control<QCheckBox>("CHK1"), Qt::LeftButton);
    EXPECT_EQ(sle->text(), "12345");

    const QString stored = field(12, "PERSNR");
    ui->replies = {Reply::No};
    QTest::mouseClick(ok, Qt::LeftButton);
    // After a No the user can press OK again at once, and the stored number is unchanged.
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(field(12, "PERSNR"), stored);

    ui->replies = {Reply::Yes};
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(field(40, "PERSNR"), "F12345_001");
    EXPECT_EQ(w.control<QTableWidget>("LISTVIEW1")->item(1, PS_PERSNR)->text(), "F12345_001");

    // A double-click for an owner without the hand-back changes nothing.
    click(w, 1, true);
    EXPECT_TRUE(w.isVisible());
    // The picture is taken only when the environment variable names a folder, so an ordinary run
    // writes no file.
    if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
        EXPECT_TRUE(w.grab().save(
            QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR")).filePath("EDIT_PERSNR_WND.png")));
    }
}

// The window opens on record 77 but row 1 is double-clicked, so the owner must receive 40: the row
// under the mouse counts, not the record the window was opened with. Handing it over also closes
// the window with result 1.
TEST_F(PersonalNumberWindow, DoubleClickHandsTheRecordBack)
{
    FolgesatzOwner owner;
    EDIT_PERSNR_WND w(testsupport::context(), &owner);
    ASSERT_TRUE(w.SETUP(77));
    w.show();
    click(w, 1, true);
    EXPECT_EQ(owner.handed, 40u);
    EXPECT_EQ(w.result(), 1);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
