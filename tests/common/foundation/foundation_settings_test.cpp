// The settings functions and the catalogue of settings, against settings files in a temporary
// folder (never the user's own).
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"

#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>

using namespace edk;
using registry::Hive;

namespace
{

const QString kKey = QStringLiteral("Software\\KARNO\\Torvex\\INIFolder");

// Gives each test its own empty folder, message recorder and pinned clock, since googletest builds
// a new fixture object for every test. SetUp points the user's and the machine's settings at two
// files in that folder. Neither file exists until something is written, so a test can prove that
// nothing was stored by checking that the file is absent.
class SettingsTest : public ::testing::Test
{
  protected:
    void SetUp() override { registry::setLocations(dir.file("user.ini"), dir.file("machine.ini")); }
    // googletest calls this before it destroys the fixture, so the settings no longer point into
    // the folder when dir goes away.
    void TearDown() override { registry::setLocations({}, {}); }

    // ASSERT_EQ needs a function returning void and leaves only this helper: after a failed write
    // the test is marked as failed but runs on.
    void put(Hive h, const QString& name, const QString& value, const QString& key = kKey)
    {
        ASSERT_EQ(registry::writeString(h, key, name, value), registry::Status::Ok);
    }
    // A missing value gives an empty optional, a value stored as empty text gives an empty string.
    // The tests tell the two apart with value_or and a marker such as "?" that is never stored.
    std::optional<QString> user(const QString& name, const QString& key = kKey)
    {
        return registry::readString(Hive::CurrentUser, key, name);
    }
    // The raw bytes serve to show that a call left the file alone. A file that cannot be opened
    // reads as empty, so the result does not tell a missing file from an empty one.
    QByteArray userFile()
    {
        QFile f(dir.file("user.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testsupport::TempDir dir;
    ui::ScopedUi ui;
    // This day makes 2024SO the current period and 15.05.2024 the current date; the defaults
    // expected further down follow from it.
    ScopedJetzt clock{QDateTime(QDate(2024, 5, 15), QTime(10, 20, 30))};
};

// --- The access functions --------------------------------------------------------------------

TEST_F(SettingsTest, RequestWithoutAnyKeyKeepsBuffersAndWritesNothing)
{
    const RegWerte out = GETREGISTRY(testsupport::context(), nullptr, {},
                                     {regAnfrage("UserPath", 255), regAnfrage("Beruf", 10)});
    // The key is in neither file, so each answer is its buffer as prepared: as many blanks as the
    // length asked for, 255 and 10. This is why other tests trim such a text before they check
    // that it is empty.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].text, QString(255, ' '));
    EXPECT_EQ(out[1].text, QString(10, ' '));
    EXPECT_FALSE(QFile::exists(dir.file("user.ini")));
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(SettingsTest, MachineValuesAreTakenOverOnceIntoTheUsersKey)
{
    put(Hive::LocalMachine, "InstallPath", "/srv/DATEN/");
    put(Hive::LocalMachine, "URL", "https://example.invalid/");
    // Stored but left out of the first request, so it must not be taken over with the others. The
    // second request then shows that it is not fetched later either.
    put(Hive::LocalMachine, "Beruf", "4");

    // The user's key does not exist yet, and that is what sets off the takeover from the machine's
    // settings. Proxy is missing there too and stands for a requested name without a value.
    const RegWerte first = GETREGISTRY(
        testsupport::context(), nullptr, {},
        {regAnfrage("InstallPath", 255), regAnfrage("URL", 255), regAnfrage("Proxy", 20)});
    EXPECT_EQ(first[0].text, "/srv/DATEN/");
    EXPECT_EQ(first[1].text, "https://example.invalid/");
    EXPECT_TRUE(first[2].text.trimmed().isEmpty());
    // The user's key now holds every requested name, missing ones empty.
    EXPECT_EQ(user("InstallPath").value_or("?"), "/srv/DATEN/");
    EXPECT_EQ(user("Proxy").value_or("?"), "");
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Hinweis nach der Installation");
    // The message lists the requested names in the order of the request, one line each as
    // name|value|, with nothing between the bars for Proxy. Beruf does not appear because it was
    // not requested.
    EXPECT_EQ(ui->boxes[0].text,
              "Die Einstellungen der Installation für alle Benutzer\r\n" + dir.file("machine.ini") +
                  "\r\n\r\nInstallPath|/srv/DATEN/|\r\nURL|https://example.invalid/|\r\n"
                  "Proxy||\r\n\r\nwurden in Ihre Einstellungen\r\n" +
                  dir.file("user.ini") + "\r\nübernommen.");

    // A later request of other values reads only the user's key.
    const RegWerte second =
        GETREGISTRY(testsupport::context(), nullptr, {}, {regAnfrage("Beruf", 10)});
    // The machine's settings hold 4 for Beruf, yet the answer is blank: once the user's key
    // exists, the missing value is not looked up there. The unchanged number of boxes shows that
    // no second takeover was announced.
    EXPECT_TRUE(second[0].text.trimmed().isEmpty());
    EXPECT_EQ(ui->boxes.size(), 1u);
}

TEST_F(SettingsTest, ValuesOfAnyLengthAreReadWhateverTheBuffer)
{
    // The lengths lie just below the buffer size, 8 and 9 for 10 or 253 and 254 for 255, and far
    // above it with 600 for 255. A value that is found comes back at its stored length, neither
    // cut off nor padded with blanks.
    struct Case {
        const char* name;
        QString stored;
        int buffer;
    } cases[] = {
        {"Len8", "12345678", 10},           {"Len9", "123456789", 10},
        {"Len253", QString(253, 'x'), 255}, {"Len254", QString(254, 'x'), 255},
        {"Len600", QString(600, 'y'), 255},
    };
    for (const Case& c : cases)
        put(Hive::CurrentUser, c.name, c.stored);
    for (const Case& c : cases) {
        const RegWerte out =
            GETREGISTRY(testsupport::context(), nullptr, {}, {regAnfrage(c.name, c.buffer)});
        EXPECT_EQ(out[0].text, c.stored) << c.name;
        EXPECT_EQ(GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, c.name), c.stored)
            << c.name;
    }
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();

    // A missing value is still reported and read as empty.
    EXPECT_EQ(GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, "Fehlt"), "");
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Einstellungen lesen");
    EXPECT_EQ(ui->boxes[0].text,
              "Die Einstellung >Fehlt< fehlt in der Einstellungsdatei\r\n" + dir.file("user.ini"));
}

TEST_F(SettingsTest, LongSettingsAreKeptNotOverwrittenWithTheirDefault)
{
    // Each of the three texts is longer than 255 characters. JavaBAT gets a default written to the
    // file when it is missing, so a long value mistaken for a missing one would be lost for good;
    // the test therefore checks the file as well as the settings in memory.
    const QString javaBat = "/opt/werkzeuge/xslt/bin/" + QString(300, 'j') + ".sh";
    const QString url = "https://example.invalid/" + QString(280, 'u') + "/";
    const QString installPath = "/srv/" + QString(270, 'd') + "/DATEN/";
    put(Hive::CurrentUser, "JavaBAT", javaBat);
    put(Hive::CurrentUser, "URL", url);
    put(Hive::CurrentUser, "InstallPath", installPath);
    REGDATENAUSLESEN(testsupport::context(), nullptr, QString());
    EXPECT_EQ(testsupport::context().settings().InstallPath, installPath);
    EXPECT_EQ(user("JavaBAT").value_or("?"), javaBat);
    EXPECT_EQ(user("URL").value_or("?"), url);
}

TEST_F(SettingsTest, SetupIsRefreshedFromTheMachineHive)
{
    // The user's key exists here, so the general takeover does not apply. Setup is renewed all the
    // same: the file moves from 22/01/01 to 23/11/20, while the caller still gets the old value
    // and sees the new one only with its next request.
    put(Hive::CurrentUser, "Setup", "22/01/01");
    put(Hive::LocalMachine, "Setup", "23/11/20");
    const RegWerte out =
        GETREGISTRY(testsupport::context(), nullptr, {}, {regAnfrage("Setup", 20)});
    EXPECT_EQ(out[0].text, "22/01/01"); // the pair keeps what the user's key held
    EXPECT_EQ(user("Setup").value_or("?"), "23/11/20");
    EXPECT_TRUE(ui->boxes.empty());

    // Without a machine value the user's Setup stays as it was (an empty one would end the next
    // start at the version check), and nothing is said: there was nothing to refresh.
    put(Hive::CurrentUser, "Setup", "22/01/01");
    ASSERT_EQ(registry::deleteValue(Hive::LocalMachine, kKey, "Setup"), registry::Status::Ok);
    // Another value keeps the key itself present in the machine's settings, so that only the value
    // Setup is missing and not the whole key.
    put(Hive::LocalMachine, "Other", "x");
    GETREGISTRY(testsupport::context(), nullptr, {}, {regAnfrage("Setup", 20)});
    EXPECT_EQ(user("Setup").value_or("?"), "22/01/01");
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
}

TEST_F(SettingsTest, InvalidHiveIsAlwaysReportedAndNothingWritten)
{
    // The functions take different arguments, so each call is wrapped in a lambda and the loop can
    // treat them alike.
    struct Case {
        const char* caption;
        std::function<void()> call;
    };
    // The hive name has to match exactly: lower-case hkcu and an empty name are refused, and so
    // are HKU and HKCR, which Windows itself knows. Both reading calls pass false for messages and
    // must still report the name, because a wrong hive is an error of the caller and not a missing
    // setting.
    const Case cases[] = {
        {"Einstellungen lesen",
         [] { GETREG_EINZELWERT(testsupport::context(), nullptr, "HKXX", {}, "Beruf", false); }},
        {"Einstellungen speichern",
         [] { SAVEREG_EINZELWERT(testsupport::context(), nullptr, "hkcu", {}, "Beruf", "2"); }},
        {"Einstellungen speichern",
         [] {
             SAVEREGISTRY(testsupport::context(), nullptr, "", {}, {{"Beruf", "2"}});
         }},
        {"Einstellungen speichern",
         [] { DELREG_SCHLUESSEL(testsupport::context(), nullptr, "HKU", {}, "Beruf"); }},
        {"Einstellungen lesen",
         [] { GETREG_SUBKEY(testsupport::context(), nullptr, "HKCR", {}, false); }},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of one below belongs to this call alone.
        ui->boxes.clear();
        c.call();
        ASSERT_EQ(ui->boxes.size(), 1u) << c.caption;
        EXPECT_EQ(ui->boxes[0].caption, c.caption);
        EXPECT_TRUE(ui->boxes[0].text.startsWith("Unbekannte Einstellungsdatei >"))
            << ui->boxes[0].text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.file("user.ini")));
}

TEST_F(SettingsTest, SingleValuesAndTheirMessages)
{
    // An empty key argument stands for the settings key, the one in kKey. Saving first creates
    // that key in the still missing file, which is what lets GETREG_SUBKEY find it two lines
    // further on.
    EXPECT_TRUE(SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, "Beruf", "5"));
    EXPECT_EQ(GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, "Beruf"), "5");
    EXPECT_TRUE(GETREG_SUBKEY(testsupport::context(), nullptr, "HKCU", {}));

