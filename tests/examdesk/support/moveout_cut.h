// Shared steps of the power-cut tests of the move-out and of its way back: which of the fixture's
// candidates move out, a save of a new candidate as the candidate window saves, the next start's
// checks of the data path, and the run followed by a save recorded and swept cut by cut.
#pragma once

#include "../tools/moveout_fixture.h"
#include "examdesk/support/candidate_table_checks.h"
#include "examdesk/support/lebende_saetze.h"
#include "examdesk/support/power_cut_sweep.h"

#include "common/tables/Abbruchreste.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/tools/Auslagerung_Journal.h"

#include <functional>
#include <string>

namespace toolstest
{

class MoveOutCutTest : public MoveOutTest
{
  protected:
    // The AVNR of the candidate saved after the run.
    static constexpr const char* kSpaeter = "SPAET1";

    // Of the fixture's candidates (standard()) Anna's passed record with her earlier attempt and
    // Fritz move out; the others stay.
    static bool ziehtAus(const QString& pnr)
    {
        return pnr == "001" || pnr == "002" || pnr == "007";
    }
    // What the fixture writes into the task table `name`.
    static QByteArray inhalt(const QString& name) { return "Tabelle " + name.toUtf8(); }
    // The task-table folder below the data path.
    QString rel() const { return tabDir.mid(dp.size()); }

    // A save of a new candidate under the AVNR `avnr` as the candidate window saves.
    bool speichern(const QString& avnr)
    {
        return kandidatentest::speichern(context, dp, [&](tables::Db& r) {
            return r.putStr("AVNR", avnr) && r.putStr("PNR", "900") &&
                   r.putStr("NAME", "Spaeter, Gespeichert");
        });
    }

    // The next start on the data path as it is: the data path, the table (its swap records
    // followed), what cut-off runs left beside it, its index files, a move-out to finish. What
    // it refuses ("" when nothing).
    std::string startFehler()
    {
        ui->boxes.clear();
        const bool ok = tables::PRUEFDATENPFAD(context, nullptr, dp, "PRUEFUNG.DBF") &&
                        tables::DAT_PRUEF(context, nullptr, {"PRUEFUNG", "PRUEFER"}) &&
                        (tables::removeCutOffLeftovers(dp, context.tempFolder()), true) &&
                        tables::INDEX_PRUEF(context, nullptr) &&
                        edk::tools::auslagerungNachholen(context, nullptr);
        tables::DATABASECLOSE(context);
        if (!ok)
            return "the start refuses the data path: " + ui->log().join(" | ").toStdString();
        return {};
    }

    // A save after the start, and what is wrong with the index files `indexe` of the candidate
    // table after it ("" when nothing).
    std::string speichernNachDemStart(const QStringList& indexe)
    {
        if (!speichern("SPAET2"))
            return "the candidate table takes no record after the start: " +
                   ui->log().join(" | ").toStdString();
        if (const std::string f = kandidatentest::indexFehler(context, dp, indexe, true, "SPAET2");
            !f.empty())
            return "after a save: " + f;
        return {};
    }

    // What the next start finds wrong after a cut ("" when nothing), told whether the run and
    // the save had said they were done.
    using Start =
        std::function<std::string(bool fertig, bool gespeichert, bool fremd, int& peerChecks)>;

    // `lauf` (true when it said it was done) and, when it was done, a save of a new candidate
    // under kSpaeter, recorded step by step below the data path and the move-out's folder and
    // cut by a power cut before any write that reached them, keeping any part of what no sync
    // had brought to the disk; every cut checked by `start` (testsupport::pruefeStromausfaelle,
    // its counts printed under `name`, the other engine having read `tabelle`).
    void laufUndSpeichernSchneiden(const std::function<bool()>& lauf, const char* name,
                                   const char* tabelle, const Start& start)
    {
        disk_tree_power_cut::TreeDiskLog log;
        bool fertig = false, gespeichert = false;
        log.record(
            root.str(), [](const std::string& n) { return n == "DATEN" || n == "Export"; }, 4096,
            [&] {
                fertig = lauf();
                log.done();
                if (fertig)
                    gespeichert = speichern(kSpaeter);
                log.done();
            });
        ASSERT_TRUE(fertig) << ui->log().join("\n").toStdString();
        ASSERT_TRUE(gespeichert) << ui->log().join("\n").toStdString();
        testsupport::pruefeStromausfaelle(
            log, name, tabelle, [&](const disk_power_cut::State& cut, bool fremd, int& peerChecks) {
                return start(log.reportedDone(0, cut), log.reportedDone(1, cut), fremd, peerChecks);
            });
    }
};

} // namespace toolstest
