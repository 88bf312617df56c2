// Test helpers: a private home for the whole test process and temporary folders per test.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testsupport
{

// Points HOME, the XDG folders and TMPDIR at a fresh temporary folder (called once by the test
// main): every temporary folder of a test lies inside it, none of the machine's /tmp is read.
void isolateHome();

// A temporary folder that lives as long as the object; path() ends without a separator.
class TempDir
{
  public:
    // Where the folder lies: in the temp folder, or on a memory file system (a folder of its own
    // in /dev/shm when that is a tmpfs this process may write to, else the temp folder). A
    // power-cut sweep lays its tree down and runs the program's writes and syncs on it thousands
    // of times; it judges each state by its own model of the disk, not by what the disk's syncs
    // did, so on a memory file system it judges the same states without waiting for a disk.
    enum class Where { TempFolder, Memory };
    explicit TempDir(Where where = Where::TempFolder);
    QString path() const { return dir_.path(); }
    std::string str() const { return dir_.path().toStdString(); }
    // path + "/" + name
    QString file(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

  private:
    QTemporaryDir dir_;
};

// Runs a program with arguments; returns its exit code and fills `out` with stdout+stderr.
int runProgram(const QString& program, const QStringList& args, QString* out = nullptr,
               int timeoutMs = 120000);

// Starts `program` with `args` under a virtual X server of its own (xvfb-run, a random server
// number and the authority file in `home`, so that runs side by side do not race for one
// display), with HOME at `home`, the XDG folders unset but a private XDG_RUNTIME_DIR and TMPDIR
// under `home` (the programs' temp setting then lands in `home` too), and the variables of
// `extra` added. The run leads a process group of its own: xvfb-run, the X server and every
// program started under it. Returns false when xvfb-run is missing.
bool startUnderVirtualX(QProcess& run, const TempDir& home, const QString& program,
                        const QStringList& args = {},
                        const QProcessEnvironment& extra = QProcessEnvironment());

// Ends the process group of a run of startUnderVirtualX when it goes out of scope (TERM, then
// KILL after a short wait), on every exit path of a test, a failed assertion included: no X
// server and no program is left behind, also when xvfb-run itself has ended. Made right after
// the start (it keeps the group's number).
class EndsProcessGroup
{
  public:
    explicit EndsProcessGroup(QProcess& run) : run_(run), group_(run.processId()) {}
    ~EndsProcessGroup();
    EndsProcessGroup(const EndsProcessGroup&) = delete;
    EndsProcessGroup& operator=(const EndsProcessGroup&) = delete;

  private:
    QProcess& run_;
    qint64 group_;
};

// A forked child of a test, killed and reaped when this goes out of scope (on every exit path,
// a failed assertion included); the pipe ends handed in are closed with it.
class EndsChild
{
  public:
    explicit EndsChild(pid_t pid, std::initializer_list<int> fds = {}) : pid_(pid), fds_(fds) {}
    ~EndsChild();
    EndsChild(const EndsChild&) = delete;
    EndsChild& operator=(const EndsChild&) = delete;

  private:
    pid_t pid_;
    std::vector<int> fds_;
};

// Debian's own Python, where python3-dbfread and python3-dbf live.
QString systemPython();

// Frees an open that waits on the pipe (FIFO) at `path`: when the code it guards still runs after
// `afterMs`, it opens and closes both ends of the pipe now and then, until it goes out of scope,
// which lets an open waiting for the other end return. fired() tells whether it had to: a test
// that put a pipe where a file was expects it not to have fired, so that code that waits on the
// pipe fails the test instead of holding it.
class PipeWatchdog
{
  public:
    explicit PipeWatchdog(std::string path, int afterMs = 3000);
    ~PipeWatchdog();
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;
    bool fired() const { return fired_; }

  private:
    std::string path_;
    std::atomic<bool> stop_{false}, fired_{false};
    std::thread thread_;
};

} // namespace testsupport
