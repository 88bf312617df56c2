// The change of the AVNR without its window: the pair checks and the typed-number rules as
// tables, the prepared and the manual transfer read back with python3-dbfread and Perl
// XBase::Index, refused locks, a number typed twice, and task tables copied by their exact key
// in the folders of both periods.
#include "examdesk/support/candidates_fixture.h"
#include "examdesk/support/group_services_fake.h"
#include "support/slot_reopening_ui.h"

#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/support/stoer_engine.h"
#include "examdesk/tools/Window_AVNRDAT_Modell.h"
#include "support/run_context.h"

#include <QFile>

using namespace edk::tools;
using ui::Reply;

namespace
{

// Every row works on a fresh copy of the same old side, so one row's change cannot leak into the
// next. The pair check takes the new side as a changeable object: besides its verdict it can
// rewrite the Teil-1 period, which is why the table also holds the expected jahr.
TEST(AvnrChangeRules, PairChecks)
{
    // The reason is searched as a part of the text, so a row passes even when the check adds
    // further remarks. The refused flag is compared on its own for that reason.
    struct C {
        const char* what;
        std::function<void(AvnrSeite&)> change; // applied to a copy of the old side
        bool refused;
        const char* reason; // part of the reason text
        const char* jahr;   // the new side's Teil-1 period afterwards
    };
    // The matching pair still expects "Unterschiedlicher " in the reason although it is not
    // refused. A caller must therefore decide by verweigert and never by whether grund is empty.
    const C cases[] = {
        {"matching pair", [](AvnrSeite&) {}, false, "Unterschiedlicher ", "2024SO"},
        {"closed in Teil 1", [](AvnrSeite& n) { n.zu1 = true; }, true, "bereits gegen", "2024SO"},
        {"closed in Teil 2", [](AvnrSeite& n) { n.zu2 = true; }, true, "Wiederholersatz.",
         "2024SO"},
        {"same number", [](AvnrSeite& n) { n.avnr = "4711"; }, true,
         "-Die Ausbildungsvertragsnummer ist gleich- ", "2024SO"},
        {"other name", [](AvnrSeite& n) { n.name = "Muster, Eva"; }, true,
         "Unterschiedlicher -Name- ", "2024SO"},
        {"other area", [](AvnrSeite& n) { n.beruf = "unbekannt"; }, true, "-Berufs-Eintrag- ",
         "2024SO"},
        {"other period T1", [](AvnrSeite& n) { n.jahr = "2023WI"; }, true, "-Zeitraum T1- ",
         "2023WI"},
        {"other period T2", [](AvnrSeite& n) { n.jahrG = "2023WI"; }, true, "-Zeitraum T2- ",
         "2024SO"},
        {"placeholder T1", [](AvnrSeite& n) { n.jahr = "2000SO"; }, false,
         "-Zeitraum T1 aus vorherigem Satz übernommen- ", "2024SO"},
        {"placeholder T2 and other name",
         [](AvnrSeite& n) {
             // A placeholder period together with a real mismatch: the name refuses the pair, and
             // the expected text fixes the order of the remarks, the name before the period taken
             // over from the old record.
             n.jahrG = "2000SO";
             n.name = "X";
         },
         true, "-Name- -Zeitraum T2 aus vorherigem Satz übernommen- ", "2024SO"},
    };
    AvnrSeite alt;
    alt.name = "Muster, Max";
    alt.avnr = "4711";
    alt.beruf = "Area";
    alt.jahr = "2024SO";
    alt.jahrG = "2025WI";
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        AvnrSeite neu = alt;
        // A plain copy would carry 4711 on both sides and be refused as the same number, so the
        // new side gets its own number first. The "same number" row sets it back to 4711 in its
        // change.
        neu.avnr = "A815";
        c.change(neu);
        const PaarPruefung p = paarPruefen(alt, neu);
        EXPECT_EQ(p.verweigert, c.refused);
        EXPECT_TRUE(p.grund.contains(QString::fromUtf8(c.reason))) << p.grund.toStdString();
        // Only the placeholder is replaced: 2000SO becomes the old side's 2024SO, while a real
        // other period such as 2023WI stays as it was and leads to the refusal.
        EXPECT_EQ(neu.jahr, QString(c.jahr));
    }
    // A closed record with the same number: the name checks are not made.
    AvnrSeite neu = alt;
    // The number is still 4711 here and the name differs too, so this new side breaks three rules
    // at once. The missing "-Name-" shows that the closed state is settled before the two sides
    // are compared.
    neu.zu1 = true;
    neu.name = "X";
    EXPECT_FALSE(paarPruefen(alt, neu).grund.contains("-Name-"));
}

