// The start-up of examdesk run whole, offscreen: on an empty data path, on a fresh machine, and
// with the conditions that end it or only warn.
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "startup_fixture.h"

#include "platform/xbase/table.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/tables/Mustervorlagen.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "examdesk/startup/Installation.h"
#include "examdesk/startup/Startchecks.h"
#include "platform/system/instance.h"
#include "platform/xbase/table.h"
#include "support/run_context.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <filesystem>

using startuptest::StartupTest;
using startuptest::touch;

namespace
{

QString currentPeriodFolder(const QString& data)
{
    return data + edk::ZEITRAUM().left(6) + QStringLiteral("/Liesmich.Txt");
}

} // namespace

TEST_F(StartupTest, EmptyDataPathReachesTheShownMainWindow)
{
    const QString data = dir(QStringLiteral("DATEN"));
    QDir().mkpath(data);
    installed(data);

    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(shownVisible);
    EXPECT_EQ(shownCaption, QStringLiteral("Zivavevedezariz OZ21 Udev 1+2 * Version 23/11/20 * "
                                           "aktueller Daten-Pfad = ") +
                                data);
    // The installation's data path was filled: tables, index files, period folders.
    for (const char* file : {"PRUEFUNG.DBF", "PRUEFER.DBF", "BERUFE.DBF", "PARAM.DBF", "INNR.CDX",
                             "INNAME.CDX", "INPRNAME.CDX"})
        EXPECT_TRUE(QFileInfo::exists(data + QString::fromLatin1(file))) << file;
    EXPECT_TRUE(QFileInfo::exists(currentPeriodFolder(data)));
    // The session and the data path are stored; closing stored the stamp of the candidate table.
    EXPECT_EQ(get("UserPath"), data);
    EXPECT_FALSE(get("LastSession").isEmpty());
    EXPECT_EQ(get("UserDate"), edk::startup::fileStamp(data + QStringLiteral("PRUEFUNG.DBF")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Programm-Ende"), QStringLiteral("wirklich beenden")));
    EXPECT_FALSE(testsupport::context().mainWindow().endsWithoutQuestions());
    // Laying down the installation is silent, and the new candidate table is this
    // workstation's own: no notices of created tables, no workstation warning.
    EXPECT_FALSE(ui->shown(QStringLiteral("Datenbank-Überprüfung")));
    EXPECT_FALSE(ui->shown(QStringLiteral("Fehler")));
    EXPECT_FALSE(ui->shown(QStringLiteral("Warnung und Hinweis")));

    // A second start on the same data path goes through without a warning.
    ui->boxes.clear();
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Warnung und Hinweis")));
}

TEST_F(StartupTest, FirstStartWithoutSettingsCreatesTheDefaultDataPath)
{
    set("StartInfo", QStringLiteral("FALSE")); // only the hints window kept apart
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_TRUE(shown);

    const QString data = root.file(QStringLiteral("userdata")) + QStringLiteral("/KARNO/DATEN/");
    EXPECT_EQ(edk::startup::defaultDataPath(), data);
    // The folder is the user's own data path, never the installation's.
    EXPECT_TRUE(get("InstallPath").isEmpty());
    EXPECT_EQ(get("UserPath"), data);
    EXPECT_EQ(get("Setup"), testsupport::context().VERSIONSDATUM);
    EXPECT_EQ(get("UpdateInfo"), QStringLiteral("FALSE"));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("PRUEFUNG.DBF")));
    EXPECT_TRUE(QFileInfo::exists(currentPeriodFolder(data)));
    EXPECT_FALSE(ui->shown(QStringLiteral("Programm-Versionskonflikt !")));
    // The folders the import, export and template dialogs open in; a data path that lacks them
    // gets them at its next start.
    const QStringList folders{QStringLiteral("Escape"), QStringLiteral("Struktur"),
                              QStringLiteral("Formular"), QStringLiteral("Temp")};
    for (const QString& folder : folders)
        EXPECT_TRUE(QFileInfo(data + folder).isDir()) << folder.toStdString();
    for (const QString& folder : folders)
        ASSERT_TRUE(QDir(data + folder).removeRecursively());
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    for (const QString& folder : folders)
        EXPECT_TRUE(QFileInfo(data + folder).isDir()) << folder.toStdString();
}

