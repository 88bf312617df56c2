// A second workstation on a shared data path, set up through its settings file alone: the file
// holds only the data path. The start fills in every other setting with its default silently,
// no box speaks of a registry or a Windows key, and the main window opens, also at the next
// start; a settings file naming another program version ends the start with a box that says why.
#include "startup_fixture.h"

#include "common/foundation/MainWindowServices.h"

#include <QFile>

using startuptest::StartupTest;

namespace
{

class SecondWorkstation : public StartupTest
{
  protected:
    QString data;

    // The first workstation lays the shared data path down and works on it once.
    void SetUp() override
    {
        StartupTest::SetUp();
        data = dir(QStringLiteral("DATEN"));
        installed(data);
        ASSERT_EQ(start(), 0) << boxes().toStdString();
    }

    // The second workstation's own settings file, written by hand: `lines` below [INIFolder].
    void settingsFile(const QStringList& lines)
    {
        StartupTest::settingsFile(QStringLiteral("platz2"), lines);
    }

    // No box of the run speaks of the registry or of a Windows key.
    void expectNoRegistryWords()
    {
        for (const ui::ShownBox& b : ui->boxes)
            for (const char* word : {"Registry", "HKEY", "HKCU", "HKLM"}) {
                EXPECT_FALSE(b.caption.contains(QLatin1String(word))) << b.caption.toStdString();
                EXPECT_FALSE(b.text.contains(QLatin1String(word))) << b.text.toStdString();
            }
    }
};

} // namespace

TEST_F(SecondWorkstation, ASettingsFileWithOnlyTheDataPathStartsWithoutABox)
{
    settingsFile({QStringLiteral("UserPath=") + data});
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ui->boxes.clear();
        EXPECT_EQ(start(), 0) << boxes().toStdString();
        EXPECT_TRUE(shown);
        expectNoRegistryWords();
        // Neither a version conflict, nor an update check without a server, nor a warning
        // that "this machine" stored a stamp it never saw, nor a notice of a default: the only
        // box is the question when the window is closed at the end.
        ASSERT_EQ(ui->boxes.size(), 1u) << boxes().toStdString();
        EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Programm-Ende"));
    }
    // The defaults were written into the file: the installed version, the update check off
    // without a server, the temp folder.
    EXPECT_EQ(get("Setup"), testsupport::context().VERSIONSDATUM);
    EXPECT_EQ(get("UpdateInfo"), QStringLiteral("FALSE"));
    EXPECT_FALSE(get("TempPath").isEmpty());
    EXPECT_EQ(get("UserPath"), data);
}

TEST_F(SecondWorkstation, AnotherVersionInTheSettingsFileEndsTheStartWithTheReason)
{
    settingsFile({QStringLiteral("UserPath=") + data, QStringLiteral("Setup=22/01/10")});
    ui->boxes.clear();
    EXPECT_EQ(start(), 19);
    EXPECT_FALSE(shown);
    expectNoRegistryWords();
    ASSERT_EQ(ui->boxes.size(), 1u) << boxes().toStdString();
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Programm-Versionskonflikt !"));
    EXPECT_TRUE(ui->boxes[0].text.contains(
        QStringLiteral("entspricht nicht dem Setup-Eintrag 22/01/10 in den Einstellungen.")))
        << ui->boxes[0].text.toStdString();
}

// The start's check of free resources reads the memory figures of the run context, never the
// machine's: with a low figure handed in (10 % free) the start asks once whether to go on showing
// the notice, and goes on; "No" keeps it off for the rest of the run.
TEST_F(SecondWorkstation, ALowMemoryFigureHandedInGivesTheLowResourcesNoticeAndTheStartGoesOn)
{
    settingsFile({QStringLiteral("UserPath=") + data});
    testsupport::context().mainWindow().setMemory(
        edk::MainWindowServices::Memory{10LL << 20, 100LL << 20});
    ui->boxes.clear();
    ui->replies = {ui::Reply::No};
    EXPECT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Hinweis"), QStringLiteral("niedriger als 40%, aktuell 10%")))
        << boxes().toStdString();
    EXPECT_FALSE(testsupport::context().RESSOURCEN_HINWEIS);
}

TEST_F(SecondWorkstation, AnUpdateServerInTheFileSwitchesTheCheckOnByDefault)
{
    // A server named but no switch: the check at start is on, and its failure says what is
    // missing without speaking of a registry.
    settingsFile({QStringLiteral("UserPath=") + data,
                  QStringLiteral("URLKarno=https://www.example.invalid/update")});
    ui->boxes.clear();
    EXPECT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_EQ(get("UpdateInfo"), QStringLiteral("TRUE"));
    expectNoRegistryWords();
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler Internet-Parameter"),
                          QStringLiteral("kein gültiger Versions-Datei-Name")))
        << boxes().toStdString();
}
