// The ODAV result export: the file and protocol of a Teil-1 run byte for byte against
// hand-written files, a Teil-2 line read back with python's csv module, the contract-number
// variants, the examination days, and the window's list and controls offscreen.
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "escape_fixture.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/escape_odav/Window_OUT_ODAV.h"
#include "support/bestandene_teile.h"
#include "support/run_context.h"
#include "ui_OUT_ODAV_WND.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace edk;
using namespace edk::escape;

namespace
{

// The trailing slash is part of the value, because file names are appended to it directly.
const QString kFix = QStringLiteral(EDK_FIXTURES "/escape/");

// Every test of this fixture starts with the clock fixed at 15:30:12 on 11 December 2024 and a
// table for 2024SO. The fixed second matters because file and protocol names carry it, as in
// 20241211_153012.
class EscapeOdav : public escapetest::EscapeTest
{
  protected:
    void SetUp() override
    {
        EscapeTest::SetUp();
        // make_unique would build the new clock before the assignment destroys the old one.
        // Resetting first keeps two ScopedJetzt objects from existing at the same time.
        now.reset();
        now = std::make_unique<ScopedJetzt>(QDateTime(QDate(2024, 12, 11), QTime(15, 30, 12)));
        makeTable(table(QStringLiteral("2024SO")), standardRecords());
    }
    // Builds a record that the Teil-1 selection for 2024SO accepts. Entries in mehr are applied
    // last, so they can add fields or replace a default such as JAHR or VERSION.
    static groupstest::Fields kandidat(const char* pnr, const QString& name, const char* avnr,
                                       groupstest::Fields mehr = {})
    {
        groupstest::Fields f{{"PNR", pnr},       {"NAME", name},        {"AVNR", avnr},
                             {"JAHR", "2024SO"}, {"VERSION", "VO2021"}, {"BERUF", "1"}};
        for (const auto& [k, v] : mehr)
            f[k] = v;
        return f;
    }
};

TEST(EscapeOdavRules, ContractNumbersDaysAndNames)
{
    // With avnr and zerlegen set, the trimmed number is cut into l1 and l2 characters joined by a
    // hyphen: 3 and 4 turn 123456789 into 123-4567, and the remaining 89 is dropped. A number
    // shorter than l1 + l2, here 5 against 7, stays whole and raises the kurz flag.
    OdavAuftrag a;
    a.avnr = true;
    a.zerlegen = true;
    a.l1 = 3;
    a.l2 = 4;
    bool kurz = false;
    EXPECT_EQ(odavVtnr(a, " 123456789 ", "", {}, &kurz), "123-4567");
    EXPECT_FALSE(kurz);
    EXPECT_EQ(odavVtnr(a, "12345", "", {}, &kurz), "12345");
    EXPECT_TRUE(kurz);
    // Two zero lengths leave two empty parts, so only the hyphen remains and nothing of the number
    // itself.
    a.l1 = a.l2 = 0;
    EXPECT_EQ(odavVtnr(a, "12345", "", {}), "-");
    // Without splitting, the number is only trimmed; a suffix such as _1 stays.
    a.zerlegen = false;
    EXPECT_EQ(odavVtnr(a, " 12345_1 ", "", {}), "12345_1");
    // Without avnr the number is built from the third and fourth arguments and is 16 characters
    // wide: seven for the company number, eight for the birth date as ddMMyyyy, then a 0. A short
    // company number is padded with blanks, a missing one becomes seven zeros, a longer one is
    // cut, and a missing date becomes eight blanks.
    a.avnr = false;
    EXPECT_EQ(odavVtnr(a, "", "12345", QDate(2004, 3, 5)), "12345  050320040");
    EXPECT_EQ(odavVtnr(a, "", "", QDate(2004, 3, 5)), "0000000050320040");
    EXPECT_EQ(odavVtnr(a, "", "123456789", {}), "1234567        0");

    // The year is the one in which the period begins, so a winter day falls in January of the next
    // year: winter 2024 gives 6 January 2025. In both winter cases it is the first Monday after
    // New Year's Day. The summer day is no fixed date: a Thursday in 2024, Mondays in 2025 and
    // 2026.
    const std::tuple<int, bool, QDate> tage[] = {{2024, false, QDate(2024, 5, 30)},
                                                 {2024, true, QDate(2025, 1, 6)},
                                                 {2023, true, QDate(2024, 1, 8)},
                                                 {2025, false, QDate(2025, 6, 2)},
                                                 {2026, false, QDate(2026, 6, 1)}};
    for (const auto& [jahr, winter, tag] : tage)
        EXPECT_EQ(pruefungstag(jahr, winter), tag) << jahr;
    // 7 April 2023 was a Friday, so 5 fits a week counted from Monday as 1.
    EXPECT_EQ(WOCHEDIN(CTOD("07.04.2023")), 5);
    // The period text is read without regard to case and gives the same day as pruefungstag(2023,
    // true). An empty text or a year that is not a number gives a null date.
    EXPECT_EQ(teil1Pruefungstag("2023wi"), QDate(2024, 1, 8));
    EXPECT_EQ(teil1Pruefungstag(""), QDate());
    EXPECT_EQ(teil1Pruefungstag("20xxSO"), QDate());

    OdavAuftrag n;
    n.zeitraum = "2024SO";
    n.teil2 = true;
    // The group is trimmed before it goes into the name, so " 07 " becomes PG07.
    n.gruppe = " 07 ";
    EXPECT_EQ(odavDateiname(n, QDateTime(QDate(2024, 12, 11), QTime(15, 30, 12))),
              "Ergebnis_2024SO_Teil2PG07_20241211_153012.TXT");
    // A group of path characters must not reach the file name; the whole PG part is left out then.
    n.gruppe = "../";
    EXPECT_EQ(odavDateiname(n, QDateTime(QDate(2024, 12, 11), QTime(15, 30, 12))),
              "Ergebnis_2024SO_Teil2_20241211_153012.TXT");
    // The separator and line ends inside a value would break the record apart. Each such character
    // becomes one blank, so CR LF gives two and the length stays the same.
    EXPECT_EQ(odavWert("a|b\r\nc"), "a b  c");
}

TEST_F(EscapeOdav, Teil1FileAndProtocolByteForByte)
{
    // Seven records, of which 01, 02 and 06 give a line. The others each have one reason to be
    // passed over: deleted, the older VERSION, ZU1 and ZU2 set, or no points. PP100 fits PP out of
    // 30 where both are given: 24 is 80, 15 is 50.
    stored({kandidat("01", "Mustermann-Beispiel, Erika Maria", "123456789",
                     {{"GEBDATUM", "20040305"}, {"PP", "22,5"}}),
            kandidat("02", "Elektrowski, Jan", "12345", {{"PP", "24"}, {"PP100", "80"}}),
            kandidat("09", "Weg, Willi", "999", {{"PP", "30"}}), // deleted
            kandidat("03", "Alt, Otto", "111", {{"VERSION", "VO2008"}, {"PP", "20"}}),
            kandidat("04", "Zu, Zora", "222", {{"ZU1", "T"}, {"ZU2", "T"}, {"PP", "20"}}),
            kandidat("05", "Leer, Lea", "333"),
            kandidat("06", "Pipe|Name, X", "987654321", {{"PP", "15"}, {"PP100", "50"}})},
           3);
    OdavAuftrag a;
    a.zeitraum = "2024SO";
    a.pruefdatum = QDate(2024, 5, 30);
    a.avnr = true;
    a.zerlegen = true;
    a.l1 = 3;
    a.l2 = 4;
    // The list holds record numbers in storage order, not examination numbers: entry 3 is the
    // candidate with PNR 09.
    a.liste = {1, 2, 3, 4, 5, 6, 7};
    // The answer to the question the run asks is queued beforehand, once for each ODAVLAUF call.
    ui->replies.push_back(ui::Reply::No);
    const OdavErgebnis e = ODAVLAUF(testsupport::context(), nullptr, a);
    EXPECT_EQ(e.geschrieben, 3);
    EXPECT_FALSE(e.abgebrochen);
    EXPECT_EQ(e.datei, ordner + "Ergebnis_2024SO_Teil1_20241211_153012.TXT");
    EXPECT_EQ(groupstest::readAll(e.datei),
              groupstest::readAll(kFix + "Ergebnis_2024SO_Teil1_20241211_153012.TXT"));
    EXPECT_EQ(groupstest::readAll(e.protokoll),
              groupstest::readAll(kFix + "Prot_ODAV_EXP_20241211_153012.TXT"));
    EXPECT_TRUE(ui->shown("Fertig", "Ergebnis_2024SO_Teil1_20241211_153012.TXT"));

    // The last entry passed over: the file ends with the line end of the line before.
    a.liste = {2, 6};
    ui->replies.push_back(ui::Reply::No);
    const OdavErgebnis e2 = ODAVLAUF(testsupport::context(), nullptr, a);
    EXPECT_TRUE(groupstest::readAll(e2.datei).endsWith("|3|\r\n"));
}

TEST_F(EscapeOdav, ZeroTeil1WeightGivesZeroPointsMarkedDoubtful)
{
    // WichtungT1 0 cannot turn the credited points into a result: 0, and the values are marked.
    stored({kandidat("01", "Null, Nina", "1",
                     {{"PP", "20"}, {"BETRNR", "12345"}, {"GEBDATUM", "20040305"}})});
    // The weight is put back at the end of the test. The checks in between are EXPECT, which carry
    // on after a failure; an ASSERT would return before the old value is restored.
    const double w = testsupport::context().settings().WichtungT1;
    testsupport::context().settings().WichtungT1 = 0;
    OdavAuftrag a;
    a.zeitraum = "2024SO";
    a.pruefdatum = QDate(2024, 5, 30);
    a.liste = {1};
    // DisplayNull decides only whether the seventh column shows 0 or stays empty; the other
    // columns are the same in both passes.
    for (const bool null : {false, true}) {
        testsupport::context().settings().DisplayNull = null;
        ui->replies.push_back(ui::Reply::No);
        const OdavErgebnis e = ODAVLAUF(testsupport::context(), nullptr, a);
        const QString zeile = QString::fromLatin1(groupstest::readAll(e.datei));
        // The order leaves avnr unset, so the contract number comes from BETRNR and GEBDATUM.
        // Being the last entry, the line ends without CR LF, which allows the comparison with the
        // whole file.
        EXPECT_EQ(zeile, QStringLiteral("NULL|NINA|05.03.2004|12345  050320040|30.05.2024| |") +
                             (null ? "0" : "") + "|0|0|0|0|0|0|2|| |")
            << null;
        EXPECT_TRUE(QString::fromLatin1(groupstest::readAll(e.protokoll))
                        .contains(QStringLiteral("Werte möglicherweise fehlerhaft")));
        // The names are built from the clock to the second, so moving it gives the second pass a
        // file and a protocol of its own.
        now.reset();
        now = std::make_unique<ScopedJetzt>(QDateTime(QDate(2024, 12, 11), QTime(15, 31, 0)));
    }
    testsupport::context().settings().WichtungT1 = w;
}

TEST_F(EscapeOdav, Teil2LineReadBackWithCsv)
{
    // Teil 1 belongs to 2023WI and Teil 2 to 2024SO. The Teil-2 list must therefore go by JAHR_G
    // and PGRP_G, not by JAHR.
    stored({kandidat("01", QStringLiteral("Groß, Jörg"), "55555_1",
                     {{"JAHR", "2023WI"},
                      {"JAHR_G", "2024SO"},
                      {"PGRP_G", "07"},
                      {"PP", "22,5"},
                      {"PP100", "75"},
                      {"PP_G", "60"},
                      {"GGW_G", QString(20, ' ') + "1"},
                      {"WH", "22"}})});
    testsupport::context().settings().DisplayNull = true;
    OdavAuftrag a;
    a.zeitraum = "2024SO";
    a.teil2 = true;
    a.gruppe = "07";
    a.pruefdatum = QDate(2024, 6, 3);
    std::vector<int> liste;
    ASSERT_TRUE(odavListe(testsupport::context(), a.zeitraum, true, "07", liste));
    ASSERT_EQ(liste, std::vector<int>{1});
    std::vector<int> keine;
    ASSERT_TRUE(odavListe(testsupport::context(), a.zeitraum, true, "7", keine)); // "7" is not "07"
    EXPECT_TRUE(keine.empty());
    a.liste = liste;
    ui->replies.push_back(ui::Reply::No);
    const OdavErgebnis e = ODAVLAUF(testsupport::context(), nullptr, a);
    EXPECT_EQ(QFileInfo(e.datei).fileName(), "Ergebnis_2024SO_Teil2PG07_20241211_153012.TXT");
    ASSERT_EQ(e.geschrieben, 1);
    QString out;
    // An independent reader checks the format. QUOTE_NONE makes quotation marks ordinary
    // characters, newline='' leaves the line ends to the csv module, and json.dumps escapes
    // non-ASCII letters, so the console's encoding cannot change the result.
    ASSERT_EQ(testsupport::runProgram(
                  "/usr/bin/python3",
                  {"-c",
                   "import csv,json,sys\n"
                   "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),"
                   "delimiter='|',quoting=csv.QUOTE_NONE))\n"
                   "print(json.dumps(rows))",
                   e.datei},
                  &out),
              0)
        << out.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 1);
    const QJsonArray c = rows[0].toArray();
    ASSERT_EQ(c.size(), 17);
    // The tables' upper case keeps "ß" and the name's length.
    EXPECT_TRUE(groupstest::readAll(e.datei).startsWith("GRO\xDF|J\xD6RG|"));
    // Column 3 is not the stored AVNR 55555_1: avnr is unset and both company number and birth
    // date are missing, which leaves seven zeros, eight blanks and a 0. Column 4 is the order's
    // own date, while column 16 is the Teil-1 day worked out from JAHR 2023WI.
    const std::pair<int, QString> spalten[] = {{0, QStringLiteral("GROß")},
                                               {1, QStringLiteral("JÖRG")},
                                               {3, "0000000        0"},
                                               {4, "03.06.2024"},
                                               {5, "3"},
                                               {6, "75,00"},
                                               {13, "5"},
                                               {14, "9"},
                                               {15, "4"},
                                               {16, "08.01.2024"}};
    for (const auto& [i, wert] : spalten)
        EXPECT_EQ(c[i].toString(), wert) << i;
    for (int i : {8, 10, 12}) // points of Teil 2 carry a decimal point
        EXPECT_FALSE(c[i].toString().contains(',')) << i;
    const QString log = QString::fromLatin1(groupstest::readAll(e.protokoll));
    // The line break in front of a label makes sure it stands at the start of a protocol line and
    // not somewhere inside another text.
    for (const char* teil : {"nur Prüfgruppe: 07", "\r\nKA |", "\r\n2: |", "\r\n4: |", "\r\nB2 |",
                             "\r\nT2 |", "\r\nGS |", "wurden bewertet 1"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(teil))) << teil;
}

