// Helpers of the table tests: running the peer readers and writers, and a sample data set.
#pragma once

#include "platform/xbase/fault.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace table_test
{

// Appends the table `source` to `target` (the target opened with `mode`, the source read-only),
// as the program's imports and the reorganisation do; whether it went through (`err` says why
// not), with the target's record count afterwards and the bytes of `field` in its last record,
// trimmed (when it has more than one).
inline bool appendTable(const std::string& target, const std::string& source, const char* field,
                        xbase::ShareMode mode, uint32_t& count, std::string& value,
                        xbase::Error& err)
{
    xbase::Table t, s;
    EXPECT_TRUE(t.open(target, mode, false, err)) << err.message;
    EXPECT_TRUE(s.open(source, mode, true, err)) << err.message;
    const bool ok = t.appendFrom(s, err);
    xbase::Error e;
    EXPECT_TRUE(t.unlockAll(&e) && t.close(&e)) << e.message;
    xbase::Table r;
    EXPECT_TRUE(r.open(target, xbase::ShareMode::Shared, true, e)) << e.message;
    count = r.recordCount();
    value.clear();
    if (count > 1 && r.go(count, &e)) {
        value = r.rawField(r.fieldIndex(field));
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
    }
    return ok;
}

inline QString scriptPath(const char* name)
{
    return QStringLiteral(EDK_SOURCE_DIR "/tests/platform/xbase/scripts/") +
           QString::fromLatin1(name);
}

// The bytes of a file (empty when it cannot be read).
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a file whole, replacing what it held. It is written over and then cut to its length
// rather than emptied first: a file emptied and written anew is brought to the disk when it is
// closed (ext4), which a test that sets files a thousand times would wait for.
inline void setFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(bytes), bytes.size());
    ASSERT_TRUE(f.resize(bytes.size()));
}

// Every file of a folder by name, with its bytes.
using Files = std::map<QString, QByteArray>;

inline Files filesOf(const testsupport::TempDir& dir)
{
    Files out;
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
        out[f] = fileBytes(dir.file(f));
    return out;
}

// Makes the folder hold exactly `files` (those that hold their bytes already are left alone).
inline void setFiles(const testsupport::TempDir& dir, const Files& files)
{
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
        if (!files.count(f))
            QFile::remove(dir.file(f));
    for (const auto& [name, bytes] : files)
        if (fileBytes(dir.file(name)) != bytes || !QFile::exists(dir.file(name)))
            setFileBytes(dir.file(name), bytes);
}

// Runs a program; returns stdout, fills `errors` with stderr; exit code in `code`.
inline QByteArray runCapture(const QString& program, const QStringList& args, int& code,
                             QString* errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        code = -1;
        return {};
    }
    code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return p.readAllStandardOutput();
}

// Clears the bytes of an index file's first header that each change sets anew however it is
// written: the file's change counter and the id of the last change (CDX: counter at 8, id at
// 280; NTX: counter at 2, id at 1016), so that files written by different runs compare.
template <class Bytes> void clearChangeStamp(Bytes& b, bool ntx)
{
    const std::pair<size_t, size_t> ranges[] = {ntx ? std::pair<size_t, size_t>{2, 2}
                                                    : std::pair<size_t, size_t>{8, 4},
                                                {ntx ? size_t(1016) : size_t(280), 8}};
    for (const auto& [at, n] : ranges)
        for (size_t k = at; k < at + n && k < size_t(b.size()); ++k)
            b[k] = 0;
}

// One record of the sample data, as text the way the peer readers normalise it.
struct SampleRow {
    std::string name;   // C(30)
    std::string ort;    // C(20)
    double betrag;      // N(10,2)
    double anzahl;      // N(5,0)
    std::string gebdat; // D, "YYYYMMDD" or ""
    bool aktiv;         // L
    std::string notiz;  // M
    bool deleted;
};

inline std::vector<xbase::FieldInfo> sampleFields()
{
    return {{"NAME", 'C', 30, 0},  {"ORT", 'C', 20, 0},   {"BETRAG", 'N', 10, 2},
            {"ANZAHL", 'N', 5, 0}, {"GEBDAT", 'D', 8, 0}, {"AKTIV", 'L', 1, 0},
            {"NOTIZ", 'M', 10, 0}};
}

