// A start (the table check) and the "look, then create" places while another workstation's run
// replaces the candidate table's files: a pack, a reorganisation and a whole-table run (the
// import's swap), each stopped in a forked process at every one of its steps. The run takes the
// table's name away on purpose until its new table comes; the start must never take that for a
// missing table (and make a new, empty one, or truncate the table that is back by the time the
// box is answered) nor for a cut-off run (and put a stale ".BAK" copy back). Every record and
// note is in the table once the run is over.
#include "real_tables_fixture.h"

#include "common/tables/Mustervorlagen.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/table.h"
#include "support/held_run.h"

#include <filesystem>
#include <set>
#include <string_view>

namespace
{

namespace fs = std::filesystem;

enum class OtherRun { Pack, Reorg, Whole };
const char* runName(OtherRun r)
{
    return r == OtherRun::Pack    ? "pack"
           : r == OtherRun::Reorg ? "reorganisation"
                                  : "whole-table run";
}

constexpr const char* kImported = "Neu, aus Import";

// The records of the table as "NAME|NOTIZ", read by a fresh shared open of the engine.
std::multiset<QString> recordsOf(const QString& file, QString& why)
{
    std::multiset<QString> out;
    std::unique_ptr<Db> db = testsupport::context().engine().open(file, Share::Shared, true);
    if (!db || !db->isOpen()) {
        why = testsupport::context().engine().lastError();
        return out;
    }
    for (uint32_t r = 1; r <= db->recordCount(); ++r)
        if (db->goTo(r) && !db->deleted())
            out.insert(db->str("NAME").trimmed() + "|" + db->str("NOTIZ"));
    db->closeUnchanged();
    return out;
}

std::string joined(const std::multiset<QString>& records)
{
    return QStringList(records.begin(), records.end()).join("\n").toStdString();
}

void copyFile(const QString& from, const QString& to)
{
    std::error_code ec;
    fs::copy_file(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                  fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
}

// The whole-table run as the whole-file import swaps its new table in: the new files under the
// import's names, the swap record, the old table and memo moved to their ".BAK" names (the
// table's name away), the new memo and then the new table under their names, the record done and
// removed. The new table holds one record more than the old one. A fault step before each rename.
bool wholeTableRun(const QString& dp)
{
    const QString b = dp + "PRUEFUNG";
    const QString tag = "_IMP" + QString::number(::getpid());
    const QString newTable = b + tag + ".DBF", newMemo = b + tag + ".FPT";
    copyFile(b + ".DBF", newTable);
    copyFile(b + ".FPT", newMemo);
    {
        xbase::Table t;
        xbase::Error err;
        if (!t.open(newTable.toStdString(), xbase::ShareMode::Exclusive, false, err) ||
            !t.appendRecord(
                [&](xbase::Error& e) {
                    return t.putString("NAME", kImported, e) && t.putString("NOTIZ", "", e);
                },
                err) ||
            !t.close(&err))
            return false;
    }
    // The run holds its new table open until it stands under its name, as the import does.
    xbase::Table holder;
    xbase::Error held;
    if (!holder.open(newTable.toStdString(), xbase::ShareMode::Shared, true, held))
        return false;
    std::vector<xbase::SwapPair> pairs{
        {(b + ".DBF").toStdString(), newTable.toStdString(), (b + ".DBF.BAK").toStdString(), true},
        {(b + ".FPT").toStdString(), newMemo.toStdString(), (b + ".FPT.BAK").toStdString(), true}};
    xbase::SwapRecord record;
    xbase::Error err;
    if (!record.create((b + ".DBF").toStdString(), err) ||
        !record.write(xbase::SwapRecord::Stage::Swapping, pairs, err))
        return false;
    const auto step = [](const QString& from, const QString& to) {
        return !xbase::failAt("import.rename") && ::rename(QFile::encodeName(from).constData(),
                                                           QFile::encodeName(to).constData()) == 0;
    };
    if (!step(b + ".DBF", b + ".DBF.BAK") || !step(b + ".FPT", b + ".FPT.BAK") ||
        !step(newMemo, b + ".FPT") || !step(newTable, b + ".DBF") ||
        !record.write(xbase::SwapRecord::Stage::Done, pairs, err))
        return false;
    (void)holder.close(nullptr);
    QFile::remove(b + ".FPT.BAK");
    if (xbase::failAt("import.swapped"))
        return false;
    record.remove();
    return true;
}

// The step names of a run at which its process is stopped.
bool runStep(std::string_view step)
{
    // The steps of building the new files (each record, each note) are alike: only the swap's.
    return (step.starts_with("swap.") || step.starts_with("pack.backup") ||
            step.starts_with("pack.rename") || step.starts_with("pack.cleanup") ||
            step.starts_with("reorg.") || step.starts_with("import.")) &&
           !step.starts_with("swap.wait") && !step.starts_with("swap.lock");
}

// The other workstation: a forked process that runs `run` and stops at its `stopAt`-th step
// until the parent lets it go on.
class RunProcess : public testsupport::HeldRun
{
  public:
    RunProcess(OtherRun run, int stopAt, const QString& dp)
        : HeldRun(runStep, stopAt, [run, dp](const std::function<void()>& hold) {
              hold();
              edk::RunContext& context = testsupport::context();
              bool ok = false;
              if (run == OtherRun::Pack) {
                  std::unique_ptr<Db> db =
                      context.engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
                  ok = db && db->isOpen() && db->pack() && db->close();
                  if (db && !ok)
                      std::fprintf(stderr, "pack: %s\n", db->lastError().toUtf8().constData());
              } else if (run == OtherRun::Reorg) {
                  ok = REORG(context, nullptr, "PRUEFUNG");
              } else {
                  ok = wholeTableRun(dp);
              }
              if (!ok)
                  std::fprintf(stderr, "run failed: %s\n",
                               context.engine().lastError().toUtf8().constData());
              return ok;
          })
    {
    }
};

// The start's boxes, with the other workstation's run let go on while the "create" box is open
// (the box answered after a second) when `late`.
class StartUi : public ui::ScriptedUi
{
  public:
    RunProcess* run = nullptr;
    bool late = false;
    ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                  ui::Buttons buttons, ui::Reply defaultReply) override
    {
        if (late && run && text.contains("neu angelegt"))
            run->finish();
        return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
    }
};

class LiveSwapStart : public RealTables
{
  protected:
    void SetUp() override
    {
        xbase::setUpdateLockWaitMs(3000);
        ui->replies.clear();
        ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr));
        QDir().mkpath(dp + currentPeriod()); // the data path's check looks for it
        std::vector<Candidate> rows;
        for (int i = 0; i < 4; ++i)
            for (Candidate c : sampleCandidates()) {
                c.avnr += QString::number(i);
                c.name += QString::number(i);
                rows.push_back(c); // one deleted record of each five: the pack drops it
            }
        ASSERT_NO_FATAL_FAILURE(fill(dp + "PRUEFUNG.DBF", rows));
        ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false));
        DATABASECLOSE(testsupport::context());
    }
    void TearDown() override
    {
        xbase::setFaultHook({});
        xbase::setUpdateLockWaitMs(0);
        RealTables::TearDown();
    }
};

} // namespace

