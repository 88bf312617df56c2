// The browser's "append from another DBF" with "empty first" keeps a copy of table and memo
// (".sich") on the disk before it changes the table, and removes it only once the appended table
// is on the disk or the copy was put back: each step failing, and the copy-back failing, leaves
// the table whole or its copy kept and named, and a run cut off is put right at the table's
// next opening.
#include "browser_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/tables/Leerungskopie.h"
#include "examdesk/tools/Tabellenbrowser.h"
#include "platform/xbase/durable_files.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/table.h"

#include "../../platform/xbase/disk_power_cut.h"
#include "../../platform/xbase/peer_engine.h"

#include <QDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace edk::tools;

namespace
{

using browsertest::Browser;

const QStringList kAlt{"Müller", "Schmidt", "Bauer"};
const QStringList kNeu{"Neu1", "Neu2"};

std::string lokal(const QString& p)
{
    return QFile::encodeName(p).toStdString();
}

using Haken = table_test::ScopedFaultHook;

class BrowserCopies : public Browser
{
  protected:
    QString file, memo, other;

    void SetUp() override
    {
        Browser::SetUp();
        file = standard("fp", "cp850");
        for (const QString& n : QDir(dp).entryList({"T.fpt", "T.FPT"}, QDir::Files))
            memo = dp + n;
        ASSERT_FALSE(memo.isEmpty());
        other = make("O.DBF", "fp", "cp850",
                     R"({"NAME": "Neu1", "ZAHL": 1, "NOTIZ": "neu"}, {"NAME": "Neu2"})");
    }

    // The browser's empty-then-append through its window, with `fails` making steps fail.
    void leerenUndAnhaengen(const std::function<bool(std::string_view)>& fails = {})
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
        ui->paths = {other};
        {
            Haken h(fails ? xbase::FaultHook(fails) : xbase::FaultHook());
            w.APPEND_DBF();
        }
        w.close();
    }

    QStringList kopien() const
    {
        return QDir(dp).entryList({"*.sich", "*.sich.tmp"}, QDir::Files | QDir::Hidden);
    }
};

} // namespace

