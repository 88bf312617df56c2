// The whole-file DBF import under the rules a disk follows (disk_power_cut.h: a file's bytes
// reach the disk by its own sync, the folder's names by the folder's sync), followed by a save of
// a new candidate: whatever a power cut anywhere in the import or the save leaves, the next start
// (its data path check, which follows the import's swap record, its table check and its index
// check) finds the old table or the whole new one, each with its notes, the new one once the
// import said it was done, and the save's record with its key once the save was done; every index
// file agrees with the table in this engine's check and in the independent xBase engine's (which
// counts the records by the file's size), and nothing of the import's stays beside it. With the
// independent engine's table under the candidate table's names, that engine appends after the
// start and both engines find every record once.
#include "common/tables/Abbruchreste.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "csv_fixture.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/imports/dbf/Dbfimport_Zieltausch.h"
#include "examdesk/support/candidate_table_checks.h"

#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/table.h"

#include "../../platform/xbase/disk_power_cut.h"
#include "../../platform/xbase/peer_engine.h"

using namespace edk::imports;
using namespace importstest;

namespace
{

constexpr const char* kLater = "SPAET1";

using kandidatentest::kandidatenIndexe;

class ImportsDbfDiskCut : public ImportsTest
{
  protected:
    // The next start on the data path as a power cut left it, and what it finds wrong ("" when
    // nothing): `neu` the import's records, `importDone`/`laterDone` whether the import and the
    // save had said they were done. `refused` counts the starts that stop with a box.
    std::string naechsterStart(const QStringList& alt, const QStringList& neu, bool importDone,
                               bool laterDone, int& refused)
    {
        ui->boxes.clear();
        tables::removeCutOffLeftovers(dp);
        if (!tables::PRUEFDATENPFAD(context, nullptr, dp, "PRUEFUNG.DBF") ||
            !tables::DAT_PRUEF(context, nullptr, {"PRUEFUNG", "PRUEFER"}) ||
            !tables::INDEX_PRUEF(context, nullptr)) {
            tables::DATABASECLOSE(context);
            ++refused;
            return importDone ? "refused after the import said it was done: " +
                                    ui->log().join(" | ").toStdString()
                              : std::string();
        }
        tables::DATABASECLOSE(context);
        std::unique_ptr<tables::Db> t =
            context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
        if (!t || !t->isOpen())
            return "the table does not open after the start: " +
                   ui->log().join(" | ").toStdString();
        QStringList jetzt;
        bool spaeter = false;
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            QString note;
            if (!t->goTo(r) || !t->memo("NOTIZ", note))
                return "record " + std::to_string(r) + " cannot be read";
            if (t->deleted())
                continue;
            if (t->str("AVNR").trimmed() == kLater)
                spaeter = true;
            else
                jetzt << t->str("AVNR").trimmed() + "=" + note;
        }
        if (jetzt != alt && jetzt != neu)
            return "neither the old nor the whole new table: " + jetzt.join(",").toStdString();
        if (importDone && jetzt != neu)
            return "the old table after the import said it was done";
        if (laterDone && !spaeter)
            return "the saved record is lost";
        const QStringList indexe = kandidatenIndexe(dp);
        if (!indexe.contains(dp + "INAVNR.CDX"))
            return "the start left the table without its INAVNR index";
        t->closeUnchanged();
        if (const std::string f = kandidatentest::indexFehler(context, dp, indexe, spaeter, kLater);
            !f.empty())
            return f;
        const QStringList reste =
            QDir(dp).entryList({"~SW_*", "PRUEFUNG_IMP*", "*.CDX.BAK"}, QDir::Files | QDir::Hidden);
        if (!reste.isEmpty())
            return "left beside the table: " + reste.join(",").toStdString();
        if (!QFile::exists(QString::fromStdString(peer_engine::kPeerDir + "/check")))
            return {};
        // The other engine's check of the table and every index file the start left: it counts
        // the records by the file's size, reads every note and walks every index.
        QStringList namen;
        for (const QString& i : indexe)
            namen << QFileInfo(i).fileName();
        std::string bericht;
        if (peer_engine::peerCheckTable(dp.chopped(1), "PRUEFUNG.DBF", "DBFCDX", namen, bericht) !=
            0)
            return "the other engine's check: " + bericht;
        return {};
    }
};

} // namespace

