// Update parameters and the weighting package, against the local HTTPS test server: a good
// package is checked and unpacked into the installation's data path; a wrong checksum, an entry
// that climbs out with "..", a link entry, a name that occurs twice and a missing package leave
// nothing unpacked. The proxy password is never stored.
#include "admin_fixture.h"
#include "common/foundation/update/Funktionen_WinHTTP.h"
#include "examdesk/admin/Wichtungspaket.h"
#include "examdesk/admin/Window_INTUP.h"
#include "platform/http/local_https_server.h"
#include "platform/http/winhttp.h"
#include "platform/xbase/table_test_util.h"
#include "support/run_context.h"
#include "ui_INTUP_WND.h"

#include <QCryptographicHash>
#include <QTest>

using namespace edk::admin;

namespace
{

// A zip archive made by Python's zipfile: entries (name, content); a content starting with "->"
// makes a symbolic link to the rest.
QByteArray zipArchiv(const QString& ordner,
                     const std::vector<std::pair<QString, QString>>& eintraege)
{
    // Run with -c, the script finds the archive path in argv[1] and the name/content pairs from
    // argv[2] on, hence the step of two. zipfile writes names such as "../x" or "/tmp/x" as given
    // and only warns about a repeated name, which is what makes the bad archives possible. For a
    // link, create_system 3 marks the entry as Unix, and the upper 16 bits of external_attr carry
    // the file mode, here a symbolic link; the entry's data is the link target.
    QString script =
        QStringLiteral("import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                       "for i in range(2, len(sys.argv), 2):\n"
                       "    n, c = sys.argv[i], sys.argv[i + 1]\n"
                       "    if c.startswith('->'):\n"
                       "        info = zipfile.ZipInfo(n); info.create_system = 3\n"
                       "        info.external_attr = (0o120777 << 16); z.writestr(info, c[2:])\n"
                       "    else:\n"
                       "        z.writestr(n, c)\n"
                       "z.close()\n");
    // The same file name serves each call; mode 'w' truncates it, so a loop can build one archive
    // after another in the same folder.
    const QString datei = ordner + QStringLiteral("/paket.zip");
    QStringList args{QStringLiteral("-c"), script, datei};
    for (const auto& [n, c] : eintraege)
        args << n << c;
    // EXPECT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(testsupport::runProgram(testsupport::systemPython(), args), 0);
    return groupstest::readAll(datei);
}

// Gives each test a fresh installation folder that already holds 2024WI/alt.txt, and points the
// program's HTTP client at the local server. A test offers a package with anbieten(), fetches it
// with laden(), and then looks at the folder, the message boxes and the stored values.
class Update : public admintest::AdminTest
{
  protected:
    // One server serves the whole suite, so what one test puts there is still offered to the next;
    // a test that loads a package has to call anbieten() first.
    static void SetUpTestSuite() { server = std::make_unique<testsupport::LocalHttpsServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    static inline std::unique_ptr<testsupport::LocalHttpsServer> server;
    // Ends with a slash, since the tests append relative names to it directly.
    QString install;

    void SetUp() override
    {
        AdminTest::SetUp();
        install = root.path() + QStringLiteral("/INSTALL/");
        QDir().mkpath(install);
        // The file that is already installed: a good package has to replace it, a refused one has
        // to leave it as it was.
        schreibe(install + QStringLiteral("2024WI/alt.txt"), "alt");
        testsupport::context().settings().InstallPath = install;
        testsupport::context().configureHttp = [](http::WINHTTP& c) {
            c.CAFILE(server->caFile());
            c.CONNECTTO(server->connectTo());
        };
    }
    void TearDown() override
    {
        // The context is shared beyond this test, so the hook is taken out again before the server
        // it dereferences can go away.
        testsupport::context().configureHttp = nullptr;
        AdminTest::TearDown();
    }
    // Puts the package and the version file that names its checksum under the key 2024WI_SHA256.
    // The checksum is passed separately so that a test can offer one that does not match.
    void anbieten(const QByteArray& paket, const QByteArray& pruefsumme)
    {
        server->put(QStringLiteral("torvex/2024wi.exa"), paket);
        server->put(QStringLiteral("torvex/version21.txt"),
                    "[VERSION]\r\nSETUP=20240101\r\n2024WI_SHA256=" + pruefsumme + "\r\n");
    }
    bool laden()
    {
        return WICHTUNGSPAKET(testsupport::context(), nullptr,
                              QStringLiteral("https://www.update.test/torvex"),
                              QStringLiteral("Version21.txt"), QStringLiteral("2024WI"), install);
    }
};

TEST(UpdateAddress, Split)
{
    const std::tuple<const char*, const char*, const char*> faelle[] = {
        {"https://www.update.test/torvex", "www.update.test", "/torvex/"},
        {"http://h/a/b/", "h", "/a/b/"},
        {"www.update.test", "", ""},
        {"HTTPS://h/x", "HTTPS:", "//h/x/"},
    };
    for (const auto& [url, host, pfad] : faelle) {
        const ServerAdresse a = serverAdresse(QLatin1String(url));
        EXPECT_EQ(a.host, QLatin1String(host)) << url;
        EXPECT_EQ(a.pfad, QLatin1String(pfad)) << url;
    }
}

TEST_F(Update, GoodPackageIsCheckedAndUnpacked)
{
    // One new file, one that replaces an installed file, and one folder entry, which the trailing
    // slash marks.
    const QByteArray paket = zipArchiv(root.path(), {{"2024WI/24WI_WICHTUNG.txt", "Gewichte"},
                                                     {"2024WI/alt.txt", "neu"},
                                                     {"2024WI/Tabellen/", ""}});
    // Upper-case hex here, lower-case in the next test: both spellings have to be accepted.
    anbieten(paket, QCryptographicHash::hash(paket, QCryptographicHash::Sha256).toHex().toUpper());
    ASSERT_TRUE(laden()) << ui->log().join('\n').toStdString();
    EXPECT_EQ(groupstest::readAll(install + QStringLiteral("2024WI/24WI_WICHTUNG.txt")),
              QByteArray("Gewichte"));
    EXPECT_EQ(groupstest::readAll(install + QStringLiteral("2024WI/alt.txt")), QByteArray("neu"));
    EXPECT_EQ(eintraege(install), QStringList{QStringLiteral("2024WI")});
    // A successful load records the period with the ending .exe, although the package was offered
    // as .exa.
    EXPECT_EQ(edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                     QStringLiteral("WUpdate"), false),
              QStringLiteral("2024WI.exe"));
}

// The package's files are on the disk before they take their names in the installation, and
// their names before the replaced files go; a failing sync of a file or of a folder (and of the
// folder again while the old files are brought back) is refused with a box, and the old files
// stand (or lie named in the staging folder).
TEST_F(Update, APackageIsOnTheDiskBeforeTheReplacedFilesGo)
{
    const QByteArray paket = zipArchiv(
        root.path(), {{"2024WI/24WI_WICHTUNG.txt", "Gewichte"}, {"2024WI/alt.txt", "neu"}});
    anbieten(paket, QCryptographicHash::hash(paket, QCryptographicHash::Sha256).toHex());
    // The staging folder inside the installation: new files wait under inhalt/, and the replaced
    // ones are set aside under alt/.
    const QString stufe = install + QStringLiteral(".paket_2024WI/");
    // The fault hook reports its steps as byte strings, so the paths are encoded as file names
    // before they are compared.
    const std::string ordner = QFile::encodeName(install + QStringLiteral("2024WI")).toStdString();
    const std::string gepackt =
        QFile::encodeName(stufe + QStringLiteral("inhalt/2024WI/alt.txt")).toStdString();
    const struct {
        const char* name;
        std::string fails;  // the step that fails ("" for none)
        bool alsoInTheUndo; // the folder's sync fails again while the old files go back
        const char* inTheBox;
    } cases[] = {
        {"done", "", false, nullptr},
        {"a file's sync", "package.sync:" + gepackt, false, "alt.txt"},
        {"the folder's sync", "swap.sync:" + ordner, false, "2024WI"},
        {"the folder's sync, and again in the undo", "swap.sync:" + ordner, true, ".paket_2024WI"},
    };
    // Each round starts from the same state: the first case leaves the new files installed and the
    // last one leaves the staging folder behind, so both are reset here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        schreibe(install + QStringLiteral("2024WI/alt.txt"), "alt");
        QFile::remove(install + QStringLiteral("2024WI/24WI_WICHTUNG.txt"));
        QDir(stufe).removeRecursively();
        ui->boxes.clear();
        // Order violations are collected inside the hook and checked after the load.
        std::vector<std::string> wrong;
        int folderSyncs = 0;
        bool ok = false;
        {
            // The hook sees each step by name, and returning true makes that step fail. Its scope
            // ends with the block, so the checks below run without it.
            table_test::ScopedFaultHook hook([&](std::string_view step) {
                // The old file stands (as itself or set aside) whenever a name is synced.
                if (step.starts_with("swap.sync:") &&
                    groupstest::readAll(install + QStringLiteral("2024WI/alt.txt")) != "alt" &&
                    !QFileInfo::exists(stufe + QStringLiteral("alt/2024WI/alt.txt")))
                    wrong.emplace_back(step);
                // A file is synced before it takes its name.
                if (step == "package.sync:" + gepackt &&
                    groupstest::readAll(install + QStringLiteral("2024WI/alt.txt")) != "alt")
                    wrong.emplace_back(step);
                // Without alsoInTheUndo only the first match fails: the counter goes to 1 and the
                // step fails, then to 2 and the same folder's sync succeeds while the old files go
                // back. With alsoInTheUndo the counter is bypassed and each match fails.
                if (step == c.fails)
                    return c.alsoInTheUndo || ++folderSyncs == 1;
                return false;
            });
            ok = laden();
        }
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(wrong.empty()) << wrong.front();
        const QByteArray jetzt = groupstest::readAll(install + QStringLiteral("2024WI/alt.txt"));
        // No expected box text marks the case that must succeed; the checks after this block are
        // for refusals.
        if (!c.inTheBox) {
            EXPECT_TRUE(ok) << ui->log().join('\n').toStdString();
            EXPECT_EQ(jetzt, QByteArray("neu"));
            EXPECT_FALSE(QFileInfo::exists(stufe));
            continue;
        }
        EXPECT_FALSE(ok);
        ASSERT_FALSE(ui->boxes.empty());
        EXPECT_TRUE(ui->boxes.back().text.contains(QString::fromUtf8(c.inTheBox)))
            << ui->boxes.back().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(install + QStringLiteral("2024WI/24WI_WICHTUNG.txt")));
        EXPECT_EQ(jetzt, QByteArray("alt"));
        // After a clean undo the staging folder is gone. If the sync fails in the undo as well,
        // the folder stays and the box names it, while alt.txt already reads "alt" again in its
        // place.
        EXPECT_EQ(QFileInfo::exists(stufe), c.alsoInTheUndo);
    }
}

