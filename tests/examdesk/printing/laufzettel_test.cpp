// The routing slip: the page head, one block per group (rows n + 1, n + 4, n + 3 with the shaded
// oral row of Teil 2), a new page with the head before a block that does not fit, and the
// window's trade-area box that every way out puts back.
#include "common/foundation/RunContext.h"
#include "examdesk/printing/Window_DRUCK_LZ.h"
#include "printing_fixture.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

using namespace printingtest;
using edk::printing::DRUCKLZ_WND;

namespace
{

constexpr int kTop = 100;

class LaufzettelTest : public PrintingTest
{
  protected:
    pdfprobe::Layout drucke(DRUCKLZ_WND& w, const QString& name)
    {
        const QString pdf = root.file(name);
        druckInDatei(pdf);
        w.PSHDRUCK();
        return pdfprobe::read(pdf);
    }
};

} // namespace

TEST_F(LaufzettelTest, FiveGroupsOfFiveRowsTakeTwoPagesEachWithItsHead)
{
    wichtung(QStringLiteral("20"), 5);
    DRUCKLZ_WND w(testsupport::context(), testsupport::merkwerte(), nullptr);
    ASSERT_TRUE(w.SETUP());
    const pdfprobe::Layout l = drucke(w, QStringLiteral("lz1.pdf"));
    ASSERT_TRUE(l.ok) << l.error.toStdString() << log().toStdString();
    ASSERT_EQ(l.pageCount(), 2);
    EXPECT_EQ(w.result(), 2) << "closes after the print";
    for (int p = 1; p <= 2; ++p) {
        const pdfprobe::Box* t = l.line(p, QStringLiteral("Gesellenprüfung Teil 1"));
        ASSERT_TRUE(t) << p;
        EXPECT_NEAR(t->yMin, kTop, 6);
        ASSERT_TRUE(l.word(p, QStringLiteral("Prüfer 1:")) ||
                    l.line(p, QStringLiteral("Prüfer 1:")));
        const pdfprobe::Box* name = l.word(p, QStringLiteral("Name:"));
        ASSERT_TRUE(name);
        EXPECT_NEAR(name->yMin, kTop + 250, 6);
        for (const pdfprobe::Box& b : l.words)
            if (b.page == p) {
                EXPECT_LE(b.yMax, kTop + 2680 + 6) << b.text.toStdString();
            }
    }
    EXPECT_TRUE(l.line(1, QStringLiteral("Fehlersuche")));
    EXPECT_TRUE(l.line(2, QStringLiteral("Übergabe")));
    // The block of the fifth group starts below the head of its page.
    const pdfprobe::Box* nr = l.word(2, QStringLiteral("Nr."));
    ASSERT_TRUE(nr);
    EXPECT_NEAR(nr->yMin, kTop + 500, 6);
    EXPECT_TRUE(l.line(1, QStringLiteral("Wichtung 40%")));
    EXPECT_FALSE(l.pageText(1).contains(QStringLiteral("mündl.")));
}

TEST_F(LaufzettelTest, Teil2AreasCarryTheShadedOralRow)
{
    DRUCKLZ_WND w(testsupport::context(), testsupport::merkwerte(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.findChild<QCheckBox*>("ODCCHK4")->click();
    const pdfprobe::Layout l = drucke(w, QStringLiteral("lz2.pdf"));
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.pageCount(), 1);
    EXPECT_EQ(l.pageText(1).count(QStringLiteral("mündl.Ergänzungsprüfung")), 3);
    // Area 2 (one sub-area): caption at y, sub-area at y + 50, oral row at y + 150.
    const pdfprobe::Box* sub = l.line(1, QStringLiteral("Aufgabe 2.1"));
    ASSERT_TRUE(sub);
    const pdfprobe::Box* oral = nullptr;
    for (const pdfprobe::Box& b : l.lines)
        if (b.text.contains(QStringLiteral("mündl.")) && (!oral || b.yMin < oral->yMin))
            oral = &b;
    ASSERT_TRUE(oral);
    EXPECT_NEAR(oral->yMin - sub->yMin, 50, 8);
}

TEST_F(LaufzettelTest, TradeAreaBoxActsAtOnceAndEveryWayOutPutsItBack)
{
    DRUCKLZ_WND w(testsupport::context(), testsupport::merkwerte(), nullptr);
    ASSERT_TRUE(w.SETUP());
    QComboBox* box = w.findChild<QComboBox*>("ODCCB1");
    box->setCurrentIndex(2);
    emit box->activated(2);
    EXPECT_EQ(testsupport::context().settings().Beruf, "3");
    QCheckBox* keep = w.findChild<QCheckBox*>("ODCCHK6");
    EXPECT_TRUE(keep->isChecked());
    keep->click();
    EXPECT_FALSE(testsupport::merkwerte().CHK6_MERKER);
    // Printing with the box unticked: the window stays and so does the trade area. No weighting
    // record of area 3 exists, so the check refuses before the print dialog.
    w.PSHDRUCK();
    EXPECT_EQ(w.result(), 0);
    EXPECT_EQ(testsupport::context().settings().Beruf, "3");
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(testsupport::context().settings().Beruf, "1");
    EXPECT_TRUE(testsupport::merkwerte().CHK6_MERKER);
}
