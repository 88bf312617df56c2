// certdesk's small functions and dialogs: the file-name test, the desktop hand-over, the place
// setting, the wait and about boxes, the presence test of LibreOffice.
#include "certdesk/Funktionen_Druck.h"
#include "certdesk/VBA_Word.h"
#include "certdesk/Vorlagen_Modell.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "druckausgabe_fixture.h"
#include "support/run_context.h"

#include <QGuiApplication>
#include <QScreen>

using namespace docs;

namespace
{
// Stands in for the desktop: each call is noted and answered with true, so the code under test
// takes the success path while no program or browser starts.
struct Aufzeichnung : edk::shell::ShellOpener {
    QStringList urls;
    QList<QPair<QString, QStringList>> programme;
    bool openUrl(const QUrl& url) override
    {
        urls << url.toString();
        return true;
    }
    bool startDetached(const QString& p, const QStringList& a, const QString&) override
    {
        programme.append({p, a});
        return true;
    }
};
} // namespace

// Adds the recording opener to the shared set-up, so a test can read back what would have been
// started.
class DocsFunctions : public DocsFixture
{
  public:
    Aufzeichnung rec;
    void SetUp() override
    {
        DocsFixture::SetUp();
        // The opener is handed over by address, which is why rec is a member and not a local of
        // SetUp. The base set-up runs first.
        kontext.setzeOeffner(&rec);
    }
};

TEST_F(DocsFunctions, FileNameTest)
{
    // The blank and the hyphen go, the dot before the extension stays. In the next call no
    // character survives, so the result is empty.
    EXPECT_EQ(edk::certdesk::DATEINAMENTEXT(nullptr, QStringLiteral("Zeug nis-T1.dotx")),
              "ZeugnisT1.dotx");
    EXPECT_EQ(edk::certdesk::DATEINAMENTEXT(nullptr, QStringLiteral(" ;-ä ß ")), "");
    struct Case {
        QString name;
        QString zeichen; // empty: accepted
    };
    // The box names the first refused character: in "a@b!c" the "@" passes and "!" is reported.
    // Blank, underscore, "ü" and "Ä" pass, but "ß" does not.
    const Case cases[] = {{"Zeug nis_T1", ""}, {"ü;x", ";"}, {"a@b!c", "!"},
                          {"Maß", "ß"},        {"Ä:b", ":"}, {"!", "!"}};
    for (const Case& c : cases) {
        // Two cases expect the same message for "!", so a box left from the earlier one would
        // satisfy the later check.
        ui->boxes.clear();
        EXPECT_EQ(edk::certdesk::DATEINAMENTEXT_PRUEFEN(testsupport::context(), nullptr, c.name),
                  c.zeichen.isEmpty())
            << c.name.toStdString();
        if (!c.zeichen.isEmpty()) {
            EXPECT_TRUE(ui->shown(QStringLiteral("Dateiname"),
                                  QStringLiteral("nicht zulässiges Zeichen ") + c.zeichen +
                                      QStringLiteral(" im Dateinamen !")));
        }
    }
}

TEST_F(DocsFunctions, DesktopHandOverUsesTheSharedSafeForm)
{
    const QString table = root.file(QStringLiteral("mit Blank/Ergebnis.csv"));
    QDir().mkpath(QFileInfo(table).absolutePath());
    // The temporary QFile closes at the end of the statement and leaves an empty file on disk.
    QFile(table).open(QIODevice::WriteOnly);
    testsupport::context().settings().TabellenProg = QStringLiteral("tabellenprogramm");
    // Results above 32 mean success, as with ShellExecute. With TabellenProg set the file goes to
    // startDetached; once it is cleared, the same call goes to openUrl.
    EXPECT_GT(edk::certdesk::CALLEXPLORER(kontext, nullptr, table), 32);
    ASSERT_EQ(rec.programme.size(), 1);
    EXPECT_EQ(rec.programme[0].second, QStringList({table})); // one argument, no quotes
    testsupport::context().settings().TabellenProg.clear();
    EXPECT_GT(edk::certdesk::CALLEXPLORER(kontext, nullptr, table), 32);
    EXPECT_EQ(rec.urls.size(), 1);
    // The queued No answers the question asked for a web address. The count of URLs must then
    // still be 1, the one from the table.
    ui->replies.push_back(ui::Reply::No);
    EXPECT_EQ(edk::certdesk::CALLEXPLORER(kontext, nullptr, QStringLiteral("www.example.org")),
              edk::shell::start_result::kDeclined);
    EXPECT_TRUE(ui->shown(QStringLiteral("Wichtiger Hinweis")));
    EXPECT_EQ(rec.urls.size(), 1);
    edk::certdesk::CALLMAILCLIENT(kontext, nullptr, edk::certdesk::kSupportAdresse);
    EXPECT_EQ(rec.urls.last(), "mailto:" + edk::certdesk::kSupportAdresse);
}

