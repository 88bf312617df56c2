// The imports with the unlock of the candidate table failing: points, ODAV, CSV and DBF (see
// examdesk/support/failed_unlock.h). Each run names the failure in a box or its protocol, counts
// nothing that was not stored and reports no success.
#include "csv_lauf_fixture.h"
#include "examdesk/imports/Punkteimport.h"
#include "examdesk/imports/Punkteimport_Lauf.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/support/failed_unlock.h"
#include "odav_fixture.h"

using namespace edk::imports;
using namespace importstest;

namespace csvlauftest
{

// Each case pairs a run, which builds its own data, arms the fault and returns the protocol as
// text, with the message expected for it and a check that its counters stayed at zero.
TEST_F(ImportsCsvLauf, AFailedUnlockIsNoSuccess)
{
    // The same record serves twice: as the candidate already stored for the points, and as the one
    // source row of the DBF copy.
    const Satz max{{"AVNR", "123"}, {"NAME", "Muster, Max"}, {"JAHR", "2024SO"}, {"PNR", "1"}};
    // The line of the runs that write under one kept lock when its unlock fails.
    const QString verloren =
        "1 Datensätze konnten nicht in die Tabelle geschrieben werden und sind nicht gezählt";
    // Declared outside the table because one lambda of a case fills the result and the other reads
    // it; both capture by reference.
    PunkteLaufErgebnis punkte;
    OdavErgebnis odav;
    CsvLaufErgebnis csv;
    DbfLaufErgebnis dbf;
    const unlocktest::Fall faelle[] = {
        {"points",
         [&](Stoerung& s) {
             // Points belong to a stored candidate, so this case starts with him in the table. The
             // other three start empty and add one row, hence the 1 in their message.
             makePruefung({max});
             const QString quelle = aus + "AUS_2024SO_T1.DBF";
             Satz punkteSatz = max;
             punkteSatz.insert({{"PP", "13,50"}, {"PP100", "45,00"}, {"GGW", "100"}});
             pyDbf(quelle, "fp", {punkteSatz});
             ui->dialogHandlers.push_back([](QDialog&) { return 0; }); // the protocol window
             // Armed last, after the tables and the source file are made, so that the setup does
             // not meet the fault.
             s.unlocks = 1;
             punkte = PUNKTEIMPORT_LAUF(context, nullptr, {quelle, teilText("AUS_2024SO_T1"), {1}},
                                        gruppen);
             return punkte.protokoll;
         },
         "Schreibfehler, nicht übernommen",
         [&] {
             EXPECT_EQ(punkte.eintraegeT1, 0);
             EXPECT_EQ(punkte.geaendert, 0);
         }},
        {"ODAV",
         [&](Stoerung& s) {
             makePruefung({});
             OdavImport m{context};
             m.setup();
             writeAll(aus + "AZUBI-1.TXT",
                      odavtest::odav({}) + odavtest::kandidat("1111111111111111", "9", "Anna"));
             EXPECT_TRUE(m.dateiLesen(nullptr, aus + "AZUBI-1.TXT"));
             s.unlocks = 1;
             odav = m.lauf(nullptr);
             // The protocol file is ANSI; without the conversion the umlauts of the expected line
             // would not match.
             return edk::fromAnsi(readAll(m.cdatei));
         },
         verloren, [&] { EXPECT_EQ(odav.neu, 0); }},
        {"CSV",
         [&](Stoerung& s) {
             makePruefung({});
             // One row, chosen as index 0 in the preview: the single record the message reports as
             // not written.
             lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"}, {{"7", "Sieben", "S", "77777", "O"}});
             vorschau({0});
             s.unlocks = 1;
             csv = lauf();
             return protokoll().join("\n");
         },
         verloren, [&] { EXPECT_EQ(csv.zugefuegt, 0); }},
        {"DBF, row by row",
         [&](Stoerung& s) {
             makePruefung({});
             EXPECT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
             pyDbf(aus + "KOPIE.DBF", "fp", {max});
             DbfImport m{context};
             m.dateiWahl(nullptr, aus + "KOPIE.DBF");
             m.rb1();
             // One reply is enough, since the question about replacing the table belongs to the
             // whole-file road.
             ui->replies = {ui::Reply::No}; // no task tables
             s.unlocks = 1;
             dbf = DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, false, m.gewaehlt()},
                                  gruppen);
             return edk::fromAnsi(readAll(dbf.protokoll));
         },
         verloren, [&] { EXPECT_EQ(dbf.importiert, 0); }},
    };
    StoerEngine stoer(context.engine());
    unlocktest::pruefeFaelle(context, ui.get(), stoer, faelle);
}

} // namespace csvlauftest
