// The registry of running main windows and the single-instance claim, within one process and
// across processes started at the same moment.
#include "platform/system/instance.h"
#include "support/temp_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

using sys::MainWindowRegistration;

namespace {

const QStringList kSearch = {QStringLiteral("Zivavevedezariz OZ21 Udev 1+2 * Version"),
                             QStringLiteral("Vizozazu-Varav IV21 * Version")};

QStringList captions()
{
    QStringList out;
    for (const auto& w : sys::topLevelWindows())
        out << w.caption;
    return out;
}

// Starts `n` helpers that claim at the same moment. A helper that passes holds its registration
// until every other one has ended, however late the system let it start; returns the exit codes.
std::vector<int> raceHelpers(int n)
{
    const qint64 go = QDateTime::currentMSecsSinceEpoch() + 300;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(EDK_INSTANCE_HELPER), {QString::number(go), QStringLiteral("-1")});
        procs.push_back(std::move(p));
    }
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 20000;
    auto running = [&] {
        return std::count_if(procs.begin(), procs.end(), [](const auto& p) {
            return p->state() != QProcess::NotRunning;
        });
    };
    while (running() > 1 && QDateTime::currentMSecsSinceEpoch() < deadline)
        for (auto& p : procs)
            p->waitForFinished(20);
    std::vector<int> codes;
    for (auto& p : procs) {
        p->closeWriteChannel();
        if (p->state() != QProcess::NotRunning && !p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished();
            codes.push_back(-1);
        } else {
            codes.push_back(p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2);
        }
    }
    return codes;
}

} // namespace

TEST(MainWindowList, RegistersListsRenamesAndForgets)
{
    ASSERT_FALSE(sys::windowRegistryFolder().isEmpty());
    EXPECT_EQ(QFile::permissions(sys::windowRegistryFolder()) & (QFile::ReadOther | QFile::ReadGroup),
              0);
    {
        auto a = MainWindowRegistration::add("Vizozazu-Varav IV21 * Version 23/11/20");
        auto b = MainWindowRegistration::add("Ein anderes Programm");
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->handle(), 0);
        EXPECT_NE(a->handle(), b->handle());
        EXPECT_EQ(captions(), QStringList({"Vizozazu-Varav IV21 * Version 23/11/20",
                                           "Ein anderes Programm"}));
        a->setCaption("Vizozazu-Varav IV21 * Version 24/01/01");
        EXPECT_EQ(captions().first(), "Vizozazu-Varav IV21 * Version 24/01/01");
        const auto list = sys::topLevelWindows();
        EXPECT_EQ(list.front().handle, a->handle());
    }
    EXPECT_TRUE(captions().isEmpty());
}

TEST(MainWindowList, StaleEntriesOfEndedProgramsAreDropped)
{
    // A file nobody holds locked, as a crashed program leaves it.
    const QString stale =
        sys::windowRegistryFolder() + "/00000000000000000001-999999-1.win";
    QFile f(stale);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Zivavevedezariz OZ21 Udev 1+2 * Version 23/11/20");
    f.close();
    EXPECT_TRUE(captions().isEmpty());
    EXPECT_FALSE(QFile::exists(stale));
    auto claim = MainWindowRegistration::claim(kSearch, kSearch[0]);
    EXPECT_TRUE(claim.registered);
}

TEST(MainWindowList, ClaimMatchesCaptionsExactly)
{
    struct Case {
        const char* other;
        bool refused;
    };
    const Case cases[] = {
        {"Vizozazu-Varav IV21 * Version 23/11/20", true},
        {"Browser - Zivavevedezariz OZ21 Udev 1+2 * Version - Suche", true},
        {"zivavevedezariz oz21 udev 1+2 * version", false},
        {"Zivavevedezariz OZ21 Udev 1+2 Version 23/11/20", false},
        {"", false},
    };
    for (const Case& c : cases) {
        auto other = MainWindowRegistration::add(c.other);
        ASSERT_TRUE(other);
        auto claim = MainWindowRegistration::claim(kSearch, kSearch[0]);
        EXPECT_EQ(!claim.registered, c.refused) << c.other;
        EXPECT_EQ(claim.windows.size(), 1u);
        claim.registered.reset();
        // A window of the caller's own is left out of the test when asked to.
        auto again = MainWindowRegistration::claim(kSearch, kSearch[0], {other->handle()});
        EXPECT_TRUE(again.registered) << c.other;
    }
}

TEST(MainWindowList, OfProgramsStartedTogetherExactlyOneRuns)
{
    for (int round = 0; round < 4; ++round) {
        const std::vector<int> codes = raceHelpers(3);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1) << "round " << round;
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 3), 2)
            << "round " << round << ": " << ::testing::PrintToString(codes);
    }
    // Once the running one has ended, the next start passes.
    const std::vector<int> codes = raceHelpers(1);
    EXPECT_EQ(codes, std::vector<int>{0});
}

TEST(MainWindowList, AKilledProgramDoesNotBlockTheNextStart)
{
    QProcess p;
    p.start(QStringLiteral(EDK_INSTANCE_HELPER),
            {QString::number(QDateTime::currentMSecsSinceEpoch()), QStringLiteral("60000")});
    ASSERT_TRUE(p.waitForReadyRead(10000));
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), "RUN");
    EXPECT_FALSE(MainWindowRegistration::claim(kSearch, kSearch[0]).registered);
    p.kill();
    p.waitForFinished(5000);
    EXPECT_TRUE(MainWindowRegistration::claim(kSearch, kSearch[0]).registered);
}
