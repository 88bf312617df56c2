// The Teil-2 capture window's own controls offscreen: the examiner set (key and Enter, "?" and the
// list), the hint on missing examiners, the status line, the record counts and part weights,
// "immer Rechnen" switched off and on, and Escape going through "Ende".
#include "capture_gp2_fixture.h"
#include "common/grading/Zahl.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/capture_gp2/Window_TC2_PAGE.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using testsupport::context;

namespace
{

class Gp2ControlsTest : public gp2test::Teil2Daten
{
  protected:
    std::unique_ptr<edk::gp2::ERFGP2_WND> w;

    void TearDown() override
    {
        w.reset();
        Teil2Daten::TearDown();
    }
    // Candidate 1 of 2024SO with points in every area; `examiners` fills P1_G..P3_G; `pp` is
    // its Teil-1 credit (empty: Teil 1 without a result, group 5 of Teil 1 without points).
    void open(bool examiners, const QString& pp = "27")
    {
        using gp2test::bereichssatz;
        capturetest::Fields rec{{"JAHR_G", "2024SO"},
                                {"PNR_G", "7"},
                                {"NAME", "Abel"},
                                {"PP", pp},
                                {"VERSION", "VO2021"},
                                {"G1_G", bereichssatz({"80", "80", "80", "", "", "", "", "", "", "",
                                                       "", "", "", "", "", "80", "80", "80"},
                                                      true)},
                                {"G2_G", bereichssatz({"60", "60", "60"}, false)},
                                {"G3_G", bereichssatz({"60", "60", "60"}, false)},
                                {"G4_G", bereichssatz({"60", "60", "60"}, false)}};
        if (pp.isEmpty())
            for (int g = 1; g <= 4; ++g)
                rec[QStringLiteral("G%1").arg(g)] = capturetest::packed({"50", "50", "50"});
        if (examiners) {
            rec["P1_G"] = "Lehrer";
            rec["P2_G"] = "Meister";
            rec["P3_G"] = "Geselle";
        }
        candidates({rec, {{"JAHR_G", "2024SO"}, {"PNR_G", "8"}, {"NAME", "Bebel"}}});
        w = std::make_unique<edk::gp2::ERFGP2_WND>(context(), testsupport::merkwerte(), groups,
                                                   candidateServices, nullptr);
        w->setAttribute(Qt::WA_DontShowOnScreen);
        ASSERT_TRUE(w->SETUP("2024SO")) << ui->log().join('\n').toStdString();
        w->show();
        QApplication::setActiveWindow(w.get());
    }
    template <class T = QWidget> T* c(const char* name) const
    {
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString label(const char* name) const { return c<QLabel>(name)->text(); }
    QString examiner(int i) const
    {
        return w->findChild<QComboBox*>(QStringLiteral("CBEX%1").arg(i))->currentText();
    }
    // Types `text` into points field `n` of area `area` and leaves it with Tab.
    void type(int area, int n, const QString& text)
    {
        c<QTabWidget>("TC2")->setCurrentIndex(area - 1);
        auto* f = w->seite(area)->findChild<QLineEdit*>(QStringLiteral("SLE%1").arg(n));
        ASSERT_TRUE(f);
        f->setFocus();
        f->selectAll();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Tab);
    }
};

} // namespace

// The window shows what it sets up: the status, the highest record number, both part weights
// in the panel's "max." column, "immer Rechnen" ticked, the examiner set still closed.
TEST_F(Gp2ControlsTest, SetUpShowsStatusCountsAndWeights)
{
    open(true);
    EXPECT_EQ(label("TXT300"), "Prüfling auswählen");
    EXPECT_EQ(label("TXT26"), "2");
    EXPECT_EQ(label("TXT52"), edk::formatPlain(context().settings().WichtungT1));
    EXPECT_EQ(label("TXT53"), edk::formatPlain(context().settings().WichtungT2));
    EXPECT_EQ(label("TXT119"), "F1=Hilfe");
    EXPECT_EQ(c("PSHNOTIZ")->toolTip(), "Ruft das Informationsfeld zum Prüfling auf");
    EXPECT_TRUE(c<QCheckBox>("CHK1")->isChecked());
    EXPECT_FALSE(c("SLE3")->isEnabled());
    EXPECT_FALSE(c("PSHSET")->isEnabled());
    EXPECT_TRUE(c("TXT301")->isHidden());
    // The part weights sit in the rows that name them, in the "max." column.
    EXPECT_EQ(c("TXT52")->x(), c("TXT30")->x());
    EXPECT_EQ(c("TXT53")->x(), c("TXT30")->x());
    EXPECT_EQ(c("TXT52")->y(), c("TXT27")->y());
    EXPECT_EQ(c("TXT53")->y(), c("TXT7")->y());

    w->modell().laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_EQ(label("TXT300"), "Daten: Erfassen/Drucken");
    EXPECT_EQ(label("TXT51"), "0");
    EXPECT_TRUE(c("SLE3")->isEnabled());
    QTest::mouseClick(c("PSHCLEAR"), Qt::LeftButton);
    EXPECT_EQ(label("TXT300"), "Prüfling auswählen");
}