TEST(AvnrChangeRules, TypedNumberRules)
{
    // Blanks and tabs at the ends do not count: " 12 " is four characters long but only two
    // remain, too few, while "\t1234" leaves four and passes. A blank inside is refused, and so
    // are both kinds of slash, even where the length would do, as in "..\x1"; a single dot as in
    // "12.345" is allowed.
    const std::pair<const char*, bool> cases[] = {
        {"A815", true},   {"  A815  ", true}, {"123", false},   {" 12 ", false},
        {"12 34", false}, {"12.345", true},   {"../x", false},  {"..\\x1", false},
        {"ab/cd", false}, {"", false},        {"\t1234", true},
    };
    // The rule answers with an error text, so an empty result means that the number is accepted.
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(avnrEingabeFehler(text).isEmpty(), ok) << text;
}

TEST(AvnrChangeRules, ClosingNote)
{
    // With no part taken over and no table copied the note still starts with four line breaks: the
    // lines for the parts and the tables stay empty instead of being dropped.
    EXPECT_EQ(abschlussText(false, false, 0),
              "\r\n\r\n\r\n\r\nBitte berechnen Sie vorsorglich im Teil 1- und Teil 2-Dialog des "
              "neuen Datensatzes die Werte neu, da möglicherweise andere Wichtungen greifen.");
    const QStringList lines = abschlussText(true, false, 3).split("\r\n");
    // Five lines whatever was done: Teil 1, Teil 2, the table count, a blank line and the closing
    // request. The later checks index into the list, so a wrong count has to stop the test here.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("Die Teil 1-Daten"));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], "Es wurden 3 Tabellen mit vorheriger- zu neuer AV-Nummer kopiert.");
}

class AvnrChangeTables : public candtest::CandidatesTest
{
  protected:
    // Stands in for the group services when task tables are searched and copied; the record
    // transfers below do not use it.
    edk::groupstest::FakeGroupServices groups;
    // 1: the old record with points of both parts; 2: a prepared record without points;
    // 3: a prepared record with points of its own; 4: another candidate.
    void SetUp() override
    {
        CandidatesTest::SetUp();
        // The two parts carry different values for the same kind of field, such as P1 55 and P1_G
        // 44, so a value copied into the wrong part shows up.
        const candtest::Fields old = {{"NAME", "Muster, Max"},
                                      {"AVNR", "4711"},
                                      {"BERUF", "1"},
                                      {"JAHR", "2024SO"},
                                      {"JAHR_G", "2025WI"},
                                      {"PNR", "17"},
                                      {"PGRP", "3"},
                                      {"P1", "55"},
                                      {"G1", "12"},
                                      {"GGW", "80"},
                                      {"PP", "88"},
                                      {"PNR_G", "21"},
                                      {"P1_G", "44"},
                                      {"GGW_G", "70"},
                                      {"PP_G", "66"},
                                      {"PERSNR", "F4711_000"},
                                      {"TINDEX", "20240101_101010_000001_00"},
                                      {"WH", "1"},
                                      {"DATUM", "20240502"}};
        // PERSNR and PNR_G differ from the old record on purpose (C0815 against F4711_000, 9
        // against 21): an overwrite of fields that should stay would otherwise go unnoticed.
        candtest::Fields prepared = {
            {"NAME", "Muster, Max"}, {"AVNR", "A815"},    {"BERUF", "1"}, {"JAHR", "2024SO"},
            {"JAHR_G", "2025WI"},    {"PERSNR", "C0815"}, {"PNR_G", "9"}};
        candtest::Fields filled = prepared;
        filled["AVNR"] = "B900";
        filled["GGW"] = "10";
        add("PRUEFUNG", {old,
                         prepared,
                         filled,
                         {{"NAME", "Other, Ann"}, {"AVNR", "5000"}, {"JAHR", "2024SO"}}});
    }
    // Record numbers count from 1 as in the table, the array from 0: record 2 is element 1.
    QString field(int recno, const char* name) { return val(records(), recno - 1, name); }
    QJsonObject rec(int recno) { return records().at(recno - 1).toObject(); }
};

