// The timed wait for another program: a program past its limit is killed and reported as not
// finished; one within the limit reports its exit code.
#include "platform/system/process.h"

#include <gtest/gtest.h>

TEST(ProcessTimeout, LimitKillsAndReports)
{
    const sys::ProcessResult slow =
        sys::runAndWait(QStringLiteral("sleep"), {QStringLiteral("30")}, QString(), 200);
    EXPECT_TRUE(slow.started);
    EXPECT_FALSE(slow.finished);
    EXPECT_FALSE(slow.ok());
    EXPECT_EQ(slow.error, QStringLiteral("timeout"));
    const sys::ProcessResult quick = sys::runAndWait(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, QString(), 10000);
    EXPECT_TRUE(quick.finished);
    EXPECT_EQ(quick.exitCode, 3);
    EXPECT_FALSE(sys::runAndWait(QStringLiteral("/nonexistent/prog"), {}, QString(), 1000).started);
}