// Each step of the run failing, and the copy-back or the removal of a copy failing after it:
// the table is the old one or the new one, never a half; a copy goes only when the table it
// stands for is on the disk; a box names what failed, and a table that could not be put back
// is never reported as restored.
TEST_F(BrowserCopies, EachStepFailingAndTheCopyBackFailingLeaveTheTableOrItsCopyAndSaySo)
{
    struct Fall {
        const char* name;
        std::vector<std::string> fails; // fault steps, {dp} for the data path
        bool appendFails;
        QStringList table; // empty: not looked at (its copy holds the old one)
        QString box;
        QStringList bleiben; // copies left beside the table
    };
    const Fall faelle[] = {
        {"the table's copy cannot be brought to the disk",
         {"copy.sync:{dp}~T.DBF.sich.tmp"},
         false,
         kAlt,
         "keine Sicherung",
         {}},
        {"the memo's copy cannot be renamed into place",
         {"copy.rename:{memo}.sich"},
         false,
         kAlt,
         "keine Sicherung",
         {}},
        {"the append fails", {}, true, kAlt, "Die Tabelle wurde wiederhergestellt.", {}},
        {"the append fails and the table cannot be put back",
         {"browser.rename:{dp}T.DBF"},
         true,
         {},
         "Die Tabelle konnte nicht wiederhergestellt werden.",
         {"T.DBF.sich", "{memoname}.sich"}},
        {"the append fails and the memo cannot be put back",
         {"copy.sync:{dp}~~BR_{memoname}.tmp"},
         true,
         {},
         "Die Tabelle konnte nicht wiederhergestellt werden.",
         {"T.DBF.sich", "{memoname}.sich"}},
        {"the append fails and a copy cannot be removed after the table is back",
         {"browser.remove:{dp}T.DBF.sich"},
         true,
         kAlt,
         "Die Tabelle wurde wiederhergestellt.",
         {"T.DBF.sich"}},
        {"the appended table cannot be brought to the disk",
         {"browser.sync:{dp}T.DBF"},
         false,
         kAlt,
         "Die Tabelle wurde wiederhergestellt.",
         {}},
        {"the appended memo cannot be brought to the disk",
         {"browser.sync:{memo}"},
         false,
         kAlt,
         "Die Tabelle wurde wiederhergestellt.",
         {}},
        {"a copy cannot be removed after the table is on the disk",
         {"browser.remove:{dp}T.DBF.sich"},
         false,
         kNeu,
         "blieb zurück",
         {"T.DBF.sich"}},
    };
    const QByteArray altTabelle = importstest::readAll(file);
    const QByteArray altMemo = importstest::readAll(memo);
    const QString memoName = QFileInfo(memo).fileName();
    const auto setzen = [&](QString s) {
        s.replace("{dp}", dp).replace("{memo}", memo).replace("{memoname}", memoName);
        return s;
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(QFile::remove(file) && QFile::remove(memo));
        for (const QString& k : kopien())
            QFile::remove(dp + k);
        importstest::writeAll(file, altTabelle);
        importstest::writeAll(memo, altMemo);
        toolstest::FaultEngine engine;
        engine.faults.failAppendFrom = f.appendFails;
        std::vector<std::string> fails;
        for (const std::string& s : f.fails)
            fails.push_back(lokal(setzen(QString::fromStdString(s))));
        leerenUndAnhaengen([&](std::string_view s) {
            return std::find(fails.begin(), fails.end(), s) != fails.end();
        });
        const QString log = ui->log().join("\n");
        EXPECT_TRUE(log.contains(f.box)) << log.toStdString();
        if (!f.table.isEmpty()) {
            EXPECT_EQ(column("NAME", file), f.table);
        }
        QStringList bleiben;
        for (const QString& b : f.bleiben)
            bleiben << setzen(b);
        EXPECT_EQ(kopien(), bleiben);
        if (f.bleiben.size() == 2) {
            // The copies hold the table as it was, and the box names them.
            EXPECT_EQ(importstest::readAll(file + ".sich"), altTabelle);
            EXPECT_EQ(importstest::readAll(memo + ".sich"), altMemo);
            EXPECT_TRUE(log.contains(QDir::toNativeSeparators(file + ".sich")))
                << log.toStdString();
            EXPECT_FALSE(log.contains("Die Tabelle wurde wiederhergestellt.")) << log.toStdString();
        }
    }
}

// The run's order on the disk: the copies are on the disk (each synced, renamed, its folder
// synced) before the engine changes the table, and the table and its memo are on the disk
// before their copies go.
TEST_F(BrowserCopies, TheCopiesAreOnTheDiskBeforeTheTableChangesAndTheTableBeforeTheyGo)
{
    std::vector<std::string> steps;
    leerenUndAnhaengen([&](std::string_view s) {
        steps.emplace_back(s);
        return false;
    });
    ASSERT_EQ(column("NAME", file), kNeu) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(kopien().isEmpty());
    const auto at = [&](const QString& step) {
        const auto it = std::find(steps.begin(), steps.end(), lokal(step));
        return it == steps.end() ? -1 : int(it - steps.begin());
    };
    const auto erste = [&](const std::function<bool(const std::string&)>& p) {
        const auto it = std::find_if(steps.begin(), steps.end(), p);
        return it == steps.end() ? -1 : int(it - steps.begin());
    };
    const int engine = erste([](const std::string& s) {
        return s.starts_with("pack") || s.starts_with("record.write") || s.starts_with("append.") ||
               s.starts_with("batch.");
    });
    ASSERT_GE(engine, 0);
    for (const QString& d : {file, memo}) {
        SCOPED_TRACE(d.toStdString());
        const QString tmp = QFileInfo(d).path() + "/~" + QFileInfo(d).fileName() + ".sich.tmp";
        const int sync = at("copy.sync:" + tmp);
        const int rename = at("copy.rename:" + d + ".sich");
        ASSERT_GE(sync, 0);
        ASSERT_GT(rename, sync);
        EXPECT_EQ(steps.at(size_t(rename) + 1), lokal("swap.sync:" + dp.chopped(1)));
        EXPECT_LT(rename + 1, engine);
        const int tableSync = at("browser.sync:" + d);
        ASSERT_GT(tableSync, engine);
        const int firstRemoval =
            erste([](const std::string& s) { return s.starts_with("browser.remove:"); });
        EXPECT_LT(tableSync, firstRemoval);
    }
}

