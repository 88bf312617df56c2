// A restore of a backup killed, or cut by a power cut, at each of its renames, then the whole start
// of the program: the start follows the restore's swap record before it lays anything down at the
// data folder's name and before it decides the login. It finds the data path from before the
// restore (or the restored one once the restore's renames were done), says which in a box, never
// calls the record damaged, never lays down a fresh installation's empty data path, and a user
// table with an administrator in the old data asks for the login.
#include "startup_fixture.h"

#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/admin/Sicherung.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "examdesk/shell/Login.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "platform/xbase/fault.h"

#include "../../platform/xbase/swap_power_cut.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using startuptest::StartupTest;

namespace
{

// The disk's copies and renames, with a step before each rename.
class StepFiles final : public edk::admin::FileOperations
{
  public:
    std::function<void()> vorUmbenennen;
    bool copy(const QString& from, const QString& to) const override { return disk.copy(from, to); }
    bool rename(const QString& from, const QString& to) const override
    {
        if (vorUmbenennen)
            vorUmbenennen();
        return disk.rename(from, to);
    }
    bool copyHashed(const QString& from, const QString& to, QByteArray& hash,
                    qint64& size) const override
    {
        return disk.copyHashed(from, to, hash, size);
    }
    edk::admin::DiskFiles disk;
};

class RestoreCutStart : public StartupTest
{
  protected:
    // The cases' folders: on a memory file system (the restore brings its folder to the disk
    // before its swap, the start its tables; what a cut leaves is laid down by the test).
    testsupport::TempDir speicher{testsupport::TempDir::Where::Memory};
    QString basis;  // the case's own folder, ending in '/'
    QString data;   // the data folder, ending in '/'
    QString backup; // the complete backup made of it
    StepFiles files;

    // A case of its own: its settings files and its user data folder in a folder of its own.
    void fall(const QString& name)
    {
        basis = speicher.file(name) + QLatin1Char('/');
        QDir().mkpath(basis);
        registry::setLocations(basis + QStringLiteral("user.ini"),
                               basis + QStringLiteral("machine.ini"));
        qputenv("XDG_DATA_HOME", (basis + QStringLiteral("userdata")).toLocal8Bit());
    }

    // The data path as each kind of start lays it down: the first start's own (no settings at
    // all) or the one an installer named; with `login`, its user table holds an administrator.
    // A complete backup of it is made, then a file is added that only the old data path holds.
    void anlegen(bool eigener, bool login)
    {
        if (eigener) {
            data = basis + QStringLiteral("userdata/KARNO/DATEN/");
        } else {
            data = basis + QStringLiteral("DATEN/");
            installed(data);
        }
        ASSERT_EQ(start(), 0) << boxes().toStdString();
        ASSERT_TRUE(QFileInfo::exists(data + QStringLiteral("PRUEFUNG.DBF")));
        edk::RunContext& context = testsupport::context();
        if (login) {
            tables::setDataPath(context, data);
            ASSERT_TRUE(context.engine().create(data + QStringLiteral("ZUGANG.DBF"),
                                                tables::DBSTRUC_ZUGANG(), true));
            const bool rechte[4] = {true, false, false, false};
            ASSERT_TRUE(edk::shell::zugang::saveUser(context, nullptr, 0, {},
                                                     QStringLiteral("chef"),
                                                     QStringLiteral("Geheim#1"), rechte));
            tables::DATABASECLOSE(context);
        }
        const QString sich = basis + QStringLiteral("Sicherung/");
        QDir().mkpath(sich);
        backup =
            sich +
            edk::admin::SICHERUNGSNAME(
                edk::admin::SICHERUNGSSTAMM(QDateTime(QDate(2024, 5, 2), QTime(10, 15, 30)), data),
                edk::admin::SicherungsModus::Komplett, {}) +
            QLatin1Char('/');
        {
            edk::startup::Composition composition(context);
            const edk::admin::SicherungsErgebnis s = edk::admin::SICHERUNG(
                context, composition.groups(), nullptr, data, backup,
                edk::admin::SicherungsModus::Komplett, {}, edk::admin::DiskFiles{});
            ASSERT_TRUE(s.ok) << s.problem.toStdString() << ": " << s.grund.toStdString();
        }
        startuptest::touch(data + QStringLiteral("nachher.txt"), "nach der Sicherung");
    }

    bool wiederherstellen()
    {
        return edk::admin::WIEDERHERSTELLUNG(testsupport::context(), nullptr, data, backup, {},
                                             false, {}, files)
            .ok;
    }

    QString ordner() const { return data.chopped(1); }
    QString neben() const { return QFileInfo(ordner()).path(); }
    // The names beside the data folder that belong to it or to a restore of it.
    static bool desDatenpfads(const std::string& name)
    {
        return QString::fromStdString(name).contains(QRegularExpression("^(~SW_|\\.)?DATEN"));
    }