inline std::vector<SampleRow> sampleRows()
{
    std::string longMemo;
    for (int i = 0; i < 40; ++i)
        longMemo += "Zeile " + std::to_string(i) + ": Prüfungsausschuss Größe Ärger Öl Übung ß\r\n";
    return {
        {"Müller, Jürgen", "Köln", 1234.5, 3, "19900307", true,
         "Erste Notiz\r\nmit Umlauten äöü ÄÖÜ ß", false},
        {"Ängström, Björn", "Düsseldorf", -17.25, 0, "", false, "", false},
        {"Weiß, Günther", "Straße 1", 0, 99999, "20241231", true, longMemo, true},
        {"Plain ASCII", "Berlin", 99999.99, -42, "20000229", false, "kurz", false},
    };
}

// Writes the sample rows into an open table; false with a failure text.
inline bool writeSample(xbase::Table& t, std::string& why)
{
    xbase::Error err;
    for (const auto& r : sampleRows()) {
        bool ok = t.appendBlank(err) && t.putString("NAME", r.name, err) &&
                  t.putString("ORT", r.ort, err) && t.putDouble("BETRAG", r.betrag, err) &&
                  t.putDouble("ANZAHL", r.anzahl, err) && t.putDate("GEBDAT", r.gebdat, err) &&
                  t.putBool("AKTIV", r.aktiv, err) && t.putString("NOTIZ", r.notiz, err);
        if (ok && r.deleted)
            ok = t.deleteRecord(err);
        if (!ok) {
            why = err.message;
            return false;
        }
    }
    if (!t.flush(err)) {
        why = err.message;
        return false;
    }
    return true;
}

// The two drivers: FoxPro tables with CDX indexes and FPT memos, Clipper tables with NTX
// indexes and DBT memos.
struct DriverCase {
    const char* label;
    xbase::TableFormat table;
    xbase::IndexFormat index;
    const char* ext; // of the index files
};

inline const DriverCase kDriverCases[] = {
    {"CDX_FPT", xbase::TableFormat::FoxPro2, xbase::IndexFormat::CDX, ".CDX"},
    {"NTX_DBT", xbase::TableFormat::DBase3Memo, xbase::IndexFormat::NTX, ".NTX"},
};

// A table of the sample rows (written `copies` times) in `folder` with two index files, by NAME
// and by ORT; fills `path` and `indexes`.
inline void makeIndexedSample(const testsupport::TempDir& folder, const DriverCase& c,
                              const QString& name, int copies, std::string& path,
                              std::vector<std::string>& indexes)
{
    path = folder.file(name).toStdString();
    indexes = {folder.file(QString("BYNAME") + c.ext).toStdString(),
               folder.file(QString("BYORT") + c.ext).toStdString()};
    xbase::Error err;
    ASSERT_TRUE(xbase::Table::create(path, sampleFields(), c.table, xbase::CodePage::Ansi1252, err,
                                     xbase::Table::CreateMode::Replace))
        << err.message;
    xbase::Table t;
    ASSERT_TRUE(t.open(path, xbase::ShareMode::Exclusive, false, err));
    std::string why;
    for (int k = 0; k < copies; ++k)
        ASSERT_TRUE(writeSample(t, why)) << why;
    xbase::IndexOptions byName, byOrt;
    byName.keyExpr = "NAME";
    byOrt.keyExpr = "ORT";
    ASSERT_TRUE(t.createIndex(indexes[0], c.index, byName, {}, err)) << err.message;
    ASSERT_TRUE(t.createIndex(indexes[1], c.index, byOrt, {}, err)) << err.message;
}

// A third index file of makeIndexedSample's table, on a number (BETRAG), for the tests of
// writers that keep three of them; added to `indexes`.
inline void addAmountIndex(const testsupport::TempDir& folder, const DriverCase& c,
                           const std::string& path, std::vector<std::string>& indexes)
{
    xbase::Table t;
    xbase::Error err;
    ASSERT_TRUE(t.open(path, xbase::ShareMode::Exclusive, false, err)) << err.message;
    xbase::IndexOptions byAmount;
    byAmount.keyExpr = "BETRAG";
    indexes.push_back(folder.file(QString("BYBETRAG") + c.ext).toStdString());
    ASSERT_TRUE(t.createIndex(indexes.back(), c.index, byAmount, {}, err)) << err.message;
}

// What the start does with a table's index files as a dead writer or a power cut left them:
// when any of them carries a change that no journal can put right, all are rebuilt (on an
// exclusive open). Returns how many called for it.
inline int rebuildInterrupted(const std::string& path, const std::vector<std::string>& indexes)
{
    int interrupted = 0;
    for (const auto& i : indexes)
        interrupted += xbase::Index::changeInterrupted(i) ? 1 : 0;
    if (interrupted == 0)
        return 0;
    xbase::Table t;
    xbase::Error err;
    EXPECT_TRUE(t.open(path, xbase::ShareMode::Exclusive, false, err)) << err.message;
    for (const auto& i : indexes)
        EXPECT_TRUE(t.openIndex(i, err)) << err.message;
    EXPECT_TRUE(t.reindex(err)) << err.message;
    return interrupted;
}

