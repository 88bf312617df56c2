/*
 * Checks the tools window for the candidates of one examination, together with the list reading,
 * the bulk pass and the naming and numbering rules behind it. A choice of period, part and group
 * becomes a list of record numbers; the bulk pass takes that list with a job and returns a result,
 * which is then turned into the closing text. The tests write the candidate table first, since the
 * window reads it in SETUP, and afterwards read the columns back from the file. Engines that
 * refuse locks or writes and user interfaces that act in the middle of a run take the place of the
 * normal ones where a disturbance is needed.
 */
#include "common/foundation/Kastenliste.h"
#include "common/foundation/RunContext.h"
#include "support/run_context.h"
#include "tools_fixture.h"

#include "examdesk/support/stoer_engine.h"
#include "support/slot_reopening_ui.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/tools/Massenaenderung.h"
#include "examdesk/tools/Werkzeug_Auswahl.h"

#include "examdesk/tools/Window_DBTOOLS.h"
#include <QDateEdit>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace edk::tools;
using toolstest::FakeOwner;
using toolstest::kandidat;
using toolstest::Satz;

namespace
{

// Holds what the window tests share: widget lookup by object name and candidate tables whose
// record order differs from the order of the exam numbers.
class DbTools : public toolstest::ToolsTest
{
  protected:
    // Without a template argument a checkbox is looked up; other widgets need their type named,
    // because findChild gives null when the type does not fit.
    template <class W = QCheckBox> W* c(QWidget& w, const char* name)
    {
        return w.findChild<W*>(QString::fromLatin1(name));
    }
    // 40 candidates whose exam-number index no longer agrees with the table: the numbers were
    // rewritten while it was not attached (record r holds exam number r, the index 41 - r).
    void staleExamNumberIndex()
    {
        makeCandidates(numbered(40));
        auto db = testsupport::context().engine().open(dp + QStringLiteral("PRUEFUNG.DBF"),
                                                       tables::Share::Exclusive);
        // A failed ASSERT leaves only this helper; the calling test goes on, so its own
        // expectations have to notice a table that was not prepared.
        ASSERT_TRUE(db && db->isOpen());
        for (uint32_t r = 1; r <= 40; ++r)
            ASSERT_TRUE(db->goTo(r) &&
                        db->putStr(QStringLiteral("PNR"),
                                   QString::number(r).rightJustified(3, QLatin1Char('0'))));
        // The exclusive open has to end before a window can read the table.
        EXPECT_TRUE(db->close());
    }
    // Record 1 holds the highest number and record n holds 001: numbered(7) stores 007 first. A
    // pass that wrongly followed record order would therefore give visibly different results.
    std::vector<Satz> numbered(int n, const QString& jahr = QStringLiteral("2024SO"))
    {
        std::vector<Satz> out;
        for (int i = n; i >= 1; --i) // stored in reverse: the list follows the exam numbers
            out.push_back(kandidat(jahr, QString::number(i).rightJustified(3, '0')));
        return out;
    }
};

// These rules are plain functions and a small counter, so the test needs neither tables nor the
// fixture.
TEST(ToolsRules, GroupNamesSizesAndCorrections)
{
    struct Name {
        int m;
        bool alpha;
        int width;
        const char* name;
    };
    // Digits are padded to the width, so 6 in two places is 06. Letters ignore the width and count
    // in 26s from AA: 26 is AZ, 27 is BA, and 99 is DU, as 98 is 3 times 26 plus 20.
    for (const Name& n :
         {Name{1, false, 2, "01"}, Name{12, false, 2, "12"}, Name{6, false, 2, "06"},
          Name{3, false, 1, "3"}, Name{1, true, 1, "AA"}, Name{26, true, 1, "AZ"},
          Name{27, true, 1, "BA"}, Name{99, true, 2, "DU"}})
        EXPECT_EQ(gruppenName(n.m, n.alpha, n.width), QString::fromLatin1(n.name)) << n.m;

    struct Split {
        int count, groups;
        std::vector<int> sizes;
    };
    // The remainder goes to the last groups: 10 in 4 is 2 each with 2 left over, hence 2, 2, 3, 3.
    // With fewer candidates than groups, or with zero groups, everybody ends up in group 1.
    for (const Split& s :
         {Split{10, 3, {3, 3, 4}}, Split{10, 4, {2, 2, 3, 3}}, Split{9, 3, {3, 3, 3}},
          Split{2, 5, {2}}, Split{5, 0, {5}}, Split{7, 1, {7}}}) {
        Gruppenteiler t(s.count, s.groups);
        std::vector<int> sizes;
        // The order of calls matters: gruppe() is read for candidate k first, then weiter(k)
        // reports k as done. One slot at most is added per candidate, so group numbers have to
        // start at 1 and rise by no more than one.
        for (int k = 1; k <= s.count; ++k) {
            if (int(sizes.size()) < t.gruppe())
                sizes.push_back(0);
            ++sizes[size_t(t.gruppe() - 1)];
            t.weiter(k);
        }
        EXPECT_EQ(sizes, s.sizes) << s.count << " in " << s.groups;
    }

    // Leading blanks are skipped, reading stops at the first character that is no digit, and text
    // without a leading number counts as 0. The group filter of the list shows the same effect: 1
    // and 01 are equal there.
    for (auto [text, value] :
         {std::pair{"01", 1}, {"1", 1}, {" 7x", 7}, {"AB", 0}, {"", 0}, {"-3", -3}})
        EXPECT_EQ(zahlWert(QString::fromLatin1(text)), value) << text;

    // The start is lowered so that start plus count stays within five digits: 99999 less 10
    // candidates is 99989. The number of places must fit the highest number given out, so ten
    // candidates from 1 need two.
    EXPECT_EQ(startKorrektur(99999, 10), 99989);
    EXPECT_EQ(stellenFuer(99989, 10), 5);
    EXPECT_EQ(stellenFuer(1, 10), 2);
    EXPECT_EQ(stellenFuer(0, 0), std::nullopt);

    struct Corr {
        QString g, o;
        int count;
        QString g2, o2;
    };
    // Groups and offset together stay within 99: 90 groups leave an offset of 9, 80 leave 19.
    // Where the two add up to more than the candidates, as 8 and 5 do for 10, the groups become
    // the number of candidates; 90 and 30 for 200 keep their 90 groups.
    for (const Corr& c : {Corr{"5", "", 10, "5", ""}, Corr{"8", "5", 10, "10", ""},
                          Corr{"60", "50", 80, "80", "19"}, Corr{"150", "", 200, "99", ""},
                          Corr{"90", "30", 200, "90", "9"}})
        EXPECT_EQ(std::pair(gruppenKorrektur({c.g, c.o}, c.count).gruppen,
                            gruppenKorrektur({c.g, c.o}, c.count).offset),
                  std::pair(c.g2, c.o2))
            << c.g.toStdString() << "+" << c.o.toStdString() << " of " << c.count;
    // Correcting the offset alone needs no candidate count: 99 less 90 groups leaves 9.
    EXPECT_EQ(offsetKorrektur({"90", "20"}).offset, QStringLiteral("9"));
}

TEST_F(DbTools, ListFollowsAreaGroupFilterAndPart)
{
    // Records 1 to 5 are in the area and period asked for. Of the others, 6 has another BERUF, 7
    // carries the deletion key, 8 lies in another period, 9 has only a Teil-2 period and 10 has
    // none at all.
    makeCandidates({
        kandidat("2024SO", "003", {{"PGRP", "01"}}),
        kandidat("2024SO", "001", {{"PGRP", "1"}}),
        kandidat("2024SO", "002", {{"PGRP", "2"}}),
        kandidat("2024SO", "004", {{"PGRP", ""}}),
        kandidat("2024SO", "005", {{"PGRP", "AB"}}),
        kandidat("2024SO", "006", {{"BERUF", "2"}}),
        kandidat("2024SO", "007", {{"*", ""}}),
        kandidat("2023WI", "001"),
        {{"JAHR_G", "2024SO"}, {"PNR_G", "009"}, {"BERUF", "1"}},
        {{"JAHR", ""}, {"PNR", "010"}, {"BERUF", "1"}},
    });
    struct Case {
        Pruefungswahl w;
        std::vector<uint32_t> records;
        int area;
    };
    // The choice reads year, winter, Teil 2, without period, group. Lists follow the exam numbers,
    // so record 2 with 001 comes first. Group 0 gathers the blank group and AB, as both have the
    // number value 0. The last number counts the area before the group filter, so it stays 5 even
    // where group 7 finds nobody.
    const Case cases[] = {
        {{2024, false, false, false, ""}, {2, 3, 1, 4, 5}, 5},
        {{2024, false, false, false, "1"}, {2, 1}, 5},
        {{2024, false, false, false, "01"}, {2, 1}, 5},
        {{2024, false, false, false, "0"}, {4, 5}, 5},
        {{2024, false, false, false, "7"}, {}, 5},
        {{2023, true, false, false, ""}, {8}, 1},
        {{2024, false, true, false, ""}, {9}, 1},
        {{0, false, false, true, ""}, {9, 10}, 2}, // records without a Teil-1 period
    };
    for (const Case& c : cases) {
        // The last argument is the area, compared with BERUF; it keeps record 6 out of every list.
        const Pruefungsliste l =
            HOLELISTE(testsupport::context(), nullptr, c.w, QStringLiteral("1"));
        EXPECT_TRUE(l.geoeffnet);
        EXPECT_EQ(l.saetze, c.records)
            << zeitraumVon(c.w).toStdString() << " " << c.w.gruppe.toStdString();
        EXPECT_EQ(l.imBereich, c.area);
    }
}

TEST_F(DbTools, WindowStatesDependOnListAndOwner)
{
    makeCandidates(numbered(7));
    makeExaminers({});
    FakeOwner candidateWindow;
    QWidget mainWindow;
    for (QWidget* owner :
         {static_cast<QWidget*>(&mainWindow), static_cast<QWidget*>(&candidateWindow)}) {
        ui->boxes.clear();
        TOOL_WND w(testsupport::context(), groups, owner);
        ASSERT_TRUE(w.SETUP());
        // Exactly one box is expected per opening, which is why the boxes are cleared at the start
        // of each round.
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Wichtiger Hinweis"));
        EXPECT_EQ(c<QLabel>(w, "TXT1")->text(), QStringLiteral("7"));
        // The button stays off until an operation is chosen; the click on CHK5 below turns it on.
        EXPECT_FALSE(c<QPushButton>(w, "PSHOK")->isEnabled());
        EXPECT_TRUE(c(w, "CHK6")->isEnabled());
        const bool fromCandidates = owner == &candidateWindow;
        // The list without contract number needs the candidate window as owner, whereas the
        // duplicates and period deletions are barred from there.
        EXPECT_EQ(c<QPushButton>(w, "PSHAVNR")->isEnabled(), fromCandidates);
        EXPECT_EQ(c<QPushButton>(w, "PSHDOPPELT")->isEnabled(), !fromCandidates);
        EXPECT_EQ(c<QPushButton>(w, "PSHDELZEITRAUM")->isEnabled(), !fromCandidates);
        c(w, "CHK5")->click();
        EXPECT_TRUE(c<QPushButton>(w, "PSHOK")->isEnabled());
        // Typing goes through the same correction as the rules test: 99999 less the 7 candidates
        // gives 99992, which takes five places.
        QTest::keyClicks(c<QLineEdit>(w, "SLE1"), "99999");
        EXPECT_EQ(c<QLineEdit>(w, "SLE1")->text(), QStringLiteral("99992"));
        EXPECT_EQ(c<QLineEdit>(w, "SLE2")->text(), QStringLiteral("5"));
        // A change of the examination resets every choice.
        c(w, "CHK2")->click();
        // None of the seven candidates fits the new choice, so the count reads 0; a list that
        // could not be read would leave the label blank instead.
        EXPECT_EQ(c<QLabel>(w, "TXT1")->text(), QStringLiteral("0"));
        EXPECT_FALSE(c(w, "CHK5")->isChecked());
        EXPECT_FALSE(c<QPushButton>(w, "PSHOK")->isEnabled());
        EXPECT_FALSE(c(w, "CHK6")->isEnabled());
        EXPECT_EQ(c<QPushButton>(w, "PSHAVNR")->isEnabled(),
                  fromCandidates); // it lists all periods
        // Esc without a run ends the dialog with 2 and clears a stale cancel request.
        w.abbruch().request();
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_EQ(w.result(), 2);
        EXPECT_FALSE(w.abbruch().requested());
    }
}

// The list without contract number covers every period: its button follows the owner alone,
// also when the current period holds no candidate.
TEST_F(DbTools, ListWithoutContractNumberButtonFollowsTheOwnerOnly)
{
    makeExaminers({});
    FakeOwner candidateWindow;
    QWidget mainWindow;
    struct Fall {
        int kandidaten;
        bool ausKandidaten;
    } faelle[] = {{0, true}, {7, true}, {0, false}, {7, false}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.kandidaten << " " << f.ausKandidaten);
        // The table is rewritten before this round's window exists and after the last round's
        // window is gone, so no window holds it meanwhile.
        makeCandidates(numbered(f.kandidaten));
        TOOL_WND w(testsupport::context(), groups,
                   f.ausKandidaten ? static_cast<QWidget*>(&candidateWindow) : &mainWindow);
        ASSERT_TRUE(w.SETUP());
        EXPECT_EQ(c<QLabel>(w, "TXT1")->text(), QString::number(f.kandidaten));
        EXPECT_EQ(c<QPushButton>(w, "PSHAVNR")->isEnabled(), f.ausKandidaten);
    }
}

