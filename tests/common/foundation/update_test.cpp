// The update check against a local HTTPS server that stands in for the maker's server
// ("www.update.test" is mapped to it, its certificate trusted through the CA-file option).
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/foundation/update/Funktionen_WinHTTP.h"
#include "platform/http/local_https_server.h"
#include "platform/http/winhttp.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/main_window_fake.h"
#include "support/run_context.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <sodium.h>
#include <sys/stat.h>

using namespace edk;
using testsupport::LocalHttpsServer;

namespace
{

// Two contents of different length, 3019 and 2020 bytes, so that a mix-up of setup and update
// shows in size as well as in content. The size limit test builds on the 3019.
const QByteArray kSetup = QByteArray("MZ setup installer ") + QByteArray(3000, 'S');
const QByteArray kUpdate = QByteArray("MZ update installer ") + QByteArray(2000, 'U');

QByteArray sha(const QByteArray& b)
{
    // Lower-case hex. One case of OffersAndStartsTheNewerInstaller turns it into upper case to
    // show that the comparison accepts both.
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
}

// The test's own signing key: the public half goes into the program folder, the installers on
// the server are signed with the secret half (Ed25519ph, base64, as the ".sig" files hold it).
struct Signierer {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Signierer()
    {
        // Needed before any other libsodium call. A repeated call returns 1 and not an error, so
        // several key pairs can be made in one process, as the signature test does.
        if (sodium_init() < 0)
            std::abort();
        crypto_sign_keypair(pk, sk);
    }
    QByteArray oeffentlich() const
    {
        // The length is given explicitly because raw key bytes may contain a zero, which would end
        // a C string early.
        return QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toBase64();
    }
    QByteArray signiere(const QByteArray& inhalt) const
    {
        // The multi-part calls sign a hash of the content (Ed25519ph). Such a signature is not
        // interchangeable with one made by crypto_sign_detached over the same bytes, so signing
        // and checking have to use the same variant.
        crypto_sign_state st;
        crypto_sign_init(&st);
        crypto_sign_update(&st, reinterpret_cast<const unsigned char*>(inhalt.constData()),
                           static_cast<unsigned long long>(inhalt.size()));
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_final_create(&st, sig, nullptr, sk);
        return QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64();
    }
};

// Permission bits of a file or folder.
unsigned modeOf(const QString& path)
{
    struct stat st {
    };
    // The mask drops the file type and keeps the permission, set-id and sticky bits. A path that
    // can't be examined gives 0, which no expected mode equals. stat follows links, so for a link
    // the mode is that of its target.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777)
                                                                 : 0u;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing file reads as empty, so only a comparison with non-empty content proves that the
    // file is there.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class UpdateTest : public ::testing::Test
{
  protected:
    // One server serves the whole suite. Files put there stay from one test to the next, which is
    // why SetUp stores the installers and signatures again after a test has removed or replaced
    // them.
    static void SetUpTestSuite() { server = std::make_unique<LocalHttpsServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        // The registry is redirected to two files in this test's own folder, so settings start out
        // empty in each test and those of the user stay untouched.
        registry::setLocations(dir.file("user.ini"), dir.file("machine.ini"));
        // The installed version that the server's dates are measured against: 20 November 2023.
        testsupport::context().VERSIONSDATUM = "23/11/20";
        testsupport::context().mainWindow().askClosingQuestions();
        // The closing slash is part of the value, since file names are appended to the folder
        // without a separator.
        testsupport::context().setTempFolder(dir.path() + "/temp/");
        QDir().mkpath(testsupport::context().tempFolder());
        for (const auto& [name, value] :
             {std::pair{"URLKarno", "https://www.update.test/torvex/"},
              std::pair{"DateiVersion", "Version21.txt"}, std::pair{"DateiEXE", "Setup21.exe"},
              std::pair{"UpdateEXE", "Update21.exe"}, std::pair{"TimeOut", "5"}})
            set(name, value);
        trustServer(true);
        // The server's paths are in lower case, although the settings spell the file Setup21.exe.
        // Keep to that form when adding files.
        server->put("torvex/setup21.exe", kSetup);
        server->put("torvex/update21.exe", kUpdate);
        server->put("torvex/setup21.exe.sig", signierer.signiere(kSetup));
        server->put("torvex/update21.exe.sig", signierer.signiere(kUpdate));
        // The program folder holds the key the installers are signed with.
        altProgramm = testsupport::context().PROGRAMMPFAD;
        // The context is shared by the tests of the process, so the old program folder is
        // remembered first and TearDown puts it back.
        testsupport::context().PROGRAMMPFAD = dir.path() + "/programm/";
        QDir().mkpath(testsupport::context().PROGRAMMPFAD);
        QFile key(testsupport::context().PROGRAMMPFAD + kUpdateSchluesselDatei);
        ASSERT_TRUE(key.open(QIODevice::WriteOnly));
        key.write(signierer.oeffentlich());
    }
    void TearDown() override
    {
        testsupport::context().PROGRAMMPFAD = altProgramm;
        // Lets go of the two registry files, whose folder disappears together with the fixture.
        registry::setLocations({}, {});
    }
    // Lets `press` click the cancel of the wait box as soon as one shows (counted in `seen`).
    static void pressCancelOfTheWaitBox(QTimer& press, int& seen)
    {
        // Both arguments are captured or used by reference and must outlive the timer's run. The
        // callers declare `seen` before `press`, so the timer is destroyed first, and they also
        // stop it once the call under test returns.
        QObject::connect(&press, &QTimer::timeout, [&seen] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<WARTE_WND*>(w);
                // The box may be hidden or have no cancel button; such a box is neither counted
                // nor clicked.
                if (box && box->isVisible() && box->cancelButton()) {
                    ++seen;
                    box->cancelButton()->click();
                }
            }
        });
        // The timer repeats, so it can fire before the box is up and again after a click. Callers
        // therefore check for at least one click, not for exactly one.
        press.start(300);
    }
    static void set(const QString& name, const QString& value)
    {
        SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, name, value);
    }
    static QString stored(const QString& name)
    {
        return GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, name, false);
    }
    static void trustServer(bool trust)
    {
        // Only the certificate setting depends on `trust`. The redirection to the local server
        // applies either way, so the untrusted case still reaches this server and fails at its
        // certificate, not at the connection.
        testsupport::context().configureHttp = [trust](http::WINHTTP& c) {
            if (trust)
                c.CAFILE(server->caFile());
            c.CONNECTTO(server->connectTo());
        };
    }
    static void versionFile(const QByteArray& body)
    {
        // Replaces the version file of the previous case; the section line is added here, so
        // callers pass just the entries.
        server->put("torvex/version21.txt", "[VERSION]\r\n" + body);
    }
    QString captions() { return ui->log().join("\n"); }

    static inline std::unique_ptr<LocalHttpsServer> server;
    static inline const Signierer signierer;
    QString altProgramm;
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    // The desktop's open action of the main window: notes the file and its content.
    struct Desktop : testsupport::FakeMainWindow {
        QStringList started;
        QByteArray startedContent;
        bool startReply = true;
        bool callExplorer(QWidget*, const QString& file) override
        {
            started << file;
            // The content is read at the moment of the start, so the check doesn't depend on what
            // happens to the download folder afterwards. For a folder it comes out empty.
            startedContent = readFile(file);
            // Setting startReply to false plays a desktop that can't open the file.
            return startReply;
        }
    } desktop;
    QStringList& started = desktop.started;
    QByteArray& startedContent = desktop.startedContent;
    bool& startReply = desktop.startReply;
};

} // namespace

