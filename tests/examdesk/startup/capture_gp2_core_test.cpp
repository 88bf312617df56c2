// The Teil-2 capture model on a DBF data path: a first attempt and a repeater with kept areas 1
// and 3 loaded, edited and saved (read back by dbfread), the Teil-1 value offered when it is
// missing, a refused trade area, and saves of two workstations on one candidate.
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/capture_gp1/ErfassungGP1.h"
#include "examdesk/capture_gp2/ErfassungGP2.h"
#include "examdesk/capture_gp2/Window_GP1ZU.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"
#include "examdesk/support/stoer_engine.h"

#include <QLineEdit>

using testsupport::context;

using namespace gp2test;
using capturetest::CaptureTest;
using capturetest::Fields;

namespace
{

class Gp2CoreTest : public Teil2Daten
{
  protected:
    QStringList notices;
    std::vector<int> manual;
    // What the manual Teil-1 dialog does when it is opened; empty: nothing.
    std::function<void(tables::Satzstand&)> manualDialog;
    std::unique_ptr<ErfassungGP2> w;

    void SetUp() override
    {
        Teil2Daten::SetUp();
        w = window();
    }
    std::unique_ptr<ErfassungGP2> window()
    {
        Gp2Services d;
        d.hinweis = [this](const QString& c, const QString& t) { notices << c + "|" + t; };
        d.gp1Wert = [this](tables::Satzstand& geladen) {
            manual.push_back(static_cast<int>(geladen.recno()));
            if (manualDialog)
                manualDialog(geladen);
        };
        auto m = std::make_unique<ErfassungGP2>(context(), d);
        EXPECT_TRUE(m->SETUP("2024SO"));
        return m;
    }
    // The manual Teil-1 dialog of the Teil-2 window that loaded `geladen`: `value` saved.
    void manualValue(tables::Satzstand& geladen, const QString& value)
    {
        edk::gp2::GP1ZU_WND dlg(context(), nullptr, geladen);
        dlg.findChild<QLineEdit*>("SLE1")->setText(value);
        dlg.PSHSAVE();
    }
    bool changedElsewhereShown()
    {
        return ui->shown("Problem",
                         "Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz geändert");
    }
    QString field(const QJsonObject& r, const char* name)
    {
        QString s = r[name].toString();
        while (s.endsWith(' '))
            s.chop(1);
        return s;
    }
};

// A record with the given points in the sub-area row and the extra row of each area.
Fields candidate(const QString& pnr, const QStringList& rows)
{
    Fields f{{"JAHR_G", "2024SO"}, {"PNR_G", pnr},       {"NAME", "Kandidat " + pnr},
             {"P1_G", "Lehrer"},   {"P2_G", "Meister"},  {"P3_G", "Geselle"},
             {"PP", "24"},         {"VERSION", "VO2021"}};
    for (int a = 1; a <= 4; ++a)
        f[QStringLiteral("G%1_G").arg(a)] =
            bereichssatz(rows[a - 1].split(' ') + QStringList(12, QString()) +
                             (a == 1 ? QStringList{"80", "80", "80"} : QStringList{}),
                         false);
    return f;
}

// The record with the Teil-1 fields of a Teil-1 window (no Teil-1 value yet).
Fields withTeil1(Fields rec)
{
    rec["PP"] = "";
    rec["JAHR"] = "2024SO";
    rec["PNR"] = "1";
    rec["P1"] = "Lehrer";
    rec["P2"] = "Meister";
    rec["P3"] = "Geselle";
    return rec;
}

} // namespace