// An exam-number index that no longer agrees with the table (the numbers were rewritten while it
// was not attached) is reported with the re-index advice; the window opens with an empty list.
// The watchdog ends the test executable should the window loop instead.
TEST_F(DbTools, StaleIndexIsReportedAndTheWindowOpens)
{
    staleExamNumberIndex();
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // Between this line and the join there must be no ASSERT: an early return would destroy a
    // thread that is still joinable, which terminates the program.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(120), [&] { return done; })) {
            std::fprintf(stderr, "The tools window did not open: it loops over the index.\n");
            // _Exit ends the process without destructors or exit handlers; a main thread stuck in
            // the loop could not be unwound anyway.
            std::_Exit(1);
        }
    });
    {
        // The window lives in its own block, so its destruction still falls under the watchdog.
        TOOL_WND w(testsupport::context(), groups, nullptr);
        EXPECT_TRUE(w.SETUP());
        // Blank, not 0: the count was not obtained, which differs from a period without
        // candidates.
        EXPECT_TRUE(c<QLabel>(w, "TXT1")->text().isEmpty());
        EXPECT_FALSE(c<QPushButton>(w, "PSHDELFINISH")->isEnabled());
    }
    {
        // The flag is set under the mutex and checked again by the waiting predicate, so the
        // signal is not lost even when it comes before the wait begins.
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    // Its keys no longer hold the table's newest numbers: the file is named as behind its table.
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"),
                          QStringLiteral("INNR.CDX ist nicht auf dem Stand der Tabelle")))
        << ui->log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"),
                          QStringLiteral("\r\nBitte indizieren Sie die Datenbanken neu.")));
}

