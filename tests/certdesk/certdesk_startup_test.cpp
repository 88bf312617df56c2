// certdesk's start-up offscreen with temporary settings and data path: the situations that end
// it early, the writes it leaves, and where the window opens.
#include "certdesk_fixture.h"
#include "common/foundation/RunContext.h"
#include "support/run_context.h"

#include "certdesk/App_Druck.h"
#include "certdesk/Funktionen_Druck.h"
#include "certdesk/Tabellen_Druck.h"
#include "certdesk/Window_DRUCK.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/Tempordner.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/system/instance.h"
#include "ui_CERTDESK_DRUCK_WND.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

using namespace certdesktest;

namespace
{

class CertdeskStartup : public CertdeskTest
{
  public:
    void SetUp() override
    {
        CertdeskTest::SetUp();
        set("UserPath", daten);
        set("Setup", "23/11/20");
        set("TempPath", root.file("tmp") + "/");
        grundtabellen();
        // A fixed free-memory figure: the start-up's resources check never reads this machine.
        testsupport::context().setMainWindow(&genug);
    }
    void TearDown() override
    {
        testsupport::context().setMainWindow(nullptr);
        CertdeskTest::TearDown();
    }
    // One run; the window (when it comes up) is closed at once. Returns the end step.
    int start()
    {
        gezeigt = false;
        ui->dialogHandlers.push_back([this](QDialog& d) {
            gezeigt = true;
            titel = d.windowTitle();
            ort = d.pos();
            return 2;
        });
        edk::certdesk::APP app(kontext);
        app.pauseMs = 0;
        app.programFolder = root.file("programm");
        // A window that fits the test screen.
        app.verdrahten = [](edk::certdesk::DRUCK_WND& w) { w.resize(600, 400); };
        app.START();
        zentriert = app.centred();
        ui->dialogHandlers.clear();
        return app.endedAtStep();
    }
    struct Genug : edk::MainWindowServices {
        using edk::MainWindowServices::MainWindowServices;
        int freeResourcesPercent() override { return 80; }
    } genug{testsupport::context()};
    bool gezeigt = false;
    bool zentriert = false;
    QString titel;
    QPoint ort;
};

} // namespace

