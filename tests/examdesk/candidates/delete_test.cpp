// Deleting candidates: the chain rule of the single deletion, the release of the predecessor's
// locks, the list deletion that leaves repeat records alone, the task-table service, the flag of
// changed data, and the index files after the pack (read by XBase::Index).
#include "common/foundation/RunContext.h"
#include "examdesk/support/candidates_fixture.h"

#include "examdesk/candidates/Pruefling_Loeschen.h"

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
    EXPECT_EQ(recs[0].toObject()["ZU1"].toBool(), false);
    EXPECT_EQ(recs[0].toObject()["ZU2"].toBool(), false);
    EXPECT_EQ(groups.deleted, (QStringList{"Adler, Anna/1001 2023SO 2025SO"}));
    EXPECT_TRUE(context().DATEN_GEAENDERT);
    expectIndexesMatch();
}

TEST_F(CandidateDelete, SingleRecordQuestionAndExternalFileStaysOnDisk)
{
    ui->replies = {Reply::No};
    EXPECT_FALSE(loescheSatz(context(), &groups, nullptr, 3, tindex(3), "1002"));
    EXPECT_EQ(ui->boxes.back().text, "Es gibt zu diesem Prüfling externe Dateien !\r\n\r\nMöchten "
                                     "Sie den Satz wirklich löschen ?");
    EXPECT_EQ(records().size(), 3);
    EXPECT_FALSE(context().DATEN_GEAENDERT);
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
            tables::SERVER_PRUEFUNG->goTo(n);
            ListenZeile z(11);
            z[3] = tables::SERVER_PRUEFUNG->str("NAME");
            z[8] = tables::SERVER_PRUEFUNG->str("AVNR").trimmed();
            z[10] = QString::number(n);
            rows.push_back(z);
        }
        tables::SERVER_PRUEFUNG->close();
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

} // namespace