// A list that failed is no list: the operations stay off, and "OK" refuses to run instead of
// reporting a run over no record as done; the table is left as it was.
TEST_F(DbTools, NothingRunsOnAListThatFailed)
{
    staleExamNumberIndex();
    // The bytes are taken after the index was made stale and before the window opens, so the
    // comparison at the end covers the window's whole life.
    const QByteArray vorher = importstest::readAll(dp + QStringLiteral("PRUEFUNG.DBF"));
    TOOL_WND w(testsupport::context(), groups, nullptr);
    EXPECT_TRUE(w.SETUP());
    ASSERT_TRUE(
        ui->shown(QStringLiteral("Fehler"), QStringLiteral("nicht auf dem Stand der Tabelle")));
    EXPECT_TRUE(w.liste().empty());
    for (const char* name : {"CHK4", "CHK5", "CHK6", "CHK7", "CHK8", "CHK10", "CHK11"})
        EXPECT_FALSE(c(w, name)->isEnabled()) << name;
    for (const char* name : {"PSHOK", "PSHDELFINISH", "PSHERGEBNISSE"})
        EXPECT_FALSE(c<QPushButton>(w, name)->isEnabled()) << name;
    // Even with an operation chosen (as a click that came anyway would leave it):
    c(w, "CHK7")->setChecked(true);
    c<QLineEdit>(w, "SLE4")->setText(QStringLiteral("Zusatz"));
    // The boxes from SETUP are dropped, so that what is found below comes from the refused run.
    ui->boxes.clear();
    // Called directly, since click() on a disabled button does nothing and the refusal inside the
    // method would never be reached.
    w.PSHOK();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Die Prüflinge der gewählten Prüfung konnten nicht "
                                         "gelesen werden.")))
        << ui->log().join("\n").toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Fertig")));
    EXPECT_EQ(importstest::readAll(dp + QStringLiteral("PRUEFUNG.DBF")), vorher);
}

