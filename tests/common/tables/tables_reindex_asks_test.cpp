// The chain check of every re-index writes nothing unasked, whoever runs it: the re-index of
// both tables ("Index neu", the imports, the table browser, the tools), of the candidate table
// alone (the DBF import, the move-out), the one that asks first, and the start's index check.
// What the repair would change in stored candidates is listed in one question with "Nein" as
// its default; the records stay as they are unless the answer is "Ja", and the report (also
// handed to the caller for its protocol) says what was written.
#include "tables_test_env.h"

#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "support/main_window_fake.h"
#include "support/run_context.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace tables;

namespace
{

struct Reports : testsupport::FakeMainWindow {
    QStringList shown;
    void showReport(QWidget*, const QString& text) override { shown << text; }
};

struct Aufrufer {
    const char* name;
    bool fragtVorher; // the re-index asks whether to run at all
    std::function<bool(edk::RunContext&, QString*)> lauf;
};

const Aufrufer kAufrufer[] = {
    {"both tables", false,
     [](edk::RunContext& c, QString* k) { return REINDEX(c, nullptr, false, {}, {}, true, k); }},
    {"candidate table", false,
     [](edk::RunContext& c, QString* k) {
         return REINDEX(c, nullptr, false, QStringLiteral("PRUEFUNG"), {}, true, k);
     }},
    {"asked first", true,
     [](edk::RunContext& c, QString* k) { return REINDEX(c, nullptr, true, {}, {}, true, k); }},
    {"start's index check", false,
     [](edk::RunContext& c, QString*) {
         QFile::remove(dataPath(c) + QStringLiteral("INTIND.CDX"));
         return INDEX_PRUEF(c, nullptr);
     }},
};

class ReindexAsks : public ::testing::Test
{
  protected:
    testtables::DataPathEnv env;
    ui::ScopedUi ui;
    Reports reports;

    void SetUp() override
    {
        edk::RunContext& context = testsupport::context();
        ASSERT_TRUE(DATENPFADEINRICHTEN(context, nullptr)) << ui->log().join("\n").toStdString();
    }
    void TearDown() override { DATABASECLOSE(testsupport::context()); }

    // One person in two periods, stored without the links of a chain.
    void kette()
    {
        std::unique_ptr<Db> db =
            testsupport::context().engine().open(env.dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db);
        for (uint32_t r = 1; r <= db->recordCount(); ++r)
            ASSERT_TRUE(db->goTo(r) && db->deleteRecord());
        ASSERT_TRUE(db->flush() && db->pack());
        for (const char* jahrG : {"2024SO", "2025SO"}) {
            const QString n = jahrG == QLatin1String("2024SO") ? "1" : "2";
            ASSERT_TRUE(db->appendBlank() && db->putStr("AVNR", "12345") &&
                        db->putStr("NAME", "Muster, Max") && db->putStr("PLZ", "80331") &&
                        db->putStr("PERSNR", "F12345_00" + QString::number(n.toInt() - 1)) &&
                        db->putStr("TINDEX", "20240502_101010_00000" + n + "_00") &&
                        db->putStr("JAHR_G", jahrG) && db->putStr("WH", n == "2" ? "21" : "") &&
                        db->flush());
        }
        EXPECT_TRUE(db->close());
    }
    std::vector<std::pair<bool, double>> zuUndVrecno()
    {
        std::vector<std::pair<bool, double>> out;
        std::unique_ptr<Db> db =
            testsupport::context().engine().open(env.dp + "PRUEFUNG.DBF", Share::Shared, true);
        for (uint32_t r = 1; db && r <= db->recordCount(); ++r)
            if (db->goTo(r))
                out.emplace_back(db->log("ZU1"), db->num("VRECNO"));
        return out;
    }
};

} // namespace

TEST_F(ReindexAsks, EveryCallerAsksBeforeTheChainRepairWrites)
{
    for (const Aufrufer& a : kAufrufer) {
        for (const bool ja : {false, true}) {
            SCOPED_TRACE(std::string(a.name) + (ja ? " Ja" : " Nein"));
            kette();
            ui->boxes.clear();
            ui->replies.clear();
            reports.shown.clear();
            if (a.fragtVorher)
                ui->replies.push_back(ui::Reply::Yes);
            if (ja)
                ui->replies.push_back(ui::Reply::Yes); // else the question's default answers
            QString bericht;
            EXPECT_TRUE(a.lauf(testsupport::context(), &bericht))
                << ui->log().join("\n").toStdString();
            DATABASECLOSE(testsupport::context());
            const auto frage =
                std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
                    return b.caption == "Satzfolge korrigieren";
                });
            ASSERT_NE(frage, ui->boxes.end()) << ui->log().join("\n").toStdString();
            EXPECT_EQ(frage->reply, ja ? ui::Reply::Yes : ui::Reply::No);
            EXPECT_TRUE(frage->text.contains("Satz >1<  ZU1 >F< -> >T<"));
            EXPECT_FALSE(ui->shown("Hinweis", "gesperrt"));
            const auto nachher = zuUndVrecno();
            ASSERT_EQ(nachher.size(), 2u);
            EXPECT_EQ(nachher[0].first, ja);
            EXPECT_EQ(nachher[1].second, ja ? 1.0 : 0.0);
            const QString gesagt = ja ? "Die Satzfolge wurde korrigiert (Satz, Feld, alter -> "
                                        "neuer Wert):\r\nSatz >1<  ZU1 >F< -> >T<"
                                      : "Die Satzfolge wurde NICHT korrigiert; eine Korrektur "
                                        "würde schreiben (Satz, Feld, alter -> neuer Wert):\r\n"
                                        "Satz >1<  ZU1 >F< -> >T<";
            ASSERT_EQ(reports.shown.size(), 1);
            EXPECT_TRUE(reports.shown[0].contains(gesagt)) << reports.shown[0].toStdString();
            if (QString(a.name) != "start's index check") {
                EXPECT_EQ(bericht, reports.shown[0]);
            }
        }
    }
}
