// Deleting candidates: the chain rule of the single deletion, the release of the predecessor's
// locks, the list deletion that leaves repeat records alone, the task-table service, the flag of
// changed data, and the index files after the pack (read by XBase::Index); the
// questions that keep their own table while another window reopens the shared slot.
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/support/candidates_fixture.h"
#include "examdesk/support/schliess_fehler_engine.h"
#include "support/slot_reopening_ui.h"

#include "examdesk/candidates/Pruefling_Loeschen.h"
#include "examdesk/candidates/Window_PRUEFLING.h"

using namespace edk::candidates;
using ui::Reply;

namespace
{

class CandidateDelete : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        auto k = kandidat;
        std::vector<candtest::Fields> recs = {
            k("1001", "Adler, Anna", "2023SO", "01", "2024WI", "01"),
            k("1001", "Adler, Anna", "2023SO", "01", "2025SO", "02"),
            k("1002", "Berg, Bernd", "2024SO", "02", "2025WI", "03"),
        };
        recs[0]["ZU1"] = recs[0]["ZU2"] = "T";
        recs[1]["WH"] = "21";
        recs[1]["VRECNO"] = "1";
        recs[1]["ZU1"] = "T";
        recs[1]["TINDEX"] = "20240101_101010_000001_01";
        recs[2]["DATEI"] = "/tmp/brief.pdf";
        recs[2]["BERUF"] = "2"; // of another trade: the candidate window asks to take it over
        add("PRUEFUNG", recs);
    }
    QString tindex(int n) { return val(records(), n - 1, "TINDEX"); }
};

TEST(CandidateChain, TheHigherRecordIsTheLastOfTwoEqualRepetitions)
{
    std::vector<KettenGlied> chain = {{1, 7}, {0, 2}, {1, 4}};
    ketteOrdnen(chain);
    EXPECT_EQ(chain.back().recno, 7u);
    EXPECT_EQ(chain.front().recno, 2u);
}

TEST_F(CandidateDelete, OnlyTheLastRecordOfAChainGoesAndGivesThePredecessorItsPartsBack)
{
    EXPECT_FALSE(loescheSatz(context(), &groups, nullptr, 1, tindex(1), "1001"));
    EXPECT_TRUE(
        ui->shown("Satzfolge", "Der zu löschende Datensatz ist nicht der Letzte in Folge."));
    EXPECT_EQ(records().size(), 3);

    ui->replies = {Reply::Yes};
    EXPECT_TRUE(loescheSatz(context(), &groups, nullptr, 2, tindex(2), "1001"));
    EXPECT_TRUE(ui->shown("Anfrage", "Sie möchten einen Wiederholer-Datensatz löschen !\r\n\r\n"
                                     "Möchten Sie den Satz wirklich löschen ?"));
    const QJsonArray recs = records();
    ASSERT_EQ(recs.size(), 2);
    // The deleted record repeated Teil 2 (WH "21"): only Teil 2 of its predecessor opens again.
    EXPECT_EQ(recs[0].toObject()["ZU1"].toBool(), true);
    EXPECT_EQ(recs[0].toObject()["ZU2"].toBool(), false);
    EXPECT_EQ(groups.deleted, (QStringList{"Adler, Anna/1001 2023SO 2025SO"}));
    EXPECT_TRUE(context().mainWindow().dataSaved());
    expectIndexesMatch();
}

// The deletion holds the candidate table alone and writes the deletion and the pack at its
// close: a close that fails is told, as a failed pack is.
TEST_F(CandidateDelete, AFailedCloseAfterTheDeletionIsTold)
{
    const candtest::SchliessFehlerEngine engine;
    ui->replies = {Reply::Yes};
    EXPECT_TRUE(loescheSatz(context(), &groups, nullptr, 3, tindex(3), "1002"));
    EXPECT_TRUE(ui->shown("Fehler", "Die Prüflingsdatenbank konnte nicht vollständig "
                                    "gespeichert werden."))
        << ui->log().join('\n').toStdString();
}

// Deleting a repeat gives its predecessor back only the part that WH names ("3": both; a WH that
// names no part: both, as nothing tells which part was closed).
TEST_F(CandidateDelete, DeletingARepeatReopensOnlyThePartItWasFor)
{
    const struct {
        const char* wh;
        bool zu1, zu2; // the predecessor's flags after the deletion
    } faelle[] = {
        {"11", false, true}, {"21", true, false}, {"31", false, false}, {"", false, false}};
    auto k = kandidat;
    std::vector<candtest::Fields> recs;
    for (int i = 0; i < 4; ++i) {
        const QString avnr = QString::number(2001 + i);
        // a chain as the candidate window makes it: one time index, the repeat's ends in 01
        const QString kette =
            QStringLiteral("20240101_101010_%1").arg(4 + 2 * i, 6, 10, QLatin1Char('0'));
        recs.push_back(k(avnr, "Chain, " + avnr, "2023SO", "01", "2024WI", "01"));
        recs.back()["ZU1"] = recs.back()["ZU2"] = "T";
        recs.back()["TINDEX"] = kette + "_00";
        recs.push_back(k(avnr, "Chain, " + avnr, "2023SO", "01", "2025SO", "02"));
        recs.back()["WH"] = faelle[i].wh;
        recs.back()["VRECNO"] = QString::number(4 + 2 * i);
        recs.back()["TINDEX"] = kette + "_01";
    }
    add("PRUEFUNG", recs);
    for (int i = 3; i >= 0; --i) { // the last record first, so that no pack renumbers a case
        ui->replies = {Reply::Yes};
        const int repeat = 5 + 2 * i;
        ASSERT_TRUE(loescheSatz(context(), &groups, nullptr, uint32_t(repeat), tindex(repeat),
                                QString::number(2001 + i)));
        const QJsonObject vorgaenger = records()[repeat - 2].toObject();
        EXPECT_EQ(vorgaenger["ZU1"].toBool(), faelle[i].zu1) << "WH " << faelle[i].wh;
        EXPECT_EQ(vorgaenger["ZU2"].toBool(), faelle[i].zu2) << "WH " << faelle[i].wh;
    }
}