// A start at every step of each run, with and without a stale ".BAK" copy beside the table, the
// "create" box (if any) answered at once or after the run ended, and the start's wait either
// seeing the run end or giving up. The start never makes, empties or puts back the table, never
// calls it missing or damaged, and once the run is over every record and note is in it.
TEST_F(LiveSwapStart, AStartDuringAnotherWorkstationsRunTakesNothingForCutOff)
{
    QString why;
    const std::multiset<QString> before = recordsOf(dp + "PRUEFUNG.DBF", why);
    ASSERT_EQ(before.size(), 16u) << why.toStdString();
    // A stale copy: the table as it was with fewer records.
    const QString stale = env.dir.path() + "/stale.DBF";
    copyFile(dp + "PRUEFUNG.DBF", stale);
    copyFile(dp + "PRUEFUNG.FPT", env.dir.path() + "/stale.FPT");
    {
        xbase::Table t;
        xbase::Error err;
        ASSERT_TRUE(t.open(stale.toStdString(), xbase::ShareMode::Exclusive, false, err))
            << err.message;
        ASSERT_TRUE(t.go(2, &err) && t.deleteRecord(err) && t.close(&err)) << err.message;
    }
    const QString pristine = env.dir.path() + "/pristine/";
    QDir().mkpath(pristine);
    for (const QString& f : QDir(dp).entryList(QDir::Files))
        copyFile(dp + f, pristine + f);

    // One start at the stopped step; false when the run no longer reaches it. `nameAway` says
    // whether the table's name was away at the step: only then do a ".BAK" beside the table, the
    // time the box is answered at and the wait's end make a difference to the start.
    const auto startAt = [&](OtherRun run, int stopAt, bool withBak, int variant, bool& nameAway) {
        const std::string trace = std::string(runName(run)) + ", step " + std::to_string(stopAt) +
                                  (withBak ? ", .BAK" : "") + ", variant " +
                                  std::to_string(variant);
        SCOPED_TRACE(trace);
        // The data path as it was before the first run.
        for (const QString& f : QDir(dp).entryList(QDir::Files))
            QFile::remove(dp + f);
        for (const QString& f : QDir(pristine).entryList(QDir::Files))
            copyFile(pristine + f, dp + f);
        if (withBak) {
            copyFile(stale, dp + "PRUEFUNG.DBF.BAK");
            copyFile(env.dir.path() + "/stale.FPT", dp + "PRUEFUNG.FPT.BAK");
        }
        RunProcess other(run, stopAt, dp);
        if (!other.stopped()) {
            EXPECT_TRUE(other.endedWell());
            return false;
        }
        nameAway = !QFileInfo::exists(dp + "PRUEFUNG.DBF");
        StartUi startUi;
        startUi.run = &other;
        startUi.late = variant == 1;
        ui::install(&startUi);
        xbase::setFaultHook([&](std::string_view step) {
            if (!step.starts_with("swap.wait"))
                return false;
            if (variant == 2)
                return true; // the wait ends before the run does
            other.finish();
            return false;
        });
        // The start as the program makes it: the data path's check, then the table check.
        const bool started =
            PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF", true) &&
            DAT_PRUEF(testsupport::context(), nullptr);
        xbase::setFaultHook({});
        DATABASECLOSE(testsupport::context());
        ui::install(&ui.get());
        EXPECT_TRUE(other.finish()) << "the other workstation's run failed; the start said "
                                    << startUi.log().join("\n").toStdString();
        for (const ui::ShownBox& b : startUi.boxes) {
            EXPECT_FALSE(b.text.contains("neu angelegt")) << b.text.toStdString();
            EXPECT_FALSE(b.text.contains("wiederhergestellt")) << b.text.toStdString();
            EXPECT_FALSE(b.text.contains("nicht vorhanden")) << b.text.toStdString();
            EXPECT_FALSE(b.text.contains("ist beschädigt")) << b.text.toStdString();
            EXPECT_FALSE(b.text.contains("nicht gefunden")) << b.text.toStdString();
            EXPECT_FALSE(b.text.contains("Datensicherung")) << b.text.toStdString();
        }
        // A start that could not go on said why: the table is in use or replaced.
        if (!started) {
            EXPECT_FALSE(startUi.boxes.empty());
            const QString said = startUi.log().join("\n");
            EXPECT_TRUE(said.contains("ersetzt") || said.contains("benutzt")) << said.toStdString();
        }
        std::multiset<QString> expected = before;
        if (run == OtherRun::Whole)
            expected.insert(QString(kImported) + "|");
        EXPECT_EQ(joined(recordsOf(dp + "PRUEFUNG.DBF", why)), joined(expected))
            << why.toStdString();
        return true;
    };
    for (OtherRun run : {OtherRun::Pack, OtherRun::Reorg, OtherRun::Whole})
        for (int stopAt = 1;; ++stopAt) {
            bool nameAway = false;
            if (!startAt(run, stopAt, false, 0, nameAway) || HasFailure())
                break;
            for (bool withBak : {false, true})
                for (int variant = withBak ? 0 : 1; nameAway && variant < 3; ++variant)
                    ASSERT_TRUE(startAt(run, stopAt, withBak, variant, nameAway));
            if (HasFailure())
                return;
        }
    EXPECT_FALSE(HasFailure());
}