TEST_F(UpdateTest, NothingNewerReportsCurrentVersion)
{
    // The same day is written as 20231120 and as 23/11/20 to show that dates are compared, not
    // texts. Equal, older and empty dates all lead to the same report.
    const char* bodies[] = {
        "SETUP=20231120\r\nUPDATE=23/11/20\r\n",                       // equal
        "SETUP=20230101\r\nUPDATE=2023/06/01\r\nMINDEST_VERSION=\r\n", // older
        "SETUP=\r\nUPDATE=\r\n",                                       // missing dates
    };
    for (const char* body : bodies) {
        // The box count below is per case, so the boxes of the previous case have to go first.
        ui->boxes.clear();
        versionFile(body);
        EXPECT_FALSE(INTERNETUPDATE(testsupport::context(), nullptr, false)) << body;
        ASSERT_EQ(ui->boxes.size(), 1u) << captions().toStdString();
        EXPECT_EQ(ui->boxes[0].caption, "Internet-Update");
        EXPECT_TRUE(ui->boxes[0].text.startsWith("Die Programm-Version 23/11/20 ist aktuell.\r\n"
                                                 "Dieser Prüf-Vorgang kann im Dialog"));
        EXPECT_TRUE(started.isEmpty());
        // Nothing of the run stays in the temp path.
        EXPECT_TRUE(QDir(testsupport::context().tempFolder()).isEmpty())
            << QDir(testsupport::context().tempFolder()).entryList().join(",").toStdString();
    }
    // A completed check notes its day even if it found nothing to install.
    EXPECT_EQ(stored("UpdateDatum"), DTOC(heute()));
}

