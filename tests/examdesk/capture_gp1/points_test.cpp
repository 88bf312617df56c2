// The Teil-1 capture window's model on refused and missing points: a value over 100 never
// reaches the results or the record, and a row with a missing examiner value is saved (with the
// gap as 0) only on a "Ja".
#include "examdesk/capture_gp1/core_fixture.h"
#include "support/slot_reopening_ui.h"

TEST_F(CoreTest, RefusedPointsNeverReachTheResultsOrTheRecord)
{
    candidates({candidate("1", "Abel")});
    open();
    byNumber("1");
    typeAll("80");
    Gruppenseite& s = w->seite(1);
    EXPECT_TRUE(zuVielePunkte(s));
    EXPECT_EQ(s.z().text("SLE1"), "");
    // the row sum and the summary are those of the fields: 0 + 80 + 80
    EXPECT_EQ(s.z().text("TXT141"), "160,00");
    const QString anrechnung = w->z().text("TXT7");
    w->PSHRECHNE();
    EXPECT_EQ(w->z().text("TXT7"), anrechnung);

    // a value typed but not yet computed is computed before it is stored; the reload then
    // finds the stored credit equal to its own computation
    s.getippt(2, "20");
    ui->replies = {ui::Reply::Yes}; // the refused value's gap is stored as 0 on purpose
    ASSERT_TRUE(w->PSHSAVE());
    const QJsonObject r = record(1);
    EXPECT_EQ(r["G1"].toString().left(9), "    20 80");
    EXPECT_EQ(r["PP"].toString().trimmed(), w->z().text("TXT7"));
    EXPECT_FALSE(ui->shown("Wichtiger Hinweis"));
    EXPECT_FALSE(w->z().aktiv("PSHSAVE"));
}

// Points over 100 from a task table are refused as typed ones are: at the hand-over, and at the
// save when a field holds them anyway (a record stored before the check).
TEST_F(CoreTest, PointsOver100FromATaskTableNeverReachTheRecord)
{
    Fields c = candidate("1", "Abel");
    c["G1"] = "150150150";
    candidates({c});
    open();
    byNumber("1");
    typeAll("80", 2);
    Gruppenseite& s = w->seite(1);
    EXPECT_EQ(s.z().text("SLE1"), "150");

    EXPECT_FALSE(s.SLEUPDATE("SLE4", {"90", "150", "90", ""}));
    EXPECT_TRUE(ui->shown("Fehler", "Sie haben mehr als 100 Punkte vergeben"));
    EXPECT_EQ(s.z().text("SLE4") + s.z().text("SLE5") + s.z().text("SLE6"), "");

    ui->boxes.clear();
    EXPECT_FALSE(w->PSHSAVE());
    EXPECT_TRUE(ui->shown("Fehler", "Sie haben mehr als 100 Punkte vergeben"))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(s.z().fokus(), "SLE1");
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_TRUE(record(1)["G2"].toString().trimmed().isEmpty());

    // Mended, the row is handed over and saved.
    EXPECT_TRUE(s.SLEUPDATE("SLE1", {"90", "90", "90", ""}));
    ASSERT_TRUE(w->PSHSAVE());
    EXPECT_EQ(record(1)["G1"].toString().left(9), " 90 90 90");
}

TEST_F(CoreTest, ARowWithAMissingExaminerValueIsSavedOnlyWhenConfirmed)
{
    missingExaminerValue();
    // Return ("Ja" would write 0 for the missing value) saves nothing, as "Nein" does.
    struct Case {
        std::deque<ui::Reply> antwort; // empty: Return
        bool gespeichert;
    } const cases[] = {{{}, false}, {{ui::Reply::No}, false}, {{ui::Reply::Yes}, true}};
    for (const Case& c : cases) {
        ui->boxes.clear();
        ui->replies = c.antwort;
        EXPECT_EQ(w->PSHSAVE(), c.gespeichert);
        ASSERT_TRUE(ui->shown("Unvollständige Punkte", "Montage Zeile 2"))
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(ui->shown("Unvollständige Punkte", "Fehlende Punkte zählen als 0 Punkte."));
        for (const ui::ShownBox& b : ui->boxes) {
            if (b.caption == QStringLiteral("Unvollständige Punkte")) {
                EXPECT_EQ(b.defaultReply, ui::Reply::No);
            }
        }
        EXPECT_EQ(record(1)["G2"].toString().left(18).trimmed().isEmpty(), !c.gespeichert);
        EXPECT_EQ(w->eingabe().pending(), !c.gespeichert);
    }
    EXPECT_EQ(record(1)["G2"].toString().left(18), " 80 80 80 80 80   ");
}

// While the question about the missing value waits for the user, another window (the pick list)
// opens and closes the candidate table through its shared slot: the save writes through a table
// of its own.
TEST_F(CoreTest, TheSaveKeepsItsTableWhileThePickListReopensTheSlot)
{
    missingExaminerValue();
    bool gespeichert = false;
    {
        testsupport::SlotReopeningUi pickList(QStringLiteral("Unvollständige Punkte"), ui.get());
        pickList.replies = {ui::Reply::Yes};
        gespeichert = w->PSHSAVE();
        EXPECT_EQ(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
    }
    EXPECT_TRUE(gespeichert);
    EXPECT_EQ(record(1)["G2"].toString().left(18), " 80 80 80 80 80   ");
    EXPECT_FALSE(w->eingabe().pending());
}
