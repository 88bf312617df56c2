/*
 * Runs the maintenance jobs on the candidate table against scripted answers and compares dialogs,
 * written files and the table read back afterwards. A typical case writes its records with
 * makeCandidates, queues the replies in the order the questions will come, starts the run and then
 * reads the surviving records with column. The cancel request abbruch, the box list of ui and the
 * tables and settings of the shared context carry over from one run to the next within a test, so
 * cases with several runs clear or restore what they depend on. The last test starts no run: it
 * compares the texts of a form with those of the help page, both read from the source tree.
 */
#include "common/foundation/RunContext.h"
#include "support/return_answers.h"
#include "support/run_context.h"
#include "tools_fixture.h"

#include "support/slot_reopening_ui.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Reindex.h"
#include "common/tables/Satzfolge.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/tools/Plausibilitaet.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <unistd.h>

using namespace edk::tools;
using toolstest::kandidat;
using toolstest::Satz;

namespace
{

// Records what a run hands to its list window instead of displaying it, so a test can check both
// the rows and how often they were delivered.
class Owner : public edk::candidates::PrueflingsListe
{
  public:
    // One entry per FILLLISTVIEW call, each holding the complete set of rows; a size of 1
    // therefore proves the list was filled exactly once.
    std::vector<std::vector<QStringList>> filled;
    // Pairs of label and count from ZEIGLENARRAY, in call order.
    std::vector<std::pair<int, int>> counts;
    bool SETUP(std::optional<bool>, int, const QString&, bool, bool) override { return true; }
    void FILLLISTVIEW(const std::vector<QStringList>& rows) override { filled.push_back(rows); }
    void ZEIGLENARRAY(const QString& l, long r) override
    {
        // An empty label is stored as -1 to keep it apart from a real number, and from a label
        // that is not a number, which toInt turns into 0.
        counts.emplace_back(l.isEmpty() ? -1 : l.toInt(), int(r));
    }
    bool GPTEIL() const override { return false; }
};

class Runs : public toolstest::ToolsTest
{
  protected:
    // Three point values, each right-aligned in three characters. The incomplete form leaves the
    // middle three blank but keeps the length of nine, so the last 5 stays in its own place.
    static QString punkte(bool complete)
    {
        return complete ? QStringLiteral("  5  5  5") : QStringLiteral("  5     5");
    }
    // Returns the text of the one protocol in temp whose name begins with the prefix. A second
    // match fails the test, so a test that writes two protocols has to empty temp in between.
    QString protocol(const QString& prefix)
    {
        // An EXPECT is used because ASSERT cannot return from a function with a result. The run
        // therefore continues after a failure, and the empty check below keeps files[0] from being
        // read out of range.
        const QStringList files = QDir(temp).entryList({prefix + "*"});
        EXPECT_EQ(files.size(), 1);
        return files.isEmpty() ? QString() : edk::fromAnsi(importstest::readAll(temp + files[0]));
    }
};

// The first record with a number is kept and later ones with the same number are deleted, unless
// they belong to a repeater. Numbers are compared without surrounding blanks, and in full, so
// 12345 is no duplicate of 1234.
TEST_F(Runs, DuplicatesDeleteLaterRecordsButKeepRepeaters)
{
    makeCandidates({
        kandidat("2024SO", "001", {{"AVNR", "1234"}}),
        kandidat("2024SO", "002", {{"AVNR", " 1234 "}, {"WH", "21"}}),
        kandidat("2024SO", "003", {{"AVNR", "1234"}}),
        kandidat("2024SO", "004", {{"AVNR", "12345"}}),
        kandidat("2024SO", "005"),
    });
    ui->replies = {ui::Reply::Yes};
    ASSERT_TRUE(doppelteLoeschen(testsupport::context(), nullptr));
    ASSERT_FALSE(ui->boxes.empty());
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Prüflings-Doubletten"));
    // The counts follow from the five records: 005 has no number, 001 and 004 are the first with
    // theirs, 002 and 003 repeat 1234, and 002 is a repeater through its WH entry. That leaves
    // only 003 to delete.
    EXPECT_EQ(
        ui->boxes[0].text,
        QStringLiteral(
            "Es wurden 5 Datensätze durchlaufen.\r\n"
            "Es wurden 1 Datensätze ohne Ausbildungs-Vertrags-Nummern erkannt.\r\n"
            "Es wurden 2  erste Ausbildungs-Vertrags-Nummern erkannt.\r\n"
            "Es wurden 2 doppelte Ausbildungs-Vertrags-Nummern gefunden.\r\n"
            "Davon sind 1 in Wiederholern.\r\n\r\n"
            "Sollen die doppelten Prüflings-Datensätze gelöscht werden (ohne Wiederholer) ?"));
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Fertig !"),
                  QStringLiteral("Es wurden 1 Datensätze gelöscht !\r\n1 Wiederholer wurden "
                                 "nicht gelöscht (ggf. manuell löschen).")));
    // Packed: the third record is gone for good, dbfread sees four records.
    EXPECT_EQ(column("PNR"), QStringList({"001", "002", "004", "005"}));
}

