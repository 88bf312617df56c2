// Saving a candidate in the candidate window while another xBase program holds a record lock of
// the table, alone or while an index file carries the mark of a writer that died in the middle of
// its change: the other program is a process of its own, ended on every way out of the test.
#include "examdesk/support/candidate_save_fixture.h"
#include "platform/xbase/other_programs_writer.h"

#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "platform/xbase/file_lock.h"

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>

using namespace edk::candidates;
using ui::Reply;

namespace
{

using candtest::CandidateSave;

// Answers the lock questions of a save as `answer` says (after `before` ran), and every lock
// question beyond `bound` with No, so that a save that keeps asking cannot run on for ever.
class LockQuestionUi : public ui::ScriptedUi
{
  public:
    std::function<void()> before;
    Reply answer = Reply::No;
    int asked = 0;
    static constexpr int kBound = 3;

    ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                  ui::Buttons buttons, ui::Reply defaultReply) override
    {
        if (caption.endsWith(QStringLiteral("-Verriegelung"))) {
            replies.clear();
            replies.push_back(++asked > kBound ? Reply::No : answer);
            if (asked == 1 && before)
                before();
        }
        return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
    }
};

// While another xBase program holds a record lock of the table (the save's file lock meets it), or
// its lock keeps the exam-number index, which a dead writer left marked, from its rebuild,
// "Speichern" in the candidate window asks whether to try again and names that program's lock,
// never another workstation. Tried again after that program let go, the save goes through (and
// the index is rebuilt); answered No, nothing of the form is stored and the box says so.
TEST_F(CandidateSave, ASaveMeetingAnotherProgramsLockAsksToTryAgainAndNamesIt)
{
    const QString table = dp + "PRUEFUNG.DBF";
    const QString kHoldsRecord = "Ein anderes Programm hält einen Satz der Tabelle " + table;
    const QString kHoldsTable =
        "Ein anderes Programm hält die Tabelle " + table + " oder einen ihrer Sätze gesperrt.";
    const struct {
        const char* label;
        bool marked; // a dead writer's mark on the exam-number index
        Reply answer;
        bool letGo; // the other program gives its lock back before the answer
        bool saved;
        const char* ort; // what is typed: each case changes the form
    } kCases[] = {
        {"record lock alone, not tried again", false, Reply::No, false, false, "Altstadt"},
        {"record lock alone, tried again after the other program let go", false, Reply::Yes, true,
         true, "Neudorf"},
        {"marked index, not tried again", true, Reply::No, false, false, "Altdorf"},
        {"marked index, tried again after the other program let go", true, Reply::Yes, true, true,
         "Neustadt"},
    };
    // Each try waits for the other program's lock a while: not long in a test.
    const int wait = xbase::updateLockWaitMs();
    const auto restoreWait = xbase::HeldLock([wait] { xbase::setUpdateLockWaitMs(wait); });
    xbase::setUpdateLockWaitMs(200);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        context().mainWindow().forgetDataSaved();
        SUCH_WND w(context(), neighbours(), nullptr);
        ASSERT_TRUE(w.SETUP(true, 1, {}, false));
        w.listClick(0);
        const uint32_t shown = w.recordNumber();
        ASSERT_NE(shown, 0u);
        const QString before = val(records(), int(shown) - 1, "ORT");
        w.control<QLineEdit>("SLE5")->setText(c.ort);

        // The dead writer's mark on the exam-number index, then the other program's lock.
        if (c.marked) {
            std::unique_ptr<tables::Db> db =
                context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
            ASSERT_TRUE(db && db->markIndexStale(dp + "INNR.CDX"))
                << (db ? db->lastError().toStdString() : std::string());
            EXPECT_TRUE(db->close());
        }
        auto other = std::make_unique<table_test::OtherProgramsWriter>(
            (dp + "PRUEFUNG.DBF").toStdString(), xbase::LockScheme::FoxPro, 1);
        ASSERT_TRUE(other->lock());

        LockQuestionUi answers;
        answers.answer = c.answer;
        if (c.letGo)
            answers.before = [&] { EXPECT_TRUE(other->unlock()); };
        context().setUi(&answers);
        w.control<QPushButton>("PSHSAVE")->click();
        context().setUi(&ui.get());
        other.reset();

        const QString boxes = answers.log().join("\n");
        EXPECT_EQ(answers.asked, 1) << boxes.toStdString();
        EXPECT_TRUE(answers.shown("Datei-Verriegelung", c.marked ? kHoldsRecord : kHoldsTable))
            << boxes.toStdString();
        EXPECT_EQ(answers.shown("Datei-Verriegelung", "INNR.CDX"), c.marked) << boxes.toStdString();
        EXPECT_TRUE(answers.shown("Datei-Verriegelung", "Möchten Sie es erneut versuchen ?"));
        EXPECT_EQ(answers.shown("Problem", "Die Daten wurden NICHT gespeichert."), !c.saved)
            << boxes.toStdString();
        EXPECT_FALSE(answers.shown("Problem", "anderen Arbeitsplatz gesperrt"))
            << boxes.toStdString();
        EXPECT_EQ(answers.shown("Problem", "Ein anderes Programm hält "), !c.saved)
            << boxes.toStdString();
        EXPECT_EQ(val(records(), int(shown) - 1, "ORT"), c.saved ? c.ort : before);
        EXPECT_EQ(w.changed(), !c.saved) << "the typed input stays until it is saved";
        EXPECT_EQ(context().mainWindow().dataSaved(), c.saved);
        if (c.saved)
            expectIndexesMatch();
        tables::DATABASECLOSE(context());
    }
}

} // namespace