TEST_F(StartupTest, FirstStartThatCannotCreateTheDataPathEndsWithTheDataPathBox)
{
    // The user data folder is a file: no folder can be made below it.
    touch(root.file(QStringLiteral("userdata")));
    EXPECT_EQ(start(), 6);
    EXPECT_FALSE(shown);
    ASSERT_EQ(ui->boxes.size(), 1u) << boxes().toStdString();
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Benutzer-Datenpfad"));
    EXPECT_TRUE(ui->boxes[0].text.startsWith(
        QStringLiteral("Fehlender Eintrag oder Problem bei Zugriff auf den Datenpfad in den "
                       "Einstellungen.\r\n")));
    // the box says where the data path is entered
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("im Bereich [INIFolder] als UserPath=")));
    EXPECT_TRUE(get("InstallPath").isEmpty());
}

TEST_F(StartupTest, AFilledButBrokenDataPathIsNeverReplacedAndEndsAtTheDataPathCheck)
{
    const QString data = dir(QStringLiteral("DATEN"));
    touch(data + QStringLiteral("notes.txt"));
    installed(data);
    ui->replies = {ui::Reply::Yes}; // "Anfrage": the user will repair it himself
    EXPECT_EQ(start(), 15);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(ui->shown(QStringLiteral("Benutzer-Datenpfad"), QStringLiteral("Jahres-Ordner ")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Serverpfad")));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("PRUEFUNG.DBF")));
}

TEST_F(StartupTest, WrongSetupEntryEndsTheStartAfterTheTableChecks)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    set("Setup", QStringLiteral("2023/11/20"));
    EXPECT_EQ(start(), 19);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(ui->shown(QStringLiteral("Programm-Versionskonflikt !"),
                          QStringLiteral("entspricht nicht dem Setup-Eintrag 2023/11/20 in den "
                                         "Einstellungen.")));
}

TEST_F(StartupTest, WorkstationCheckWarnsOnlyWhenTheStoredStampDiffers)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    const QString stamp = edk::startup::fileStamp(data + QStringLiteral("PRUEFUNG.DBF"));
    ASSERT_EQ(get("UserDate"), stamp);

    struct Case {
        QString userDate;
        bool warned;
    };
    const QDateTime changed = QFileInfo(data + QStringLiteral("PRUEFUNG.DBF")).lastModified();
    const QString otherSecond = changed.addSecs(changed.time().second() == 59 ? -1 : 1)
                                    .toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
    for (const Case& c : {Case{stamp, false}, Case{otherSecond, true}}) {
        set("UserDate", c.userDate);
        ui->boxes.clear();
        ui->tones.clear();
        ASSERT_EQ(start(), 0) << boxes().toStdString();
        EXPECT_EQ(ui->shown(QStringLiteral("Warnung und Hinweis")), c.warned)
            << c.userDate.toStdString();
        if (c.warned) {
            EXPECT_TRUE(ui->shown(QStringLiteral("Warnung und Hinweis"),
                                  QStringLiteral("ein letztes Änderungsdatum vom ") +
                                      changed.toString(QStringLiteral("dd.MM.yyyy ")) +
                                      otherSecond.right(8)));
            EXPECT_FALSE(ui->tones.empty());
        }
    }
}

TEST_F(StartupTest, TradeAreaOutsideOneToEightShowsTheErrorBoxAndTheStartGoesOn)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    struct Case {
        const char* beruf;
        bool box;
    };
    for (const Case& c :
         {Case{"0", true}, Case{"9", true}, Case{"Elektro", true}, Case{"8", false}}) {
        set("Beruf", QString::fromLatin1(c.beruf));
        ui->boxes.clear();
        EXPECT_EQ(start(), 0) << c.beruf << boxes().toStdString();
        EXPECT_TRUE(shown) << c.beruf;
        EXPECT_EQ(
            ui->shown(QStringLiteral("Fehler"),
                      QStringLiteral(
                          "Der Eintrag für den Fachbereich in den Einstellungen ist fehlerhaft !")),
            c.box)
            << c.beruf;
    }
}

TEST_F(StartupTest, ReindexMarkerRebuildsTheIndexFilesAndIsErased)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    ASSERT_EQ(start(), 0) << boxes().toStdString();

    // A damaged index file that the start-up's own index check (missing files only) leaves alone.
    const QString index = data + QStringLiteral("INNAME.CDX");
    touch(index, QByteArray(600, 'g'));
    touch(programDir + QStringLiteral("Reindex.dat"));
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_FALSE(QFileInfo::exists(programDir + QStringLiteral("Reindex.dat")));
    QFile f(index);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll(), QByteArray(600, 'g'));
}

