// Shared set-up of the move-out tests: a data path with the candidate table and a task-table
// folder of 2021WI, the folder the move-out folder is made in, and the run with every question
// answered Yes.
#pragma once

#include "tools_fixture.h"

#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"

#include <QDir>
#include <functional>
#include <vector>

namespace toolstest
{

// Sets up a data path with one task-table folder and an empty target folder, and runs the move-out
// between them. A test fills the candidate table from one of the record lists, names and writes
// task tables with tab() and makeTab(), calls run() and reads the outcome below ziel(). The
// context's rename hook is shared state: a test may replace it, and TearDown puts it back.
class MoveOutTest : public ToolsTest
{
  protected:
    QString basis, tabDir;
    std::function<bool(const QString&, const QString&)> savedRename;

    void SetUp() override
    {
        ToolsTest::SetUp();
        savedRename = testsupport::context().renameFile;
        basis = root.path() + QStringLiteral("/Export");
        QDir().mkpath(basis);
        tabDir = dp + QStringLiteral("2021WI/Tabellen/1_EnGeb/");
        QDir().mkpath(tabDir);
        // No task table, so it stays through a run: two tables that are kept make three files in
        // this folder.
        importstest::writeAll(tabDir + "Liesmich.txt", "x");
    }
    void TearDown() override
    {
        // A test's hook may capture the fixture, so it must not stay in the context once the
        // fixture is gone.
        testsupport::context().renameFile = savedRename;
        ToolsTest::TearDown();
    }
    QString tab(const QString& part, const QString& name, const QString& avnr)
    {
        return QStringLiteral("21WI1GP") + part + QLatin1Char('_') +
               edk::groups::TABELLENSCHLUESSEL(name, avnr) + QStringLiteral(".TAB");
    }
    // The content carries the file's own name, so a test can tell which table a copy came from.
    void makeTab(const QString& file)
    {
        importstest::writeAll(tabDir + file, "Tabelle " + file.toUtf8());
    }
    // The time stamp is literal and matches only a run whose clock gives that second. The path
    // ends in a slash for appending names; nothing is created here.
    QString ziel() const
    {
        return basis + QStringLiteral("/20240502_101530_GPAuslagerung_Abschluss_bis_2021WI/");
    }
    // Runs the move-out for 2021WI with every question answered Yes.
    bool run()
    {
        ui->replies = {ui::Reply::Yes};
        ui->paths = {basis};
        // True does not mean that records moved: when every group fails on its memo, the run still
        // returns true with 0 moved.
        return edk::tools::auslagern(testsupport::context(), groups, nullptr,
                                     {2021, true, false, false, ""}, abbruch);
    }
    // A passed record and its repeat in the same period, both naming one task table.
    std::vector<Satz> ginaMitWiederholung()
    {
        // 011 has no OK of its own and moves only through the TINDEX it shares with 010, giving
        // two records but one table.
        return {
            kandidat("2021WI", "010",
                     {{"NAME", "Gina"},
                      {"AVNR", "55"},
                      {"OK", "T"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "T-H"}}),
            kandidat("2021WI", "011", {{"NAME", "Gina"}, {"AVNR", "55"}, {"TINDEX", "T-H"}}),
        };
    }
    // Up to 2021WI, 001 and 007 move as passed, and 002, though not passed, follows 001 through
    // T-A. 003 is too late, 004 has no TINDEX and 006 is not passed. 005 is marked deleted;
    // packing drops it, so 007 becomes record 6.
    std::vector<Satz> standard()
    {
        return {
            kandidat("2021WI", "001",
                     {{"NAME", "Anna"},
                      {"AVNR", "123"},
                      {"OK", "T"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "T-A"},
                      {"WH", "21"},
                      {"NOTIZ", "Notiz von Anna"}}),
            kandidat("2020SO", "002",
                     {{"NAME", "Anna"},
                      {"AVNR", "123"},
                      {"OK", "F"},
                      {"JAHR_G", "2020SO"},
                      {"TINDEX", "T-A"}}),
            kandidat("2022SO", "003",
                     {{"NAME", "Carl"}, {"OK", "T"}, {"JAHR_G", "2022SO"}, {"TINDEX", "T-C"}}),
            kandidat("2020SO", "004", {{"NAME", "Dora"}, {"OK", "T"}, {"JAHR_G", "2020SO"}}),
            kandidat("2020SO", "005",
                     {{"NAME", "Emil"},
                      {"OK", "T"},
                      {"JAHR_G", "2020SO"},
                      {"TINDEX", "T-A"},
                      {"*", ""}}),
            kandidat("2021WI", "006",
                     {{"NAME", "Anna"},
                      {"AVNR", "1234"},
                      {"OK", "F"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "T-F"}}),
            kandidat("", "007",
                     {{"NAME", "Fritz"},
                      {"AVNR", "77"},
                      {"OK", "T"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "T-G"}}),
        };
    }
};

} // namespace toolstest
