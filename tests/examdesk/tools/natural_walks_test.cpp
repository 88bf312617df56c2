// The runs that walk a table in record order (not through an index) and decide a write, a
// protocol or an import's rows on what they read: the removal of doubled candidates, the deletion
// of periods, the protocol of uncalculated results, the move-out, the plausibility check (whose
// protocol leads to corrections), the bulk change over the listed records (it numbers them in
// list order), and the pick lists of the DBF and
// the points import (whose rows "alle Daten übernehmen" reads in). A record that cannot be read,
// once or for good, stops each of them with a box that names the record and its table; nothing is
// deleted, no protocol is shown and no row of the file is listed, and no run turns on the record.
#include "moveout_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/imports/Punkteimport.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/tools/Massenaenderung.h"
#include "examdesk/tools/Plausibilitaet.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"
#include "support/run_context.h"
#include "support/seek_fault_engine.h"

#include <QDir>
#include <algorithm>
#include <functional>
#include <optional>

using namespace edk::tools;
using toolstest::kandidat;

namespace
{

class NaturalOrderWalks : public toolstest::MoveOutTest
{
  protected:
    QString plausProtokoll; // the protocol of the plausibility check's run
};

TEST_F(NaturalOrderWalks, ARecordThatCannotBeReadStopsTheRunNamingItAndNothingIsDecidedOnAPart)
{
    const QString quelle = aus + QStringLiteral("AUS_2024SO_T1.DBF");
    const struct {
        const char* run;
        const char* table;  // the file whose record 2 cannot be read (a pattern)
        const char* satzIn; // the table the box names
        std::function<void()> data;
        std::function<void()> go;
        std::function<void()> nothingDecided; // checked after the run
        // The move-out re-indexes the time index before its walk, and that re-index reads every
        // record to see whether the table holds a deleted one (a wrong "no" only leaves the
        // pack out): a read that fails once is spent there, and the walk reads the record.
        bool onceSpentBefore = false;
    } runs[] = {
        {"doubled candidates", "PRUEFUNG\\.DBF", "PRUEFUNG.DBF",
         [this] {
             makeCandidates({kandidat("2024SO", "001", {{"AVNR", "77"}}),
                             kandidat("2024SO", "002", {{"AVNR", "77"}}),
                             kandidat("2024SO", "003", {{"AVNR", "77"}})});
         },
         [this] {
             ui->replies = {ui::Reply::Yes};
             doppelteLoeschen(testsupport::context(), nullptr);
         },
         [this] {
             EXPECT_EQ(column("PNR"), QStringList({"001", "002", "003"}));
             EXPECT_FALSE(ui->shown("Fertig !")) << ui->log().join('\n').toStdString();
         }},
        {"deletion of periods", "PRUEFUNG\\.DBF", "PRUEFUNG.DBF",
         [this] {
             // Record 2 keeps the folder of 2018SO in use (its Teil 2 lies later).
             makeCandidates(
                 {kandidat("2018SO", "001"), kandidat("2018SO", "002", {{"JAHR_G", "2023WI"}})});
             QDir().mkpath(dp + "2018SO/Tabellen");
         },
         [this] {
             ui->replies = {ui::Reply::Yes, ui::Reply::Yes, ui::Reply::Yes};
             zeitraeumeLoeschen(testsupport::context(), nullptr, {2019, false, false, false, ""},
                                abbruch);
         },
         [this] {
             EXPECT_EQ(column("PNR"), QStringList({"001", "002"}));
             EXPECT_TRUE(QDir(dp + "2018SO/Tabellen").exists())
                 << "a folder still in use was deleted";
         }},
        {"move-out", "PRUEFUNG\\.DBF", "PRUEFUNG.DBF",
         [this] {
             makeCandidates(
                 {kandidat(
                      "2022SO", "001",
                      {{"NAME", "Carl"}, {"OK", "T"}, {"JAHR_G", "2022SO"}, {"TINDEX", "T-C"}}),
                  kandidat(
                      "2021WI", "002",
                      {{"NAME", "Dora"}, {"OK", "T"}, {"JAHR_G", "2021WI"}, {"TINDEX", "T-D"}})});
         },
         [this] { run(); },
         [this] {
             EXPECT_EQ(column("PNR"), QStringList({"001", "002"}));
             EXPECT_TRUE(ui->shown("Fertig", "Es wurden 0 Prüflings-Datensätze ausgelagert."))
                 << ui->log().join('\n').toStdString();
         },
         true},
        {"protocol of uncalculated results", "PRUEFUNG\\.DBF", "PRUEFUNG.DBF",
         [this] {
             makeCandidates({kandidat("2024SO", "001", {{"NAME", "Anna"}}),
                             kandidat("2024SO", "002", {{"NAME", "Bert"}})});
         },
         [this] {
             protokollOhneErgebnis(testsupport::context(), nullptr, {2024, false, false, false, ""},
                                   {}, abbruch);
         },
         [this] { EXPECT_TRUE(geoeffnet.isEmpty()) << "a protocol without Bert was shown"; }},
        {"plausibility check", "PRUEFUNG\\.DBF", "PRUEFUNG.DBF",
         [this] {
             makeWeights("2024SO");
             makeCandidates({kandidat("2024SO", "001", {{"NAME", "Anna"}, {"AVNR", "1001"}}),
                             kandidat("2024SO", "002", {{"NAME", "Bert"}, {"AVNR", "1002"}})});
         },
         [this] {
             PlausOptionen o;
             o.alle = true;
             o.folge = Listfolge::Satzfolge;
             plausProtokoll = plausibilitaet(testsupport::context(), nullptr, o, abbruch).protokoll;
         },
         [this] {
             const QString t = edk::fromAnsi(importstest::readAll(plausProtokoll));
             EXPECT_TRUE(t.contains("Die Plausibilitätsprüfung wurde abgebrochen"))
                 << t.toStdString();
             EXPECT_FALSE(ui->shown("Fertig")) << "a run over a part was called done";
         }},
        {"bulk change", "PRUEFUNG\\.DBF", "PRUEFUNG.DBF",
         [this] {
             makeCandidates(
                 {kandidat("2024SO", "001"), kandidat("2024SO", "002"), kandidat("2024SO", "003")});
         },
         [] {
             Massenauftrag a;
             a.zeitraum = "2024SO";
             a.nummern = true;
             a.start = 501;
             a.stellen = 3;
             massenaenderung(testsupport::context(), nullptr, a, {1, 2, 3});
         },
         [this] {
             EXPECT_EQ(column("PNR"), QStringList({"501", "002", "003"}))
                 << "a record passed over unsaid, the next took its number";
         }},
        {"DBF import's pick list", "KOPIE\\.DBF", "KOPIE.DBF",
         [this] {
             makeCandidates({});
             pyDbf(aus + "KOPIE.DBF", "fp",
                   {{{"AVNR", "A1"}, {"NAME", "Eins"}},
                    {{"AVNR", "A2"}, {"NAME", "Zwei"}},
                    {{"AVNR", "A3"}, {"NAME", "Drei"}}});
         },
         [this] {
             edk::imports::DbfImport m{testsupport::context()};
             m.dateiWahl(nullptr, aus + "KOPIE.DBF");
             EXPECT_TRUE(m.zeilen.empty()) << m.zeilen.size() << " rows listed of a part";
             EXPECT_FALSE(m.okAktiv);
         },
         [] {}},
        {"points import's pick list", "AUS_2024SO_T1\\.DBF", "AUS_2024SO_T1.DBF",
         [this, quelle] {
             makeCandidates({});
             pyDbf(quelle, "fp",
                   {{{"AVNR", "A1"}, {"NAME", "Eins"}, {"JAHR", "2024SO"}, {"PNR", "1"}},
                    {{"AVNR", "A2"}, {"NAME", "Zwei"}, {"JAHR", "2024SO"}, {"PNR", "2"}},
                    {{"AVNR", "A3"}, {"NAME", "Drei"}, {"JAHR", "2024SO"}, {"PNR", "3"}}});
         },
         [quelle] {
             edk::imports::PunkteImport m{testsupport::context()};
             m.dateiWahl(nullptr, quelle);
             EXPECT_TRUE(m.zeilen().empty()) << m.zeilen().size() << " rows listed of a part";
             EXPECT_FALSE(m.okAktiv);
         },
         [] {}},
    };
    for (const auto& r : runs)
        for (const testsupport::ReadFaultCase& c : testsupport::readFaults(2)) {
            if (c.fault.kind != testsupport::Fault::Read)
                continue; // a walk in record order takes no step through an order
            SCOPED_TRACE(std::string(r.run) + ", " + c.what);
            tables::DATABASECLOSE(testsupport::context());
            r.data();
            ui->boxes.clear();
            geoeffnet.clear();
            std::optional<testsupport::SeekFaultEngine> fault;
            testsupport::underFault(fault, testsupport::context(), c, {}, r.table);
            r.go();
            const bool failed = fault->failed();
            fault.reset();
            tables::DATABASECLOSE(testsupport::context());
            EXPECT_TRUE(failed) << "the run never read record 2";
            if (r.onceSpentBefore && c.fault.span == testsupport::Fault::Once) {
                EXPECT_EQ(column("PNR"), QStringList({"001"})) << "the chain read whole stayed";
                continue;
            }
            EXPECT_TRUE(std::any_of(ui->boxes.begin(), ui->boxes.end(), [&](const auto& b) {
                return b.text.contains("Der Datensatz 2 der Tabelle ") &&
                       b.text.contains(QString(r.satzIn) + " kann nicht gelesen werden");
            })) << ui->log().join('\n').toStdString();
            r.nothingDecided();
        }
}

} // namespace