// An index file is missing while another workstation holds the candidate table: the start
// cannot rebuild, and its last word names the table, the reason and what to do before it ends
// without a main window; the table's other files are left as they were.
TEST_F(StartupTest, AStartThatCannotRebuildAnIndexSaysWhyBeforeItEnds)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    ASSERT_TRUE(QFile::remove(data + QStringLiteral("INAVNR.CDX")));
    std::unique_ptr<tables::Db> other = testsupport::context().engine().open(
        data + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Shared);
    ASSERT_TRUE(other);
    ui->boxes.clear();
    EXPECT_EQ(start(), 19);
    EXPECT_FALSE(shown);
    ASSERT_FALSE(ui->boxes.empty());
    const ui::ShownBox& last = ui->boxes.back();
    EXPECT_EQ(last.caption, QStringLiteral("Indexprüfung beim Programmstart"));
    EXPECT_TRUE(last.text.contains(data + QStringLiteral("PRUEFUNG.DBF")));
    EXPECT_TRUE(last.text.contains(QStringLiteral("anderen Arbeitsplätzen")));
    EXPECT_FALSE(ui->shown(QStringLiteral("Problem !"))) << boxes().toStdString();
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("INNR.CDX")));
    other.reset();
    ui->boxes.clear();
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("INAVNR.CDX")));
}

TEST_F(StartupTest, IndexFormatFollowsTheTableHeaderAndErasesOnlyItsOwnIndexFiles)
{
    // The decision and the erasure, on a folder with index files of both formats.
    const QString data = dir(QStringLiteral("DATEN"));
    const QString table = data + QStringLiteral("PRUEFUNG.DBF");
    // A table with a memo field in `format` (its memo file beside it); the index files go only
    // on the word of a table that opens right.
    const auto makeTable = [&](xbase::TableFormat format) {
        xbase::Error err;
        ASSERT_TRUE(xbase::Table::create(QFile::encodeName(table).toStdString(),
                                         {{"NOTIZ", 'M', 10, 0}}, format, xbase::CodePage::Oem850,
                                         err, xbase::Table::CreateMode::Replace))
            << err.message;
    };
    for (const char* f : {"INNR.CDX", "inname.cdx", "INNR.NTX", "FREMD.NTX", "FREMD.CDX"})
        touch(data + QString::fromLatin1(f));
    // A FoxPro table keeps CDX; with a stray PRUEFUNG.DBT beside it (its version byte disagrees
    // with the files beside it) nothing goes. Without it the program's NTX files go; another
    // program's NTX file stays.
    makeTable(xbase::TableFormat::FoxPro2);
    touch(data + QStringLiteral("PRUEFUNG.DBT"));
    EXPECT_EQ(edk::startup::INDEXFORMAT(data), QStringLiteral("DBFCDX"));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("INNR.NTX")));
    QFile::remove(data + QStringLiteral("PRUEFUNG.DBT"));
    EXPECT_EQ(edk::startup::INDEXFORMAT(data), QStringLiteral("DBFCDX"));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("INNR.NTX")));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("FREMD.NTX")));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("INNR.CDX")));

    // A dBase III table with its DBT memo file uses NTX: the program's CDX files go.
    touch(data + QStringLiteral("INNR.NTX"));
    QFile::remove(data + QStringLiteral("PRUEFUNG.FPT"));
    makeTable(xbase::TableFormat::DBase3Memo);
    EXPECT_EQ(edk::startup::INDEXFORMAT(data), QStringLiteral("DBFNTX"));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("INNR.CDX")));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("inname.cdx")));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("FREMD.CDX")));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("INNR.NTX")));

    // A table whose header names no memo file: the DBT file beside it decides.
    touch(table);
    EXPECT_EQ(edk::startup::INDEXFORMAT(data), QStringLiteral("DBFNTX"));
    QFile::remove(data + QStringLiteral("PRUEFUNG.DBT"));
    EXPECT_EQ(edk::startup::INDEXFORMAT(data), QStringLiteral("DBFCDX"));
}

