// The preview windows driven offscreen: page turning, zoom, layout, the print button with its
// dialog, the close button and the main window's child notifications, and the document's life.
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/Funktionen_Vorschau.h"
#include "common/foundation/print/Window_DLG_PREVIEW.h"
#include "common/foundation/print/Window_MDIDRUCKVORSCHAU.h"
#include "platform/printkit/preview.h"
#include "platform/printkit/render.h"
#include "platform/ui/scripted_ui.h"
#include "print_sample.h"
#include "support/main_window_fake.h"
#include "support/pdf_probe.h"
#include "support/run_context.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

// A main window stand-in: an MDI area and a log of the child notifications.
class FakeShell : public testsupport::FakeMainWindow
{
  public:
    // A QMdiArea needs no QMainWindow around it, so it can serve as the parent for the output
    // calls and as the list of open previews to count.
    QMdiArea area;
    QStringList sent;
    FakeShell()
    {
        area.resize(1200, 900);
        area.show();
    }
    // Method names are kept in order of arrival, which lets a test compare the whole list and so
    // catch a notification that is missing, doubled or too early.
    void sendToChildren(const QString& method) override { sent << method; }
    bool addMdiChild(QWidget* child, int) override
    {
        // The area wraps the child in a sub window. With WA_DeleteOnClose, closing that sub window
        // queues its deletion together with the child inside it.
        QMdiSubWindow* sub = area.addSubWindow(child);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return true;
    }
};

// Scope guard for the preview's widget classes. Tests declare it before the shell and the
// document, so it is destroyed after them and the classes stay registered while the area's windows
// are torn down.
struct Registered {
    Registered() { VORSCHAU_ANMELDEN(); }
    ~Registered()
    {
        VORSCHAU_ABMELDEN();
        // Runs the deletions still queued at the end of a test, because no event loop is running
        // here that would do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Builds the document under shared ownership, which lets a preview keep it alive after the
// caller's pointer is gone.
std::shared_ptr<AUSGABE> sampleDocument(const testsupport::TempDir& dir, int pages = 3)
{
    auto doc = std::make_shared<AUSGABE>(testsupport::context(), QStringLiteral("Prüflinge"));
    printtest::buildSample(*doc, PrintSettings{}, printtest::makeLogo(dir), pages);
    return doc;
}

// The assertion leaves only this helper when the button is missing; the calling test goes on with
// the failure recorded. Clicking a disabled button has no effect in Qt, so a click at either end
// of the document is harmless.
void click(QWidget* toolbar, const char* name)
{
    auto* button = toolbar->findChild<QToolButton*>(QLatin1String(name));
    ASSERT_TRUE(button) << name;
    button->click();
}

QString pageText(printkit::Toolbar* toolbar)
{
    return toolbar->findChild<QLabel*>(QStringLiteral("pageText"))->text();
}

// Dark pixels in the preview: the page was rendered.
int inkIn(QWidget* widget)
{
    // Grabbing paints the widget on the spot. Every second pixel in both directions is then
    // sampled, so the count is about a quarter of the real one: a result of 50 stands for roughly
    // 200 dark pixels.
    const QImage image = widget->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 60)
                ++dark;
    return dark;
}

TEST(PrintPreview, ScreenOutputOpensTheMdiPreviewThatTurnsPagesAndZooms)
{
    testsupport::TempDir dir;
    Registered registered;
    FakeShell shell;
    ui::ScopedUi ui;
    // The scripted answer has to be queued before the call that opens the dialog. Choosing the
    // screen here is what makes DOC_VERARBEITEN open a preview.
    ui->dialogHandlers.push_back(printtest::answer({"toScreen"}));
    auto doc = sampleDocument(dir);
    ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(&shell.area, 1022, nullptr));
    ASSERT_TRUE(doc->DOC_VERARBEITEN());
    ASSERT_EQ(shell.area.subWindowList().size(), 1);
    EXPECT_EQ(shell.sent, QStringList{QStringLiteral("ICONIZECHILD")});
    auto* window = qobject_cast<MDIDRUCKVORSCHAU*>(shell.area.subWindowList()[0]->widget());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Druckvorschau: Prüflinge"));
    // A second output call opens nothing.
    EXPECT_FALSE(doc->DOC_VERARBEITEN());
    EXPECT_EQ(shell.area.subWindowList().size(), 1);