TEST_F(UpdateTest, OffersAndStartsTheNewerInstaller)
{
    struct Case {
        const char* name;
        QByteArray body;
        const char* offer; // part of the question
        const char* step;  // "Setup" or "Update"
        const char* file;  // installer started
        QByteArray content;
    };
    // The program is of 20231120. In the first case the setup of 20240301 is newer than both the
    // program and the update, so it is offered. In the second the setup equals the program and the
    // update wins. In the third the update is newest, but it demands 20231201, which the program
    // doesn't reach, so the setup comes first.
    const Case cases[] = {
        {"newer setup", "SETUP=20240301\r\nUPDATE=20231201\r\nSETUP_SHA256=" + sha(kSetup) + "\r\n",
         "Es liegt ein neues Programm-Setup vom 01.03.2024 vor.\r\nEs werden die Programme und "
         "die Verzeichnisse upgedatet (bestehende Daten werden nicht überschrieben).",
         "Setup", "Setup21.exe", kSetup},
        {"newer update, setup equal to the program",
         "SETUP=23/11/20\r\nUPDATE=2024/02/15\r\nUPDATE_SHA256=" + sha(kUpdate).toUpper() + "\r\n",
         "Es liegt ein neues Programm-Update vom 15.02.2024 vor.\r\nEs werden nur die Programme "
         "upgedatet, keine Daten.",
         "Update", "Update21.exe", kUpdate},
        {"update needs a newer setup first",
         "SETUP=20231201\r\nUPDATE=20240215\r\nMINDEST_VERSION=20231201\r\nSETUP_SHA256=" +
             sha(kSetup) + "\r\nUPDATE_SHA256=" + sha(kUpdate) + "\r\n",
         "Das Update setzt die Setup-Version vom 01.12.2023 voraus.\r\nDaher wird jetzt zunächst "
         "ein Setup gestartet",
         "Setup", "Setup21.exe", kSetup},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        started.clear();
        // A successful start makes the main window end without questions. Without this reset the
        // last check of the loop would pass on the flag left by the case before.
        testsupport::context().mainWindow().askClosingQuestions();
        versionFile(c.body);
        // One reply is enough: the offer asks a question, while the second box just announces the
        // end of the program.
        ui->replies.push_back(ui::Reply::Yes);
        EXPECT_TRUE(INTERNETUPDATE(testsupport::context(), nullptr, false))
            << c.name << "\n"
            << captions().toStdString();
        ASSERT_EQ(ui->boxes.size(), 2u) << c.name << "\n" << captions().toStdString();
        EXPECT_EQ(ui->boxes[0].caption, "Hinweis");
        EXPECT_EQ(ui->boxes[0].buttons, ui::Buttons::YesNo);
        EXPECT_TRUE(ui->boxes[0].text.contains(c.offer)) << c.name;
        EXPECT_TRUE(ui->boxes[0].text.endsWith(QString("\r\n\r\nMöchten Sie den %1-Vorgang jetzt "
                                                       "starten ?")
                                                   .arg(c.step)))
            << c.name;
        EXPECT_EQ(ui->boxes[1].text, QString("Das Programm wird jetzt beendet.\r\nStarten Sie es "
                                             "nach dem %1 erneut.")
                                         .arg(c.step));
        // Started from a folder made for the run, which only the user may enter.
        ASSERT_EQ(started.size(), 1) << c.name;
        const QFileInfo installer(started[0]);
        EXPECT_EQ(installer.fileName(), c.file) << c.name;
        // Compares the installer's folder with temp folder plus its own last name, which holds
        // only if it lies exactly one level below the temp folder.
        EXPECT_EQ(installer.absolutePath() + "/",
                  QDir(testsupport::context().tempFolder()).absolutePath() + "/" +
                      QDir(installer.absolutePath()).dirName() + "/");
        EXPECT_TRUE(QDir(installer.absolutePath()).dirName().startsWith("edk-update-"));
        EXPECT_EQ(modeOf(installer.absolutePath()), 0700) << c.name;
        EXPECT_EQ(startedContent, c.content) << c.name;
        EXPECT_TRUE(testsupport::context().mainWindow().endsWithoutQuestions());
    }
}