TEST_F(Gp2CoreTest, FirstAttemptLoadedEditedAndSaved)
{
    candidates({candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"})});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_EQ(w->z().text("TXT27"), "24");
    EXPECT_EQ(w->z().text("TXT122"), "30.März 2021");
    EXPECT_EQ(w->z().text("SLE1"), "Kandidat 1");
    EXPECT_EQ(w->z().text("TXT14"), "120"); // (60 + 20) x 3 x 50 / 100
    EXPECT_EQ(w->z().text("TXT9"), "3");
    EXPECT_FALSE(w->eingabe().pending());
    EXPECT_TRUE(manual.empty());

    // WiSo 25 each: grade 6 turns Block 2 red; then saved
    Bereichsseite& wiso = w->seite(4);
    for (int n : {1, 2, 3}) {
        wiso.feldBetreten(n);
        wiso.getippt(n, "25");
        wiso.feldVerlassen(n);
    }
    EXPECT_EQ(w->z().text("TXT11"), "6");
    EXPECT_EQ(w->z().pinsel("TXT11"), Pinsel::Rot);
    ASSERT_TRUE(w->eingabe().pending());
    ASSERT_TRUE(w->PSHSAVE(true));
    EXPECT_EQ(notices, QStringList{"Speichern|Geänderte Daten wurden gespeichert !"});
    const QJsonObject r = record(1);
    EXPECT_TRUE(field(r, "G4_G").startsWith(" 25 25 25"));
    EXPECT_EQ(field(r, "G4_G").mid(71, 19), "  7,5000  30,0000 6");
    EXPECT_EQ(field(r, "ANFORD"), "     1111");
    EXPECT_EQ(field(r, "PP_G"), w->z().text("TXT7"));
    EXPECT_FALSE(w->eingabe().pending());
    EXPECT_EQ(w->SATZNUMMER(), 1); // reloaded
    EXPECT_EQ(w->seite(4).z().text("SLE1").trimmed(), "25");
}

TEST_F(Gp2CoreTest, RepeaterKeepsAreasOneAndThree)
{
    Fields rec = candidate("2", {"", "50 50 50", "", "70 70 70"});
    rec["G5_G"] = "1 1 ";
    rec["G1_G"] = "first attempt 1";
    rec["G3_G"] = "first attempt 3";
    rec["GGW_G"] = QString("  60,00  60,00  60,00 100,00 100,00 100,00").leftJustified(63, ' ') +
                   "  40,00  50,00  60,00";
    rec["PP"] = "";
    candidates({rec});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_TRUE(w->seite(1).uebernommen());
    EXPECT_TRUE(w->seite(3).uebernommen());
    EXPECT_FALSE(w->seite(2).uebernommen());
    // kept area 1 shows what its page showed: 60 + 100 x 25 / 100 per examiner
    EXPECT_EQ(w->seite(1).z().text("TXT501"), "85,00");
    EXPECT_EQ(w->z().text("TXT16"), "30"); // 150 x 20 / 100
    // no Teil-1 value and no Teil-1 points: the manual value is offered
    EXPECT_TRUE(ui->shown("Wichtiger Hinweis", "manuell eintragen"));
    EXPECT_EQ(manual, std::vector<int>{1});

    w->eingabe().mark();
    ASSERT_TRUE(w->PSHSAVE(true));
    const QJsonObject r = record(1);
    EXPECT_EQ(field(r, "G1_G"), "first attempt 1");
    EXPECT_EQ(field(r, "G3_G"), "first attempt 3");
    EXPECT_EQ(field(r, "GGW_G").mid(63, 21), "  40,00  50,00  60,00");
    EXPECT_EQ(field(r, "GGW_G").mid(42, 21), "  50,00  50,00  50,00");
    EXPECT_EQ(field(r, "ANFORD"), "      1 1");
}

TEST_F(Gp2CoreTest, AnotherTradeAreaIsRefused)
{
    Fields rec = candidate("3", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"});
    rec["BERUF"] = "2";
    candidates({rec});
    w->laden(1);
    EXPECT_EQ(w->SATZNUMMER(), 0);
    EXPECT_TRUE(ui->shown("Fehler", "Fachbereich"));
    w->eingabe().mark();
    EXPECT_FALSE(w->PSHSAVE(true));
}

TEST_F(Gp2CoreTest, SaveOffersAnUnknownExaminerForTheExaminerTable)
{
    Fields rec = candidate("4", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"});
    rec["P2_G"] = "Neuling";
    candidates({rec});
    w->laden(1);
    w->eingabe().mark();
    ui->replies = {ui::Reply::Yes};
    ASSERT_TRUE(w->PSHSAVE(true));
    EXPECT_TRUE(ui->shown("Anfrage", "NEULING"));
    QStringList names;
    for (const QJsonValue& v : dbfread("PRUEFER"))
        names << field(v.toObject(), "PRNAME") + "/" + field(v.toObject(), "GRUPPE");
    EXPECT_EQ(names, (QStringList{"Lehrer/1", "Meister/2", "Geselle/3", "Neuling/2"}));
    EXPECT_FALSE(w->eingabe().pending());
}

TEST_F(Gp2CoreTest, FailedFlushIsNotReportedAsSavedAndKeepsTheInput)
{
    candidates({candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"})});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    Bereichsseite& wiso = w->seite(4);
    for (int n : {1, 2, 3}) {
        wiso.feldBetreten(n);
        wiso.getippt(n, "25");
        wiso.feldVerlassen(n);
    }
    importstest::StoerEngine stoer(context().engine());
    stoer.s.flushes = 1;
    context().setEngine(&stoer);
    const bool saved = w->PSHSAVE(true);
    context().setEngine(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(ui->shown("Fehler beim Speichern",
                          "Die geänderten Daten konnten NICHT gespeichert werden !"));
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_FALSE(context().mainWindow().dataSaved());
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_EQ(wiso.z().text("SLE1").trimmed(), "25");
    // the record keeps what it held
    EXPECT_TRUE(field(record(1), "G4_G").startsWith(" 90 90 90"));
    EXPECT_EQ(field(record(1), "PP_G"), "");
    ASSERT_TRUE(w->PSHSAVE(true));
    EXPECT_TRUE(field(record(1), "G4_G").startsWith(" 25 25 25"));
}

TEST_F(Gp2CoreTest, RefusedPointsNeverReachTheResults)
{
    candidates({candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"})});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    Bereichsseite& s = w->seite(4);
    EXPECT_TRUE(zuVielePunkte(s));
    EXPECT_EQ(s.z().text("TXT141"), "180,00");
    const QString anrechnung = w->z().text("TXT7");
    w->PSHRECHNE(false);
    EXPECT_EQ(w->z().text("TXT7"), anrechnung);
}

// Points over 100 in a field (handed over by a task table or stored before the check) are
// refused as typed ones: at the hand-over and at the save, which then writes nothing.
TEST_F(Gp2CoreTest, PointsOver100FromATaskTableNeverReachTheRecord)
{
    candidates({candidate("1", {"80 80 80", "70 70 70", "150 150 150", "90 90 90"})});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_FALSE(w->seite(4).SLEUPDATE("SLE1", {"101", "90", "90"}));
    EXPECT_TRUE(ui->shown("Fehler", "Sie haben mehr als 100 Punkte vergeben"));
    EXPECT_EQ(w->seite(4).z().text("SLE1").trimmed(), "90");
    bereichTippen(w->seite(4), "50");
    ui->boxes.clear();
    EXPECT_FALSE(w->PSHSAVE(true));
    EXPECT_TRUE(ui->shown("Fehler", "Sie haben mehr als 100 Punkte vergeben"))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(w->seite(3).z().fokus(), "SLE1");
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_TRUE(field(record(1), "G4_G").startsWith(" 90 90 90"));
}

TEST_F(Gp2CoreTest, ARowWithAMissingExaminerValueIsSavedOnlyWhenConfirmed)
{
    candidates({candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"})});
    w->laden(1);
    Bereichsseite& s = w->seite(3);
    s.feldBetreten(2);
    s.getippt(2, "");
    s.feldVerlassen(2);
    // Return ("Ja" would store the missing value as 0 over the stored 60) and "Nein" save
    // nothing.
    for (const std::deque<ui::Reply>& antwort : {std::deque<ui::Reply>{}, {ui::Reply::No}}) {
        ui->boxes.clear();
        ui->replies = antwort;
        EXPECT_FALSE(w->PSHSAVE(true));
        ASSERT_TRUE(ui->shown("Unvollständige Punkte", " Zeile 1"));
        EXPECT_EQ(ui->boxes.back().defaultReply, ui::Reply::No);
        EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
        EXPECT_TRUE(w->eingabe().pending());
        EXPECT_TRUE(field(record(1), "G3_G").startsWith(" 60 60 60"));
    }
    ui->replies = {ui::Reply::Yes};
    ASSERT_TRUE(w->PSHSAVE(true));
    EXPECT_TRUE(field(record(1), "G3_G").startsWith(" 60    60"));
}

TEST_F(Gp2CoreTest, ASaveElsewhereSinceTheLoadIsNotOverwritten)
{
    candidates({candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"})});
    std::unique_ptr<ErfassungGP2> b = window();
    w->laden(1);
    b->laden(1);
    ASSERT_EQ(b->SATZNUMMER(), 1);
    bereichTippen(w->seite(4), "25");
    ASSERT_TRUE(w->PSHSAVE(true));
    const QJsonObject saved = record(1);
    ASSERT_TRUE(field(saved, "G4_G").startsWith(" 25 25 25"));
    // B, loaded before A's save, types area 3 and saves: refused, its input kept
    ui->boxes.clear();
    notices.clear();
    bereichTippen(b->seite(3), "40");
    EXPECT_FALSE(b->PSHSAVE(true));
    EXPECT_TRUE(changedElsewhereShown()) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(record(1), saved);
    EXPECT_EQ(b->seite(3).z().text("SLE1").trimmed(), "40");
    EXPECT_TRUE(b->eingabe().pending());
    EXPECT_TRUE(b->z().aktiv("PSHSAVE"));
    // loaded again, B's save keeps A's area 4
    b->eingabe().clear();
    b->laden(1);
    bereichTippen(b->seite(3), "40");
    ASSERT_TRUE(b->PSHSAVE(true));
    EXPECT_TRUE(field(record(1), "G4_G").startsWith(" 25 25 25"));
    EXPECT_TRUE(field(record(1), "G3_G").startsWith(" 40 40 40"));
}

// Each capture window holds its own unsaved input: a save in a Teil-1 window leaves the points
// typed in the Teil-2 window unsaved, so its "Ende" still asks.
TEST_F(Gp2CoreTest, ASaveInAnotherCaptureWindowLeavesTheTypedInputUnsaved)
{
    candidates({withTeil1(candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"}))});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    bereichTippen(w->seite(4), "25");
    ASSERT_TRUE(w->eingabe().pending());

    std::unique_ptr<edk::gp1::ErfassungGP1> teil1 = teil1Fenster(context());
    teil1Tippen(*teil1, "90");
    ASSERT_TRUE(teil1->PSHSAVE());
    EXPECT_FALSE(teil1->eingabe().pending());
    EXPECT_TRUE(w->eingabe().pending());

    ui->boxes.clear();
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(w->PSHCANCEL());
    EXPECT_TRUE(ui->shown("Hinweis", "Bitte speichern Sie erst die aktuellen Daten."));
    w->eingabe().clear();
}

// A save that finds Teil 2 closed (a repeater record was made instead) drops what was typed: the
// window holds no unsaved input afterwards, so its "Ende" does not ask.
TEST_F(Gp2CoreTest, ASaveThatFindsTeil2ClosedDropsTheTypedInput)
{
    Fields f = candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"});
    candidates({f});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    bereichTippen(w->seite(4), "25");
    ASSERT_TRUE(w->eingabe().pending());
    // Teil 2 is closed elsewhere after the load
    ASSERT_TRUE(tables::OPENDB(context(), "PRUEFUNG"));
    tables::Db& t = *context().runTables().SERVER_PRUEFUNG;
    ASSERT_TRUE(t.goTo(1) && t.lockRecord() && t.putStr("ZU2", "T") && t.putStr("PP_G", "1") &&
                t.flush());
    EXPECT_TRUE(t.unlockAll());
    EXPECT_TRUE(t.close());
    context().runTables().SERVER_PRUEFUNG.reset();
    EXPECT_FALSE(w->PSHSAVE(false));
    EXPECT_TRUE(ui->shown("Hinweis", "Es wurde ein Wiederholer-Datensatz angelegt"))
        << ui->log().join("\n").toStdString();
    EXPECT_FALSE(w->eingabe().pending());
}

TEST_F(Gp2CoreTest, TheManualTeil1ValueAndATeil1SaveDoNotOverwriteEachOther)
{
    candidates({withTeil1(candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"}))});

    // a Teil-1 save elsewhere while the manual value is typed: the value is refused
    std::unique_ptr<edk::gp1::ErfassungGP1> teil1 = teil1Fenster(context());
    manualDialog = [&](tables::Satzstand& geladen) {
        teil1Tippen(*teil1, "90");
        ASSERT_TRUE(teil1->PSHSAVE());
        manualValue(geladen, "12");
    };
    w->laden(1);
    ASSERT_EQ(manual, std::vector<int>{1});
    EXPECT_TRUE(changedElsewhereShown()) << ui->log().join("\n").toStdString();
    EXPECT_FALSE(ui->shown("Hinweis", "Der GP1-Wert wurde gespeichert !"));
    EXPECT_EQ(field(record(1), "PP"), "27");
    // and the Teil-2 window, which loaded the record before the Teil-1 save, saves nothing
    ui->boxes.clear();
    bereichTippen(w->seite(4), "25");
    EXPECT_FALSE(w->PSHSAVE(true));
    EXPECT_TRUE(changedElsewhereShown());
    EXPECT_EQ(field(record(1), "PP"), "27");

    // the manual value saved while a Teil-1 window holds the record: its save is refused, the
    // Teil-2 window that saved the value saves on top of it
    ui->boxes.clear();
    w->eingabe().clear();
    ASSERT_TRUE(tables::OPENDB(context(), "PRUEFUNG"));
    ASSERT_TRUE(context().runTables().SERVER_PRUEFUNG->goTo(1) &&
                context().runTables().SERVER_PRUEFUNG->lockRecord());
    for (const char* f : {"G1", "G2", "G3", "G4", "G5", "PP", "PP100", "G5_G"})
        ASSERT_TRUE(context().runTables().SERVER_PRUEFUNG->putStr(f, QString()));
    ASSERT_TRUE(context().runTables().SERVER_PRUEFUNG->flush());
    EXPECT_TRUE(context().runTables().SERVER_PRUEFUNG->unlockAll());
    EXPECT_TRUE(context().runTables().SERVER_PRUEFUNG->close());
    context().runTables().SERVER_PRUEFUNG.reset();
    teil1 = teil1Fenster(context());
    manualDialog = [&](tables::Satzstand& geladen) { manualValue(geladen, "12"); };
    w->laden(1);
    ASSERT_TRUE(ui->shown("Hinweis", "Der GP1-Wert wurde gespeichert !"));
    EXPECT_EQ(field(record(1), "PP"), "12,00");
    EXPECT_FALSE(changedElsewhereShown());
    teil1Tippen(*teil1, "90");
    EXPECT_FALSE(teil1->PSHSAVE());
    EXPECT_TRUE(changedElsewhereShown());
    EXPECT_EQ(field(record(1), "PP"), "12,00");
    EXPECT_EQ(field(record(1), "G1"), "");
    teil1->eingabe().clear();
    bereichTippen(w->seite(4), "25");
    ASSERT_TRUE(w->PSHSAVE(true));
    EXPECT_EQ(field(record(1), "PP"), "12,00");
    EXPECT_TRUE(field(record(1), "G4_G").startsWith(" 25 25 25"));
}