    // The whole start on the data path as the cut left it, and what is wrong with it ("" when
    // nothing). `neu`: the restore's renames were done, so the restored data path stands.
    std::string naechsterStart(bool login, bool neu)
    {
        ui->boxes.clear();
        ui->dialogs.clear();
        const int ende = start(edk::shell::loginAtStart);
        const QString log = boxes();
        const std::string gesagt = " | boxes: " + log.toStdString();
        if (log.contains(QStringLiteral("beschädigt")))
            return "the start calls the restore's record damaged" + gesagt;
        if (log.contains(QStringLiteral("war leer")))
            return "the start laid down an empty data path" + gesagt;
        if (!QFileInfo::exists(data + QStringLiteral("PRUEFUNG.DBF")))
            return "no candidate table in the data path" + gesagt;
        if (login && !QFileInfo::exists(data + QStringLiteral("ZUGANG.DBF")))
            return "the old data path's user table is not in the data path" + gesagt;
        if (QFileInfo::exists(data + QStringLiteral("nachher.txt")) == neu)
            return std::string(neu ? "the old data path after the restore's renames"
                                   : "neither the old data path nor the restored one") +
                   gesagt;
        const bool gefragt =
            std::any_of(ui->dialogs.begin(), ui->dialogs.end(), [](const QString& titel) {
                return titel.startsWith(QStringLiteral("Zugangsdaten"));
            });
        if (login && (ende != 9 || !gefragt))
            return "no login asked (the start ended at " + std::to_string(ende) + ")" + gesagt;
        if (!login && ende != 0)
            return "the start ended at " + std::to_string(ende) + gesagt;
        for (const QString& rest : {QStringLiteral("/~SW_DATEN"), QStringLiteral("/.DATEN.alt")})
            if (QFileInfo::exists(neben() + rest))
                return "left beside the data path: " + rest.toStdString() + gesagt;
        return {};
    }
};

} // namespace

// The restore killed at each of its renames and record writes (and run to its end): the next
// start, with and without an administrator in the data path's user table, on the first start's
// own data path and on one an installer named.
TEST_F(RestoreCutStart, KilledAtEachStepOfItsSwapTheStartFollowsItsRecordFirst)
{
    for (const bool eigener : {true, false})
        for (const bool login : {false, true}) {
            SCOPED_TRACE(std::string(eigener ? "first start's own" : "installer's") + " data path" +
                         (login ? ", with login" : ""));
            fall(QString::number(eigener) + QString::number(login));
            anlegen(eigener, login);
            if (HasFatalFailure())
                return;
            const QString vorher = basis + QStringLiteral("vorher");
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {"-a", ordner(), vorher}), 0);
            bool durch = false;
            for (int n = 1; !durch; ++n) {
                SCOPED_TRACE("killed at step " + std::to_string(n));
                for (const QString& e : QDir(neben()).entryList(QDir::AllEntries | QDir::Hidden |
                                                                QDir::NoDotAndDotDot))
                    if (desDatenpfads(e.toStdString())) {
                        ASSERT_TRUE(edk::admin::baumEntfernen(neben() + QLatin1Char('/') + e));
                    }
                ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {"-a", vorher, ordner()}), 0);
                int schritte = 0, renames = 0;
                const pid_t pid = fork();
                if (pid == 0) {
                    const auto schritt = [&] {
                        if (++schritte == n)
                            ::raise(SIGKILL);
                    };
                    files.vorUmbenennen = [&] {
                        ++renames;
                        schritt();
                    };
                    xbase::setFaultHook([&](std::string_view step) {
                        if (step == "swap.record")
                            schritt();
                        return false;
                    });
                    _exit(wiederherstellen() ? 0 : 1);
                }
                int status = 0;
                ASSERT_EQ(waitpid(pid, &status, 0), pid);
                durch = WIFEXITED(status);
                ASSERT_TRUE(!durch || WEXITSTATUS(status) == 0);
                // Both renames made: the restored data path stands (the steps: its record, the
                // old folder's rename, the new folder's rename, its record of the done swap).
                EXPECT_EQ(naechsterStart(login, n >= 4), "");
                ASSERT_LT(n, 10) << "the restore never ran to its end";
            }
        }
}

// The restore recorded step by step and cut by a power cut at each of its renames, keeping any
// part of what no sync had brought to the disk: the next start finds the old data path and asks
// for the login that its user table asks for.
TEST_F(RestoreCutStart, CutByAPowerCutAtEachRenameTheStartFindsTheOldDataPath)
{
    for (const bool login : {false, true}) {
        SCOPED_TRACE(login ? "with login" : "without login");
        fall(QStringLiteral("strom") + QString::number(login));
        anlegen(false, login);
        if (HasFatalFailure())
            return;
        swap_power_cut::RecordedTreeRun aufnahme;
        files.vorUmbenennen = [&] { aufnahme.step("rename"); };
        ASSERT_TRUE(aufnahme.record(
            neben().toStdString(), desDatenpfads,
            [](std::string_view step) { return step.starts_with("swap."); },
            [&] { return wiederherstellen(); }));
        files.vorUmbenennen = {};
        int zustaende = 0;
        swap_power_cut::forEachTreePowerCut(
            aufnahme,
            [&](const std::string& was) {
                SCOPED_TRACE(was);
                ++zustaende;
                EXPECT_EQ(naechsterStart(login, false), "");
                return !HasFailure();
            },
            [&](size_t k) { return aufnahme.labels[k] == "rename"; });
        std::printf("[ power cuts at the renames ] %d states\n", zustaende);
        EXPECT_GT(zustaende, 2);
    }
}