    auto* preview = window->preview();
    auto* toolbar = window->toolbar();
    ASSERT_TRUE(preview && toolbar && window->horizontalRuler() && window->verticalRuler());
    EXPECT_EQ(preview->zoomMode(), printkit::ZoomPageWidth);
    // Page width: the paper fills the preview's width (less its border and scroll bar).
    EXPECT_GT(2100 * preview->pixelsPerTenth(), 0.85 * preview->width());
    // 2100 is the A4 width in tenths of a millimetre, so the product is the paper width in pixels.
    // In a preview 1000 pixels wide it has to lie above 850 and below 1000.
    EXPECT_LT(2100 * preview->pixelsPerTenth(), preview->width());
    EXPECT_EQ(pageText(toolbar), QStringLiteral("Seite 1 von 3"));
    EXPECT_GT(inkIn(preview), 50);

    struct Step {
        const char* button;
        int page;
    };
    // The page is the one expected after the click, starting from page 1. The third "next" stays
    // on 3 and the second "previous" stays on 1, which covers both ends; the last step leaves the
    // preview on page 3 for the check after the loop.
    const Step steps[] = {{"next", 2},  {"next", 3},     {"next", 3}, {"previous", 2},
                          {"first", 1}, {"previous", 1}, {"last", 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button);
        click(toolbar, s.button);
        EXPECT_EQ(preview->currentPage(), s.page);
        EXPECT_EQ(pageText(toolbar), QStringLiteral("Seite %1 von 3").arg(s.page));
    }
    EXPECT_FALSE(toolbar->findChild<QToolButton*>(QStringLiteral("next"))->isEnabled());

    // Zoom: steps up and down from the current factor, whole page fits the viewport.
    click(toolbar, "wholePage");
    EXPECT_EQ(preview->zoomMode(), printkit::ZoomWholePage);
    const double whole = preview->pixelsPerTenth();
    EXPECT_LE(2970 * whole, preview->height());
    // Read while the whole page is fitted, as the first zoom step starts from that factor and also
    // switches the mode from fitting to a fixed percentage.
    const int before = preview->zoomPercent();
    click(toolbar, "zoomIn");
    EXPECT_EQ(preview->zoomMode(), printkit::ZoomPercent);
    EXPECT_GT(preview->zoomPercent(), before);
    const int zoomed = preview->zoomPercent();
    click(toolbar, "zoomOut");
    EXPECT_LT(preview->zoomPercent(), zoomed);
    EXPECT_TRUE(window->SETZEZOOMFAKTOR(200));
    EXPECT_EQ(preview->zoomPercent(), 200);
    // Too large a factor is still accepted and returns true, but is cut to 500 percent.
    EXPECT_TRUE(window->SETZEZOOMFAKTOR(9999));
    EXPECT_EQ(preview->zoomPercent(), 500);
    EXPECT_TRUE(window->ZEIGESEITE(2));
    EXPECT_EQ(preview->currentPage(), 2);
    // A page number past the end is likewise cut to the last page, here from 40 to 3.
    EXPECT_TRUE(window->ZEIGESEITE(40));
    EXPECT_EQ(preview->currentPage(), 3);
    EXPECT_TRUE(window->BREITEEINPASSEN());
    EXPECT_EQ(preview->zoomMode(), printkit::ZoomPageWidth);
    EXPECT_GT(inkIn(preview), 50);

    // The tool bar's close button ends the window and lets the children show again.
    click(toolbar, "close");
    // The close click only queues the deletion, so the queue is run by hand before the area is
    // expected to be empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell.area.subWindowList().isEmpty());
    EXPECT_EQ(shell.sent,
              (QStringList{QStringLiteral("ICONIZECHILD"), QStringLiteral("RESIZECHILD")}));
}

