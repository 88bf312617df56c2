// The Teil-2 save and the manual Teil-1 value on a DBF candidate table, read back with
// python3-dbfread and python3-dbf.
#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"
#include "examdesk/capture_gp2/GP1Zuwert.h"
#include "examdesk/capture_gp2/LadenGP2.h"
#include "examdesk/capture_gp2/SpeichernGP2.h"
#include "examdesk/capture_gp2/Window_GP1ZU.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"
#include "examdesk/support/stoer_engine.h"
#include "support/slot_reopening_ui.h"

#include <QLineEdit>

using testsupport::context;

using namespace gp2test;
using capturetest::CaptureTest;
using capturetest::Fields;

namespace
{

class Gp2SaveTest : public CaptureTest
{
  protected:
    Owner owner;
    CancelToken abbruch; // the capture's cancel request the pages watch
    std::array<std::unique_ptr<Bereichsseite>, 4> pages;
    Steuerzustand fenster;

    // Four pages of one sub-area each (weights 50, 10, 10, 30; Fachgespräch 25 on area 1).
    void makePages()
    {
        const double w[] = {50, 10, 10, 30};
        for (int a = 1; a <= 4; ++a) {
            const Textzeilen d = definition(a, {a == 1 ? "75" : "100"}, QString::number(w[a - 1]),
                                            a == 1 ? "25" : QString());
            pages[a - 1] = std::make_unique<Bereichsseite>(
                context(), a, owner,
                [d](const QString&, const QString&, const QString&) { return d; }, abbruch);
            ASSERT_TRUE(pages[a - 1]->SETUP(a, "2024SO"));
        }
    }
    void loadArea(int a, const QString& stored)
    {
        Rec r;
        r.f[QStringLiteral("G%1_G").arg(a)] = stored;
        pages[a - 1]->UPDATE(r);
    }
    Speicherung save()
    {
        const std::array<const Bereichsseite*, 4> s{pages[0].get(), pages[1].get(), pages[2].get(),
                                                    pages[3].get()};
        tables::Satzstand geladen = gp2test::geladenGP2(context(), 1);
        return speichernGP2(context(), nullptr, geladen, [&](const Satz& stored) {
            return satzGP2(context(), stored, s, fenster);
        });
    }
    void panel(const std::map<int, QString>& cells)
    {
        for (const auto& [n, t] : cells)
            fenster.setText(QStringLiteral("TXT%1").arg(n), t);
    }
};

// A field as dbfread returns it raw, without the blanks that fill it to its width.
QString feld(const QJsonObject& r, const char* name)
{
    QString s = r[name].toString();
    while (s.endsWith(' '))
        s.chop(1);
    return s;
}

const QString kKept1 = QString("  1  2  3").leftJustified(71, ' ') + " 100,0000 150,0000 4 50,0";
const QString kSums = QString("  11,00  12,00  13,00  90,00  90,00  90,00  21,00  22,00  23,00"
                              "  31,00  32,00  33,00")
                          .leftJustified(105, ' ');

} // namespace

TEST_F(Gp2SaveTest, RepeaterKeepsAreasOneToThree)
{
    candidates({{{"JAHR", "2024SO"},
                 {"PNR", "0001"},
                 {"NAME", "Muster"},
                 {"G5_G", "111 "},
                 {"G1_G", kKept1},
                 {"G2_G", "kept 2"},
                 {"G3_G", "kept 3"},
                 {"GGW_G", kSums},
                 {"ANFORD", "33333111 "},
                 {"WH", "1"},
                 {"PP", "20"}}}); // Teil 1 has its result
    makePages();
    loadArea(4, bereichssatz({"60", "70", "80"}, false));
    fenster.setText("CBEX1", "Eins");
    fenster.setText("CBEX2", "Zwei");
    fenster.setText("CBEX3", "Drei");
    panel({{8, "4"},
           {9, "3"},
           {10, "3"},
           {11, "3"},
           {14, "100"},
           {15, "21"},
           {16, "21"},
           {17, "63"},
           {30, "150"},
           {31, "30"},
           {32, "30"},
           {33, "90"},
           {7, "68,333"},
           {27, "20"},
           {28, "88,333"},
           {35, "300"}});
    ASSERT_EQ(save(), Speicherung::Geschrieben);
    const QJsonObject r = record(1);
    EXPECT_EQ(feld(r, "G1_G"), kKept1);
    EXPECT_EQ(feld(r, "G2_G"), "kept 2");
    EXPECT_EQ(feld(r, "G3_G"), "kept 3");
    EXPECT_EQ(feld(r, "G4_G"),
              " 60 70 80" + QString(45 + 9, ' ') + "F  30,0  63,0000  90,0000 3 30,0");
    EXPECT_EQ(feld(r, "GGW_G"), kSums.left(84) + "  60,00  70,00  80,00");
    EXPECT_EQ(feld(r, "ANFORD"), "333331111");
    EXPECT_EQ(feld(r, "P2_G"), "Zwei");
    EXPECT_EQ(feld(r, "PP_G"), "68,333");
    EXPECT_EQ(feld(r, "BERUF"), "1");
    EXPECT_EQ(dbfRecord("PRUEFUNG", 1, {"OK"})["OK"].toString(), "T");

    // a second save writes the same record again: the pass flag follows the stored parts, not
    // the panel's total, so it stays as the same parts decide
    panel({{28, "0"}});
    ASSERT_EQ(save(), Speicherung::Geschrieben);
    const QJsonObject again = record(1);
    EXPECT_EQ(feld(again, "G4_G"), feld(r, "G4_G"));
    EXPECT_EQ(feld(again, "ANFORD"), feld(r, "ANFORD"));
    EXPECT_EQ(dbfRecord("PRUEFUNG", 1, {"OK"})["OK"].toString(), "T");

    // a credit wider than PP_G: nothing of the save is written
    panel({{7, "123,456"}});
    fenster.setText("CBEX2", "Anders");
    EXPECT_EQ(save(), Speicherung::Fehler);
    EXPECT_TRUE(ui->shown("Fehler", "PP_G"));
    EXPECT_EQ(feld(record(1), "P2_G"), "Zwei");
}

