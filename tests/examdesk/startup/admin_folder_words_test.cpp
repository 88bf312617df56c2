// The box after a trade area's folders were laid down or renamed says what was done with the
// folders' full names: a new area's folders are made, not renamed; a data path without periods
// gets none; and a list of problems, one per period folder, never grows past what a box shows,
// when the folders are laid down as when they are removed.
#include "common/foundation/Kastenliste.h"
#include "examdesk/admin/Berufe_Pflege.h"
#include "examdesk/admin/admin_fixture.h"
#include "platform/xbase/table_test_util.h"
#include "support/run_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

using namespace edk::admin;

namespace
{

class FolderWords : public admintest::AdminTest
{
};

TEST_F(FolderWords, TheBoxSaysWhatWasMadeOrRenamedWithTheFullNames)
{
    const QStringList perioden = QDir(dp).entryList({QStringLiteral("20*")}, QDir::Dirs);
    ASSERT_FALSE(perioden.isEmpty());
    const QString gemacht = QString::number(2 * perioden.size());
    testsupport::TempDir leer;
    const struct {
        const char* name;
        QString pfad;
        const char* alt;
        const char* neu;
        const char* folge;
        const char* caption;
        QString text;
    } cases[] = {
        {"new area", dp, "", "InfSys", "9", "Ordner anlegen",
         "Der Ordner >9_InfSys< ist jetzt in den Ordnern Tabellen und PDF jedes Zeitraums "
         "vorhanden (neu angelegt: " +
             gemacht + ").\r\nDie notwendigen Tabellen müssen manuell generiert werden."},
        {"new short name", dp, "GebSys", "GebNeu", "3", "Ordner umbenennen",
         "Der Ordner >3_GebSys< heißt jetzt >3_GebNeu< in den Ordnern Tabellen und PDF jedes "
         "Zeitraums (umbenannt: " +
             gemacht + ", neu angelegt: 0)."},
        {"no period yet", leer.path() + "/", "", "InfSys", "9", "Ordner anlegen",
         "Der Datenpfad hat noch keinen Zeitraum-Ordner. Der Ordner >9_InfSys< entsteht mit "
         "jedem neuen Zeitraum."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->boxes.clear();
        EXPECT_TRUE(DIRRENAMESTRUC(testsupport::context(), nullptr, c.pfad,
                                   QString::fromUtf8(c.alt), QString::fromUtf8(c.neu),
                                   QString::fromUtf8(c.folge)));
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(ui->boxes[0].text.toStdString(), c.text.toStdString());
        EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral(">InfSys<")));
    }
    for (const QString& p : perioden)
        for (const char* unter : {"Tabellen", "PDF"}) {
            EXPECT_TRUE(QDir(dp + p + "/" + unter + "/9_InfSys").exists()) << p.toStdString();
            EXPECT_TRUE(QDir(dp + p + "/" + unter + "/3_GebNeu").exists()) << p.toStdString();
            EXPECT_FALSE(QDir(dp + p + "/" + unter + "/3_GebSys").exists()) << p.toStdString();
        }
}

// A renamed short name's folders are told as renamed only once their names are on the disk: a
// folder whose sync fails (the whole folder renamed, or its entries moved into a folder of the
// new name that already stood) makes the run fail and the box name that folder.
TEST_F(FolderWords, ARenameWhoseNamesAreNotOnTheDiskIsNotToldAsDone)
{
    const QStringList perioden = QDir(dp).entryList({QStringLiteral("20*")}, QDir::Dirs);
    ASSERT_FALSE(perioden.isEmpty());
    const QString tabellen = dp + perioden.first() + QStringLiteral("/Tabellen");
    const struct {
        const char* name;
        bool neuSteht;  // the folder of the new name stands already: entries move one by one
        QString ordner; // whose sync fails
    } cases[] = {
        {"whole folder renamed", false, tabellen},
        {"entries moved, new folder", true, tabellen + QStringLiteral("/3_GebNeu")},
        {"entries moved, old folder gone", true, tabellen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString alt = tabellen + QStringLiteral("/3_GebSys");
        const QString neu = tabellen + QStringLiteral("/3_GebNeu");
        QDir(neu).removeRecursively();
        QDir().mkpath(alt);
        QFile(alt + QStringLiteral("/T.TAB")).open(QIODevice::WriteOnly);
        if (c.neuSteht)
            QDir().mkpath(neu);
        ui->boxes.clear();
        {
            const std::string fails = "swap.sync:" + QFile::encodeName(c.ordner).toStdString();
            table_test::ScopedFaultHook hook([&](std::string_view step) { return step == fails; });
            EXPECT_FALSE(DIRRENAMESTRUC(testsupport::context(), nullptr, dp,
                                        QStringLiteral("GebSys"), QStringLiteral("GebNeu"),
                                        QStringLiteral("3")));
        }
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_TRUE(ui->boxes[0].text.contains(
            c.ordner + QStringLiteral(" nicht dauerhaft auf den Datenträger")))
            << ui->boxes[0].text.toStdString();
        EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("heißt jetzt")));
        // The table file stands under one of the two names, never under neither.
        EXPECT_TRUE(QFileInfo::exists(neu + QStringLiteral("/T.TAB")) ||
                    QFileInfo::exists(alt + QStringLiteral("/T.TAB")));
        // Put back for the next case.
        QDir(alt).removeRecursively();
        if (QDir(neu).exists())
            QDir().rename(neu, alt);
    }
}

// Forty periods whose folders cannot be entered, when an area's folders are laid down and when
// they are removed: the box names ten problems, one per line, counts the others and names the
// protocol that lists them all.
TEST_F(FolderWords, AProblemPerPeriodNeverMakesTheBoxGrow)
{
    testsupport::TempDir pfad, temp;
    testsupport::context().setTempFolder(temp.path() + "/");
    for (int j = 2000; j < 2020; ++j)
        for (const char* s : {"SO", "WI"})
            QDir().mkpath(pfad.path() + QStringLiteral("/%1%2").arg(j).arg(QLatin1String(s)));
    const QString p = pfad.path() + "/";
    const struct {
        const char* name;
        std::function<bool()> lauf;
    } laeufe[] = {
        {"lay down",
         [&] {
             return DIRRENAMESTRUC(testsupport::context(), nullptr, p, QString(),
                                   QStringLiteral("InfSys"), QStringLiteral("9"));
         }},
        {"remove",
         [&] {
             return DIRREMOVESTRUC(testsupport::context(), nullptr, p, QStringLiteral("InfSys"),
                                   QStringLiteral("9"));
         }},
    };
    for (const auto& l : laeufe) {
        SCOPED_TRACE(l.name);
        ui->boxes.clear();
        EXPECT_FALSE(l.lauf());
        ASSERT_EQ(ui->boxes.size(), 1u);
        const QStringList zeilen = ui->boxes[0].text.split(QStringLiteral("\r\n"));
        EXPECT_EQ(zeilen.size(), edk::kKastenZeilen + 2) << ui->boxes[0].text.toStdString();
        EXPECT_TRUE(zeilen.value(0).startsWith(QStringLiteral("* Konnte nicht in den Ordner ")));
        EXPECT_TRUE(zeilen.value(0).endsWith(QStringLiteral(" wechseln!")));
        EXPECT_EQ(zeilen.value(edk::kKastenZeilen),
                  QStringLiteral("... und 70 weitere (siehe Protokoll)"));
        ASSERT_TRUE(zeilen.last().startsWith(QStringLiteral("Protokoll: ")));
        QFile f(zeilen.last().mid(11));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().count("wechseln!"), 80);
    }
}

} // namespace