TEST_F(CandidateDelete, SingleRecordQuestionAndExternalFileStaysOnDisk)
{
    ui->replies = {Reply::No};
    EXPECT_FALSE(loescheSatz(context(), &groups, nullptr, 3, tindex(3), "1002"));
    EXPECT_EQ(ui->boxes.back().text, "Es gibt zu diesem Prüfling externe Dateien !\r\n\r\nMöchten "
                                     "Sie den Satz wirklich löschen ?");
    EXPECT_EQ(records().size(), 3);
    EXPECT_FALSE(context().mainWindow().dataSaved());
}

TEST_F(CandidateDelete, AStaleRecordNumberDeletesNothing)
{
    EXPECT_TRUE(loescheSatz(context(), &groups, nullptr, 3, "20990101_000000_000003_00", "1002"));
    EXPECT_TRUE(ui->shown("Hinweis", "Es wurde nichts gelöscht."));
    EXPECT_EQ(records().size(), 3);
}

TEST_F(CandidateDelete, ListDeletionLeavesRepeatRecordsAndAsksAboutFiles)
{
    std::vector<ListenZeile> rows;
    {
        tables::OPENDB(context(), "PRUEFUNG");
        for (uint32_t n = 1; n <= 3; ++n) {
            context().runTables().SERVER_PRUEFUNG->goTo(n);
            ListenZeile z(11);
            z[3] = context().runTables().SERVER_PRUEFUNG->str("NAME");
            z[8] = context().runTables().SERVER_PRUEFUNG->str("AVNR").trimmed();
            z[10] = QString::number(n);
            rows.push_back(z);
        }
        EXPECT_TRUE(context().runTables().SERVER_PRUEFUNG->close());
    }
    ui->replies = {Reply::Yes, Reply::No};
    EXPECT_TRUE(loescheListe(context(), &groups, nullptr, rows));
    EXPECT_TRUE(ui->shown("Hinweis", "Der Wiederholer-Datensatz vom Prüfling\r\nAdler, Anna"));
    EXPECT_TRUE(ui->shown("Anfrage", "Es gibt zum Prüfling > Berg, Bernd < externe Dateien !"));
    const QJsonArray recs = records();
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(val(recs, 0, "WH"), "21");
    EXPECT_EQ(val(recs, 1, "AVNR"), "1002");
    EXPECT_EQ(groups.deleted, (QStringList{"Adler, Anna/1001 2023SO 2024WI"}));
    expectIndexesMatch();
}

// The candidate table's shared slot is opened and closed by another window (the pick list)
// while a question of the candidate window waits for the user: the load, the list deletion and
// the single deletion each hold a table of their own and finish as answered.
TEST_F(CandidateDelete, EveryQuestionKeepsItsTableWhileThePickListReopensTheSlot)
{
    const struct Case {
        const char* what;
        const char* caption; // of the question during which the slot is reopened
        std::vector<Reply> replies;
        std::function<bool()> run;
        std::function<void()> check; // what was written as answered
    } cases[] = {
        {"candidate window's load",
         "Hinweis",
         {Reply::Yes},
         [this] {
             SUCH_WND w(context(), neighbours(), nullptr);
             if (!w.SETUP(true))
                 return false;
             w.UPDATE(QStringLiteral("3"));
             return true;
         },
         [this] {
             ASSERT_EQ(records().size(), 3);
             EXPECT_EQ(val(records(), 2, "BERUF"), "1"); // taken over into the current trade
         }},
        {"list deletion",
         "Anfrage",
         {Reply::Yes, Reply::Yes},
         [this] {
             ListenZeile z(11);
             z[3] = QStringLiteral("Berg, Bernd");
             z[8] = QStringLiteral("1002");
             z[10] = QStringLiteral("3");
             return loescheListe(context(), &groups, nullptr, {z});
         },
         [this] {
             ASSERT_EQ(records().size(), 2);
             EXPECT_EQ(groups.deleted, (QStringList{"Berg, Bernd/1002 2024SO 2025WI"}));
         }},
        {"single deletion",
         "Anfrage",
         {Reply::Yes},
         [this] { return loescheSatz(context(), &groups, nullptr, 2, tindex(2), "1001"); },
         [this] {
             // The repeat of Teil 2 went: Teil 2 of its predecessor opens again.
             ASSERT_EQ(records().size(), 1);
             EXPECT_FALSE(records()[0].toObject()["ZU2"].toBool());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        {
            testsupport::SlotReopeningUi pickList(QString::fromUtf8(c.caption), ui.get());
            pickList.replies = {c.replies.begin(), c.replies.end()};
            ok = c.run();
            EXPECT_GE(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
        }
        EXPECT_TRUE(ok);
        c.check();
        expectIndexesMatch();
    }
}

} // namespace