    // Missing key with messages on: the key's read failure.
    EXPECT_FALSE(
        GETREG_SUBKEY(testsupport::context(), nullptr, "HKCU", "Software\\KARNO\\Torvex\\Nix"));
    EXPECT_TRUE(ui->shown("Einstellungen lesen", "Die Einstellungsdatei\r\n" +
                                                     dir.file("user.ini") +
                                                     "\r\nfehlt oder kann nicht gelesen werden."));
    // The same missing key is asked for again with messages off: the result stays false, but no
    // box may appear.
    ui->boxes.clear();
    EXPECT_FALSE(GETREG_SUBKEY(testsupport::context(), nullptr, "HKCU",
                               "Software\\KARNO\\Torvex\\Nix", false));
    EXPECT_TRUE(ui->boxes.empty());

    // Deleting a value that does not exist: read-failure message, the key stays.
    EXPECT_FALSE(DELREG_SCHLUESSEL(testsupport::context(), nullptr, "HKCU", {}, "Fehlt", true));
    ASSERT_EQ(ui->boxes.size(), 1u);
    // The text is the one for a missing value when reading, but the caption is that of saving,
    // since deleting counts as a change to the settings.
    EXPECT_EQ(ui->boxes[0].caption, "Einstellungen speichern");
    EXPECT_EQ(ui->boxes[0].text,
              "Die Einstellung >Fehlt< fehlt in der Einstellungsdatei\r\n" + dir.file("user.ini"));
    EXPECT_TRUE(DELREG_SCHLUESSEL(testsupport::context(), nullptr, "HKCU", {}, "Beruf"));
    EXPECT_EQ(GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, "Beruf", false), "");
}