// Two ways in which the duplicates do not leave the table properly: the user declines, or the pack
// after the marking fails. The second run can use the same table because the first one left it
// unchanged.
TEST_F(Runs, DuplicatesNoOrNothingFoundOrFailedPack)
{
    makeCandidates(
        {kandidat("2024SO", "001", {{"AVNR", "1"}}), kandidat("2024SO", "002", {{"AVNR", "1"}})});
    ui->replies = {ui::Reply::No};
    doppelteLoeschen(testsupport::context(), nullptr);
    EXPECT_EQ(column("PNR"), QStringList({"001", "002"}));
    EXPECT_FALSE(ui->shown(QStringLiteral("Fertig !")));

    // The fault applies to the pack alone, so the deletion mark on 002 has already been written
    // when the run fails. The message must report the failed pack.
    toolstest::FaultEngine engine;
    engine.faults.failPack = true;
    ui->replies = {ui::Reply::Yes};
    doppelteLoeschen(testsupport::context(), nullptr);
    EXPECT_TRUE(ui->shown(QStringLiteral("Prüflings-Doubletten"),
                          QStringLiteral("konnte nicht gepackt werden")));
    // The later record is marked deleted (dbfread leaves it out); nothing else changed.
    EXPECT_EQ(column("PNR"), QStringList({"001"}));
}

