// The data path on the real table engine: an empty folder becomes a complete data path, an old
// layout is upgraded without losing a record, every failure of the reorganisation leaves the
// original intact, and the tables and index files written here are read by independent readers
// (Python dbfread, Perl XBase::Index).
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

namespace
{

QString scripts()
{
    return QStringLiteral(EDK_SOURCE_DIR "/tests/common/tables/scripts/");
}

// The table as dbfread reads it.
QJsonObject readDbf(const QString& file, const char* encoding = "cp850")
{
    QString out;
    const int rc = testsupport::runProgram(
        testsupport::systemPython(), {scripts() + "tables_dbf_dump.py", file, encoding}, &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// Keys and record numbers of an index file in index order, as Perl XBase::Index reads them.
QStringList readIndex(const QString& file)
{
    QString out;
    const int rc = testsupport::runProgram("perl",
                                           {scripts() + "tables_index_dump.pl", file, "C",
                                            QFileInfo(file).completeBaseName().toUpper()},
                                           &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    return lines;
}

QByteArray digest(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

struct Candidate {
    QString avnr, name, plz, jahr, pnr, jahrG, pnrG, notiz;
    bool deleted = false;
};

// Writes candidates into a table through the engine (with the fields the table has).
void fill(const QString& file, const std::vector<Candidate>& rows)
{
    std::unique_ptr<Db> db = testsupport::context().engine().open(file, Share::Exclusive);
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
        if (db->hasField("NOTIZ")) {
            EXPECT_TRUE(db->putStr("NOTIZ", c.notiz));
        }
        EXPECT_TRUE(db->putDate("DATUM", QDate(2024, 5, 2)));
        if (c.deleted) {
            EXPECT_TRUE(db->deleteRecord());
        }
        EXPECT_TRUE(db->flush());
    }
    db->close();
}

std::vector<Candidate> sampleCandidates()
{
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
Structure oldCandidateLayout()
{
    Structure s = DBSTRUC_PRUEFUNG();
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
    QString dp = env.dp;
    ui::ScopedUi ui;

    void TearDown() override { DATABASECLOSE(testsupport::context()); }

    QStringList leftovers() const
    {
        return QDir(dp).entryList({"RG*", "TEMP.*", "INTEMP*"}, QDir::Files);
    }
};

} // namespace

TEST_F(RealTables, EmptyFolderBecomesCompleteDataPath)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr))
        << ui->log().join("\n").toStdString();

    // The four tables, announced in this order; no ZUGANG without the login.
    QStringList created;
    for (const auto& b : ui->boxes)
        if (b.caption == "Datenbank-Überprüfung")
            created << b.text.section(".DBF", 0, 0).section(' ', -1);
    EXPECT_EQ(created, (QStringList{"PRUEFUNG", "PRUEFER", "BERUFE", "PARAM"}));
    EXPECT_FALSE(QFileInfo::exists(dp + "ZUGANG.DBF"));
    EXPECT_TRUE(QFileInfo::exists(dp + "PRUEFUNG.FPT"));

    // Every table as the independent reader sees it: the layout of its definition.
    const std::pair<const char*, Structure> defs[] = {
        {"PRUEFUNG", DBSTRUC_PRUEFUNG()},
        {"PRUEFER", DBSTRUC_PRUEFER()},
        {"BERUFE", DBSTRUC_BERUFE()},
        {"PARAM", DBSTRUC_PARAM()},
        {"2024SO/24SO_WICHTUNG", DBSTRUC_WICHTUNG()},
    };
    for (const auto& [name, def] : defs) {
        const QJsonObject t = readDbf(dp + name + ".DBF");
        const QJsonArray fields = t["fields"].toArray();
        ASSERT_EQ(fields.size(), int(def.size())) << name;
        for (int i = 0; i < fields.size(); ++i) {
            const QJsonArray f = fields[i].toArray();
            EXPECT_EQ(f[0].toString(), def[size_t(i)].name) << name;
            EXPECT_EQ(f[1].toString(), QString(QChar(def[size_t(i)].type))) << name;
            EXPECT_EQ(f[2].toInt(), def[size_t(i)].length) << name;
        }
        const QFileInfo fi(dp + name);
        EXPECT_TRUE(
            PRUEFDB_STRUC(testsupport::context(), nullptr, fi.absolutePath(), fi.fileName()))
            << name;
    }
    const QJsonArray berufe = readDbf(dp + "BERUFE.DBF")["records"].toArray();
    ASSERT_EQ(berufe.size(), 8);
    EXPECT_EQ(berufe[0].toObject()["BERUF"].toString(), "Energie- und Gebäudetechnik");
    EXPECT_EQ(berufe[7].toObject()["KURZ"].toString(), "Masch");

    // Index files of every order, period folders with their markers.
    for (const IndexOrder& o : indexOrders())
        EXPECT_TRUE(QFileInfo::exists(dp + o.order + ".CDX")) << o.order.toStdString();
    for (const char* p : {"2024SO", "2024WI", "2025SO", "2025WI", "2026SO"}) {
        EXPECT_TRUE(periodPresent(testsupport::context(), p)) << p;
        EXPECT_TRUE(QFileInfo::exists(dp + p + "/" + QString(p).right(4) + "_WICHTUNG.DBF")) << p;
        EXPECT_TRUE(QFileInfo::exists(dp + p + "/Tabellen/8_Masch/Liesmich.Txt")) << p;
        EXPECT_TRUE(QFileInfo::exists(dp + p + "/PDF/1_EnGeb/Liesmich.Txt")) << p;
    }
    ui->boxes.clear();
    EXPECT_TRUE(PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF"));
    EXPECT_TRUE(ui->boxes.empty());
    // A second check finds everything in place.
    EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr));
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
}

TEST_F(RealTables, OldLayoutIsUpgradedWithoutLosingARecord)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    ASSERT_TRUE(
        testsupport::context().engine().create(dp + "PRUEFUNG.DBF", oldCandidateLayout(), false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    const QByteArray original = digest(dp + "PRUEFUNG.DBF");
    ui->boxes.clear();

    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr)) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("Datenbank-Strukturprüfung", "PRUEFUNG.DBF"));
    EXPECT_FALSE(ui->shown("Anfrage")); // the re-index runs without its question
    EXPECT_TRUE(PRUEFDB_STRUC(testsupport::context(), nullptr, dp, "PRUEFUNG"));

    const QJsonObject t = readDbf(dp + "PRUEFUNG.DBF");
    EXPECT_EQ(t["deleted"].toInt(), 0);
    const QJsonArray recs = t["records"].toArray();
    std::vector<Candidate> live;
    for (const Candidate& c : sampleCandidates())
        if (!c.deleted)
            live.push_back(c);
    ASSERT_EQ(recs.size(), int(live.size()));
    for (size_t i = 0; i < live.size(); ++i) {
        const QJsonObject r = recs[int(i)].toObject();
        EXPECT_EQ(r["AVNR"].toString(), live[i].avnr);
        EXPECT_EQ(r["NAME"].toString(), live[i].name);
        EXPECT_EQ(r["JAHR_G"].toString(), live[i].jahrG);
        EXPECT_EQ(r["NOTIZ"].toString(), live[i].notiz);
        EXPECT_EQ(r["ANFORD"].toString(), "");
    }
    // The original stays as the backup of the run.
    EXPECT_EQ(digest(dp + "PRUEFUNG.DBF.BAK"), original);
    EXPECT_TRUE(leftovers().isEmpty());
}