TEST_F(CertdeskStartup, SituationsEndStepsAndWrites)
{
    struct Fall {
        const char* name;
        std::function<void(CertdeskStartup&)> vorher;
        int schritt;
        const char* box; // caption|text part of the box that explains the end
        bool lastSession;
    } faelle[] = {
        {"family program registered", [](CertdeskStartup&) {}, 8,
         "Hinweis|Das aktuell gestartete Programm >Vizozazu-Varav IV21< kann nicht ausgeführt",
         false},
        {"empty data path", [](CertdeskStartup& t) { t.set("UserPath", ""); }, 9,
         "Datenpfad fehlt|Serverpfad konnte nicht gefunden werden !\r\n\r\nEs ist noch kein "
         "Datenpfad eingerichtet. Starten Sie zuerst einmal das Erfassungsprogramm",
         false},
        {"version mismatch", [](CertdeskStartup& t) { t.set("Setup", "22/01/01"); }, 11,
         "Programm-Versionskonflikt !|Diese Torvex-DRUCK Programm-Version 23/11/20", false},
        {"PRUEFUNG missing", [](CertdeskStartup& t) { QFile::remove(t.daten + "PRUEFUNG.DBF"); },
         12, nullptr, false},
        {"VORLAGEN 20 wide, widened after the question",
         [](CertdeskStartup& t) {
             t.ui->replies.push_back(ui::Reply::Yes);
             t.tabelle("VORLAGEN", {{"BEGRIFF", 'C', 50, 0},
                                    {"DATEI", 'C', 20, 0},
                                    {"FACHB", 'C', 1, 0},
                                    {"ART", 'C', 2, 0},
                                    {"POS", 'C', 2, 0}});
         },
         0, "Datenbank-Reorganisation|Zur Erweiterung der Funktionalität", true},
        {"normal start", [](CertdeskStartup&) {}, 0, nullptr, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ui->boxes.clear();
        set("LastSession", "");
        f.vorher(*this);
        std::unique_ptr<sys::MainWindowRegistration> examdesk;
        if (f.schritt == 8)
            examdesk = sys::MainWindowRegistration::add(
                "Zivavevedezariz OZ21 Udev 1+2 * Version 23/11/20 * aktueller Daten-Pfad = x");
        EXPECT_EQ(start(), f.schritt) << boxes().toStdString();
        EXPECT_EQ(gezeigt, f.schritt == 0);
        if (f.box) {
            const QStringList teile = QString::fromUtf8(f.box).split('|');
            EXPECT_TRUE(ui->shown(teile[0], teile[1])) << boxes().toStdString();
        } else if (f.schritt != 0) {
            EXPECT_TRUE(ui->boxes.empty()) << boxes().toStdString();
        }
        EXPECT_EQ(!get("LastSession").isEmpty(), f.lastSession);
        if (f.schritt == 0) {
            EXPECT_EQ(titel,
                      "Vizozazu-Varav IV21 * Version 23/11/20 * aktueller Datenpfad = " + daten);
        }
        // The run leaves no registration behind.
        for (const sys::TopWindow& w : sys::topLevelWindows())
            EXPECT_FALSE(w.caption.contains(edk::CERTDESK_SUCHTEXT));
        // Restore what the case changed.
        set("UserPath", daten);
        set("Setup", "23/11/20");
        grundtabellen();
    }
    // The template table exists, 30 wide, and certdesk never wrote examdesk's window values.
    EXPECT_TRUE(QFile::exists(daten + "VORLAGEN.DBF"));
    EXPECT_TRUE(get("OriginX").isEmpty());
}

// A first start where examdesk never ran: no data path and no temp path. The temp folder is the
// program's own folder per user, found without a word about registry keys; the end names what
// to do.
TEST_F(CertdeskStartup, FirstStartWithoutSettingsTellsHowToGetADataPath)
{
    set("UserPath", "");
    set("TempPath", "");
    const int schritt = start();
    EXPECT_EQ(schritt, 9);
    EXPECT_FALSE(boxes().contains("Subkey")) << boxes().toStdString();
    EXPECT_FALSE(boxes().contains("Environment")) << boxes().toStdString();
    EXPECT_TRUE(ui->shown("Datenpfad fehlt", "es legt den Datenpfad an")) << boxes().toStdString();
    for (const ui::ShownBox& b : ui->boxes)
        EXPECT_FALSE(b.caption.isEmpty()) << b.text.toStdString();
    EXPECT_EQ(get("TempPath"), edk::eigenerTempOrdner());
}

// A data path where examdesk laid down an empty "Formular" and an earlier certdesk start made an
// empty VORLAGEN: the start lays the samples down and registers them, so that printing works.
TEST_F(CertdeskStartup, EmptyFormularFolderAndTemplateTableGetTheSamples)
{
    QDir().mkpath(daten + "Formular");
    tabelle("VORLAGEN", tables::DBSTRUC_VORLAGEN());
    // The program folder of the run holds the shipped samples.
    const QString quelle = QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/");
    QDir().mkpath(root.file("programm/Formular"));
    for (const QString& d : QDir(quelle).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(quelle + d, root.file("programm/Formular/" + d)));
    EXPECT_EQ(start(), 0) << boxes().toStdString();
    for (const char* d : {"Niederschrift_T1.dotx", "Zeugnis_T1.dotx", "Niederschrift_T2.dotx",
                          "Zeugnis.dotx", "Zeugnis_nb.dotx", "Start.dotm"})
        EXPECT_TRUE(QFileInfo::exists(daten + "Formular/" + d)) << d;
    auto db =
        testsupport::context().engine().open(daten + "VORLAGEN.DBF", tables::Share::Shared, true);
    ASSERT_TRUE(db && db->isOpen());
    EXPECT_EQ(db->recordCount(), 40u); // five samples for each of the eight built-in areas
}

TEST_F(CertdeskStartup, OpensWhereExamdeskWas)
{
    const QSize bildschirm = QGuiApplication::primaryScreen()->size();
    const int breite = 600;
    struct Fall {
        const char* x;
        const char* y;
        bool zentriert;
        QPoint ort; // expected origin when not centred (null: not moved)
    } faelle[] = {
        {"", "", true, {}},
        {"0", "100", true, {}},
        {"100", "0", false, {}},
        {"10", "50", false, {10, 50}},
        // Kept on the screen: the right edge of the window stays inside it.
        {"500", "50", false, {bildschirm.width() - breite, 50}},
        {"99999", "50", true, {}}, // beyond a single screen
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.x) + "," + f.y);
        set("OriginX", QString::fromLatin1(f.x));
        set("OriginY", QString::fromLatin1(f.y));
        ASSERT_EQ(start(), 0) << boxes().toStdString();
        EXPECT_EQ(zentriert, f.zentriert);
        if (!f.ort.isNull()) {
            EXPECT_EQ(ort, f.ort);
        }
    }
}