TEST_F(UpdateTest, DeclinedOrUnstartableInstallerIsReported)
{
    // The update requires 20231201 while the program is of 20231120, so the offer that is declined
    // here concerns the setup.
    versionFile("SETUP=20231201\r\nUPDATE=20240215\r\nMINDEST_VERSION=20231201\r\nSETUP_SHA256=" +
                sha(kSetup) + "\r\n");
    ui->replies.push_back(ui::Reply::No);
    EXPECT_FALSE(INTERNETUPDATE(testsupport::context(), nullptr,
                                false)); // the closing box comes all the same
    ASSERT_EQ(ui->boxes.size(), 2u);
    EXPECT_TRUE(ui->boxes[1].text.startsWith(
        "Das Programm-Setup vom 01.12.2023 wurde nicht ausgeführt.\r\n\r\nDieser Prüf-Vorgang"));
    EXPECT_FALSE(QFile::exists(testsupport::context().tempFolder() + "Setup21.exe"));
    EXPECT_TRUE(started.isEmpty());

    ui->boxes.clear();
    // Now the user agrees and the download passes its checks, but the desktop refuses to open the
    // installer.
    startReply = false;
    ui->replies.push_back(ui::Reply::Yes);
    EXPECT_FALSE(INTERNETUPDATE(testsupport::context(), nullptr, true));
    // the offer, the notice of the end, then the failure in one box: no closing report
    // repeats the offer
    ASSERT_EQ(ui->boxes.size(), 3u) << captions().toStdString();
    EXPECT_EQ(ui->boxes.back().text, "Das Programm-Setup konnte nicht gestartet werden !");
    // The program must stay usable when no installer runs, so the closing questions stay on.
    EXPECT_FALSE(testsupport::context().mainWindow().endsWithoutQuestions());
}

TEST_F(UpdateTest, InstallerIsStartedOnlyWithAMatchingChecksum)
{
    struct Case {
        const char* name;
        QByteArray checksumLine;
        const char* says;
    };
    // The first checksum is well formed but belongs to other bytes. In the second case the setup's
    // correct checksum stands under the update's key; it must not be accepted for the setup, which
    // then counts as having none.
    const Case cases[] = {
        {"wrong checksum", "SETUP_SHA256=" + sha("something else") + "\r\n",
         "Die Prüfsumme (SHA-256) der heruntergeladenen Datei Setup21.exe stimmt nicht mit der "
         "Prüfsumme der Versions-Datei überein."},
        {"no checksum", "UPDATE_SHA256=" + sha(kSetup) + "\r\n",
         "Die Versions-Datei des Servers enthält keine Prüfsumme (SHA-256) für die Datei "
         "Setup21.exe."},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        versionFile("SETUP=20240301\r\nUPDATE=20231201\r\n" + c.checksumLine);
        // The user agrees in both cases, so the checksum alone keeps the installer from starting.
        ui->replies.push_back(ui::Reply::Yes);
        EXPECT_FALSE(INTERNETUPDATE(testsupport::context(), nullptr, true)) << c.name;
        EXPECT_TRUE(started.isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(testsupport::context().tempFolder() + "Setup21.exe")) << c.name;
        // the offer, then the failure in one box
        ASSERT_EQ(ui->boxes.size(), 2u) << captions().toStdString();
        EXPECT_EQ(ui->boxes[1].kind, ui::Kind::Error);
        EXPECT_TRUE(ui->boxes[1].text.startsWith(c.says)) << ui->boxes[1].text.toStdString();
        EXPECT_TRUE(
            ui->boxes[1].text.endsWith("Die Datei wurde gelöscht und wird nicht gestartet."));
        EXPECT_FALSE(testsupport::context().mainWindow().endsWithoutQuestions());
    }
}