namespace
{
// A table of the real engine whose index builds fail for one order.
class IndexFailingDb final : public Db
{
  public:
    IndexFailingDb(std::unique_ptr<Db> d, QString failOrder)
        : d_(std::move(d)), fail_(std::move(failOrder))
    {
    }
    bool isOpen() const override { return d_->isOpen(); }
    void close() override { d_->close(); }
    QString path() const override { return d_->path(); }
    QString lastError() const override { return d_->lastError(); }
    Structure structure() const override { return d_->structure(); }
    sys::CodePage codePage() const override { return d_->codePage(); }
    bool hasField(const QString& n) const override { return d_->hasField(n); }
    uint32_t recordCount() override { return d_->recordCount(); }
    bool goTo(uint32_t r) override { return d_->goTo(r); }
    uint32_t recno() const override { return d_->recno(); }
    bool deleted() override { return d_->deleted(); }
    QString str(const QString& f) override { return d_->str(f); }
    bool putStr(const QString& f, const QString& v) override { return d_->putStr(f, v); }
    bool log(const QString& f) override { return d_->log(f); }
    bool putLog(const QString& f, bool v) override { return d_->putLog(f, v); }
    double num(const QString& f) override { return d_->num(f); }
    bool putNum(const QString& f, double v) override { return d_->putNum(f, v); }
    QDate date(const QString& f) override { return d_->date(f); }
    bool putDate(const QString& f, const QDate& v) override { return d_->putDate(f, v); }
    bool lockFile() override { return d_->lockFile(); }
    bool lockRecord() override { return d_->lockRecord(); }
    bool unlockAll() override { return d_->unlockAll(); }
    bool appendBlank() override { return d_->appendBlank(); }
    bool deleteRecord() override { return d_->deleteRecord(); }
    bool flush() override { return d_->flush(); }
    bool pack() override { return d_->pack(); }
    bool createIndex(const QString& p, const QString& k,
                     const std::function<void(uint32_t)>& cb) override
    {
        return QFileInfo(p).completeBaseName() == fail_ ? false : d_->createIndex(p, k, cb);
    }
    bool createIndexAs(const QString& p, const QString& o, const QString& k,
                       const std::function<void(uint32_t)>& cb) override
    {
        return o == fail_ ? false : d_->createIndexAs(p, o, k, cb);
    }
    int attachIndex(const QString& p) override { return d_->attachIndex(p); }
    bool setOrder(int o) override { return d_->setOrder(o); }
    bool seek(const QString& k) override { return d_->seek(k); }
    bool skip() override { return d_->skip(); }
    bool eof() const override { return d_->eof(); }
    Db& inner() { return *d_; }

  private:
    std::unique_ptr<Db> d_;
    QString fail_;
};

// The real engine with failures switched on.
class FailingEngine final : public Engine
{
  public:
    enum Fail { None, Create, Append, DropRecord, Sort };
    Fail fail = None;
    QString failIndex; // order whose index build fails
    FailingEngine() { testsupport::context().setEngine(this); }
    ~FailingEngine() override { testsupport::context().setEngine(nullptr); }
    Engine& real()
    {
        testsupport::context().setEngine(nullptr);
        Engine& e = testsupport::context().engine();
        testsupport::context().setEngine(this);
        return e;
    }

    std::unique_ptr<Db> open(const QString& p, Share s, bool ro) override
    {
        std::unique_ptr<Db> d = real().open(p, s, ro);
        if (d && !failIndex.isEmpty())
            return std::make_unique<IndexFailingDb>(std::move(d), failIndex);
        return d;
    }
    bool create(const QString& p, const Structure& s, bool ansi) override
    {
        return fail == Create ? false : real().create(p, s, ansi);
    }
    static Db& unwrap(Db& db)
    {
        auto* wrapped = dynamic_cast<IndexFailingDb*>(&db);
        return wrapped ? wrapped->inner() : db;
    }
    long long appendFrom(Db& dst, const QString& src) override
    {
        return fail == Append ? -1 : dropOne(unwrap(dst), real().appendFrom(unwrap(dst), src));
    }
    long long appendFrom(Db& dst, Db& src) override
    {
        return fail == Append ? -1
                              : dropOne(unwrap(dst), real().appendFrom(unwrap(dst), unwrap(src)));
    }
    bool sortTo(Db& src, const QString& b, const QStringList& f) override
    {
        return fail == Sort ? false : real().sortTo(unwrap(src), b, f);
    }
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

TEST_F(RealTables, FailedBuildsStopTheStart)
{
    // A table that cannot be created is a failure of the check.
    {
        FailingEngine failing;
        failing.fail = FailingEngine::Create;
        EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr));
        EXPECT_TRUE(ui->shown("", "konnte nicht erzeugt werden"));
    }
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    QFile(env.prog() + "Reindex.dat").open(QIODevice::WriteOnly);

    // One index that cannot be built: the others are still built, the run fails, the marker stays.
    {
        FailingEngine failing;
        failing.failIndex = "INNAME";
        QFile::remove(dp + "INAVNR.CDX");
        ui->boxes.clear();
        EXPECT_FALSE(REINDEX(testsupport::context(), nullptr, false));
        EXPECT_TRUE(ui->shown("Indizieren", "Fehler bei Indizierung"));
        EXPECT_TRUE(ui->shown("Problem !", "beim Indizieren sind 1 Fehler aufgetreten !\r\n\r\n"
                                           "Index " +
                                               dp + "INNAME.CDX: "));
        EXPECT_TRUE(QFileInfo::exists(dp + "INAVNR.CDX"));
        EXPECT_FALSE(QFileInfo::exists(dp + "INNAME.CDX"));
        EXPECT_TRUE(QFileInfo::exists(env.prog() + "Reindex.dat"));
        // The start-up index check reports the failure instead of going on.
        EXPECT_FALSE(INDEX_PRUEF(testsupport::context(), nullptr));

        // An old layout whose re-index fails: the check fails with its box.
        ASSERT_TRUE(testsupport::context().engine().create(dp + "PRUEFER.DBF",
                                                           {{"PRNAME", 'C', 40, 0}}, false));
        ui->boxes.clear();
        EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr));
        EXPECT_TRUE(ui->shown("Datenbank-Strukturprüfung"));
        EXPECT_TRUE(ui->shown("Datenbank-Reindex konnte nicht fehlerfrei ausgeführt werden !"));
    }
    // A reorganisation that fails is a failure of the check, and no re-index follows.
    {
        FailingEngine failing;
        failing.fail = FailingEngine::Append;
        ASSERT_TRUE(
            testsupport::context().engine().create(dp + "PARAM.DBF", {{"TEIL", 'C', 1, 0}}, false));
        ui->boxes.clear();
        EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr));
        EXPECT_TRUE(
            ui->shown("Datenbank-Reorganisation", "PARAM.DBF konnte nicht reorganisiert werden !"));
        EXPECT_FALSE(ui->shown("Hinweis", "Der jetzt folgende Vorgang"));
    }
    EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr));
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_TRUE(QFileInfo::exists(dp + "INNAME.CDX"));
}

TEST_F(RealTables, ReindexTextsNameTheIndexWithoutItsExtension)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    struct StatusBar : testsupport::FakeMainWindow {
        QStringList texts;
        void showStatusText(const QString& t) override { texts << t; }
    } statusBar;
    QStringList& status = statusBar.texts;
    FailingEngine failing;
    failing.failIndex = "INNAME";
    ui->boxes.clear();
    EXPECT_FALSE(REINDEX(testsupport::context(), nullptr, false, "PRUEFUNG"));

    const QString table = dp + "PRUEFUNG.DBF";
    ASSERT_GE(status.size(), 5);
    EXPECT_EQ(status[0], "Erstelle Index " + dp + "INNR in " + table);
    EXPECT_EQ(status[4], "Erstelle Index " + dp + "INTIND in " + table);
    EXPECT_EQ(status.last(), "Ende der Indizierung");
    const auto box = std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
        return b.text.startsWith("Fehler bei Indizierung");
    });
    ASSERT_NE(box, ui->boxes.end());
    EXPECT_EQ(box->text, "Fehler bei Indizierung\r\nDatei " + table + "\r\nIndex " + dp + "INNAME");
}

