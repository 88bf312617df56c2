// The independent xBase engine (../shared/xbase-peer) as the tests run it: its programs started
// with their output into a file and ended on every way out of a test, and its table made in a
// test's folder.
#pragma once

#include "table_test_util.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace peer_engine
{

using table_test::fileBytes;
using table_test::runCapture;

// Beside the source tree, as CI lays it down; XBASE_PEER_DIR names it where it lies elsewhere.
inline const std::string kPeerDir = std::getenv("XBASE_PEER_DIR") ? std::getenv("XBASE_PEER_DIR")
                                                                  : EDK_SOURCE_DIR
                                        "/../shared/xbase-peer";

// The processes of one round: ended (KILL) and reaped on every way out of the test.
class Crew
{
  public:
    Crew() = default;
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    ~Crew()
    {
        for (auto& [pid, status] : members_)
            if (status == kRunning) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
    }
    void add(pid_t pid)
    {
        if (pid > 0)
            members_[pid] = kRunning;
    }
    // Waits for every member until `deadline`; false when one still runs then.
    bool waitAll(std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            bool running = false;
            for (auto& [pid, status] : members_) {
                if (status != kRunning)
                    continue;
                int st = 0;
                if (::waitpid(pid, &st, WNOHANG) == pid)
                    status = WIFEXITED(st) ? WEXITSTATUS(st) : 256;
                else
                    running = true;
            }
            if (!running)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Exit status (256: killed by a signal, kRunning: still running).
    int status(pid_t pid) const { return members_.at(pid); }
    static constexpr int kRunning = -1;

  private:
    std::map<pid_t, int> members_;
};

// Starts a program of the peer with its output into `out`; the pid, or -1.
inline pid_t startPeer(const std::string& program, const std::vector<std::string>& args,
                       const std::string& out)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

inline std::string readText(const std::string& path)
{
    return fileBytes(QString::fromStdString(path)).toStdString();
}

// Runs one writer of the other engine (writer 1) that appends `records` records to the LOAD
// table in `folder`: its exit status (0: every append went through; -1: it did not run or
// hung), its output in `report`.
inline int peerAppend(const std::string& folder, const char* driver, int records,
                      std::string& report)
{
    Crew crew;
    const std::string out = folder + "/hload.out";
    const pid_t w =
        startPeer(kPeerDir + "/hload", {folder, driver, "1", std::to_string(records)}, out);
    if (w <= 0)
        return -1;
    crew.add(w);
    if (!crew.waitAll(std::chrono::steady_clock::now() + std::chrono::seconds(600)))
        return -1;
    report = readText(out);
    QFile::remove(QString::fromStdString(out));
    return crew.status(w);
}

// Runs the other engine's check of the LOAD table and its index files `indexes` (its three
// unless named) in `folder`: its exit status (0: every record, note and key as it should be; -1:
// it did not run or hung), its report in `report`.
inline int peerCheck(const std::string& folder, const char* driver, std::string& report,
                     const std::vector<std::string>& indexes = {"lw", "ln", "li"})
{
    Crew crew;
    const std::string out = folder + "/check.out";
    std::vector<std::string> args{folder, "load", driver};
    args.insert(args.end(), indexes.begin(), indexes.end());
    const pid_t c = startPeer(kPeerDir + "/check", args, out);
    if (c <= 0)
        return -1;
    crew.add(c);
    if (!crew.waitAll(std::chrono::steady_clock::now() + std::chrono::seconds(120)))
        return -1;
    report = readText(out);
    QFile::remove(QString::fromStdString(out));
    return crew.status(c);
}

// Runs the other engine's check of the table `table` (a file name) in `folder` with the index
// files `indexes` (file names in the folder): its exit status (0: every record, note and key as
// it should be), its report and what it wrote to its error output in `report`. The other engine
// opens the table's memo file and its structural index by the table's name with their endings in
// small letters: those names lead to the files this program names in capitals, for the check
// alone.
inline int peerCheckTable(const QString& folder, const QString& table, const char* driver,
                          const QStringList& indexes, std::string& report)
{
    const QString base = QFileInfo(table).completeBaseName();
    QStringList links;
    for (const char* ending : {".FPT", ".DBT", ".CDX"}) {
        const QString own = base + QLatin1String(ending);
        const QString small = base + QString::fromLatin1(ending).toLower();
        if (QFile::exists(folder + "/" + own) && QFile::link(own, folder + "/" + small))
            links << folder + "/" + small;
    }
    int code = 0;
    QString errors;
    const QByteArray out = runCapture(
        QString::fromStdString(kPeerDir + "/check"),
        QStringList{folder, table, QString::fromLatin1(driver)} + indexes, code, &errors);
    for (const QString& l : links)
        QFile::remove(l);
    report = out.toStdString() + errors.toStdString();
    return code;
}

// The records this engine writes into the LOAD table beside the other engine's: "Eigener 8-i",
// each with a note of its own, every third one marked as deleted.
inline std::string ownName(int i)
{
    return "Eigener 8-" + std::to_string(i);
}
inline std::string ownNote(const std::string& name)
{
    return "Notiz von " + name + "\r\nzweite Zeile";
}
inline bool appendOwnRecords(xbase::Table& t, int records, xbase::Error& err)
{
    for (int i = 0; i < records; ++i)
        if (!t.appendBlank(err) || !t.putString("W", "8", err) || !t.putDouble("I", i, err) ||
            !t.putString("NAME", ownName(i), err) ||
            !t.putString("NOTIZ", ownNote(ownName(i)), err) || (i % 3 == 1 && !t.deleteRecord(err)))
            return false;
    return true;
}

// The records of the LOAD table that are not marked as deleted, as "name|note".
inline std::multiset<std::string> keptRecords(xbase::Table& t)
{
    std::multiset<std::string> out;
    xbase::Error err;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        EXPECT_TRUE(t.go(r, &err)) << err.message;
        if (t.deleted())
            continue;
        std::string name = t.getString("NAME");
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        std::string note;
        EXPECT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), note, err)) << err.message;
        out.insert(name + "|" + note);
    }
    return out;
}