TEST_F(EscapeOdav, WindowListsChosenCandidatesAndSetsTheDay)
{
    // Stored out of order on purpose, so that sorting by PNR shows as 2, 1, 3. Record 4 drops out
    // by its BERUF and record 5 by its period.
    stored({kandidat("02", "B, B", "2", {{"PGRP", "7"}}),
            kandidat("01", "A, A", "1", {{"PGRP", " 7"}}),
            kandidat("03", "C, C", "3", {{"PGRP", "07"}}),
            kandidat("04", "D, D", "4", {{"BERUF", "2"}}),
            kandidat("05", "E, E", "5", {{"JAHR", "2024WI"}})});
    // The clock must be set before the window is built, because the preset year, half-year and day
    // come from it: 2 May 2024 gives summer 2024.
    now.reset();
    now = std::make_unique<ScopedJetzt>(QDateTime(QDate(2024, 5, 2), QTime(10, 0)));
    OUT_ODAV_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    auto& f = w.form();
    EXPECT_EQ(f.DTP1->date(), QDate(2024, 1, 1));
    // The button shows the current half-year and, in brackets, the letter of the one a click
    // switches to.
    EXPECT_EQ(f.CHK3->text(), "SOMMER [W]");
    EXPECT_EQ(f.DTP2->date(), QDate(2024, 5, 2));      // today until the period changes
    EXPECT_EQ(w.liste(), (std::vector<int>{2, 1, 3})); // examination-number order
    EXPECT_EQ(f.TXT102->text(), "3");
    EXPECT_TRUE(f.PSHOK->isEnabled());
    // The window compares trimmed groups as text: 7 finds "7" and " 7" but not "07".
    f.SLE3->setText("7");
    EXPECT_EQ(w.liste(), (std::vector<int>{2, 1}));
    // The winter candidate has no group, so a filter left standing would hide record 5 after the
    // switch.
    f.SLE3->clear();
    f.CHK3->click();
    EXPECT_EQ(f.CHK3->text(), "WINTER [S]");
    EXPECT_EQ(f.DTP2->date(), QDate(2025, 1, 6));
    EXPECT_EQ(w.liste(), std::vector<int>{5});
    // No record here has a JAHR_G, so the Teil-2 list is empty, and an empty list locks the OK
    // button.
    f.CHK4->click();
    EXPECT_EQ(f.CHK4->text(), QStringLiteral("Gesellenprüfung Teil 2  [1]"));
    EXPECT_EQ(f.TXT102->text(), "0");
    EXPECT_FALSE(f.PSHOK->isEnabled());

    // Contract-number options: unticking CHK2 unticks CHK5 and closes the lengths.
    EXPECT_FALSE(f.CHK5->isEnabled());
    // The options open in steps: CHK2 frees CHK5, and only a ticked CHK5 frees the length field.
    f.CHK2->click();
    EXPECT_TRUE(f.CHK5->isEnabled());
    EXPECT_FALSE(f.SLE1->isEnabled());
    f.CHK5->click();
    EXPECT_TRUE(f.SLE1->isEnabled());
    f.SLE1->setText("3");
    // Closing the length field does not clear it, so the 3 typed before is still there.
    f.CHK2->click();
    EXPECT_FALSE(f.CHK5->isChecked());
    EXPECT_FALSE(f.SLE1->isEnabled());
    EXPECT_EQ(f.SLE1->text(), "3");

    w.PSHCANCEL();
    EXPECT_TRUE(w.abbruch().requested());
}

