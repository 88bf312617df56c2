// The candidate list: filters, rows, sort keys, pick refusals, and the window's pick hand-over.
#include "examdesk/support/candidates_fixture.h"

#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Window_PRUEFER.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "support/bestandene_teile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace edk::candidates;

namespace
{

// Nine candidates shared by the tests below, each of which differs in what one filter or column
// looks at. The tests rely on the order in which they are added: 1001 is record 1, 1009 is record
// 9.
class CandidateList : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        // The arguments are AVNR, name, then period and exam number of Teil 1, then the same pair
        // for Teil 2.
        auto k = kandidat;
        std::vector<candtest::Fields> recs = {
            k("1001", "Adler, Anna", "2024SO", "12", "2025WI", "7"),
            k("1002", "Berg, Bernd", "2024WI", "3", "2025SO", "8"),
            k("1003", "Cramer, Carl", "2023SO", "1", "2024WI", "2"),
            k("1004", "Dorn, Dora", "2024SO", "4", "2025WI", "9"),
            k("1005", "Eck, Emil", "2024SO", "5", "2025WI", "10"),
            k("1006", "Fink, Fritz", "2024SO", "6", "2025WI", "11"),
            k("1007", "Gut, Gerd", "2024SO", "7", "2025WI", "12"),
            k("1008", "Hahn, Hugo", "2024SO", "8", "2025WI", "13"),
            k("1009", "Igel, Ida", "2024SO", "9", "2025WI", "14"),
        };
        // The blanks stand on different sides, so the group filter finds both records only if it
        // trims the stored value at both ends.
        recs[0]["PGRP"] = "1 ";
        recs[1]["PGRP"] = " 1";
        recs[2]["WH"] = "11";
        // 1004 carries both marks and counts as locked. 1005 below carries ZU1 alone and is still
        // listed without a star, so one mark is not enough.
        recs[3]["ZU1"] = "T";
        recs[3]["ZU2"] = "T";
        recs[4]["ZU1"] = "T";
        // BERUF "2" here and the empty one of 1007 keep both records out of a list for trade area
        // "1"; the row test also uses them for a second and an unknown area name.
        recs[5]["BERUF"] = "2";
        recs[6]["BERUF"] = "";
        // Marks record 8 as deleted. It keeps its place in the table, so 1009 stays record 9, and
        // the total still counts it although no list shows it.
        recs[7]["*"] = "";
        recs[8]["WH"] = "0";
        testsupport::alsBestandenGespeichert(recs[0]);
        recs[0]["PP"] = "18"; // passed: the stored results with a result of Teil 1
        add("PRUEFUNG", recs);
    }
    // Gives the AVNR cells in list order, which is how the tests compare whole lists. The column
    // constants count from 1 and the row elements from 0, hence the minus one; a locked row keeps
    // its "* ".
    static QStringList avnrs(const std::vector<ListenZeile>& rows)
    {
        QStringList out;
        for (const ListenZeile& r : rows)
            out << r.at(kAvnr - 1);
        return out;
    }
};