// The checksum comes from the installer's own server: an installer starts only with a signature
// by the key in the program folder. Otherwise nothing starts, and the download folder with the
// installer is kept and opened for the user.
TEST_F(UpdateTest, InstallerIsStartedOnlyWithASignatureOfTheProgramsKey)
{
    // A second key pair. Its signature over the setup is valid in itself and fails just because
    // the program folder holds another key.
    const Signierer fremd;
    const struct {
        const char* name;
        QByteArray signatur; // on the server; empty: none there
    } cases[] = {
        {"signed by another key", fremd.signiere(kSetup)},
        {"signature of another file", signierer.signiere(kUpdate)},
        {"no signature", {}},
        {"malformed signature", "kein base64!"},
    };
    for (const auto& c : cases) {
        ui->boxes.clear();
        started.clear();
        // A signature is there from SetUp or the case before, so the missing one has to be
        // produced by removing the file.
        if (c.signatur.isEmpty())
            server->remove("torvex/setup21.exe.sig");
        else
            server->put("torvex/setup21.exe.sig", c.signatur);
        // The checksum is correct in each case, which leaves the signature as the one reason for
        // the refusal.
        versionFile("SETUP=20240301\r\nUPDATE=20231201\r\nSETUP_SHA256=" + sha(kSetup) + "\r\n");
        ui->replies.push_back(ui::Reply::Yes);
        EXPECT_FALSE(INTERNETUPDATE(testsupport::context(), nullptr, false)) << c.name;
        EXPECT_TRUE(ui->shown("Internet-Update", "Setup21.exe ist nicht mit dem Schlüssel des "
                                                 "Programms signiert und wird nicht gestartet."))
            << c.name << "\n"
            << captions().toStdString();
        // Only the folder was handed to the desktop; the installer lies in it.
        ASSERT_EQ(started.size(), 1) << c.name;
        EXPECT_TRUE(QFileInfo(started[0]).isDir()) << c.name;
        // The folder is handed over with its closing slash, so the file name can be appended
        // directly.
        EXPECT_EQ(readFile(started[0] + "Setup21.exe"), kSetup) << c.name;
        EXPECT_FALSE(testsupport::context().mainWindow().endsWithoutQuestions()) << c.name;
    }
    // Without the program's key nothing is ever started.
    server->put("torvex/setup21.exe.sig", signierer.signiere(kSetup));
    // The server holds the right signature again, so the missing key file is now the only
    // obstacle. The result is the same as for a bad signature: the folder is opened, not the
    // installer.
    QFile::remove(testsupport::context().PROGRAMMPFAD + kUpdateSchluesselDatei);
    started.clear();
    ui->replies.push_back(ui::Reply::Yes);
    EXPECT_FALSE(INTERNETUPDATE(testsupport::context(), nullptr, false));
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(QFileInfo(started[0]).isDir());
}

TEST_F(UpdateTest, InvalidSettingsAreListedAndNothingIsAsked)
{
    set("URLKarno", "https://update.example.test/torvex/");
    set("DateiVersion", "Stand21.txt");
    set("DateiEXE", "../Setup21.exe");
    set("UpdateEXE", "Update21.zip");
    // All four settings are wrong at once, to show that they are gathered into one box instead of
    // stopping at the first.
    EXPECT_FALSE(INTERNETUPDATE(testsupport::context(), nullptr, true));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Fehler Internet-Parameter");
    EXPECT_EQ(ui->boxes[0].text,
              "In den Update-Parametern fehlt:\r\n"
              "- keine gültige Server-URL (Internetadresse)\r\n"
              "- kein gültiger Versions-Datei-Name\r\n"
              "- kein gültiger Setup-Datei-Name\r\n"
              "- kein gültiger Update-Datei-Name\r\n\r\n"
              "Tragen Sie die Werte im Menü Optionen - Internet-Setup-Einstellungen ein oder "
              "schalten Sie dort das automatische Update aus.");
    // The check never got as far as the server, so its day isn't noted.
    EXPECT_EQ(stored("UpdateDatum"), "");

    // With "WWW." but no folder the settings pass and the download fails.
    ui->boxes.clear();
    set("URLKarno", "www.update.test");
    set("DateiVersion", "Version21.txt");
    set("DateiEXE", "Setup21.MSI");
    set("UpdateEXE", "Update21.exe");
    // An address without a scheme and an installer ending in .MSI both pass the check of the
    // settings. The download then fails because the tests put their files under torvex/ and this
    // address names no folder.
    EXPECT_FALSE(INTERNETUPDATE(testsupport::context(), nullptr, false));
    // One failure, one box.
    ASSERT_EQ(ui->boxes.size(), 1u) << captions().toStdString();
    EXPECT_EQ(ui->boxes[0].caption, "Download");
    // In contrast to invalid settings, a check that reached the download notes its day even though
    // it failed.
    EXPECT_EQ(stored("UpdateDatum"), DTOC(heute()));
}