TEST_F(RealTables, StartupCheckWhileAnotherWorkstationHoldsATable)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    struct Case {
        const char* what;
        bool oldLayout;
        bool result;
    } cases[] = {
        {"current layout: nothing to do, the start goes on", false, true},
        {"old layout: the reorganisation cannot get the table", true, false},
    };
    for (const Case& c : cases) {
        if (c.oldLayout) {
            ASSERT_TRUE(testsupport::context().engine().create(dp + "PARAM.DBF",
                                                               {{"TEIL", 'C', 1, 0}}, false));
        }
        std::unique_ptr<Db> holder =
            testsupport::context().engine().open(dp + "PARAM.DBF", Share::Shared, false);
        ASSERT_TRUE(holder) << c.what;
        ui->boxes.clear();
        EXPECT_EQ(DAT_PRUEF(testsupport::context(), nullptr), c.result) << c.what;
        EXPECT_EQ(ui->shown("Datenbank-Strukturprüfung"), c.oldLayout) << c.what;
        EXPECT_TRUE(QFileInfo::exists(dp + "PARAM.DBF")) << c.what;
        holder->close();
    }
}

// The start builds a missing INTIND too, and two missing files of one table in one run (one
// chain repair); a data path with every file in place is left alone.
TEST_F(RealTables, StartupIndexCheckBuildsMissingFilesInOneRunPerTable)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    auto chainRuns = [&] {
        return std::count_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
            return b.text.startsWith("Der jetzt folgende Vorgang");
        });
    };
    const QByteArray innrg2 = digest(dp + "INNRG2.CDX");
    ui->boxes.clear();
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_EQ(digest(dp + "INNRG2.CDX"), innrg2);

    QFile::remove(dp + "INTIND.CDX");
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_EQ(chainRuns(), 1);
    EXPECT_TRUE(QFileInfo::exists(dp + "INTIND.CDX"));

    ui->boxes.clear();
    QFile::remove(dp + "INNR.CDX");
    QFile::remove(dp + "INAVNR.CDX");
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_EQ(chainRuns(), 1); // one run for both, with one chain repair
    EXPECT_TRUE(QFileInfo::exists(dp + "INNR.CDX"));
    EXPECT_TRUE(QFileInfo::exists(dp + "INAVNR.CDX"));
}

// An index file that a writer left in the middle of a change (killed between its record and its
// keys) carries the mark of that change: the start-up check rebuilds the files of its table with
// the usual run, and every file agrees with the table afterwards.
TEST_F(RealTables, StartupIndexCheckRebuildsAFileLeftInTheMiddleOfAChange)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    constexpr qint64 kMark = 279; // the header byte of the mark
    const auto mark = [&](const QString& file) {
        QFile f(file);
        char c = 0;
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.seek(kMark) && f.getChar(&c));
        return int(c);
    };
    {
        QFile f(dp + "INNAME.CDX");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(kMark) && f.putChar(1));
    }
    const QByteArray innr = digest(dp + "INNR.CDX");
    ui->boxes.clear();
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_EQ(mark(dp + "INNAME.CDX"), 0);
    EXPECT_EQ(std::count_if(ui->boxes.begin(), ui->boxes.end(),
                            [](const ui::ShownBox& b) {
                                return b.text.startsWith("Der jetzt folgende Vorgang");
                            }),
              1);
    EXPECT_EQ(digest(dp + "INNR.CDX"), innr); // the same records give the same file
    DATABASECLOSE(testsupport::context());
    for (const char* order : {"INNR", "INNAME"})
        EXPECT_FALSE(testsupport::context().engine().indexDisagrees(
            dp + "PRUEFUNG.DBF", dp + QString::fromLatin1(order) + ".CDX"))
            << order;
}

TEST_F(RealTables, NtxDriverWritesDbtMemosAndNtxIndexes)
{
    testsupport::context().STANDARDTREIBER = "DBFNTX";
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(dp + "PRUEFUNG.DBT"));
    EXPECT_FALSE(QFileInfo::exists(dp + "PRUEFUNG.FPT"));
    for (const IndexOrder& o : indexOrders())
        EXPECT_TRUE(QFileInfo::exists(dp + o.order + ".NTX")) << o.order.toStdString();
    EXPECT_TRUE(QDir(dp).entryList({"*.CDX"}).isEmpty());
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, "PRUEFUNG", {}, false));
    const QJsonArray recs = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray();
    ASSERT_EQ(recs.size(), 4);
    EXPECT_EQ(recs[2].toObject()["NOTIZ"].toString(), "Lange Notiz\r\nmit Zeilen");
    QString out;
    ASSERT_EQ(testsupport::runProgram(
                  "perl", {scripts() + "tables_index_dump.pl", dp + "INAVNR.NTX", "C"}, &out),
              0)
        << out.toStdString();
    QStringList keys;
    for (const QString& l : out.split('\n', Qt::SkipEmptyParts))
        keys << l.section('\t', 0, 0).trimmed();
    EXPECT_EQ(keys, (QStringList{"A-050", "A-100", "A-200", "A-300"}));
}

// Every failure keeps the original table and memo, and the backup copies of an earlier run (a
// refused step removes nothing): with earlier backups, the first two renames set them aside.
TEST_F(RealTables, EveryReorganisationFailureKeepsTheOriginal)
{
    struct Case {
        const char* what;
        FailingEngine::Fail fail;
        int failRename; // 1-based number of the rename that fails, 0 none
        bool holdOpen;  // another open holds the table
        bool physicalSort;
        bool earlierBackups = false; // PRUEFUNG.DBF.BAK and .FPT.BAK of an earlier run stand
    } cases[] = {
        {"creation fails", FailingEngine::Create, 0, false, false},
        {"append fails", FailingEngine::Append, 0, false, false},
        {"a record is lost", FailingEngine::DropRecord, 0, false, false},
        {"physical sort fails", FailingEngine::Sort, 0, false, true},
        {"table cannot be moved aside", FailingEngine::None, 1, false, false},
        {"memo cannot be moved aside", FailingEngine::None, 2, false, false},
        {"new table cannot take the name", FailingEngine::None, 3, false, false},
        {"new memo cannot take the name", FailingEngine::None, 4, false, false},
        {"table in use elsewhere", FailingEngine::None, 0, true, false},
        {"append fails, earlier backups", FailingEngine::Append, 0, false, false, true},
        {"earlier backup cannot be set aside", FailingEngine::None, 1, false, false, true},
        {"earlier memo backup cannot be set aside", FailingEngine::None, 2, false, false, true},
        {"table cannot be moved aside, earlier backups", FailingEngine::None, 3, false, false,
         true},
        {"new memo cannot take the name, earlier backups", FailingEngine::None, 6, false, false,
         true},
        {"in use elsewhere, earlier backups", FailingEngine::None, 0, true, false, true},
    };
    for (const Case& c : cases) {
        QDir(dp).removeRecursively();
        QDir().mkpath(dp);
        ASSERT_TRUE(testsupport::context().engine().create(dp + "PRUEFUNG.DBF",
                                                           oldCandidateLayout(), false));
        fill(dp + "PRUEFUNG.DBF", sampleCandidates());
        const QByteArray dbf = digest(dp + "PRUEFUNG.DBF");
        const QByteArray fpt = digest(dp + "PRUEFUNG.FPT");
        ASSERT_FALSE(fpt.isEmpty());
        for (const char* bak : {"PRUEFUNG.DBF.BAK", "PRUEFUNG.FPT.BAK"}) {
            QFile f(dp + bak);
            if (c.earlierBackups) {
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray("earlier ") + bak);
            }
        }

        FailingEngine failing;
        failing.fail = c.fail;
        int renames = 0;
        testsupport::context().renameFile = [&](const QString& a, const QString& b) {
            return ++renames == c.failRename ? false : QFile::rename(a, b);
        };
        std::unique_ptr<Db> holder;
        if (c.holdOpen)
            holder = failing.real().open(dp + "PRUEFUNG.DBF", Share::Shared, false);
        ui->boxes.clear();

        EXPECT_FALSE(REORG(testsupport::context(), nullptr, "PRUEFUNG", {}, false, c.physicalSort))
            << c.what;
        holder.reset();
        EXPECT_EQ(digest(dp + "PRUEFUNG.DBF"), dbf) << c.what;
        EXPECT_EQ(digest(dp + "PRUEFUNG.FPT"), fpt) << c.what;
        for (const char* bak : {"PRUEFUNG.DBF.BAK", "PRUEFUNG.FPT.BAK"}) {
            QFile f(dp + bak);
            EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing"),
                      c.earlierBackups ? QByteArray("earlier ") + bak : QByteArray("missing"))
                << c.what << " " << bak;
        }
        EXPECT_TRUE(leftovers().isEmpty()) << c.what << leftovers().join(",").toStdString();
        EXPECT_TRUE(
            ui->log().join("\n").contains("Die ursprüngliche Datei ist unverändert erhalten."))
            << c.what;
        EXPECT_FALSE(ui->shown("Hinweis", "beendet.")) << c.what;
    }
}