TEST_F(DbTools, SixCandidatesCannotBeSplitAndMissingGroupIsTold)
{
    makeCandidates(numbered(6));
    TOOL_WND w(testsupport::context(), groups, nullptr);
    w.SETUP();
    // Six is the last count that cannot be split; with seven candidates the window test above
    // finds the same checkbox enabled.
    EXPECT_FALSE(c(w, "CHK6")->isEnabled());
    // No record carries a group, so the filter finds nobody. The list itself was read, hence the
    // count of 0 below instead of a blank.
    c<QLineEdit>(w, "SLE9")->setText(QStringLiteral("4"));
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Die Gruppe 4 gibt es nicht in diesem Prüfzeitraum !")));
    EXPECT_EQ(c<QLabel>(w, "TXT1")->text(), QStringLiteral("0"));
}

// A user interface that presses "Ende" `presses` times while the run lets window events in,
// and notes whether the window had closed by then.
class CancelDuringRun : public ui::ScriptedUi
{
  public:
    TOOL_WND* window = nullptr;
    int presses = 0;
    bool pressed = false;
    bool closedDuringRun = false;
    void processEvents() override
    {
        ScriptedUi::processEvents();
        // Calls before or after the run pass through untouched, and the presses happen in one go
        // only, so the number of cancels is exactly the one the test asked for.
        if (!window || !window->laeuft() || pressed)
            return;
        for (int i = 0; i < presses; ++i)
            window->PSHCANCEL();
        pressed = true;
        // Result 2 is what the window gives when it is ended. It is read straight after the
        // presses, while the run is still on the call stack.
        closedDuringRun = window->result() == 2;
    }
};