// What keptRecords finds after appendOwnRecords(`own`) and, when `peer` > 0, the other
// engine's writer 1 appending `peer` records.
inline std::multiset<std::string> recordsWritten(int own, int peer)
{
    std::multiset<std::string> out;
    for (int i = 0; i < own; ++i)
        if (i % 3 != 1)
            out.insert(ownName(i) + "|" + ownNote(ownName(i)));
    for (int i = 0; i < peer; ++i)
        out.insert(std::string(i % 7 == 3 ? "Zaenker 1-" : "Pruefling 1-") + std::to_string(i) +
                   "|" + (i % 5 == 0 ? std::string(size_t(i % 700), 'n') : std::string()));
    return out;
}

inline constexpr const char* kIndexNames[] = {"LW", "LN", "LI"};

struct Format {
    const char* label;
    const char* driver;
    const char* indexExt;
    const char* memoExt;
};

// Its two drivers.
inline const Format kPeerFormats[] = {{"CDX/FPT", "DBFCDX", ".CDX", ".FPT"},
                                      {"NTX/DBT", "DBFNTX", ".NTX", ".DBT"}};

// A case of a test run with each of the other engine's formats.
template <class Case> struct FormatCase {
    Format format;
    Case c;
};
template <class Case, size_t N> std::vector<FormatCase<Case>> eachFormat(const Case (&cases)[N])
{
    std::vector<FormatCase<Case>> out;
    for (const Format& f : kPeerFormats)
        for (const Case& c : cases)
            out.push_back({f, c});
    return out;
}

