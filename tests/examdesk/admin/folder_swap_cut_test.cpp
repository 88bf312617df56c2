// The runs that replace a whole folder (a restore, a backup into the folder of an older one) cut
// off at each of their steps: by a failing step (and its failing undo), by a power cut that keeps
// any part of what they had not brought to the disk, or, for the restore, by a kill after which
// another xBase program writes to its table in the data path. The next run finds the old folder or
// the whole new one, never a mix and never none, keeps what the other program wrote, and leaves
// nothing of a run it knows of.
#include "admin_fixture.h"
#include "common/tables/Datenpfad.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "platform/xbase/fault.h"

#include "../../platform/xbase/peer_engine.h"
#include "../../platform/xbase/swap_power_cut.h"

#include <QRegularExpression>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace edk::admin;

namespace
{

class FolderSwapCut : public admintest::WithBackup
{
  protected:
    // The sweeps lay the data path down and run a restore or backup on it for every state: on a
    // memory file system (the states and what each is judged by stay the same).
    FolderSwapCut() : WithBackup(testsupport::TempDir::Where::Memory) {}

    WiederherstellungsErgebnis wiederherstellen()
    {
        return WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, backup, {}, false, {}, files);
    }
    // The next start's check of the data path, with whatever it said.
    bool naechsterStart()
    {
        ui->boxes.clear();
        const bool ok = tables::PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF");
        tables::DATABASECLOSE(testsupport::context());
        return ok;
    }
    // The names beside the data path that belong to it or to a run on it.
    static bool desDatenpfads(const std::string& name)
    {
        return QString::fromStdString(name).contains(QRegularExpression("^(~SW_|\\.)?DATEN"));
    }
    // Nothing of a run on `ordner` stays beside it after the next run: neither its record nor its
    // hidden folders (the start removes the folder of a restore cut off before its record, the
    // next backup the hidden copy of a cut-off backup).
    static void nichtsLiegenGeblieben(const QString& ordner)
    {
        const QFileInfo fi(ohneSlash(ordner));
        const QStringList neben = eintraege(fi.path()).filter(
            QRegularExpression("^(~SW_|\\.)" + QRegularExpression::escape(fi.fileName())));
        EXPECT_TRUE(neben.isEmpty()) << neben.join(' ').toStdString();
    }
    // A copy of `ordner` as it stands, under `name` in the test's folder.
    QString kopie(const QString& ordner, const QString& name)
    {
        const QString to = root.path() + QLatin1Char('/') + name;
        EXPECT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), ohneSlash(ordner), to}), 0);
        return to;
    }
    static QString ohneSlash(const QString& ordner)
    {
        return ordner.endsWith(QLatin1Char('/')) ? ordner.chopped(1) : ordner;
    }

    // Records `lauf`, a run that swaps `ordner` (in `top`, whose names `namen` are the run's),
    // and lays down every disk a power cut after any of its steps can leave; after `danach`
    // (the next run, which follows a cut-off one), `ordner` is as `vorher` holds it or as the
    // run left it, and after the run said it was done, as the run left it.
    void stromausfaelle(const std::string& top,
                        const std::function<bool(const std::string&)>& namen, const QString& ordner,
                        const std::function<bool()>& lauf, const std::function<bool()>& danach,
                        const QString& vorher)
    {
        swap_power_cut::RecordedTreeRun aufnahme;
        files.renameWith = [&](const QString& a, const QString& b) {
            aufnahme.step("rename");
            return savedRename(a, b);
        };
        ASSERT_TRUE(aufnahme.record(
            top, namen, [](std::string_view step) { return step.starts_with("swap."); }, lauf));
        files.renameWith = {};
        ASSERT_TRUE(danach());
        const QString nachher = kopie(ordner, QStringLiteral("nachher"));
        ASSERT_FALSE(gleich(vorher, nachher));

        int neu = 0;
        const int zustaende =
            swap_power_cut::forEachTreePowerCut(aufnahme, [&](const std::string& was) {
                SCOPED_TRACE(was);
                EXPECT_TRUE(danach()) << ui->log().join("\n").toStdString();
                const bool alt = gleich(vorher, ordner), ganz = gleich(nachher, ordner);
                EXPECT_TRUE(alt || ganz);
                // A cut after the run said it was done keeps what it made.
                EXPECT_TRUE(ganz || was.find("(end)") == std::string::npos);
                neu += ganz;
                nichtsLiegenGeblieben(ordner);
                return !HasFailure();
            });
        std::printf("[ power cuts ] %d states, %d of them the whole new folder\n", zustaende, neu);
        EXPECT_GT(neu, 0);
        EXPECT_GT(zustaende, neu);
        ASSERT_TRUE(baumEntfernen(nachher));
    }
    // Runs `lauf` (which swaps `ordner`, in `vorher`'s state when it starts) once with each of
    // its swap steps and renames failing, and once more with every rename after a failed one
    // failing too (its undo). A run that reports success leaves `ordner` as `nachher` holds it;
    // one that fails says why and leaves it as `vorher` holds it, once the next run `danach`
    // has followed what it left; nothing of a run with a record stays.
    void fehlschlaege(const QString& ordner, const std::function<bool(QString&)>& lauf,
                      const std::function<bool()>& danach, const std::function<void()>& anfang,
                      const QString& vorher, const QString& nachher)
    {
        int runs = 0;
        for (const bool undoFails : {false, true})
            for (int n = 1;; ++n) {
                ++runs;
                SCOPED_TRACE("step " + std::to_string(n) + (undoFails ? ", undo failing" : ""));
                anfang();
                int schritte = 0;
                bool gescheitert = false;
                const auto scheitert = [&] {
                    if (++schritte == n)
                        gescheitert = true;
                    return schritte == n;
                };
                files.renameWith = [&](const QString& a, const QString& b) {
                    if (scheitert() || (undoFails && gescheitert))
                        return false;
                    return savedRename(a, b);
                };
                xbase::setFaultHook([&](std::string_view step) {
                    return step.starts_with("swap.") && scheitert();
                });
                QString grund;
                const bool ok = lauf(grund);
                xbase::setFaultHook({});
                files.renameWith = {};
                EXPECT_TRUE(ok || !grund.isEmpty());
                EXPECT_TRUE(danach()) << ui->log().join("\n").toStdString();
                EXPECT_TRUE(gleich(ok ? nachher : vorher, ordner)) << grund.toStdString();
                nichtsLiegenGeblieben(ordner);
                if (!gescheitert || HasFailure())
                    break;
            }
        std::printf("[ failing steps ] %d runs\n", runs);
    }
    // Puts the data path back as `copy` holds it and removes every trace of a run beside it.
    void zurueck(const QString& copy)
    {
        for (const QString& name : eintraege(root.path()))
            if (desDatenpfads(name.toStdString())) {
                ASSERT_TRUE(baumEntfernen(root.path() + QLatin1Char('/') + name));
            }
        ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), copy, dp}), 0);
    }
};

