// Shared set-up of the database tools tests: the import tests' data path with a candidate table,
// plus the exam-number indexes, an examiner table, and an engine wrapper that injects failures
// (refused record locks, a failing pack, create, append or field write, a failing close of an
// exclusive open) into the real engine.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/foundation/RunContext.h"
#include "examdesk/support/group_services_fake.h"
#include "examdesk/support/imports_fixture.h"
#include "support/bestandene_teile.h"
#include "support/run_context.h"

#include "common/tables/Reindex.h"
#include "examdesk/candidates/Services.h"

#include <QWidget>
#include <optional>
#include <tuple>

#include <functional>
#include <set>

namespace toolstest
{

using importstest::Satz;

struct Faults {
    std::set<uint32_t> refuseLock; // record numbers whose lock is refused
    bool refuseFileLock = false;
    bool failPack = false;
    bool failCreate = false;
    bool failAppendFrom = false;
    QString failPutField; // a write to this field fails
    // The close of an exclusive open of the file whose path ends with this text (any letter
    // case) closes the table and then reports that what waited for it could not be written.
    QString failExclusiveClose;
    int closesFailed = 0;
};

class FaultDb final : public tables::Db
{
  public:
    FaultDb(std::unique_ptr<tables::Db> inner, Faults& f, bool exclusive = false)
        : in_(std::move(inner)), f_(f), exclusive_(exclusive)
    {
    }
    bool isOpen() const override { return in_->isOpen(); }
    bool doClose() override
    {
        const bool wasOpen = in_->isOpen();
        const QString path = wasOpen ? in_->path() : QString();
        const bool ok = in_->close();
        if (!wasOpen || !exclusive_ || f_.failExclusiveClose.isEmpty() ||
            !path.endsWith(f_.failExclusiveClose, Qt::CaseInsensitive))
            return ok;
        ++f_.closesFailed;
        return fail(QStringLiteral("Schließen (Test)"));
    }
    QString path() const override { return in_->path(); }
    QString lastError() const override { return err_.isEmpty() ? in_->lastError() : err_; }
    tables::Structure structure() const override { return in_->structure(); }
    sys::CodePage codePage() const override { return in_->codePage(); }
    bool hasField(const QString& n) const override { return in_->hasField(n); }
    uint32_t recordCount() override { return in_->recordCount(); }
    bool goTo(uint32_t r) override { return in_->goTo(r); }
    uint32_t recno() const override { return in_->recno(); }
    bool deleted() override { return in_->deleted(); }
    QString str(const QString& f) override { return in_->str(f); }
    bool putStr(const QString& f, const QString& v) override
    {
        if (!f_.failPutField.isEmpty() && f.compare(f_.failPutField, Qt::CaseInsensitive) == 0)
            return fail(QStringLiteral("Schreibfehler (Test)"));
        return in_->putStr(f, v);
    }
    bool log(const QString& f) override { return in_->log(f); }
    bool putLog(const QString& f, bool v) override { return in_->putLog(f, v); }
    double num(const QString& f) override { return in_->num(f); }
    bool putNum(const QString& f, double v) override { return in_->putNum(f, v); }
    QDate date(const QString& f) override { return in_->date(f); }
    bool putDate(const QString& f, const QDate& v) override { return in_->putDate(f, v); }
    bool lockFile() override
    {
        return f_.refuseFileLock ? fail(QStringLiteral("Datei gesperrt (Test)")) : in_->lockFile();
    }
    bool lockRecord() override
    {
        if (f_.refuseLock.count(in_->recno()))
            return fail(QStringLiteral("Satz gesperrt (Test)"));
        return in_->lockRecord();
    }
    bool doUnlockAll() override { return in_->unlockAll(); }
    bool appendBlank() override { return in_->appendBlank(); }
    bool deleteRecord() override { return in_->deleteRecord(); }
    bool doFlush() override { return in_->flush(); }
    bool pack() override { return f_.failPack ? fail(QStringLiteral("Pack (Test)")) : in_->pack(); }
    bool packLinked(const QString& f) override
    {
        return f_.failPack ? fail(QStringLiteral("Pack (Test)")) : in_->packLinked(f);
    }
    bool createIndex(const QString& p, const QString& k,
                     const std::function<void(uint32_t)>& progress) override
    {
        return in_->createIndex(p, k, progress);
    }
    // A file built under a working name keeps the order of its own name inside.
    bool createIndexAs(const QString& p, const QString& o, const QString& k,
                       const std::function<void(uint32_t)>& progress) override
    {
        return in_->createIndexAs(p, o, k, progress);
    }
    int attachIndex(const QString& p) override { return in_->attachIndex(p); }
    bool setOrder(int o) override { return in_->setOrder(o); }
    bool seek(const QString& k) override { return in_->seek(k); }
    QString indexBehind() const override { return in_->indexBehind(); }
    bool skip() override { return in_->skip(); }
    bool eof() const override { return in_->eof(); }
    tables::Db& inner() { return *in_; }

