// The first workstation on a shared data path, set up as the README says: an administrator makes
// the empty data folder and names it in the user's settings file; the first start lays the data
// path down there, says so, and opens the main window; the next start says nothing about it. A
// folder that is missing (a share not mounted), that holds anything, or whose name is not a data
// folder's is never filled.
#include "startup_fixture.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using edk::withSlash;
using startuptest::StartupTest;

namespace
{

class FirstWorkstation : public StartupTest
{
  protected:
    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

} // namespace

TEST_F(FirstWorkstation, AnEmptyDataFolderNamedInTheSettingsIsLaidDown)
{
    const QString server = dir(QStringLiteral("srv/pruefung"));
    struct Case {
        const char* label;
        QString path;
        bool make;        // the folder is made (empty) before the start
        const char* file; // a file put into it before the start; null: none
        bool laidDown;
    };
    const Case cases[] = {
        {"empty data folder", server + QStringLiteral("DATEN/"), true, nullptr, true},
        {"empty data folder with a suffix, without final separator",
         server + QStringLiteral("DATEN_Platz"), true, nullptr, true},
        {"missing data folder", server + QStringLiteral("DATEN_fehlt/"), false, nullptr, false},
        {"data folder holding a file", server + QStringLiteral("DATEN_belegt/"), true, "notiz.txt",
         false},
        {"empty folder that is not a data folder", server + QStringLiteral("Ablage/"), true,
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.make) {
            ASSERT_TRUE(QDir().mkpath(c.path));
        }
        if (c.file) {
            startuptest::touch(withSlash(c.path) + QString::fromLatin1(c.file));
        }
        const QStringList before = entries(c.path);
        settingsFile(QStringLiteral("platz1"),
                     {QStringLiteral("UserPath=") + c.path, QStringLiteral("StartInfo=FALSE")});
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes}; // the rescue's question: the user repairs it himself
        const int step = start();
        if (!c.laidDown) {
            EXPECT_NE(step, 0) << boxes().toStdString();
            EXPECT_EQ(entries(c.path), before);
            EXPECT_EQ(QFileInfo::exists(c.path), c.make);
            EXPECT_FALSE(
                ui->shown(QStringLiteral("Benutzer-Datenpfad"), QStringLiteral("war leer")))
                << boxes().toStdString();
            continue;
        }
        EXPECT_EQ(step, 0) << boxes().toStdString();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(QFileInfo::exists(withSlash(c.path) + QStringLiteral("PRUEFUNG.DBF")));
        EXPECT_FALSE(entries(c.path)
                         .filter(QRegularExpression(QStringLiteral("^20\\d\\d(SO|WI)$")))
                         .isEmpty())
            << entries(c.path).join(QLatin1Char(' ')).toStdString();
        // The start said what it did, and nothing about a path that "is not there".
        EXPECT_TRUE(ui->shown(QStringLiteral("Benutzer-Datenpfad"), QStringLiteral("war leer")))
            << boxes().toStdString();
        EXPECT_FALSE(
            ui->shown(QStringLiteral("Benutzer-Datenpfad"), QStringLiteral("nicht vorhanden")))
            << boxes().toStdString();
        EXPECT_FALSE(ui->shown(QStringLiteral("Serverpfad"))) << boxes().toStdString();
        // The next start finds the data path it laid down and says nothing about it.
        ui->boxes.clear();
        EXPECT_EQ(start(), 0) << boxes().toStdString();
        EXPECT_FALSE(ui->shown(QStringLiteral("Benutzer-Datenpfad"))) << boxes().toStdString();
    }
}
