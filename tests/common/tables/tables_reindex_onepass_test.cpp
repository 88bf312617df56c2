// The re-index builds the orders of the candidate table together, in one pass over its records:
// each file equals byte for byte the one a build of that order alone writes, with both drivers,
// for records with umlauts, duplicate and empty keys and records the pack removes. The closing
// re-index with its chain check makes few system calls per record, also when every record gets
// a new time index. The requirement check between the builds and the chain check opens the table
// beside nobody and may write it; the chain check reads what it wrote.
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/io_count.h"
#include "support/run_context.h"
#include "tables_test_env.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tables;

namespace
{

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReindexOnePass : public ::testing::TestWithParam<const char*>
{
  protected:
    testtables::DataPathEnv env;
    QString dp = env.dp;
    ui::ScopedUi ui;

    void TearDown() override { DATABASECLOSE(testsupport::context()); }

    // The data path set up for the driver under test, its candidate table opened alone (null
    // when either fails).
    std::unique_ptr<Db> emptyTable()
    {
        edk::RunContext& context = testsupport::context();
        context.STANDARDTREIBER = GetParam();
        if (!DATENPFADEINRICHTEN(context, nullptr))
            return nullptr;
        return context.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
    }
};

TEST_P(ReindexOnePass, TheFilesEqualTheBuildsOfEachOrder)
{
    edk::RunContext& context = testsupport::context();
    const QString table = dp + "PRUEFUNG.DBF";
    {
        auto db = emptyTable();
        ASSERT_TRUE(db);
        const QString names[] = {"Müller", "Özdemir", "Weiß", "", "Abel", "Ärmel"};
        for (int i = 0; i < 400; ++i) {
            ASSERT_TRUE(db->appendBlank());
            const bool ok =
                db->putStr("NAME", names[i % 6] + QString::number(i % 7)) &&
                db->putStr("JAHR", i % 3 ? "2024SO" : "2025WI") &&
                db->putStr("PNR", QString::number(i % 50)) && db->putStr("JAHR_G", "2024SO") &&
                db->putStr("PNR_G", QString::number(i % 11)) &&
                db->putStr("AVNR", i % 5 ? QString::number(i % 90) : QString()) &&
                db->putStr("TINDEX", QString::number(i % 13)) && (i % 8 != 3 || db->deleteRecord());
            ASSERT_TRUE(ok) << db->lastError().toStdString();
        }
        ASSERT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
    }
    ASSERT_TRUE(REINDEX(context, nullptr, false, "PRUEFUNG", {}, false));

    auto db = context.engine().open(table, Share::Exclusive);
    ASSERT_TRUE(db);
    ASSERT_EQ(db->recordCount(), 350u);
    const QString ext = indexExtension(context);
    int compared = 0;
    for (const IndexOrder& o : indexOrders()) {
        if (o.table != "PRUEFUNG")
            continue;
        const QString alone = dp + "EINZELN" + ext;
        ASSERT_TRUE(db->createIndexAs(alone, o.order, o.keyExpr, {})) << o.order.toStdString();
        const QByteArray built = fileBytes(dp + o.order + ext);
        EXPECT_FALSE(built.isEmpty()) << o.order.toStdString();
        EXPECT_TRUE(built == fileBytes(alone)) << o.order.toStdString() << " differs";
        ++compared;
    }
    EXPECT_EQ(compared, 5);
}

// 500 candidates without a time index, each a person of its own: the chain check writes one into
// every record. Pack, index builds, the check and the time index's rebuild together cost well
// under one system call per record (the records reach the file in runs, not one write each).
TEST_P(ReindexOnePass, TheClosingReindexWithItsChainCheckCostsFewFileCallsPerRecord)
{
    edk::RunContext& context = testsupport::context();
    context.STANDARDTREIBER = GetParam();
    ASSERT_TRUE(DATENPFADEINRICHTEN(context, nullptr));
    const int records = 500;
    {
        auto db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db);
        for (int i = 0; i < records; ++i) {
            ASSERT_TRUE(db->appendBlank());
            ASSERT_TRUE(db->putStr("AVNR", QString::number(100000 + i)) &&
                        db->putStr("NAME", QStringLiteral("Name %1").arg(i)) &&
                        db->putStr("PERSNR", QStringLiteral("C%1_000").arg(100000 + i)) &&
                        db->putStr("JAHR", "2024SO"));
        }
        ASSERT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
    }
    ui->replies.push_back(ui::Reply::Yes); // the chain check writes the time indexes
    const xbase::IoCalls before = xbase::ioCalls();
    ASSERT_TRUE(REINDEX(context, nullptr, false));
    const xbase::IoCalls c = xbase::ioCalls() - before;
    EXPECT_LE(double(c.total()) / records, 0.5)
        << c.reads << " reads, " << c.writes << " writes, " << c.locks << " locks, " << c.stats
        << " stats, " << c.other << " other";

    auto db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
    ASSERT_TRUE(db);
    ASSERT_EQ(db->recordCount(), uint32_t(records));
    for (uint32_t r = 1; r <= uint32_t(records); ++r) {
        ASSERT_TRUE(db->goTo(r));
        EXPECT_EQ(db->str("TINDEX").mid(16, 6).toInt(), int(r)) << r;
    }
}

// The builds held the table alone and hand what they read of it to the chain check; meanwhile
// the requirement check opens it like any other open and renames record 2 to the name of record
// 1 under the same AV number: the chain check links the two.
TEST_P(ReindexOnePass, TheChainCheckReadsWhatTheRequirementCheckWroteBeforeIt)
{
    edk::RunContext& context = testsupport::context();
    const QString table = dp + "PRUEFUNG.DBF";
    {
        auto db = emptyTable();
        ASSERT_TRUE(db);
        for (const char* name : {"Abel", "Bebel"})
            ASSERT_TRUE(db->appendBlank() && db->putStr("AVNR", "100") &&
                        db->putStr("NAME", name) && db->putStr("JAHR", "2024SO"));
        ASSERT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
    }
    struct Renaming : edk::MainWindowServices {
        using MainWindowServices::MainWindowServices;
        QString table;
        bool renamed = false;
        QString checkRequirements(QWidget*) override
        {
            auto db = context_.engine().open(table, Share::Shared);
            renamed = db && db->goTo(2) && db->lockRecord() && db->putStr("NAME", "Abel") &&
                      db->flush() && db->unlockAll();
            return {};
        }
    } services(context);
    services.table = table;
    context.setMainWindow(&services);
    ui->replies.push_back(ui::Reply::Yes); // the chain repair is written
    const bool done = REINDEX(context, nullptr, false);
    context.setMainWindow(nullptr);
    ASSERT_TRUE(done);
    EXPECT_TRUE(services.renamed);

    auto db = context.engine().open(table, Share::Exclusive);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->goTo(2));
    EXPECT_EQ(db->str("NAME").trimmed(), "Abel");
    EXPECT_EQ(db->num("VRECNO"), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReindexOnePass, ::testing::Values("DBFCDX", "DBFNTX"));

} // namespace
