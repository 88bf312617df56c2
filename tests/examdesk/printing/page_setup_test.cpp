// The page set-up of the run ("Drucker Setup", F11): what the user sets under "Eigenschaften"
// (Letter, 20 mm on every side) holds for the result list of Teil 2 printed through its window:
// into a file (page size read with pdfinfo, the margins the words keep read with pdftotext
// -bbox-layout), and on the printer queue that
// tools/test-cups starts, which the set-up picks and the list's print dialog then offers first.
#include "common/foundation/RunContext.h"
#include "common/foundation/print/Druckereinrichtung.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "printing_fixture.h"
#include "support/run_context.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QThread>

using namespace printingtest;
using edk::printing::DRUCK_WND;

namespace
{

// The paper sizes in tenths of a millimetre.
const QSizeF kLetter(2159, 2794);
const QSizeF kA4(2100, 2970);

// Where the words of page 1 keep off the paper's edges, in tenths of a millimetre.
struct Raender {
    double links = 1e9, oben = 1e9, rechts = 1e9, unten = 1e9;
};

Raender raender(const pdfprobe::Layout& l)
{
    Raender r;
    const QSizeF paper = l.pages.at(0);
    for (const pdfprobe::Box& w : l.words) {
        if (w.page != 1)
            continue;
        r.links = std::min(r.links, w.xMin);
        r.oben = std::min(r.oben, w.yMin);
        r.rechts = std::min(r.rechts, paper.width() - w.xMax);
        r.unten = std::min(r.unten, paper.height() - w.yMax);
    }
    return r;
}

// The page size pdfinfo reports, in tenths of a millimetre.
QSizeF pdfinfoSeite(const QString& pdf)
{
    QString out;
    EXPECT_EQ(testsupport::runProgram(QStringLiteral("pdfinfo"), {pdf}, &out), 0)
        << out.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(out);
    EXPECT_TRUE(m.hasMatch()) << out.toStdString();
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) * pdfprobe::kTenthsPerPoint;
}

bool gleich(const QSizeF& a, const QSizeF& b)
{
    return std::abs(a.width() - b.width()) < 3 && std::abs(a.height() - b.height()) < 3;
}

std::string text(const QSizeF& s)
{
    return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()).toStdString();
}

class PageSetupTest : public PrintingTest
{
  protected:
    QPrinter drucker; // the main window's printing device

    void SetUp() override
    {
        PrintingTest::SetUp();
        kandidat(teil2(QStringLiteral("Köhler, Anna"), QStringLiteral("1")));
        indizieren();
    }

    // "Drucker Setup": under "Eigenschaften" the user takes Letter with 20 mm on every side and
    // (when given) another printer, then OK.
    void einrichten(const QString& druckerName = {})
    {
        ui->dialogHandlers.push_back([druckerName](QDialog& d) {
            auto* dialog = qobject_cast<QPrintDialog*>(&d);
            EXPECT_TRUE(dialog) << "the system's printer dialog";
            if (!dialog)
                return int(QDialog::Rejected);
            QPrinter* p = dialog->printer();
            if (!druckerName.isEmpty())
                p->setPrinterName(druckerName);
            p->setPageSize(QPageSize(QPageSize::Letter));
            p->setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(edk::DRUCKEREINRICHTUNG(testsupport::context(), drucker, nullptr));
    }

    // The result list of Teil 2 through its window.
    void liste()
    {
        DRUCK_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(1, QStringLiteral("2024SO"), true));
        w.PSHDRUCK();
        EXPECT_TRUE(w.letzterLauf().ausgegeben) << log().toStdString();
    }

    // The paper and the margins of a PDF the list went into.
    void pruefe(const QString& pdf, const QSizeF& papier, double rand)
    {
        EXPECT_TRUE(gleich(pdfinfoSeite(pdf), papier)) << text(pdfinfoSeite(pdf));
        const pdfprobe::Layout l = pdfprobe::read(pdf);
        ASSERT_TRUE(l.ok) << l.error.toStdString();
        ASSERT_GE(l.pageCount(), 1);
        const Raender r = raender(l);

        // The first word stands at the left and top margin, and the right-aligned end of the
        // head line at the right one.
        EXPECT_NEAR(r.links, rand, 8);
        EXPECT_NEAR(r.oben, rand, 12);
        double kopfRechts = 0;
        for (const pdfprobe::Box& w : l.words)
            if (w.page == 1 && w.yMin < r.oben + 20)
                kopfRechts = std::max(kopfRechts, w.xMax);
        EXPECT_NEAR(l.pages.at(0).width() - kopfRechts, rand, 8);
    }
};

} // namespace

// Before the set-up the file is A4 with the settings' margins; after it, Letter with 20 mm.
TEST_F(PageSetupTest, SetUpHoldsForTheFile)
{
    const QString vorher = root.file(QStringLiteral("vorher.pdf"));
    druckInDatei(vorher);
    liste();
    EXPECT_TRUE(gleich(pdfinfoSeite(vorher), kA4)) << text(pdfinfoSeite(vorher));
    EXPECT_NEAR(raender(pdfprobe::read(vorher)).oben, 100, 12) << "the settings' top margin";

    einrichten();
    const QString nachher = root.file(QStringLiteral("nachher.pdf"));
    druckInDatei(nachher);
    liste();
    pruefe(nachher, kLetter, 200);
}

namespace
{

class PrintSystemPageSetupTest : public PageSetupTest
{
  protected:
    QString queue = qEnvironmentVariable("EDK_PRINT_QUEUE");
    QString output = qEnvironmentVariable("EDK_PRINT_OUTPUT");

    void SetUp() override
    {
        if (queue.isEmpty() || output.isEmpty())
            GTEST_SKIP() << "runs under tools/test-cups, which starts a CUPS scheduler of its own "
                            "with a PDF queue";
        PageSetupTest::SetUp();
    }

    QString warteAufPdf() const
    {
        const QDeadlineTimer deadline(120000);
        qint64 lastSize = -1;
        while (!deadline.hasExpired()) {
            const QFileInfoList pdfs =
                QDir(output).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
            if (!pdfs.isEmpty()) {
                const qint64 size = pdfs.first().size();
                if (size > 0 && size == lastSize)
                    return pdfs.first().absoluteFilePath();
                lastSize = size;
            }
            QThread::msleep(250);
        }
        return {};
    }

    void leeren() const
    {
        for (const QFileInfo& f : QDir(output).entryInfoList(QDir::Files))
            QFile::remove(f.absoluteFilePath());
    }
};

} // namespace

// The queue picked in the set-up is the printer the list's dialog offers first, and its PDF has
// the set-up's paper and margins.
TEST_F(PrintSystemPageSetupTest, SetUpHoldsOnThePrinterQueue)
{
    leeren();
    einrichten(queue);
    QString angeboten;
    ui->dialogHandlers.push_back([&angeboten](QDialog& d) {
        angeboten = d.findChild<QComboBox*>(QStringLiteral("printer"))->currentText();
        d.findChild<QRadioButton*>(QStringLiteral("toPrinter"))->setChecked(true);
        d.accept();
        return d.result();
    });
    liste();
    EXPECT_EQ(angeboten, queue);
    const QString pdf = warteAufPdf();
    ASSERT_FALSE(pdf.isEmpty()) << "the queue wrote no PDF into " << output.toStdString();
    pruefe(pdf, kLetter, 200);
    leeren();
}
