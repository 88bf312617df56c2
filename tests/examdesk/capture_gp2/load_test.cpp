// Searching and loading a Teil-2 candidate on a DBF data path: the typed search by number and
// by name, the test candidate that cannot be stored, and the notices of the load (repeat record
// without weighted sums, Teil-1 points without a Teil-1 value, differing weights, differing
// pass flag).
#include "capture_gp2_fixture.h"
#include "common/foundation/RunContext.h"
#include "examdesk/capture_gp2/ErfassungGP2.h"
#include "examdesk/capture_gp2/GP1Zuwert.h"
#include "examdesk/capture_gp2/Window_GP1ZU.h"
#include "examdesk/support/failed_unlock.h"

#include <QLineEdit>

using testsupport::context;

using namespace gp2test;
using capturetest::CaptureTest;
using capturetest::Fields;

namespace
{

class Gp2LoadTest : public Teil2Daten
{
  protected:
    std::vector<QStringList> lists;
    QString pick; // the list's answer; empty: the last row
    std::unique_ptr<ErfassungGP2> w;

    void SetUp() override
    {
        Teil2Daten::SetUp();
        Gp2Services d;
        d.tabellenSchluessel = [this](const QString& name, const QString& avnr) {
            return groups.taskTableKey(name, avnr);
        };
        d.hinweis = [](const QString&, const QString&) {};
        d.auswahl = [this](const QList<AuswahlSpalte>&, const QList<QStringList>& rows,
                           const QString&) {
            QStringList names;
            for (const QStringList& r : rows)
                names << r[1];
            lists.push_back(names);
            return pick.isEmpty() ? rows.last().last() : pick;
        };
        w = std::make_unique<ErfassungGP2>(context(), d);
        ASSERT_TRUE(w->SETUP("2024SO"));
    }
    int boxes(const QString& caption, const QString& part)
    {
        int n = 0;
        for (const auto& b : ui->boxes)
            n += b.caption == caption && b.text.contains(part);
        return n;
    }
};

Fields candidate(const QString& jahr, const QString& pnr, const QString& name)
{
    Fields f{{"JAHR_G", jahr},    {"PNR_G", pnr},      {"NAME", name}, {"P1_G", "Lehrer"},
             {"P2_G", "Meister"}, {"P3_G", "Geselle"}, {"PP", "24"},   {"VERSION", "VO2021"}};
    for (int a = 1; a <= 4; ++a)
        f[QStringLiteral("G%1_G").arg(a)] =
            bereichssatz(QStringList{"80", "80", "80"} + QStringList(12, QString()) +
                             (a == 1 ? QStringList{"80", "80", "80"} : QStringList{}),
                         false);
    return f;
}

// Two records with a stored Teil-2 result, numbered from `pnr`: pass flag true, then false.
std::vector<Fields> mitErgebnis(int pnr)
{
    Fields ok = candidate("2024SO", QString::number(pnr), "C");
    ok["PP_G"] = "70";
    ok["OK"] = "T";
    Fields nichtOk = ok;
    nichtOk["PNR_G"] = QString::number(pnr + 1);
    nichtOk["OK"] = "F";
    return {ok, nichtOk};
}

} // namespace