// "Ende" during a run stops it after the record at hand and leaves no cancel request behind; a
// second "Ende" keeps the cancel and closes the window once the run has ended, never under it.
TEST_F(DbTools, CancelDuringARunStopsItAndASecondClosesAfterIt)
{
    makeWeights("2024SO");
    std::vector<Satz> recs;
    // The names differ so that the protocol shows which records the run reached.
    for (const char* name : {"Anna", "Bert", "Cleo"}) {
        Satz s = kandidat("2024SO", QString::number(recs.size() + 1).rightJustified(3, '0'),
                          {{"NAME", name}});
        for (int g = 1; g <= 5; ++g)
            s[QStringLiteral("G%1").arg(g)] = QStringLiteral("  5  5  5");
        recs.push_back(s);
    }
    makeCandidates(recs);
    for (const int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        TOOL_WND w(testsupport::context(), groups, nullptr);
        ASSERT_TRUE(w.SETUP());
        CancelDuringRun ende;
        ende.window = &w;
        ende.presses = presses;
        {
            // The pressing interface is in force for the click alone. The click returns only when
            // the run is over, so the checks after the block see the final state.
            edk::ScopedRunUi scoped(testsupport::context(), ende);
            c<QPushButton>(w, "PSHERGEBNISSE")->click();
        }
        EXPECT_TRUE(ende.pressed);
        EXPECT_FALSE(ende.closedDuringRun);
        EXPECT_FALSE(w.laeuft());
        // One press stops the run and leaves the window open with result 0; the second press is
        // carried out after the run and gives 2.
        EXPECT_EQ(w.result(), presses == 2 ? 2 : 0);
        EXPECT_FALSE(w.abbruch().requested());
        const QStringList files = QDir(temp).entryList({QStringLiteral("Prot_Neuberechnung_*")});
        // One protocol per round is expected, which is why each round deletes its own at the end.
        ASSERT_EQ(files.size(), 1);
        const QString text = edk::fromAnsi(importstest::readAll(temp + files[0]));
        // The cancel arrives at the first record: Anna is finished, Bert is never begun, and the
        // count in the protocol is 1.
        EXPECT_TRUE(text.contains(QStringLiteral("Prüfling >Anna<"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Prüfling >Bert<"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral(" im Teil1 >1< Prüflinge"))) << text.toStdString();
        QFile::remove(temp + files[0]);
    }
}

TEST_F(DbTools, MoveOutOfARecentPeriodIsRefusedAndItsButtonStaysOff)
{
    // Counted back from today, so the period stays recent whenever the test runs.
    const int jahr = edk::heute().year() - 1;
    makeCandidates(numbered(3, QString::number(jahr) + QStringLiteral("SO")));
    TOOL_WND w(testsupport::context(), groups, nullptr);
    w.SETUP();
    c<QDateEdit>(w, "DTP1")->setDate(QDate(jahr, 1, 1));
    auto* move = c<QPushButton>(w, "PSHDELFINISH");
    // The button starts enabled, which shows that the refusal comes from the click and not from an
    // empty list.
    ASSERT_TRUE(move->isEnabled());
    move->click();
    EXPECT_TRUE(ui->shown(QStringLiteral("Das geht nicht !")));
    EXPECT_FALSE(move->isEnabled());
}

// The year field reaches the old periods a board moves out or deletes: those of the data path's
// period folders, even when the earliest period shown is a later one (the first start stores the
// current period there before it knows the data path), and those from the earliest period shown.
TEST_F(DbTools, TheYearFieldReachesTheOldPeriodsOfTheDataPath)
{
    const struct Fall {
        const char* zeitGP1;
        const char* ordner; // a period folder of the data path, "" none
        int erstesJahr;
    } faelle[] = {{"2024SO", "2021WI", 2021},
                  {"2019SO", "2021WI", 2019},
                  {"2022SO", "", 2022},
                  {"", "2021WI", 1900}};
    makeCandidates(numbered(3, QStringLiteral("2021WI")));
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.zeitGP1) + " " + f.ordner);
        // The folder of the round before would otherwise lower the earliest year in the round that
        // wants none.
        QDir(dp + "2021WI").removeRecursively();
        if (*f.ordner) {
            ASSERT_TRUE(QDir().mkpath(dp + f.ordner));
        }
        // The setting has to be in place before the window is built and set up. The earlier of
        // this period and the folder wins: 2024SO with a 2021WI folder starts at 2021, 2019SO
        // stays at 2019. With no stored period the field opens from 1900.
        testsupport::context().settings().ZeitGP1 = QString::fromLatin1(f.zeitGP1);
        TOOL_WND w(testsupport::context(), groups, nullptr);
        w.SETUP();
        auto* jahr = c<QDateEdit>(w, "DTP1");
        EXPECT_EQ(jahr->minimumDate(), QDate(f.erstesJahr, 1, 1));
        // With 2022 as the earliest year the field cannot reach 2021, so the rest does not apply.
        if (f.erstesJahr > 2021)
            continue;
        jahr->setDate(QDate(2021, 1, 1));
        // The state after SETUP is not fixed here, and a blind click would switch a winter choice
        // back off.
        if (!c(w, "CHK1")->isChecked())
            c(w, "CHK1")->click(); // winter
        EXPECT_EQ(jahr->date().year(), 2021);
        EXPECT_TRUE(c<QPushButton>(w, "PSHDELFINISH")->isEnabled());
        EXPECT_EQ(c<QLabel>(w, "TXT1")->text().trimmed(), QStringLiteral("3"));
    }
}

TEST_F(DbTools, BulkPassWritesGroupsNumbersAndTextInExamNumberOrder)
{
    auto recs = numbered(10);
    recs[0][QStringLiteral("PGRP")] = QStringLiteral("XX"); // exam number 010 already grouped
    makeCandidates(recs);
    makeExaminers({});
    FakeOwner owner;
    TOOL_WND w(testsupport::context(), groups, &owner);
    w.SETUP();
    // Three operations are combined in one pass: numbers from 1 in three places, a split into
    // three groups and an additional text.
    c(w, "CHK5")->click();
    c<QLineEdit>(w, "SLE1")->setText(QStringLiteral("1"));
    c<QLineEdit>(w, "SLE2")->setText(QStringLiteral("3"));
    c(w, "CHK6")->click();
    c<QLineEdit>(w, "SLE3")->setText(QStringLiteral("3"));
    c(w, "CHK7")->click();
    c<QLineEdit>(w, "SLE4")->setText(QStringLiteral("  Innung Mitte  "));
    c<QPushButton>(w, "PSHOK")->click();
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Fertig"), QStringLiteral("es wurden 10 Datensätze bearbeitet.")));
    ASSERT_EQ(owner.setups.size(), 1u);
    // The owner is told once to set itself up again, with the area and period just worked on.
    EXPECT_EQ(owner.setups[0], std::make_tuple(true, 1, QStringLiteral("2024SO"), false));
    // Stored in reverse order; dbfread reads record order.
    EXPECT_EQ(column("PNR"),
              QStringList({"010", "009", "008", "007", "006", "005", "004", "003", "002", "001"}));
    // Ten in three groups is 3, 3, 4: 001 to 003 get group 1, 004 to 006 group 2, the rest group
    // 3. Number 010 keeps its XX but still holds its place in the last group. The numbers above
    // come out unchanged because the pass follows exam numbers; in record order the first record
    // would have received 001.
    EXPECT_EQ(column("PGRP"), QStringList({"XX", "3", "3", "3", "2", "2", "2", "1", "1", "1"}));
    EXPECT_EQ(column("INNUNG").count(QStringLiteral("Innung Mitte")), 10);
    EXPECT_FALSE(c(w, "CHK5")->isChecked());
}