// Runs `body` in a child process that is killed (SIGKILL) at the first step of the engine
// (fault.h) that `kill` answers true for. Returns -1 when it was killed, else its exit code.
inline int runKilledWhen(const std::function<bool(std::string_view)>& kill,
                         const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        xbase::setFaultHook([&](std::string_view step) {
            if (kill(step))
                ::raise(SIGKILL);
            return false;
        });
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
}

// A step of the engine (fault.h) without the file it acts on ("index.sync:/a/B.CDX" is an
// "index.sync").
inline std::string_view stepKind(std::string_view step)
{
    return step.substr(0, step.find(':'));
}

// Installs a fault hook (fault.h) for as long as it lives: the hook is removed however a test
// ends, a failed assertion included.
struct ScopedFaultHook {
    explicit ScopedFaultHook(xbase::FaultHook hook) { xbase::setFaultHook(std::move(hook)); }
    ~ScopedFaultHook() { xbase::setFaultHook({}); }
    ScopedFaultHook(const ScopedFaultHook&) = delete;
    ScopedFaultHook& operator=(const ScopedFaultHook&) = delete;
};

// The steps of the engine (fault.h) that write a table, memo or index file, or bring one to the
// disk: those a failing disk makes fail.
inline bool isWriteStep(std::string_view step)
{
    step = stepKind(step);
    static const char* const kWrites[] = {"index.write",   "index.journal", "index.sync",
                                          "record.write",  "record.sync",   "append.record",
                                          "append.header", "batch.records", "batch.header"};
    return std::find(std::begin(kWrites), std::end(kWrites), step) != std::end(kWrites);
}

// Faults of one run of a save: the `failAt`-th write step (isWriteStep) fails, alone or, when
// `persistent`, with every write step after it; the `killAfter`-th step of the engine after the
// failure (any step but a key's change in memory) kills the process (SIGKILL). 0 leaves either
// out; without a failure `killAfter` counts from the save's start.
struct SaveFaults {
    int failAt = 0;
    bool persistent = false;
    int killAfter = 0;
};

// Installs the hook of `f` (removed with setFaultHook({})); `failed` tells whether the failure
// was reached.
inline void installFaults(const SaveFaults& f, bool& failed)
{
    failed = false;
    xbase::setFaultHook([f, &failed, writes = 0, after = 0](std::string_view step) mutable {
        if (step == "index.insert" || step == "index.remove")
            return false;
        const bool counts = failed || f.failAt == 0;
        if (f.killAfter > 0 && counts && ++after == f.killAfter)
            ::raise(SIGKILL);
        if (!isWriteStep(step) || f.failAt == 0)
            return false;
        ++writes;
        if (writes == f.failAt) {
            failed = true;
            return true;
        }
        return failed && f.persistent;
    });
}

// `body` in a forked child whose exit code it gives: -1 when the child was killed by a signal,
// else its exit code.
inline int inChild(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
}

// A save of one workstation run in a child with the faults `f`: -1 when it was killed, else its
// exit code (0: the save went through, 1: it failed, 2: it went through without reaching the
// failure).
inline int saveWithFaults(const SaveFaults& f, const std::function<bool()>& save)
{
    return inChild([&] {
        bool failed = false;
        installFaults(f, failed);
        const bool saved = save();
        return saved && f.failAt > 0 && !failed ? 2 : saved ? 0 : 1;
    });
}

// `run` in a child killed (SIGKILL) at the n-th step of the engine that `counted` counts, every
// step before answered by `answer` (true: it fails; none: every step goes through); -1 when it
// was killed, else its exit code (0: the run went through).
inline int killedAtStep(int n, const std::function<bool(std::string_view)>& counted,
                        const std::function<bool()>& run,
                        const std::function<bool(std::string_view)>& answer = {})
{
    return inChild([&] {
        int steps = 0;
        xbase::setFaultHook([&](std::string_view step) {
            if (counted(step) && ++steps == n)
                ::raise(SIGKILL);
            return answer && answer(step);
        });
        return run() ? 0 : 1;
    });
}

// A save of one workstation, run in a child killed at the n-th step of the engine that writes a
// file (killedAtStep).
inline int saveKilledAt(int n, const std::function<bool()>& save)
{
    return killedAtStep(
        n, [](std::string_view step) { return step != "index.insert" && step != "index.remove"; },
        save);
}

