// Data path check and period folders.
#include "tables_fake_engine.h"
#include "tables_test_env.h"

#include "common/tables/Berufe.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tables;

namespace
{

void touch(const QString& f, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(f).absolutePath());
    QFile file(f);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

class Paths : public ::testing::Test
{
  protected:
    testtables::DataPathEnv env{"Daten_2013"};
    testsupport::TempDir& dir = env.dir;
    QString dp = env.dp;
    testtables::FakeEngine eng;
    ui::ScopedUi ui;

    void SetUp() override
    {
        testsupport::context().runTables().BERUFSORDNER = {"1_EnGeb", "2_Auto"};
    }

    // A complete source period with a weighting table, task-table masters and markers.
    void makePeriod(const QString& p)
    {
        const QString s = p.right(4);
        touch(dp + p + "/Liesmich.Txt");
        touch(dp + p + "/" + s + "_WICHTUNG.DBF", "dbf");
        touch(dp + p + "/Dokumente/Leer.doc", "");
        for (const QString& f : testsupport::context().runTables().BERUFSORDNER) {
            touch(dp + p + "/PDF/" + f + "/Liesmich.Txt");
            touch(dp + p + "/Tabellen/" + f + "/Liesmich.Txt");
            touch(dp + p + "/Tabellen/" + f + "/" + s + f.left(1) + "GP1_LEER.TAB");
            touch(dp + p + "/Tabellen/" + f + "/" + s + f.left(1) +
                  "GP1_X.TAB"); // not a master: not copied
        }
    }
};

} // namespace

TEST_F(Paths, DataPathNameMustBeginWithDaten)
{
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"/srv/Daten_2013/", true}, {"/srv/DATEN", true},       {"C:\\X\\daten\\", true},
        {"/srv/MYDATEN/", false},   {"/srv/Daten/sub/", false},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        EXPECT_EQ(PRUEFDATENPFADNAME(testsupport::context(), nullptr, c.path), c.ok) << c.path;
        EXPECT_EQ(ui->boxes.size(), c.ok ? 0u : 1u) << c.path;
    }
}

