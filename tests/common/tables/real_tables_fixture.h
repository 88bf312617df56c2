// The fixture of the tests on the real table engine: a data path in a temporary folder, the
// candidates they write, and the independent readers (Python dbfread, Perl XBase::Index).
#pragma once

#include "common/foundation/RunContext.h"
#include "tables_test_env.h"

#include "common/tables/Berufe.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Reindex.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Reorg.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "platform/system/codepage.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_swap.h"
#include "support/forwarding_db.h"
#include "support/main_window_fake.h"
#include "support/run_context.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace tables;

namespace testtables
{

// Supplies what tests on real table files need: sample rows, ways to read the results back and an
// engine that fails on request. Rows are written through the engine of the shared test context and
// read back by outside scripts, so a mistake shared by the engine's writer and reader still shows.
// FailingEngine installs itself in that context and forwards to the real engine except for the
// step chosen to fail. While an index failure is selected it hands out wrapped tables, which it
// unwraps again before the real engine gets them.
inline QString scripts()
{
    // EDK_SOURCE_DIR must be defined as a string literal for this joining to compile. The result
    // ends in a slash, so callers append a bare file name.
    return QStringLiteral(EDK_SOURCE_DIR "/tests/common/tables/scripts/");
}

// The table as dbfread reads it.
inline QJsonObject readDbf(const QString& file, const char* encoding = "cp850")
{
    QString out;
    const int rc = testsupport::runProgram(
        testsupport::systemPython(), {scripts() + "tables_dbf_dump.py", file, encoding}, &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    // Output that is not a JSON object gives an empty object, so a failed run shows up as missing
    // keys in the caller.
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// Keys and record numbers of an index file in index order, as Perl XBase::Index reads them.
inline QStringList readIndex(const QString& file)
{
    QString out;
    // The last argument is the file's base name in capitals, so pruefung.cdx is read with
    // PRUEFUNG.
    const int rc = testsupport::runProgram("perl",
                                           {scripts() + "tables_index_dump.pl", file, "C",
                                            QFileInfo(file).completeBaseName().toUpper()},
                                           &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    // Skipping empty parts drops the piece after the final line break, which would otherwise count
    // as an extra entry.
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    return lines;
}

inline QByteArray digest(const QString& file)
{
    // A file that cannot be opened gives an empty array, while an empty file gives a hash of 32
    // bytes. Two missing files therefore compare equal.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Rows are filled by position, so the order of the members matters. The flag stands last with a
// default so that rows can leave it out.
struct Candidate {
    QString avnr, name, plz, jahr, pnr, jahrG, pnrG, notiz;
    bool deleted = false;
};

// Writes candidates into a table through the engine (with the fields the table has).
inline void fill(const QString& file, const std::vector<Candidate>& rows)
{
    std::unique_ptr<Db> db = testsupport::context().engine().open(file, Share::Exclusive);
    // An ASSERT leaves only this function. The calling test runs on unless it checks for a fatal
    // failure itself.
    ASSERT_TRUE(db) << testsupport::context().engine().lastError().toStdString();
    for (const Candidate& c : rows) {
        ASSERT_TRUE(db->appendBlank()) << db->lastError().toStdString();
        EXPECT_TRUE(db->putStr("AVNR", c.avnr));
        EXPECT_TRUE(db->putStr("NAME", c.name));
        EXPECT_TRUE(db->putStr("PLZ", c.plz));
        EXPECT_TRUE(db->putStr("JAHR", c.jahr));
        EXPECT_TRUE(db->putStr("PNR", c.pnr));
        EXPECT_TRUE(db->putStr("JAHR_G", c.jahrG));
        EXPECT_TRUE(db->putStr("PNR_G", c.pnrG));
        // The memo field is optional because tables without it are filled too. The other fields
        // must exist, or their checks fail.
        if (db->hasField("NOTIZ")) {
            EXPECT_TRUE(db->putStr("NOTIZ", c.notiz));
        }
        EXPECT_TRUE(db->putDate("DATUM", QDate(2024, 5, 2)));
        // The mark is set after the values, so a deleted record still carries its data.
        if (c.deleted) {
            EXPECT_TRUE(db->deleteRecord());
        }
        EXPECT_TRUE(db->flush());
    }
    EXPECT_TRUE(db->close());
}

inline std::vector<Candidate> sampleCandidates()
{
    // The rows are deliberately unsorted: by AVNR the record numbers run 5, 2, 4, 3, 1. They also
    // cover umlauts, a memo of two lines, equal PLZ values and one deleted record.
    return {
        {"A-300", "Zeller, Ute", "80331", "2023WI", "00012", "2025SO", "00003", "Notiz eins"},
        {"A-100", "Bauer, Jan", "10115", "2023WI", "00002", "2024WI", "00007", ""},
        {"A-200", "Özdemir, Ali", "50667", "2024SO", "00005", "2024WI", "00001",
         "Lange Notiz\r\nmit Zeilen"},
        {"A-150", "Müller, Eva", "80331", "2023WI", "00001", "2025SO", "00002", "", true},
        {"A-050", "Adam, Karl", "20095", "2024SO", "00009", "2024WI", "00004", ""},
    };
}

// The old layout of the candidate table: without ANFORD, with a narrower TINDEX.
inline Structure oldCandidateLayout()
{
    Structure s = DBSTRUC_PRUEFUNG();
    // This relies on ANFORD being the last field. A field added behind it would be dropped in its
    // place.
    s.pop_back();
    for (StructField& f : s)
        if (f.name == "TINDEX")
            f.length = 20;
    return s;
}

class RealTables : public ::testing::Test
{
  protected:
    testtables::DataPathEnv env;
    // Initialised from env, so it must stay declared after it.
    QString dp = env.dp;
    ui::ScopedUi ui;

    // Runs before the members are destroyed, so the tables are closed while the temporary folder
    // still exists.
    void TearDown() override { DATABASECLOSE(testsupport::context()); }

    // Lists work files still lying in the data path. An empty list means that none of these
    // patterns matched.
    QStringList leftovers() const
    {
        return QDir(dp).entryList({"RG*", "TEMP.*", "INTEMP*"}, QDir::Files);
    }
};

} // namespace testtables

using namespace testtables;

namespace
{
// A table of the real engine whose index builds fail for one order.
class IndexFailingDb final : public testsupport::ForwardingDb
{
  public:
    IndexFailingDb(std::unique_ptr<Db> d, QString failOrder)
        : ForwardingDb(std::move(d)), fail_(std::move(failOrder))
    {
    }
    bool createIndex(const QString& p, const QString& k,
                     const std::function<void(uint32_t)>& cb) override
    {
        // This variant gets only a path, so the order is taken from the file's base name. The
        // comparison is case-sensitive, and a failing build leaves the real table untouched.
        return QFileInfo(p).completeBaseName() == fail_ ? false : inner().createIndex(p, k, cb);
    }
    bool createIndexAs(const QString& p, const QString& o, const QString& k,
                       const std::function<void(uint32_t)>& cb) override
    {
        return o == fail_ ? false : inner().createIndexAs(p, o, k, cb);
    }

  private:
    QString fail_;
};

// The real engine with failures switched on.
class FailingEngine final : public Engine
{
  public:
    // One of these steps fails at a time, while failIndex works independently of them.
    enum Fail { None, Create, Append, DropRecord, Sort };
    Fail fail = None;
    QString failIndex; // order whose index build fails
    FailingEngine() { testsupport::context().setEngine(this); }
    ~FailingEngine() override { testsupport::context().setEngine(nullptr); }
    Engine& real()
    {
        // While this object is installed, engine() would return it and forwarding would call
        // itself without end. Taking it out for a moment yields the context's own engine, and it
        // must be put back before returning.
        testsupport::context().setEngine(nullptr);
        Engine& e = testsupport::context().engine();
        testsupport::context().setEngine(this);
        return e;
    }

    std::unique_ptr<Db> open(const QString& p, Share s, bool ro) override
    {
        std::unique_ptr<Db> d = real().open(p, s, ro);
        // A failed open stays null and is not wrapped. The wrapper copies the order name, so
        // failIndex must be set before the table is opened.
        if (d && !failIndex.isEmpty())
            return std::make_unique<IndexFailingDb>(std::move(d), failIndex);
        return d;
    }
    bool create(const QString& p, const Structure& s, bool ansi) override
    {
        return fail == Create ? false : real().create(p, s, ansi);
    }
    bool createNew(const QString& p, const Structure& s, bool ansi) override
    {
        return fail == Create ? false : real().createNew(p, s, ansi);
    }
    static Db& unwrap(Db& db)
    {
        // Casting the pointer gives null for a table that was opened without a wrapper, and that
        // one is passed on as it is.
        auto* wrapped = dynamic_cast<IndexFailingDb*>(&db);
        return wrapped ? wrapped->inner() : db;
    }
    long long appendFrom(Db& dst, const QString& src, const QStringList& selbst) override
    {
        // The failure is reported as -1 before anything is copied. Otherwise the real append has
        // finished by the time dropOne runs, as it is one of its arguments.
        return fail == Append ? -1
                              : dropOne(unwrap(dst), real().appendFrom(unwrap(dst), src, selbst));
    }
    long long appendFrom(Db& dst, Db& src) override
    {
        return fail == Append ? -1
                              : dropOne(unwrap(dst), real().appendFrom(unwrap(dst), unwrap(src)));
    }
    long long appendChanged(Db& dst, Db& src) override
    {
        return fail == Append
                   ? -1
                   : dropOne(unwrap(dst), real().appendChanged(unwrap(dst), unwrap(src)));
    }
    bool valueChanges(Db& dst, Db& src, QStringList& out, int limit) override
    {
        return real().valueChanges(unwrap(dst), unwrap(src), out, limit);
    }
    bool sortTo(Db& src, const QString& b, const QStringList& f) override
    {
        return fail == Sort ? false : real().sortTo(unwrap(src), b, f);
    }
    // Returns n unchanged although one record is now marked. After appending 5 rows the caller is
    // told 5, but only 4 survive a pack, a loss that the count alone does not reveal.
    long long dropOne(Db& target, long long n)
    {
        if (fail == DropRecord && n > 0) {
            // Lose one record on the way: marked deleted, the pack drops it.
            target.goTo(target.recordCount());
            EXPECT_TRUE(target.deleteRecord());
            EXPECT_TRUE(target.flush());
        }
        return n;
    }
    bool sortTo(const QString& a, const QString& b, const QStringList& f) override
    {
        return fail == Sort ? false : real().sortTo(a, b, f);
    }
    QString lastError() const override { return {}; }
};
} // namespace