TEST_F(FolderSwapCut, APowerCutAfterAnyStepOfARestoreLeavesTheOldOrTheWholeRestoredDataPath)
{
    schreibe(dp + QStringLiteral("spaeter.txt"), "nach der Sicherung");
    kandidaten({{"Neu, Nina", "N9", "2024SO", ""}});
    const QString vorher = kopie(dp, QStringLiteral("vorher"));
    stromausfaelle(
        root.str(), desDatenpfads, dp, [&] { return wiederherstellen().ok; },
        [&] { return naechsterStart(); }, vorher);
    zurueck(vorher);
}

// A backup into the folder of an older one: the next backup into the backup path (which
// follows every record of a cut off one) leaves the older backup or the whole new one.
TEST_F(FolderSwapCut, APowerCutAfterAnyStepOfABackupLeavesTheOlderOrTheWholeNewBackup)
{
    const QString name = QFileInfo(backup.chopped(1)).fileName();
    const QString vorher = kopie(backup, QStringLiteral("vorher"));
    kandidaten({{"Neu, Nina", "N9", "2024SO", ""}});
    QString ordner, naechster;
    stromausfaelle(
        sich.chopped(1).toStdString(),
        [&](const std::string& n) { return QString::fromStdString(n).contains(name); }, backup,
        [&] { return sichern(SicherungsModus::Komplett, &ordner).ok; },
        [&] {
            const bool ok = sichern(SicherungsModus::Komplett, &naechster, "danach").ok;
            return baumEntfernen(naechster) && ok;
        },
        vorher);
}

// Each step of a restore and of a backup into an older backup's folder failing, and the undo of
// a failed rename failing as well: reported as failed with its reason and nothing changed, or
// reported as done with everything done.
TEST_F(FolderSwapCut, AFailingStepOrUndoIsReportedAndChangesNothing)
{
    schreibe(dp + QStringLiteral("spaeter.txt"), "nach der Sicherung");
    const QString vorher = kopie(dp, QStringLiteral("vorher"));
    ASSERT_TRUE(wiederherstellen().ok);
    const QString nachher = kopie(dp, QStringLiteral("nachher"));
    ASSERT_FALSE(gleich(vorher, nachher));
    fehlschlaege(
        dp,
        [&](QString& grund) {
            const WiederherstellungsErgebnis r = wiederherstellen();
            grund = r.grund;
            return r.ok;
        },
        [&] { return naechsterStart(); }, [&] { zurueck(vorher); }, vorher, nachher);
    zurueck(vorher);

    const QString aelter = kopie(backup, QStringLiteral("aelter"));
    QString ordner, naechster;
    kandidaten({{"Neu, Nina", "N9", "2024SO", ""}});
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &ordner).ok);
    const QString neuere = kopie(backup, QStringLiteral("neuere"));
    ASSERT_FALSE(gleich(aelter, neuere));
    fehlschlaege(
        backup,
        [&](QString& grund) {
            const SicherungsErgebnis r = sichern(SicherungsModus::Komplett, &ordner);
            grund = r.grund;
            return r.ok;
        },
        [&] {
            const bool ok = sichern(SicherungsModus::Komplett, &naechster, "danach").ok;
            return baumEntfernen(naechster) && ok;
        },
        [&] {
            ASSERT_TRUE(baumEntfernen(backup));
            ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), aelter, ohneSlash(backup)}),
                      0);
        },
        aelter, neuere);
}

