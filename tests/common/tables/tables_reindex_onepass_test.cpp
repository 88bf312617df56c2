// The re-index builds the orders of the candidate table together, in one pass over its records:
// each file equals byte for byte the one a build of that order alone writes, with both drivers,
// for records with umlauts, duplicate and empty keys and records the pack removes.
#include "common/foundation/RunContext.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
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
};

TEST_P(ReindexOnePass, TheFilesEqualTheBuildsOfEachOrder)
{
    edk::RunContext& context = testsupport::context();
    context.STANDARDTREIBER = GetParam();
    ASSERT_TRUE(DATENPFADEINRICHTEN(context, nullptr));
    const QString table = dp + "PRUEFUNG.DBF";
    {
        auto db = context.engine().open(table, Share::Exclusive);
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
        db->close();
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

INSTANTIATE_TEST_SUITE_P(Drivers, ReindexOnePass, ::testing::Values("DBFCDX", "DBFNTX"));

} // namespace