TEST_F(UpdateTest, MissingVersionFileOnTheServer)
{
    // The server folder holds no version99.txt.
    set("DateiVersion", "Version99.txt");
    EXPECT_FALSE(INTERNETUPDATE(testsupport::context(), nullptr, true));
    // One failure, one box: the download's own, with the reason; no box with only the hint.
    const QStringList log = ui->log();
    // Each log entry is the caption and the text of a box joined by a bar. The size is asserted
    // first because the next check reads the first entry.
    ASSERT_EQ(log.size(), 1) << captions().toStdString();
    EXPECT_TRUE(log[0].startsWith("Download|Version99.txt\r\nDie Datei konnte nicht "
                                  "gefunden, bzw. geladen werden\r\n>HTTP/1.1 404 "));
    EXPECT_FALSE(QFile::exists(testsupport::context().tempFolder() + "Version99.txt"));
}

TEST_F(UpdateTest, DownloadsRedirectsChunksShortBodiesTimeOutsAndUntrustedServers)
{
    struct Case {
        const char* name;
        const char* path;
        const char* timeOut;
        bool trusted;
        bool ok;
        QStringList captions;
    };
    // The first part of the path selects how the server answers: through a redirect, in chunks
    // without a length, with fewer bytes than announced, or too late for the time-out of 1 second.
    // The last case asks for the plain file but doesn't trust the certificate.
    const Case cases[] = {
        {"plain", "/torvex/setup21.exe", "5", true, true, {}},
        {"redirect", "/redirect/torvex/setup21.exe", "5", true, true, {}},
        {"no content length", "/chunked/torvex/setup21.exe", "5", true, true, {}},
        {"shorter than announced", "/short/torvex/setup21.exe", "5", true, false, {"Download"}},
        {"time-out", "/slow", "1", true, false, {"Download"}},
        {"untrusted certificate", "/torvex/setup21.exe", "5", false, false, {"Download"}},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        // A file left by an earlier successful case would make a failed download look stored.
        QFile::remove(testsupport::context().tempFolder() + "Setup21.exe");
        set("TimeOut", c.timeOut);
        trustServer(c.trusted);
        // The host is written in capitals here and in small letters in other tests; both spellings
        // must reach the server.
        EXPECT_EQ(DOWNLOAD_DATEI(testsupport::context(), nullptr, "WWW.UPDATE.TEST", c.path, {}, {},
                                 testsupport::context().tempFolder(), "Setup21.exe"),
                  c.ok)
            << c.name;
        QStringList shown;
        for (const auto& b : ui->boxes)
            shown << b.caption;
        EXPECT_EQ(shown, c.captions) << c.name;
        // The file exists exactly when the download succeeded, so a short or broken transfer
        // leaves no partial file behind.
        EXPECT_EQ(QFile::exists(testsupport::context().tempFolder() + "Setup21.exe"), c.ok)
            << c.name;
        if (c.ok) {
            EXPECT_EQ(readFile(testsupport::context().tempFolder() + "Setup21.exe"), kSetup)
                << c.name;
        }
        EXPECT_FALSE(QFile::exists(testsupport::context().tempFolder() + "Response.txt"));
    }
    ui->boxes.clear();
    set("TimeOut", "5");
    trustServer(true);
    // The server sends the 3019 bytes of the setup but announces 34 more, so the text names 3019
    // received against 3053 announced.
    EXPECT_FALSE(DOWNLOAD_DATEI(testsupport::context(), nullptr, "www.update.test",
                                "/short/torvex/setup21.exe", {}, {},
                                testsupport::context().tempFolder(), "Setup21.exe"));
    EXPECT_TRUE(ui->boxes[0].text.startsWith(
        QString("Die Länge der Datei %1 entspricht nicht dem Datei-Header  %2!\r\nFehlerhafter "
                "Download!\r\n\r\nHTTP/1.1 200 OK\r\n")
            .arg(kSetup.size())
            .arg(kSetup.size() + 34)));
}