// Return on the questions whose "Ja" deletes: each offers "Nein" as its default and nothing is
// deleted (the doubled records, the periods' records, a period's folder).
TEST_F(Runs, ReturnOnTheDeletingQuestionsDeletesNothing)
{
    // The field before holds the answers to the questions that precede the one under test. The
    // reply queue is thus used up when that question, recognised by text, appears.
    const struct {
        const char* name;
        const char* text;
        std::vector<ui::Reply> before;
        std::function<void()> run;
        QStringList pnr; // the records left
    } cases[] = {
        {"doubled records",
         "Sollen die doppelten Prüflings-Datensätze gelöscht werden",
         {},
         [] { doppelteLoeschen(testsupport::context(), nullptr); },
         {"001", "002"}},
        {"periods and their candidates",
         "die alle Zeiträume und deren",
         {},
         [this] {
             zeitraeumeLoeschen(testsupport::context(), nullptr, {2019, false, false, false, ""},
                                abbruch);
         },
         {"001", "002"}},
        {"a period's folder",
         "Der Zeitraum >2019SO< wird jetzt gelöscht",
         {ui::Reply::Yes},
         [this] {
             // The Yes given beforehand deletes both 2019SO records, which is why no record is
             // expected here; the folder must still survive the second question.
             zeitraeumeLoeschen(testsupport::context(), nullptr, {2019, false, false, false, ""},
                                abbruch);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Table and folder are built anew for each case, since the last case does delete the
        // records.
        makeCandidates({kandidat("2019SO", "001", {{"AVNR", "1"}}),
                        kandidat("2019SO", "002", {{"AVNR", "1"}})});
        QDir().mkpath(dp + "2019SO/sub");
        ui->boxes.clear();
        ui->replies = std::deque<ui::Reply>(c.before.begin(), c.before.end());
        c.run();
        testsupport::expectReturnAnsweredNein(ui.get(), QString::fromUtf8(c.text));
        EXPECT_EQ(column("PNR"), c.pnr);
        EXPECT_TRUE(QDir(dp + "2019SO/sub").exists());
    }
}

TEST_F(Runs, ListWithoutContractNumberFillsTheOwner)
{
    // Passed: the stored results of a pass with the flag.
    Satz mueller{{"NAME", "Müller"}, {"JAHR_G", "2024WI"}, {"PNR_G", "007"}, {"PGRP_G", "2"},
                 {"WH", "21"},       {"ZU1", "T"},         {"ZU2", "T"},     {"BERUF", "2"}};
    // Adds the stored results of a pass to the record; the OK expected in its row further down
    // depends on them.
    testsupport::alsBestandenGespeichert(mueller);
    // Two of the four records are to be listed, the first and Adam. Record 002 has a contract
    // number, and Zorn carries the "*" entry that takes a record out of the runs.
    makeCandidates({
        mueller,
        kandidat("2024SO", "002", {{"AVNR", "99"}}),
        {{"NAME", "Zorn"}, {"BERUF", "9"}, {"*", ""}},
        {{"NAME", "Adam"}, {"BERUF", "x"}},
    });
    Owner owner;
    EXPECT_TRUE(listeOhneAvnr(testsupport::context(), nullptr, owner));
    ASSERT_EQ(owner.filled.size(), 1u);
    ASSERT_EQ(owner.filled[0].size(), 2u);
    const QStringList first = owner.filled[0][0];
    // The row shows the first three letters of the name, then the period and number from JAHR_G
    // and PNR_G, as this record has no JAHR or PNR. The number is padded to five characters.
    EXPECT_EQ(first.mid(0, 3), QStringList({"Mül", "2024WI", "007  "}));
    EXPECT_EQ(first[3].trimmed(), QStringLiteral("Müller"));
    // The trade-area code counts from 1 while the list counts from 0, so BERUF 2 shows the entry
    // at(1).
    EXPECT_EQ(first.mid(5),
              QStringList({"1", "2", "OK", "* ",
                           testsupport::context().runTables().BERUFSLISTE.at(1), "1"}));
    // Adam's code x is no number and so has no entry in the table.
    EXPECT_EQ(owner.filled[0][1][9], QStringLiteral("unbekannt"));
    // The count reported is 4, the whole table, not the two rows listed; it comes with an empty
    // label, hence the -1.
    EXPECT_EQ(owner.counts, (std::vector<std::pair<int, int>>{{-1, 4}}));

    // With nothing to list the owner still gets one row, which says so in the name column and
    // carries 0 in the last one.
    makeCandidates({kandidat("2024SO", "002", {{"AVNR", "99"}})});
    Owner none;
    listeOhneAvnr(testsupport::context(), nullptr, none);
    ASSERT_EQ(none.filled.size(), 1u);
    EXPECT_EQ(none.filled[0][0][3], QStringLiteral("kein Eintrag"));
    EXPECT_EQ(none.filled[0][0][10], QStringLiteral("0"));
}

// The trade-area codes are those of the trade-area table: a ninth area is known to the
// plausibility check and to the list without contract number, a code beyond the table is not.
TEST_F(Runs, TradeAreaCodesComeFromTheTable)
{
    // Kept so that each pass can start from the original list and the context gets it back after
    // the loop.
    const QStringList vorher = testsupport::context().runTables().BERUFSLISTE;
    // The cases rely on exactly eight areas: code 8 must be the last known one and code 9 must be
    // known only once the ninth is added.
    ASSERT_EQ(vorher.size(), 8);
    // One code with the table it is tried against and the outcome expected from both users of the
    // table, the error line of the plausibility check and the name in the list. Code 0 stays
    // unknown even with nine areas, because the codes begin at 1.
    struct Fall {
        const char* beruf;
        bool neunBereiche; // the trade-area table holds a ninth area
        bool fatal;
        QString name;
    } faelle[] = {{"9", true, false, QStringLiteral("Neunter Bereich")},
                  {"8", true, false, vorher.value(7)},
                  {"9", false, true, QStringLiteral("unbekannt")},
                  {"0", true, true, QStringLiteral("unbekannt")}};
    makeWeights("2024SO");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.beruf << " " << f.neunBereiche);
        // Drops the ninth area that an earlier pass may have appended; without this the third case
        // would find code 9 in the table.
        testsupport::context().runTables().BERUFSLISTE = vorher;
        if (f.neunBereiche)
            testsupport::context().runTables().BERUFSLISTE << QStringLiteral("Neunter Bereich");
        // Both candidates have the code under test, but only the one without a contract number may
        // appear in the list, so exactly one row is expected below.
        makeCandidates(
            {kandidat("2024SO", "001", {{"NAME", "Mit"}, {"AVNR", "1234"}, {"BERUF", f.beruf}}),
             {{"NAME", "Ohne"}, {"BERUF", f.beruf}}});
        PlausOptionen o;
        o.jahr = 2024;
        o.teil2 = false;
        o.folge = Listfolge::Satzfolge;
        const PlausLauf l = plausibilitaet(testsupport::context(), nullptr, o, abbruch);
        ASSERT_FALSE(l.protokoll.isEmpty());
        const QString t = edk::fromAnsi(importstest::readAll(l.protokoll));
        QFile::remove(l.protokoll);
        // The line must be present when the code is unknown and absent when it is known, so one
        // comparison covers both directions.
        EXPECT_EQ(t.contains(QStringLiteral("* Feld BERUF enthält unzulässiges Zeichen (") +
                             QString::fromLatin1(f.beruf)),
                  f.fatal)
            << t.toStdString();
        Owner owner;
        EXPECT_TRUE(listeOhneAvnr(testsupport::context(), nullptr, owner));
        ASSERT_EQ(owner.filled.size(), 1u);
        ASSERT_EQ(owner.filled[0].size(), 1u);
        EXPECT_EQ(owner.filled[0][0][9], f.name);
    }
    testsupport::context().runTables().BERUFSLISTE = vorher;
}