TEST_F(CandidateList, FiltersLetThroughExactlyTheMatchingRecords)
{
    // Members a case leaves out keep their defaults: Teil 1, no period, no group, locked records
    // hidden. The period follows the part: for Teil 2 "2024WI" finds 1003, while for Teil 1 it
    // finds 1002.
    struct Case {
        const char* what;
        ListenFilter f;
        QStringList expected;
    } cases[] = {
        {"all periods, Teil 1 order", {}, {"1003", "1001", "1005", "1006", "1007", "1009", "1002"}},
        {"year 2024 takes both half-years",
         {.zeitraum = "2024"},
         {"1001", "1005", "1006", "1007", "1009", "1002"}},
        {"one period", {.zeitraum = "2024WI"}, {"1002"}},
        {"Teil 2 by JAHR_G", {.part2 = true, .zeitraum = "2024WI"}, {"1003"}},
        {"locked shown with its mark",
         {.gesperrteZeigen = true, .zeitraum = "2024SO"},
         {"1001", "* 1004", "1005", "1006", "1007", "1009"}},
        {"repeaters: WH empty or 0 hidden", {.nurWiederholer = true}, {"1003"}},
        {"trade area compared exactly",
         {.nurBeruf = true, .beruf = "1", .zeitraum = "2024"},
         {"1001", "1005", "1009", "1002"}},
        {"group trimmed on both sides", {.gruppe = " 1"}, {"1001", "1002"}},
        {"blank group matches all", {.zeitraum = "2024WI", .gruppe = "  "}, {"1002"}},
    };
    // Periods run 2023SO, 2024SO, 2024WI. Within one period the exam numbers are in text order, so
    // 1001 with "12" stands before 1005 with "5".
    for (const Case& c : cases) {
        ListenErgebnis r = listeAufbauen(context(), c.f);
        ASSERT_TRUE(r.ok);
        // The total is that of the table, whatever the filter lets through: nine, with the locked
        // and the deleted record counted.
        EXPECT_EQ(r.gesamt, 9u) << c.what;
        EXPECT_EQ(avnrs(r.zeilen), c.expected) << c.what;
    }
}

TEST_F(CandidateList, ListOrderIsTheOrderOfTheIndexFiles)
{
    for (const bool part2 : {false, true}) {
        // Locked records have to be shown, because the index holds 1004 as well and the two lists
        // could not match without it.
        const ListenErgebnis r =
            listeAufbauen(context(), {.part2 = part2, .gesperrteZeigen = true});
        QStringList listed;
        for (const ListenZeile& z : r.zeilen)
            listed << z[kRecno - 1];
        QStringList indexed; // as Perl's XBase::Index walks the file, without the deleted record
        // A key reads as key text, "#", record number. The part after the "#" is compared with the
        // record column, and record 8 is left out because the list skips deleted records.
        for (const QString& k : indexKeys(part2 ? "INNRG2" : "INNR"))
            if (k.section('#', 1) != "8")
                indexed << k.section('#', 1);
        EXPECT_EQ(listed, indexed) << part2;
    }
}

TEST_F(CandidateList, RowsCarryElevenElementsAndTheTradeAreaName)
{
    ListenErgebnis r = listeAufbauen(context(), {.part2 = true, .gesperrteZeigen = true});
    // Nine records less the deleted one; the locked 1004 is among the eight.
    ASSERT_EQ(r.zeilen.size(), 8u);
    const ListenZeile& adler = *std::find_if(r.zeilen.begin(), r.zeilen.end(),
                                             [](const ListenZeile& z) { return z[8] == "1001"; });
    // The name as it reads, without the blanks that pad the field.
    EXPECT_EQ(adler, (ListenZeile{"Adl", "2025WI", "7    ", "Adler, Anna", "  ", " ", " ", "OK",
                                  "1001", testsupport::context().runTables().BERUFSLISTE[0], "1"}));
    // The code of a record counts from 1 in the trade-area table: "2" of 1006 takes element 1. The
    // empty code of 1007 has no entry and reads "unbekannt".
    for (const ListenZeile& z : r.zeilen) {
        if (z[8] == "1006") {
            EXPECT_EQ(z[9], testsupport::context().runTables().BERUFSLISTE[1]);
        }
        if (z[8] == "1007") {
            EXPECT_EQ(z[9], "unbekannt");
        }
    }
    EXPECT_EQ(berufName(testsupport::context(), "9"), "unbekannt");
    EXPECT_EQ(berufName(testsupport::context(), "0"), "unbekannt");
    // The codes are those of the trade-area table: a ninth area has a name.
    const QStringList vorher = testsupport::context().runTables().BERUFSLISTE;
    // The table belongs to the test context and not to this test, so the copy taken above is put
    // back afterwards. With nine entries "9" gets a name and "10" is the first code past the end.
    testsupport::context().runTables().BERUFSLISTE << QStringLiteral("Neunter Bereich");
    EXPECT_EQ(berufName(testsupport::context(), "9"), "Neunter Bereich");
    EXPECT_EQ(berufName(testsupport::context(), "10"), "unbekannt");
    testsupport::context().runTables().BERUFSLISTE = vorher;
    // The Teil-1 list never shows "OK".
    for (const ListenZeile& z : listeAufbauen(context(), {}).zeilen)
        EXPECT_EQ(z[7], "");
}