// A run cut off by a power cut leaves the copies beside the table: the next opening of the
// table in the browser puts the table back as it was and removes them; copies that are not all
// there (the run was cut while it made them, before the table changed) just go.
TEST_F(BrowserCopies, ACutOffRunIsPutBackAtTheTablesNextOpening)
{
    const QByteArray altTabelle = importstest::readAll(file);
    const QByteArray altMemo = importstest::readAll(memo);
    for (const bool alle : {true, false}) {
        SCOPED_TRACE(alle ? "every copy there" : "the memo's copy missing");
        importstest::writeAll(file, altTabelle);
        importstest::writeAll(memo, altMemo);
        // The table as a cut left it: changed after the copies were made.
        {
            STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
            ui->replies = {ui::Reply::Yes, ui::Reply::No};
            ui->paths = {other};
            w.APPEND_DBF();
            w.close();
        }
        ASSERT_EQ(column("NAME", file), kAlt + kNeu);
        importstest::writeAll(file + ".sich", altTabelle);
        if (alle)
            importstest::writeAll(memo + ".sich", altMemo);
        ui->boxes.clear();
        {
            STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
            EXPECT_EQ(w.browser().rowCount(), alle ? 3 : 5);
            w.close();
        }
        const QString log = ui->log().join("\n");
        if (alle) {
            EXPECT_TRUE(ui->shown("Fehler", "wurde unterbrochen")) << log.toStdString();
            EXPECT_TRUE(ui->shown("Fehler", "Die Tabelle wurde wiederhergestellt."))
                << log.toStdString();
        } else {
            EXPECT_FALSE(ui->shown("Fehler")) << log.toStdString();
        }
        EXPECT_EQ(column("NAME", file), alle ? kAlt : kAlt + kNeu);
        EXPECT_EQ(importstest::readAll(memo) == altMemo, alle);
        EXPECT_TRUE(kopien().isEmpty());
    }
}

// The run under the rules a disk follows (disk_power_cut.h), cut by a power cut before any write
// that reached the folder, keeping any part of what no sync had brought there: the next opening
// in the browser finds the old table or the whole new one (the new one once the run said it was
// done), leaves no copy beside it, and a record appended after it through the engine's shared
// open is there with the others; the other xBase engine reads every record and note.
TEST_F(BrowserCopies, ACutAnywhereLeavesTheOldOrTheWholeNewTableAtTheNextOpening)
{
    disk_power_cut::DiskLog log;
    bool done = false;
    log.record(dp.chopped(1).toStdString(), 512, [&] {
        {
            Tabellenbrowser b(testsupport::context(), nullptr, file, false);
            done = b.appendDbf(other, true);
        }
        log.done();
    });
    ASSERT_TRUE(done) << ui->log().join("\n").toStdString();
    int refused = 0;
    const disk_power_cut::Sweep sweep =
        disk_power_cut::sweepCuts(log, [&](const disk_power_cut::State& cut) -> std::string {
            ui->boxes.clear();
            QStringList names;
            {
                Tabellenbrowser b(testsupport::context(), nullptr, file, false);
                if (!b.isOpen()) {
                    ++refused;
                    return log.reportedDone(0, cut) ? "refused after the run said it was done: " +
                                                          ui->log().join(" | ").toStdString()
                                                    : std::string();
                }
                for (int r = 0; r < b.rowCount(); ++r)
                    names << b.row(r).first().trimmed();
            }
            if (names != kAlt && names != kNeu)
                return "neither the old nor the whole new table: " + names.join(",").toStdString();
            if (log.reportedDone(0, cut) && names != kNeu)
                return "the old table after the run said it was done";
            if (!kopien().isEmpty())
                return "left beside the table: " + kopien().join(",").toStdString();
            // A later writer through the engine's shared open.
            {
                auto db = testsupport::context().engine().open(file, tables::Share::Shared);
                if (!db || !db->appendBlank() || !db->putStr("NAME", "Spaeter") || !db->flush())
                    return "the table takes no record after the opening";
                (void)db->unlockAll();
                EXPECT_TRUE(db->close());
            }
            Tabellenbrowser b(testsupport::context(), nullptr, file, true);
            if (b.rowCount() != names.size() + 1 ||
                b.row(b.rowCount() - 1).first().trimmed() != "Spaeter")
                return "the later record is not found after the others";
            if (!QFile::exists(QString::fromStdString(peer_engine::kPeerDir + "/check")))
                return {};
            std::string bericht;
            if (peer_engine::peerCheckTable(dp.chopped(1), "T.DBF", "DBFCDX", {}, bericht) != 0)
                return "the other engine's check: " + bericht;
            return {};
        });
    std::printf("[ browser empty-then-append ] power cuts %d (and %d the same), refused %d, "
                "wrong %d\n",
                sweep.states, sweep.same, refused, sweep.wrong);
    EXPECT_GT(sweep.states, 1);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
}

