// The README's two commands, `tools/run` and `tools/test`, configure the build tree the same
// way, so that running one after the other does not reconfigure and rebuild everything. The
// scripts run in a copy of the tools folder with stand-ins for cmake, ctest and the helpers.
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{

// ASSERT_TRUE returns from this helper only, so after a failed open the calling test still carries
// on with the script missing.
void writeScript(const QString& path, const QByteArray& body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(BuildScripts, RunAndTestShareOneConfiguration)
{
    testsupport::TempDir dir;
    const QString tree = dir.file("tree");
    for (const char* name : {"build", "run", "test"}) {
        const QString to = tree + "/tools/" + name;
        // QFile::copy creates no folders, so the target folder must exist before the first copy.
        QDir().mkpath(tree + "/tools");
        ASSERT_TRUE(QFile::copy(QStringLiteral(EDK_SOURCE_DIR "/tools/") + name, to)) << name;
    }
    for (const char* helper : {"install-deps", "check-format", "test-cups", "fuzz"})
        writeScript(tree + "/tools/" + helper, "exit 0\n");
    writeScript(tree + "/build/examdesk/examdesk", "exit 0\n");
    writeScript(tree + "/build/tests/test_stand_in", "exit 0\n");
    const QString log = dir.file("cmake.log");
    // Each cmake call appends its arguments as one line, so a script that calls cmake several
    // times leaves all its calls in the log.
    writeScript(dir.file("bin/cmake"), ("echo \"$@\" >> '" + log + "'\n").toUtf8());
    writeScript(dir.file("bin/ctest"), "exit 0\n");

    auto configureLine = [&](const char* script) {
        QFile::remove(log);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A value set in the developer's shell must not decide the outcome; the scripts' own
        // default is under test.
        env.remove("EDK_WERROR");
        env.insert("PATH", dir.file("bin") + ":" + env.value("PATH"));
        p.setProcessEnvironment(env);
        p.start("bash", {tree + "/tools/" + script});
        EXPECT_TRUE(p.waitForFinished(30000)) << script;
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        EXPECT_EQ(p.exitCode(), 0) << script << p.readAllStandardError().toStdString();
        QFile f(log);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << script;
        // The option -S names the source folder and so marks a configuring call; the first such
        // line counts, and without one the result is empty.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.contains("-S "))
                return QString::fromUtf8(line);
        return QString();
    };
    const QString run = configureLine("run");
    const QString test = configureLine("test");
    // Two empty results would compare equal below.
    EXPECT_FALSE(run.isEmpty());
    EXPECT_EQ(run, test);
    EXPECT_TRUE(run.contains("-DEDK_WERROR=ON")) << run.toStdString();
}

} // namespace