TEST_F(Gp2SaveTest, FirstAttemptExemptAndClosed)
{
    candidates(
        {{{"JAHR", "2024SO"}, {"PNR", "0001"}, {"NAME", "Muster"}},
         {{"JAHR", "2024SO"}, {"PNR", "0002"}, {"NAME", "Zu"}, {"ZU2", "T"}, {"PP_G", "1"}}});
    makePages();
    loadArea(1, bereichssatz({"80", "80", "80"}, true));
    loadArea(2, QString());
    loadArea(4, "F" + QString(99, ' '));
    panel({{14, "120"}, {30, "150"}, {8, "3"}, {11, "x"}, {17, "x"}, {33, "x"}});
    ASSERT_EQ(save(), Speicherung::Geschrieben);
    const QJsonObject r = record(1);
    EXPECT_EQ(feld(r, "G4_G").left(71), "F" + QString(70, ' '));
    EXPECT_EQ(feld(r, "G4_G").mid(71, 19), "  0,0000   0,0000 x");
    // an area without points: zero points and maximum, blank grade, the weight text
    EXPECT_EQ(feld(r, "G2_G").mid(71), "  0,0000   0,0000   10,0");
    EXPECT_EQ(feld(r, "GGW_G").left(21), "  60,00  60,00  60,00");
    EXPECT_EQ(feld(r, "ANFORD"), "     1111");
    EXPECT_EQ(dbfRecord("PRUEFUNG", 1, {"OK"})["OK"].toString(), "F");

    // Teil 2 closed: the notice, nothing written
    const std::array<const Bereichsseite*, 4> s{pages[0].get(), pages[1].get(), pages[2].get(),
                                                pages[3].get()};
    tables::Satzstand geladen2 = gp2test::geladenGP2(context(), 2);
    EXPECT_EQ(
        speichernGP2(context(), nullptr, geladen2,
                     [&](const Satz& stored) { return satzGP2(context(), stored, s, fenster); }),
        Speicherung::Abgeschlossen);
    EXPECT_TRUE(ui->shown("Hinweis", "Es wurde ein Wiederholer-Datensatz angelegt"));
    EXPECT_EQ(feld(record(2), "PP_G"), "1");
}