TEST_F(UpdateTest, TheWaitBoxCancelEndsASlowDownload)
{
    // The server answers after 30 s; the time-outs of 5 s per phase and the version file's cap
    // would let the transfer run that long. The box's cancel, pressed while it waits, ends it.
    set("TimeOut", "5");
    int seen = 0;
    QTimer press;
    // The click has to be armed before the download starts, because DOWNLOAD_DATEI returns only
    // when the transfer has ended and the timer runs while it waits.
    pressCancelOfTheWaitBox(press, seen);
    EXPECT_FALSE(DOWNLOAD_DATEI(testsupport::context(), nullptr, "www.update.test", "/slow", {}, {},
                                testsupport::context().tempFolder(), "Version21.txt",
                                kVersionFileMaxBytes));
    press.stop();
    // Shows that the cancel button was really pressed; otherwise a download that failed for
    // another reason might pass for a cancelled one.
    EXPECT_GE(seen, 1);
    // Nothing stored and nothing asked: the user ended the wait himself.
    EXPECT_TRUE(ui->boxes.empty()) << captions().toStdString();
    EXPECT_FALSE(QFile::exists(testsupport::context().tempFolder() + "Version21.txt"));
    EXPECT_FALSE(QFile::exists(testsupport::context().tempFolder() + "Response.txt"));
}

// The check asked for from the menu (its closing report on): "Abbrechen" in the wait box ends
// it without any box, also without one that holds only the hint line.
TEST_F(UpdateTest, ACancelledCheckShowsNoBox)
{
    set("URLKarno", "https://www.update.test/slow/");
    set("TimeOut", "5");
    int seen = 0;
    QTimer press;
    pressCancelOfTheWaitBox(press, seen);
    // The address leads to the slow answer at the very first file, so the cancel falls into the
    // download of the version file, before there is anything to offer.
    EXPECT_FALSE(INTERNETUPDATE(testsupport::context(), nullptr, true));
    press.stop();
    EXPECT_GE(seen, 1);
    EXPECT_TRUE(ui->boxes.empty()) << captions().toStdString();
}

TEST_F(UpdateTest, ADownloadLargerThanAllowedIsReportedAndNotStored)
{
    // The limit has to hold with an announced length and also for the chunked answer, which gives
    // no length in advance. With 3018 allowed the setup of 3019 bytes is one byte too large.
    for (const char* path : {"/torvex/setup21.exe", "/chunked/torvex/setup21.exe"}) {
        ui->boxes.clear();
        EXPECT_FALSE(DOWNLOAD_DATEI(testsupport::context(), nullptr, "www.update.test", path, {},
                                    {}, testsupport::context().tempFolder(), "Setup21.exe",
                                    kSetup.size() - 1))
            << path;
        ASSERT_FALSE(ui->boxes.empty()) << path;
        EXPECT_EQ(ui->boxes[0].text,
                  QString("Die Datei Setup21.exe ist größer als erlaubt (höchstens %1 Bytes) und "
                          "wurde nicht gespeichert.")
                      .arg(kSetup.size() - 1))
            << path;
        EXPECT_FALSE(QFile::exists(testsupport::context().tempFolder() + "Setup21.exe")) << path;
    }
    // Exactly the allowed size passes.
    EXPECT_TRUE(DOWNLOAD_DATEI(testsupport::context(), nullptr, "www.update.test",
                               "/torvex/setup21.exe", {}, {}, testsupport::context().tempFolder(),
                               "Setup21.exe", kSetup.size()));
}

TEST_F(UpdateTest, ADownloadNeverWritesThroughALink)
{
    const QString outside = dir.file("outside.exe");
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    // Both names that a download uses in the temp folder are laid out as links to the outside
    // file. The assertions matter: without the links the test would pass and prove nothing.
    ASSERT_TRUE(QFile::link(outside, testsupport::context().tempFolder() + "Setup21.exe"));
    ASSERT_TRUE(QFile::link(outside, testsupport::context().tempFolder() + "Response.txt"));
    EXPECT_TRUE(DOWNLOAD_DATEI(testsupport::context(), nullptr, "www.update.test",
                               "/torvex/setup21.exe", {}, {}, testsupport::context().tempFolder(),
                               "Setup21.exe"));
    EXPECT_EQ(readFile(outside), "keep");
    // The link itself is replaced by a regular file, which only its owner may read and write
    // (0600), and the link's target keeps its content.
    EXPECT_FALSE(QFileInfo(testsupport::context().tempFolder() + "Setup21.exe").isSymLink());
    EXPECT_EQ(readFile(testsupport::context().tempFolder() + "Setup21.exe"), kSetup);
    EXPECT_EQ(modeOf(testsupport::context().tempFolder() + "Setup21.exe"), 0600);
}