TEST_F(EscapeOdav, UnreachableFolderSendsThisFileToTheTempPath)
{
    stored({kandidat("01", "A, A", "1", {{"PP", "20"}})});
    // A plain file stands where the path needs a folder, so the export folder below it cannot be
    // created, whatever rights the test runs with.
    const QString blocker = root.path() + QStringLiteral("/datei");
    QFile b(blocker);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.close();
    testsupport::context().settings().ImExportPath = blocker + QStringLiteral("/unter/");
    OdavAuftrag a;
    a.zeitraum = "2024SO";
    a.liste = {1};
    ui->replies.push_back(ui::Reply::No);
    const OdavErgebnis e = ODAVLAUF(testsupport::context(), nullptr, a);
    EXPECT_TRUE(ui->shown("Pfadwechsel", QStringLiteral("Es wird zur Ausgabe der Datei auf den "
                                                        "Temporär-Pfad gewechselt.")));
    // This file only: the run's exchange folder stays for later runs and the other windows.
    EXPECT_EQ(testsupport::context().settings().ImExportPath, blocker + QStringLiteral("/unter/"));
    // absolutePath returns no trailing slash, while the temporary folder's path has one.
    EXPECT_EQ(QFileInfo(e.datei).absolutePath() + "/", testsupport::context().tempFolder());
    EXPECT_TRUE(ui->shown("Fertig", testsupport::context().tempFolder()));
    EXPECT_EQ(GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(), "ImExportPath",
                                false),
              "");
}

} // namespace

