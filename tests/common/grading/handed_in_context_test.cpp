// The table and grading functions work with the run context they are handed, not with the one
// the process has installed: its data path, driver, temp folder, engine and message boxes.
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tables;

TEST(HandedInContext, PathsDriverAndSettingsComeFromIt)
{
    testsupport::TempDir dir;
    edk::RunContext other;
    setDataPath(other, dir.path() + "/andere");
    other.STANDARDTREIBER = "DBFNTX";
    other.setTempFolder(dir.path() + "/temp/");
    other.settings().InstallPath = dir.path() + "/setup";
    QDir().mkpath(dir.path() + "/setup");
    setBeruf(other, "3");
    setDataPath(testsupport::context(), dir.path() + "/installiert");

    EXPECT_EQ(dataPath(other), dir.path() + "/andere/");
    EXPECT_EQ(dataPath(testsupport::context()), dir.path() + "/installiert/");
    EXPECT_EQ(driver(other), Driver::DBFNTX);
    EXPECT_EQ(memoExtension(other), ".DBT");
    EXPECT_EQ(indexExtension(other), ".NTX");
    EXPECT_EQ(memoExtension(testsupport::context()), ".FPT");
    EXPECT_EQ(tableFile(other, "PRUEFUNG"), dir.path() + "/andere/PRUEFUNG.DBF");
    EXPECT_TRUE(insideDataPath(other, dir.path() + "/andere/X.DBF"));
    EXPECT_FALSE(insideDataPath(other, dir.path() + "/installiert/X.DBF"));
    EXPECT_TRUE(workingIndexFile(other, "INNAME").startsWith(dir.path() + "/temp/INNAME_"));
    EXPECT_TRUE(workingIndexFile(other, "INNAME").endsWith(".NTX"));

    const edk::GradingSettings g = edk::gradingSettings(other);
    EXPECT_EQ(g.datenpfad, dir.path() + "/andere/");
    EXPECT_EQ(g.installPath, dir.path() + "/setup/");
    EXPECT_EQ(g.beruf, "3");
}

// The weighting check copies a period's weightings from the installation's start data: never
// from a folder whose candidate table holds records, even when the setting InstallPath names it
// (an older first start stored the user's own data path there).
TEST(HandedInContext, WeightingsAreNeverTakenFromAUsersDataPath)
{
    testsupport::TempDir dir;
    edk::RunContext other;
    setDataPath(other, dir.path() + "/DATEN_B");
    const QString first = dir.path() + "/DATEN/";
    other.settings().InstallPath = first;
    QDir().mkpath(first);
    ASSERT_TRUE(other.engine().create(first + "PRUEFUNG.DBF", DBSTRUC_PRUEFUNG(), false));
    EXPECT_EQ(edk::gradingSettings(other).installPath, first); // empty tables: start data
    {
        std::unique_ptr<Db> db = other.engine().open(first + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db && db->appendBlank() && db->putStr("AVNR", "A-1") && db->flush());
    }
    EXPECT_EQ(edk::gradingSettings(other).installPath, QString());
}

TEST(HandedInContext, MessagesGoThroughItsBoxes)
{
    testsupport::TempDir dir;
    ui::ScriptedUi installedBoxes;
    testsupport::context().setUi(&installedBoxes);
    ui::ScriptedUi otherBoxes;
    edk::RunContext other;
    other.setUi(&otherBoxes);
    testsupport::context().setUi(&installedBoxes);
    setDataPath(other, dir.path());

    EXPECT_FALSE(OPENDB(other, "PRUEFUNG"));
    ASSERT_EQ(otherBoxes.boxes.size(), 1u);
    EXPECT_TRUE(otherBoxes.boxes[0].text.contains("ist nicht vorhanden"));
    EXPECT_FALSE(edk::Tabellenadapter(other).open("KEINSERVER"));
    EXPECT_EQ(otherBoxes.boxes.size(), 2u);
    EXPECT_TRUE(installedBoxes.boxes.empty());
}