// Makes the other engine's table in `folder` (emptied first) and, with `upperLinks`, the
// upper-case names this engine opens as links to its files; false when it could not.
inline bool makePeerTable(const testsupport::TempDir& dir, const Format& format,
                          bool upperLinks = true)
{
    for (const auto& f : QDir(dir.path()).entryList(QDir::Files | QDir::System))
        QFile::remove(dir.file(f));
    int code = 0;
    runCapture(QString::fromStdString(kPeerDir + "/hmk"),
               {dir.path(), QString::fromLatin1(format.driver)}, code);
    if (code != 0)
        return false;
    if (!upperLinks)
        return true;
    std::vector<std::string> upper = {"LOAD.DBF", std::string("LOAD") + format.memoExt};
    for (const char* n : kIndexNames)
        upper.push_back(std::string(n) + format.indexExt);
    for (const auto& up : upper) {
        const std::string low = QString::fromStdString(up).toLower().toStdString();
        if (::symlink(low.c_str(), (dir.str() + "/" + up).c_str()) != 0)
            return false;
    }
    return true;
}

// The number of the other engine's writer's system call fcntl (counted from its start, as strace
// counts it with `when`) that takes the first index file's lock for the keys of its first
// appended record: the first write lock on another file than the table and its memo file
// (locked at its first byte) after the table's append lock. Found in a run of `hload` traced on a
// copy of the files in `folder`; 0 when strace or the trace is missing.
inline int keyLockCall(const std::string& folder, const char* driver)
{
    testsupport::TempDir copy;
    for (const auto& f :
         QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files | QDir::NoSymLinks))
        if (!QFile::copy(f.absoluteFilePath(), copy.file(f.fileName().toLower())))
            return 0;
    const QString trace = copy.file("trace.txt");
    int code = 0;
    runCapture("strace",
               {"-e", "trace=fcntl", "-o", trace, QString::fromStdString(kPeerDir + "/hload"),
                copy.path(), driver, "9", "1"},
               code);
    if (code != 0)
        return 0;
    const QStringList lines = QString::fromLatin1(fileBytes(trace)).split('\n');
    int n = 0;
    QString table;
    for (const QString& l : lines) {
        if (!l.startsWith("fcntl("))
            continue;
        ++n;
        const QString fd = l.mid(6, l.indexOf(',') - 6);
        if (!l.contains("F_WRLCK"))
            continue;
        if (table.isEmpty())
            table = fd;                                    // the append lock comes first
        else if (fd != table && !l.contains("l_start=0,")) // not the memo file's lock
            return n;
    }
    return 0;
}

// The record count in the header of the table at `path`, as another program reads it; 0 when
// it cannot be read.
inline uint32_t headerCount(const std::string& path)
{
    unsigned char b[8] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && ::pread(fd, b, sizeof b, 0) == ssize_t(sizeof b);
    if (fd >= 0)
        ::close(fd);
    return read ? uint32_t(b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24) : 0u;
}

// Starts the other engine's writer 9, appending one record to the LOAD table in `folder`, under
// strace, which delays its system call `call` (keyLockCall: its lock of the first index file) by
// 1.5 s, and waits until it has appended: it is then held between its record (under its record
// lock) and its keys. Its pid (added to `crew`), or -1 when it did not append within 20 s.
inline pid_t startHeldPeerWriter(Crew& crew, const std::string& folder, const char* driver,
                                 int call, const std::string& out)
{
    const std::string table = folder + "/LOAD.DBF";
    const uint32_t before = headerCount(table);
    const pid_t w = startPeer("/usr/bin/strace",
                              {"-o", "/dev/null", "-e", "trace=fcntl", "-e",
                               "inject=fcntl:delay_enter=1500000:when=" + std::to_string(call),
                               kPeerDir + "/hload", folder, driver, "9", "1"},
                              out);
    if (w <= 0)
        return -1;
    crew.add(w);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (headerCount(table) == before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return headerCount(table) == before + 1 ? w : -1;
}

} // namespace peer_engine