TEST(UpdateChecks, PageAndResponseTests)
{
    ui::ScopedUi ui;
    struct PageCase {
        QByteArray body;
        bool ok;
        const char* caption;
        const char* ending;
    };
    // Error words count only in a page that begins with a doctype, in any case of letters; the
    // last row has the words without it and passes. When a page names both 401 and 500, as the
    // third does, the message about user name and password wins. A body of blanks is treated as
    // empty.
    const PageCase pages[] = {
        {"   ", false, "Download",
         "Kein Internetzugriff, oder die herunter geladene "
         "Datei v.txt ist leer oder nicht vorhanden."},
        {"<!doctype html><h1>error 404</h1>", false, "Download",
         "Die Datei v.txt konnte nicht im angegebenen Pfad gefunden werden."},
        {"<!DOCTYPE HTML><p>Error 401 Error 500</p>", false, "Download",
         "Die Datei v.txt kann nur mit Benutzername und Passwort herunter geladen werden."},
        {"<!DOCTYPE HTML><p>ERROR 500</p>", false, "Download",
         "Die Datei v.txt wurde nicht herunter geladen. Unbekannter Server-Fehler."},
        {"<!DOCTYPE HTML><p>fine</p>", true, nullptr, nullptr},
        {"Error 404 without doctype", true, nullptr, nullptr},
    };
    for (const PageCase& c : pages) {
        ui->boxes.clear();
        EXPECT_EQ(PAGETEST(testsupport::context(), nullptr, c.body, "v.txt"), c.ok)
            << c.body.constData();
        // A null caption marks the pages that must pass without a box.
        if (c.caption) {
            ASSERT_EQ(ui->boxes.size(), 1u);
            EXPECT_EQ(ui->boxes[0].caption, c.caption);
            EXPECT_EQ(ui->boxes[0].text, c.ending);
        } else {
            EXPECT_TRUE(ui->boxes.empty());
        }
    }

    struct ResponseCase {
        QByteArray header;
        QByteArray body;
        bool ok;
        const char* caption;
    };
    // A chunked answer passes without a length. The rows also pin how the announced length is
    // handled: 4 bytes against 99 pass, while 1200 against 1234 are refused. A change to that
    // check has to keep both results. A blank header fails even though a body is there.
    const ResponseCase responses[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", "abcd", true, nullptr},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "abcd", true, nullptr},
        {"HTTP/1.1 200 OK\r\ncontent-length: 99\r\n\r\n", "abcd", true, nullptr},
        {"HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n", QByteArray(1200, 'x'), false,
         "Download"},
        {"  ", "abcd", false, "Download"},
        {"\r\n\r\n", "abcd", false, "Download"},
        {"HTTP/1.1 404 Not Found\r\n\r\n", "abcd", false, "Download"},
    };
    for (const ResponseCase& c : responses) {
        ui->boxes.clear();
        EXPECT_EQ(RESPONSETEST(testsupport::context(), nullptr, c.header, c.body, "/tmp/x/v.txt"),
                  c.ok)
            << c.header.constData();
        if (c.caption) {
            ASSERT_EQ(ui->boxes.size(), 1u);
            EXPECT_EQ(ui->boxes[0].caption, c.caption);
        } else {
            EXPECT_TRUE(ui->boxes.empty()) << c.header.constData();
        }
    }
    ui->boxes.clear();
    RESPONSETEST(testsupport::context(), nullptr,
                 "HTTP/1.1 404 Not Found, and a status line longer than fifty characters\r\n", "",
                 "/tmp/x/v.txt");
    // The status line appears in capitals and is broken after 50 characters regardless of words,
    // so THAN is split into T and HAN. Of the path /tmp/x/v.txt only the file name is shown.
    EXPECT_EQ(ui->boxes[0].text.toStdString(),
              "v.txt\r\nDie Datei konnte nicht gefunden, bzw. geladen werden\r\n"
              ">HTTP/1.1 404 NOT FOUND, AND A STATUS LINE LONGER T\r\nHAN "
              "FIFTY CHARACTERS<");
}