TEST_F(StartupTest, LoginAtStart)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    set("PWStart", QStringLiteral("TRUE"));

    // No login window built in: a box, and no rights are granted.
    EXPECT_EQ(start(), 9);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(ui->shown(QStringLiteral("Anmeldung")));

    // Login given up, and login passed.
    int calls = 0;
    EXPECT_EQ(start([&](edk::shell::STANDARDSHELLWINDOW& shell) {
                  ++calls;
                  EXPECT_FALSE(shell.isVisible());
                  return false;
              }),
              9);
    EXPECT_FALSE(shown);
    EXPECT_EQ(start([&](edk::shell::STANDARDSHELLWINDOW&) {
                  ++calls;
                  testsupport::context().RECHTESTRING = QStringLiteral("NJNN");
                  return true;
              }),
              0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(calls, 2);

    // The user's own switch does not skip the login step: the step asks for the login whenever
    // the data path's user table holds an administrator.
    set("PWStart", QStringLiteral("FALSE"));
    EXPECT_EQ(start([&](edk::shell::STANDARDSHELLWINDOW&) {
                  ++calls;
                  return false;
              }),
              9);
    EXPECT_EQ(calls, 3);
}

// The login at start asks its questions with German buttons, as every later box does.
TEST_F(StartupTest, TheLoginsBoxesHaveGermanButtons)
{
    installed(dir(QStringLiteral("DATEN")));
    QStringList knoepfe;
    EXPECT_EQ(start([&](edk::shell::STANDARDSHELLWINDOW&) {
                  for (const char* text : {"&Yes", "&No"})
                      knoepfe << QCoreApplication::translate("QPlatformTheme", text)
                                     .remove(QLatin1Char('&'));
                  return false;
              }),
              9);
    EXPECT_EQ(knoepfe, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
}

TEST_F(StartupTest, StartHintsWindowRunsWhenSwitchedOn)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    set("StartInfo", QStringLiteral("TRUE"));
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    ASSERT_EQ(ui->dialogs.size(), 1u);
    EXPECT_EQ(ui->dialogs[0], QStringLiteral("Wichtige Hinweise für die Programmbedienung"));
}

TEST_F(StartupTest, ASecondProgramOfTheFamilyEndsTheStart)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    struct Case {
        const char* caption;
        bool refused;
    };
    for (const Case& c :
         {Case{"Zivavevedezariz OZ21 Udev 1+2 * Version 23/11/20 * aktueller Daten-Pfad = x", true},
          Case{"Vizozazu-Varav IV21 * Version 23/11/20", true},
          Case{"zivavevedezariz oz21 udev 1+2 * version", false}}) {
        const auto other = sys::MainWindowRegistration::add(QString::fromLatin1(c.caption));
        ASSERT_TRUE(other);
        ui->boxes.clear();
        EXPECT_EQ(start(), c.refused ? 10 : 0) << c.caption;
        EXPECT_EQ(ui->shown(QStringLiteral("Hinweis"),
                            QStringLiteral("aus der Torvex-Programm-Familie ist bereits in einer "
                                           "Instanz geöffnet!")),
                  c.refused)
            << c.caption;
    }
}

// A start refused because another instance is open ends before the login asks for a password.
TEST_F(StartupTest, ASecondStartIsRefusedBeforeTheLogin)
{
    installed(dir(QStringLiteral("DATEN")));
    set("PWStart", QStringLiteral("TRUE"));
    const auto other =
        sys::MainWindowRegistration::add(QStringLiteral("Vizozazu-Varav IV21 * Version 23/11/20"));
    ASSERT_TRUE(other);
    int logins = 0;
    EXPECT_EQ(start([&](edk::shell::STANDARDSHELLWINDOW&) {
                  ++logins;
                  return true;
              }),
              10);
    EXPECT_EQ(logins, 0);
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("bereits in einer Instanz")));
}