// Lists the candidates of the chosen period whose results are not stored, with the reason for
// each, and must leave the table file as it was.
TEST_F(Runs, ProtocolOfUncalculatedResults)
{
    makeWeights("2024SO");
    Satz complete{{"G1", punkte(true)},
                  {"G2", punkte(true)},
                  {"G3", punkte(true)},
                  {"G4", punkte(true)},
                  {"G5", punkte(true)}};
    // Takes the base record by value, so complete stays unchanged for the next candidate. Entries
    // in more replace those of the same name, as G3 does for Cleo.
    auto with = [&](Satz s, const Satz& more) {
        for (const auto& [k, v] : more)
            s[k] = v;
        return s;
    };
    // Three of the seven are to be reported: Anna, Bert and Cleo. Dora has something in GGW, Emil
    // belongs to 2023WI, Fritz carries the "*" entry and Gabi has only zero points.
    makeCandidates({
        kandidat("2024SO", "001", with(complete, {{"NAME", "Anna"}, {"AVNR", "11"}})),
        kandidat("2024SO", "002", with(complete, {{"NAME", "Bert"}, {"AVNR", "12"}, {"PP", "55"}})),
        kandidat("2024SO", "003", with(complete, {{"NAME", "Cleo"}, {"G3", punkte(false)}})),
        kandidat("2024SO", "004", with(complete, {{"NAME", "Dora"}, {"GGW", "x"}})),
        kandidat("2023WI", "005", {{"NAME", "Emil"}}),
        kandidat("2024SO", "006", {{"NAME", "Fritz"}, {"*", ""}}),
        // Every point 0: the results were computed as zero and stored blank, nothing is missing.
        kandidat("2024SO", "007",
                 {{"NAME", "Gabi"},
                  {"G1", "  0  0  0"},
                  {"G2", "  0  0  0"},
                  {"G3", "  0  0  0"},
                  {"G4", "  0  0  0"},
                  {"G5", "  0  0  0"}}),
    });
    // The hex form lets the whole file be compared byte by byte and still printed if the
    // comparison fails.
    const QString before = QString::fromLatin1(importstest::readAll(dp + "PRUEFUNG.DBF").toHex());
    abbruch.request(); // stale request from an earlier run
    ASSERT_TRUE(protokollOhneErgebnis(testsupport::context(), nullptr,
                                      {2024, false, false, false, ""}, {}, abbruch));
    // The name and the heading of the protocol both contain the time 10:15:30 on 02.05.2024, so
    // this test needs the clock the fixture sets.
    const QString text = protocol("Prot_Neuberechnung_20240502_10_15_30");
    const QString expected = QString::fromUtf8(
        "Die Neuberechnung in dieser Methode ist noch in der Entwicklung, bitte rechnen Sie auf "
        "Grundlage des Protokolls derweil noch einzeln über T1/T2 Dialog !\r\n\r\n"
        "Protokoll zur Neuberechnung\r\n02.05.2024 Zeit:10:15:30\r\n2024SO Teil 1\r\n"
        "\r\nPrüfling >Anna< mit AVNr. >11<  - Datenerfassung komplett, die Teil1-Ergebnisse im "
        "Feld GGW fehlen. Berechnung möglich. , Punkte Teil1 fehlen."
        "\r\nPrüfling >Bert< mit AVNr. >12<  - Datenerfassung komplett, die Teil1-Ergebnisse im "
        "Feld GGW fehlen. Berechnung möglich. , 100 Punkte-Ergebnis Teil1 wurde neu berechnet."
        "\r\nPrüfling >Cleo< mit AVNr. ><  - die Datenerfassung Teil1 ist unvollständig. Keine "
        "Berechnung möglich."
        "\r\n\r\nEs wurden im Zeitraum 2024SO im Teil1 >3< Prüflinge mit unberechneten Werten "
        "gefunden.");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(geoeffnet.size(), 1);
    EXPECT_EQ(QString::fromLatin1(importstest::readAll(dp + "PRUEFUNG.DBF").toHex()), before);
}

