// The examiner boxes of both capture windows offscreen: an editable box completes the text it
// holds when it loses the focus and reports that as a choice. A candidate loaded with an examiner
// who is not the box's current list entry, the focus passed through a box (clicked in and out,
// Tab through, the window deactivated by a box over it) and the next candidate searched: no
// question about unsaved input comes up. An examiner picked from the list or typed is unsaved
// input in both windows and asks.
#include "capture_gp2_fixture.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/support/capture_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testsupport::context;

namespace
{

struct Fenster : capturetest::FensterFall {
    std::function<bool(QWidget&)> ungespeichert; // the unsaved-input flag
};

std::vector<Fenster> fenster()
{
    using namespace edk;
    using capturetest::fensterFall;
    return {
        {fensterFall<gp1::ERFGP1_WND>("Teil 1"),
         [](QWidget& w) { return dynamic_cast<gp1::ERFGP1_WND&>(w).modell().eingabe().pending(); }},
        {fensterFall<gp2::ERFGP2_WND>("Teil 2"),
         [](QWidget& w) { return dynamic_cast<gp2::ERFGP2_WND&>(w).modell().eingabe().pending(); }},
    };
}

class ExaminerFocus : public gp2test::Teil2Daten
{
  protected:
    void SetUp() override
    {
        Teil2Daten::SetUp();
        // Each box lists a second examiner ahead of the one the candidates name.
        examiners({{{"PRNAME", "Adler"}, {"GRUPPE", "1"}},
                   {{"PRNAME", "Achim"}, {"GRUPPE", "2"}},
                   {{"PRNAME", "Anton"}, {"GRUPPE", "3"}}});
        candidates(
            {gp2test::kandidat2024("7", "Abel, Anna"), gp2test::kandidat2024("8", "Bebel, Bernd")});
    }
    // Types `pnr` into the number field and presses Enter, as a user loads a candidate.
    static void laden(QWidget& w, const char* pnr)
    {
        auto* nummer = w.findChild<QLineEdit*>(QStringLiteral("SLE2"));
        QTest::mouseClick(nummer, Qt::LeftButton);
        nummer->selectAll();
        QTest::keyClicks(nummer, QLatin1String(pnr));
        QTest::keyClick(nummer, Qt::Key_Return);
    }
};

} // namespace

TEST_F(ExaminerFocus, AnExaminerBoxIsInputOnlyWhenItsNameChanges)
{
    struct Fall {
        const char* wie;
        std::function<void(QWidget& w, QComboBox& box)> tun;
        bool frage; // the search for the next candidate asks about unsaved input
    } const faelle[] = {
        {"clicked in and out",
         [](QWidget& w, QComboBox& box) {
             QTest::mouseClick(box.lineEdit(), Qt::LeftButton);
             QTest::mouseClick(w.findChild<QLineEdit*>(QStringLiteral("SLE2")), Qt::LeftButton);
         },
         false},
        {"Tab through",
         [](QWidget&, QComboBox& box) {
             box.setFocus();
             QTest::keyClick(box.lineEdit(), Qt::Key_Tab);
         },
         false},
        {"window deactivated",
         [](QWidget& w, QComboBox& box) {
             box.setFocus();
             QWidget ueber;
             ueber.setAttribute(Qt::WA_DontShowOnScreen);
             ueber.show();
             QApplication::setActiveWindow(&ueber);
             ueber.hide();
             QApplication::setActiveWindow(&w);
         },
         false},
        {"another examiner picked",
         [](QWidget&, QComboBox& box) {
             box.setFocus();
             const int other = box.findText(QStringLiteral("A"), Qt::MatchStartsWith);
             box.setCurrentIndex(other);
             emit box.activated(other);
         },
         true},
        {"another examiner typed",
         [](QWidget&, QComboBox& box) {
             box.setFocus();
             box.lineEdit()->selectAll();
             QTest::keyClicks(box.lineEdit(), QStringLiteral("Neu"));
         },
         true},
    };
    for (const Fenster& f : fenster()) {
        for (int i = 1; i <= 3; ++i) {
            for (const Fall& c : faelle) {
                SCOPED_TRACE(std::string(f.name) + " CBEX" + std::to_string(i) + " " + c.wie);
                std::unique_ptr<QWidget> w = f.open(groups, candidateServices);
                ASSERT_TRUE(w);
                laden(*w, "7");
                ASSERT_EQ(f.satz(*w), 1) << ui->log().join('\n').toStdString();
                auto* box = w->findChild<QComboBox*>(QStringLiteral("CBEX%1").arg(i));
                ASSERT_TRUE(box);
                // The stored examiner is shown; the box's list entry is another one.
                ASSERT_NE(box->itemText(box->currentIndex()), box->currentText());
                c.tun(*w, *box);
                EXPECT_EQ(f.ungespeichert(*w), c.frage);
                ui->boxes.clear();
                ui->replies = {ui::Reply::No};
                laden(*w, "8");
                EXPECT_EQ(ui->shown("Anfrage", "Sie haben Daten erfasst bzw. geändert !"), c.frage)
                    << ui->log().join('\n').toStdString();
                EXPECT_EQ(f.satz(*w), 2);
                w->hide();
            }
        }
    }
}