TEST_F(Gp2SaveTest, ManualTeil1Value)
{
    struct Case {
        QString text;
        bool ok;
    };
    for (const Case& c : {Case{"25", true}, Case{"30", true}, Case{"0", true}, Case{"12,5", true},
                          Case{"30.01", false}, Case{"30,01", false}, Case{"abc", false},
                          Case{"", false}, Case{"-1", false}})
        EXPECT_EQ(wertZulaessig(c.text, 30), c.ok) << c.text.toStdString();

    candidates({{{"JAHR", "2024SO"}, {"PNR", "0001"}, {"G5_G", "11"}, {"PP100", "50,00"}}});
    struct Save {
        QString text, pp, pp100, tail;
    };
    // one Teil-2 load, three saves: each save takes the stand it compares with again
    tables::Satzstand geladen = geladenGP2(context(), 1);
    for (const Save& c :
         {Save{"25", "25,00", "83,33", " 30 25,0002"}, Save{"30", "30,00", "100,00", " 30 30,0001"},
          // 0 does not keep the older percentage beside it
          Save{"0", "0,00", "0,00", " 30  0,000"}}) {
        ui->boxes.clear();
        ASSERT_TRUE(tables::OPENDB(context(), "PRUEFUNG"));
        ASSERT_TRUE(context().runTables().SERVER_PRUEFUNG->goTo(1));
        ASSERT_EQ(gp1WertSpeichern(context(), nullptr, *context().runTables().SERVER_PRUEFUNG,
                                   c.text, geladen),
                  GP1Speicherung::Gespeichert);
        EXPECT_TRUE(context().runTables().SERVER_PRUEFUNG->close());
        context().runTables().SERVER_PRUEFUNG.reset();
        EXPECT_TRUE(ui->shown("Hinweis", "Der GP1-Wert wurde gespeichert !"));
        const QJsonObject r = dbfRecord("PRUEFUNG", 1, {"PP", "PP100", "G5_G"});
        EXPECT_EQ(feld(r, "PP"), c.pp);
        EXPECT_EQ(feld(r, "PP100"), c.pp100);
        EXPECT_EQ(feld(r, "G5_G"), "11" + QString(63, ' ') + c.tail) << c.text.toStdString();
    }
}

TEST_F(Gp2SaveTest, AreasAreSetUpFromThePeriodsWeightingTable)
{
    append(dp + "2024SO/24SO_WICHTUNG.DBF", {teil2Definition()});
    makePages();
    Owner o;
    Bereichsseite p1(context(), 1, o, bereichsquelleAusTabellen(context(), nullptr, abbruch),
                     abbruch);
    ASSERT_TRUE(p1.SETUP(1, "2024SO"));
    EXPECT_EQ(p1.z().text("TXT147"), "Fachgespräch 25%");
    EXPECT_EQ(p1.z().text("TXT150"), "50,0");
    EXPECT_EQ(o.wichtung.WICHTUNG_FACHGESPRAECH, 25);
    EXPECT_EQ(o.title, "Auftrag");
    Bereichsseite p2(context(), 2, o, bereichsquelleAusTabellen(context(), nullptr, abbruch),
                     abbruch);
    ASSERT_TRUE(p2.SETUP(2, "2024SO"));
    EXPECT_EQ(p2.z().text("TXT150"), "20,0");
    EXPECT_EQ(p2.z().text("TXT121"), "Teil");
    EXPECT_EQ(o.title, "Entwurf");
    // another regulation has no record: the reader tells the user, the page is not usable
    o.vo = "VO2013";
    Bereichsseite p3(context(), 3, o, bereichsquelleAusTabellen(context(), nullptr, abbruch),
                     abbruch);
    EXPECT_FALSE(p3.SETUP(3, "2024SO"));
}

TEST_F(Gp2SaveTest, ManualTeil1ValueIsNotStoredWhenRefusedOrFailed)
{
    candidates(
        {{{"JAHR", "2024SO"}, {"PNR", "0001"}, {"PP", "12,00"}, {"PP100", "40,00"}},
         {{"JAHR", "2024SO"}, {"PNR", "0002"}, {"PP", "12,00"}, {"PP100", "40,00"}, {"ZU1", "T"}}});
    struct Case {
        int recno;
        int flushes;
        int locks; // refused record locks; the lock's question is answered "Nein"
        GP1Speicherung result;
        const char* caption;
        const char* text;
    } const cases[] = {
        // Teil 1 closed: refused under the lock
        {2, 0, 0, GP1Speicherung::Abgelehnt, "Prüfungsabschluss",
         "Die Prüfung ist abgeschlossen !"},
        // the flush fails: told, nothing stored
        {1, 1, 0, GP1Speicherung::Fehler, "Fehler beim Speichern",
         "Der GP1-Wert und seine Prozente konnten NICHT gespeichert werden !"},
        // the record held elsewhere and not waited for: told, nothing stored, the value kept
        {1, 0, 1000, GP1Speicherung::Fehler, "Problem",
         "Der Datensatz ist an einem anderen Arbeitsplatz gesperrt.\r\nDie Daten wurden NICHT "
         "gespeichert."},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        ui->replies = {ui::Reply::No};
        importstest::StoerEngine stoer(context().engine());
        stoer.s.flushes = c.flushes;
        stoer.s.locks = c.locks;
        context().setEngine(&stoer);
        std::unique_ptr<tables::Db> db =
            context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
        ASSERT_TRUE(db && db->goTo(uint32_t(c.recno)));
        tables::Satzstand geladen = ladestandGP2(*db);
        EXPECT_EQ(gp1WertSpeichern(context(), nullptr, *db, "25", geladen), c.result) << c.recno;
        EXPECT_TRUE(db->close());
        context().setEngine(nullptr);
        EXPECT_TRUE(ui->shown(QString::fromUtf8(c.caption), QString::fromUtf8(c.text)))
            << ui->log().join("\n").toStdString();
        EXPECT_FALSE(ui->shown("Hinweis", "Der GP1-Wert wurde gespeichert !"));
        const QJsonObject r = dbfRecord("PRUEFUNG", c.recno, {"PP", "PP100"});
        EXPECT_EQ(feld(r, "PP"), "12,00") << c.recno;
        EXPECT_EQ(feld(r, "PP100"), "40,00") << c.recno;
    }

    // the dialog keeps the value after a failed write and closes after a refusal
    for (const Case& c : cases) {
        tables::Satzstand geladen = geladenGP2(context(), c.recno);
        importstest::StoerEngine stoer(context().engine());
        stoer.s.flushes = c.flushes;
        stoer.s.locks = c.locks;
        ui->replies = {ui::Reply::No};
        context().setEngine(&stoer);
        GP1ZU_WND dlg(context(), nullptr, geladen);
        dlg.findChild<QLineEdit*>("SLE1")->setText("25");
        dlg.PSHSAVE();
        context().setEngine(nullptr);
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.result != GP1Speicherung::Fehler);
        EXPECT_EQ(dlg.findChild<QLineEdit*>("SLE1")->text(), "25");
    }
}

