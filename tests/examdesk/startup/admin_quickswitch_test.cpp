// The quick switch of the data path offscreen: the rows beside the data path, refused targets,
// a switch that restarts the program (the successor's single-instance claim passes), and a
// failed restart that writes the previous settings back.
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "examdesk/admin/Window_JAHRWAHL.h"
#include "examdesk/admin/admin_fixture.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/support/program_commands.h"
#include "examdesk/support/shell_context.h"
#include "platform/system/instance.h"
#include "support/run_context.h"
#include "ui_Jahrwahl_wnd.h"

#include <QCoreApplication>

using namespace edk::admin;

namespace
{

const QString kSuche = QStringLiteral("Zivavevedezariz OZ21 Udev 1+2 * Version");

struct Starter : edk::shell::ShellOpener {
    bool gelingt = true;
    QStringList programme;
    QList<QStringList> argumente;
    bool nachfolgerDarf = false;
    bool openUrl(const QUrl&) override { return true; }
    bool startDetached(const QString& program, const QStringList& args, const QString&) override
    {
        programme << program;
        argumente << args;
        // What the successor's start-up does: claim the main-window registration.
        auto claim = sys::MainWindowRegistration::claim({kSuche}, kSuche + QStringLiteral(" neu"));
        nachfolgerDarf = claim.registered != nullptr;
        return gelingt;
    }
};

class QuickSwitch : public admintest::AdminTest
{
  protected:
    QString neu;
    std::unique_ptr<testsupport::ShellContext> env;
    Starter starter;
    std::unique_ptr<edk::shell::STANDARDSHELLWINDOW> shell;

    void SetUp() override
    {
        AdminTest::SetUp();
        testsupport::context().mainWindow().askClosingQuestions();
        testsupport::context().PROGRAMMTITEL = QStringLiteral("Zivavevedezariz OZ21 Udev 1+2");
        testsupport::context().settings().InstallPath = dp;
        testsupport::context().settings().TabPath = dp + QStringLiteral("2024SO/Tabellen/");
        neu = root.path() + QStringLiteral("/DATEN_2025/");
        ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), dp, neu}), 0);
        QDir().mkpath(root.path() + QStringLiteral("/DATEN_leer"));
        schreibe(root.path() + QStringLiteral("/ALTDATEN"), "eine Datei");
        edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                QStringLiteral("UserPath"), dp);
        edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                QStringLiteral("TabPath"),
                                testsupport::context().settings().TabPath);
        env = std::make_unique<testsupport::ShellContext>(testsupport::context());
        env->data = dp;
        env->programDir = root.path() + QLatin1Char('/');
        env->apply();
        shell = std::make_unique<edk::shell::STANDARDSHELLWINDOW>(testsupport::context(), &starter);
        testsupport::wireProgramCommands(*shell);
        shell->setWindowTitle(kSuche + QStringLiteral(" 23/11/20 * aktueller Daten-Pfad = ") + dp);
        ASSERT_FALSE(
            edk::PRUEFTASK(testsupport::context(), nullptr, kSuche)); // this instance is registered
    }
    void TearDown() override
    {
        edk::HAUPTFENSTERABMELDEN();
        shell.reset();
        AdminTest::TearDown();
    }
    QString reg(const char* name)
    {
        return edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                      QLatin1String(name), false);
    }
    void waehle(JAHRWAHL_WND& w, const QString& name)
    {
        for (int i = 0; i < w.form().LISTVIEW1->topLevelItemCount(); ++i)
            if (w.form().LISTVIEW1->topLevelItem(i)->text(0) == name) {
                w.form().LISTVIEW1->setCurrentItem(w.form().LISTVIEW1->topLevelItem(i));
                w.form().LISTVIEW1->topLevelItem(i)->setSelected(true);
            }
    }
};

TEST_F(QuickSwitch, RowsAndRefusedTargetsWriteNothing)
{
    JAHRWAHL_WND w(testsupport::context(), shell.get());
    ASSERT_TRUE(w.SETUP());
    QStringList zeilen;
    for (int i = 0; i < w.form().LISTVIEW1->topLevelItemCount(); ++i)
        zeilen << w.form().LISTVIEW1->topLevelItem(i)->text(0);
    zeilen.sort();
    EXPECT_EQ(zeilen, (QStringList{"ALTDATEN", "DATEN", "DATEN_2025", "DATEN_leer"}));
    EXPECT_EQ(w.form().TXT101->text(), QStringLiteral("4"));
    EXPECT_EQ(w.form().PSHCANCEL->text(), QStringLiteral("&Schließen"));

    w.doppelklick();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("leeres Feld")));
    struct Fall {
        const char* zeile;
        const char* box;
    };
    for (const Fall f :
         {Fall{"DATEN", "Unsinn"}, Fall{"DATEN_leer", "Fehler"}, Fall{"ALTDATEN", "Fehler"}}) {
        waehle(w, QLatin1String(f.zeile));
        w.doppelklick();
        EXPECT_TRUE(ui->shown(QLatin1String(f.box))) << f.zeile;
    }
    EXPECT_EQ(reg("UserPath"), dp);
    EXPECT_TRUE(starter.programme.isEmpty());
    ASSERT_EQ(ui->tones.size(), 3u);
    EXPECT_EQ(ui->tones.front().first, 400);
}