// Opens the table at `path` in `mode`, for writing, with every index file of `indexes` attached.
inline bool openWithIndexes(xbase::Table& t, const std::string& path, xbase::ShareMode mode,
                            const std::vector<std::string>& indexes, xbase::Error& err,
                            const xbase::OpenOptions& options = {})
{
    if (!t.open(path, mode, false, err, options))
        return false;
    for (const auto& i : indexes)
        if (!t.openIndex(i, err))
            return false;
    return true;
}

// Opens the table at `path` shared, for writing, with every index file of `indexes` attached.
inline bool openSharedWithIndexes(xbase::Table& t, const std::string& path,
                                  const std::vector<std::string>& indexes, xbase::Error& err)
{
    return openWithIndexes(t, path, xbase::ShareMode::Shared, indexes, err);
}

// A writer of the table at `path` killed between its record (NAME "Tot") and its keys, its
// journals lost: the index files `indexes` carry a mark that no journal puts right, which the
// next workstation's lock puts right by rebuilding them in place.
inline void leaveADeadWritersMark(const std::string& path, const std::vector<std::string>& indexes)
{
    bool recordWritten = false;
    const int rc = killedAtStep(
        1,
        [&](std::string_view step) {
            const bool kill = recordWritten && step == "index.write";
            recordWritten = recordWritten || step == "record.write" || step == "append.record";
            return kill;
        },
        [&] {
            xbase::Table t;
            xbase::Error e;
            return openSharedWithIndexes(t, path, indexes, e) &&
                   t.appendRecord([&](xbase::Error& x) { return t.putString("NAME", "Tot", x); },
                                  e) &&
                   t.unlockAll(&e);
        });
    ASSERT_EQ(rc, -1) << "the writer was not killed";
    for (const auto& i : indexes)
        ASSERT_TRUE(QFile::remove(QString::fromStdString(xbase::Index::journalPath(i))));
}

// Gives record `recno` of a shared table the NAME `name` in a save of its own.
inline bool renameRecord(xbase::Table& t, uint32_t recno, const std::string& name,
                         xbase::Error& err)
{
    return t.go(recno, &err) && t.lockRecord(err) && t.putString("NAME", name, err) &&
           t.unlockAll(&err);
}

// Both index files of makeIndexedSample hold exactly the keys of the records, in order, and
// pass their own check.
inline void expectIndexesAgree(const std::string& path, const std::vector<std::string>& indexes)
{
    xbase::Table t;
    xbase::Error err;
    ASSERT_TRUE(t.open(path, xbase::ShareMode::Exclusive, true, err)) << err.message;
    for (const auto& i : indexes)
        ASSERT_TRUE(t.openIndex(i, err)) << err.message;
    for (int n = 1; n <= 2; ++n) {
        const char* field = n == 1 ? "NAME" : "ORT";
        std::vector<std::string> want, got;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            ASSERT_TRUE(t.go(r, &err));
            want.push_back(t.rawField(t.fieldIndex(field)));
        }
        std::sort(want.begin(), want.end());
        ASSERT_TRUE(t.setOrder(n, &err));
        for (t.goTop(&err); !t.eof(); t.skip(1, &err))
            got.push_back(t.rawField(t.fieldIndex(field)));
        EXPECT_EQ(got, want) << indexes[size_t(n - 1)];
        EXPECT_TRUE(t.index(n)->check(err)) << err.message;
    }
}

// The whole C-library locale of a German desktop (a comma before the decimals), as a program's
// application object takes it from the environment, made from the system's locale sources into
// the test's own folder; the former locale is put back when it ends. made() is false where no
// such locale can be made here (localedef, package locales).
class GermanDesktop
{
  public:
    GermanDesktop()
    {
        const std::string made = dir_.str() + "/de_DE.UTF-8";
        const std::string command = "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1 || !std::filesystem::exists(made + "/LC_NUMERIC"))
            return;
        const char* path = std::getenv("LOCPATH");
        hadPath_ = path != nullptr;
        formerPath_ = path ? path : "";
        formerLocale_ = std::setlocale(LC_ALL, nullptr);
        ::setenv("LOCPATH", dir_.str().c_str(), 1);
        made_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanDesktop()
    {
        if (!formerLocale_.empty())
            std::setlocale(LC_ALL, formerLocale_.c_str());
        if (hadPath_)
            ::setenv("LOCPATH", formerPath_.c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }
    GermanDesktop(const GermanDesktop&) = delete;
    GermanDesktop& operator=(const GermanDesktop&) = delete;
    bool made() const { return made_; }

  private:
    testsupport::TempDir dir_;
    bool made_ = false;
    bool hadPath_ = false;
    std::string formerPath_;
    std::string formerLocale_;
};

} // namespace table_test