// New exam numbers and periods go into the exam-number index of their part along with the
// records: a seek on every changed key finds its record.
TEST_F(DbTools, BulkPassKeepsTheExamNumberIndexesCurrent)
{
    for (const bool teil2 : {false, true}) {
        SCOPED_TRACE(teil2);
        std::vector<Satz> recs;
        for (int i = 1; i <= 12; ++i)
            recs.push_back({{"JAHR", "2024SO"},
                            {"PNR", QString::number(i).rightJustified(3, '0')},
                            {"JAHR_G", "2024SO"},
                            {"PNR_G", QString::number(i).rightJustified(3, '0')},
                            {"BERUF", "1"}});
        makeCandidates(recs);
        Massenauftrag a;
        a.teil2 = teil2;
        a.zeitraum = "2024SO";
        a.nummern = true;
        a.start = 501;
        a.stellen = 3;
        a.zeitraumAendern = true;
        a.neuerZeitraum = "2024WI";
        std::vector<uint32_t> liste;
        for (uint32_t r = 1; r <= 12; ++r)
            liste.push_back(r);
        const Massenergebnis e = massenaenderung(testsupport::context(), nullptr, a, liste);
        ASSERT_EQ(e.bearbeitet, 12);
        // INNR holds the Teil-1 period and number, INNRG2 those of Teil 2. Both are checked each
        // time, the one of the untouched part for its old keys.
        for (const char* index : {"INNR", "INNRG2"}) {
            auto db = testsupport::context().engine().open(dp + QStringLiteral("PRUEFUNG.DBF"),
                                                           tables::Share::Shared);
            ASSERT_TRUE(db);
            const int order = db->attachIndex(dp + index + QStringLiteral(".CDX"));
            ASSERT_GT(order, 0);
            ASSERT_TRUE(db->setOrder(order));
            const bool changed = (QLatin1String(index) == QLatin1String("INNRG2")) == teil2;
            for (uint32_t r = 1; r <= 12; ++r) {
                // Numbering starts at 501 for record 1, so record 12 is sought as 2024WI512 in the
                // changed index and as 2024SO012 in the other.
                const QString key = changed ? "2024WI" + QString::number(500 + r)
                                            : "2024SO" + QString::number(r).rightJustified(3, '0');
                EXPECT_TRUE(db->seek(key)) << index << " " << key.toStdString();
                EXPECT_EQ(db->recno(), r) << index << " " << key.toStdString();
            }
            EXPECT_TRUE(db->close());
        }
    }
}