// A reorganisation killed at each step (while it builds the index files, before each rename of
// its swap, before it marks the swap done, and not at all): the next open finds the table, its
// memo and its index files all old or all new, and the next start's table check finds the table
// with every record and its own note, every index agreeing with it, puts back a table moved
// aside and says from which copy, and leaves no file of the run behind.
TEST_F(RealTables, ReorganisationKilledAtAnyStepOfItsSwapIsUndoneByTheNextStart)
{
    std::vector<Candidate> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({QString("A-%1").arg(i, 3, 10, QChar('0')),
                        QString("Name %1").arg(59 - i, 3, 10, QChar('0')), "10115", "2024SO",
                        QString("%1").arg(i, 5, 10, QChar('0')), "", "",
                        QString("Notiz von A-%1").arg(i, 3, 10, QChar('0')), i % 4 == 1});
    edk::RunContext& ctx = testsupport::context();
    QStringList indexes{"INPERSNR.CDX"};
    for (const IndexOrder& o : indexOrders())
        if (o.table == "PRUEFUNG")
            indexes << o.order + ".CDX";
    const auto files = [&](const QString& folder) {
        std::map<QString, QByteArray> out;
        for (const QString& f : QStringList{"PRUEFUNG.DBF", "PRUEFUNG.FPT"} + indexes)
            out[f] = digest(folder + f);
        return out;
    };
    const QString copy = env.dir.path() + "/kopie/";
    const auto saved = ctx.renameFile;
    int restored = 0, n = 1;
    for (;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        ASSERT_LT(n, 50);
        QDir(dp).removeRecursively();
        QDir().mkpath(dp);
        ASSERT_TRUE(ctx.engine().create(dp + "PRUEFUNG.DBF", oldCandidateLayout(), false));
        fill(dp + "PRUEFUNG.DBF", rows);
        {
            // The index files of the old record numbers, the imports' order among them.
            std::unique_ptr<Db> db = ctx.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
            ASSERT_TRUE(db && db->createIndex(dp + "INPERSNR.CDX", "AVNR", {}));
            for (const IndexOrder& o : indexOrders()) {
                if (o.table == "PRUEFUNG") {
                    ASSERT_TRUE(db->createIndex(dp + o.order + ".CDX", o.keyExpr, {}));
                }
            }
            db->close();
        }
        const auto before = files(dp);
        DATABASECLOSE(ctx);
        const pid_t pid = fork();
        if (pid == 0) {
            int steps = 0;
            bool building = false;
            const auto step = [&] {
                if (++steps == n)
                    ::raise(SIGKILL);
            };
            // The first write of an index file, then the swap's records and renames.
            xbase::setFaultHook([&](std::string_view at) {
                if (at == "index.write" && !building) {
                    building = true;
                    step();
                } else if (at == "swap.record" && building) {
                    step();
                }
                return false;
            });
            ctx.renameFile = [&](const QString& a, const QString& b) {
                step();
                return QFile::rename(a, b);
            };
            _exit(REORG(ctx, nullptr, "PRUEFUNG", "NAME") ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ctx.renameFile = saved;

        // The next open, on a copy of the data path: all old, or all new and agreeing.
        QDir(copy).removeRecursively();
        QDir().mkpath(copy);
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(dp + f, copy + f));
        ASSERT_NE(xbase::recoverSwap((copy + "PRUEFUNG.DBF").toStdString(),
                                     xbase::SwapSubject::TableFiles,
                                     definedIndexFiles(copy + "PRUEFUNG.DBF"))
                      .kind,
                  xbase::SwapRecovery::Kind::Failed);
        const auto after = files(copy);
        if (after != before) {
            for (const auto& [f, d] : after) {
                EXPECT_NE(d, before.at(f)) << f.toStdString() << " is still the old file";
                if (f.startsWith("IN") && !d.isEmpty()) {
                    EXPECT_FALSE(ctx.engine().indexDisagrees(copy + "PRUEFUNG.DBF", copy + f))
                        << f.toStdString();
                }
            }
            EXPECT_TRUE(after.at("INPERSNR.CDX").isEmpty());
        }

        // The next start.
        ui->boxes.clear();
        EXPECT_TRUE(DAT_PRUEF(ctx, nullptr, {"PRUEFUNG"}, false))
            << ui->log().join("\n").toStdString();
        DATABASECLOSE(testsupport::context());
        if (ui->shown("Datenbank-Überprüfung", "wiederhergestellt"))
            ++restored;
        EXPECT_FALSE(ui->shown("Datenbank-Überprüfung", "neu angelegt"));
        const QJsonObject t = readDbf(dp + "PRUEFUNG.DBF");
        QStringList got, want;
        for (const auto& r : t["records"].toArray())
            got << r.toObject()["AVNR"].toString().trimmed() + "=" +
                       r.toObject()["NOTIZ"].toString();
        for (const Candidate& c : rows)
            if (!c.deleted)
                want << c.avnr + "=" + c.notiz;
        got.sort();
        EXPECT_EQ(got, want);
        for (const QString& f : indexes) {
            if (QFileInfo::exists(dp + f)) {
                EXPECT_FALSE(ctx.engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + f))
                    << f.toStdString();
            }
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
        EXPECT_TRUE(QDir(dp).entryList({"~*"}, QDir::Files | QDir::Hidden).isEmpty());
        if (!WIFSIGNALED(status) || HasFailure())
            break;
    }
    QDir(copy).removeRecursively();
    std::printf("[ reorganisation ] kill points: %d, restored from a copy: %d\n", n - 1, restored);
    EXPECT_GT(restored, 0);
}

// A record appended but never filled (an import cut off between the two) is deleted by the
// next start's table check, which says so; the other records stay.
TEST_F(RealTables, TheStartDeletesRecordsBlankInEveryFieldAndSaysSo)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    {
        std::unique_ptr<Db> db =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db && db->appendBlank() && db->flush());
        db->close();
    }
    DATABASECLOSE(testsupport::context());
    ui->boxes.clear();
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", "wurden 1 leere Datensätze"))
        << ui->log().join("\n").toStdString();
    const QJsonObject t = readDbf(dp + "PRUEFUNG.DBF");
    EXPECT_EQ(t["deleted"].toInt(), 2); // the blank one and the sample's deleted one
    EXPECT_EQ(t["records"].toArray().size(), 4);
    ui->boxes.clear();
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    EXPECT_TRUE(ui->boxes.empty());
}