// A long list in the MDI preview: any page shows as the kit renders it, with the page count,
// and paging through keeps only the pages near the one shown whole.
TEST(PrintPreview, LongListShowsEveryPageAndKeepsFewWhole)
{
    testsupport::TempDir dir;
    Registered registered;
    FakeShell shell;
    ui::ScopedUi ui;
    ui->dialogHandlers.push_back(printtest::answer({"toScreen"}));
    constexpr int kPages = 150;
    auto doc = sampleDocument(dir, kPages);
    const printkit::DocKey key = doc->DOCUMENT_HANDLE();
    ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(&shell.area, 1022, nullptr));
    ASSERT_TRUE(doc->DOC_VERARBEITEN());
    ASSERT_EQ(shell.area.subWindowList().size(), 1);
    auto* window = qobject_cast<MDIDRUCKVORSCHAU*>(shell.area.subWindowList()[0]->widget());
    ASSERT_TRUE(window && window->preview());
    auto* preview = window->preview();
    // The whole page must fit the viewport, since the comparison below grabs the full paper
    // rectangle from the preview.
    ASSERT_TRUE(window->SEITEEINPASSEN());

    // The paper as the preview shows it (inside its frame line) against a direct render.
    auto shown = [&] {
        const double s = preview->pixelsPerTenth();
        // Both sides are rounded up to whole pixels: a scale of 0.25 gives 525 by 743, from 525
        // and 742.5.
        const QSize paper(qCeil(2100 * s), qCeil(2970 * s));
        const QImage grabbed = preview->grab(QRect(preview->paperOrigin(), paper)).toImage();
        QImage direct(paper, QImage::Format_RGB32);
        // A new QImage has undefined content, so the paper colour is laid down before the page is
        // drawn over it.
        direct.fill(Qt::white);
        QPainter painter(&direct);
        // The kit counts pages from 0 while the preview counts from 1: page 97 is drawn from index
        // 96, with 97 and 150 passed along as page number and page count.
        EXPECT_TRUE(printkit::renderPage(key, preview->currentPage() - 1, painter, s,
                                         preview->currentPage(), kPages));
        // Painting has to be finished before the image is copied and compared.
        painter.end();
        // Takes one pixel off the left and top and two off the right and bottom, so 525 by 743
        // leaves 522 by 740 to compare.
        const QRect inside = QRect(QPoint(0, 0), paper).adjusted(1, 1, -2, -2);
        // The grab is converted to the direct image's format so that the comparison turns on
        // pixels and not on formats.
        return grabbed.copy(inside).convertToFormat(QImage::Format_RGB32) == direct.copy(inside);
    };
    // Jumps far forward, to the end and back. Page 2 comes last because the loop below goes on
    // from there with page 3.
    for (const int page : {1, 97, kPages, 2}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(window->ZEIGESEITE(page));
        EXPECT_EQ(pageText(window->toolbar()),
                  QStringLiteral("Seite %1 von %2").arg(page).arg(kPages));
        EXPECT_TRUE(shown());
        EXPECT_GT(inkIn(preview), 50);
    }
    for (int page = 3; page <= 40; ++page) {
        click(window->toolbar(), "next");
        ASSERT_EQ(preview->currentPage(), page);
        // Forces the page to be painted; without it the turned pages might never be rendered and
        // the limit on open pages would prove nothing.
        preview->grab();
        EXPECT_LE(printkit::openPages(key), 3) << page;
    }
    // Page 40 must still match the direct render after all the turning.
    EXPECT_TRUE(shown());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PrintPreview, ClosingThroughTheFrameSendsNothing)
{
    testsupport::TempDir dir;
    Registered registered;
    FakeShell shell;
    auto doc = sampleDocument(dir, 1);
    doc->DOC_VORSCHAU(&shell.area);
    ASSERT_EQ(shell.area.subWindowList().size(), 1);
    // Closes the sub window itself instead of using the tool bar's button. The log then holds just
    // the entry from opening, without the RESIZECHILD that the button sends.
    shell.area.subWindowList()[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell.sent, QStringList{QStringLiteral("ICONIZECHILD")});
}