// A stored name or number with a control character never goes into the chamber's file: the
// candidate is named in the protocol with the field and the character's code.
TEST_F(EscapeOdav, AStoredControlCharacterIsNamedNotWritten)
{
    // The two records differ in what matters: one is clean, the other carries the character 0x01
    // at the end of its name. One bad field holds back that candidate's whole line, but the run
    // goes on for the others.
    stored(
        {kandidat("01", "Gut, Anna", "123456789", {{"PP", "22,5"}}),
         kandidat("02", QStringLiteral("Steuer, Stella") + QChar(0x01), "12345", {{"PP", "24"}})});
    OdavAuftrag a;
    a.zeitraum = "2024SO";
    a.pruefdatum = QDate(2024, 5, 30);
    a.liste = {1, 2};
    ui->replies.push_back(ui::Reply::No);
    const OdavErgebnis e = ODAVLAUF(testsupport::context(), nullptr, a);
    EXPECT_EQ(e.geschrieben, 1);
    EXPECT_FALSE(groupstest::readAll(e.datei).contains('\x01'));
    const QString protokoll = edk::fromAnsi(groupstest::readAll(e.protokoll));
    // The protocol must not carry the raw character either, so the name appears with [0x01] in its
    // place, both at the start of the entry and in the quoted value.
    EXPECT_TRUE(protokoll.contains("Steuer, Stella[0x01] | 12345 | *** keine Übergabe, Feld NAME: "
                                   "Steuerzeichen (Zeichen 0x01) im gespeicherten Wert >Steuer, "
                                   "Stella[0x01]<"))
        << protokoll.toStdString();
}