TEST_F(QuickSwitch, SwitchRestartsTheProgramItselfAndEnds)
{
    testsupport::context().settings().ImExportPath = dp + QStringLiteral("Escape/");
    JAHRWAHL_WND w(testsupport::context(), shell.get());
    ASSERT_TRUE(w.SETUP());
    waehle(w, QStringLiteral("DATEN_2025"));
    w.doppelklick();
    ASSERT_EQ(starter.programme.size(), 1);
    EXPECT_EQ(reg("ImExportPath"), neu + QStringLiteral("Escape/")); // follows the switch
    EXPECT_EQ(starter.programme.first(), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(starter.argumente.first().isEmpty());
    EXPECT_TRUE(starter.nachfolgerDarf);
    EXPECT_EQ(reg("UserPath"), neu);
    EXPECT_EQ(reg("TabPath"), neu + QStringLiteral("2024SO/Tabellen/"));
    EXPECT_EQ(reg("LastSession"), QStringLiteral("02.05.2024 10:15"));
    EXPECT_TRUE(testsupport::context().mainWindow().endsWithoutQuestions());
    EXPECT_TRUE(shell->endsWithoutQuestions());
}

TEST_F(QuickSwitch, FailedRestartPutsTheSettingsBack)
{
    starter.gelingt = false;
    const QString laufTab = testsupport::context().settings().TabPath;
    JAHRWAHL_WND w(testsupport::context(), shell.get());
    ASSERT_TRUE(w.SETUP());
    waehle(w, QStringLiteral("DATEN_2025"));
    w.doppelklick();
    EXPECT_TRUE(ui->shown(QStringLiteral("Torvex-Programm"), QStringLiteral("nicht gestartet")));
    EXPECT_EQ(reg("UserPath"), dp);
    EXPECT_EQ(reg("TabPath"), laufTab);
    EXPECT_EQ(testsupport::context().settings().TabPath, laufTab);
    EXPECT_FALSE(testsupport::context().mainWindow().endsWithoutQuestions());
    // Registered again: another instance would now be refused.
    auto claim = sys::MainWindowRegistration::claim({kSuche}, kSuche);
    EXPECT_EQ(claim.registered, nullptr);
}

// An empty folder is filled with the installation's start data (the program's own "DATEN"
// folder with empty tables and the weightings), never with a user's data path: the setting
// InstallPath here names the user's own data path with its candidates. Without start data the
// user is offered a new data path laid down as the first start does, in an empty folder only.
TEST_F(QuickSwitch, ChoiceOfAnEmptyFolderOffersTheCopy)
{
    const QString leer = root.path() + QStringLiteral("/DATEN_leer/");
    const QString prog = root.path() + QStringLiteral("/prog/");
    const QString start = prog + QStringLiteral("DATEN/");
    testsupport::context().PROGRAMMPFAD = prog;
    JAHRWAHL_WND w(testsupport::context(), shell.get());
    ASSERT_TRUE(w.SETUP());
    // "Standard-Installations-Datenpfad" shows the installation's data path the settings name,
    // here the user's own one; the start data of a new folder come from elsewhere (below).
    EXPECT_EQ(w.form().TXT102->text(), dp);

    // No start data: the offer of a new data path, declined; nothing is copied, the user's data
    // least of all.
    ui->paths = {leer};
    ui->replies = {ui::Reply::No};
    w.PSHWAHL();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("neuer Datenpfad")));
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Datenpfad einrichten"), QStringLiteral("nicht ausgeführt")));
    EXPECT_TRUE(QDir(leer).isEmpty());
    EXPECT_EQ(w.form().TXT103->text(), dp);
    // A folder that holds anything else is never made a data path.
    const QString voll = root.path() + QStringLiteral("/DATEN_voll/");
    schreibe(voll + QStringLiteral("brief.txt"), "eigene Datei");
    ui->boxes.clear();
    ui->paths = {voll};
    w.PSHWAHL();
    EXPECT_TRUE(ui->shown(QStringLiteral("Datenpfad einrichten"), QStringLiteral("nicht leer")));
    EXPECT_EQ(QDir(voll).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("brief.txt")});
    EXPECT_TRUE(starter.programme.isEmpty());

    QDir().mkpath(start);
    for (const char* t : {"PRUEFUNG", "PRUEFER"})
        ASSERT_TRUE(testsupport::context().engine().create(start + t + QStringLiteral(".DBF"),
                                                           tables::DBSTRUC_PRUEFUNG(), false));
    QDir().mkpath(start + QStringLiteral("2023WI"));
    schreibe(start + QStringLiteral("2023WI/3WI_WICHTUNG.DBF"), "Wichtung");
    ui->boxes.clear();
    ui->paths = {leer};
    ui->replies = {ui::Reply::No};
    w.PSHWAHL();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), start));
    EXPECT_TRUE(ui->shown(QStringLiteral("Datenpfad einrichten")));
    EXPECT_EQ(w.form().TXT103->text(), dp);
    EXPECT_TRUE(starter.programme.isEmpty());

    ui->paths = {leer};
    ui->replies = {ui::Reply::Yes};
    w.PSHWAHL();
    // Beside the copy, the switch's note of what the two data paths hold alike.
    QFile::remove(leer + QStringLiteral("UEBERNAHME.STD"));
    EXPECT_TRUE(gleich(start, leer));
    EXPECT_FALSE(QFileInfo::exists(leer + QStringLiteral("2024SO")));
    auto kandidaten = testsupport::context().engine().open(leer + QStringLiteral("PRUEFUNG.DBF"),
                                                           tables::Share::Shared, true);
    ASSERT_TRUE(kandidaten);
    EXPECT_EQ(kandidaten->recordCount(), 0u);
    EXPECT_TRUE(kandidaten->close());
    EXPECT_EQ(starter.programme.size(), 1);
    EXPECT_EQ(reg("UserPath"), leer);
}

} // namespace

