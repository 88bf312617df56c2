// The page set-up of the run ("Drucker Setup", F11): what the user sets under "Eigenschaften"
// (Letter or A4, 20 mm on every side) holds for the result lists printed through their window:
// into a file (page size read with pdfinfo, the margins every word keeps read with pdftotext
// -bbox-layout), in the preview (its page read back and rendered as the preview renders it), and
// on the printer queue that tools/test-cups starts, which the set-up picks and the list's print
// dialog then offers first.
#include "common/foundation/RunContext.h"
#include "common/foundation/print/Druckereinrichtung.h"
#include "common/foundation/print/Funktionen_Vorschau.h"
#include "common/foundation/print/Window_MDIDRUCKVORSCHAU.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "platform/printkit/preview.h"
#include "platform/printkit/render.h"
#include "printing_fixture.h"
#include "support/run_context.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <optional>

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
        kandidat(teil1(QStringLiteral("Brandt, Jonas"), QStringLiteral("2")));
        indizieren();
    }

    // "Drucker Setup": under "Eigenschaften" the user takes the paper (Letter unless told) with
    // 20 mm on every side and (when given) another printer, then OK.
    void einrichten(const QString& druckerName = {},
                    QPageSize::PageSizeId papier = QPageSize::Letter)
    {
        ui->dialogHandlers.push_back([druckerName, papier](QDialog& d) {
            auto* dialog = qobject_cast<QPrintDialog*>(&d);
            EXPECT_TRUE(dialog) << "the system's printer dialog";
            if (!dialog)
                return int(QDialog::Rejected);
            QPrinter* p = dialog->printer();
            if (!druckerName.isEmpty())
                p->setPrinterName(druckerName);
            p->setPageSize(QPageSize(papier));
            p->setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(edk::DRUCKEREINRICHTUNG(testsupport::context(), drucker, nullptr));
    }

    // The result list of the Teil-2 (or the Teil-1) candidate through its window.
    void liste(bool teil2 = true)
    {
        DRUCK_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(teil2 ? 1 : 2, QStringLiteral("2024SO"), teil2));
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

        // The single candidate's list carries its page footer, as the preview shows it.
        QStringList seite1;
        for (const pdfprobe::Box& w : l.words)
            if (w.page == 1)
                seite1 << w.text;
        EXPECT_TRUE(seite1.join(' ').contains(QStringLiteral("Seite 1 von %1").arg(l.pageCount())))
            << seite1.join(' ').toStdString();
    }
};

} // namespace

// Every word of every page of both result lists keeps inside the set-up's margins, on A4 and on
// Letter: the list lays out against the set-up's paper, not against A4.
TEST_F(PageSetupTest, EveryWordOfBothListsKeepsInsideTheSetUpsMargins)
{
    const double rand = 200;
    const double toleranz = 5; // half a millimetre
    const struct {
        bool teil2;
        QPageSize::PageSizeId papier;
        QSizeF groesse;
    } faelle[] = {{false, QPageSize::A4, kA4},
                  {true, QPageSize::A4, kA4},
                  {false, QPageSize::Letter, kLetter},
                  {true, QPageSize::Letter, kLetter}};
    for (const auto& f : faelle) {
        const std::string fall = std::string(f.teil2 ? "Teil 2 on " : "Teil 1 on ") +
                                 (f.papier == QPageSize::A4 ? "A4" : "Letter");
        SCOPED_TRACE(fall);
        einrichten({}, f.papier);
        const QString pdf = root.file(QString::fromStdString(fall).replace(' ', '_') + ".pdf");
        druckInDatei(pdf);
        liste(f.teil2);
        EXPECT_TRUE(gleich(pdfinfoSeite(pdf), f.groesse)) << text(pdfinfoSeite(pdf));
        const pdfprobe::Layout l = pdfprobe::read(pdf);
        ASSERT_TRUE(l.ok) << l.error.toStdString();
        ASSERT_GE(l.pageCount(), 1);
        for (const pdfprobe::Box& w : l.words) {
            const QSizeF paper = l.pages.at(size_t(w.page - 1));
            EXPECT_GE(w.xMin, rand - toleranz) << "page " << w.page << ": " << w.text.toStdString();
            EXPECT_GE(w.yMin, rand - toleranz) << "page " << w.page << ": " << w.text.toStdString();
            EXPECT_LE(w.xMax, paper.width() - rand + toleranz)
                << "page " << w.page << ": " << w.text.toStdString();
            EXPECT_LE(w.yMax, paper.height() - rand + toleranz)
                << "page " << w.page << ": " << w.text.toStdString();
        }
    }
}