// An index file whose keys no longer agree with the records (a name changed while the file was
// not attached) is rebuilt by the start's index check, with a box that names it; one that agrees
// is left alone.
TEST_F(RealTables, TheStartRebuildsAnIndexFileThatDisagreesWithItsTable)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false));
    DATABASECLOSE(testsupport::context());
    ASSERT_TRUE(QFileInfo::exists(dp + "INNAME.CDX"));
    EXPECT_FALSE(
        testsupport::context().engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INNAME.CDX"));
    {
        std::unique_ptr<Db> db =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db && db->goTo(1) && db->putStr("NAME", "Umbenannt, Neu") && db->flush());
        db->close();
    }
    EXPECT_TRUE(
        testsupport::context().engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INNAME.CDX"));
    ui->boxes.clear();
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    DATABASECLOSE(testsupport::context());
    EXPECT_TRUE(ui->shown("Datenbank-Reorganisation", "INNAME.CDX"))
        << ui->log().join("\n").toStdString();
    EXPECT_FALSE(ui->shown("Datenbank-Reorganisation", "INAVNR.CDX"));
    EXPECT_FALSE(
        testsupport::context().engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INNAME.CDX"));

    // A file cut off while it was built does not open at all: it disagrees as well.
    ASSERT_TRUE(QFile::resize(dp + "INNAME.CDX", 100));
    EXPECT_TRUE(
        testsupport::context().engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INNAME.CDX"));
    ui->boxes.clear();
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    DATABASECLOSE(testsupport::context());
    EXPECT_TRUE(ui->shown("Datenbank-Reorganisation", "INNAME.CDX"));
    EXPECT_FALSE(
        testsupport::context().engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INNAME.CDX"));
}

// The temporary table of a reorganisation killed before its swap goes with the next one; one
// that another run still holds stays.
TEST_F(RealTables, TheNextReorganisationRemovesTheTemporaryTableOfAKilledOne)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    DATABASECLOSE(testsupport::context());
    auto& engine = testsupport::context().engine();
    ASSERT_TRUE(engine.create(dp + "RGABC123N.DBF", DBSTRUC_PRUEFUNG(), false));
    ASSERT_TRUE(engine.create(dp + "RGDEF456N.DBF", DBSTRUC_PRUEFUNG(), false));
    std::unique_ptr<Db> held = engine.open(dp + "RGDEF456N.DBF", Share::Exclusive);
    ASSERT_TRUE(held && held->isOpen());
    ASSERT_TRUE(REORG(testsupport::context(), nullptr, "PRUEFUNG", "keine Sortierung"))
        << ui->log().join("\n").toStdString();
    held.reset();
    EXPECT_EQ(QDir(dp).entryList({"RG*"}, QDir::Files),
              (QStringList{"RGDEF456N.DBF", "RGDEF456N.FPT"}));
}

// What cut-off packs and whole-file imports left beside the tables goes with the next start:
// in the data path, in its period folders and (working index files) in the temp folder. A run's
// files stay while a process holds one of them, while a swap record names them, or while its swap
// stopped halfway (an old file lives only under its second name and a new one has not reached its
// place); files of other names and links stay too.
TEST_F(RealTables, TheStartRemovesWhatCutOffRunsLeftButNoHeldOrForeignFile)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    DATABASECLOSE(testsupport::context());
    auto& engine = testsupport::context().engine();
    const auto put = [](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("x") == 1) << file.toStdString();
    };
    QDir().mkpath(dp + "2024SO");
    QDir().mkpath(env.dir.path() + "/outside");
    put(env.dir.path() + "/outside/data.txt");
    const QStringList gone{"~PK4242_0_T.DBF",      "~PK4242_0_T.FPT",       "~PK4242_0_I0.CDX",
                           "~PK4242_0_0.BAK",      "~PK4242_0_1.BAK",       "PRUEFUNG_IMP999.DBF",
                           "PRUEFUNG_IMP999.FPT",  "PRUEFUNG_IMP999_X.CDX", "PRUEFER_IMP5.DBF",
                           "2024SO/~pk77_3_i1.ntx"};
    for (const QString& f : gone)
        if (!f.endsWith(".BAK"))
            put(dp + f);
    // A run killed before its swap: the second names of the old files are links to them.
    for (const char* ext : {".DBF", ".FPT"})
        ASSERT_EQ(::link(QFile::encodeName(dp + "PRUEFUNG" + ext).constData(),
                         QFile::encodeName(dp + "~PK4242_0_" + (ext[1] == 'D' ? "0" : "1") + ".BAK")
                             .constData()),
                  0);
    const QStringList kept{"~PK5151_0_T.DBF", "~PK5151_0_T.FPT", // held by another process
                           "~PK6161_0_T.DBF", "~SW_ANDERE.DBF",  // named by a swap record
                           "~PK7_0_0.BAK",    "~PK7_0_T.FPT",    // stopped inside the swap
                           "~PKnotizen.txt",  "PRUEFUNG_IMPORT.DBF", "~PK12_0_T.DBF.orig",
                           "~PK1_2_T.DOC",    "PRUEFUNG.DBF.BAK"};
    ASSERT_TRUE(engine.create(dp + "~PK5151_0_T.DBF", DBSTRUC_PRUEFUNG(), false));
    for (const QString& f : kept)
        if (!QFileInfo::exists(dp + f))
            put(dp + f);
    {
        QFile record(dp + "~SW_ANDERE.DBF");
        ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
        record.write("B\n1\tANDERE.DBF\t~PK6161_0_T.DBF\t~PK6161_0_0.BAK\n");
    }
    ASSERT_TRUE(QFile::link(env.dir.path() + "/outside/data.txt", dp + "~PK8_0_T.DBF"));
    // Working index files of imports in the program's temp folder: one of a process that has
    // ended, one of this one.
    const QString temp = env.dir.path() + "/temp/";
    QDir().mkpath(temp);
    testsupport::context().setTempFolder(temp);
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const QString endedIndex = temp + QString("INPERSNR_%1_1_AVNR.CDX").arg(ended);
    const QStringList tempKept{"INPERSNR.CDX", QString("INPERSNR_%1_2.CDX").arg(::getpid())};
    put(endedIndex);
    for (const QString& f : tempKept)
        put(temp + f);

    // Another process holds the new table of a pack that is still going.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        std::unique_ptr<Db> held = engine.open(dp + "~PK5151_0_T.DBF", Share::Exclusive);
        const char ok = held && held->isOpen() ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        _exit(0);
    }
    const testsupport::EndsChild endChild(pid, {ready[0], ready[1], release[0], release[1]});
    char ok = '0';
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    ui->boxes.clear();
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr)) << ui->log().join("\n").toStdString();
    for (const QString& f : gone)
        EXPECT_FALSE(QFileInfo::exists(dp + f)) << f.toStdString();
    for (const QString& f : kept)
        EXPECT_TRUE(QFileInfo::exists(dp + f)) << f.toStdString();
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), tempKept);
    EXPECT_TRUE(QFileInfo(dp + "~PK8_0_T.DBF").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(env.dir.path() + "/outside/data.txt"));
    EXPECT_EQ(readDbf(dp + "PRUEFUNG.DBF")["records"].toArray().size(), 4);
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
}