// A start refused because another instance is open lays down no data: neither the default data
// folder of a fresh machine nor the tables and period folders of an installed, still missing one.
TEST_F(StartupTest, ARefusedStartLeavesNoDataFolderBehind)
{
    const auto other =
        sys::MainWindowRegistration::add(QStringLiteral("Vizozazu-Varav IV21 * Version 23/11/20"));
    ASSERT_TRUE(other);
    struct Case {
        const char* what;
        QString dataPath; // "" = a fresh machine without settings
    };
    for (const Case& c : {Case{"fresh machine", QString()},
                          Case{"installed, folder missing", dir(QStringLiteral("DATEN"))}}) {
        SCOPED_TRACE(c.what);
        if (!c.dataPath.isEmpty()) {
            installed(c.dataPath);
            set("UserPath", c.dataPath); // the first case's refused start stored its own
        }
        set("StartInfo", QStringLiteral("FALSE"));
        ui->boxes.clear();
        EXPECT_EQ(start(), 10) << boxes().toStdString();
        const QString data = c.dataPath.isEmpty() ? edk::startup::defaultDataPath() : c.dataPath;
        EXPECT_FALSE(QFileInfo::exists(data)) << data.toStdString();
        EXPECT_FALSE(QFileInfo::exists(currentPeriodFolder(data)));
    }
}

TEST_F(StartupTest, UserDataPathGetsTheMissingPeriodFoldersOfTheInstallation)
{
    const QString install = dir(QStringLiteral("DATEN"));
    installed(install);
    ASSERT_EQ(start(), 0) << boxes().toStdString();

    // A user data path apart from the installation's, lacking one period folder.
    const QString user = dir(QStringLiteral("DATEN_Platz2"));
    std::filesystem::copy(install.toStdString(), user.toStdString(),
                          std::filesystem::copy_options::recursive);
    const QString next = edk::ZEITRAUM().left(6);
    QDir(user + next).removeRecursively();
    set("UserPath", user);

    ui->boxes.clear();
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_TRUE(QFileInfo::exists(user + next + QStringLiteral("/Liesmich.Txt")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Es liegt ein von der Standardinstallation abweichendes "
                                         "Daten-Verzeichnis vor.")));
    EXPECT_TRUE(shownCaption.endsWith(QStringLiteral(" * aktueller Daten-Pfad = ") + user));

    // Once the installation's folder holds candidates it is a user's data: nothing of it is
    // copied, its task tables least of all.
    {
        auto db = testsupport::context().engine().open(install + QStringLiteral("PRUEFUNG.DBF"),
                                                       tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        ASSERT_TRUE(db->appendBlank());
        ASSERT_TRUE(db->putStr(QStringLiteral("NAME"), QStringLiteral("Muster, Max")));
        EXPECT_TRUE(db->close());
    }
    QDir(user + next).removeRecursively();
    ui->boxes.clear();
    start();
    EXPECT_FALSE(QFileInfo::exists(user + next + QStringLiteral("/Liesmich.Txt")));
    EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"),
                           QStringLiteral("Es liegt ein von der Standardinstallation abweichendes "
                                          "Daten-Verzeichnis vor.")));
}

TEST_F(StartupTest, DataPathWithDbtMemosStartsWithTheNtxDriver)
{
    // A data path kept by the NTX driver: DBT memo files and NTX index files.
    const QString data = dir(QStringLiteral("DATEN"));
    QDir().mkpath(data);
    installed(data);
    edk::REGDATENAUSLESEN(testsupport::context(), nullptr);
    testsupport::context().STANDARDTREIBER = QStringLiteral("DBFNTX");
    ASSERT_TRUE(tables::DATENPFADEINRICHTEN(testsupport::context(), nullptr))
        << boxes().toStdString();
    ASSERT_TRUE(QFileInfo::exists(data + QStringLiteral("PRUEFUNG.DBT")));
    ASSERT_TRUE(QFileInfo::exists(data + QStringLiteral("INNAME.NTX")));
    set("UserDate", edk::startup::fileStamp(data + QStringLiteral("PRUEFUNG.DBF")));
    touch(data + QStringLiteral("INNAME.CDX"));
    QFile::remove(data + QStringLiteral("INNR.NTX"));

    testsupport::context().STANDARDTREIBER = QStringLiteral("DBFCDX");
    ui->boxes.clear();
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_EQ(testsupport::context().STANDARDTREIBER, QStringLiteral("DBFNTX"));
    EXPECT_TRUE(QDir(data).entryList({QStringLiteral("*.CDX"), QStringLiteral("*.cdx")}).isEmpty());
    // The index check of the start built the missing file in the data path's own format.
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("INNR.NTX")));
}