// The preview of the list after the set-up shows the set-up's paper (the size its rulers and
// pages take) and, rendered as the preview renders it, has every mark inside the set-up's
// margins, the first ones at the left and top margin.
TEST_F(PageSetupTest, PreviewShowsTheSetUpsPaperAndMargins)
{
    // The preview's window classes, registered for this test only.
    struct Angemeldet {
        Angemeldet() { edk::VORSCHAU_ANMELDEN(); }
        ~Angemeldet()
        {
            edk::VORSCHAU_ABMELDEN();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    } angemeldet;
    const struct {
        bool teil2;
        QPageSize::PageSizeId papier;
        QSizeF groesse;
    } faelle[] = {{false, QPageSize::Letter, kLetter},
                  {true, QPageSize::Letter, kLetter},
                  {true, QPageSize::A4, kA4}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.teil2 ? "Teil 2" : "Teil 1");
        SCOPED_TRACE(f.papier == QPageSize::A4 ? "A4" : "Letter");
        einrichten({}, f.papier);
        ui->dialogHandlers.push_back(printtest::answer({"toScreen"}));
        DRUCK_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(f.teil2 ? 1 : 2, QStringLiteral("2024SO"), f.teil2));
        w.PSHDRUCK();
        EXPECT_TRUE(w.letzterLauf().ausgegeben) << log().toStdString();
        edk::MDIDRUCKVORSCHAU* vorschau =
            edk::MDIDRUCKVORSCHAU::open(testsupport::context(), QStringLiteral("GP"));
        ASSERT_TRUE(vorschau && vorschau->preview());
        const printkit::DocKey doc = vorschau->preview()->document();
        const QSizeF papier = printkit::pageSizeTenths(doc, 0);
        EXPECT_TRUE(gleich(papier, f.groesse)) << text(papier);

        // One pixel per tenth of a millimetre.
        QImage bild(papier.toSize(), QImage::Format_RGB32);
        bild.fill(Qt::white);
        {
            QPainter painter(&bild);
            ASSERT_TRUE(
                printkit::renderPage(doc, 0, painter, 1.0, 1, vorschau->preview()->pageCount()));
        }
        int links = bild.width(), oben = bild.height(), rechts = 0, unten = 0;
        for (int y = 0; y < bild.height(); ++y)
            for (int x = 0; x < bild.width(); ++x)
                if (qGray(bild.pixel(x, y)) < 128) {
                    links = std::min(links, x);
                    oben = std::min(oben, y);
                    rechts = std::max(rechts, x);
                    unten = std::max(unten, y);
                }
        EXPECT_NEAR(links, 200, 8);
        EXPECT_NEAR(oben, 200, 12);
        EXPECT_LE(rechts, bild.width() - 200 + 5);
        EXPECT_LE(unten, bild.height() - 200 + 5);
        vorschau->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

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

// "Eigenschaften..." in the list's print dialog starts from the run's set-up (Letter with 20 mm
// after "Drucker Setup"), and what the user changes there (A4 with 15 mm) is what the file is laid
// out on, and the next list of the run too.
TEST_F(PageSetupTest, PropertiesInThePrintDialogShowAndChangeTheSetUp)
{
    einrichten();
    std::optional<QPageLayout> gezeigt;
    const QString pdf = root.file(QStringLiteral("eigenschaften.pdf"));
    ui->dialogHandlers.push_back([pdf](QDialog& d) {
        auto* eigenschaften = d.findChild<QPushButton*>(QStringLiteral("printerSettings"));
        EXPECT_TRUE(eigenschaften && eigenschaften->isEnabled());
        if (eigenschaften)
            eigenschaften->click();
        return printtest::answer({"toFile", pdf})(d);
    });
    ui->dialogHandlers.push_back([&gezeigt](QDialog& d) {
        auto* dialog = qobject_cast<QPageSetupDialog*>(&d);
        EXPECT_TRUE(dialog) << "the page set-up of the printer";
        if (!dialog)
            return int(QDialog::Rejected);
        QPrinter* p = dialog->printer();
        gezeigt = p->pageLayout();
        p->setPageSize(QPageSize(QPageSize::A4));
        p->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        return int(QDialog::Accepted);
    });
    liste();
    ASSERT_TRUE(gezeigt) << "\"Eigenschaften...\" showed no page set-up";
    EXPECT_EQ(gezeigt->pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(gezeigt->margins(QPageLayout::Millimeter).toMargins(), QMargins(20, 20, 20, 20));
    pruefe(pdf, kA4, 150);

    const QString naechste = root.file(QStringLiteral("naechste.pdf"));
    druckInDatei(naechste);
    liste();
    pruefe(naechste, kA4, 150);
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