TEST(CandidateListSort, KeysOfEveryColumn)
{
    // Builds a row in the element order of the list, with the first three letters of the name in
    // front. The trade area stays empty in all rows, so sorting by it can only show what happens
    // to equal keys.
    auto row = [](QString jahr, QString prnr, QString name, QString grp, QString ok, QString avnr,
                  QString recno) {
        return ListenZeile{name.left(3), jahr, prnr, name, grp, "", "", ok, avnr, "", recno};
    };
    const std::vector<ListenZeile> rows = {
        row("2024SO", "12   ", "Meier", "10", "", "B1", "3"),
        row("2023WI", "5    ", "Abel", "2 ", "OK", "* C1", "1"),
        row("2024SO", "3    ", "Meier", "2 ", "", "A1", "2"),
    };
    // Exam numbers and groups sort by value: 3, 5, 12 and group 2 before 10. "OK" comes before
    // empty, and "* C1" before "A1" because of its star. Equal names or periods end up with record
    // 2 before 3, while equal OK and trade-area cells stay in the order given.
    struct Case {
        int column;
        QStringList recnos;
    } cases[] = {
        {kJahr, {"1", "2", "3"}},  {kPrnr, {"2", "1", "3"}}, {kName, {"1", "2", "3"}},
        {kPgrp, {"1", "2", "3"}},  {kOk, {"1", "3", "2"}},   {kAvnr, {"1", "2", "3"}},
        {kBeruf, {"3", "1", "2"}},
    };
    for (const Case& c : cases) {
        // Each column starts from a fresh copy in the order 3, 1, 2. Sorting on from the previous
        // result would hide whether equal keys keep their given order.
        std::vector<ListenZeile> r = rows;
        sortiereListe(r, c.column);
        QStringList got;
        for (const ListenZeile& z : r)
            got << z[10];
        EXPECT_EQ(got, c.recnos) << c.column;
    }
    // Trailing blanks turn into leading zeros and the width stays the same. Compared as text, "5
    // " then becomes "00005" and sorts before "00012", which the padded fields themselves would
    // not do.
    EXPECT_EQ(gepolsterteZahl("12   "), "00012");
    EXPECT_EQ(gepolsterteZahl(" 5"), "05");
    EXPECT_EQ(gepolsterteZahl(""), "");
}

TEST(CandidateListPick, LastFailingRuleWins)
{
    // Two rules can fail: the wrong part for the owner and a period below its limit. GP1 with a
    // Teil 2 row of 2020SO breaks both and gets the period message, the later rule. For
    // AVNRWechsel neither applies, so even 1990SO of Teil 2 is accepted.
    struct Case {
        const char* owner;
        bool part2;
        const char* jahr;
        const char* expectedStart; // "" = accepted
    } cases[] = {
        {"GP1", false, "2021WI", ""},
        {"GP1", false, "2020WI", "Der Prüfling hat einen nicht zulässigen Prüfzeitraum"},
        {"GP1", true, "2024SO", "Sie riefen die Suche aus dem GP1"},
        {"GP1", true, "2020SO",
         "Der Prüfling hat einen nicht zulässigen Prüfzeitraum !\r\nÄndern Sie die untere Grenze "
         "für GP1"},
        {"GP2", false, "2024SO", "Sie riefen die Suche aus dem GP2"},
        {"GP2", true, "2019SO",
         "Der Prüfling hat einen nicht zulässigen Prüfzeitraum !\r\nÄndern Sie die untere Grenze "
         "für GP2"},
        {"AVNRWechsel", true, "1990SO", ""},
    };
    for (const Case& c : cases) {
        const QString m = pickVerweigerung(c.owner, c.part2, c.jahr, "2021SO", "2020WI");
        // The accepted cases need their own branch: a text always starts with an empty one, so
        // startsWith("") would let any refusal pass.
        if (!*c.expectedStart)
            EXPECT_TRUE(m.isEmpty()) << c.owner << c.jahr;
        else
            EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.expectedStart))) << m.toStdString();
    }
}

