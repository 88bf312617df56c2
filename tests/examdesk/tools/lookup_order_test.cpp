// The tools whose decisions rest on a lookup through an index file (the AVNR change's test of a
// typed number, the move-out's chains, the plausibility check's double exam numbers) while that
// file cannot be read, is missing or is another order's copy: a lookup that could not look stops
// with a text that names the file and writes nothing on its answer; a pass over every record
// answers where the file is missing, and the check that needs no file says the same without it.
#include "moveout_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/tools/Plausibilitaet.h"
#include "examdesk/tools/Window_AVNRDAT_Modell.h"
#include "support/run_context.h"
#include "support/seek_fault_engine.h"

#include <QFile>
#include <functional>
#include <optional>

using namespace edk::tools;
using toolstest::kandidat;

namespace
{

class ToolsLookupNeedsItsOrder : public toolstest::MoveOutTest
{
  protected:
    int mitAvnr(const QString& avnr)
    {
        return int(column("AVNR").count(avnr));
    }
    // `order`'s file made a copy of another order's file.
    void fremdeKopie(const QString& order)
    {
        const QString other = order == "INNAME" ? "INNR" : "INNAME";
        ASSERT_TRUE(QFile::remove(dp + order + ".CDX"));
        ASSERT_TRUE(QFile::copy(dp + other + ".CDX", dp + order + ".CDX"));
    }
};

TEST_F(ToolsLookupNeedsItsOrder, ALookupThatCannotLookStopsAndNamesTheFile)
{
    // Each run: its data, the index file it looks up through, and what it did (true: it stopped,
    // naming the file; else what it found was checked here).
    const struct {
        const char* run;
        const char* order;
        std::function<void()> data;
        std::function<bool()> go; // false: the run did not stop and did what it should
        bool mayStop;             // a run that looks through the file stops when it cannot read it
    } runs[] = {
        {"AVNR change, a typed number that exists", "INAVNR",
         [this] {
             makeCandidates({kandidat("2024SO", "001", {{"AVNR", "4711"}}),
                             kandidat("2024SO", "002", {{"AVNR", "A815"}})});
         },
         [this] {
             const UebernahmeErgebnis r =
                 uebernehmen(testsupport::context(), nullptr, 1, 0, true, "A815", true, true);
             EXPECT_EQ(mitAvnr("A815"), 1) << "the typed number was stored a second time";
             EXPECT_EQ(column("AVNR").size(), 2);
             EXPECT_FALSE(r.fertig);
             EXPECT_EQ(r.vorhanden, r.ungeprueft.isEmpty());
             if (!r.ungeprueft.isEmpty()) {
                 EXPECT_TRUE(r.ungeprueft.contains("Die Indexdatei " + dp + "INAVNR.CDX"))
                     << r.ungeprueft.toStdString();
             }
             return !r.ungeprueft.isEmpty();
         },
         true},
        {"move-out", "INTIND", [this] { makeCandidates(standard()); },
         [this] {
             run();
             const bool halt = ui->shown("Problem", "Die Auslagerung wurde angehalten");
             if (halt) {
                 EXPECT_TRUE(ui->shown("Problem", "Die Indexdatei " + dp + "INTIND.CDX"))
                     << ui->log().join('\n').toStdString();
                 EXPECT_EQ(column("PNR").size(), 6) << "a chain moved without its lookup";
             } else {
                 EXPECT_TRUE(ui->shown("Fertig", "Es wurden 3 Prüflings-Datensätze ausgelagert."))
                     << ui->log().join('\n').toStdString();
             }
             return halt;
         },
         true},
        {"plausibility, double exam numbers", "INNR",
         [this] {
             makeWeights("2024SO");
             makeCandidates({kandidat("2024SO", "007", {{"NAME", "Berta"}, {"AVNR", "1002"}}),
                             kandidat("2024SO", "007", {{"NAME", "Carl"}, {"AVNR", "1003"}})});
         },
         [this] {
             PlausOptionen o;
             o.alle = true;
             o.teil2 = false;
             o.folge = Listfolge::Satzfolge;
             const QString t = edk::fromAnsi(importstest::readAll(
                 plausibilitaet(testsupport::context(), nullptr, o, abbruch).protokoll));
             EXPECT_TRUE(t.contains(" *** Die Prüfnummer 007 ist in Teil1 2024SO Satz 2 Berta "
                                    "doppelt vorhanden !!"))
                 << t.toStdString();
             return false;
         },
         false},
    };
    const struct {
        const char* what;
        bool unreadable;
        bool missing, copy;
    } damages[] = {
        {"in place", false, false, false},
        {"unreadable", true, false, false},
        {"missing", false, true, false},
        {"another order's copy", false, false, true},
    };
    for (const auto& r : runs)
        for (const auto& d : damages) {
            SCOPED_TRACE(std::string(r.run) + ", " + r.order + " " + d.what);
            tables::DATABASECLOSE(testsupport::context());
            for (const QString& f : QDir(dp).entryList({"PRUEFUNG.*", "*.CDX"}, QDir::Files))
                ASSERT_TRUE(QFile::remove(dp + f));
            QDir(basis).removeRecursively();
            QDir().mkpath(basis);
            r.data();
            if (d.missing) {
                ASSERT_TRUE(QFile::remove(dp + r.order + ".CDX"));
            }
            if (d.copy)
                fremdeKopie(r.order);
            ui->boxes.clear();
            std::optional<testsupport::SeekFaultEngine> fault;
            if (d.unreadable)
                fault.emplace(testsupport::context(), QString(r.order) + "\\.CDX");
            const bool stopped = r.go();
            fault.reset();
            EXPECT_EQ(stopped, d.unreadable && r.mayStop) << ui->log().join('\n').toStdString();
        }
    tables::DATABASECLOSE(testsupport::context());
}

} // namespace