  private:
    bool fail(const QString& why)
    {
        err_ = why;
        return false;
    }
    std::unique_ptr<tables::Db> in_;
    Faults& f_;
    bool exclusive_;
    QString err_;
};

class FaultEngine final : public tables::Engine
{
  public:
    Faults faults;
    FaultEngine() : real_(testsupport::context().engine())
    {
        testsupport::context().setEngine(this);
    }
    ~FaultEngine() override { testsupport::context().setEngine(nullptr); }
    std::unique_ptr<tables::Db> open(const QString& path, tables::Share s, bool ro) override
    {
        auto db = real_.open(path, s, ro);
        if (!db)
            return nullptr;
        return std::make_unique<FaultDb>(std::move(db), faults, s == tables::Share::Exclusive);
    }
    bool create(const QString& path, const tables::Structure& s, bool ansi) override
    {
        return faults.failCreate ? false : real_.create(path, s, ansi);
    }
    using tables::Engine::appendFrom; // the overloads on an open table go through the file name
    using tables::Engine::sortTo;
    long long appendFrom(tables::Db& dst, const QString& src, const QStringList& selbst) override
    {
        if (faults.failAppendFrom)
            return -1;
        auto* f = dynamic_cast<FaultDb*>(&dst);
        return real_.appendFrom(f ? f->inner() : dst, src, selbst);
    }
    long long appendFromChecked(tables::Db& dst, const QString& src, const QStringList& selbst,
                                const QStringList& geprueft) override
    {
        if (faults.failAppendFrom)
            return -1;
        auto* f = dynamic_cast<FaultDb*>(&dst);
        return real_.appendFromChecked(f ? f->inner() : dst, src, selbst, geprueft);
    }
    bool sortTo(const QString& a, const QString& b, const QStringList& f) override
    {
        return real_.sortTo(a, b, f);
    }
    QString lastError() const override
    {
        return faults.failCreate || faults.failAppendFrom ? QStringLiteral("Fehler (Test)")
                                                          : real_.lastError();
    }

  private:
    tables::Engine& real_;
};

class ToolsTest : public importstest::ImportsTest
{
  protected:
    edk::groupstest::FakeGroupServices groups;
    edk::CancelToken abbruch; // the cancel request of the runs a test starts
    void SetUp() override
    {
        ImportsTest::SetUp();
        testsupport::context().settings().ZeitGP1 = QStringLiteral("2019SO");
    }

    // The candidate table with these records and every index file of the data path.
    void makeCandidates(const std::vector<Satz>& records)
    {
        makePruefung(records);
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (const tables::IndexOrder& o : tables::indexOrders())
            if (o.table == QLatin1String("PRUEFUNG")) {
                ASSERT_TRUE(db->createIndex(dp + o.order + QStringLiteral(".CDX"), o.keyExpr, {}));
            }
        EXPECT_TRUE(db->close());
    }