// The import through its whole run (the swap, the closing re-index), then a save of a new
// candidate through the table's slot, recorded step by step and cut by a power cut before any
// write that reached the folder, keeping any part of what no sync had brought to the disk.
TEST_F(ImportsDbfDiskCut, AnImportAndASaveAfterItCutByAPowerCutUnderTheDisksRulesLeaveNothingWrong)
{
    zeitraumOrdner(dp);
    makePruefung(notierteSaetze("ALT", 12));
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    pyDbf(aus + "KOPIE.DBF", "fp", notierteSaetze("NEU", 15));
    tables::DATABASECLOSE(context);
    // The data path as a start leaves it: every index file of the candidate table built.
    ASSERT_TRUE(tables::INDEX_PRUEF(context, nullptr)) << ui->log().join("\n").toStdString();
    tables::DATABASECLOSE(context);

    disk_power_cut::DiskLog log;
    bool importiert = false, gespeichert = false;
    log.record(root.str() + "/DATEN", 4096, [&] {
        DbfImport m{context};
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        importiert = DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, true, m.gewaehlt()},
                                    gruppen, [](QWidget*) {})
                         .beendet;
        tables::DATABASECLOSE(context);
        log.done();
        if (!importiert)
            return;
        gespeichert = kandidatentest::speichern(context, dp, [](tables::Db& r) {
            return r.putStr("AVNR", kLater) && r.putStr("NAME", "Spaeter, Gespeichert");
        });
        log.done();
    });
    ASSERT_TRUE(importiert) << ui->log().join("\n").toStdString();
    ASSERT_TRUE(gespeichert) << ui->log().join("\n").toStdString();

    int refused = 0;
    const disk_power_cut::Sweep sweep = disk_power_cut::sweepCuts(
        log,
        [&](const disk_power_cut::State& cut) {
            return naechsterStart(avnrMitNotiz(notierteSaetze("ALT", 12)),
                                  avnrMitNotiz(notierteSaetze("NEU", 15)), log.reportedDone(0, cut),
                                  log.reportedDone(1, cut), refused);
        },
        {&refused});
    std::printf("[ whole-file import ] power cuts %d (and %d the same), refused %d, wrong %d\n",
                sweep.states, sweep.same, refused, sweep.wrong);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
}

namespace
{

// The other program's table under the candidate table's names: its records before the import,
// those of the import, those it appends after a start, and the name of the save after the import.
constexpr int kAlt = 30, kNeu = 20, kFremd = 12;
constexpr const char* kSpaeterName = "Spaeter 9-1";

// The independent engine's table and three of its index files under the candidate table's names
// in the data path, the whole-file import's swap of it (the new table made, filled and swapped
// in, its index files built as the import's closing re-index builds them) and a save after it.
class FremdeTabelle
{
  public:
    FremdeTabelle(edk::RunContext& context, const QString& dp, const peer_engine::Format& format)
        : context_(context), dp_(dp), format_(format), folder_(dp.chopped(1).toStdString()),
          table_(folder_ + "/PRUEFUNG.DBF")
    {
    }

    // The table with kAlt records of this engine; the other engine finds its files by its own
    // names in small letters, links to whatever stands under the candidate table's names.
    bool anlegen()
    {
        testsupport::TempDir made;
        if (!peer_engine::makePeerTable(made, format_, false))
            return false;
        std::vector<std::pair<std::string, std::string>> names{
            {"load.dbf", "PRUEFUNG.DBF"},
            {QString(format_.memoExt).toLower().prepend("load").toStdString(),
             std::string("PRUEFUNG") + format_.memoExt}};
        const char* const eigene[] = {"INNR", "INNAME", "INAVNR"};
        for (size_t i = 0; i < std::size(eigene); ++i) {
            const std::string name = std::string(eigene[i]) + format_.indexExt;
            names.emplace_back(QString(peer_engine::kIndexNames[i]).toLower().toStdString() +
                                   QString(format_.indexExt).toLower().toStdString(),
                               name);
            indexes_.push_back(folder_ + "/" + name);
            options_.indexFiles.push_back(name);
        }
        for (const auto& [peerName, ownName] : names)
            if (!QFile::copy(made.file(QString::fromStdString(peerName)),
                             dp_ + QString::fromStdString(ownName)) ||
                ::symlink(ownName.c_str(), (folder_ + "/" + peerName).c_str()) != 0)
                return false;
        xbase::Table t;
        xbase::Error err;
        return open(t, xbase::ShareMode::Exclusive, err) &&
               peer_engine::appendOwnRecords(t, kAlt, err) && t.close(&err);
    }

    bool open(xbase::Table& t, xbase::ShareMode mode, xbase::Error& err)
    {
        return table_test::openWithIndexes(t, table_, mode, indexes_, err, options_);
    }