TEST_F(Update, RefusedPackagesLeaveNothingUnpacked)
{
    struct Fall {
        const char* was;
        std::vector<std::pair<QString, QString>> eintraege;
        bool falscheSumme;
        bool fehlt;
    };
    // Where a bad entry follows a good one, the good one comes first: unpacking entry by entry
    // without checking the whole archive beforehand would leave a.txt behind and fail the test.
    const Fall faelle[] = {
        {"Prüfsumme", {{"2024WI/a.txt", "a"}}, true, false},
        {"../", {{"2024WI/a.txt", "a"}, {"../raus.txt", "x"}}, false, false},
        {"absolut", {{"/tmp/raus.txt", "x"}}, false, false},
        {"Verweis", {{"2024WI/a.txt", "a"}, {"2024WI/link", "->/etc/passwd"}}, false, false},
        {"doppelter Name", {{"2024WI/alt.txt", "erst"}, {"2024WI/alt.txt", "zweit"}}, false, false},
        {"404", {{"2024WI/a.txt", "a"}}, false, true},
    };
    for (const Fall& f : faelle) {
        const QByteArray paket = zipArchiv(root.path(), f.eintraege);
        const QByteArray summe =
            QCryptographicHash::hash(paket, QCryptographicHash::Sha256).toHex();
        // 64 characters is the length of a SHA-256 sum in hex, so this one is wrong in value and
        // not in form.
        anbieten(paket, f.falscheSumme ? QByteArray(64, '0') : summe);
        // Replaces the package after anbieten(), so the version file still carries the real
        // archive's checksum while the download yields an HTML page.
        if (f.fehlt)
            server->put(QStringLiteral("torvex/2024wi.exa"), "<html>ERROR 404</html>");
        // Cleared so that the box found below belongs to this case.
        ui->boxes.clear();
        EXPECT_FALSE(laden()) << f.was;
        EXPECT_FALSE(ui->boxes.empty()) << f.was;
        EXPECT_EQ(eintraege(install), QStringList{QStringLiteral("2024WI")}) << f.was;
        EXPECT_EQ(eintraege(install + QStringLiteral("2024WI")),
                  QStringList{QStringLiteral("alt.txt")})
            << f.was;
        // Where "../raus.txt" would land if it were resolved against the installation folder,
        // which lies directly under root.
        EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/raus.txt"))) << f.was;
    }
}