TEST_F(AvnrChangeTables, SidesAreReadAsShown)
{
    ASSERT_TRUE(tables::OPENDB(testsupport::context(), "PRUEFUNG"));
    const AvnrSeite s =
        leseSeite(testsupport::context(), *testsupport::context().runTables().SERVER_PRUEFUNG, 1);
    const AvnrSeite other =
        leseSeite(testsupport::context(), *testsupport::context().runTables().SERVER_PRUEFUNG, 4);
    EXPECT_TRUE(testsupport::context().runTables().SERVER_PRUEFUNG->close());
    EXPECT_EQ(s.name, "Muster, Max");
    EXPECT_EQ(s.avnr, "4711");
    // The BERUF code counts from 1, so code "1" is the first entry of the list, at index 0.
    EXPECT_EQ(s.beruf, testsupport::context().runTables().BERUFSLISTE.at(0));
    EXPECT_TRUE(s.teil1 && s.teil2 && s.wiederholer);
    EXPECT_EQ(other.beruf, "unbekannt"); // empty BERUF code
    EXPECT_FALSE(other.teil1 || other.teil2);
}

TEST_F(AvnrChangeTables, PreparedRecordTakesOnlyTheChosenPart)
{
    // Taken before the transfer, because the fields outside Teil 1 are compared with the record's
    // own earlier state and not with the old record.
    const QJsonObject before = rec(2);
    // Old record 1, new record 2, not manual, so the typed number stays empty; the last two flags
    // choose Teil 1 and leave out Teil 2.
    const UebernahmeErgebnis r =
        uebernehmen(testsupport::context(), nullptr, 1, 2, false, {}, true, false);
    EXPECT_TRUE(r.geoeffnet && r.fertig && r.teil1 && !r.teil2);
    // The result hands back PERSNR and TINDEX of the old record, although the new record keeps its
    // own PERSNR C0815.
    EXPECT_EQ(r.persnr.trimmed(), "F4711_000");
    EXPECT_EQ(r.tindex.trimmed(), "20240101_101010_000001_00");
    const QJsonObject oldRec = rec(1), now = rec(2);
    const QStringList part1 = {"JAHR", "PNR", "PGRP", "P1", "P2",  "P3", "G1",
                               "G2",   "G3",  "G4",   "G5", "GGW", "PP"};
    // Walks over the whole record, so a field newly added to the table counts as untouched until
    // it is put into the Teil-1 list.
    for (const QString& f : now.keys()) {
        SCOPED_TRACE(f.toStdString());
        if (part1.contains(f))
            EXPECT_EQ(now[f], oldRec[f]);
        else if (f == "VRECNO")
            EXPECT_EQ(now[f].toInt(), 1);
        else
            EXPECT_EQ(now[f], before[f]); // PERSNR, TINDEX, WH and Teil 2 untouched
    }
    // Both closing marks are set on the old record although only Teil 1 was taken over.
    EXPECT_EQ(field(1, "ZU1"), "true");
    EXPECT_EQ(field(1, "ZU2"), "true");
    expectIndexesMatch();
}