namespace
{

// A run of the empty-then-append going in another process: it holds the table alone and has
// made its copies (locked as a run that is going locks them), then appends a record and waits
// until it is killed. Ended on every exit path.
class RunInAnotherProcess
{
  public:
    RunInAnotherProcess(const QString& file, const QString& memo)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            xbase::Table t;
            xbase::Error err;
            tables::Leerungslauf lauf;
            xbase::FileStepFailure fehler;
            const bool ok =
                t.open(lokal(file), xbase::ShareMode::Exclusive, false, err) &&
                lauf.kopieren(file, &fehler) && lauf.kopieren(memo, &fehler) &&
                t.appendRecord([&](xbase::Error& e) { return t.putString("NAME", "Halb", e); },
                               err) &&
                t.flush(err);
            const char said = ok ? '1' : '0';
            (void)!::write(fds[1], &said, 1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char said = '0';
        started_ = pid_ > 0 && ::read(fds[0], &said, 1) == 1 && said == '1';
        ::close(fds[0]);
    }
    ~RunInAnotherProcess() { cutOff(); }
    bool started() const { return started_; }
    // The run's process dies (a power cut or a kill at the other workstation).
    void cutOff()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    bool started_ = false;
};

} // namespace

// While the empty-then-append holds the table, another window's opening says that the table is
// being emptied and refilled at another workstation, and names no copy to put back: in another
// process, and in another open of this one. A run that is really cut off (its process gone) is
// put back at the next opening, and where another program keeps the table open, its copies are
// named as the table as it was.
TEST_F(BrowserCopies, ARunThatIsGoingIsNotCalledCutOffOnlyARunThatWasCutOff)
{
    const QString laeuft = "wird gerade an einem anderen Arbeitsplatz geleert und neu gefüllt";
    const auto oeffnen = [&](QStringList& boxen) {
        ui->boxes.clear();
        bool offen = false;
        {
            STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
            offen = w.browser().isOpen();
            w.close();
        }
        boxen = ui->log();
        return offen;
    };
    const auto keineKopieGenannt = [](const QStringList& boxen) {
        return !boxen.join("\n").contains(".sich") && !boxen.join("\n").contains("unterbrochen");
    };
    QStringList boxen;
    {
        SCOPED_TRACE("the run going in another process, then cut off");
        RunInAnotherProcess lauf(file, memo);
        ASSERT_TRUE(lauf.started());
        EXPECT_FALSE(oeffnen(boxen));
        EXPECT_TRUE(boxen.join("\n").contains(laeuft)) << boxen.join("\n").toStdString();
        EXPECT_TRUE(keineKopieGenannt(boxen)) << boxen.join("\n").toStdString();
        std::printf("[ the box while the run goes ] %s\n", boxen.join(" | ").toUtf8().constData());
        EXPECT_EQ(kopien().size(), 2);
        lauf.cutOff();
        EXPECT_TRUE(oeffnen(boxen)) << boxen.join("\n").toStdString();
        EXPECT_TRUE(boxen.join("\n").contains("wurde unterbrochen"))
            << boxen.join("\n").toStdString();
        EXPECT_TRUE(boxen.join("\n").contains("Die Tabelle wurde wiederhergestellt."))
            << boxen.join("\n").toStdString();
        EXPECT_EQ(column("NAME", file), kAlt);
        EXPECT_TRUE(kopien().isEmpty());
    }
    {
        SCOPED_TRACE("the run going in this process, another window opening the table");
        boxen.clear();
        bool gesehen = false;
        bool offen = true;
        leerenUndAnhaengen([&](std::string_view s) {
            if (gesehen || !s.starts_with("browser.sync:"))
                return false;
            gesehen = true;
            const size_t vorher = ui->boxes.size();
            {
                Tabellenbrowser b(testsupport::context(), nullptr, file, false);
                offen = b.isOpen();
            }
            for (size_t k = vorher; k < ui->boxes.size(); ++k)
                boxen << ui->boxes[k].caption + "|" + ui->boxes[k].text;
            return false;
        });
        ASSERT_TRUE(gesehen);
        EXPECT_FALSE(offen);
        EXPECT_TRUE(boxen.join("\n").contains(laeuft)) << boxen.join("\n").toStdString();
        EXPECT_TRUE(keineKopieGenannt(boxen)) << boxen.join("\n").toStdString();
        EXPECT_EQ(column("NAME", file), kNeu) << ui->log().join("\n").toStdString();
        EXPECT_TRUE(kopien().isEmpty());
    }
    {
        SCOPED_TRACE("a run cut off while another program keeps the table open");
        const QByteArray jetzt = importstest::readAll(file);
        importstest::writeAll(file + ".sich", jetzt);
        importstest::writeAll(memo + ".sich", importstest::readAll(memo));
        xbase::Table anderes;
        xbase::Error err;
        ASSERT_TRUE(anderes.open(lokal(file), xbase::ShareMode::Shared, true, err)) << err.message;
        EXPECT_FALSE(oeffnen(boxen));
        EXPECT_TRUE(boxen.join("\n").contains("wurde unterbrochen"))
            << boxen.join("\n").toStdString();
        EXPECT_TRUE(boxen.join("\n").contains(QDir::toNativeSeparators(file + ".sich")))
            << boxen.join("\n").toStdString();
        EXPECT_TRUE(anderes.close(&err)) << err.message;
        for (const QString& k : kopien())
            QFile::remove(dp + k);
    }
}