// Opening the dialog and leaving it without saving changes no stored value, however the
// fields were edited.
TEST_F(Update, OpeningOrCancellingChangesNothingStored)
{
    const char* namen[] = {"URLKarno",  "Proxy",        "ProxyName",  "ProxyPW",
                           "ProxyOK",   "DateiVersion", "DateiEXE",   "UpdateEXE",
                           "Intervall", "TimeOut",      "UpdateInfo", "UpdateDatum"};
    // Reads the values in the fixed order of namen, so two snapshots can be compared as lists.
    const auto stand = [&] {
        QStringList werte;
        for (const char* n : namen)
            werte << edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"),
                                            {}, QLatin1String(n), false);
        return werte;
    };
    struct Fall {
        const char* was;
        const char* passwort;
        bool bearbeiten;
    } faelle[] = {{"stored password, only opened", "geheim", false},
                  {"stored password, edited and cancelled", "geheim", true},
                  {"no password, edited and cancelled", "", true}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // A filler that is set for each name first, so a default or an edited field written back
        // by the window would show up as a difference. The password and the date then get values
        // of their own.
        for (const char* n : namen)
            edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                    QLatin1String(n), QStringLiteral("x"));
        edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                QStringLiteral("ProxyPW"), QString::fromLatin1(f.passwort));
        edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                QStringLiteral("UpdateDatum"), QStringLiteral("01.01.2024"));
        const QStringList vorher = stand();
        {
            // The window is destroyed before the last comparison, so anything stored on closing
            // would be noticed too.
            INTUP_WND w(testsupport::context(), nullptr);
            ASSERT_TRUE(w.SETUP());
            EXPECT_EQ(stand(), vorher);
            if (f.bearbeiten) {
                // Real key events, unlike setText(), also emit textEdited, so handlers that react
                // only to typing would run.
                QTest::keyClicks(w.form().SLE1, "neu");
                QTest::keyClicks(w.form().SLE4, "anders");
            }
            w.PSHCANCEL();
        }
        EXPECT_EQ(stand(), vorher);
    }
}