// A candidate without examiners: the hint asks for them; a set key and Enter puts the set's
// three examiners into their rows, "?" opens the list of sets and its pick does the same.
TEST_F(Gp2ControlsTest, ExaminerSetIsTakenOverIntoTheExaminerRows)
{
    append(dp + "PRUEFER.DBF", {{{"PRNAME", "Lehrerin"}, {"GRUPPE", "1"}, {"SET", "A"}},
                                {{"PRNAME", "Meisterin"}, {"GRUPPE", "2"}, {"SET", "A"}},
                                {{"PRNAME", "Gesellin"}, {"GRUPPE", "3"}, {"SET", "A|B"}}});
    indexes();
    QStringList lists;
    candidateServices.examinerSets = [&](QWidget* owner) {
        lists << owner->objectName();
        dynamic_cast<edk::gp::ErfassungsRueckrufe*>(owner)->UPDATESET(
            tables::PRUEFERSET(context(), QStringLiteral("A")));
    };
    open(false);
    w->modell().laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_TRUE(c("TXT301")->isVisible());
    EXPECT_EQ(label("TXT301"), "Prüfer auswählen/eingeben");
    EXPECT_EQ(c<QComboBox>("CBEX1")->findText("Lehrerin") >= 0, true) << "the lists are loaded";

    auto* key = c<QLineEdit>("SLE3");
    key->setFocus();
    QTest::keyClicks(key, "a");
    EXPECT_EQ(key->text(), "A");
    EXPECT_TRUE(c("PSHSET")->isEnabled());
    QTest::keyClick(key, Qt::Key_Return);
    EXPECT_EQ(examiner(1), "Lehrerin");
    EXPECT_EQ(examiner(2), "Meisterin");
    EXPECT_EQ(examiner(3), "Gesellin");
    EXPECT_TRUE(w->modell().eingabe().pending());
    EXPECT_TRUE(c("PSHSAVE")->isEnabled());
    EXPECT_TRUE(lists.isEmpty());

    // "?" opens the list; the set picked there fills the rows.
    for (int i = 1; i <= 3; ++i)
        w->findChild<QComboBox*>(QStringLiteral("CBEX%1").arg(i))->setEditText(QString());
    key->clear();
    QTest::keyClicks(key, "?");
    EXPECT_EQ(lists, QStringList{"ERFGP2_WND"});
    EXPECT_TRUE(key->text().isEmpty());
    EXPECT_EQ(examiner(1), "Lehrerin");
    EXPECT_EQ(examiner(3), "Gesellin");

    // An unknown key tells so and opens the list.
    QTest::keyClicks(key, "Z");
    QTest::mouseClick(c("PSHSET"), Qt::LeftButton);
    EXPECT_TRUE(ui->shown("Hinweis", "keine Prüfer mit dieser SET-Kennung gefunden !"));
    EXPECT_EQ(lists.size(), 2);
}

// "immer Rechnen" off: a changed field leaves the panel until "Rechne"; on again: at once.
TEST_F(Gp2ControlsTest, RecomputationFollowsImmerRechnen)
{
    open(true);
    w->modell().laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    const QString before = label("TXT15");
    ASSERT_FALSE(before.isEmpty());

    auto* always = c<QCheckBox>("CHK1");
    QTest::mouseClick(always, Qt::LeftButton);
    ASSERT_FALSE(always->isChecked());
    type(2, 1, "90");
    EXPECT_EQ(label("TXT15"), before) << "not recomputed while off";
    EXPECT_TRUE(w->modell().eingabe().pending());
    QTest::mouseClick(c("PSHRECHNE"), Qt::LeftButton);
    const QString computed = label("TXT15");
    EXPECT_NE(computed, before);
    EXPECT_TRUE(w->modell().eingabe().pending()) << "computing keeps the input unsaved";
    type(2, 2, "90");
    EXPECT_EQ(label("TXT15"), computed) << "still off after Rechne";

    QTest::mouseClick(always, Qt::LeftButton);
    ASSERT_TRUE(always->isChecked());
    type(2, 3, "90");
    EXPECT_NE(label("TXT15"), computed) << "recomputed at once while on";
}

// Escape takes the road of "Ende": unsaved points are asked about and the window stays, on
// every Escape, until the points are dropped deliberately.
TEST_F(Gp2ControlsTest, EscapeWithUnsavedPointsAsks)
{
    open(true);
    w->modell().laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    type(2, 1, "90");
    ASSERT_TRUE(w->modell().eingabe().pending());
    ui->boxes.clear();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(ui->shown("Hinweis", "Bitte speichern Sie erst die aktuellen Daten."))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    ui->replies = {ui::Reply::Yes}; // drop the points
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

// A candidate whose Teil 1 has no result: the panel's total stays empty and the line under the
// panel, inside its box and clear of its other fields, says that no whole result is formed.
// With EDK_SCREENSHOT_DIR set the window is saved as a picture for review.
TEST_F(Gp2ControlsTest, WithoutAResultOfTeil1ThePanelSaysThatThereIsNoWholeResult)
{
    open(true, "");
    w->modell().laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_TRUE(ui->shown("Wichtiger Hinweis", "In der GP1 hat die Gruppe 5 keine Punkte."));
    EXPECT_FALSE(label("TXT7").isEmpty());
    EXPECT_EQ(label("TXT28"), "");
    auto* zeile = c<QLabel>("TXT71");
    ASSERT_NE(zeile, nullptr);
    EXPECT_EQ(zeile->text(), "Teil 1 hat kein Ergebnis. Ohne Ergebnis aus Teil 1 wird kein "
                             "Gesamtergebnis gebildet.");
    EXPECT_TRUE(zeile->isVisibleTo(w.get()));
    const QRect feld = zeile->geometry();
    EXPECT_TRUE(c("GRP2")->geometry().contains(feld));
    EXPECT_GE(feld.height(), zeile->heightForWidth(feld.width()));
    for (const char* anderes : {"TXT70", "LBLTAB", "TXT51", "TXT28", "PSHSAVE"})
        EXPECT_FALSE(c(anderes)->geometry().intersects(feld)) << anderes;
    if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
        EXPECT_TRUE(w->grab().save(
            QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR")).filePath("erfgp2_ohne_teil1.png")));
    }
    QTest::mouseClick(c("PSHCLEAR"), Qt::LeftButton);
    EXPECT_EQ(zeile->text(), "");
}
