// The whole-file DBF import under the rules a disk follows (disk_power_cut.h: a file's bytes
// reach the disk by its own sync, the folder's names by the folder's sync), followed by a save of
// a new candidate: whatever a power cut anywhere in the import or the save leaves, the next start
// (its data path check, which follows the import's swap record, its table check and its index
// check) finds the
// old table or the whole new one, each with its notes, the new one once the import said it was
// done, and the save's record with its key once the save was done; every index file agrees with
// the table, and nothing of the import's stays beside it.
#include "common/tables/Abbruchreste.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "csv_fixture.h"
#include "examdesk/imports/Dbfimport.h"
#include "examdesk/imports/Dbfimport_Lauf.h"

#include "../../platform/xbase/disk_power_cut.h"

using namespace edk::imports;
using namespace importstest;

namespace
{

constexpr const char* kLater = "SPAET1";

// The candidate table's index files that stand in the data path `dp` (those the candidate window
// opens to save).
QStringList kandidatenIndexe(const QString& dp)
{
    QStringList out;
    for (const char* name : {"INAVNR", "INNAME", "INNR", "INNRG2", "INTIND", "INPERSNR"})
        if (QFileInfo::exists(dp + name + ".CDX"))
            out << dp + name + ".CDX";
    return out;
}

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
        const QStringList falsch = context.engine().indexesDisagreeing(dp + "PRUEFUNG.DBF", indexe);
        if (!falsch.isEmpty())
            return "index files disagree with the table: " + falsch.join(",").toStdString();
        const int order = t->attachIndex(dp + "INAVNR.CDX");
        if (spaeter && (order <= 0 || !t->setOrder(order) || (t->seek(kLater), t->eof())))
            return "the saved record is not found by its key";
        t->close();
        const QStringList reste =
            QDir(dp).entryList({"~SW_*", "PRUEFUNG_IMP*", "*.CDX.BAK"}, QDir::Files | QDir::Hidden);
        if (!reste.isEmpty())
            return "left beside the table: " + reste.join(",").toStdString();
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
        // As the candidate window saves: the table with every index file of the data path.
        gespeichert = tables::OPENDB(context, "PRUEFUNG");
        tables::Db* db = context.runTables().SERVER_PRUEFUNG.get();
        for (const QString& f : kandidatenIndexe(dp))
            gespeichert = gespeichert && db->attachIndex(f) > 0;
        gespeichert =
            gespeichert && tables::ADD_REC(context, nullptr, db, [](tables::Db& r) {
                return r.putStr("AVNR", kLater) && r.putStr("NAME", "Spaeter, Gespeichert");
            });
        tables::DATABASECLOSE(context);
        log.done();
    });
    ASSERT_TRUE(importiert) << ui->log().join("\n").toStdString();
    ASSERT_TRUE(gespeichert) << ui->log().join("\n").toStdString();

    int refused = 0;
    const disk_power_cut::Sweep sweep =
        disk_power_cut::sweepCuts(log, [&](const disk_power_cut::State& cut) {
            return naechsterStart(avnrMitNotiz(notierteSaetze("ALT", 12)),
                                  avnrMitNotiz(notierteSaetze("NEU", 15)), log.reportedDone(0, cut),
                                  log.reportedDone(1, cut), refused);
        });
    std::printf("[ whole-file import ] power cuts %d (and %d the same), refused %d, wrong %d\n",
                sweep.states, sweep.same, refused, sweep.wrong);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
}