// Another program's table in the data path (LOAD, three records in the backup, five more when
// the restore runs): a restore killed at any of its steps, after which the other program appends
// wherever a data path stands. The next start keeps those records in the data path it keeps, and
// every index of the table agrees in the other program's check.
TEST_F(FolderSwapCut, KilledAtAnyStepThenAnotherProgramWritesItsRecordsStay)
{
    using namespace peer_engine;
    if (!QFile::exists(QString::fromStdString(kPeerDir + "/hload")))
        GTEST_SKIP() << "no independent xBase engine at " << kPeerDir;
    constexpr int kGesichert = 3, kDanach = 5, kNachAbbruch = 6;
    const auto saetze = [&](const Format& format, std::string& bericht) {
        bericht.clear();
        if (peerCheck(dp.toStdString(), format.driver, bericht) != 0)
            return -1;
        const QRegularExpressionMatch m =
            QRegularExpression("records\\s+(\\d+)").match(QString::fromStdString(bericht));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    for (const Format& format : kPeerFormats) {
        SCOPED_TRACE(format.label);
        std::string bericht;
        int code = 0;
        table_test::runCapture(QString::fromStdString(kPeerDir + "/hmk"),
                               {dp, QString::fromLatin1(format.driver)}, code);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(peerAppend(dp.toStdString(), format.driver, kGesichert, bericht), 0) << bericht;
        ASSERT_TRUE(
            sichern(SicherungsModus::Komplett, &backup, QString::fromLatin1(format.driver)).ok);
        ASSERT_EQ(peerAppend(dp.toStdString(), format.driver, kDanach, bericht), 0) << bericht;
        schreibe(dp + QStringLiteral("spaeter.txt"), "nach der Sicherung");
        const QString vorher = kopie(dp, QStringLiteral("vorher"));
        ASSERT_TRUE(wiederherstellen().ok);
        ASSERT_TRUE(naechsterStart());
        const QString nachher = kopie(dp, QStringLiteral("nachher"));
        const QStringList fremde{QStringLiteral("load.*"), QStringLiteral("l[wni].*")};

        bool durch = false;
        for (int n = 1; !durch; ++n) {
            SCOPED_TRACE("killed at step " + std::to_string(n));
            zurueck(vorher);
            const pid_t pid = fork();
            if (pid == 0) {
                std::atomic<int> schritte = 0;
                files.renameWith = [&](const QString& a, const QString& b) {
                    if (++schritte == n)
                        ::raise(SIGKILL);
                    return savedRename(a, b);
                };
                xbase::setFaultHook([&](std::string_view step) {
                    if (step.starts_with("swap.") && ++schritte == n)
                        ::raise(SIGKILL);
                    return false;
                });
                _exit(wiederherstellen().ok ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            durch = WIFEXITED(status);
            EXPECT_TRUE(!durch || WEXITSTATUS(status) == 0);
            // The other program finds the table wherever a data path stands.
            const bool geschrieben = QFileInfo::exists(dp + QStringLiteral("load.dbf"));
            if (geschrieben) {
                EXPECT_EQ(peerAppend(dp.toStdString(), format.driver, kNachAbbruch, bericht), 0)
                    << bericht;
            }
            EXPECT_TRUE(naechsterStart()) << ui->log().join("\n").toStdString();
            const bool alt = gleich(vorher, dp, fremde), ganz = gleich(nachher, dp, fremde);
            EXPECT_TRUE(alt != ganz);
            EXPECT_EQ(saetze(format, bericht),
                      kGesichert + (alt ? kDanach : 0) + (geschrieben ? kNachAbbruch : 0))
                << bericht;
            nichtsLiegenGeblieben(dp);
            ASSERT_LT(n, 400) << "the restore never ran to its end";
        }
        zurueck(vorher);
        for (const QString& copy : {vorher, nachher})
            ASSERT_TRUE(baumEntfernen(copy));
        for (const QString& name :
             QDir(dp).entryList(fremde + QStringList{QStringLiteral("spaeter.txt")}, QDir::Files))
            QFile::remove(dp + name);
    }
}

} // namespace