    // The import's swap with kNeu records and its closing build of the index files.
    bool importieren()
    {
        Zieltausch tausch(context_, nullptr, true, dp_ + "PRUEFUNG.DBF");
        const QString neu = tausch.temporaer() + ".DBF";
        if (!context_.engine().create(
                neu,
                {{"W", 'C', 3, 0}, {"I", 'N', 7, 0}, {"NAME", 'C', 30, 0}, {"NOTIZ", 'M', 10, 0}},
                false))
            return false;
        {
            xbase::Table t;
            xbase::Error err;
            if (!t.open(neu.toStdString(), xbase::ShareMode::Exclusive, false, err) ||
                !peer_engine::appendOwnRecords(t, kNeu, err) || !t.close(&err))
                return false;
        }
        std::unique_ptr<tables::Db> t = context_.engine().open(neu, tables::Share::Exclusive);
        if (!t || !tausch.tauschen(std::move(t)))
            return false;
        tausch.freigeben(); // held since the swap, as the run gives it to its closing re-index
        return indexeBauen();
    }

    // A save of one record through the table with its index files.
    bool speichern()
    {
        xbase::Table t;
        xbase::Error err;
        return open(t, xbase::ShareMode::Shared, err) &&
               t.appendRecord([&](xbase::Error& e) { return t.putString("NAME", kSpaeterName, e); },
                              err) &&
               t.unlockAll(&err) && t.close(&err);
    }

    // The index files built anew over the table, in one pass as the import's closing re-index
    // and the start's index check build them; false when the table does not open for it.
    bool indexeBauen()
    {
        xbase::Table t;
        xbase::Error err;
        if (!t.open(table_, xbase::ShareMode::Exclusive, false, err, options_))
            return false;
        const char* keys[] = {"W+STR(I,7)", "UPPER(NAME)", "STR(I,7)"};
        std::vector<xbase::IndexBuild> builds;
        for (size_t i = 0; i < indexes_.size(); ++i) {
            builds.push_back({indexes_[i],
                              format_.indexExt == std::string(".CDX") ? xbase::IndexFormat::CDX
                                                                      : xbase::IndexFormat::NTX,
                              {}});
            builds.back().options.keyExpr = keys[i];
        }
        std::vector<xbase::Error> errors;
        return t.createIndexes(builds, {}, errors) && t.close(&err);
    }

    // The start's checks of the table: its open follows a swap record left standing, the
    // leftovers of runs cut off before theirs stood go, its count is put right, and the index files
    // are built anew where one is missing, was left in the middle of a change or by a cut-off
    // build, or disagrees with the table (as the start's index check judges them); false when the
    // table does not open.
    bool startPruefung()
    {
        {
            xbase::Table t;
            xbase::Error err;
            if (!t.open(table_, xbase::ShareMode::Exclusive, false, err, options_))
                return false;
            tables::removeCutOffLeftovers(dp_);
            if (!t.close(&err))
                return false;
        }
        // The table check takes records a writer left behind the count into it, or fits a count
        // beyond the records to them.
        const xbase::TailRepair r = xbase::putCountRight(table_);
        if (r.kind == xbase::TailRepair::Kind::Failed || r.kind == xbase::TailRepair::Kind::Busy)
            return false;
        QStringList present;
        bool due = false;
        for (const std::string& i : indexes_) {
            const QString index = QString::fromStdString(i);
            if (!QFileInfo::exists(index) || context_.engine().indexInterrupted(index))
                due = true;
            else
                present << index;
        }
        due = due || !context_.engine()
                          .indexesDisagreeing(QString::fromStdString(table_), present)
                          .isEmpty();
        return !due || indexeBauen();
    }