TEST_F(SettingsTest, FailedWritesAreReportedNotSwallowed)
{
    // A plain file takes the place of the folder, so no settings file can be created below it.
    // This fails for every account, whereas withdrawn write permission would not stop an
    // administrator.
    QFile plain(dir.file("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    registry::setLocations(dir.file("plain/user.ini"), dir.file("machine.ini"));
    EXPECT_FALSE(SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, "Beruf", "2"));
    EXPECT_TRUE(ui->boxes.empty()); // quiet unless asked
    EXPECT_FALSE(
        SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, "Beruf", "2", true));
    EXPECT_TRUE(ui->shown("Einstellungen speichern", "Die Einstellungsdatei\r\n" +
                                                         dir.file("plain/user.ini") +
                                                         "\r\nkann nicht geschrieben werden !"));
}

TEST_F(SettingsTest, WindowGeometryLivesInTheWindowsOwnKey)
{
    // The object name of the window becomes the last part of its key, so it has to be set before
    // the geometry is read or saved. Two windows with the same name would share one entry.
    QWidget w;
    w.setObjectName("ERFGP2_WND");
    EXPECT_EQ(HOLEWINDOWPARAM(testsupport::context(), &w), (std::array<int, 4>{0, 0, 0, 0}));
    // The four values are saved as text and read back as numbers. Only the leading digits count,
    // so "600x" comes back as 600; the third value is the one stored as Breite.
    SAVEWINDOWPARAM(testsupport::context(), &w, {"12", "34", "800", "600x"});
    EXPECT_EQ(HOLEWINDOWPARAM(testsupport::context(), &w), (std::array<int, 4>{12, 34, 800, 600}));
    EXPECT_EQ(user("Breite", "Software\\KARNO\\Torvex\\ERFGP2_WND").value_or("?"), "800");
    EXPECT_FALSE(user("Breite")); // not in the settings key
}