    // The examiner table: {name, group, set keys}.
    void makeExaminers(const std::vector<std::array<QString, 3>>& rows)
    {
        ASSERT_TRUE(testsupport::context().engine().create(dp + QStringLiteral("PRUEFER.DBF"),
                                                           tables::DBSTRUC_PRUEFER(), false));
        auto db = testsupport::context().engine().open(dp + QStringLiteral("PRUEFER.DBF"),
                                                       tables::Share::Exclusive);
        ASSERT_TRUE(db);
        for (const auto& r : rows) {
            ASSERT_TRUE(db->appendBlank());
            EXPECT_TRUE(db->putStr(QStringLiteral("PRNAME"), r[0]));
            EXPECT_TRUE(db->putStr(QStringLiteral("GRUPPE"), r[1]));
            EXPECT_TRUE(db->putStr(QStringLiteral("SET"), r[2]));
        }
        EXPECT_TRUE(db->close());
    }

    // A weighting table of `period` for area 1: every group has one sub-area (none without
    // `teilbereiche`: the groups are named and weighted but ask for no point).
    void makeWeights(const QString& period, bool teilbereiche = true)
    {
        const QString file =
            dp + period + QLatin1Char('/') + period.right(4) + QStringLiteral("_WICHTUNG.DBF");
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(
            testsupport::context().engine().create(file, tables::DBSTRUC_WICHTUNG(), false));
        auto db = testsupport::context().engine().open(file, tables::Share::Exclusive);
        ASSERT_TRUE(db);
        for (const char* teil : {"1", "2"}) {
            ASSERT_TRUE(db->appendBlank());
            EXPECT_TRUE(db->putStr("VO", "VO2021"));
            EXPECT_TRUE(db->putStr("TEIL", teil));
            EXPECT_TRUE(db->putStr("KZ", "1"));
            EXPECT_TRUE(db->putDate("DATUM", QDate(2024, 3, 1)));
            for (int g = 1; g <= 5; ++g) {
                EXPECT_TRUE(
                    db->putStr(QStringLiteral("GT%1").arg(g), QStringLiteral("Gruppe %1").arg(g)));
                EXPECT_TRUE(db->putStr(QStringLiteral("GW%1").arg(g), "20"));
                if (!teilbereiche)
                    continue;
                EXPECT_TRUE(db->putStr(QStringLiteral("U%1").arg(g) + "1", "1"));
                EXPECT_TRUE(db->putStr(QStringLiteral("G%1").arg(g) + "1", "100"));
            }
        }
        EXPECT_TRUE(db->close());
    }
    // One field of every record of PRUEFUNG as dbfread reads it (deleted ones left out).
    QStringList column(const QString& field, const QString& file = {})
    {
        QStringList out;
        for (const auto& r : dbfread(file.isEmpty() ? dp + QStringLiteral("PRUEFUNG.DBF") : file))
            out << r.toObject().value(field).toString();
        return out;
    }
};

// The candidate list the database tools window belongs to: records how it is set up.
class FakeOwner : public QWidget, public edk::candidates::PrueflingsListe
{
  public:
    std::vector<std::tuple<bool, int, QString, bool>> setups;
    std::vector<std::vector<QStringList>> filled;
    std::vector<std::pair<int, int>> counts;
    bool SETUP(std::optional<bool> m, int d, const QString& p, bool t2, bool) override
    {
        setups.emplace_back(m.value_or(false), d, p, t2);
        return true;
    }
    void FILLLISTVIEW(const std::vector<QStringList>& rows) override { filled.push_back(rows); }
    void ZEIGLENARRAY(const QString& l, long r) override
    {
        counts.emplace_back(l.isEmpty() ? -1 : l.toInt(), int(r));
    }
    bool GPTEIL() const override { return false; }
};

// A candidate of area 1 in Teil 1 of `jahr` with exam number `pnr`. One marked passed (OK "T")
// gets the stored results of a pass: the runs go by them, not by the flag.
inline Satz kandidat(const QString& jahr, const QString& pnr, const Satz& extra = {})
{
    Satz s{{QStringLiteral("JAHR"), jahr},
           {QStringLiteral("PNR"), pnr},
           {QStringLiteral("BERUF"), QStringLiteral("1")},
           {QStringLiteral("NAME"), QStringLiteral("Name ") + pnr}};
    for (const auto& [k, v] : extra)
        s[k] = v;
    if (s.count(QStringLiteral("OK")) && s[QStringLiteral("OK")] == QLatin1String("T"))
        testsupport::alsBestandenGespeichert(s);
    return s;
}

} // namespace toolstest