    // The next start on the folder as a power cut left it, and what it finds wrong ("" when
    // nothing): the old table or the whole new one (the new one once the import said it was
    // done), the save's record once the save was done, every index agreeing with the table; with
    // `fremd`, the other engine then appends kFremd records, and both engines find every record
    // once and every index agreeing. `refused` counts the starts that cannot open the table.
    std::string naechsterStart(bool importDone, bool laterDone, bool fremd, int& refused)
    {
        if (!startPruefung()) {
            ++refused;
            return importDone ? "the table does not open after the import said it was done"
                              : std::string();
        }
        std::multiset<std::string> jetzt = behalten();
        if (!fehler_.empty())
            return fehler_;
        const bool spaeter = jetzt.erase(std::string(kSpaeterName) + "|") == 1;
        const bool istNeu = jetzt == peer_engine::recordsWritten(kNeu, 0);
        if (!istNeu && jetzt != peer_engine::recordsWritten(kAlt, 0)) {
            std::string was;
            for (const std::string& r : jetzt)
                was += r.substr(0, r.find('|')) + ",";
            return "neither the old nor the whole new table, or a record doubled: " + was;
        }
        if (importDone && !istNeu)
            return "the old table after the import said it was done";
        if (laterDone && !spaeter)
            return "the saved record is lost";
        const QStringList reste =
            QDir(dp_).entryList({"~SW_*", "PRUEFUNG_IMP*", "*_IMP*", "*.CDX.BAK", "*.NTX.BAK"},
                                QDir::Files | QDir::Hidden);
        if (!reste.isEmpty())
            return "left beside the table: " + reste.join(",").toStdString();
        if (!fremd)
            return {};
        std::string bericht;
        if (peer_engine::peerAppend(folder_, format_.driver, kFremd, bericht) != 0)
            return "the other engine could not append: " + bericht;
        std::multiset<std::string> soll = peer_engine::recordsWritten(istNeu ? kNeu : kAlt, kFremd);
        if (spaeter)
            soll.insert(std::string(kSpaeterName) + "|");
        if (const std::multiset<std::string> danach = behalten(); danach != soll) {
            std::string was;
            for (const std::string& r : danach)
                if (danach.count(r) != soll.count(r))
                    was += " " + r.substr(0, r.find('|')) + " " + std::to_string(danach.count(r));
            for (const std::string& r : soll)
                if (!danach.count(r))
                    was += " " + r.substr(0, r.find('|')) + " 0";
            return "records lost or doubled after the other engine appended:" + was + " " + fehler_;
        }
        if (!fehler_.empty())
            return fehler_;
        if (peer_engine::peerCheck(folder_, format_.driver, bericht) != 0)
            return "the other engine's check: " + bericht;
        return {};
    }

  private:
    // The records kept in the table, read through this engine's open with every index file;
    // `fehler_` says what its whole check finds wrong.
    std::multiset<std::string> behalten()
    {
        fehler_.clear();
        xbase::Table t;
        xbase::Error err;
        if (!open(t, xbase::ShareMode::Shared, err)) {
            fehler_ = "the table does not open after the start: " + err.message;
            return {};
        }
        std::multiset<std::string> out = peer_engine::keptRecords(t);
        if (!t.check(err))
            fehler_ = "this engine's check: " + err.message;
        return out;
    }

    edk::RunContext& context_;
    const QString dp_;
    const peer_engine::Format& format_;
    const std::string folder_, table_;
    std::vector<std::string> indexes_;
    xbase::OpenOptions options_;
    std::string fehler_;
};

} // namespace

// The import's swap of a table that another xBase program shares (the independent engine's table
// under the candidate table's names, with three of its index files) and a save after it, cut by a
// power cut under the disk's rules as above; after the next start, on a sample of the power cuts,
// the other program, which knows no swap record, appends to the table. Nothing either engine wrote
// is lost or doubled, and every index agrees with the table in both engines' checks.
TEST_F(ImportsDbfDiskCut, AnImportCutByAPowerCutThenAnotherProgramAppendsLosesNothing)
{
    if (!QFile::exists(QString::fromStdString(peer_engine::kPeerDir + "/hload")))
        GTEST_SKIP() << "no independent xBase engine at " << peer_engine::kPeerDir;
    for (const peer_engine::Format& format : peer_engine::kPeerFormats) {
        SCOPED_TRACE(format.driver);
        context.STANDARDTREIBER = QString::fromLatin1(format.driver);
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(dp + f);
        FremdeTabelle tabelle(context, dp, format);
        ASSERT_TRUE(tabelle.anlegen());

        disk_power_cut::DiskLog log;
        bool importiert = false, gespeichert = false;
        log.record(root.str() + "/DATEN", 4096, [&] {
            importiert = tabelle.importieren();
            log.done();
            gespeichert = importiert && tabelle.speichern();
            log.done();
        });
        ASSERT_TRUE(importiert);
        ASSERT_TRUE(gespeichert);

        int refused = 0, fremd = 0;
        const disk_power_cut::Sweep sweep = disk_power_cut::sweepCuts(
            log,
            [&](const disk_power_cut::State& cut) {
                // The other engine appends after every 8th distinct state and after the whole
                // run (it takes a tenth of a second a state).
                const bool peer = (cut.ordinal + 1) % 8 == 0 || cut.issued == log.units.size();
                fremd += peer ? 1 : 0;
                return tabelle.naechsterStart(log.reportedDone(0, cut), log.reportedDone(1, cut),
                                              peer, refused);
            },
            {&refused, &fremd});
        std::printf("[ whole-file import, %s ] power cuts %d (and %d the same), the other engine "
                    "appended after %d, refused %d, wrong %d\n",
                    format.driver, sweep.states, sweep.same, fremd, refused, sweep.wrong);
        EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
        EXPECT_GT(fremd, 0);
    }
}