TEST_F(AvnrChangeTables, PreparedRecordWithoutPartsKeepsTheOldRecordOpen)
{
    // With neither part chosen the link to record 1 is still written, but the points of record 3
    // stay (GGW 10, not the old 80) and the old record is not closed.
    const UebernahmeErgebnis r =
        uebernehmen(testsupport::context(), nullptr, 1, 3, false, {}, false, false);
    EXPECT_TRUE(r.fertig);
    EXPECT_EQ(field(3, "VRECNO"), "1");
    EXPECT_EQ(field(3, "GGW"), "10");
    EXPECT_NE(field(1, "ZU1"), "true");
}

TEST_F(AvnrChangeTables, ManualCopyIsExactApartFromNumberLinkAndClosing)
{
    // The copy is compared with the old record as it was before the run, since the run itself sets
    // ZU1 and ZU2 there.
    const QJsonObject oldBefore = rec(1);
    // A manual transfer has no prepared target, so the new record number is 0; the blanks around
    // the typed number must not reach the table.
    const UebernahmeErgebnis r =
        uebernehmen(testsupport::context(), nullptr, 1, 0, true, "  12.345 ", true, false);
    ASSERT_TRUE(r.fertig);
    // Four records existed, so the appended copy is number 5.
    EXPECT_EQ(r.neuerSatz, 5u);
    EXPECT_FALSE(r.teil1 || r.teil2); // the closing note names no part
    const QJsonObject copy = rec(5);
    for (const QString& f : copy.keys()) {
        SCOPED_TRACE(f.toStdString());
        if (f == "AVNR")
            EXPECT_EQ(copy[f].toString().trimmed(), "12.345");
        else if (f == "VRECNO")
            EXPECT_EQ(copy[f].toInt(), 1);
        else if (f == "ZU1" || f == "ZU2")
            EXPECT_EQ(copy[f].toBool(), false);
        else if (copy[f].isBool() || oldBefore[f].isBool()) // an empty logical reads as false
            EXPECT_EQ(copy[f].toBool(), oldBefore[f].toBool());
        else
            EXPECT_EQ(copy[f], oldBefore[f]);
    }
    EXPECT_EQ(field(1, "ZU1"), "true");
    EXPECT_EQ(field(1, "ZU2"), "true");
    EXPECT_EQ(field(1, "AVNR"), "4711");
    expectIndexesMatch();
    // The appended record must also be found by its new number through the index: the key 12.345
    // pointing to record 5.
    EXPECT_TRUE(indexKeys("INAVNR").contains("12.345#5"));
}

TEST_F(AvnrChangeTables, ManualNumberThatExistsWritesNothing)
{
    // "A815 " with its trailing blank must still be recognised as the number of record 2, so the
    // comparison works on the trimmed text.
    for (const char* taken : {"5000", "A815 "}) {
        SCOPED_TRACE(taken);
        const UebernahmeErgebnis r =
            uebernehmen(testsupport::context(), nullptr, 1, 0, true, taken, true, true);
        EXPECT_TRUE(r.vorhanden);
        EXPECT_FALSE(r.fertig);
        EXPECT_EQ(records().size(), 4);
        EXPECT_NE(field(1, "ZU1"), "true");
    }
    // A number against the rule writes nothing.
    EXPECT_FALSE(
        uebernehmen(testsupport::context(), nullptr, 1, 0, true, "../x", true, true).geoeffnet);
    EXPECT_EQ(records().size(), 4);
    // The same number typed twice: the second run is refused.
    EXPECT_TRUE(
        uebernehmen(testsupport::context(), nullptr, 1, 0, true, "7777", true, true).fertig);
    EXPECT_TRUE(
        uebernehmen(testsupport::context(), nullptr, 1, 0, true, "7777", true, true).vorhanden);
    EXPECT_EQ(records().size(), 5);
    expectIndexesMatch();
}