// A record whose Teil-2 results pass can hold OK set while Teil 1 has no result: the status
// column says passed ("J") only with a result of Teil 1, and only then are the grade and the
// points of the whole examination handed over (an earlier attempt's PP100 counts for nothing).
TEST_F(EscapeOdav, Teil2PassOnlyWithAResultOfTeil1)
{
    // A PP of "0" is a result, while an empty or blank PP is none. Cases 05 and 06 set the stored
    // flag against the stored results: passing results with OK F still give J, and OK T without
    // them gives N.
    const struct {
        const char *pnr, *pp, *bestanden;
        bool teile;     // the stored Teil-2 results of a pass
        const char* ok; // the stored flag
    } faelle[] = {{"01", "22,5", "J", true, "T"},
                  {"02", "0", "J", true, "T"},
                  {"03", "", "N", true, "T"},
                  {"04", "  ", "N", true, "T"},
                  // The flag against the results: they decide.
                  {"05", "22,5", "J", true, "F"},
                  {"06", "22,5", "N", false, "T"}};
    std::vector<groupstest::Fields> satz;
    for (const auto& f : faelle) {
        // The stored Teil-2 results of a pass: only Teil 1 decides the case.
        groupstest::Fields teile{{"JAHR_G", "2024SO"},
                                 {"PGRP_G", "07"},
                                 {"PP100", "75"},
                                 {"PP_G", "60"},
                                 {"GGW_G", QString(20, ' ') + "1"}};
        if (f.teile)
            testsupport::alsBestandenGespeichert(teile);
        // PP and OK are set after the helper has filled in the passing results, so the values of
        // the case win over whatever it stored there.
        teile["PP"] = QLatin1String(f.pp);
        teile["OK"] = QLatin1String(f.ok);
        // The part after the comma becomes the second column, so N01 to N06 identify the lines
        // when the output is checked.
        satz.push_back(
            kandidat(f.pnr, QStringLiteral("Kandidat, N") + QLatin1String(f.pnr), "55555", teile));
    }
    stored(satz);
    OdavAuftrag a;
    a.zeitraum = "2024SO";
    a.teil2 = true;
    a.pruefdatum = QDate(2024, 6, 3);
    // An empty group selects every group, so the records of group 07 are found without naming it.
    ASSERT_TRUE(odavListe(testsupport::context(), a.zeitraum, true, "", a.liste));
    ASSERT_EQ(a.liste.size(), std::size(faelle));
    ui->replies.push_back(ui::Reply::No);
    const OdavErgebnis e = ODAVLAUF(testsupport::context(), nullptr, a);
    ASSERT_EQ(e.geschrieben, static_cast<int>(std::size(faelle)))
        << ui->log().join("\n").toStdString()
        << QString::fromLatin1(groupstest::readAll(e.protokoll)).toStdString();
    QString out;
    // Prints one short line per candidate, such as N01=J|6|22.50: the given name, the status, then
    // the grade and the points without their padding.
    ASSERT_EQ(testsupport::runProgram(
                  "/usr/bin/python3",
                  {"-c",
                   "import csv,sys\n"
                   "for r in csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),"
                   "delimiter='|',quoting=csv.QUOTE_NONE):\n"
                   "    print(r[1] + '=' + r[14] + '|' + r[11].strip() + '|' + r[12].strip())",
                   e.datei},
                  &out),
              0)
        << out.toStdString();
    for (const auto& f : faelle) {
        const bool mitTeil1 = !QLatin1String(f.pp).trimmed().isEmpty();
        // Grade and points of the whole examination from the Teil-1 credit (75 % of 30).
        const QString gesamt = mitTeil1 ? QStringLiteral("6|22.50") : QStringLiteral("|");
        EXPECT_TRUE(out.contains(QStringLiteral("N%1=%2|%3").arg(f.pnr, f.bestanden, gesamt)))
            << f.pnr << "\n"
            << out.toStdString();
    }
}