// Another workstation holds a record while the bulk pass waits for its lock; while the question
// to try again is up, another window (the pick list) opens and closes the candidate table
// through its shared slot: the pass goes on with its own table once the lock is free.
TEST_F(DbTools, BulkPassLockQuestionKeepsItsTableWhileThePickListReopensTheSlot)
{
    std::vector<Satz> recs;
    for (int i = 1; i <= 3; ++i)
        recs.push_back({{"JAHR", "2024SO"},
                        {"PNR", QString::number(i).rightJustified(3, '0')},
                        {"BERUF", "1"}});
    makeCandidates(recs);
    Massenauftrag a;
    a.zeitraum = "2024SO";
    a.nummern = true;
    a.start = 501;
    a.stellen = 3;
    importstest::StoerEngine stoer(testsupport::context().engine());
    stoer.s.locks = 11; // the first try and ten more: then the question
    // The wrapper must be taken out again before it goes out of scope, hence the reset to null
    // after the run.
    testsupport::context().setEngine(&stoer);
    Massenergebnis e;
    {
        testsupport::SlotReopeningUi pickList(QStringLiteral("Satz-Verriegelung"), ui.get());
        pickList.replies = {ui::Reply::Yes};
        e = massenaenderung(testsupport::context(), nullptr, a, {1, 2, 3});
        // Exactly one reopening proves that the question came up once and that the slot really was
        // disturbed during it.
        EXPECT_EQ(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
    }
    testsupport::context().setEngine(nullptr);
    // All three records count, the one whose lock was refused at first included.
    EXPECT_EQ(e.bearbeitet, 3);
    EXPECT_EQ(column("PNR"), QStringList({"501", "502", "503"}));
}

TEST_F(DbTools, BulkPassEdgeCases)
{
    struct Case {
        const char* name;
        std::vector<Satz> records;
        Massenauftrag a;
        QString field;
        QStringList values;
        QString finish;
    };
    // Only the record with Teil 1 closed may be closed in Teil 2; the other stays open and is
    // nevertheless counted as processed.
    Massenauftrag close2;
    close2.teil2 = true;
    close2.zeitraum = "2024SO";
    close2.abschliessen = true;
    // Six blanks are the empty period at full field width. The list also contains a record of
    // 2023SO, which has to keep its period.
    Massenauftrag fill;
    fill.ohneZeitraum = true;
    fill.zeitraum = "      ";
    fill.zeitraumAendern = true;
    fill.neuerZeitraum = "2024WI";
    // The group is compared as text here: 01 is not 1, unlike in the list filter. Berta belongs to
    // the set through the second entry of B|A.
    Massenauftrag set;
    set.zeitraum = "2024SO";
    set.pruefersatz = true;
    set.setGruppe = "1";
    set.setBegriff = "A";
    // An offset of 26 makes the first group number 27, which is BA. The closed record takes no
    // place in the split, so the open one after it still receives this first name.
    Massenauftrag alpha;
    alpha.zeitraum = "2024SO";
    alpha.gruppen = true;
    alpha.alpha = true;
    alpha.gruppenzahl = 2;
    alpha.anzahl = 3;
    alpha.offset = 26;
    // The places are a minimum and cut nothing off: 1234 in two places stays 1234.
    Massenauftrag shortDigits;
    shortDigits.zeitraum = "2024SO";
    shortDigits.nummern = true;
    shortDigits.start = 1234;
    shortDigits.stellen = 2;
    const Case cases[] = {
        {"Teil 2 closes only after Teil 1",
         {{{"JAHR_G", "2024SO"}, {"PNR_G", "1"}, {"BERUF", "1"}, {"ZU1", "T"}},
          {{"JAHR_G", "2024SO"}, {"PNR_G", "2"}, {"BERUF", "1"}, {"ZU1", "F"}}},
         close2,
         "ZU2",
         {"T", ""},
         "es wurden 2 Datensätze bearbeitet."},
        {"blank periods filled, not counted",
         {kandidat("", "001"), kandidat("", "002"), kandidat("2023SO", "003")},
         fill,
         "JAHR",
         {"2024WI", "2024WI", "2023SO"},
         "es wurden 0 Datensätze bearbeitet."},
        {"set only for the exact group",
         {kandidat("2024SO", "001", {{"PGRP", "1"}}), kandidat("2024SO", "002", {{"PGRP", "01"}})},
         set,
         "P2",
         {"Berta", ""},
         "es wurden 2 Datensätze bearbeitet."},
        {"closed record skipped",
         {kandidat("2024SO", "001", {{"ZU1", "T"}}), kandidat("2024SO", "002")},
         alpha,
         "PGRP",
         {"", "BA"},
         "Sätze gesperrt !\r\nes wurden 1 Datensätze bearbeitet."},
        {"fewer digits keep the number whole",
         {kandidat("2024SO", "001")},
         shortDigits,
         "PNR",
         {"1234"},
         "es wurden 1 Datensätze bearbeitet."},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        makeCandidates(cs.records);
        makeExaminers({{"Anton", "1", "A"}, {"Berta", "2", "B|A"}, {"Carl", "3", "A"}});
        // The list names every record, also those an operation must leave alone, so sparing them
        // is up to the pass itself.
        std::vector<uint32_t> list;
        for (uint32_t i = 1; i <= cs.records.size(); ++i)
            list.push_back(i);
        const Massenergebnis e = massenaenderung(testsupport::context(), nullptr, cs.a, list);
        EXPECT_EQ(fertigText(testsupport::context(), nullptr, e), cs.finish);
        EXPECT_EQ(column(cs.field), cs.values);
    }
    // The boxes are not cleared between the cases, so the one from the examiner set case is still
    // found after the loop.
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Prüfer-Set"),
                  QStringLiteral("Alle Prüfer der Gruppe 1 werden wie folgt überschrieben:\r\n"
                                 "Prüfer1: Anton\r\nPrüfer2: Berta\r\nPrüfer3: Carl")));
}

// Records whose lock stays refused are left unchanged, counted, and named (record number, exam
// number, name) in the question that offers another try and in the final box.
TEST_F(DbTools, RefusedLocksLeaveTheRecordsAndNameThem)
{
    makeCandidates({kandidat("2024SO", "001"), kandidat("2024SO", "002"),
                    kandidat("2024SO", "003", {{"NAME", "Zeller, Ina"}}),
                    kandidat("2024SO", "004")});
    toolstest::FaultEngine engine;
    engine.faults.refuseLock = {2, 3};
    // One refusal per locked record: after No the pass leaves that record and goes on to the next,
    // which is why record 4 is still written.
    ui->replies = {ui::Reply::No, ui::Reply::No}; // "erneut versuchen ?" after ten tries
    Massenauftrag a;
    a.zeitraum = "2024SO";
    a.zusatz = true;
    a.zusatztext = "neu";
    const Massenergebnis e = massenaenderung(testsupport::context(), nullptr, a, {1, 2, 3, 4});
    EXPECT_EQ(e.bearbeitet, 2);
    EXPECT_EQ(e.verriegelt, 2);
    EXPECT_EQ(column("INNUNG"), QStringList({"neu", "", "", "neu"}));
    const QString frage = "Der Satz konnte zur Speicherung nicht verriegelt werden \r\n";
    EXPECT_TRUE(ui->shown("Satz-Verriegelung", frage + "Satz 2, Prüfnummer 002, Name 002\r\n\r\n"
                                                       "Möchten Sie es erneut versuchen ?"))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("Satz-Verriegelung", frage + "Satz 3, Prüfnummer 003, Zeller, Ina"));
    // The complete text is compared: first the count of unchanged records, then their names, last
    // the number processed.
    EXPECT_EQ(fertigText(testsupport::context(), nullptr, e),
              "2 Sätze konnten nicht verriegelt werden und blieben unverändert !\r\n"
              "Satz 2, Prüfnummer 002, Name 002\r\n"
              "Satz 3, Prüfnummer 003, Zeller, Ina\r\n"
              "es wurden 2 Datensätze bearbeitet.");
}