TEST_F(AvnrChangeTables, RefusedLocksTurnIntoFailure)
{
    // A second shared handle plays the other workstation; its locks stand in the way of those the
    // transfer asks for.
    std::unique_ptr<tables::Db> other =
        testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    // The prepared path: the Teil-1 write to record 2 is refused.
    ASSERT_TRUE(other && other->goTo(2) && other->lockRecord());
    // No to the question whether to try again gives the lock up, so the run ends instead of asking
    // on.
    ui->replies = {Reply::No, Reply::No, Reply::No};
    UebernahmeErgebnis r =
        uebernehmen(testsupport::context(), nullptr, 1, 2, false, {}, true, true);
    EXPECT_FALSE(r.fertig);
    // The old record's GGW is 80; an empty field shows that no Teil-1 points reached the locked
    // record.
    EXPECT_EQ(field(2, "GGW"), "");
    // The record lock has to go before the same handle asks for the lock on the whole file in the
    // second half.
    EXPECT_TRUE(other->unlockAll());
    // The manual path: the file lock is refused; nothing is appended.
    ASSERT_TRUE(other->lockFile());
    ui->replies = {Reply::No};
    r = uebernehmen(testsupport::context(), nullptr, 1, 0, true, "9999", true, true);
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    EXPECT_FALSE(r.fertig);
    EXPECT_EQ(records().size(), 4);
    EXPECT_NE(field(1, "ZU1"), "true");
}