TEST(PrintPreview, LayoutFollowsTheClientArea)
{
    testsupport::TempDir dir;
    Registered registered;
    auto doc = sampleDocument(dir, 1);
    QPointer<MDIDRUCKVORSCHAU> window = doc->DOC_VORSCHAU(nullptr); // no shell: own window
    ASSERT_TRUE(window);
    window->resize(300, 200);
    QCoreApplication::processEvents();
    window->MOVEWINDOW();
    // The tool bar takes 30 pixels and the horizontal ruler 25, so the preview starts at y 55 and
    // keeps 200 - 55 = 145; the vertical ruler's 25 leave 300 - 25 = 275 in width. Both rulers
    // begin one pixel before the preview's edge, at 24 and 54, and end flush with the window.
    EXPECT_EQ(window->preview()->geometry(), QRect(25, 55, 275, 145));
    EXPECT_EQ(window->toolbar()->geometry(), QRect(0, 0, 300, 30));
    EXPECT_EQ(window->horizontalRuler()->geometry(), QRect(24, 30, 276, 25));
    EXPECT_EQ(window->verticalRuler()->geometry(), QRect(0, 54, 25, 146));
    window->close();
}

TEST(PrintPreview, PrintButtonOffersPrinterAndFileWithTheShownPage)
{
    testsupport::TempDir dir;
    Registered registered;
    FakeShell shell;
    ui::ScopedUi ui;
    const QString pdf = dir.file(QStringLiteral("aktuell.pdf"));
    printtest::Offered offered;
    // Besides giving the answer, the handler records in "offered" what the dialog showed, for the
    // checks after the click.
    ui->dialogHandlers.push_back(
        printtest::answer({"toFile", pdf, "rangeCurrent", QString(), 1}, &offered));
    auto doc = sampleDocument(dir);
    MDIDRUCKVORSCHAU* window = doc->DOC_VORSCHAU(&shell.area);
    // Moves off page 1 first, so that printing the current page can be told apart from printing
    // the first one.
    click(window->toolbar(), "next");
    click(window->toolbar(), "print");
    ASSERT_TRUE(offered.shown);
    EXPECT_EQ(offered.title, QStringLiteral("Drucken"));
    EXPECT_TRUE(offered.printer);
    EXPECT_TRUE(offered.file);
    EXPECT_FALSE(offered.screen);
    EXPECT_TRUE(offered.current);
    EXPECT_EQ(offered.checkedOutput, printtest::preselectedOutput());
    EXPECT_EQ(offered.checkedRange, QStringLiteral("rangeAll"));
    EXPECT_EQ(offered.copies, 1);
    // The current page is the page the preview shows.
    const auto layout = pdfprobe::read(pdf);
    ASSERT_EQ(layout.pageCount(), 1);
    // The file has a single page, yet its text keeps the number and count of the whole document, 2
    // of 3 and not 1 of 1.
    EXPECT_TRUE(layout.line(1, QStringLiteral("Seite 2 von 3")));
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join(QLatin1Char('\n')).toStdString();
    // A cancelled print dialog prints nothing.
    ui->dialogHandlers.push_back(printtest::cancel());
    EXPECT_FALSE(window->DRUCKEN());
}

