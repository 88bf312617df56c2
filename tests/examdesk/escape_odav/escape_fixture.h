// Shared set-up of the exchange tests: an exchange folder and a temp path inside the test's
// folder, an empty candidate table, and candidate records written field by field with the
// exam-number index files.
#pragma once

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/support/groups_fixture.h"
#include "support/run_context.h"

namespace escapetest
{

class EscapeTest : public groupstest::GroupsTest
{
  protected:
    void SetUp() override
    {
        GroupsTest::SetUp();
        ordner = root.path() + QStringLiteral("/tausch/");
        testsupport::context().setTempFolder(root.path() + QStringLiteral("/temp/"));
        QDir().mkpath(ordner);
        QDir().mkpath(testsupport::context().tempFolder());
        testsupport::context().settings().ImExportPath = ordner;
        ASSERT_TRUE(
            tables::DAT_CREATE(testsupport::context(), nullptr, dp + QStringLiteral("PRUEFUNG")));
    }
    void TearDown() override
    {
        tables::DATABASECLOSE(testsupport::context());
        GroupsTest::TearDown();
    }

    // Appends the records (dates as yyyymmdd, logicals "T"/"F"); record `geloescht` is marked
    // as deleted.
    void stored(const std::vector<groupstest::Fields>& records, uint32_t geloescht = 0)
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (const groupstest::Fields& rec : records) {
            ASSERT_TRUE(db->appendBlank());
            for (const auto& [k, v] : rec) {
                if (k == QLatin1String("GEBDATUM"))
                    ASSERT_TRUE(db->putDate(k, QDate::fromString(v, QStringLiteral("yyyyMMdd"))));
                else if (k == QLatin1String("ZU1") || k == QLatin1String("ZU2") ||
                         k == QLatin1String("OK"))
                    ASSERT_TRUE(db->putLog(k, v == QLatin1String("T")));
                else
                    ASSERT_TRUE(db->putStr(k, v)) << k.toStdString();
            }
            if (db->recno() == geloescht) {
                EXPECT_TRUE(db->deleteRecord());
            }
        }
        // The exam-number orders the exports read the period through, as a data path has them.
        ASSERT_TRUE(
            db->createIndex(dp + QStringLiteral("INNR.CDX"), QStringLiteral("JAHR+PNR"), {}));
        ASSERT_TRUE(
            db->createIndex(dp + QStringLiteral("INNRG2.CDX"), QStringLiteral("JAHR_G+PNR_G"), {}));
        EXPECT_TRUE(db->close());
    }

    // Writes the twelve PH files of `json` into the exchange folder with python3-dbf.
    void phTabellen(const QByteArray& json)
    {
        QFile f(root.path() + QStringLiteral("/spec.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
        f.close();
        QString out;
        ASSERT_EQ(testsupport::runProgram(
                      QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(EDK_FIXTURES "/escape/make_ph.py"), ordner, f.fileName()},
                      &out),
                  0)
            << out.toStdString();
    }

    QString ordner;

  private:
};

} // namespace escapetest