TEST_F(StartupTest, AnAdministratorInstallationIsTakenOverNotReplaced)
{
    const QString data = dir(QStringLiteral("DATEN_Admin"));
    QDir().mkpath(data);
    for (const auto& [name, value] :
         {std::pair{"InstallPath", data}, std::pair{"Setup", QStringLiteral("23/11/20")},
          std::pair{"UpdateInfo", QStringLiteral("FALSE")},
          std::pair{"StartInfo", QStringLiteral("FALSE")}})
        ASSERT_TRUE(edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKLM"),
                                            QString(), QString::fromLatin1(name), value));

    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis nach der Installation")));
    EXPECT_EQ(get("InstallPath"), data);
    EXPECT_FALSE(QFileInfo::exists(edk::startup::defaultDataPath()));
}

// The first start lays the print program's sample templates into the new data path and registers
// them for every trade area (read back with python3-dbfread); a later start leaves them alone.
TEST_F(StartupTest, FirstStartLaysDownTheRegisteredSampleTemplates)
{
    const QString quelle = QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/");
    QDir().mkpath(programDir + QStringLiteral("Formular"));
    for (const QString& f : QDir(quelle).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(quelle + f, programDir + QStringLiteral("Formular/") + f));
    set("StartInfo", QStringLiteral("FALSE"));
    ASSERT_EQ(start(), 0) << boxes().toStdString();

    const QString data = edk::startup::defaultDataPath();
    QStringList erwartet{QStringLiteral("Start.dotm")};
    for (const tables::Mustervorlage& v : tables::mustervorlagen())
        erwartet << v.datei;
    erwartet.sort();
    EXPECT_EQ(QDir(data + QStringLiteral("Formular")).entryList(QDir::Files, QDir::Name), erwartet);
    QString out;
    ASSERT_EQ(testsupport::runProgram(
                  testsupport::systemPython(),
                  {QStringLiteral("-c"),
                   QStringLiteral("import dbfread,sys\n"
                                  "for r in dbfread.DBF(sys.argv[1],encoding='cp850'):\n"
                                  "  print(r['FACHB']+r['ART'],r['DATEI'])"),
                   data + QStringLiteral("VORLAGEN.DBF")},
                  &out),
              0)
        << out.toStdString();
    const QStringList zeilen = out.trimmed().split(QLatin1Char('\n'));
    EXPECT_EQ(zeilen.size(), 8 * static_cast<int>(tables::mustervorlagen().size()));
    for (const char* z : {"111 Niederschrift_T1.dotx", "112 Zeugnis_T1.dotx",
                          "821 Niederschrift_T2.dotx", "522 Zeugnis.dotx", "323 Zeugnis_nb.dotx"})
        EXPECT_TRUE(zeilen.contains(QString::fromLatin1(z))) << z;

    // A board's own change survives the next start.
    QFile::remove(data + QStringLiteral("Formular/Zeugnis.dotx"));
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("Formular/Zeugnis.dotx")));
}

// The service copy of a candidate (noted among the run's temp files, with its memo file) goes
// when the program ends, after its box said where it lies; a file of the same kind the run did
// not write stays.
TEST_F(StartupTest, TheRunsTempFilesGoWhenTheProgramEnds)
{
    const QString data = dir(QStringLiteral("DATEN"));
    QDir().mkpath(data);
    installed(data);
    QStringList kopie;
    QString fremd;
    edk::startup::Composition composition(testsupport::context());
    edk::startup::APP app(composition);
    app.programFolder = programDir;
    app.pauseMs = 0;
    app.onShown = [&](edk::shell::STANDARDSHELLWINDOW& shell) {
        edk::RunContext& context = testsupport::context();
        const QString temp = context.tempFolder();
        ASSERT_FALSE(temp.isEmpty());
        for (const char* name : {"Serv_20240502_101530.DBF", "Serv_20240502_101530.FPT"}) {
            kopie << temp + QLatin1String(name);
            touch(kopie.last());
            context.tempDateien() << kopie.last();
        }
        fremd = temp + QStringLiteral("Serv_20230101_080000.DBF");
        touch(fremd);
        shell.close();
    };
    app.START();
    ASSERT_EQ(app.endedAtStep(), 0) << boxes().toStdString();
    ASSERT_EQ(kopie.size(), 2);
    for (const QString& f : kopie)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(fremd));
    EXPECT_TRUE(testsupport::context().tempDateien().isEmpty());
    QFile::remove(fremd);
}