// A Teil-1 capture window as the pick sees it.
class CaptureStub : public QWidget,
                    public HasFenster,
                    public HasUpdateZeit,
                    public HasUpdateSle2,
                    public HasSuchRecno
{
  public:
    QString kind = "GP1";
    // One list for all three calls, so that a test can check their order as well as their values.
    QStringList calls;
    QString FENSTER() const override { return kind; }
    void UPDATEZEIT(const QString& p) override { calls << "ZEIT " + p; }
    void UPDATESLE2(const QString& n) override { calls << "SLE2 " + n; }
    void SUCHRECNO(const QString& r) override { calls << "RECNO " + r; }
};

// Offers UPDATE1 in place of the three separate calls of CaptureStub, so the pick arrives here as
// one list: name, AVNR cell, record number.
class AvnrStub : public QWidget, public HasFenster, public HasUpdate1
{
  public:
    QStringList got;
    QString FENSTER() const override { return "AVNRWechsel"; }
    void UPDATE1(const QStringList& v) override { got = v; }
};

// Compares the whole AVNR cell, so a locked candidate is found only with its star, as "* 1004".
// The result is the position in the list, or -1 when the row is not there; callers check for that
// before they use it.
int rowOf(SUCH_WND& w, const QString& avnr)
{
    for (size_t i = 0; i < w.rows().size(); ++i)
        if (w.rows()[i][8] == avnr)
            return int(i);
    return -1;
}