// A weighting whose groups define no sub-area asks for no point: an empty capture is not called
// complete, the entry names the missing definition.
TEST_F(Runs, ProtocolNamesAMissingGroupDefinition)
{
    makeWeights("2024SO", false);
    makeCandidates({kandidat("2024SO", "001", {{"NAME", "Anna"}, {"AVNR", "11"}})});
    ASSERT_TRUE(protokollOhneErgebnis(testsupport::context(), nullptr,
                                      {2024, false, false, false, ""}, {}, abbruch));
    const QString text = protocol("Prot_Neuberechnung_");
    EXPECT_TRUE(text.contains(QStringLiteral(
        "Prüfling >Anna< mit AVNr. >11<  - Gruppendefinitionsdatei fehlt für den Zeitraum der "
        "Prüfung. \r\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Datenerfassung komplett"))) << text.toStdString();
}

// Covers two ends of the protocol run: a period without a weighting table, where the run stops
// itself, and a period without any candidate, where it still writes a protocol with a closing
// line.
TEST_F(Runs, ProtocolWithoutFindingsOrWeightingTable)
{
    makeCandidates({kandidat("2022SO", "001", {{"NAME", "Anna"}})});
    ASSERT_TRUE(protokollOhneErgebnis(testsupport::context(), nullptr,
                                      {2022, false, false, false, ""}, {}, abbruch));
    const QString text = protocol("Prot_Neuberechnung_");
    EXPECT_TRUE(text.contains(
        QStringLiteral("Prüfling >Anna< mit AVNr. ><  - Gruppendefinitionsdatei fehlt "
                       "für den Zeitraum der Prüfung. \r\n\r\nEs wurden")))
        << text.toStdString();
    EXPECT_TRUE(abbruch.requested()); // the missing table stops the run after this candidate

    // The first protocol has to go, because protocol accepts only one file with this prefix.
    QDir(temp).removeRecursively();
    QDir().mkpath(temp);
    // The first run left its own stop request behind; the second is to start without one.
    abbruch.reset();
    // With the first two flags set the closing line speaks of 2030WI and Teil2, where the earlier
    // calls with both false gave SO and Teil 1.
    ASSERT_TRUE(protokollOhneErgebnis(testsupport::context(), nullptr,
                                      {2030, true, true, false, ""}, {}, abbruch));
    EXPECT_TRUE(protocol("Prot_Neuberechnung_")
                    .endsWith("Es wurden im Zeitraum 2030WI im Teil2 keine Prüflinge mit "
                              "unberechneten Werten gefunden."));
}