// The places that look for a table and make it when it is missing, while another workstation's
// run has the table's name away: the run ends between the look and the create (its new table is
// back by the time the create opens the name), or is still in its swap at the create. No place
// empties or replaces the table that stands, and none makes one under the running swap.
TEST_F(LiveSwapStart, LookThenCreatePlacesNeverEmptyTheTableARunBringsBack)
{
    struct Place {
        const char* name;
        QString table; // relative to the data path
        std::function<void()> lookThenCreate;
    };
    edk::RunContext& context = testsupport::context();
    ASSERT_TRUE(DAT_CREATE(context, nullptr, dp + "ZUGANG"));
    ASSERT_TRUE(createPeriodFolder(context, nullptr, "2024SO"));
    QDir().mkpath(env.prog() + "Formular");
    for (const QString& f : QStringList{"Start.dotm"} + [] {
             QStringList l;
             for (const Mustervorlage& v : mustervorlagen())
                 l << v.datei;
             return l;
         }()) {
        QFile out(env.prog() + "Formular/" + f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    ASSERT_TRUE(context.engine().create(dp + "VORLAGEN.DBF", DBSTRUC_VORLAGEN(), false));
    const Place places[] = {
        {"the start's table check", "PRUEFUNG.DBF",
         [&] { (void)DAT_PRUEF(context, nullptr, {"PRUEFUNG"}, false); }},
        {"the access table (ZUGANG window)", "ZUGANG.DBF",
         [&] {
             if (!QFileInfo::exists(dp + "ZUGANG.DBF"))
                 (void)DAT_CREATE(context, nullptr, dp + "ZUGANG", false, true);
         }},
        {"the weighting table of a period", "2024SO/24SO_WICHTUNG.DBF",
         [&] { (void)createPeriodFolder(context, nullptr, "2024SO"); }},
        {"certdesk's templates table", "VORLAGEN.DBF",
         [&] { (void)MUSTERVORLAGEN_ANLEGEN(context, context.PROGRAMMPFAD, dp); }},
    };
    for (const Place& p : places)
        for (bool endsBeforeCreate : {true, false}) {
            SCOPED_TRACE(std::string(p.name) + (endsBeforeCreate ? ", run ends before the create"
                                                                 : ", run still in its swap"));
            const QString file = dp + p.table;
            // A record in the table, so that emptying it shows.
            {
                std::unique_ptr<Db> db = context.engine().open(file, Share::Exclusive);
                ASSERT_TRUE(db) << context.engine().lastError().toStdString();
                ASSERT_TRUE(db->appendBlank());
                ASSERT_TRUE(db->putStr(db->structure().front().name, "bleibt"));
                ASSERT_TRUE(db->close());
            }
            QString why;
            const QByteArray bytes = digest(file);
            // The other workstation's pack at its swap: its record held, the old table under its
            // second name, the new one (the same records) under the pack's working name.
            const std::string f = file.toStdString();
            const std::string tag = "~PK" + std::to_string(::getpid()) + "_7_";
            const std::string folder = fs::path(f).parent_path().string() + "/";
            const std::string name = fs::path(f).filename().string();
            const std::string temp = folder + tag + name, backup = folder + tag + name + ".BAK";
            xbase::SwapRecord record;
            xbase::Error err;
            ASSERT_TRUE(record.create(f, err)) << err.message;
            ASSERT_TRUE(record.write(xbase::SwapRecord::Stage::Building, {{f, temp, backup}}, err))
                << err.message;
            copyFile(file, QString::fromStdString(temp));
            ASSERT_TRUE(record.write(xbase::SwapRecord::Stage::Swapping, {{f, temp, backup}}, err))
                << err.message;
            ASSERT_EQ(::rename(f.c_str(), backup.c_str()), 0);
            bool ended = false;
            const auto end = [&] {
                if (ended)
                    return;
                ended = true;
                ASSERT_EQ(::rename(temp.c_str(), f.c_str()), 0);
                ASSERT_TRUE(record.write(xbase::SwapRecord::Stage::Done, {{f, temp, backup}}, err));
                ::unlink(backup.c_str());
                record.remove();
            };
            // The run ends at the place's first look at the missing name, or the place's wait
            // gives up while it still runs.
            ui->replies.clear();
            ui->boxes.clear();
            xbase::setFaultHook([&](std::string_view step) {
                if (!step.starts_with("swap.wait"))
                    return false;
                if (endsBeforeCreate)
                    end();
                return !endsBeforeCreate;
            });
            // The run's end comes between the place's look and its create.
            class EndingEngine final : public testsupport::ForwardingEngine
            {
              public:
                using ForwardingEngine::ForwardingEngine;
                std::function<void()> before;
                bool createNew(const QString& path, const Structure& s, bool ansi) override
                {
                    if (before)
                        before();
                    return ForwardingEngine::createNew(path, s, ansi);
                }
            } engine(context.engine());
            if (endsBeforeCreate)
                engine.before = end;
            context.setEngine(&engine);
            p.lookThenCreate();
            context.setEngine(nullptr);
            xbase::setFaultHook({});
            end();
            DATABASECLOSE(context);
            EXPECT_EQ(digest(file), bytes) << "the table was changed";
            for (const QString& l : ui->log())
                EXPECT_FALSE(l.contains("wiederhergestellt") || l.contains("ist beschädigt"))
                    << l.toStdString();
        }
}