TEST_F(CandidateList, PickHandsTheRowToTheCaptureWindow)
{
    // The lower limit must not lie after 2024SO, the period picked below, or the pick would be
    // refused and nothing handed over.
    context().settings().ZeitGP1 = "2021SO";
    CaptureStub owner;
    SUCH_WND w(context(), neighbours(), &owner);
    ASSERT_TRUE(w.SETUP({}, 3, "2024SO", false));
    EXPECT_TRUE(w.control<QLabel>("TXT17")->isVisibleTo(&w));
    // The own-trade-area box is on and cannot be changed here, although the stored switch behind
    // it was never set.
    EXPECT_FALSE(w.control<QCheckBox>("CHK12")->isEnabled());
    EXPECT_TRUE(w.control<QCheckBox>("CHK12")->isChecked());
    EXPECT_EQ(w.windowTitle(), "Datenbank-Suche nach Prüflingen GP1 2024SO");
    const int row = rowOf(w, "1001");
    ASSERT_GE(row, 0);
    w.listDoubleClick(row);
    // Period and exam number arrive before the record number. The exam number is the cell as
    // stored, padded to five characters.
    EXPECT_EQ(owner.calls, (QStringList{"ZEIT 2024SO", "SLE2 12   ", "RECNO 1"}));
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// The load of the first click of a double-click shows no box in pick mode (a modal box would
// swallow the second click); the hints of the load follow the hand-over.
TEST_F(CandidateList, PickDoubleClickHandsOverACandidateWithLoadHints)
{
    context().settings().ZeitGP1 = "2021SO";
    context().settings().InfoErwDaten = true;
    CaptureStub owner;
    SUCH_WND w(context(), neighbours(), &owner);
    ASSERT_TRUE(w.SETUP({}, 3, "2024SO", false));
    w.show();
    auto* lv = w.control<QTreeWidget>("LISTVIEW1");
    const int row = rowOf(w, "1009"); // no training dates, no institution
    ASSERT_GE(row, 0);
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the tree itself. The window is shown first so that the row has a place on the screen.
    const QPoint at = lv->visualItemRect(lv->topLevelItem(row)).center();
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(w.recordNumber(), 9u); // the first click loads the record
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
    w.listDoubleClick(row);
    EXPECT_TRUE(owner.calls.contains("RECNO 9")) << owner.calls.join(",").toStdString();
    EXPECT_TRUE(ui->shown("Hinweis", "Es fehlen relevante Daten des Prüflings"));
}

// The Teil-2 window loads a picked candidate and may ask about its Teil-1 value; the pick's
// own hint on the missing exam number and that question come over the capture window once the
// list has closed, never while the list is open.
TEST_F(CandidateList, HintsOfAPickAndTheOwnersLoadComeAfterTheHandOver)
{
    // Records which boxes came while the list was still shown.
    struct SichtUi : ui::ScriptedUi {
        // Null until the list is on the screen, so boxes that come while it is being set up are
        // not held against the pick.
        const QWidget* liste = nullptr;
        QStringList ueberListe;
        ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                      ui::Buttons buttons, ui::Reply defaultReply) override
        {
            if (liste && liste->isVisible())
                ueberListe << caption;
            // The box still goes through the scripted UI, which answers it and keeps it for the
            // checks on captions and texts below.
            return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
        }
    } sicht;
    context().setUi(&sicht);
    struct Teil2Stub : CaptureStub {
        const QWidget* liste = nullptr;
        // Starts as true, so the check after the pick also fails if SUCHRECNO is never called.
        bool listeOffen = true;
        void SUCHRECNO(const QString& r) override
        {
            listeOffen = liste->isVisible();
            CaptureStub::SUCHRECNO(r);
            // The load of the Teil-2 window: a candidate without a Teil-1 value.
            ui::current().askYesNo(this, QStringLiteral("Wichtiger Hinweis"),
                                   QStringLiteral("Möchten Sie das 30% Ergebnis der GP1 manuell "
                                                  "eintragen ?"),
                                   ui::Reply::Yes);
        }
    } owner;
    // The list below shows Teil 2, and an owner of kind GP1 would be refused for that.
    owner.kind = "GP2";
    ui::install(&sicht);
    tables::OPENDB(context(), "PRUEFUNG", false);
    // Record 1 is 1001, the candidate picked below. Without a Teil 2 exam number the pick has its
    // own hint to give, next to the question the owner asks.
    context().runTables().SERVER_PRUEFUNG->goTo(1);
    EXPECT_TRUE(context().runTables().SERVER_PRUEFUNG->putStr("PNR_G", ""));
    EXPECT_TRUE(context().runTables().SERVER_PRUEFUNG->close());
    // The Teil 2 order is built on the exam number just emptied, so the index files are built anew
    // before the list reads through them.
    reindex("PRUEFUNG");
    context().settings().ZeitGP2 = "2020SO";
    SUCH_WND w(context(), neighbours(), &owner);
    ASSERT_TRUE(w.SETUP({}, 3, "2025WI", true));
    w.show();
    sicht.liste = &w;
    owner.liste = &w;
    const int row = rowOf(w, "1001");
    ASSERT_GE(row, 0);
    w.listDoubleClick(row);
    // The scripted UI is local to this test, so both places that point to it, the installed one
    // and the context's, go back to the fixture's before it ends.
    ui::install(&ui.get());
    context().setUi(&ui.get());
    EXPECT_TRUE(owner.calls.contains("RECNO 1")) << owner.calls.join(",").toStdString();
    EXPECT_FALSE(owner.listeOffen);
    EXPECT_TRUE(sicht.ueberListe.isEmpty()) << sicht.ueberListe.join(",").toStdString();
    // the owner's load first, then the hint of the pick, as the part-1 hints
    QStringList captions;
    for (const auto& b : sicht.boxes)
        captions << b.caption;
    EXPECT_EQ(captions, QStringList({"Wichtiger Hinweis", "Prüfnummer"}));
    EXPECT_TRUE(sicht.shown("Prüfnummer", "noch keine Prüfnummer"));
    EXPECT_TRUE(sicht.shown("Wichtiger Hinweis", "manuell eintragen"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// A name with a first name is as wide as its text, not as the padded field: the list shows it
// whole; sorted by name a name comes before its longer forms, as with the padded field.
TEST_F(CandidateList, NamesAreShownWithoutTheFieldsPaddingAndSortAsBefore)
{
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP({}, 1, "2024SO", false));
    auto* lv = w.control<QTreeWidget>("LISTVIEW1");
    const int row = rowOf(w, "1002");
    ASSERT_GE(row, 0);
    const QString shown = lv->topLevelItem(row)->text(kName - 1);
    EXPECT_EQ(shown, "Berg, Bernd");
    EXPECT_LE(lv->fontMetrics().horizontalAdvance(shown), lv->columnWidth(kName - 1));

    std::vector<ListenZeile> rows;
    // The two equal names test the tie: record 0 comes before record 2 although it is added last.
    // "Berg, Anna" goes before "Bergmann" because the comma sorts before a letter.
    for (const auto& [name, recno] : {std::pair{"Berg, Anna", "1"}, std::pair{"Berg", "2"},
                                      std::pair{"Bergmann", "3"}, std::pair{"Berg", "0"}}) {
        ListenZeile z = platzhalterZeile();
        z[kName - 1] = QString::fromUtf8(name);
        z[kRecno - 1] = QString::fromLatin1(recno);
        rows.push_back(z);
    }
    sortiereListe(rows, kName);
    QStringList order;
    for (const ListenZeile& z : rows)
        order << z[kName - 1] + "#" + z[kRecno - 1];
    EXPECT_EQ(order, (QStringList{"Berg#0", "Berg#2", "Berg, Anna#1", "Bergmann#3"}));
}

TEST_F(CandidateList, RefusedPickKeepsTheWindowInPickMode)
{
    CaptureStub owner;
    SUCH_WND w(context(), neighbours(), &owner);
    ASSERT_TRUE(w.SETUP({}, 3, "2025WI", true));
    // Any row would do: the whole list is Teil 2 and the owner is a GP1 window.
    w.listDoubleClick(0);
    EXPECT_TRUE(ui->shown("Problem", "Sie riefen die Suche aus dem GP1-Erfassungsfenster auf."));
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_FALSE(w.normalMode());
    // A rebuild by a filter stays in pick mode.
    w.PSHLIST();
    EXPECT_FALSE(w.normalMode());
}

TEST_F(CandidateList, PickOfALockedRowWithoutNumberWarnsAndHandsItOver)
{
    tables::OPENDB(context(), "PRUEFUNG", false);
    // Record 4 is the locked 1004. Emptying its Teil 2 number gives the pick two things to warn
    // about, the lock and the missing number.
    context().runTables().SERVER_PRUEFUNG->goTo(4);
    EXPECT_TRUE(context().runTables().SERVER_PRUEFUNG->putStr("PNR_G", ""));
    EXPECT_TRUE(context().runTables().SERVER_PRUEFUNG->close());
    reindex("PRUEFUNG");
    // Locked records are listed only with this switch on; without it the row looked up below would
    // not exist.
    edk::SAVEREG_EINZELWERT(context(), nullptr, "HKCU", {}, "PrSperre", "TRUE");
    AvnrStub owner;
    SUCH_WND w(context(), neighbours(), &owner);
    ASSERT_TRUE(w.SETUP({}, 3, "2025WI", true));
    const int row = rowOf(w, "* 1004");
    ASSERT_GE(row, 0);
    w.listDoubleClick(row);
    // Both boxes are warnings and not refusals: the row still reaches the owner, with the star
    // left in its AVNR cell.
    EXPECT_TRUE(ui->shown("Hinweis", "Dieser Prüflings-Datensatz ist gesperrt."));
    EXPECT_TRUE(ui->shown("Prüfnummer"));
    ASSERT_EQ(owner.got.size(), 3);
    EXPECT_EQ(owner.got[0].trimmed(), "Dorn, Dora"); // the cell as stored
    EXPECT_EQ(owner.got.mid(1), (QStringList{"* 1004", "4"}));
}

TEST_F(CandidateList, EmptyListShowsThePlaceholder)
{
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP(true, 3, "2030SO"));
    auto* lv = w.control<QTreeWidget>("LISTVIEW1");
    // The placeholder is a row of the tree but no candidate: the count in TXT101 stays 0 while the
    // total in TXT103 is 9. The list is disabled, so record number "0" cannot be picked.
    ASSERT_EQ(lv->topLevelItemCount(), 1);
    EXPECT_EQ(lv->topLevelItem(0)->text(kName - 1), "kein Eintrag");
    EXPECT_EQ(lv->topLevelItem(0)->text(kRecno - 1), "0");
    EXPECT_FALSE(lv->isEnabled());
    EXPECT_FALSE(w.control<QPushButton>("PSHDRUCK")->isEnabled());
    EXPECT_EQ(w.control<QLabel>("TXT101")->text(), "0");
    EXPECT_EQ(w.control<QLabel>("TXT103")->text(), "9");
    EXPECT_FALSE(w.control<QPushButton>("PSHTOOLS")->isEnabled()); // no database tools handed in
    EXPECT_FALSE(w.control<QPushButton>("PSHIMPORT")->isEnabled());
}

TEST_F(CandidateList, HandedInToolsAndInterfaceChooserOpenFromTheirButtons)
{
    candtest::FakeTools tools;
    candtest::FakeEscape escape;
    Neighbours n = neighbours();
    n.tools = &tools;
    n.escape = &escape;
    SUCH_WND w(context(), n, nullptr);
    ASSERT_TRUE(w.SETUP(true, 3, "2030SO"));
    auto* toolsButton = w.control<QPushButton>("PSHTOOLS");
    auto* importButton = w.control<QPushButton>("PSHIMPORT");
    // click() does nothing on a disabled button, so the buttons are checked first; a count of 0
    // further down then means that the click did not reach the tool.
    ASSERT_TRUE(toolsButton->isEnabled());
    ASSERT_TRUE(importButton->isEnabled());
    toolsButton->click();
    importButton->click();
    EXPECT_EQ(tools.databaseTools, 1);
    EXPECT_EQ(escape.interfaceChooser, 1);
}

TEST_F(CandidateList, TradeAreaBoxResetsTheFiltersAndGroupFilterSurvivesTheWindow)
{
    {
        SUCH_WND w(context(), neighbours(), nullptr);
        ASSERT_TRUE(w.SETUP(true, 3, "2024WI", true));
        w.control<QLineEdit>("SLE12")->setText("1");
        EXPECT_TRUE(w.control<QPushButton>("PSHLIST")->isEnabled());
        // The click stores the switch and also drops the chosen part and period: the list goes
        // back to Teil 1 and the title loses 2024WI. The group typed above stays in force, which
        // leaves 1001 and 1002.
        w.control<QCheckBox>("CHK12")->click();
        EXPECT_EQ(edk::GETREG_EINZELWERT(context(), nullptr, "HKCU", {}, "BerufSelekt", false),
                  "TRUE");
        EXPECT_FALSE(w.GPTEIL());
        EXPECT_EQ(w.windowTitle(), "Datenbank-Suche nach Prüflingen GP1 ");
        EXPECT_EQ(avnrs(w.rows()), (QStringList{"1001", "1002"}));
    }
    // The first window is gone by now, so the group it shows again must have been kept outside the
    // window.
    SUCH_WND again(context(), neighbours(), nullptr);
    ASSERT_TRUE(again.SETUP(true));
    EXPECT_EQ(again.control<QLineEdit>("SLE12")->text(), "1");
}

} // namespace

namespace
{

TEST_F(CandidateList, MenuCommandsOpenTheirWindows)
{
    PRUEFLINGDB(context(), neighbours(), nullptr);
    PRUEFERDB(context(), nullptr);
    // The size is asserted first because the titles are then read by position, in the order the
    // two commands ran.
    ASSERT_EQ(ui->dialogs.size(), 2u);
    EXPECT_EQ(ui->dialogs[0], "Datenbank-Suche nach Prüflingen GP1 ");
    EXPECT_EQ(ui->dialogs[1], "Prüfer-Datenbank");
}

} // namespace