// Another workstation holds the file while the manual copy waits for its lock; while the
// question to try again is up, another window (the pick list) opens and closes the candidate
// table through its shared slot: the copy goes on with its own table once the lock is free.
TEST_F(AvnrChangeTables, TheLockQuestionKeepsItsTableWhileThePickListReopensTheSlot)
{
    importstest::StoerEngine stoer(testsupport::context().engine());
    stoer.s.locks = 11; // the first try and ten more: then the question
    testsupport::context().setEngine(&stoer);
    UebernahmeErgebnis r;
    {
        // This window layer lives only for the run: while the lock question is up it reopens the
        // shared slot, then the Yes lets the twelfth try succeed, as eleven are set to fail.
        testsupport::SlotReopeningUi pickList(QStringLiteral("Datei-Verriegelung"), ui.get());
        pickList.replies = {Reply::Yes};
        r = uebernehmen(testsupport::context(), nullptr, 1, 0, true, "12.345", true, false);
        // Without this count the test could pass although the slot was never reopened, and would
        // then prove nothing about the copy keeping its own table.
        EXPECT_EQ(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
    }
    // The engine is set back before the first ASSERT, which leaves the function on failure: the
    // context must not keep a pointer to the local stoer.
    testsupport::context().setEngine(nullptr);
    ASSERT_TRUE(r.fertig);
    EXPECT_EQ(r.neuerSatz, 5u);
    EXPECT_EQ(field(5, "AVNR"), "12.345");
    EXPECT_EQ(field(1, "ZU1"), "true");
    expectIndexesMatch();
}

TEST_F(AvnrChangeTables, AFailedLinkWriteCopiesAndClosesNothing)
{
    struct C {
        const char* what;
        bool manuell;
        uint32_t neu;
    } const cases[] = {{"prepared record", false, 2}, {"manual copy", true, 0}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, as the run before it may have changed the number of records.
        const QJsonArray before = records();
        importstest::StoerEngine stoer(testsupport::context().engine());
        stoer.s.feld = "VRECNO";
        testsupport::context().setEngine(&stoer);
        const UebernahmeErgebnis r =
            uebernehmen(testsupport::context(), nullptr, 1, c.neu, c.manuell, "8888", true, true);
        testsupport::context().setEngine(nullptr);
        // The run got as far as opening the table and failed afterwards, which tells this case
        // from a refused number, where geoeffnet is false.
        EXPECT_TRUE(r.geoeffnet);
        EXPECT_FALSE(r.fertig);
        EXPECT_FALSE(r.teil1 || r.teil2);
        // no part copied, the old record still open: the table as before
        const QJsonArray after = records();
        // A manual copy may leave an appended record behind when its link cannot be written, so
        // the table may grow; only the records that were there before must be unchanged.
        ASSERT_GE(after.size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            EXPECT_EQ(after.at(i), before.at(i)) << i + 1;
        EXPECT_NE(field(1, "ZU1"), "true");
    }
}

TEST_F(AvnrChangeTables, TaskTablesAreCopiedByTheirExactKeyInBothPeriods)
{
    using edk::groups::tabellenDateiname;
    using edk::groups::tabellenOrdner;
    using edk::groups::TABELLENSCHLUESSEL;
    const auto write = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("T;x\r\n");
    };
    // The key is built from name and number together; a file belongs to the candidate only if both
    // agree.
    const QString key = TABELLENSCHLUESSEL("Muster, Max", "12.345");
    // The folder uses the short form of the period: 2024SO from Teil 1 is 24SO here, and 2025WI
    // from Teil 2 is 25WI below.
    const QString t1 = tabellenOrdner(testsupport::context(), "24SO") +
                       tabellenDateiname(testsupport::context(), "24SO", "GP1", "Plan", "1", key);
    const QString t2 = tabellenOrdner(testsupport::context(), "25WI") +
                       tabellenDateiname(testsupport::context(), "25WI", "GP2", "Bau", "2", key);
    // Not this candidate: another AVNR ending alike, another name.
    const QString near1 = tabellenOrdner(testsupport::context(), "24SO") +
                          tabellenDateiname(testsupport::context(), "24SO", "GP1", "Plan", "1",
                                            TABELLENSCHLUESSEL("Muster, Max", "112.345"));
    // Here the number is equal and the name merely begins alike, which catches a search that
    // compares only the start of the name.
    const QString near2 = tabellenOrdner(testsupport::context(), "24SO") +
                          tabellenDateiname(testsupport::context(), "24SO", "GP1", "Plan", "1",
                                            TABELLENSCHLUESSEL("Muster, Maxi", "12.345"));
    for (const QString& p : {t1, t2, near1, near2})
        write(p);
    ASSERT_TRUE(key.contains(QLatin1Char('@')));

    AvnrSeite alt;
    alt.name = "Muster, Max";
    alt.avnr = "12.345";
    alt.jahr = "2024SO";
    alt.jahrG = "2025WI";
    // Four files exist but two belong to the candidate, one in each period's folder.
    EXPECT_EQ(TABELLENFIND(groups, alt).size(), 2);
    // The copy refuses a number with a path in it by itself and reports 0 copied files, so it does
    // not rely on the check made at typing.
    EXPECT_EQ(TABELLENCOPY(groups, alt, "../x"), 0);
    EXPECT_EQ(TABELLENCOPY(groups, alt, "A815"), 2);
    const QString newKey = TABELLENSCHLUESSEL("Muster, Max", "A815");
    for (const QString& p : {t1, t2}) {
        EXPECT_TRUE(QFileInfo::exists(p)); // the old file stays
        // The file name ends in the key and ".TAB"; cutting off the key's length plus those 4
        // characters leaves the front part, to which the new key is added.
        EXPECT_TRUE(QFileInfo::exists(p.left(p.size() - key.size() - 4) + newKey + ".TAB"));
    }
    // The three files written to 24SO and one copy. The second copy lies in 25WI, and a copied
    // neighbour would raise the count to 5 or more.
    EXPECT_EQ(QDir(tabellenOrdner(testsupport::context(), "24SO")).entryList(QDir::Files).size(),
              3 + 1);

    alt.avnr = "9999"; // no tables: nothing found, nothing copied
    EXPECT_EQ(TABELLENFIND(groups, alt).size(), 0);
    EXPECT_EQ(TABELLENCOPY(groups, alt, "A816"), 0);
}

} // namespace