TEST_F(Paths, DataPathCheckFailsFatallyInOrder)
{
    // Empty folder: "ist nicht vorhanden".
    EXPECT_FALSE(PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF"));
    EXPECT_TRUE(
        ui->shown("Benutzer-Datenpfad", "ist nicht vorhanden!\r\n\r\nAbbruch des Programms"));

    // Entries but no period folder.
    touch(dp + "PRUEFUNG.DBF");
    ui->boxes.clear();
    EXPECT_FALSE(PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF"));
    EXPECT_TRUE(ui->shown("Benutzer-Datenpfad", "(Jahres-Ordner 2024SO fehlt)!"));

    // Without its final separator only the folder's own entry is listed.
    QDir().mkpath(dp + "2024SO");
    ui->boxes.clear();
    EXPECT_FALSE(PRUEFDATENPFAD(testsupport::context(), nullptr, dir.path() + "/Daten_2013", ""));
    EXPECT_TRUE(ui->shown("Benutzer-Datenpfad", "enthält keine gültige Verzeichnisstruktur"));

    ui->boxes.clear();
    EXPECT_TRUE(PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF"));
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(dp + "TEST.DAT"));

    EXPECT_FALSE(PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFER.DBF"));
    EXPECT_TRUE(
        ui->shown("Benutzer-Laufwerk", "Die Datei PRUEFER.DBF konnte nicht im Verzeichnis"));

    // Read-only folder: the write test fails (not as root, which may write anyway).
    QFile::setPermissions(dp, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(dp + "probe");
    const bool canWrite = probe.open(QIODevice::WriteOnly);
    probe.remove();
    if (!canWrite) {
        ui->boxes.clear();
        EXPECT_FALSE(PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF"));
        EXPECT_TRUE(
            ui->shown("Benutzer-Datenpfad", "kann keine TestDatei erzeugt werden.\r\nDOS-Fehler "));
    }
    QFile::setPermissions(dp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A wrong folder name only informs; the check goes on.
    const QString other = dir.path() + "/MYDATEN/";
    QDir().mkpath(other + "2024SO");
    ui->boxes.clear();
    EXPECT_TRUE(PRUEFDATENPFAD(testsupport::context(), nullptr, other));
    EXPECT_TRUE(ui->shown("Fehler", "ist so nicht zulässig!"));
}

// A data path that cannot be a folder is named once, with the part of the path that stands in
// the way, in German and without the name of any internal file; a missing folder below a folder
// is only "nicht vorhanden", and a folder that is there passes.
TEST_F(Paths, ADataPathThatCannotBeAFolderIsNamedOnceWithItsReason)
{
    const QString file = dir.path() + "/Laufwerk";
    touch(file);
    const QString locked = dir.path() + "/gesperrt";
    QDir().mkpath(locked + "/DATEN");
    QFile::setPermissions(locked, QFile::WriteOwner);
    const bool lockedHolds = !QFileInfo(locked + "/DATEN").isDir(); // not so for root
    const struct {
        const char* label;
        QString path;
        const char* reason; // "": the folder may be used (or is only missing)
        const char* box;    // part of the one box of the folder check; "": no box
    } cases[] = {
        {"folder", dp, "", ""},
        {"missing below a folder", dir.path() + "/DATEN_neu/", "", "ist nicht vorhanden!"},
        {"under a plain file", file + "/DATEN/", "Laufwerk ist eine Datei und kein Ordner.",
         "kann nicht verwendet werden:"},
        {"deeper under a plain file", file + "/x/DATEN", "Laufwerk ist eine Datei und kein Ordner.",
         "kann nicht verwendet werden:"},
        {"a plain file itself", file, "Laufwerk ist eine Datei und kein Ordner.",
         "kann nicht verwendet werden:"},
        {"under a folder this user may not enter", locked + "/DATEN/",
         lockedHolds ? "gesperrt darf von diesem Benutzer nicht geöffnet werden." : "",
         lockedHolds ? "kann nicht verwendet werden:" : ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString why = datenpfadHindernis(c.path);
        EXPECT_EQ(why.isEmpty(), !*c.reason) << why.toStdString();
        if (*c.reason) {
            EXPECT_TRUE(why.endsWith(QString::fromUtf8(c.reason))) << why.toStdString();
        }
        ui->boxes.clear();
        EXPECT_EQ(PRUEFDATENPFADORDNER(testsupport::context(), nullptr, c.path), !*c.box);
        EXPECT_EQ(ui->boxes.size(), *c.box ? 1u : 0u) << ui->log().join("\n").toStdString();
        if (*c.box && !ui->boxes.empty()) {
            const ui::ShownBox& b = ui->boxes.front();
            EXPECT_EQ(b.caption, "Benutzer-Datenpfad");
            EXPECT_TRUE(b.text.contains(c.path));
            EXPECT_TRUE(b.text.contains(QString::fromUtf8(c.box)));
            EXPECT_TRUE(b.text.contains(why));
            EXPECT_TRUE(b.text.endsWith(programmEndeNachRettung()));
            EXPECT_FALSE(b.text.contains("~SW_"));
            EXPECT_FALSE(b.text.contains("directory", Qt::CaseInsensitive));
        }
        // The whole check says the same once and touches nothing.
        ui->boxes.clear();
        EXPECT_EQ(PRUEFDATENPFAD(testsupport::context(), nullptr, c.path, "PRUEFUNG.DBF"), false);
        if (*c.box) {
            EXPECT_EQ(ui->boxes.size(), 1u) << ui->log().join("\n").toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/DATEN_neu"));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(Paths, MissingPeriodsAreCreatedFromTheirSeason)
{
    makePeriod("2024SO");
    makePeriod("2024WI");
    makePeriod("2025SO");
    // 2025WI missing: the box, then 2025WI, 2026SO, 2026WI and 2027SO are made.
    EXPECT_TRUE(PRUEFZEITSTRUC(testsupport::context(), nullptr));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Fehler");
    EXPECT_TRUE(ui->boxes[0].text.contains(
        "Bereits vorhanden:\r\n2024WI\r\n2025SO\r\n\r\nZu erzeugen:\r\n2025WI\r\n2026SO\r\n"));
    for (const char* p : {"2025WI", "2026SO", "2026WI", "2027SO"})
        EXPECT_TRUE(periodPresent(testsupport::context(), p)) << p;
    EXPECT_FALSE(QFileInfo::exists(dp + "2027WI"));
    // 2025WI came from 2024WI, under its own short form; masters renamed, other tables not copied.
    EXPECT_TRUE(QFileInfo::exists(dp + "2025WI/25WI_WICHTUNG.DBF"));
    EXPECT_TRUE(QFileInfo::exists(dp + "2026SO/26SO_WICHTUNG.DBF"));
    EXPECT_TRUE(QFileInfo::exists(dp + "2025WI/Tabellen/2_Auto/25WI2GP1_LEER.TAB"));
    EXPECT_FALSE(QFileInfo::exists(dp + "2025WI/Tabellen/2_Auto/25WI2GP1_X.TAB"));
    EXPECT_TRUE(QFileInfo::exists(dp + "2025WI/PDF/1_EnGeb/Liesmich.Txt"));
    EXPECT_TRUE(QFileInfo::exists(dp + "2025WI/Dokumente/Leer.doc"));

    ui->boxes.clear();
    EXPECT_TRUE(PRUEFZEITSTRUC(testsupport::context(), nullptr));
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(Paths, WinterOfTheCurrentYearComesFromAnEarlierPeriod)
{
    // Current 2024SO; 2024WI is missing and would be its own source.
    makePeriod("2023WI");
    makePeriod("2024SO");
    EXPECT_TRUE(PRUEFZEITSTRUC(testsupport::context(), nullptr));
    EXPECT_TRUE(periodPresent(testsupport::context(), "2024WI"));
    EXPECT_TRUE(QFileInfo::exists(dp + "2024WI/24WI_WICHTUNG.DBF"));
    EXPECT_TRUE(QFileInfo::exists(dp + "2024WI/Tabellen/1_EnGeb/24WI1GP1_LEER.TAB"));
}

TEST_F(Paths, FolderWithoutMarkerIsReportedAndCompleted)
{
    struct Case {
        const char* what;
        bool sources;      // complete earlier periods to copy from
        bool ownWeighting; // the incomplete folder already holds its weighting table
    } cases[] = {
        {"empty folder, copied from its season", true, false},
        {"folder with its own weighting table, copied", true, true},
        {"empty folder, no period to copy from", false, false},
        {"folder with its own weighting table, no period to copy from", false, true},
    };
    for (const Case& c : cases) {
        for (const QString& p : QDir(dp).entryList({"20*"}, QDir::Dirs))
            QDir(dp + p).removeRecursively();
        ui->boxes.clear();
        if (c.sources) {
            makePeriod("2024SO");
            makePeriod("2024WI");
        }
        const QString target = c.sources ? "2025SO" : "2024WI";
        const QString weighting = dp + target + "/" + target.right(4) + "_WICHTUNG.DBF";
        QDir().mkpath(dp + target + "/Dokumente"); // no marker
        if (c.ownWeighting)
            touch(weighting, "eigene");

        EXPECT_TRUE(PRUEFZEITSTRUC(testsupport::context(), nullptr)) << c.what;
        EXPECT_TRUE(ui->shown("Fehler", "Zu erzeugen:\r\n" + target + "\r\n")) << c.what;
        EXPECT_FALSE(ui->shown("", "konnte nicht generiert werden !")) << c.what;
        EXPECT_TRUE(periodPresent(testsupport::context(), target)) << c.what;
        ASSERT_TRUE(QFileInfo::exists(weighting)) << c.what;
        if (c.ownWeighting) {
            QFile f(weighting);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "eigene") << c.what;
        }
        EXPECT_TRUE(QFileInfo::exists(dp + target + "/Dokumente/Leer.doc")) << c.what;
        for (const QString& f : testsupport::context().runTables().BERUFSORDNER) {
            EXPECT_TRUE(QFileInfo::exists(dp + target + "/PDF/" + f + "/Liesmich.Txt")) << c.what;
            EXPECT_TRUE(QFileInfo::exists(dp + target + "/Tabellen/" + f + "/Liesmich.Txt"))
                << c.what;
        }
        if (c.sources) {
            EXPECT_TRUE(QFileInfo::exists(dp + target + "/Tabellen/2_Auto/" + target.right(4) +
                                          "2GP1_LEER.TAB"))
                << c.what;
        }
        // The next start finds every period and says nothing.
        ui->boxes.clear();
        EXPECT_TRUE(PRUEFZEITSTRUC(testsupport::context(), nullptr)) << c.what;
        EXPECT_TRUE(ui->boxes.empty()) << c.what;
    }
}

TEST_F(Paths, PeriodFolderFromNothingIsComplete)
{
    ASSERT_TRUE(createPeriodFolder(testsupport::context(), nullptr, "2024SO"));
    EXPECT_TRUE(periodPresent(testsupport::context(), "2024SO"));
    EXPECT_TRUE(QFileInfo::exists(dp + "2024SO/24SO_WICHTUNG.DBF"));
    EXPECT_TRUE(eng.tables.count(dp + "2024SO/24SO_WICHTUNG.DBF"));
    for (const QString& f : testsupport::context().runTables().BERUFSORDNER) {
        EXPECT_TRUE(QFileInfo::exists(dp + "2024SO/PDF/" + f + "/Liesmich.Txt"));
        EXPECT_TRUE(QFileInfo::exists(dp + "2024SO/Tabellen/" + f + "/Liesmich.Txt"));
    }
    EXPECT_FALSE(createPeriodFolder(testsupport::context(), nullptr, "../2024SO"));
    EXPECT_FALSE(createPeriodFolder(testsupport::context(), nullptr, "2024"));
}

TEST_F(Paths, InstallationPeriodsCopiedOnlyWhenMissingAndOnlyPeriods)
{
    const QString inst = dir.path() + "/install/DATEN/";
    touch(inst + "2024SO/Liesmich.Txt", "neu");
    touch(inst + "2024SO/Tabellen/1_EnGeb/.hidden", "h");
    touch(inst + "2024WI/Liesmich.Txt", "inst");
    touch(inst + "Escape/x.dbf"); // six characters, but no period
    touch(inst + "Formular/a.dot");
    touch(dp + "2024WI/Liesmich.Txt", "user");
    EXPECT_TRUE(ZEITORDNERCOPY(testsupport::context(), nullptr, dp, inst));
    EXPECT_TRUE(QFileInfo::exists(dp + "2024SO/Tabellen/1_EnGeb/.hidden"));
    QFile f(dp + "2024WI/Liesmich.Txt");
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), "user");
    EXPECT_FALSE(QFileInfo::exists(dp + "Escape"));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->boxes[0].text.contains("fehlten.\r\n2024SO\r\n\r\nDie Ordner wurden"));
}

TEST_F(Paths, WeightingCopyHonoursHeaderDate)
{
    const QString inst = dir.path() + "/install/DATEN/";
    auto header = [](int y, int m, int d) {
        QByteArray h(32, '\0');
        h[0] = 0x03;
        h[1] = char(y - 1900);
        h[2] = char(m);
        h[3] = char(d);
        return h;
    };
    touch(inst + "2024SO/24SO_WICHTUNG.DBF", header(2023, 12, 31));
    touch(inst + "2024SO/Liesmich.Txt");
    ZEITRAUMCOPY(testsupport::context(), nullptr, inst, "24SO_WICHTUNG.DBF", "2024SO",
                 QDate(2024, 1, 1));
    EXPECT_TRUE(ui->shown("Hinweis zur Prüfung der Wichtungs-Dateien", "ist zu alt"));
    EXPECT_FALSE(QFileInfo::exists(dp + "2024SO"));

    touch(inst + "2024SO/24SO_WICHTUNG.DBF", header(2024, 1, 1));
    ui->boxes.clear();
    ZEITRAUMCOPY(testsupport::context(), nullptr, inst, "24SO_WICHTUNG.DBF", "2024SO",
                 QDate(2024, 1, 1));
    EXPECT_TRUE(ui->shown("Hinweis zur Prüfung der Wichtungs-Dateien",
                          "Das Wichtungs-Datei-Datum ist OK."));
    EXPECT_TRUE(ui->shown("Hinweis zur Prüfung der Wichtungs-Dateien",
                          "Der Zeitraum-Ordner wurde zum Server kopiert."));
    EXPECT_TRUE(QFileInfo::exists(dp + "2024SO/24SO_WICHTUNG.DBF"));

    // A second copy into a data path that holds a stale weighting table and its own task
    // table: the weighting table is replaced, the task table stays, a missing file comes over.
    touch(dp + "2024SO/24SO_WICHTUNG.DBF", header(2022, 1, 1));
    touch(dp + "2024SO/Tabellen/1_EnGeb/24SO1GP1_A_1_x.TAB", "board");
    touch(inst + "2024SO/Tabellen/1_EnGeb/24SO1GP1_A_1_x.TAB", "installation");
    touch(inst + "2024SO/Tabellen/1_EnGeb/neu.TAB", "new");
    ZEITRAUMCOPY(testsupport::context(), nullptr, inst, "24SO_WICHTUNG.DBF", "2024SO",
                 QDate(2024, 1, 1));
    auto inhalt = [](const QString& f) {
        QFile in(f);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    EXPECT_EQ(inhalt(dp + "2024SO/24SO_WICHTUNG.DBF"), header(2024, 1, 1));
    EXPECT_EQ(inhalt(dp + "2024SO/Tabellen/1_EnGeb/24SO1GP1_A_1_x.TAB"), "board");
    EXPECT_EQ(inhalt(dp + "2024SO/Tabellen/1_EnGeb/neu.TAB"), "new");
    EXPECT_FALSE(QFileInfo::exists(dp + "2024SO/24SO_WICHTUNG.DBF.neu"));

    // A period that is no period never becomes a path.
    ui->boxes.clear();
    ZEITRAUMCOPY(testsupport::context(), nullptr, inst, "24SO_WICHTUNG.DBF", "../2024SO",
                 QDate(2024, 1, 1));
    EXPECT_TRUE(ui->shown("Hinweis zur Prüfung der Wichtungs-Dateien", "Abbruch."));
}

TEST_F(Paths, NoTableIsCreatedOutsideTheDataPath)
{
    struct Case {
        QString path;
        bool ok;
    } cases[] = {
        {dp + "PRUEFUNG", true},
        {dp + "pruefung", false},
        {dir.path() + "/other/PRUEFUNG", false},
        {dp + "2024SO/24SO_WICHTUNG", true},
        {dir.path() + "/24SO_WICHTUNG", false},
        {dp + "../24SO_WICHTUNG", false},
        {dp + "2024WI/24WI_WICHTUNG", false}, // a link in the data path that leads out of it
    };
    QDir().mkpath(dp + "2024SO");
    QDir().mkpath(dir.path() + "/other");
    ASSERT_TRUE(QFile::link(dir.path() + "/other", dp + "2024WI"));
    for (const Case& c : cases) {
        ui->boxes.clear();
        EXPECT_EQ(DAT_CREATE(testsupport::context(), nullptr, c.path), c.ok)
            << c.path.toStdString();
        EXPECT_EQ(QFileInfo::exists(c.path + ".DBF"), c.ok) << c.path.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(ui->shown("", "gibt es doch garnicht"));
        }
    }
}

// The path-inside rule of the data path: "." and ".." are taken away, links below the data path
// are followed, and a link that leads out of it (or back to the data path itself) is refused;
// files and folders that do not exist yet lie inside where their path says.
TEST_F(Paths, PathsInsideTheDataPathFollowTheLinksBelowIt)
{
    const QString other = dir.path() + "/other";
    touch(other + "/X.DBF");
    touch(dp + "2024SO/24SO_WICHTUNG.DBF");
    ASSERT_TRUE(QFile::link(other, dp + "2024WI"));                // a folder link leading out
    ASSERT_TRUE(QFile::link(other + "/X.DBF", dp + "AUSSEN.DBF")); // a file link leading out
    ASSERT_TRUE(QFile::link(dp + "2024SO", dp + "INNEN"));         // a link that stays inside
    ASSERT_TRUE(QFile::link(dp, dp + "SELBST"));                   // the data path itself
    ASSERT_TRUE(QFile::link(dp, dir.path() + "/DATEN_VERWEIS"));

    struct Case {
        QString path;
        bool inside;
    };
    const Case direct[] = {
        {"PRUEFUNG.DBF", true},
        {"2024SO/24SO_WICHTUNG.DBF", true},
        {"2024SO\\24SO_WICHTUNG.DBF", true},
        {"NEU/TIEFER/X.DBF", true},
        {dp + "2024SO/24SO_WICHTUNG.DBF", true},
        {dp + "./2024SO/../PRUEFUNG.DBF", true},
        {"INNEN/24SO_WICHTUNG.DBF", true},
        {"SELBST/PRUEFUNG.DBF", true},
        {"", false},
        {".", false},
        {dp, false},
        {"SELBST", false},
        {"../other/X.DBF", false},
        {"2024SO/../../other/X.DBF", false},
        {other + "/X.DBF", false},
        {"2024WI", false},
        {"2024WI/X.DBF", false},
        {"2024WI/NEU/X.DBF", false},
        {"AUSSEN.DBF", false},
    };
    for (const Case& c : direct)
        EXPECT_EQ(insideDataPath(testsupport::context(), c.path), c.inside) << c.path.toStdString();

    // A data path named through a link: paths written through it and through the folder it
    // leads to both lie inside; the links below it are judged as before.
    setDataPath(testsupport::context(), dir.path() + "/DATEN_VERWEIS");
    const Case linked[] = {
        {"2024SO/24SO_WICHTUNG.DBF", true},
        {dir.path() + "/DATEN_VERWEIS/PRUEFUNG.DBF", true},
        {dp + "PRUEFUNG.DBF", true},
        {"2024WI/X.DBF", false},
        {"AUSSEN.DBF", false},
        {other + "/X.DBF", false},
    };
    for (const Case& c : linked)
        EXPECT_EQ(insideDataPath(testsupport::context(), c.path), c.inside) << c.path.toStdString();
}

// Nothing of an earlier check decides a later one: a link planted after a file was found inside,
// a data path switched to another folder, and a data path link turned to another folder are
// all judged as they are now.
TEST_F(Paths, PathChecksFollowTheDataPathAsItIsNow)
{
    const QString other = dir.path() + "/other";
    QDir().mkpath(other);
    touch(dp + "2024SO/24SO_WICHTUNG.DBF");
    edk::RunContext& context = testsupport::context();
    EXPECT_TRUE(insideDataPath(context, "2024SO/24SO_WICHTUNG.DBF"));
    ASSERT_TRUE(QDir(dp + "2024SO").removeRecursively());
    ASSERT_TRUE(QFile::link(other, dp + "2024SO"));
    EXPECT_FALSE(insideDataPath(context, "2024SO/24SO_WICHTUNG.DBF"));

    const QString second = dir.path() + "/Daten_B/";
    touch(second + "2024SO/24SO_WICHTUNG.DBF");
    setDataPath(context, second);
    EXPECT_TRUE(insideDataPath(context, "2024SO/24SO_WICHTUNG.DBF"));
    EXPECT_TRUE(insideDataPath(context, second + "PRUEFUNG.DBF"));
    EXPECT_FALSE(insideDataPath(context, dp + "PRUEFUNG.DBF"));

    // The data path is a link to the second folder, then to the first, whose period folder
    // leads out.
    const QString named = dir.path() + "/DATEN_VERWEIS";
    ASSERT_TRUE(QFile::link(second, named));
    setDataPath(context, named);
    EXPECT_TRUE(insideDataPath(context, "2024SO/24SO_WICHTUNG.DBF"));
    ASSERT_TRUE(QFile::remove(named));
    ASSERT_TRUE(QFile::link(dp, named));
    EXPECT_FALSE(insideDataPath(context, "2024SO/24SO_WICHTUNG.DBF"));
    EXPECT_TRUE(insideDataPath(context, "PRUEFUNG.DBF"));
}