TEST_F(Gp2SaveTest, TheFachgespraechWeightOfTheRepeatWindowReachesTheCapture)
{
    // Teil 2 of 2024SO whose area 1 has a fifth sub-area of weight 20: the weight the repeat
    // window takes for an xHandwerk participant.
    capturetest::Fields def = teil2Definition();
    def["U15"] = "5";
    def["B15"] = "Fach";
    def["G15"] = "20";
    append(dp + "2024SO/24SO_WICHTUNG.DBF", {def});
    candidates({{{"AVNR", "4715"},
                 {"NAME", "Eck, Emil"},
                 {"JAHR", "2023WI"},
                 {"JAHR_G", "2024SO"},
                 {"PP", "10"},
                 {"XHW_G", "  40,00  40,00  40,00   50,00  50,00  50,00 "}}});
    {
        edk::candidates::WIEDER_WND w(context(), nullptr);
        ASSERT_TRUE(w.SETUP("1")) << ui->log().join("\n").toStdString();
        owner.wichtung.WICHTUNG_FACHGESPRAECH = w.WICHTUNG_FACHGESPRAECH();
    }
    EXPECT_EQ(owner.wichtung.WICHTUNG_FACHGESPRAECH, 20);
    // the Teil-2 capture shows a kept area 1 with that weight: 60 + 100 x 20 / 100
    Bereichsseite page(
        context(), 1, owner,
        [](const QString&, const QString&, const QString&) { return Textzeilen{}; }, abbruch);
    Rec r;
    r.f["GGW_G"] = QString("  60,00  60,00  60,00 100,00 100,00 100,00").leftJustified(105, ' ');
    r.f["G1_G"] = bereichssatz({}, false);
    page.UPWHOLER(r);
    EXPECT_EQ(page.z().text("TXT501"), "80,00");
}

// While the save waits for the record lock that another workstation holds and asks whether to
// try again, another window (the pick list) opens and closes the candidate table through its
// shared slot: the save writes through a table of its own.
TEST_F(Gp2SaveTest, TheLockQuestionKeepsItsTableWhileThePickListReopensTheSlot)
{
    candidates({{{"JAHR", "2024SO"}, {"PNR", "0001"}, {"NAME", "Muster"}}});
    makePages();
    loadArea(4, bereichssatz({"60", "70", "80"}, false));
    fenster.setText("CBEX1", "Eins");
    importstest::StoerEngine stoer(context().engine());
    stoer.s.locks = 11; // the first try and ten more: then the question
    context().setEngine(&stoer);
    Speicherung r = Speicherung::Fehler;
    {
        testsupport::SlotReopeningUi pickList(QStringLiteral("Satz-Verriegelung"), ui.get());
        pickList.replies = {ui::Reply::Yes};
        r = save();
        EXPECT_EQ(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
    }
    context().setEngine(nullptr);
    EXPECT_EQ(r, Speicherung::Geschrieben);
    const QJsonObject rec = record(1);
    EXPECT_EQ(feld(rec, "P1_G"), "Eins");
    EXPECT_EQ(feld(rec, "G4_G").left(9), bereichssatz({"60", "70", "80"}, false).left(9));
}