// A candidate is deleted only if no period of either part lies after the chosen one, and a folder
// is kept as long as a remaining candidate refers to its period. For 2019SO this removes 001 and
// 003, while 002 stays because of its 2019WI and so keeps the folder 2018WI.
TEST_F(Runs, PeriodDeletion2019SOIn2024)
{
    makeCandidates({
        kandidat("2019SO", "001"),
        {{"JAHR", "2019WI"},
         {"JAHR_G", "2018WI"},
         {"BERUF", "1"},
         {"PNR", "002"}}, // 2019WI is later: stays, and with it the folder of its 2018WI
        {{"JAHR_G", "2018WI"}, {"BERUF", "1"}, {"PNR", "003"}}, // Teil 1 blank: deleted
        {{"JAHR", "2019WI"}, {"JAHR_G", "2020SO"}, {"BERUF", "1"}, {"PNR", "004"}},
        {{"JAHR_G", "2024SO"}, {"BERUF", "1"}, {"PNR", "005"}}, // a Teil-2 import: stays
        {{"BERUF", "1"}, {"PNR", "006"}},                       // no period at all: stays
        {{"JAHR", "2018WI"}, {"JAHR_G", "2020SO"}, {"BERUF", "1"}, {"PNR", "007"}}, // Teil 2 later
    });
    // Only 2019SO may disappear. Escape is not the name of a period, and 2004SO must stay as well
    // although it lies before the chosen period.
    for (const char* d : {"2018WI", "2019SO", "2019WI", "2024SO", "Escape", "2004SO"})
        QDir().mkpath(dp + d + "/sub");
    // Both settings start on a period that has no folder here, so the change to 2018WI checked
    // below can only come from the run.
    testsupport::context().settings().ZeitGP1 = "2017SO";
    testsupport::context().settings().ZeitGP2 = "2017SO";
    // One Yes for the candidates and one for the folder 2019SO. No question may come up for
    // 2018WI, which is still in use.
    ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
    ASSERT_TRUE(zeitraeumeLoeschen(testsupport::context(), nullptr, {2019, false, false, false, ""},
                                   abbruch));
    EXPECT_EQ(column("PNR"), QStringList({"002", "004", "005", "006", "007"}));
    for (const char* d : {"2018WI", "2019WI", "2024SO", "Escape", "2004SO"})
        EXPECT_TRUE(QDir(dp + d + "/sub").exists()) << d;
    EXPECT_FALSE(QDir(dp + "2019SO").exists());
    EXPECT_FALSE(ui->shown(QStringLiteral("Sicherheits-Anfrage"), QStringLiteral(">2018WI<")));
    EXPECT_EQ(testsupport::context().settings().ZeitGP1, QStringLiteral("2018WI"));
    EXPECT_EQ(testsupport::context().settings().ZeitGP2, QStringLiteral("2018WI"));
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Zeiträume"),
                  QStringLiteral("Vorgang beendet.\r\nEs wurden >1< Zeitraumordner\r\nund >2< "
                                 "Prüflinge aus den Daten entfernt.\r\nVon verbliebenen "
                                 "Prüflingen genutzt und daher behalten: >2018WI<\r\n")));

    // Too recent, and a repeat run that finds nothing more.
    ui->boxes.clear();
    // With the run date in 2024 the year 2020 is refused before anything is asked, while 2019 is
    // still accepted.
    EXPECT_FALSE(zeitraeumeLoeschen(testsupport::context(), nullptr,
                                    {2020, false, false, false, ""}, abbruch));
    EXPECT_TRUE(ui->shown(QStringLiteral("Das geht nicht !"),
                          QStringLiteral("Wählen Sie einen Zeitraum unter >2020<")));
    // A single Yes is enough this time, as no folder is left to ask about.
    ui->replies = {ui::Reply::Yes};
    ASSERT_TRUE(zeitraeumeLoeschen(testsupport::context(), nullptr, {2019, false, false, false, ""},
                                   abbruch));
    EXPECT_TRUE(ui->shown(QStringLiteral("Zeiträume"),
                          QStringLiteral("Es wurden >0< Zeitraumordner\r\nund >0<")));
}