TEST_F(CertdeskStartup, LowResourcesWarningAtFiftyPercent)
{
    // The machine's memory figures handed in to the run's services: 45 % free (in place of the
    // fixture's fixed figure).
    testsupport::context().setMainWindow(nullptr);
    testsupport::context().mainWindow().setMemory(
        edk::MainWindowServices::Memory{45LL << 20, 100LL << 20});
    ui->replies = {ui::Reply::No};
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(ui->shown("Hinweis", "niedriger als 50%, aktuell 45%")) << boxes().toStdString();
    // "No" keeps the warning off for the rest of the run.
    EXPECT_FALSE(testsupport::context().RESSOURCEN_HINWEIS);
}

TEST_F(CertdeskStartup, WindowComesWithItsPrintSideAndTheDesktopHandOver)
{
    DesktopAufzeichnung desktop{kontext};
    bool verdrahtet = false;
    ui->dialogHandlers.push_back([&](QDialog& d) {
        auto* w = dynamic_cast<edk::certdesk::DRUCK_WND*>(&d);
        verdrahtet = w && w->FORMULARDRUCK && w->PSHFORM && w->HELPABOUT && w->EDITFOCUSCHANGE &&
                     w->ui().PSHFORM->isEnabled() && w->ui().PSHHELPABOUT->isEnabled();
        return 2;
    });
    edk::certdesk::APP app(kontext);
    app.pauseMs = 0;
    app.programFolder = root.file("programm");
    app.START();
    EXPECT_EQ(app.endedAtStep(), 0) << boxes().toStdString();
    EXPECT_TRUE(verdrahtet);
    // The common dialogs hand files to the desktop through certdesk's opener.
    datei(root.file("liste.pdf"));
    EXPECT_TRUE(testsupport::context().mainWindow().callExplorer(nullptr, root.file("liste.pdf")));
    EXPECT_EQ(desktop.dateien, QStringList{root.file("liste.pdf")});
}

namespace
{
// Records the texts of every wait box that is shown while it lives.
class WarteboxZeuge : public QObject
{
  public:
    QStringList texte;
    WarteboxZeuge() { qApp->installEventFilter(this); }
    ~WarteboxZeuge() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* box = qobject_cast<edk::WARTE_WND*>(o))
                texte << box->text();
        return false;
    }
};
} // namespace

// The reorganisation of the start-up shows certdesk's wait box; afterwards no box is left and the
// table services are as before the start.
TEST_F(CertdeskStartup, ReorganisationShowsTheWaitBox)
{
    ui->replies.push_back(ui::Reply::Yes);
    tabelle("VORLAGEN", {{"BEGRIFF", 'C', 50, 0},
                         {"DATEI", 'C', 20, 0},
                         {"FACHB", 'C', 1, 0},
                         {"ART", 'C', 2, 0},
                         {"POS", 'C', 2, 0}});
    const edk::MainWindowServices* vorher = &testsupport::context().mainWindow();
    WarteboxZeuge zeuge;
    EXPECT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_TRUE(zeuge.texte.contains("Datei-Reorganisation"))
        << zeuge.texte.join("|").toStdString();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<edk::WARTE_WND*>(w) && w->isVisible());
    EXPECT_EQ(&testsupport::context().mainWindow(), vorher);
}

// DATABASECLOSE closes the tables of the print run, the template table included; the trade-area
// table stays open.
TEST_F(CertdeskStartup, DatabaseCloseClosesEveryTable)
{
    tabelle("VORLAGEN", tables::DBSTRUC_VORLAGEN());
    for (const char* name : {"PRUEFUNG", "PRUEFER", "BERUFE", "VORLAGEN"})
        ASSERT_TRUE(edk::certdesk::OPENDB(testsupport::context(), QString::fromLatin1(name)))
            << name;
    edk::certdesk::DATABASECLOSE(testsupport::context());
    const tables::RunTables& t = testsupport::context().runTables();
    for (const std::unique_ptr<tables::Db>* slot :
         {&t.SERVER_PRUEFUNG, &t.SERVER_PRUEFER, &t.SERVER_WICHTUNG, &t.SERVER_VORLAGEN})
        EXPECT_FALSE(*slot && (*slot)->isOpen());
    EXPECT_TRUE(t.SERVER_BERUFE && t.SERVER_BERUFE->isOpen());
    tables::DATABASECLOSE(testsupport::context());
    // Each file can be taken exclusively again.
    for (const char* name : {"PRUEFUNG", "PRUEFER", "VORLAGEN"}) {
        auto db =
            testsupport::context().engine().open(daten + name + ".DBF", tables::Share::Exclusive);
        EXPECT_TRUE(db && db->isOpen()) << name;
    }
}
