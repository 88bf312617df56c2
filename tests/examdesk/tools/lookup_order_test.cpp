// The tools whose decisions rest on a lookup through an index file (the AVNR change's test of a
// typed number, the move-out's chains, the plausibility check's double exam numbers, the tools'
// list of an examination) while that
// file cannot be read, is missing or is another order's copy: a lookup that could not look stops
// with a text that names the file and writes nothing on its answer; a pass over every record
// answers where the file is missing, and the check that needs no file says the same without it.
#include "moveout_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/tools/Plausibilitaet.h"
#include "examdesk/tools/Werkzeug_Auswahl.h"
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

// When a run stops: never (it needs no file), when its file cannot be read (a pass over every
// record answers without it), or whenever its file is damaged (it needs the file).
enum class Halt { Nie, Unlesbar, Beschaedigt };

class ToolsLookupNeedsItsOrder : public toolstest::MoveOutTest
{
  protected:
    int mitAvnr(const QString& avnr) { return int(column("AVNR").count(avnr)); }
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
        Halt stopsWhen;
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
         Halt::Unlesbar},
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
         Halt::Unlesbar},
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
         Halt::Nie},
        {"tools list", "INNR",
         [this] {
             makeCandidates(
                 {kandidat("2024SO", "001"), kandidat("2024SO", "002"), kandidat("2023WI", "003")});
         },
         [this] {
             const Pruefungsliste l =
                 HOLELISTE(testsupport::context(), nullptr, {2024, false, false, false, ""}, "1");
             if (l.geoeffnet) {
                 EXPECT_EQ(l.saetze, (std::vector<uint32_t>{1, 2}));
             } else {
                 EXPECT_TRUE(l.saetze.empty());
                 EXPECT_TRUE(ui->shown("Fehler", "INNR.CDX")) << ui->log().join('\n').toStdString();
                 EXPECT_TRUE(ui->shown("Fehler", "Bitte indizieren Sie die Datenbanken neu."));
             }
             return !l.geoeffnet;
         },
         Halt::Beschaedigt},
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
            const bool damaged = d.unreadable || d.missing || d.copy;
            EXPECT_EQ(stopped, r.stopsWhen == Halt::Beschaedigt ? damaged
                               : r.stopsWhen == Halt::Unlesbar  ? d.unreadable
                                                                : false)
                << ui->log().join('\n').toStdString();
        }
    tables::DATABASECLOSE(testsupport::context());
}

} // namespace