TEST_F(RealTables, ReorganisationSortsByFieldOrPhysically)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    auto names = [&] {
        QStringList out;
        for (const auto& r : readDbf(dp + "PRUEFUNG.DBF")["records"].toArray())
            out << r.toObject()["AVNR"].toString();
        return out;
    };
    ASSERT_TRUE(REORG(testsupport::context(), nullptr, "PRUEFUNG", "keine Sortierung"));
    EXPECT_EQ(names(), (QStringList{"A-300", "A-100", "A-200", "A-050"}));
    ASSERT_TRUE(REORG(testsupport::context(), nullptr, "PRUEFUNG", "NAME"));
    EXPECT_EQ(names(), (QStringList{"A-050", "A-100", "A-300",
                                    "A-200"})); // Adam, Bauer, Zeller, Özdemir (OEM order)
    ASSERT_TRUE(REORG(testsupport::context(), nullptr, "PRUEFUNG", {}, false, true));
    EXPECT_EQ(names(), (QStringList{"A-050", "A-100", "A-200",
                                    "A-300"})); // 2024WI x3 by AV number, then 2025SO
}

// The reorganisation builds the table's index files from the new table and swaps them in with
// it: right after the run every order of the candidates agrees with the new record numbers
// (CDX and NTX), and the imports' own order is gone. An index that cannot be built, or a rename
// that fails at any step of the swap, leaves the table and every index file as they were.
TEST_F(RealTables, ReorganisationSwapsInIndexFilesOfTheNewRecordOrder)
{
    edk::RunContext& ctx = testsupport::context();
    const auto saved = ctx.renameFile;
    for (const char* driver : {"DBFCDX", "DBFNTX"}) {
        SCOPED_TRACE(driver);
        ctx.STANDARDTREIBER = driver;
        const QString ext = indexExtension(ctx);
        QDir(dp).removeRecursively();
        QDir().mkpath(dp);
        ASSERT_TRUE(DATENPFADEINRICHTEN(ctx, nullptr)) << ui->log().join("\n").toStdString();
        fill(dp + "PRUEFUNG.DBF", sampleCandidates());
        ASSERT_TRUE(REINDEX(ctx, nullptr, false, "PRUEFUNG", {}, false));
        DATABASECLOSE(ctx);
        {
            std::unique_ptr<Db> db = ctx.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
            ASSERT_TRUE(db && db->createIndex(dp + "INPERSNR" + ext, "AVNR", {}));
            db->close();
        }
        const auto files = [&] {
            std::map<QString, QByteArray> out;
            for (const QString& f : QDir(dp).entryList({"PRUEFUNG.*", "IN*"}, QDir::Files))
                out[f] = digest(dp + f);
            return out;
        };
        const auto before = files();
        for (int failRename = 0;; ++failRename) {
            SCOPED_TRACE("failing rename " + std::to_string(failRename));
            ASSERT_LT(failRename, 30);
            bool done = false;
            int renames = 0;
            {
                FailingEngine failing;
                if (failRename == 0)
                    failing.failIndex = "INNAME";
                ctx.renameFile = [&](const QString& a, const QString& b) {
                    return ++renames == failRename ? false : QFile::rename(a, b);
                };
                ui->boxes.clear();
                done = REORG(ctx, nullptr, "PRUEFUNG", "NAME");
                ctx.renameFile = saved;
            }
            if (done) {
                EXPECT_EQ(renames, failRename - 1); // every refused rename stopped the run
                break;
            }
            EXPECT_EQ(files(), before);
            EXPECT_TRUE(ui->log().join("\n").contains("Die ursprüngliche Datei ist unverändert"))
                << ui->log().join("\n").toStdString();
            EXPECT_EQ(ui->shown("", "Fehler bei Indizierung"), failRename == 0);
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
            EXPECT_TRUE(QDir(dp).entryList({"~*"}, QDir::Files | QDir::Hidden).isEmpty());
        }
        for (const IndexOrder& o : indexOrders())
            EXPECT_FALSE(ctx.engine().indexDisagrees(dp + o.table + ".DBF", dp + o.order + ext))
                << o.order.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dp + "INPERSNR" + ext));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
        // The names in index order stand on records 1 to 4, as an independent reader finds them.
        QStringList args{scripts() + "tables_index_dump.pl", dp + "INNAME" + ext, "C"};
        if (ext == ".CDX")
            args << "INNAME";
        QString out;
        ASSERT_EQ(testsupport::runProgram("perl", args, &out), 0) << out.toStdString();
        QStringList recnos;
        for (const QString& l : out.split('\n', Qt::SkipEmptyParts))
            recnos << l.section('\t', 1, 1).trimmed();
        EXPECT_EQ(recnos, (QStringList{"1", "2", "3", "4"}));
    }
}

TEST_F(RealTables, ReindexBuildsIndexFilesMatchingTheirKeys)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    {
        std::unique_ptr<Db> db =
            testsupport::context().engine().open(dp + "PRUEFER.DBF", Share::Exclusive);
        for (const char* n : {"Weber, Otto", "arndt, Lea", "Kranz, Udo"}) {
            EXPECT_TRUE(db->appendBlank());
            EXPECT_TRUE(db->putStr("PRNAME", n));
            EXPECT_TRUE(db->putStr("GRUPPE", "1"));
        }
        db->close();
    }
    QFile(dp + "INPERSNR.CDX").open(QIODevice::WriteOnly); // a stray index file
    QFile(env.prog() + "Reindex.dat").open(QIODevice::WriteOnly);
    ui->replies = {ui::Reply::Yes};

    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr)) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("Anfrage", "Wünschen Sie eine erneute Indizierung ?"));
    EXPECT_TRUE(ui->shown("Hinweis", "bin fix und fertig mit dem Indizieren"));
    EXPECT_FALSE(QFileInfo::exists(dp + "INPERSNR.CDX"));
    EXPECT_FALSE(QFileInfo::exists(env.prog() + "Reindex.dat"));

    // The pack removed the deleted record; each index holds the keys of its expression in order.
    const QJsonArray recs = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray();
    ASSERT_EQ(recs.size(), 4);
    auto field = [&](int i, const char* f, int width) {
        return recs[i].toObject()[f].toString().leftJustified(width, ' ');
    };
    struct Expect {
        const char* order;
        std::function<QString(int)> key;
    } expects[] = {
        {"INNR", [&](int i) { return field(i, "JAHR", 6) + field(i, "PNR", 5); }},
        {"INNRG2", [&](int i) { return field(i, "JAHR_G", 6) + field(i, "PNR_G", 5); }},
        {"INNAME", [&](int i) { return field(i, "NAME", 40).toUpper(); }},
        {"INAVNR", [&](int i) { return field(i, "AVNR", 30); }},
    };
    for (const Expect& e : expects) {
        // Expected: the keys in the byte order of the table's code page (OEM 850), ties by record.
        std::vector<std::pair<std::string, int>> want;
        for (int i = 0; i < recs.size(); ++i)
            want.emplace_back(sys::fromUtf8(e.key(i).toStdString(), sys::CodePage::Oem850), i + 1);
        std::sort(want.begin(), want.end());
        const QStringList lines = readIndex(dp + e.order + ".CDX");
        ASSERT_EQ(lines.size(), int(want.size())) << e.order;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(lines[int(i)].section('\t', 1).toInt(), want[i].second)
                << e.order << " position " << i;
            const QString key = lines[int(i)].section('\t', 0, 0);
            if (QString(e.order) !=
                "INNAME") { // keys with OEM letters are compared by position only
                EXPECT_EQ(key.trimmed(), QString::fromStdString(want[i].first).trimmed())
                    << e.order;
            }
        }
    }
    const QStringList examiners = readIndex(dp + "INPRNAME.CDX");
    ASSERT_EQ(examiners.size(), 3);
    EXPECT_TRUE(examiners[0].startsWith("ARNDT, LEA"));
    EXPECT_TRUE(examiners[2].startsWith("WEBER, OTTO"));
}