TEST_F(Update, WindowStoresParametersButNeverTheProxyPassword)
{
    // A password left in the settings beforehand: opening the window must neither show nor remove
    // it, and saving must clear it.
    edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                            QStringLiteral("ProxyPW"), QStringLiteral("geheim"));
    edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                            QStringLiteral("ProxyOK"), QStringLiteral("FALSE"));
    const auto reg = [](const char* n) {
        return edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                      QLatin1String(n), false);
    };
    INTUP_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_EQ(reg("ProxyPW"), QStringLiteral("geheim")); // opening changes nothing stored
    EXPECT_EQ(w.form().SLE4->text(), QString());         // and never shows the password
    EXPECT_EQ(w.form().SLE4->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(w.form().CHK1->isChecked());
    EXPECT_EQ(w.form().SLE8->text(), QStringLiteral("20"));
    EXPECT_EQ(w.periode(), QStringLiteral("2024SO"));
    EXPECT_EQ(w.form().DTP1->minimumDate().year(), 2022);

    // The blanks around the address are trimmed on saving; the slash at its end stays.
    w.form().SLE1->setText(QStringLiteral(" https://www.update.test/torvex/ "));
    w.form().SLE4->setText(QStringLiteral("geheim2"));
    ui->replies = {ui::Reply::Yes};
    w.PSHSAVE();
    EXPECT_EQ(reg("URLKarno"), QStringLiteral("https://www.update.test/torvex/"));
    // Neither the earlier "geheim" nor the newly typed "geheim2" is stored after saving.
    EXPECT_EQ(reg("ProxyPW"), QString());
    // This field stores itself as soon as its text changes; PSHSAVE is not called again.
    w.form().SLE7->setText(QStringLiteral("7"));
    EXPECT_EQ(reg("Intervall"), QStringLiteral("7"));
    // opened without an update server: the check at start is off until switched on
    EXPECT_FALSE(w.form().CHK2->isChecked());
    // click() emits clicked as a user would, which setChecked() does not. Switching the check on
    // is stored at once and leaves UpdateDatum empty.
    w.form().CHK2->click();
    EXPECT_EQ(reg("UpdateInfo"), QStringLiteral("TRUE"));
    EXPECT_EQ(reg("UpdateDatum"), QString());
}

} // namespace
