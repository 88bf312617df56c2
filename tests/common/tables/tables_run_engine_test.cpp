// Each run context has a table engine, table slots and trade-area lists of its own: two runs in
// one process, one on each table driver, keep their formats, lock schemes and open tables while
// their tables are open at the same time.
#include "common/foundation/RunContext.h"
#include "common/tables/Berufe.h"
#include "common/tables/DataPathChecks.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/RunTables.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace
{

struct DriverRun {
    QString driver;
    QString table;
    QString index;
    uint8_t version; // header version byte of a new table with a memo field
};

const tables::Structure kStructure = {
    {QStringLiteral("NAME"), 'C', 10, 0},
    {QStringLiteral("PUNKTE"), 'N', 5, 1},
    {QStringLiteral("NOTIZ"), 'M', 10, 0},
};

// Appends a record under the record lock the append holds, writes it and lets go.
void append(tables::Db& db, const QString& name, double punkte)
{
    ASSERT_TRUE(db.appendBlank()) << db.lastError().toStdString();
    ASSERT_TRUE(db.putStr(QStringLiteral("NAME"), name));
    ASSERT_TRUE(db.putNum(QStringLiteral("PUNKTE"), punkte));
    ASSERT_TRUE(db.flush());
    EXPECT_TRUE(db.unlockAll());
}

TEST(RunEngine, TwoContextsOnDifferentDriversWorkAtOnce)
{
    testsupport::TempDir dir;
    const DriverRun runs[2] = {
        {QStringLiteral("DBFCDX"), dir.file(QStringLiteral("A.DBF")),
         dir.file(QStringLiteral("A.CDX")), 0xF5},
        {QStringLiteral("DBFNTX"), dir.file(QStringLiteral("B.DBF")),
         dir.file(QStringLiteral("B.NTX")), 0x83},
    };
    edk::RunContext contexts[2];
    tables::Engine* engines[2] = {};
    for (int i = 0; i < 2; ++i) {
        contexts[i].STANDARDTREIBER = runs[i].driver;
        engines[i] = &contexts[i].engine();
    }
    EXPECT_NE(engines[0], engines[1]);

    std::unique_ptr<tables::Db> open[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(engines[i]->create(runs[i].table, kStructure, true));
        xbase::DbfHeader h;
        xbase::Error err;
        ASSERT_TRUE(xbase::Table::readHeader(runs[i].table.toStdString(), h, err));
        EXPECT_EQ(h.version, runs[i].version) << runs[i].driver.toStdString();
        open[i] = engines[i]->open(runs[i].table, tables::Share::Shared);
        ASSERT_TRUE(open[i]) << engines[i]->lastError().toStdString();
        ASSERT_TRUE(open[i]->createIndex(runs[i].index, QStringLiteral("NAME"), {}));
    }
    // Both tables open: writes go to each in turn, seeks find them through each index.
    for (const char* name : {"MEIER", "ADLER", "ZANDER"})
        for (int i = 0; i < 2; ++i)
            append(*open[i], QString::fromLatin1(name), 10.5 * (i + 1));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(runs[i].driver.toStdString());
        ASSERT_TRUE(open[i]->seek(QStringLiteral("ADLER")));
        EXPECT_EQ(open[i]->recno(), 2u);
        EXPECT_DOUBLE_EQ(open[i]->num(QStringLiteral("PUNKTE")), 10.5 * (i + 1));
        EXPECT_TRUE(open[i]->skip());
        EXPECT_EQ(open[i]->str(QStringLiteral("NAME")).trimmed(), QStringLiteral("MEIER"));
        EXPECT_EQ(open[i]->recordCount(), 3u);
    }
}

// A table whose header names no driver locks by the scheme of the run that opened it, whatever
// another run opened since.
TEST(RunEngine, LockSchemeOfOneContextLeavesTheOtherAlone)
{
    testsupport::TempDir dir;
    const QString table = dir.file(QStringLiteral("T.DBF"));
    edk::RunContext foxpro, clipper;
    foxpro.STANDARDTREIBER = QStringLiteral("DBFCDX");
    clipper.STANDARDTREIBER = QStringLiteral("DBFNTX");
    tables::Engine& fe = foxpro.engine();
    tables::Engine& ce = clipper.engine();
    ASSERT_TRUE(ce.create(table, {kStructure[0], kStructure[1]}, true)); // no memo: version 0x03
    {
        auto db = ce.open(table, tables::Share::Exclusive);
        ASSERT_TRUE(db);
        append(*db, QStringLiteral("EINS"), 1);
    }

    auto fdb = fe.open(table, tables::Share::Shared);
    auto cdb = ce.open(table, tables::Share::Shared);
    ASSERT_TRUE(fdb && cdb);
    ASSERT_TRUE(fdb->goTo(1) && cdb->goTo(1));
    ASSERT_TRUE(fdb->lockRecord());
    ASSERT_TRUE(cdb->lockRecord()); // another scheme: another lock range

    // A third open of each scheme finds the record held by the run of the same scheme.
    for (const xbase::LockScheme scheme : {xbase::LockScheme::FoxPro, xbase::LockScheme::Clipper}) {
        xbase::OpenOptions options;
        options.lockScheme = scheme;
        xbase::Table probe;
        xbase::Error err;
        ASSERT_TRUE(probe.open(table.toStdString(), xbase::ShareMode::Shared, false, err, options));
        EXPECT_FALSE(probe.lockRecord(1, err)) << int(scheme);
    }
    EXPECT_TRUE(fdb->unlockAll());
    xbase::Table probe;
    xbase::Error err;
    ASSERT_TRUE(probe.open(table.toStdString(), xbase::ShareMode::Shared, false, err));
    EXPECT_TRUE(probe.lockRecord(1, err)) << err.message;
}