TEST_F(RealTables, ReindexLeavesIndexFilesOfATableInUseAndFails)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    struct Case {
        const char* held;  // the table another workstation holds open
        const char* kept;  // an index file of it, left as it was
        const char* built; // an index file of the other table, rebuilt
    } cases[] = {
        {"PRUEFUNG", "INNR", "INPRNAME"},
        {"PRUEFER", "INPRNAME", "INNR"},
    };
    const QString marker = env.prog() + "Reindex.dat";
    for (const Case& c : cases) {
        QFile(marker).open(QIODevice::WriteOnly);
        const QByteArray kept = digest(dp + c.kept + ".CDX");
        QFile::remove(dp + QString(c.built) + ".CDX");
        std::unique_ptr<Db> holder = testsupport::context().engine().open(
            dp + QString(c.held) + ".DBF", Share::Shared, false);
        ASSERT_TRUE(holder) << c.held;
        ui->boxes.clear();
        EXPECT_FALSE(REINDEX(testsupport::context(), nullptr, false)) << c.held;
        EXPECT_TRUE(ui->shown("Tabelle öffnen", "Datei-Öffnungs-Fehler")) << c.held;
        // The closing box names the file and the reason.
        const QString named =
            "beim Indizieren sind 1 Fehler aufgetreten !\r\n\r\nDatei " + dp + c.held + ".DBF: ";
        EXPECT_TRUE(std::any_of(ui->boxes.begin(), ui->boxes.end(), [&](const ui::ShownBox& b) {
            return b.caption == "Problem !" && b.text.startsWith(named) &&
                   b.text.size() > named.size();
        })) << c.held;
        EXPECT_TRUE(QFileInfo::exists(marker)) << c.held;        // the start-up must try again
        EXPECT_EQ(digest(dp + c.kept + ".CDX"), kept) << c.held; // its files were not deleted
        EXPECT_TRUE(QFileInfo::exists(dp + QString(c.built) + ".CDX")) << c.held;
        holder->close();
    }
    EXPECT_TRUE(QFileInfo::exists(dp + "INTIND.CDX"));
    EXPECT_TRUE(REINDEX(testsupport::context(), nullptr, false));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(RealTables, RecordChainsOnDiskAreRepairedOnceAndReadBackIndependently)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    fill(dp + "PRUEFUNG.DBF",
         {
             {"11111", "Eins, A", "1", "2024SO", "1", "2024SO", "1", ""},
             {"12345", "Muster, Max", "80331", "2024SO", "2", "2024SO", "2", ""},
             {"22222", "Zwei, B", "2", "2024SO", "3", "2024SO", "3", ""},
             {"12345", "Muster, Max", "80331", "2024WI", "4", "2025SO", "4", ""},
             {"33333", "Muster, Max", "80331", "2024WI", "5", "2025SO", "5", ""},
         });
    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, {}, {}, false));
    ui->boxes.clear();
    const FolgenErgebnis r = FOLGENUMMER(testsupport::context(), nullptr);
    // The chain of record 2; record 5 (other contract, same name and postcode) is reported
    // against both records of that chain, each pair once.
    ASSERT_EQ(r.berichte.size(), 2u);
    EXPECT_EQ(r.berichte[0].anzahl, 2);
    EXPECT_TRUE(
        r.berichte[0].protokoll.contains("Zweifelhafte Verknüpfung: Satz >2< und Satz >5<"));
    EXPECT_EQ(r.berichte[1].recno, 5u);
    EXPECT_EQ(r.berichte[1].anzahl, 1);
    EXPECT_EQ(r.berichte[1].protokoll.count("Zweifelhafte Verknüpfung"), 1);
    EXPECT_TRUE(r.berichte[1].protokoll.contains("Satz >4< und Satz >5<"));

    const QJsonArray recs = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray();
    const QJsonObject a = recs[1].toObject(), b = recs[3].toObject(), c = recs[4].toObject();
    EXPECT_EQ(a["PERSNR"].toString(), "F12345_000");
    EXPECT_EQ(b["PERSNR"].toString(), "F12345_001");
    EXPECT_EQ(b["VRECNO"].toInt(), 2);
    EXPECT_EQ(b["TINDEX"].toString(), a["TINDEX"].toString().left(22) + "_01");
    EXPECT_TRUE(a["ZU1"].toBool());
    EXPECT_TRUE(a["ZU2"].toBool());
    EXPECT_FALSE(b["ZU1"].toBool());
    EXPECT_EQ(c["VRECNO"].toInt(), 0); // the doubtful record stays apart
    EXPECT_EQ(c["PERSNR"].toString(), "");

    const QByteArray before = digest(dp + "PRUEFUNG.DBF");
    FOLGENUMMER(testsupport::context(), nullptr);
    EXPECT_EQ(digest(dp + "PRUEFUNG.DBF"), before);
}

// The time indexes the chain check writes are in INTIND afterwards, whether the check kept the
// file current record by record (a shared run) or built it anew (the re-index, which holds the
// table alone).
TEST_F(RealTables, TimeIndexFileHoldsTheTimeIndexesTheChainCheckWrote)
{
    edk::RunContext& context = testsupport::context();
    for (const bool reindex : {true, false}) {
        SCOPED_TRACE(reindex);
        for (const char* t : {"PRUEFUNG", "PRUEFER"})
            ASSERT_TRUE(DAT_CREATE(context, nullptr, dp + t));
        fill(dp + "PRUEFUNG.DBF",
             {
                 {"11111", "Eins, A", "1", "2024SO", "1", "2024SO", "1", ""},
                 {"12345", "Muster, Max", "80331", "2024SO", "2", "2024SO", "2", ""},
                 {"22222", "Zwei, B", "2", "2024SO", "3", "2024SO", "3", ""},
                 {"12345", "Muster, Max", "80331", "2024WI", "4", "2025SO", "4", ""},
             });
        if (reindex)
            ui->replies.push_back(ui::Reply::Yes); // the chain repair is written
        ASSERT_TRUE(REINDEX(context, nullptr, false, {}, {}, reindex));
        if (!reindex)
            FOLGENUMMER(context, nullptr);
        const QJsonArray recs = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray();
        ASSERT_EQ(recs.size(), 4);
        std::vector<std::pair<QString, int>> want;
        for (int i = 0; i < recs.size(); ++i) {
            EXPECT_FALSE(recs[i].toObject()["TINDEX"].toString().trimmed().isEmpty());
            want.emplace_back(recs[i].toObject()["TINDEX"].toString().trimmed(), i + 1);
        }
        std::sort(want.begin(), want.end());
        const QStringList lines = readIndex(dp + "INTIND.CDX");
        ASSERT_EQ(lines.size(), 4);
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(lines[int(i)].section('\t', 0, 0).trimmed(), want[i].first);
            EXPECT_EQ(lines[int(i)].section('\t', 1).toInt(), want[i].second);
        }
        DATABASECLOSE(context);
    }
}

TEST_F(RealTables, LoginTableIsAnsiAndCreatedLast)
{
    testsupport::context().settings().PWStart = true;
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr));
    QStringList created;
    for (const auto& b : ui->boxes)
        if (b.caption == "Datenbank-Überprüfung")
            created << b.text.section(".DBF", 0, 0).section(' ', -1);
    EXPECT_EQ(created, (QStringList{"PRUEFUNG", "PRUEFER", "BERUFE", "PARAM", "ZUGANG"}));
    auto codePageByte = [&](const char* name) {
        QFile f(dp + name);
        f.open(QIODevice::ReadOnly);
        return int(uchar(f.read(32).at(29)));
    };
    EXPECT_EQ(codePageByte("ZUGANG.DBF"), 0x03);   // Windows ANSI
    EXPECT_EQ(codePageByte("PRUEFUNG.DBF"), 0x02); // OEM 850
    EXPECT_EQ(codePageByte("BERUFE.DBF"), 0x02);
}

