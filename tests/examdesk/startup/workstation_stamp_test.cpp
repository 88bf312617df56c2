// The workstation check of the start-up, run whole: it warns only where another workstation or
// program changed the candidate table after this workstation last wrote or saw it, not after a
// session of its own that saved and then died without its closing, and not on the data path that
// the quick switch's restart has just taken into use.
#include "startup_fixture.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/MainWindowServices.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/admin/Window_JAHRWAHL.h"
#include "examdesk/startup/Installation.h"
#include "examdesk/startup/Startchecks.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

using startuptest::StartupTest;

namespace
{

// The desktop of the test: a successor that is "started" is only noted.
struct Starter : edk::shell::ShellOpener {
    int started = 0;
    bool openUrl(const QUrl&) override { return true; }
    bool startDetached(const QString&, const QStringList&, const QString&) override
    {
        ++started;
        return true;
    }
};

class WorkstationStamp : public StartupTest
{
  protected:
    Starter starter;
    QString data;

    void SetUp() override
    {
        StartupTest::SetUp();
        opener = &starter;
        data = dir(QStringLiteral("DATEN"));
        installed(data);
    }
    void TearDown() override
    {
        whileShown = {};
        tables::DATABASECLOSE(testsupport::context());
        StartupTest::TearDown();
    }
    QString table() const { return data + QStringLiteral("PRUEFUNG.DBF"); }
    // The candidate table's time moved by `seconds` from now: a write at another time.
    void stampIn(int seconds)
    {
        QFile f(table());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                                  QFileDevice::FileModificationTime));
    }
    // A candidate appended as a saving window does, which then tells the main window.
    void save(edk::shell::STANDARDSHELLWINDOW&)
    {
        std::unique_ptr<tables::Db> db =
            testsupport::context().engine().open(table(), tables::Share::Exclusive);
        ASSERT_TRUE(db);
        for (const tables::IndexOrder& o : tables::indexOrders()) {
            if (o.table == QLatin1String("PRUEFUNG")) {
                ASSERT_GT(db->attachIndex(data + o.order + QStringLiteral(".CDX")), 0);
            }
        }
        ASSERT_TRUE(db->appendBlank() && db->putStr(QStringLiteral("AVNR"), QStringLiteral("7")) &&
                    db->putStr(QStringLiteral("NAME"), QStringLiteral("Abel")) && db->flush());
        EXPECT_TRUE(db->close());
        testsupport::context().mainWindow().noteDataSaved();
    }
    // The machine goes down with the program: no closing of the main window.
    static void dies(edk::shell::STANDARDSHELLWINDOW& shell) { shell.hide(); }
    bool warned() { return ui->shown(QStringLiteral("Warnung und Hinweis")); }
};

} // namespace

TEST_F(WorkstationStamp, WarnsOnlyOfChangesMadeElsewhereSinceThisWorkstationLastWrote)
{
    struct Case {
        const char* what;
        // What happens in the session before the checked start (the main window shown).
        std::function<void(edk::shell::STANDARDSHELLWINDOW&)> session;
        // What another program does to the table after that session.
        int changedElsewhereIn; // seconds from now; 0: nothing
        bool warned;
    };
    const Case cases[] = {
        {"a session that saved, then died",
         [&](auto& s) {
             save(s);
             dies(s);
         },
         0, false},
        {"a session that only looked, then died", [&](auto& s) { dies(s); }, 0, false},
        {"a session that ended properly", {}, 0, false},
        {"another program after a session that saved and died",
         [&](auto& s) {
             save(s);
             dies(s);
         },
         3600, true},
        {"another program after a session that ended properly", {}, 3600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last proper end of this workstation lies an hour back.
        whileShown = {};
        ASSERT_EQ(start(), 0) << boxes().toStdString();
        stampIn(-3600);
        set("UserDate", edk::startup::fileStamp(table()));

        whileShown = c.session;
        ASSERT_EQ(start(), 0) << boxes().toStdString();
        whileShown = {};
        if (c.changedElsewhereIn != 0)
            stampIn(c.changedElsewhereIn);

        ui->boxes.clear();
        ASSERT_EQ(start(), 0) << boxes().toStdString();
        EXPECT_EQ(warned(), c.warned) << boxes().toStdString();
    }
}

// The quick switch lays down a new data path and restarts the program on it: the successor's
// start says nothing of a change; a later start on that path warns again of a change made there by
// another program.
TEST_F(WorkstationStamp, TheQuickSwitchsRestartIsNoChangeElsewhere)
{
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    stampIn(-3600);
    set("UserDate", edk::startup::fileStamp(table()));
    const QString second =
        edk::withSlash(QFileInfo(data + QStringLiteral("..")).canonicalFilePath()) +
        QStringLiteral("DATEN_B/");
    QDir().mkpath(second);
    whileShown = [&](edk::shell::STANDARDSHELLWINDOW& shell) {
        edk::admin::JAHRWAHL_WND w(testsupport::context(), &shell);
        ASSERT_TRUE(w.SETUP());
        ui->paths = {second};
        ui->replies = {ui::Reply::Yes};
        w.PSHWAHL();
    };
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    whileShown = {};
    ASSERT_EQ(starter.started, 1) << boxes().toStdString();
    ASSERT_EQ(get("UserPath"), second);

    ui->boxes.clear();
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_FALSE(warned()) << boxes().toStdString();

    data = second;
    stampIn(3600);
    ui->boxes.clear();
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    EXPECT_TRUE(warned()) << boxes().toStdString();
}