TEST_F(DocsFunctions, PlaceIsStoredOnlyWhenItChanged)
{
    testsupport::context().settings().PruefOrt = QStringLiteral("Musterstadt");
    // A lambda, so that each check reads the stored value anew.
    auto gespeichert = [] {
        return edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"),
                                      QString(), QStringLiteral("PruefOrt"), false);
    };
    EXPECT_FALSE(
        edk::certdesk::PRUEFORT_VERLASSEN(testsupport::context(), QStringLiteral("Musterstadt")));
    EXPECT_EQ(gespeichert(), QString());
    // The trailing blank stays in the running setting, but the stored value reads back without it.
    EXPECT_TRUE(
        edk::certdesk::PRUEFORT_VERLASSEN(testsupport::context(), QStringLiteral("Beispielort ")));
    EXPECT_EQ(testsupport::context().settings().PruefOrt, "Beispielort ");
    EXPECT_EQ(gespeichert(), "Beispielort");
    // An empty place differs from the previous one, so it counts as a change and clears the
    // setting.
    EXPECT_TRUE(edk::certdesk::PRUEFORT_VERLASSEN(testsupport::context(), QString()));
    EXPECT_EQ(testsupport::context().settings().PruefOrt, QString());
}

TEST_F(DocsFunctions, WaitAndAboutBoxesCarryCertdesksTexts)
{
    EXPECT_EQ(edk::certdesk::WARTE_WND(nullptr)->text(), "bitte warten  Herunterladen der Daten");
    EXPECT_EQ(edk::certdesk::WARTE_WND(nullptr, QStringLiteral("Datei-Reorganisation"))->text(),
              "Datei-Reorganisation");
    edk::HELPABOUT* box = edk::certdesk::HELPABOUT(testsupport::context(), nullptr);
    // The text is split at carriage returns, and its first piece is empty, so the title stands at
    // index 1.
    const QStringList lines = box->programText().split(QLatin1Char('\r'));
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], "Torvex-Druckausgabe VO21");
    EXPECT_TRUE(lines[2].startsWith(QLatin1String("Version ")));
    EXPECT_TRUE(lines[3] == "Installationsmodus >USER" || lines[3] == "Installationsmodus >ADMIN");
    EXPECT_EQ(lines.last(), "E-Mail: druckausgabe@example.org");
    EXPECT_TRUE(box->timerRunning());
    box->PSHCANCEL();
    EXPECT_FALSE(box->timerRunning());
}

TEST_F(DocsFunctions, CenterWindowAndOfficeQuestion)
{
    QWidget w;
    w.resize(200, 100);
    EXPECT_TRUE(edk::certdesk::CENTERWINDOW(&w));
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    // Centred on the full screen geometry: on 800 by 600 the 200 by 100 widget lands at (300,
    // 250).
    EXPECT_EQ(w.pos(), QPoint((s.width() - 200) / 2, (s.height() - 100) / 2));

    EXPECT_TRUE(edk::certdesk::ISOFFICE(testsupport::context(), nullptr, true));
    EXPECT_TRUE(ui->boxes.empty());
    const QByteArray path = qgetenv("PATH");
    // PATH belongs to the whole process. Pointing it at the test's own directory hides the
    // installed programs; the check in between is an EXPECT, because a failing ASSERT would return
    // before PATH is restored.
    qputenv("PATH", root.path().toLocal8Bit());
    ui->replies.push_back(ui::Reply::No);
    EXPECT_FALSE(edk::certdesk::ISOFFICE(testsupport::context(), nullptr, false));
    qputenv("PATH", path);
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Möchten Sie die Methode dennoch ausführen ?")));
}

TEST_F(DocsFunctions, DatabaseCloseLeavesTheTradeAreas)
{
    ASSERT_TRUE(testsupport::context().engine().create(dp + QStringLiteral("BERUFE.DBF"),
                                                       tables::DBSTRUC_BERUFE(), true));
    ASSERT_TRUE(tables::OPENDB(testsupport::context(), QStringLiteral("PRUEFUNG")));
    ASSERT_TRUE(tables::OPENDB(testsupport::context(), QStringLiteral("BERUFE")));
    edk::certdesk::DATABASECLOSE(testsupport::context());
    EXPECT_FALSE(testsupport::context().runTables().SERVER_PRUEFUNG);
    // ASSERT, since the next line dereferences the server. PRUEFUNG must be gone after the close
    // while BERUFE is still open.
    ASSERT_TRUE(testsupport::context().runTables().SERVER_BERUFE);
    EXPECT_TRUE(testsupport::context().runTables().SERVER_BERUFE->isOpen());
    EXPECT_EQ(edk::certdesk::PROPERB(QStringLiteral("a B")), "a B");
}