// The put-back of a cut-off run renames the restored table over the one it holds and lets go of
// that one after: a workstation whose open found the old file before the rename and takes its
// lock after the release saves into the table under its name, not into the file the put-back
// let go of.
TEST_F(BrowserCopies, ASaveOpenedWhileThePutBackRenamesIsInTheTableUnderItsName)
{
    importstest::writeAll(file + ".sich", importstest::readAll(file));
    importstest::writeAll(memo + ".sich", importstest::readAll(memo));
    std::unique_ptr<tables::Db> gehalten =
        testsupport::context().engine().open(file, tables::Share::Exclusive);
    ASSERT_TRUE(gehalten);
    bool zurueck = false, gesehen = false;
    QString why, rest;
    std::unique_ptr<tables::Db> db;
    {
        Haken h([&](std::string_view s) {
            if (!gesehen && s.starts_with("open.mark:")) {
                gesehen = true;
                zurueck = tables::kopienZurueck(testsupport::context(), file, std::move(gehalten),
                                                why, rest);
            }
            return false;
        });
        db = testsupport::context().engine().open(file, tables::Share::Shared);
    }
    ASSERT_TRUE(gesehen);
    ASSERT_TRUE(zurueck) << why.toStdString();
    ASSERT_TRUE(db) << testsupport::context().engine().lastError().toStdString();
    ASSERT_TRUE(db->appendBlank() && db->putStr("NAME", "Mitglied") && db->flush())
        << db->lastError().toStdString();
    EXPECT_TRUE(db->unlockAll());
    EXPECT_TRUE(db->close()) << db->lastError().toStdString();
    EXPECT_EQ(column("NAME", file), kAlt + QStringList{"Mitglied"})
        << "a save reported done is in no table";
    EXPECT_TRUE(kopien().isEmpty());
}