TEST_F(QuickSwitch, ADataPathWithoutNeighboursIsToldUnderTheWindowsName)
{
    ASSERT_TRUE(QDir(neu).removeRecursively());
    ASSERT_TRUE(QDir(root.path() + QStringLiteral("/DATEN_leer")).removeRecursively());
    ASSERT_TRUE(QFile::remove(root.path() + QStringLiteral("/ALTDATEN")));
    JAHRWAHL_WND w(testsupport::context(), shell.get());
    ASSERT_TRUE(w.SETUP());
    EXPECT_EQ(w.form().TXT101->text(), QStringLiteral("1"));
    ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join('\n').toStdString();
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Datenpfad-Schnellwahl"));
    EXPECT_TRUE(ui->boxes[0].text.startsWith(QStringLiteral("Es ist nur 1 Prüflingspfad")));
}

// A chosen folder with a candidate table is a data path, whatever other table it lacks: the copy
// of the start data is never offered over it. A copy of the start data that fails midway takes
// back what it laid down, so that the half copy never passes for a data path.
TEST_F(QuickSwitch, StartDataNeverGoOverACandidateTableAndAFailedCopyIsTakenBack)
{
    const QString prog = root.path() + QStringLiteral("/prog/");
    const QString start = prog + QStringLiteral("DATEN/");
    testsupport::context().PROGRAMMPFAD = prog;
    QDir().mkpath(start);
    for (const char* t : {"PRUEFUNG", "PRUEFER"})
        ASSERT_TRUE(testsupport::context().engine().create(start + t + QStringLiteral(".DBF"),
                                                           tables::DBSTRUC_PRUEFUNG(), false));
    schreibe(start + QStringLiteral("2023WI/3WI_WICHTUNG.DBF"), "Wichtung");
    JAHRWAHL_WND w(testsupport::context(), shell.get());
    ASSERT_TRUE(w.SETUP());

    // The copy fails (a file stands where the start data have a folder): the folder holds what
    // it held before, nothing else.
    const QString teil = root.path() + QStringLiteral("/DATEN_teil/");
    schreibe(teil + QStringLiteral("2023WI"), "eigene Datei");
    schreibe(teil + QStringLiteral("notiz.txt"), "eigene Notiz");
    ui->paths = {teil};
    ui->replies = {ui::Reply::Yes};
    w.PSHWAHL();
    EXPECT_TRUE(ui->shown(QStringLiteral("Datenpfad einrichten"),
                          QStringLiteral("nicht vollständig kopiert")));
    EXPECT_EQ(QDir(teil).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("2023WI"), QStringLiteral("notiz.txt")}));
    EXPECT_TRUE(starter.programme.isEmpty());

    // A data path whose examiner table is lost keeps its candidates: no copy is offered.
    ui->boxes.clear();
    const QString ohnePruefer = root.path() + QStringLiteral("/DATEN_ohnePruefer/");
    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), neu, ohnePruefer}), 0);
    ASSERT_TRUE(QFile::remove(ohnePruefer + QStringLiteral("PRUEFER.DBF")));
    QFile kandidaten(ohnePruefer + QStringLiteral("PRUEFUNG.DBF"));
    ASSERT_TRUE(kandidaten.open(QIODevice::ReadOnly));
    const QByteArray vorher = kandidaten.readAll();
    kandidaten.close();
    ui->paths = {ohnePruefer};
    ui->replies = {ui::Reply::Yes};
    w.PSHWAHL();
    EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("keine Prüflingsdatei")));
    ASSERT_TRUE(kandidaten.open(QIODevice::ReadOnly));
    EXPECT_EQ(kandidaten.readAll(), vorher);
    EXPECT_FALSE(QFileInfo::exists(ohnePruefer + QStringLiteral("PRUEFER.DBF")));
}