TEST(PrintPreview, PreviewHoldsTheDocumentAfterTheListLetItGo)
{
    testsupport::TempDir dir;
    Registered registered;
    FakeShell shell;
    ui::ScopedUi ui;
    auto doc = sampleDocument(dir);
    const auto key = doc->DOCUMENT_HANDLE();
    // Observes the document without owning it, so its expiry shows when the last owner has let go.
    std::weak_ptr<AUSGABE> watch = doc;
    MDIDRUCKVORSCHAU* window = doc->DOC_VORSCHAU(&shell.area);
    doc.reset(); // the list's print run has ended
    ASSERT_FALSE(watch.expired());
    EXPECT_TRUE(printkit::documentExists(key));
    click(window->toolbar(), "last");
    EXPECT_EQ(window->preview()->currentPage(), 3);
    EXPECT_GT(inkIn(window->preview()), 50);
    click(window->toolbar(), "close");
    // Deleting the window releases the last hold on the document, and with it the kit's entry for
    // the key. The raw window pointer must not be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(printkit::documentExists(key));
}

TEST(PrintPreview, BorrowedDocumentClosesItsPreviewWhenDestroyed)
{
    testsupport::TempDir dir;
    Registered registered;
    FakeShell shell;
    QPointer<MDIDRUCKVORSCHAU> window;
    {
        // A document on the stack ends with its scope whatever the preview does, so here the
        // document's end has to take the window along, the reverse of shared ownership.
        AUSGABE doc(testsupport::context(), QStringLiteral("Stapel"));
        doc.DOC_SEITEN_MODUS();
        doc.SEITE_NEUE_SEITE();
        window = doc.DOC_VORSCHAU(&shell.area);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->document(), &doc);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST(PrintPreview, WithoutRegisteredClassesThePreviewStaysEmpty)
{
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    auto doc = sampleDocument(dir, 1);
    // No Registered guard exists in this test, so the window opens without its inner widgets.
    QPointer<MDIDRUCKVORSCHAU> window = doc->DOC_VORSCHAU(nullptr);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->preview());
    EXPECT_FALSE(window->toolbar());
    EXPECT_FALSE(window->horizontalRuler());
    // Page commands must cope with the absent preview widget and still report success.
    EXPECT_TRUE(window->ERSTESEITE());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PrintPreview, ModalPreviewTurnsPagesAndPrintsWithoutAsking)
{
    testsupport::TempDir dir;
    Registered registered;
    ui::ScopedUi ui;
    ui->dialogHandlers.push_back(printtest::answer({"toScreen"}));
    auto doc = sampleDocument(dir);
    ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(nullptr, 1023, nullptr));
    // Never reach a real printer of the machine: the current printer is one that does not exist.
    printkit::choosePrinter(doc->DOCUMENT_HANDLE(), QStringLiteral("Kein Drucker 4711"));
    int seenPage = 0;
    QSize seenSize;
    // Runs while the modal preview is open inside DOC_VERARBEITEN_DIALOG. Size and page are copied
    // out here because the dialog may be gone once that call returns.
    ui->dialogHandlers.push_back([&](QDialog& dialog) {
        auto* preview = qobject_cast<DLG_PREVIEW*>(&dialog);
        if (!preview)
            return int(QDialog::Rejected);
        seenSize = preview->size();
        click(preview->toolbar(), "next");
        seenPage = preview->preview()->currentPage();
        // The print button prints every page once on the current printer, without a dialog;
        // the kit reports that the printer is missing, once.
        click(preview->toolbar(), "print");
        click(preview->toolbar(), "close");
        return preview->result();
    });
    EXPECT_TRUE(doc->DOC_VERARBEITEN_DIALOG());
    // Just two titles are expected: a print dialog opened by the preview's print button would
    // appear as a third.
    EXPECT_EQ(ui->dialogs,
              (std::vector<QString>{QStringLiteral("Drucken"), QStringLiteral("Vorschau-Dialog")}));
    EXPECT_EQ(seenPage, 2);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The dialog takes the screen less one fifth, by integer division: 1366 by 768 gives 1366 -
    // 273 = 1093 by 768 - 153 = 615.
    EXPECT_EQ(seenSize,
              QSize(screen.width() - screen.width() / 5, screen.height() - screen.height() / 5));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral("Fehler:Nr.:0000000008")));
}

} // namespace
