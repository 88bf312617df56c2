// Examiners and examiner sets: the set-list rules, the checks of a save (whole keys, every key
// after a group change), writes under the lock, the set list with pick and deletions, and the
// set-key field that opens the list.
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/support/candidates_fixture.h"
#include "examdesk/support/schliess_fehler_engine.h"
#include "support/slot_reopening_ui.h"

#include "common/tables/Prueferset.h"
#include "examdesk/candidates/Pruefer_Modell.h"
#include "examdesk/candidates/Window_PRUEFER.h"
#include "examdesk/candidates/Window_PSET.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using namespace edk::candidates;
using ui::Reply;

namespace
{

TEST(ExaminerSets, JoinRemoveAndWholeKeys)
{
    struct Join {
        const char *list, *key, *joined;
    } joins[] = {{"A1", "B7", "A1|B7"},
                 {"", "B7", "B7"},
                 {"A1", "", "A1|"},
                 {"A1|", "", "A1|"},
                 {"A1|", "B7", "A1|B7"}};
    for (const Join& j : joins)
        EXPECT_EQ(setVerbinden(j.list, j.key), j.joined) << j.list << "+" << j.key;
    struct Remove {
        const char *list, *key, *rest;
    } removes[] = {{"A1|B7|K3", "B7", "A1|K3"}, {"B7", "B7", ""},         {"A1|B7", "B7", "A1"},
                   {"B77|A1", "B7", "B77|A1"},  {"B7|A1|B7", "B7", "A1"}, {"A1|", "B7", "A1|"}};
    for (const Remove& r : removes)
        EXPECT_EQ(setEntfernen(r.list, r.key), r.rest) << r.list << "-" << r.key;
    EXPECT_FALSE(setEnthaelt("17", "7"));
    EXPECT_TRUE(setEnthaelt("A1|17|", "17"));
    EXPECT_EQ(setKeys("A1||B7|"), (QStringList{"A1", "B7"}));
}

TEST(ExaminerSets, SaveChecks)
{
    const std::vector<PrueferZeile> rows = {{"Arndt", "2", "AG", "B7|K3", 1},
                                            {"Bode", "1", "LE", "17", 2},
                                            {"Cleve", "2", "AG", "A1", 3}};
    struct Case {
        const char* what;
        uint32_t recno;
        const char *gruppe, *shown, *key, *message;
        bool leeren;
    } cases[] = {
        {"one member per group", 3, "2", "A1", "B7",
         "Ein Mitglied von Gruppe >Arbeitgeber< ist bereits im 'Set' >B7< der Prüfer vorhanden !",
         false},
        {"another group passes", 2, "1", "17", "B7", "", false},
        {"key 7 beside 17 passes", 2, "1", "17", "7", "", false},
        {"key already in the list", 2, "1", "17", "17",
         "Kürzel 17 ist bereits im 'Set' des Prüfers vorhanden !", true},
        {"group change checks every key", 2, "2", "17|K3", "",
         "Ein Mitglied von Gruppe >Arbeitgeber< ist bereits im 'Set' >K3< der Prüfer vorhanden !",
         false},
        {"own row does not clash", 1, "2", "B7|K3", "", "", false},
    };
    for (const Case& c : cases) {
        bool leeren = false;
        EXPECT_EQ(setPruefung(rows, c.recno, c.gruppe, c.shown, c.key, &leeren),
                  QString::fromUtf8(c.message))
            << c.what;
        EXPECT_EQ(leeren, c.leeren) << c.what;
    }
}

class Examiners : public candtest::CandidatesTest
{
  protected:
    void fillExaminers()
    {
        add("PRUEFER", {{{"PRNAME", "Arndt, Anton"}, {"GRUPPE", "1"}, {"SET", "A1|B7"}},
                        {{"PRNAME", "Bode, Berta"}, {"GRUPPE", "2"}, {"SET", "A1"}},
                        {{"PRNAME", "Cleve, Carl"}, {"GRUPPE", "3"}, {"SET", "A1|B7"}},
                        {{"PRNAME", "Dahl, Dirk"}, {"GRUPPE", "2"}, {"SET", "B7"}}});
    }
};

TEST_F(Examiners, EmptyTableIsReindexedAndShowsThePlaceholder)
{
    QFile::remove(dp + "INPRNAME.CDX");
    PRUEFER_WND w(context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_TRUE(QFileInfo::exists(dp + "INPRNAME.CDX"));
    ASSERT_EQ(w.rows().size(), 1u);
    EXPECT_EQ(w.rows()[0].name, "kein Eintrag");
    EXPECT_EQ(w.control<QLabel>("TXT101")->text(), "1");
    // The placeholder row names no record: neither save nor delete changes anything.
    w.listClick(0);
    ui->replies = {Reply::Yes};
    w.control<QPushButton>("PSHDEL")->click();
    EXPECT_EQ(records("PRUEFER").size(), 0);
    EXPECT_FALSE(context().mainWindow().dataSaved());
}

TEST_F(Examiners, NewExaminerWithKeyAndSavesThatKeepTheList)
{
    PRUEFER_WND w(context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.PSHNEU();
    w.control<QLineEdit>("SLE1")->setText("  Ernst, Eva ");
    w.control<QLineEdit>("SLE2")->setText("1");
    w.control<QLineEdit>("SLE3")->setText("Z9");
    w.PSHSAVE();
    EXPECT_TRUE(context().mainWindow().dataSaved());
    QJsonArray recs = records("PRUEFER");
    ASSERT_EQ(recs.size(), 1);
    EXPECT_EQ(val(recs, 0, "PRNAME"), "Ernst, Eva");
    EXPECT_EQ(val(recs, 0, "SET"), "Z9");
    // A save without a key keeps the list and adds one "|"; a second one keeps it.
    for (int i = 0; i < 2; ++i) {
        w.listClick(0);
        w.PSHSAVE();
        EXPECT_EQ(val(records("PRUEFER"), 0, "SET"), "Z9|");
    }
}

TEST_F(Examiners, KeyIsAddedToTheListReadUnderTheLockAndTheWidthIsKept)
{
    fillExaminers();
    PRUEFER_WND w(context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    const auto row = std::find_if(w.rows().begin(), w.rows().end(),
                                  [](const PrueferZeile& r) { return r.name == "Bode, Berta"; });
    const int at = int(row - w.rows().begin());
    w.listClick(at);
    {
        // Another station adds a key meanwhile.
        std::unique_ptr<tables::Db> db =
            context().engine().open(dp + "PRUEFER.DBF", tables::Share::Shared);
        ASSERT_TRUE(db->goTo(2) && db->lockRecord());
        EXPECT_TRUE(db->putStr("SET", "A1|Q5"));
        EXPECT_TRUE(db->unlockAll());
        EXPECT_TRUE(db->close());
    }
    w.control<QLineEdit>("SLE3")->setText("C3");
    w.PSHSAVE();
    EXPECT_EQ(val(records("PRUEFER"), 1, "SET"), "A1|Q5|C3");

    w.listClick(at);
    w.control<QLineEdit>("SLE3")->setText("ZZZ");
    {
        std::unique_ptr<tables::Db> db =
            context().engine().open(dp + "PRUEFER.DBF", tables::Share::Shared);
        ASSERT_TRUE(db->goTo(2) && db->lockRecord());
        EXPECT_TRUE(db->putStr("SET", QString("K1|").repeated(16))); // 48 characters
        EXPECT_TRUE(db->unlockAll());
        EXPECT_TRUE(db->close());
    }
    w.PSHSAVE();
    EXPECT_TRUE(ui->shown("Fehler", "Die Set-Liste des Prüfers ist voll"));
    EXPECT_EQ(val(records("PRUEFER"), 1, "SET"), QString("K1|").repeated(16).trimmed());
}

// A save refused under another station's lock keeps the typed name: the window does not reload,
// and closing asks until the name is saved or dropped.
TEST_F(Examiners, ARefusedSaveKeepsTheTypedExaminer)
{
    fillExaminers();
    PRUEFER_WND w(context(), nullptr);
    w.setAttribute(Qt::WA_DontShowOnScreen);
    ASSERT_TRUE(w.SETUP());
    w.show();
    w.listClick(1); // "Bode, Berta"
    auto* name = w.control<QLineEdit>("SLE1");
    QTest::keyClicks(name, " jun.");
    std::unique_ptr<tables::Db> other =
        context().engine().open(dp + "PRUEFER.DBF", tables::Share::Shared);
    ASSERT_TRUE(other->goTo(2) && other->lockRecord());
    ui->replies = {Reply::No}; // the lock is given up
    w.control<QPushButton>("PSHSAVE")->click();
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    EXPECT_EQ(val(records("PRUEFER"), 1, "PRNAME"), "Bode, Berta");
    EXPECT_EQ(name->text(), "Bode, Berta jun.");
    EXPECT_TRUE(w.control<QPushButton>("PSHSAVE")->isEnabled());
    for (int i = 0; i < 2; ++i) {
        ui->boxes.clear();
        w.control<QPushButton>("PSHCANCEL")->click();
        EXPECT_TRUE(ui->shown("Hinweis", "Möchten Sie die Eingaben verwerfen")) << i;
        EXPECT_TRUE(w.isVisible()) << i;
    }
    w.control<QPushButton>("PSHSAVE")->click();
    EXPECT_EQ(val(records("PRUEFER"), 1, "PRNAME"), "Bode, Berta jun.");
    ui->boxes.clear();
    w.control<QPushButton>("PSHCANCEL")->click();
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_FALSE(w.isVisible());
}

// While a box of the examiner save or deletion waits, another window opens and closes the
// tables' shared slots: the save and the deletion end on their own table, write nothing and
// leave no lock, so that the next save goes through.
TEST_F(Examiners, SaveAndDeleteKeepTheirTableWhileAnotherWindowReopensTheSlots)
{
    const QString voll = QString("K1|").repeated(16); // a set list of 48 characters
    const struct Case {
        const char* caption; // of the box during which the slots are reopened
        std::function<bool()> run;
        QString set; // the set list of "Bode, Berta" before the run
    } cases[] = {
        // renamed elsewhere since the row was loaded
        {"Hinweis",
         [] {
             return speicherePruefer(context(), nullptr, false, 2,
                                     {"Bode, B.", "2", "C3", "Bode, B."});
         },
         "A1"},
        {"Fehler",
         [] {
             return speicherePruefer(context(), nullptr, false, 2,
                                     {"Bode, Berta", "2", "ZZZ", "Bode, Berta"});
         },
         voll},
        {"Hinweis", [] { return loeschePruefer(context(), nullptr, 2, "Bode, B."); }, "A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        ASSERT_TRUE(tables::DAT_CREATE(context(), nullptr, dp + QStringLiteral("PRUEFER")));
        fillExaminers();
        {
            std::unique_ptr<tables::Db> db =
                context().engine().open(dp + "PRUEFER.DBF", tables::Share::Exclusive);
            ASSERT_TRUE(db->goTo(2) && db->putStr("SET", c.set));
            EXPECT_TRUE(db->close());
        }
        bool ok = true;
        {
            testsupport::SlotReopeningUi andere(QString::fromUtf8(c.caption), ui.get());
            andere.replies = {Reply::Yes};
            ok = c.run();
            EXPECT_EQ(andere.reopened, 1) << andere.log().join("\n").toStdString();
        }
        EXPECT_FALSE(ok);
        const QJsonArray recs = records("PRUEFER");
        ASSERT_EQ(recs.size(), 4);
        EXPECT_EQ(val(recs, 1, "PRNAME"), "Bode, Berta");
        EXPECT_EQ(val(recs, 1, "SET"), c.set.trimmed());
        // Nothing is left locked or open: the next save writes.
        EXPECT_TRUE(
            speicherePruefer(context(), nullptr, false, 2, {"Bode, Berta", "2", "", "Bode, Berta"}))
            << ui->log().join("\n").toStdString();
    }
}

TEST_F(Examiners, SetListShowsMembersPicksAndDeletes)
{
    fillExaminers();
    const std::vector<SetZeile> sets = setListe(testsupport::context());
    ASSERT_EQ(sets.size(), 2u);
    // B7: a later member of group 2 (Dahl) replaces none; A1: one of each group.
    EXPECT_EQ(sets[0], (SetZeile{"Arndt, Anton", "Bode, Berta", "Cleve, Carl", "A1"}));
    EXPECT_EQ(sets[1], (SetZeile{"Arndt, Anton", "Dahl, Dirk", "Cleve, Carl", "B7"}));

    struct Capture : QWidget, HasUpdateSet {
        tables::SetPruefer got{};
        void UPDATESET(const tables::SetPruefer& m) override { got = m; }
    } capture;
    SET_WND pick(context(), &capture);
    ASSERT_TRUE(pick.SETUP());
    pick.listClick(1);
    EXPECT_EQ(capture.got[2][0], "Dahl, Dirk"); // the third examiner holding B7
    EXPECT_EQ(pick.result(), QDialog::Accepted);

    PRUEFER_WND owner(context(), nullptr);
    SET_WND del(context(), &owner);
    ASSERT_TRUE(del.SETUP());
    del.listClick(0);
    del.control<QCheckBox>("CHK2")->setChecked(true);
    del.control<QSpinBox>("VSPIN1")->setValue(2);
    ui->replies = {Reply::Yes};
    del.PSHDEL();
    EXPECT_TRUE(ui->shown("Anfrage", "Möchten Sie den Prüfer 2 in Set-Satz A1 wirklich löschen ?"));
    QJsonArray recs = records("PRUEFER");
    EXPECT_EQ(val(recs, 1, "SET"), "");
    EXPECT_EQ(val(recs, 0, "SET"), "A1|B7");
    EXPECT_TRUE(context().mainWindow().dataSaved());

    del.listClick(1);
    ui->replies = {Reply::Yes};
    del.control<QCheckBox>("CHK2")->setChecked(false);
    del.PSHDEL();
    recs = records("PRUEFER");
    EXPECT_EQ(val(recs, 0, "SET"), "A1");
    EXPECT_EQ(val(recs, 2, "SET"), "A1");
    EXPECT_EQ(val(recs, 3, "SET"), "");
    EXPECT_EQ(del.rows().size(), 1u);
}

TEST_F(Examiners, NoSetAtAllRefusesTheList)
{
    SET_WND w(context(), nullptr);
    EXPECT_FALSE(w.SETUP());
    EXPECT_TRUE(ui->shown("Teufel !", "es sind keine Prüfer-Set's angelegt !"));
}

TEST(ExaminerSetField, QuestionMarkOpensTheListAndReachesTheField)
{
    struct Capture : QWidget, HasPshSet {
        QList<bool> calls;
        void PSHSET(bool list) override { calls << list; }
    } capture;
    auto* field = new SLEFRAGEZEICHEN(&capture);
    QTest::keyClicks(field, "A?");
    EXPECT_EQ(capture.calls, (QList<bool>{true}));
    EXPECT_EQ(field->text(), "A?");
}

} // namespace

// The status texts of the examiner and set windows' buttons.
TEST_F(Examiners, ButtonsCarryTheirStatusTexts)
{
    PRUEFER_WND w(context(), nullptr);
    SET_WND s(context(), nullptr);
    const std::pair<QWidget*, const char*> faelle[] = {
        {w.control<QPushButton>("PSHNEU"), "Neuen Satz anlegen"},
        {w.control<QPushButton>("PSHSAVE"), "aktuellen Satz speichern"},
        {w.control<QPushButton>("PSHDEL"), "Markierten Datensatz löschen"},
        {w.control<QPushButton>("PSHCANCEL"), "Fenster schließen - Beenden"},
        {w.control<QPushButton>("PSHDRUCK"), "Prüferliste drucken"},
        {s.control<QPushButton>("PSHDEL"), "Markierten Datensatz löschen"},
        {s.control<QPushButton>("PSHCANCEL"), "Fenster schließen - Beenden"},
    };
    for (const auto& [knopf, text] : faelle) {
        ASSERT_NE(knopf, nullptr) << text;
        EXPECT_EQ(knopf->statusTip(), QString::fromUtf8(text));
    }
}

// The deletion holds the examiner table alone and packs it: its close is where what waited for
// it reaches the disk. A close that fails there is told, and the deletion reports no success.
TEST_F(Examiners, ADeletionWhoseCloseFailsIsToldAndReportsNoSuccess)
{
    ASSERT_TRUE(tables::DAT_CREATE(context(), nullptr, dp + QStringLiteral("PRUEFER")));
    fillExaminers();
    candtest::SchliessFehlerEngine schliessen;
    ui->replies = {Reply::Yes};
    EXPECT_FALSE(loeschePruefer(context(), nullptr, 2, "Bode, Berta"));
    EXPECT_TRUE(ui->shown("Fehler", "Der Prüfer Bode, Berta konnte nicht gelöscht werden."))
        << ui->log().join("\n").toStdString();
}