// While a run's question or notice waits for the user, or while the run lets events through,
// another window (the pick list) opens and closes the candidate table through its shared slot:
// the run goes on with its own table.
TEST_F(Runs, TheQuestionsKeepTheirTableWhileThePickListReopensTheSlot)
{
    // The chain repair's question: none of the records has a time index yet, so the repair
    // writes one to each of them when the user agrees.
    const auto satzfolge = [] {
        const tables::FolgenErgebnis r = tables::FOLGENUMMER(testsupport::context(), nullptr, true);
        return r.geschrieben && !r.korrekturen.isEmpty();
    };
    // One run together with the moment at which the slot is reopened and the state the table must
    // have afterwards. An empty caption goes with inEvents, for runs that are disturbed while they
    // let events through and not at a particular box.
    const struct Case {
        const char* caption; // of the box during which the slot is reopened
        bool inEvents;       // also in the passes of events the run lets through
        // "Ja" to the run's own questions, "Nein" to the chain repair's and the corrections'
        std::deque<ui::Reply> replies;
        std::function<bool()> run;
        QStringList bleiben;             // the records left
        bool zeitindex = false;          // every record left carries a time index afterwards
        std::deque<QString> ordner = {}; // the folders the run's folder choosers are given
        bool bestanden = false;          // the first record passed and carries a time index
    } cases[] = {
        {"Prüflings-Doubletten",
         false,
         {ui::Reply::Yes, ui::Reply::No},
         [] { return doppelteLoeschen(testsupport::context(), nullptr); },
         {"001", "003"}},
        {"Zeiträume",
         false,
         {ui::Reply::Yes, ui::Reply::No},
         [this] {
             return zeitraeumeLoeschen(testsupport::context(), nullptr,
                                       {2019, false, false, false, ""}, abbruch);
         },
         {"002", "003"}},
        {"",
         true,
         {ui::Reply::No, ui::Reply::No},
         [this] {
             return protokollOhneErgebnis(testsupport::context(), nullptr,
                                          {2024, false, false, false, ""}, {}, abbruch);
         },
         {"001", "002", "003"}},
        {"",
         true,
         {ui::Reply::No, ui::Reply::No},
         [this] {
             // This run returns a structure and not a success flag, so having checked at least one
             // candidate counts as success.
             PlausOptionen o;
             o.jahr = 2024;
             const PlausLauf l = plausibilitaet(testsupport::context(), nullptr, o, abbruch);
             QFile::remove(l.protokoll);
             return l.geprueft > 0;
         },
         {"001", "002", "003"}},
        // The chain repair alone, as the windows call it, and at the end of the re-index.
        {"Satzfolge korrigieren", false, {ui::Reply::Yes}, satzfolge, {"001", "002", "003"}, true},
        {"Satzfolge korrigieren",
         false,
         {ui::Reply::Yes},
         [] {
             return tables::REINDEX(testsupport::context(), nullptr, false,
                                    QStringLiteral("PRUEFUNG"));
         },
         {"001", "002", "003"},
         true},
        // The move-out: the passed record leaves, the others stay.
        {"",
         true,
         {ui::Reply::Yes},
         [this] {
             // The folder chooser is answered with the Export folder, which the loop below creates
             // before the run starts.
             return auslagern(testsupport::context(), groups, nullptr,
                              {2019, false, false, false, ""}, abbruch);
         },
         {"002", "003"},
         false,
         {root.path() + QStringLiteral("/Export")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        Satz erster{{"AVNR", "1234"}};
        // Only the move-out needs a passed record of the chosen period; in the other cases the
        // first record stays without results and without a time index.
        if (c.bestanden)
            erster.insert({{"OK", "T"}, {"JAHR_G", "2019SO"}, {"TINDEX", "T-1"}});
        QDir().mkpath(root.path() + QStringLiteral("/Export"));
        makeCandidates({
            kandidat("2019SO", "001", erster),
            // a duplicate of the first only where the case deletes duplicates
            kandidat("2024SO", "002", {{"AVNR", &c == cases ? "1234" : "4321"}}),
            kandidat("2024SO", "003", {{"AVNR", "5678"}}),
        });
        // Declared outside the block so the result can be checked after pickList is gone and the
        // table is read back.
        bool ok = false;
        {
            // Wraps the fixture's ui for the length of the block only. It has its own replies and
            // folder paths, so those of ui are not used here.
            testsupport::SlotReopeningUi pickList(QString::fromUtf8(c.caption), ui.get());
            pickList.replies = c.replies;
            pickList.paths = c.ordner;
            pickList.inEvents = c.inEvents;
            ok = c.run();
            // Without at least one reopening the case would pass without having tested anything.
            EXPECT_GE(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
        }
        EXPECT_TRUE(ok) << ui->log().join("\n").toStdString();
        EXPECT_EQ(column("PNR"), c.bleiben);
        if (c.zeitindex) {
            for (const QString& t : column("TINDEX")) {
                // The index written by the repair has four parts joined by underscores, so three
                // of them show that the record received one.
                EXPECT_EQ(t.count(QLatin1Char('_')), 3) << t.toStdString();
            }
        }
    }
}

// Each folder is asked about separately and a failure with one does not stop the others: 2017SO
// resists, 2018SO goes, and 2018WI stays because its question is answered with No.
TEST_F(Runs, PeriodDeletionFolderFailureAndNoAnswer)
{
    makeCandidates({kandidat("2024SO", "001")});
    for (const char* d : {"2017SO", "2018SO", "2018WI"})
        QDir().mkpath(dp + d + "/sub");
    QFile(dp + "2017SO/sub/x").open(QIODevice::WriteOnly);
    // A folder that cannot be emptied (not enforceable for root, who may remove anything).
    const bool blocked = ::geteuid() != 0;
    // Removing a file needs write permission on its directory, so x stays in place and with it sub
    // and 2017SO.
    QFile::setPermissions(dp + "2017SO/sub", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The first Yes starts the run, the other three replies go to 2017SO, 2018SO and 2018WI in
    // that order.
    ui->replies = {ui::Reply::Yes, ui::Reply::Yes, ui::Reply::Yes, ui::Reply::No};
    zeitraeumeLoeschen(testsupport::context(), nullptr, {2019, false, false, false, ""}, abbruch);
    // Write permission is given back before any check, so that the directory can be removed later.
    QFile::setPermissions(dp + "2017SO/sub",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ui->shown(QStringLiteral("Zeiträume"),
                        QStringLiteral("konnte nicht vollständig entfernt werden")),
              blocked);
    EXPECT_EQ(QDir(dp + "2017SO").exists(), blocked);
    EXPECT_FALSE(QDir(dp + "2018SO").exists());
    EXPECT_TRUE(QDir(dp + "2018WI").exists()); // answered No
    // Only folders that are really gone are counted: 2018SO alone if 2017SO was blocked, both of
    // them when running as root.
    EXPECT_TRUE(ui->shown(QStringLiteral("Zeiträume"),
                          blocked ? QStringLiteral("Es wurden >1< Zeitraumordner")
                                  : QStringLiteral("Es wurden >2< Zeitraumordner")));
    EXPECT_EQ(column("PNR"), QStringList({"001"}));
}

} // namespace

namespace
{

// Reads a file of the source tree as UTF-8. If it cannot be opened the result is empty, and the
// match on it then fails in the test.
QString quelle(const char* datei)
{
    QFile f(QStringLiteral(EDK_SOURCE_DIR "/") + QLatin1String(datei));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The button that lists the candidates with uncalculated results recalculates nothing (the run
// above changes no byte of the table): its help entry, under the button's own label, and its tool
// tip say what it does, a protocol, and where the results are computed.
TEST(ToolsHelp, TheRecalculationButtonIsDescribedAsTheProtocolItWrites)
{
    const QString form = quelle("resources/forms/TOOL_WND.ui");
    // Captures the first string after the button's name as the label and the first one after the
    // following toolTip as the tip. The dot has to match line breaks because these elements lie on
    // separate lines, and the short matches stop at the nearest one.
    const QRegularExpression knopf(QStringLiteral("name=\"PSHERGEBNISSE\">.*?<string>([^<]*)</"
                                                  "string>.*?toolTip.*?<string>([^<]*)</string>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch k = knopf.match(form);
    ASSERT_TRUE(k.hasMatch());
    const QString label = k.captured(1), tooltip = k.captured(2);
    EXPECT_TRUE(tooltip.contains(QStringLiteral("Protokoll"))) << tooltip.toStdString();
    EXPECT_FALSE(tooltip.startsWith(QStringLiteral("berechnet"))) << tooltip.toStdString();

    const QString hilfe = quelle("resources/help/Tools.html");
    // The label is escaped so that characters with a meaning in expressions are taken literally.
    // Both files are compared as raw text, so an entity in the label must be spelled the same in
    // both, and the help entry may contain no nested tags or it will not match.
    const QRegularExpression eintrag(QStringLiteral("<dt>") + QRegularExpression::escape(label) +
                                     QStringLiteral("</dt>\\s*<dd>([^<]*)</dd>"));
    const QRegularExpressionMatch e = eintrag.match(hilfe);
    ASSERT_TRUE(e.hasMatch()) << "no help entry under the button's label " << label.toStdString();
    const QString text = e.captured(1);
    EXPECT_TRUE(text.contains(QStringLiteral("ändert keinen Satz"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Protokoll"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("rechnet die Ergebnisse neu"))) << text.toStdString();
}

} // namespace
