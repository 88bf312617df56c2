// The Teil-1 capture window offscreen as a user captures a series of candidates: the number typed
// and Enter, the points typed field after field with Tab on every page, "Speichern" clicked, the
// save notice open as a modal box (the window loses and regains the focus), a pause, a look at
// the examiner box, the next number. No question about unsaved input may come up, and every
// record holds its points and examiners (read back by dbfread).
#include "core_fixture.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp1/Window_TC1_PAGE.h"
#include "support/run_context.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using Gp1SeriesTest = CoreTest;

TEST_F(Gp1SeriesTest, CandidatesCapturedInARowAreAllSavedWithoutAQuestion)
{
    const int count = 50;
    examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
               {{"PRNAME", "Lehrerin"}, {"GRUPPE", "1"}},
               {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
               {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    std::vector<Fields> recs;
    for (int i = 1; i <= count; ++i) {
        recs.push_back(candidate(QString::number(100 + i), QStringLiteral("Name%1").arg(i)));
        if (i % 2)
            recs.back()["P1"] = "Lehrerin";
    }
    candidates(recs);
    auto w = std::make_unique<ERFGP1_WND>(context(), testsupport::merkwerte(), groups,
                                          candidateServices, nullptr);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    ASSERT_TRUE(w->SETUP(QStringLiteral("2024SO")));
    w->show();
    QApplication::setActiveWindow(w.get());
    // The save notice as the real box runs: shown modally over the window, which gets the focus
    // back only after the box has closed.
    ERFGP1_WND* fenster = w.get();
    auto notice = [fenster](QDialog& d) {
        d.setAttribute(Qt::WA_DontShowOnScreen);
        d.show();
        QApplication::setActiveWindow(&d);
        QCoreApplication::processEvents();
        d.hide();
        QTimer::singleShot(0, fenster, [fenster]() { QApplication::setActiveWindow(fenster); });
        return int(QDialog::Accepted);
    };
    auto* sle2 = w->findChild<QLineEdit*>(QStringLiteral("SLE2"));
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("TC1"));
    auto* save = w->findChild<QPushButton*>(QStringLiteral("PSHSAVE"));
    auto* teacher = w->findChild<QComboBox*>(QStringLiteral("CBEX1"));
    for (int i = 1; i <= count; ++i) {
        SCOPED_TRACE(i);
        ui->boxes.clear();
        QTest::mouseClick(sle2, Qt::LeftButton);
        sle2->selectAll();
        QTest::keyClicks(sle2, QString::number(100 + i));
        QTest::keyClick(sle2, Qt::Key_Return);
        EXPECT_FALSE(ui->shown("Anfrage", "")) << ui->log().join('\n').toStdString();
        ASSERT_EQ(w->SATZNUMMER(), i) << ui->log().join('\n').toStdString();
        const QString v = QString::number(50 + i);
        for (int g = 1; g <= 5; ++g) {
            tabs->setCurrentIndex(g - 1);
            TC1_PAGE1* page = w->seite(g);
            QTest::mouseClick(page->feld(1), Qt::LeftButton);
            const int fields = 3 * w->modell().seite(g).zeilen();
            for (int n = 1; n <= fields; ++n) {
                QWidget* f = QApplication::focusWidget();
                ASSERT_EQ(f, page->feld(n)) << g << "/" << n;
                QTest::keyClicks(f, v);
                QTest::keyClick(f, Qt::Key_Tab);
            }
        }
        ui->dialogHandlers.push_back(notice);
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::qWait(20);
        EXPECT_TRUE(ui->dialogHandlers.empty()); // the save notice came
        EXPECT_FALSE(w->modell().eingabe().pending()) << ui->log().join('\n').toStdString();
        // The user looks at the examiner the record names before going on.
        QTest::mouseClick(teacher->lineEdit(), Qt::LeftButton);
        EXPECT_FALSE(w->modell().eingabe().pending());
    }
    const QJsonArray stored = dbfread(QStringLiteral("PRUEFUNG"));
    ASSERT_EQ(stored.size(), count);
    for (int i = 1; i <= count; ++i) {
        const QString v = QString::number(50 + i);
        const QJsonObject r = stored.at(i - 1).toObject();
        EXPECT_EQ(r["G1"].toString().left(27), packed(QStringList(9, v)).left(27)) << i;
        EXPECT_EQ(r["G5"].toString().left(9), packed(QStringList(3, v)).left(9)) << i;
        EXPECT_EQ(r["P1"].toString().trimmed(), i % 2 ? "Lehrerin" : "Lehrer") << i;
    }
}