// Hundreds of records left unchanged: the final box names the first ten, counts the others and
// names the protocol in the temp folder that lists all of them.
TEST_F(DbTools, TheFinalBoxNeverGrowsWithTheRecordsLeftUnchanged)
{
    // The result is filled by hand; only the wording is under test, so no pass runs and no table
    // is needed.
    Massenergebnis e;
    e.bearbeitet = 3;
    e.verriegelt = 300;
    for (int i = 1; i <= 300; ++i)
        e.unverriegelt << QStringLiteral("Satz %1, Prüfnummer %1, Name %1").arg(i);
    const QString text = fertigText(testsupport::context(), nullptr, e);
    const QStringList zeilen = text.split("\r\n");
    // One headline, the named records, then three lines: the count of the others, the protocol
    // path and the number processed. Ten of 300 are named, which leaves 290.
    EXPECT_EQ(zeilen.size(), 1 + edk::kKastenZeilen + 3) << text.toStdString();
    EXPECT_EQ(zeilen.value(0),
              "300 Sätze konnten nicht verriegelt werden und blieben unverändert !");
    EXPECT_TRUE(text.contains("... und 290 weitere (siehe Protokoll)\r\nProtokoll: " + temp));
    EXPECT_EQ(zeilen.last(), "es wurden 3 Datensätze bearbeitet.");
    // The path is the line before the last, read after its label.
    const QString pfad = zeilen.value(zeilen.size() - 2).mid(QStringLiteral("Protokoll: ").size());
    // Each entry contains the word once, so 300 hits mean that the protocol left no record out.
    EXPECT_EQ(edk::fromAnsi(importstest::readAll(pfad)).count("Prüfnummer"), 300);
}

// Filling empty periods: a write that fails is reported and ends the pass.
TEST_F(DbTools, FailedPeriodFillIsReported)
{
    makeCandidates({kandidat("", "001"), kandidat("", "002")});
    toolstest::FaultEngine engine;
    engine.faults.failPutField = QStringLiteral("JAHR");
    Massenauftrag a;
    a.ohneZeitraum = true;
    a.zeitraum = "      ";
    a.zeitraumAendern = true;
    a.neuerZeitraum = "2024WI";
    const Massenergebnis e = massenaenderung(testsupport::context(), nullptr, a, {1, 2});
    // This count alone proves little, as filled periods are not counted even when the pass
    // succeeds; the box and the unchanged column below are the real evidence.
    EXPECT_EQ(e.bearbeitet, 0);
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"),
                          QStringLiteral("Der Satz 1 konnte nicht geschrieben werden:")));
    EXPECT_EQ(column("JAHR"), QStringList({"", ""}));
}

TEST_F(DbTools, UnknownSetOrMissingAreaOrRightWritesNothing)
{
    makeCandidates({kandidat("2024SO", "001")});
    makeExaminers({{"Anton", "1", "A"}});
    Massenauftrag a;
    a.zeitraum = "2024SO";
    a.pruefersatz = true;
    a.setBegriff = "ZZ";
    // gelaufen tells a refused job from a run that merely had nothing to change. No examiner
    // belongs to set ZZ, so the job ends before the record is touched.
    EXPECT_FALSE(massenaenderung(testsupport::context(), nullptr, a, {1}).gelaufen);
    EXPECT_TRUE(ui->shown(QStringLiteral("Prüfer-Set"),
                          QStringLiteral("Der Prüfer-Set konnte nicht gefunden werden !")));
    Massenauftrag b;
    b.zeitraum = "2024SO";
    b.beruf = true;
    // Area 0 means that none was chosen. The next attempt names a real number, so that there the
    // missing right alone is what stops it.
    b.berufNr = 0;
    EXPECT_FALSE(massenaenderung(testsupport::context(), nullptr, b, {1}).gelaufen);
    b.berufNr = 3;
    testsupport::context().RECHTESTRING = QStringLiteral("NNNN");
    EXPECT_FALSE(massenaenderung(testsupport::context(), nullptr, b, {1}).gelaufen);
    // After three refusals the record still has the area it was created with.
    EXPECT_EQ(column("BERUF"), QStringList({"1"}));
}

} // namespace