// Two runs with data paths and drivers of their own hold PRUEFUNG open in their slots at once:
// appends, index seeks and the closing of one run's tables leave the other run's alone, and each
// run reads its own trade areas.
TEST(RunEngine, TwoContextsKeepTheirOwnTableSlotsAndTradeAreas)
{
    testsupport::TempDir dir;
    const char* drivers[2] = {"DBFCDX", "DBFNTX"};
    const QString areas[2] = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    edk::RunContext contexts[2];
    for (int i = 0; i < 2; ++i) {
        edk::RunContext& c = contexts[i];
        const QString dp = dir.path() + QStringLiteral("/D%1/").arg(i);
        ASSERT_TRUE(QDir().mkpath(dp));
        tables::setDataPath(c, dp);
        c.STANDARDTREIBER = QString::fromLatin1(drivers[i]);
        for (const auto& [name, structure] :
             {std::pair{QStringLiteral("PRUEFUNG"), tables::DBSTRUC_PRUEFUNG()},
              std::pair{QStringLiteral("BERUFE"), tables::DBSTRUC_BERUFE()}})
            ASSERT_TRUE(c.engine().create(tables::tableFile(c, name), structure, true));
        auto berufe = c.engine().open(tables::tableFile(c, QStringLiteral("BERUFE")),
                                      tables::Share::Exclusive);
        ASSERT_TRUE(berufe);
        ASSERT_TRUE(berufe->appendBlank() && berufe->putStr(QStringLiteral("BERUF"), areas[i]) &&
                    berufe->putStr(QStringLiteral("KURZ"), areas[i]) && berufe->flush());
        berufe.reset();
        tables::HOLEBERUFE(c, nullptr);
    }
    for (edk::RunContext& c : contexts)
        ASSERT_TRUE(tables::OPENDB(c, QStringLiteral("PRUEFUNG")));
    for (int i = 0; i < 2; ++i) {
        edk::RunContext& c = contexts[i];
        tables::Db& db = *c.runTables().SERVER_PRUEFUNG;
        ASSERT_TRUE(db.createIndex(tables::dataPath(c) + QStringLiteral("INNAME") +
                                       tables::indexExtension(c),
                                   QStringLiteral("NAME"), {}));
        for (const QString& name : {QStringLiteral("ZZ"), areas[i]})
            ASSERT_TRUE(tables::ADD_REC(c, nullptr, &db, [&](tables::Db& r) {
                return r.putStr(QStringLiteral("NAME"), name);
            }));
    }
    for (int i = 0; i < 2; ++i) {
        tables::Db& db = *contexts[i].runTables().SERVER_PRUEFUNG;
        ASSERT_TRUE(db.isOpen());
        ASSERT_TRUE(db.seek(areas[i]));
        EXPECT_EQ(db.recno(), 2u);
        EXPECT_FALSE(db.seek(areas[1 - i]));
        EXPECT_EQ(tables::berufName(contexts[i], QStringLiteral("1")), areas[i]);
    }
    tables::DATABASECLOSE(contexts[0]);
    EXPECT_FALSE(contexts[0].runTables().SERVER_PRUEFUNG);
    ASSERT_TRUE(contexts[1].runTables().SERVER_PRUEFUNG);
    EXPECT_TRUE(contexts[1].runTables().SERVER_PRUEFUNG->isOpen());
}

} // namespace

// A data path taken into use gives the run that takes it the driver of its candidate table;
// certdesk's way keeps the program's index files of the other format, examdesk's erases them
// (once the candidate table opens right).
TEST(RunEngine, DataPathTakenIntoUseSetsTheDriverOfThatRun)
{
    testsupport::TempDir dir;
    const QString dp = dir.path() + QStringLiteral("/D/");
    ASSERT_TRUE(QDir().mkpath(dp));
    // A dBase III table with a DBT memo file.
    xbase::Error err;
    ASSERT_TRUE(xbase::Table::create((dp + QStringLiteral("PRUEFUNG.DBF")).toStdString(),
                                     {{"NOTIZ", 'M', 10, 0}}, xbase::TableFormat::DBase3Memo,
                                     xbase::CodePage::Oem850, err))
        << err.message;
    for (const auto other : {tables::OtherIndexFiles::Keep, tables::OtherIndexFiles::Erase}) {
        QFile index(dp + QStringLiteral("INNR.CDX"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.close();
        edk::RunContext run, bystander;
        tables::useDataPathDriver(run, dp, other);
        EXPECT_EQ(run.STANDARDTREIBER, QStringLiteral("DBFNTX"));
        EXPECT_EQ(tables::driver(run), tables::Driver::DBFNTX);
        EXPECT_EQ(bystander.STANDARDTREIBER, QStringLiteral("DBFCDX"));
        EXPECT_EQ(index.exists(), other == tables::OtherIndexFiles::Keep);
    }
}