TEST_F(Gp2LoadTest, TypedSearchByNumberAndByName)
{
    candidates({candidate("2024SO", "17", "Berger, Anna"), candidate("2023WI", "17", "Brandt, Ole"),
                candidate("2024SO", "18", "Berger, Tom"), candidate("2024SO", "19", "Kraus, Eva")});
    struct Case {
        const char* name;
        const char* nummer;
        int recno;       // loaded record, 0: none
        int listRows;    // rows of the pick list, 0: no list
        const char* box; // part of the "Suche" box, empty: none
    } const cases[] = {
        {"", "17", 1, 0, ""},     // number in the window's period only
        {"kraus", "", 4, 0, ""},  // name, case folded
        {"Berger", "", 3, 2, ""}, // two of the period: the list, its last row
        {"Brandt", "", 0, 0, "im Zeitraum 2024SO nicht gefunden"}, // other period only
        {"", "55", 0, 0, "nicht gefunden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.nummer);
        w->CLEARALL();
        w->z().setText("SLE1", c.name);
        w->z().setText("SLE2", c.nummer);
        lists.clear();
        ui->boxes.clear();
        w->PSHSUCH();
        if (c.recno) {
            EXPECT_EQ(w->SATZNUMMER(), c.recno);
            EXPECT_EQ(w->z().text("TXT25"), QString::number(c.recno));
        } else {
            EXPECT_TRUE(ui->shown("Suche", c.box)) << ui->log().join("\n").toStdString();
            // The candidate loaded before (record 3) stays on display and named in the fields.
            EXPECT_EQ(w->SATZNUMMER(), 3);
            EXPECT_EQ(w->z().text("SLE1"), "Berger, Tom");
            EXPECT_EQ(w->z().text("SLE2"), "18");
        }
        EXPECT_EQ(lists.size(), c.listRows ? 1u : 0u);
        if (c.listRows) {
            EXPECT_EQ(lists[0], (QStringList{"Berger, Anna", "Berger, Tom"}));
        }
    }
    // Typing a name over a loaded candidate empties the number, so the name is searched.
    w->laden(1);
    for (const QString t : {"K", "Kr"})
        w->EDITCHANGE("SLE1", t);
    EXPECT_TRUE(w->z().text("SLE2").isEmpty());
    w->PSHSUCH();
    EXPECT_EQ(w->SATZNUMMER(), 4);
}

TEST_F(Gp2LoadTest, TestCandidateIsNeverStored)
{
    Fields rec = candidate("2024SO", "5", "Weber, Jan");
    rec["PP_G"] = "70";
    candidates({rec, candidate("2024SO", "6", "Weber, Kim")});
    w->laden(2);
    EXPECT_FALSE(w->z().aktiv("PSHTEST")); // no Teil-2 result stored
    // The stored pass flag disagrees with the points: "Ja" has the result computed and stored.
    ui->replies = {ui::Reply::Yes};
    w->laden(1);
    EXPECT_TRUE(ui->shown("Fehler", "Das DB-Feld OK enthält die Information"));
    ASSERT_TRUE(w->z().aktiv("PSHTEST"));

    // Unsaved input: the notice asks to save first; no test candidate is made.
    w->eingabe().mark();
    ui->replies = {ui::Reply::Yes};
    w->PSHTEST();
    EXPECT_TRUE(ui->shown("Hinweis", "Es wurden Daten geändert. Bitte speichern."));
    EXPECT_FALSE(w->testkandidat());
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_TRUE(w->eingabe().pending()); // the input stays unsaved until saved or dropped

    w->eingabe().clear(); // dropped
    w->laden(1);
    const QJsonObject before = record(1);
    ui->replies = {ui::Reply::Yes};
    w->PSHTEST();
    ASSERT_TRUE(w->testkandidat());
    EXPECT_EQ(w->z().text("SLE1"), "TESTPRÜFLING");
    EXPECT_EQ(w->z().text("SLE2"), "99999");
    EXPECT_FALSE(w->z().aktiv("PSHSUCH"));
    // Points typed into the test candidate: the save refuses, the record stays as it was.
    Bereichsseite& s = w->seite(2);
    s.feldBetreten(1);
    s.getippt(1, "10");
    s.feldVerlassen(1);
    EXPECT_FALSE(w->z().aktiv("PSHSAVE"));
    EXPECT_FALSE(w->PSHSAVE(true));
    EXPECT_EQ(record(1), before);
    // "Ende" and the next search drop it without a question.
    ui->boxes.clear();
    EXPECT_TRUE(w->PSHCANCEL());
    w->laden(2);
    EXPECT_FALSE(w->testkandidat());
    EXPECT_FALSE(ui->shown("Anfrage"));
    EXPECT_EQ(record(1), before);
}

TEST_F(Gp2LoadTest, LoadNotices)
{
    // 1: repeat record of the current period without weighted sums; 2: Teil-1 points without
    // a Teil-1 value; 3 and 4: a stored Teil-2 result with other weights and each pass flag.
    Fields wh = candidate("2024SO", "1", "A");
    wh["G5_G"] = "1   ";
    Fields ohneT1 = candidate("2024SO", "2", "B");
    ohneT1["PP"] = "";
    ohneT1["G1"] = capturetest::packed({"50"});
    const std::vector<Fields> paar = mitErgebnis(3);
    candidates({wh, ohneT1, paar[0], paar[1]});

    w->laden(1);
    EXPECT_TRUE(ui->shown("Hinweis", "enthält keine" + QString("\r\n") +
                                         "gewichteten Daten der vorherigen Prüfung !"));
    w->laden(2);
    EXPECT_TRUE(ui->shown("Wichtiger Hinweis", "Der Prüfling hat keinen"));
    EXPECT_FALSE(ui->shown("Wichtiger Hinweis", "manuell eintragen"));
    EXPECT_FALSE(ui->shown("Achtung !"));

    ui->boxes.clear();
    ui->replies = {ui::Reply::No, ui::Reply::No, ui::Reply::No};
    w->laden(3);
    // The stored weights (12) are not the pages' weights: save offered, input marked unsaved.
    EXPECT_TRUE(ui->shown("Achtung !", "Die Werte der Wichtungen der TABs stimmen nicht"));
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    const bool lok3 = w->panel().lok;
    w->laden(4); // asks the unsaved-input question first (answered No)
    EXPECT_TRUE(ui->shown("Anfrage", "Sie haben Daten erfasst bzw. geändert !"));
    EXPECT_EQ(w->panel().lok, lok3);
    // Exactly one of the two stored flags differs from the computed one; answered No, so
    // nothing is recomputed or stored.
    EXPECT_EQ(boxes("Fehler", "Das DB-Feld OK enthält die Information: "), 1)
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(record(lok3 ? 4 : 3)["OK"].toString(), lok3 ? "F" : "T");
}

// The panel shows no total of both parts while Teil 1 has no result, and says why: for a
// record whose group 5 of Teil 1 holds no points, and for one without any Teil-1 points until
// its Teil-1 value is typed by hand; a record with a result of Teil 1 shows its total, and
// emptying the window clears the line.
TEST_F(Gp2LoadTest, WithoutAResultOfTeil1ThePanelShowsNoTotalAndSaysWhy)
{
    const QString warum =
        "Teil 1 hat kein Ergebnis. Ohne Ergebnis aus Teil 1 wird kein Gesamtergebnis gebildet.";
    Fields gruppeOhne = candidate("2024SO", "1", "A");
    gruppeOhne["PP"] = "";
    for (int g = 1; g <= 4; ++g)
        gruppeOhne[QStringLiteral("G%1").arg(g)] = capturetest::packed({"50", "50", "50"});
    Fields ohneT1 = candidate("2024SO", "2", "B");
    ohneT1["PP"] = "";
    candidates({gruppeOhne, ohneT1, candidate("2024SO", "3", "C")});
    // The Teil-1 value typed by hand (the dialog's save) for the record without Teil-1 points.
    Gp2Services d;
    d.hinweis = [](const QString&, const QString&) {};
    d.gp1Wert = [](tables::Satzstand& geladen) {
        ASSERT_TRUE(tables::OPENDB(context(), "PRUEFUNG"));
        ASSERT_TRUE(context().runTables().SERVER_PRUEFUNG->goTo(2));
        EXPECT_EQ(gp1WertSpeichern(context(), nullptr, *context().runTables().SERVER_PRUEFUNG, "21",
                                   geladen),
                  GP1Speicherung::Gespeichert);
        EXPECT_TRUE(context().runTables().SERVER_PRUEFUNG->close());
        context().runTables().SERVER_PRUEFUNG.reset();
    };
    w = std::make_unique<ErfassungGP2>(context(), d);
    ASSERT_TRUE(w->SETUP("2024SO"));

    struct Fall {
        int satz;
        bool ergebnis; // the panel shows a total and no line
        std::deque<ui::Reply> antworten;
    };
    for (const Fall& f : {Fall{1, false, {}}, Fall{3, true, {}}, Fall{2, false, {ui::Reply::No}},
                          Fall{2, true, {ui::Reply::Yes}}}) {
        SCOPED_TRACE(f.satz);
        w->PSHCLEAR();
        ui->boxes.clear();
        ui->replies = f.antworten;
        w->laden(f.satz);
        EXPECT_EQ(w->z().text("TXT71"), f.ergebnis ? QString() : warum)
            << ui->log().join('\n').toStdString();
        EXPECT_EQ(w->z().text("TXT28").isEmpty(), !f.ergebnis)
            << w->z().text("TXT28").toStdString();
        if (!f.ergebnis) {
            EXPECT_EQ(w->z().pinsel("TXT28"), Pinsel::Weiss);
            EXPECT_FALSE(w->panel().lok);
        }
    }
    EXPECT_EQ(record(2)["PP"].toString().trimmed(), "21,00");
    w->laden(1);
    ASSERT_FALSE(w->z().text("TXT71").isEmpty());
    w->PSHCLEAR();
    EXPECT_EQ(w->z().text("TXT71"), QString());
}

TEST_F(Gp2LoadTest, Teil2TaskTablesAreCountedInTheTeil2Period)
{
    const QString folder = dp + "2024SO/Tabellen/1_EnGeb/";
    QDir().mkpath(folder);
    const QString key = QStringLiteral("Abel") + QChar(127) + "AV1";
    for (const QString& name :
         {"24SO1GP2_Kundenauftrag_1_" + key + ".TAB", "24SO1GP1_Planung_1_" + key + ".TAB",
          QStringLiteral("24SO1GP2_LEER.TAB")}) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Fields rec = candidate("2024SO", "1", "Abel");
    rec["AVNR"] = "AV1";
    Fields bad = rec;
    bad["JAHR_G"] = "20..SO";
    candidates({rec, bad});
    w->laden(1);
    EXPECT_EQ(w->z().text("TXT51"), "1");
    w->laden(2); // a period that names no valid folder counts none
    EXPECT_EQ(w->z().text("TXT51"), "0");
}

TEST_F(Gp2LoadTest, CommandsAreEnabledAsTheWindowMovesOn)
{
    Fields mitErgebnis = candidate("2024SO", "1", "Abel");
    mitErgebnis["PP_G"] = "70";
    candidates({mitErgebnis, candidate("2024SO", "2", "Bebel")});
    const QStringList controls{"PSHSAVE", "PSHDRUCK", "PSHNOTIZ", "PSHTEST",
                               "PSHSUCH", "PSHCLEAR", "CBEX1"};
    auto state = [&]() {
        QString s;
        for (const QString& c : controls)
            s += w->z().aktiv(c) ? '1' : '0';
        return s;
    };
    auto typed = [&]() {
        Bereichsseite& s = w->seite(2);
        s.feldBetreten(1);
        s.getippt(1, "10");
        s.feldVerlassen(1);
    };
    auto save = [&]() { w->PSHSAVE(true); };
    struct Step {
        const char* what;
        std::function<void()> action;
        const char* expected; // SAVE DRUCK NOTIZ TEST SUCH CLEAR CBEX
    } const steps[] = {
        {"form", [] {}, "0000100"},
        {"load without a Teil-2 result", [&] { w->laden(2); }, "0110111"},
        {"points typed", typed, "1110111"},
        {"saved and reloaded", save, "0111111"}, // its Teil-2 result is stored now
        {"load with a Teil-2 result",
         [&] {
             ui->replies = {ui::Reply::No};
             w->laden(1);
         },
         "1111111"}, // the stored weights differ: save offered
        {"test candidate over unsaved input",
         [&] {
             ui->replies = {ui::Reply::Yes};
             w->PSHTEST();
         },
         "1110111"},
        {"reload dropping the input",
         [&] {
             ui->replies = {ui::Reply::No, ui::Reply::No};
             w->eingabe().clear();
             w->laden(1);
         },
         "1111111"},
        {"test candidate",
         [&] {
             w->eingabe().clear();
             ui->replies = {ui::Reply::Yes};
             w->PSHTEST();
         },
         "0000011"},
        {"points typed into the test candidate", typed, "0000011"},
        {"fields cleared: the test input goes without a question", [&] { w->PSHCLEAR(); },
         "0000100"},
        {"reload, typed, cleared answering No",
         [&] {
             w->laden(2);
             typed();
             ui->replies = {ui::Reply::No};
             w->PSHCLEAR();
         },
         "0000100"},
    };
    for (const Step& s : steps) {
        s.action();
        EXPECT_EQ(state(), QString::fromLatin1(s.expected)) << s.what;
    }
}

TEST_F(Gp2LoadTest, DifferingPassFlagIsRecomputedAndSavedOnYes)
{
    candidates(mitErgebnis(1));
    ui->replies = {ui::Reply::No};
    w->laden(1);
    const bool lok = w->panel().lok;
    const int target = lok ? 2 : 1; // the record whose stored flag differs
    ui->boxes.clear();
    ui->replies = {ui::Reply::No, ui::Reply::Yes}; // unsaved input (weights): No; "Fehler": Yes
    w->laden(target);
    ASSERT_TRUE(ui->shown("Fehler", "Das DB-Feld OK"));
    const QJsonObject r = record(target);
    EXPECT_EQ(r["OK"].toString(), lok ? "T" : "F");
    EXPECT_EQ(r["PP_G"].toString().trimmed(), w->z().text("TXT7"));
    EXPECT_EQ(w->SATZNUMMER(), target);
    EXPECT_FALSE(w->eingabe().pending());
}

TEST_F(Gp2LoadTest, MissingWeightingTableRefusesTheLoad)
{
    candidates({candidate("2024SO", "1", "A")});
    ASSERT_TRUE(QFile::remove(dp + "2024SO/24SO_WICHTUNG.DBF"));
    ui->boxes.clear();
    w->laden(1);
    EXPECT_FALSE(ui->boxes.empty()); // the check told why
    EXPECT_EQ(w->SATZNUMMER(), 0);
    EXPECT_TRUE(w->z().text("SLE2").isEmpty());
    w->eingabe().mark();
    EXPECT_FALSE(w->PSHSAVE(true));
}

TEST_F(Gp2LoadTest, RequirementCheckLeavesTheCountsOfKeptAreas)
{
    // Areas 1 and 3 are kept from the earlier attempt with its own counts (3); the blank counts
    // of areas 2 and 4 (and of Teil 1) are filled from the definitions, the kept ones stay.
    Fields rec = candidate("2024SO", "1", "Abel");
    rec["JAHR"] = "2024SO";
    rec["G5_G"] = "1 1 ";
    rec["ANFORD"] = "     3 3 ";
    candidates({rec});
    w->laden(1);
    EXPECT_EQ(dbfRecord("PRUEFUNG", 1, {"ANFORD"})["ANFORD"].toString(), "333313131");
    EXPECT_FALSE(ui->shown("Problem"));
    EXPECT_EQ(w->SATZNUMMER(), 1);
}

// The unlock is where a saved record reaches the disk: the Teil-2 save and the manual Teil-1
// value whose unlock fails say so, report no success and keep the input.
TEST_F(Gp2LoadTest, AFailedUnlockIsNoSuccess)
{
    candidates({candidate("2024SO", "1", "Abel")});
    tables::Satzstand geladen;
    std::unique_ptr<GP1ZU_WND> gp1zu;
    const unlocktest::Fall faelle[] = {
        {"Teil 2 capture",
         [&](importstest::Stoerung& s) {
             w->laden(1);
             Bereichsseite& wiso = w->seite(4);
             for (int n : {1, 2, 3}) {
                 wiso.feldBetreten(n);
                 wiso.getippt(n, "25");
                 wiso.feldVerlassen(n);
             }
             s.unlocks = 1;
             EXPECT_FALSE(w->PSHSAVE(true));
             return QString();
         },
         "Die geänderten Daten konnten NICHT gespeichert werden !",
         [&] {
             EXPECT_TRUE(w->eingabe().pending());
             EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
             EXPECT_EQ(w->seite(4).z().text("SLE1").trimmed(), "25");
             EXPECT_FALSE(context().mainWindow().dataSaved());
         }},
        {"manual Teil-1 value",
         [&](importstest::Stoerung& s) {
             geladen = geladenGP2(context(), 1);
             gp1zu = std::make_unique<GP1ZU_WND>(context(), nullptr, geladen);
             gp1zu->findChild<QLineEdit*>("SLE1")->setText("20");
             s.unlocks = 1;
             gp1zu->PSHSAVE();
             return QString();
         },
         "Der GP1-Wert und seine Prozente",
         [&] {
             EXPECT_NE(gp1zu->result(), QDialog::Accepted) << "the dialog stays";
             EXPECT_EQ(gp1zu->findChild<QLineEdit*>("SLE1")->text(), "20");
         }},
    };
    importstest::StoerEngine stoer(context().engine());
    unlocktest::pruefeFaelle(context(), ui.get(), stoer, faelle);
    gp1zu.reset();
    w.reset();
}

// A Teil 1 with a group without points has no result (PP empty): the load names the group
// instead of advising a save that changes nothing, and Teil 2 is neither passed in the panel, in
// its "Ergebnis" box nor in the stored pass flag, however many points it has. The same areas with
// a Teil-1 result pass.
TEST_F(Gp2LoadTest, WithoutAResultOfTeil1NothingIsPassed)
{
    Fields ohne = candidate("2024SO", "1", "A");
    ohne["PP"] = "";
    for (int g = 1; g <= 4; ++g)
        ohne[QStringLiteral("G%1").arg(g)] = capturetest::packed({"50", "50", "50"});
    Fields mit = candidate("2024SO", "2", "B");
    candidates({ohne, mit});

    w->laden(1);
    EXPECT_TRUE(ui->shown("Wichtiger Hinweis", "In der GP1 hat die Gruppe 5 keine Punkte."))
        << ui->log().join('\n').toStdString();
    EXPECT_FALSE(ui->shown("Wichtiger Hinweis", "erneut gespeichert werden"));
    EXPECT_FALSE(w->panel().lok);
    ui->boxes.clear();
    w->panel().PSHWERT(nullptr);
    EXPECT_TRUE(ui->shown("Prüfungsergebnis", "Teil 1 hat kein Ergebnis"));
    EXPECT_FALSE(ui->shown("Prüfungsergebnis", "bestanden"));
    ASSERT_TRUE(w->PSHSAVE(false)) << ui->log().join('\n').toStdString();
    EXPECT_EQ(record(1)["OK"].toString(), "F");
    EXPECT_EQ(record(1)["PP"].toString().trimmed(), "");

    w->laden(2);
    EXPECT_TRUE(w->panel().lok);
    ASSERT_TRUE(w->PSHSAVE(false));
    EXPECT_EQ(record(2)["OK"].toString(), "T");
}

namespace gp2test
{

// "Speichern" while another workstation holds the record, the lock's question answered "Nein":
// the box says who holds it and that nothing was stored, as the candidate window says it; the
// input stays.
TEST_F(Gp2LoadTest, ASaveWhileTheRecordIsHeldElsewhereSaysNothingWasStored)
{
    candidates({candidate("2024SO", "5", "Weber, Jan")});
    w->laden(1);
    Bereichsseite& s = w->seite(2);
    s.feldBetreten(1);
    s.getippt(1, "10");
    s.feldVerlassen(1);
    ASSERT_TRUE(w->eingabe().pending());
    const QJsonObject before = record(1);
    std::unique_ptr<tables::Db> other =
        context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    ASSERT_TRUE(other && other->goTo(1) && other->lockRecord());
    ui->boxes.clear();
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(w->PSHSAVE(true));
    EXPECT_TRUE(ui->shown("Satz-Verriegelung"));
    EXPECT_TRUE(ui->shown("Problem", "Der Datensatz ist an einem anderen Arbeitsplatz gesperrt.\r\n"
                                     "Die Daten wurden NICHT gespeichert."))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_EQ(record(1), before);
    EXPECT_TRUE(other->unlockAll());
}

} // namespace gp2test