TEST_F(SettingsTest, CipherKeyIsASettingWithTheBuiltInDefault)
{
    // While nothing is stored, the built-in text is returned without a message. A stored value
    // replaces it completely, as the second half of the test shows.
    EXPECT_EQ(SCHLUESSELTEXT(testsupport::context()), kStandardSchluessel);
    EXPECT_EQ(kStandardSchluessel.size(), 14);
    EXPECT_FALSE(user("Schluesseltext")); // the built-in key is never written out
    put(Hive::CurrentUser, "Schluesseltext", "AndererSchluessel");
    EXPECT_EQ(SCHLUESSELTEXT(testsupport::context()), "AndererSchluessel");
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(SettingsTest, StartValues)
{
    // The context is first filled with values that differ from the start values. Otherwise the
    // checks below could pass although setStartValues had reset nothing.
    testsupport::context().RECHTESTRING = "N123";
    testsupport::context().BENUTZERNAME = "MEIER";
    testsupport::context().mainWindow().askClosingQuestions();
    testsupport::context().setStartValues();
    EXPECT_EQ(testsupport::context().RECHTESTRING, "J ");
    EXPECT_TRUE(testsupport::context().BENUTZERNAME.isEmpty());
    EXPECT_TRUE(testsupport::context().mainWindow().endsWithoutQuestions());
    EXPECT_TRUE(testsupport::context().RESSOURCEN_HINWEIS);
    EXPECT_EQ(testsupport::context().PROGRAMMTITEL, "Zivavevedezariz OZ21 Udev 1+2");
    EXPECT_EQ(testsupport::context().VERSIONSDATUM, "23/11/20");
    // Names of files are appended directly to this path, so it must end with a slash.
    EXPECT_TRUE(testsupport::context().PROGRAMMPFAD.endsWith('/'));
    EXPECT_TRUE(QFileInfo(testsupport::context().PROGRAMMPFAD).isDir());
    EXPECT_EQ(settingsKey(testsupport::context()), kKey);
    // A program folder handed to the start (the start-ups' own) takes the executable's place.
    for (const QString& folder : {QStringLiteral("/opt/prog"), QStringLiteral("/opt/prog/")}) {
        // The folder need not exist, as only the text is compared. Given with or without its final
        // slash, it leads to the same path with exactly one.
        testsupport::context().setStartValues(folder);
        EXPECT_EQ(testsupport::context().PROGRAMMPFAD, "/opt/prog/") << folder.toStdString();
    }
}

TEST_F(SettingsTest, UserProfilePathPrefersTheStoredValue)
{
    // Without a stored value the path depends on the computer the test runs on, so only its
    // presence can be checked. The stored value is written with blanks around it to show that they
    // are removed.
    EXPECT_FALSE(GETUSERPROFILEPATH(testsupport::context(), nullptr).isEmpty());
    put(Hive::CurrentUser, "APPDATA", " /home/x/AppData ", "Volatile Environment");
    EXPECT_EQ(GETUSERPROFILEPATH(testsupport::context(), nullptr), "/home/x/AppData");
    EXPECT_TRUE(ui->boxes.empty());
}

// --- The catalogue -----------------------------------------------------------------------------

TEST_F(SettingsTest, FirstStartDefaultsAndWritesBackAsTheCatalogueSays)
{
    // No settings file exists yet, so each value found afterwards is a default of the catalogue.
    // The test separates three groups: defaults that are also written to the file, defaults that
    // are kept in memory only, and settings that are merely read.
    REGDATENAUSLESEN(testsupport::context(), nullptr, "Start");
    const QString sich = QDir::homePath() + "/TorvexSicherung/";
    const std::pair<const char*, QString> written[] = {
        {"UserPath", ""},
        {"DateiEXE", "setuptorvex.exe"},
        {"UpdateEXE", "updateTorvex.exe"},
        {"ErfassModus", "3"},
        {"BerufSelekt", "FALSE"},
        {"WndMove", "TRUE"},
        {"JavaBAT", "xsltproc --nonet -o %2 karno.xsl %1"},
        {"PrSperre", "FALSE"},
        {"Beruf", "1"},
        {"SichPath", sich},
        {"SName", "ARIAL"},
        {"OSR", "100"},
        {"USR", "150"},
        {"LSR", "200"},
        {"RSR", "100"},
        {"SG1", "55"},
        {"SG2", "35"},
        {"SG3", "28"},
        {"ZeitGP1", "2024SO"},
        {"ZeitGP2", "2024SO"},
        {"WichtungT1", "30"},
        {"WichtungT2", "70"},
        {"WichtAnfT2", "36;12;12;10"},
        {"Intervall", "0"},
        {"UpdateInfo", "FALSE"}, // no update server set: a check could only fail
        {"UpdateDatum", "15.05.2024"},
    };
    // The marker makes a setting that was not written distinguishable from one written as empty,
    // which matters for UserPath.
    for (const auto& [name, value] : written)
        EXPECT_EQ(user(name).value_or("<missing>"), value) << name;
    // Defaults that are not written back, and settings that are only read.
    for (const char* name : {"InstallMode", "InstallPath", "Visual", "InfoErwDaten", "StartInfo",
                             "DisplayNull", "WarnGrDat", "PWStart", "TabellenProg", "TempPath",
                             "PruefOrt", "TextProg", "Setup", "URLKarno", "Proxy",
                             // the stamp of a session this workstation never ended
                             "UserDate",
                             // made of the data path, which is still empty
                             "TabPath", "ImExportPath"})
        EXPECT_FALSE(user(name)) << name;
    // The number of stored names must equal the length of the table, so a setting written in
    // addition fails the test even if nobody thought of listing it.
    EXPECT_EQ(registry::valueNames(Hive::CurrentUser, kKey).size(), std::size(written));

    const Settings& s = testsupport::context().settings();
    EXPECT_FALSE(s.InstallMode);
    EXPECT_EQ(s.UserPath, "");
    EXPECT_TRUE(s.Visual);
    EXPECT_TRUE(s.InfoErwDaten);
    EXPECT_TRUE(s.StartInfo);
    EXPECT_FALSE(s.DisplayNull);
    EXPECT_TRUE(s.WndMove);
    EXPECT_FALSE(s.PWStart);
    EXPECT_TRUE(s.WarnGrDat);
    EXPECT_EQ(s.Beruf, "1");
    // In memory the path is built from the empty data path and the current period, hence a
    // relative one. It is not written to the file, where it would stay in force after a data path
    // had been chosen.
    EXPECT_EQ(s.TabPath, "2024SO/Tabellen/");
    EXPECT_EQ(s.SichPath, sich);
    EXPECT_EQ(s.margins.LSR, 200);
    EXPECT_EQ(s.SG3, 28);
    EXPECT_DOUBLE_EQ(s.WichtungT1, 30);
    EXPECT_DOUBLE_EQ(s.WichtungT2, 70);
    EXPECT_EQ(s.Intervall, "0");
    EXPECT_FALSE(s.UpdateInfo);
    EXPECT_EQ(s.UserDate, "");
    EXPECT_EQ(s.UpdateDatum, QDate(2024, 5, 15));
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(SettingsTest, TheUpdateCheckIsOnByDefaultWhereAnUpdateServerIsSet)
{
    // The default depends on another setting: with an address in URLKarno the check is TRUE, and
    // without one, as in the test before, it is FALSE.
    put(Hive::CurrentUser, "URLKarno", "https://updates.example.test/");
    REGDATENAUSLESEN(testsupport::context(), nullptr, "Start");
    EXPECT_TRUE(testsupport::context().settings().UpdateInfo);
    EXPECT_EQ(user("UpdateInfo").value_or("<missing>"), "TRUE");
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(SettingsTest, PresentSettingsAreReadAndNeverRewritten)
{
    // The values differ from the defaults, such as 7 instead of 1 for Beruf, or are badly formed,
    // such as "12x" for a margin. A default that slipped in for a stored value would therefore
    // show up in the checks below.
    const std::pair<const char*, const char*> stored[] = {
        {"InstallMode", "admin"},
        {"InstallPath", "/srv/DATEN/"},
        {"UserPath", " /home/u/DATEN/ "},
        {"DateiEXE", "a.exe"},
        {"UpdateEXE", "b.exe"},
        {"Visual", "true"},
        {"InfoErwDaten", "ja"},
        {"StartInfo", "FALSE"},
        {"DisplayNull", "nein"},
        {"UserDate", "20240101 08:00:00"},
        {"ErfassModus", "1"},
        {"BerufSelekt", "TRUE"},
        {"WndMove", "FALSE"},
        {"JavaBAT", "xsltproc"},
        {"WarnGrDat", "aus bis 15.05.2024"},
        {"PrSperre", "TRUE"},
        {"PWStart", "TRUE"},
        {"Beruf", "7"},
        {"TabPath", "/t/"},
        {"SichPath", "/s/"},
        {"ImExportPath", "/e/"},
        {"SName", "TIMES"},
        {"OSR", "abc"},
        {"USR", "12x"},
        {"LSR", "-5"},
        {"RSR", "1.9"},
        {"SG1", "40"},
        {"SG2", "30"},
        {"SG3", "20"},
        {"ZeitGP1", "2019SO"},
        {"ZeitGP2", "2020WI"},
        {"WichtungT1", "40.5"},
        {"WichtungT2", "59,5"},
        {"WichtAnfT2", "1;2;3;4"},
        {"Intervall", "14"},
        {"UpdateInfo", "no"},
        {"UpdateDatum", "31.02.2024"},
    };
    for (const auto& [n, v] : stored)
        put(Hive::CurrentUser, n, v);
    // Comparing the whole file also reveals entries that were added or moved, which reading back
    // single values would miss.
    const QByteArray before = userFile();
    REGDATENAUSLESEN(testsupport::context(), nullptr, QString()); // empty section counts as "Start"
    EXPECT_EQ(userFile(), before);
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();

    const Settings& s = testsupport::context().settings();
    EXPECT_TRUE(s.InstallMode);
    EXPECT_EQ(s.UserPath, "/home/u/DATEN/");
    EXPECT_TRUE(s.Visual);
    // "ja" is not TRUE, and this switch is on only for TRUE. DisplayNull follows the opposite rule
    // and is off only for FALSE, so "nein" switches it on.
    EXPECT_FALSE(s.InfoErwDaten);
    EXPECT_FALSE(s.StartInfo);
    EXPECT_TRUE(s.DisplayNull);
    EXPECT_FALSE(s.WndMove);
    EXPECT_TRUE(s.PWStart);
    // The text names 15.05.2024, the day the clock is pinned to, so the warning is paused.
    EXPECT_FALSE(testsupport::context().settings().WarnGrDat);
    // Margins are read up to the first character that does not fit a whole number: "abc" gives 0,
    // "12x" gives 12 and "1.9" gives 1. A sign is kept, and a bad value does not bring back the
    // default.
    EXPECT_EQ(s.margins.OSR, 0);
    EXPECT_EQ(s.margins.USR, 12);
    EXPECT_EQ(s.margins.LSR, -5);
    EXPECT_EQ(s.margins.RSR, 1);
    EXPECT_DOUBLE_EQ(s.WichtungT1, 40.5);
    EXPECT_DOUBLE_EQ(s.WichtungT2, 59.5); // read as certdesk reads it
    EXPECT_EQ(s.ZeitGP1, "2019SO");
    EXPECT_EQ(s.Intervall, "14");
    EXPECT_FALSE(s.UpdateInfo);
    // There is no 31 February, so the date stays invalid. It is not replaced by the current day,
    // which is the default for a missing value only.
    EXPECT_FALSE(s.UpdateDatum.isValid());
}

TEST_F(SettingsTest, UnwritableSettingsStartWithTheDefaultsQuietly)
{
    QFile plain(dir.file("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Both files lie below a plain file, so they can neither be read nor written. The start must
    // still get through with its defaults, and without a message for each setting it fails to
    // write.
    registry::setLocations(dir.file("plain/user.ini"), dir.file("plain/machine.ini"));
    REGDATENAUSLESEN(testsupport::context(), nullptr, "Start");
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_EQ(testsupport::context().settings().Beruf, "1");
    EXPECT_EQ(testsupport::context().settings().margins.LSR, 200);
    EXPECT_FALSE(testsupport::context().settings().UpdateInfo);
    EXPECT_EQ(testsupport::context().settings().UpdateDatum, QDate(2024, 5, 15));
}

TEST_F(SettingsTest, SwitchRules)
{
    struct Case {
        const char* text; // nullptr: missing
        bool visual;      // rule TRUE, default true
        bool displayNull; // true unless "FALSE", default false
    };
    // Case and surrounding blanks do not matter, as " True " shows. The texts "ja" and "1"
    // separate the two rules: they are not TRUE, which turns Visual off, and not FALSE, which
    // turns DisplayNull on.
    const Case cases[] = {
        {nullptr, true, false}, {"TRUE", true, true},    {"true", true, true},
        {" True ", true, true}, {"FALSE", false, false}, {"false", false, false},
        {"ja", false, true},    {"1", false, true},
    };
    for (const Case& c : cases) {
        // Every case gets a file of its own, u0.ini, u1.ini and so on by its place in the table,
        // so that no value written in an earlier round is found in a later one.
        registry::setLocations(dir.file(QStringLiteral("u%1.ini").arg(&c - cases)),
                               dir.file("m.ini"));
        if (c.text) {
            put(Hive::CurrentUser, "Visual", c.text);
            put(Hive::CurrentUser, "DisplayNull", c.text);
        }
        REGDATENAUSLESEN(testsupport::context(), nullptr, "Start");
        EXPECT_EQ(testsupport::context().settings().Visual, c.visual)
            << (c.text ? c.text : "missing");
        EXPECT_EQ(testsupport::context().settings().DisplayNull, c.displayNull)
            << (c.text ? c.text : "missing");
    }
}

TEST_F(SettingsTest, WarningsAboutGroupFilesPauseForTheDayNamed)
{
    struct Case {
        const char* text;
        QDate today;
        bool active;
    };
    // Only a date in the text that equals the current day pauses the warning: the text naming
    // 15.05.2024 works on that day and no longer on the 16th. FALSE contains no date and so does
    // not switch the warning off.
    const Case cases[] = {
        {"", QDate(2024, 5, 15), true},
        {"true", QDate(2024, 5, 15), true},
        {"Pause 15.05.2024", QDate(2024, 5, 15), false},
        {"Pause 15.05.2024", QDate(2024, 5, 16), true},
        {"FALSE", QDate(2024, 5, 15), true},
    };
    for (const Case& c : cases) {
        // Takes the place of the fixture's clock during this round, because the same text has to
        // be judged on two different days.
        ScopedJetzt day(QDateTime(c.today, QTime(9, 0)));
        put(Hive::CurrentUser, "WarnGrDat", c.text);
        REGDATENAUSLESEN(testsupport::context(), nullptr, "Start");
        EXPECT_EQ(testsupport::context().settings().WarnGrDat, c.active)
            << c.text << " " << c.today.toString().toStdString();
    }
    EXPECT_EQ(user("WarnGrDat").value_or("?"), "FALSE"); // never rewritten
}

TEST_F(SettingsTest, DataPathFallsBackToTheInstallationPath)
{
    // Only the installation path is stored. It becomes the data path, and the other paths are then
    // derived from that, so the order of reading matters: /srv/DATEN/ first, then
    // /srv/DATEN/Escape/ and, with the current period, /srv/DATEN/2024SO/Tabellen/.
    put(Hive::CurrentUser, "InstallPath", "/srv/DATEN/");
    REGDATENAUSLESEN(testsupport::context(), nullptr, "Start");
    EXPECT_EQ(testsupport::context().settings().UserPath, "/srv/DATEN/");
    EXPECT_EQ(testsupport::context().settings().UserPath, "/srv/DATEN/");
    EXPECT_EQ(user("UserPath").value_or("?"), "/srv/DATEN/");
    EXPECT_EQ(user("ImExportPath").value_or("?"), "/srv/DATEN/Escape/");
    EXPECT_EQ(testsupport::context().settings().ImExportPath, "/srv/DATEN/Escape/");
    EXPECT_EQ(user("TabPath").value_or("?"), "/srv/DATEN/2024SO/Tabellen/");
}

// Read by the settings dialog (the data path as it stands) and by the first start, which knows
// the data path only once it has read it from the settings.
TEST_F(SettingsTest, EarliestPeriodOfTheDataPathBecomesTheDefaultOfBothParts)
{
    const QString data = dir.file("DATEN") + "/";
    for (const char* f : {"2019WI", "2019SO", "2022SO", "2018XX", "Struktur"})
        QDir().mkpath(data + f);
    for (const char* section : {"Pfad", "Start"}) {
        SCOPED_TRACE(section);
        // Both values are emptied in every round, since the first one stores 2019SO and the second
        // would otherwise only read it back. Empty text counts as not set and is replaced by the
        // default.
        for (const char* n : {"ZeitGP1", "ZeitGP2"})
            put(Hive::CurrentUser, n, "");
        put(Hive::CurrentUser, "UserPath", data);
        // The section Pfad works with the data path already in memory, so it is set here. For
        // Start it is left empty, which forces the path to come from the stored setting. The
        // std::string makes this a comparison of the text and not of two pointers.
        testsupport::context().settings().UserPath =
            section == std::string("Pfad") ? data : QString();
        REGDATENAUSLESEN(testsupport::context(), nullptr, section);
        EXPECT_EQ(user("ZeitGP1").value_or("?"), "2019SO");
        EXPECT_EQ(user("ZeitGP2").value_or("?"), "2019SO");
        EXPECT_EQ(testsupport::context().settings().ZeitGP1, "2019SO");
    }
}

TEST_F(SettingsTest, SectionsReadOnlyTheirGroups)
{
    // Neither value is a default, so each stays visible until a section that covers it is read.
    testsupport::context().settings().UserPath = "/keep/";
    testsupport::context().settings().Beruf = "6";
    REGDATENAUSLESEN(testsupport::context(), nullptr, "Update");
    EXPECT_EQ(testsupport::context().settings().UserPath, "/keep/");
    EXPECT_EQ(testsupport::context().settings().Beruf, "6");
    EXPECT_EQ(user("Intervall").value_or("?"), "0");
    EXPECT_FALSE(user("Beruf"));
    EXPECT_FALSE(user("UserDate"));

    REGDATENAUSLESEN(testsupport::context(), nullptr, "Pfad");
    // Pfad covers Beruf. Nothing is stored for it, so the 6 in memory gives way to the default 1,
    // which is written as well. The data path "/keep/" survives and is the base of ImExportPath.
    EXPECT_EQ(testsupport::context().settings().Beruf, "1");
    EXPECT_EQ(user("Beruf").value_or("?"), "1");
    EXPECT_EQ(user("ImExportPath").value_or("?"), "/keep/Escape/");
    EXPECT_FALSE(user("UserDate"));

    // A new file name is needed, because user.ini already exists from the sections before. If the
    // unknown section stored anything at all, other.ini would appear.
    registry::setLocations(dir.file("other.ini"), dir.file("m.ini"));
    REGDATENAUSLESEN(testsupport::context(), nullptr, "Irgendwas");
    EXPECT_FALSE(QFile::exists(dir.file("other.ini")));
}

TEST_F(SettingsTest, StartTakesOverOnlyTheFirstGroupFromTheMachineHive)
{
    put(Hive::LocalMachine, "InstallMode", "ADMIN");
    put(Hive::LocalMachine, "InstallPath", "/srv/DATEN/");
    put(Hive::LocalMachine, "UserPath", "/srv/DATEN/");
    // Beruf is read in a later group than the three settings above. The expected result is
    // therefore the default 1 and not this 4.
    put(Hive::LocalMachine, "Beruf", "4");
    REGDATENAUSLESEN(testsupport::context(), nullptr, "Start");
    EXPECT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->shown("Hinweis nach der Installation", "InstallPath|/srv/DATEN/|"));
    EXPECT_TRUE(testsupport::context().settings().InstallMode);
    EXPECT_EQ(testsupport::context().settings().UserPath, "/srv/DATEN/");
    EXPECT_EQ(testsupport::context().settings().Beruf, "1"); // group B found the user's key by then
    EXPECT_EQ(user("InstallMode").value_or("?"), "ADMIN");
}

// --- The temporary folder ------------------------------------------------------------------------

TEST_F(SettingsTest, TemporaryFolderFromTheStoredSetting)
{
    const QString tmp = dir.file("tmp");
    QDir().mkpath(tmp);
    put(Hive::CurrentUser, "TempPath", tmp);
    // The setting is stored without a final slash and returned with one, so that callers can
    // append a file name directly.
    EXPECT_EQ(TEMPPATHREG(testsupport::context(), nullptr), tmp + "/");
    EXPECT_TRUE(ui->boxes.empty());
    // No test file may be left behind in the folder after it has been checked.
    EXPECT_FALSE(QFile::exists(tmp + "/TEST.TXT"));
}

TEST_F(SettingsTest, TheProgramsOwnTemporaryFolderReplacesTheSharedOne)
{
    // the user's cache folder, below which the program keeps its own folder
    const QString cache = dir.file("cache");
    // The environment belongs to the whole process, so the old value is kept and put back at the
    // end; otherwise later tests would look for their cache in this folder.
    const QByteArray alt = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    const QString eigener = cache + "/KARNO/temp/";
    // nothing stored (the first start), or the shared /tmp stored by an earlier version
    for (const char* stored : {"", "/tmp", "/tmp/", " /tmp/ "}) {
        SCOPED_TRACE(stored);
        ui->boxes.clear();
        put(Hive::CurrentUser, "TempPath", QString::fromLatin1(stored));
        EXPECT_EQ(TEMPPATHREG(testsupport::context(), nullptr), eigener);
        // The folder is stored at once, so the next start finds it in the settings and does not
        // have to choose again.
        EXPECT_EQ(user("TempPath").value_or("?"), eigener);
        // a setting without a value gets its default silently
        EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
        // owner only (0700): owner bits 0x7000, group 0x0070, others 0x0007
        EXPECT_EQ(int(QFileInfo(eigener).permissions()) & 0x7077, 0x7000);
        // a folder made wider meanwhile is closed again
        QFile::setPermissions(eigener, QFileInfo(eigener).permissions() | QFile::ReadOther |
                                           QFile::ExeOther);
    }
    qputenv("XDG_CACHE_HOME", alt);
}

TEST_F(SettingsTest, TemporaryFolderFromTheUsersEnvironmentIsStored)
{
    const QString profile = dir.file("profile");
    QDir().mkpath(profile + "/Temp");
    const QByteArray old = qgetenv("USERPROFILE");
    qputenv("USERPROFILE", profile.toLocal8Bit());
    // The entry holds a placeholder, which is replaced by the variable set just above even though
    // it is written in lower case. The result is the folder Temp in the profile.
    put(Hive::CurrentUser, "TEMP", "%userprofile%/Temp", "Environment");
    // nothing stored: the default is taken silently; a chosen folder that cannot be written
    // any more is told, with the folder used now
    const struct {
        QString stored;
        bool told;
    } cases[] = {{"", false}, {dir.file("gone"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        ui->boxes.clear();
        // The first round stores an empty text, the second a folder that was never created and so
        // cannot be written to. Both end in the same folder, but only the second replaces a choice
        // of the user and has to be announced.
        put(Hive::CurrentUser, "TempPath", c.stored);
        const QString r = TEMPPATHREG(testsupport::context(), nullptr);
        EXPECT_EQ(r, profile + "/Temp/");
        EXPECT_EQ(user("TempPath").value_or("?"), profile + "/Temp/");
        EXPECT_FALSE(QFile::exists(r + "TEST.TXT"));
        if (!c.told) {
            EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
            continue;
        }
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].caption, "Hinweis");
        EXPECT_TRUE(ui->boxes[0].text.startsWith(
            "Der in den Einstellungen eingetragene Temporär-Ordner\r\n" + c.stored + "\r\n"));
        EXPECT_TRUE(ui->boxes[0].text.endsWith("\r\n" + profile + "/Temp/"));
    }
    qputenv("USERPROFILE", old);
}

TEST_F(SettingsTest, NoWritableTemporaryFolder)
{
    // The three places searched, the setting, the user's environment and that of the system, each
    // name a folder that does not exist. None can be used, so the result is empty and a single
    // message lists all three in this order.
    put(Hive::CurrentUser, "TempPath", "/nonexistent/a");
    put(Hive::CurrentUser, "TEMP", "/nonexistent/b", "Environment");
    put(Hive::LocalMachine, "TEMP", "/nonexistent/c",
        "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
    EXPECT_EQ(TEMPPATHREG(testsupport::context(), nullptr), "");
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Temporärer-Datenpfad");
    EXPECT_TRUE(ui->boxes[0].text.contains("Eintrag in den Einstellungen: /nonexistent/a\r\n"
                                           "Temporär-Ordner des Benutzers: /nonexistent/b\r\n"
                                           "Temporär-Ordner des Systems: /nonexistent/c\r\n"));
    // The stored folder is kept as it was, because there is nothing usable to put in its place.
    EXPECT_EQ(user("TempPath").value_or("?"), "/nonexistent/a");
}

} // namespace