TEST_F(RealTables, ReorganisationInTheProgramFolderKeepsTheDataPath)
{
    const QString prog = env.prog();
    setDataPath(testsupport::context(), prog);
    ASSERT_TRUE(DAT_CREATE(testsupport::context(), nullptr, prog + "PRUEFER"));
    setDataPath(testsupport::context(), dp);
    ASSERT_TRUE(testsupport::context().engine().create(prog + "PRUEFER.DBF",
                                                       {{"PRNAME", 'C', 50, 0}}, false));
    ASSERT_TRUE(REORG(testsupport::context(), nullptr, "*PRUEFER", {}, true));
    EXPECT_EQ(dataPath(testsupport::context()), dp);
    EXPECT_TRUE(PRUEFDB_STRUC(testsupport::context(), nullptr, prog, "PRUEFER"));
    EXPECT_FALSE(QFileInfo::exists(dp + "PRUEFER.DBF"));
}

TEST_F(RealTables, LockHeldByAnotherOpenIsRetriedThenGivenUp)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    std::unique_ptr<Db> other =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Shared, false);
    ASSERT_TRUE(other && other->goTo(2) && other->lockRecord());

    ASSERT_TRUE(OPENDB(testsupport::context(), "PRUEFUNG"));
    ASSERT_TRUE(testsupport::context().runTables().SERVER_PRUEFUNG->goTo(2));
    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes, ui::Reply::No};
    EXPECT_FALSE(LOCK(testsupport::context(), nullptr,
                      testsupport::context().runTables().SERVER_PRUEFUNG.get(), "R"));
    EXPECT_EQ(ui->boxes.size(), 2u);
    EXPECT_TRUE(
        ui->shown("Satz-Verriegelung", "Der Satz konnte zur Speicherung nicht verriegelt werden "));
    // Another record and, after the holder let go, the same record are granted at once.
    ASSERT_TRUE(testsupport::context().runTables().SERVER_PRUEFUNG->goTo(3));
    EXPECT_TRUE(LOCK(testsupport::context(), nullptr,
                     testsupport::context().runTables().SERVER_PRUEFUNG.get(), "R"));
    testsupport::context().runTables().SERVER_PRUEFUNG->unlockAll();
    other->unlockAll();
    ASSERT_TRUE(testsupport::context().runTables().SERVER_PRUEFUNG->goTo(2));
    ui->boxes.clear();
    EXPECT_TRUE(LOCK(testsupport::context(), nullptr,
                     testsupport::context().runTables().SERVER_PRUEFUNG.get(), "R"));
    EXPECT_TRUE(ui->boxes.empty());
    // A file lock is refused while the other open holds a record.
    testsupport::context().runTables().SERVER_PRUEFUNG->unlockAll();
    ASSERT_TRUE(other->goTo(1) && other->lockRecord());
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(ADD_REC(testsupport::context(), nullptr,
                         testsupport::context().runTables().SERVER_PRUEFUNG.get()));
    EXPECT_TRUE(ui->shown("Datei-Verriegelung"));
    other->unlockAll();
    EXPECT_TRUE(ADD_REC(testsupport::context(), nullptr,
                        testsupport::context().runTables().SERVER_PRUEFUNG.get()));
    EXPECT_EQ(testsupport::context().runTables().SERVER_PRUEFUNG->recno(), 6u);
    other->close();
}

TEST_F(RealTables, ASecondProcessIsRefusedWhileTheReorganisationHoldsTheTable)
{
    for (const char* driver : {"DBFCDX", "DBFNTX"}) {
        SCOPED_TRACE(driver);
        testsupport::context().STANDARDTREIBER = driver;
        QDir(dp).removeRecursively();
        QDir().mkpath(dp);
        ASSERT_TRUE(testsupport::context().engine().create(dp + "PRUEFUNG.DBF",
                                                           oldCandidateLayout(), false));
        fill(dp + "PRUEFUNG.DBF", sampleCandidates());
        const int kept = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray().size(); // not deleted
        // At the first rename of the swap another process tries to open the table.
        int childResult = -1;
        testsupport::context().renameFile = [&](const QString& a, const QString& b) {
            if (childResult < 0) {
                const pid_t pid = fork();
                if (pid == 0) {
                    std::unique_ptr<Db> other = testsupport::context().engine().open(
                        dp + "PRUEFUNG.DBF", Share::Shared, true);
                    const QString why = testsupport::context().engine().lastError();
                    _exit(!other && why.contains("wird von einem anderen Programm benutzt") ? 0
                                                                                            : 1);
                }
                int status = 0;
                waitpid(pid, &status, 0);
                childResult = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
            }
            return QFile::rename(a, b);
        };
        ASSERT_TRUE(REORG(testsupport::context(), nullptr, "PRUEFUNG"));
        EXPECT_EQ(childResult, 0) << "the table was open to others during the swap";
        EXPECT_EQ(readDbf(dp + "PRUEFUNG.DBF")["records"].toArray().size(), kept);
        EXPECT_TRUE(
            QFileInfo::exists(dp + "PRUEFUNG" + memoExtension(testsupport::context()) + ".BAK"));
    }
}

TEST_F(RealTables, AppendWithAFillStepLeavesNoBlankRecord)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    ASSERT_TRUE(OPENDB(testsupport::context(), "PRUEFUNG"));
    Db* db = testsupport::context().runTables().SERVER_PRUEFUNG.get();
    const uint32_t before = db->recordCount();
    // A fill step that fails after writing a field: the record goes away again.
    EXPECT_FALSE(ADD_REC(testsupport::context(), nullptr, db,
                         [](Db& r) { return r.putStr("NAME", "Halb") && false; }));
    EXPECT_EQ(db->recordCount(), before);
    // A fill step that succeeds: the record is there, filled, and no lock is left.
    ASSERT_TRUE(ADD_REC(testsupport::context(), nullptr, db, [](Db& r) {
        return r.putStr("NAME", "Voll") && r.putStr("AVNR", "A-900");
    }));
    EXPECT_EQ(db->recordCount(), before + 1);
    std::unique_ptr<Db> other =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Shared);
    ASSERT_TRUE(other && other->goTo(before + 1));
    EXPECT_TRUE(other->lockRecord());
    EXPECT_EQ(other->str("NAME").trimmed(), "Voll");
    other->close();
    DATABASECLOSE(testsupport::context());
    const QJsonArray records = readDbf(dp + "PRUEFUNG.DBF")["records"].toArray();
    ASSERT_EQ(records.size(), int(before + 1));
    EXPECT_EQ(records.last().toObject()["AVNR"].toString(), "A-900");
}

TEST_F(RealTables, AWorkingIndexIsBuiltUnderAUniqueNameWhileOthersShareTheTable)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    testsupport::context().setTempFolder(env.dir.path() + "/temp/");
    QDir().mkpath(testsupport::context().tempFolder());
    const QString first = workingIndexFile(testsupport::context(), "LISTE"),
                  second = workingIndexFile(testsupport::context(), "LISTE");
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(testsupport::context().tempFolder()) && first.endsWith(".CDX"))
        << first.toStdString();
    std::unique_ptr<Db> other =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Shared, true);
    std::unique_ptr<Db> mine =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Shared);
    ASSERT_TRUE(other && mine);
    EXPECT_TRUE(mine->createIndex(first, "AVNR", {})) << mine->lastError().toStdString();
    // An index file that exists (and others may have open) is not rebuilt while another open
    // shares the table.
    EXPECT_FALSE(mine->createIndex(first, "AVNR", {}));
    EXPECT_TRUE(mine->lastError().contains("wird von einem anderen Programm benutzt"));
    testsupport::context().setTempFolder({});
}
