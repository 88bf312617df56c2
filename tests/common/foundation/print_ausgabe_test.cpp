// The print document: the list calling order through the print dialog into a PDF read back with
// poppler, the one-box error rule, and outputs that fail reporting failure.
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/Funktionen_Vorschau.h"
#include "common/foundation/print/Window_MDIDRUCKVORSCHAU.h"
#include "platform/ui/scripted_ui.h"
#include "print_sample.h"
#include "support/pdf_probe.h"
#include "support/run_context.h"

#include <QApplication>
#include <QFile>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace edk;
using printtest::Choice;

namespace
{

// The kit and the PDF probe both count in tenths of a millimetre, so an A4 page is 2100 by 2970
// and this tolerance is 0.6 mm.
constexpr double kTol = 6; // tenths of a millimetre

// Counts only visible previews: one that is closed but not yet deleted does not count.
int openPreviews()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<MDIDRUCKVORSCHAU*>(w) && w->isVisible())
            ++n;
    return n;
}

// No event loop runs between the test steps, so deletions put off by close() are carried out here
// by hand. Otherwise old previews would live on into the next case. topLevelWidgets() returns a
// list of its own, so closing windows does not disturb the loop.
void closePreviews()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<MDIDRUCKVORSCHAU*>(w))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PrintDocument, ListPrintedToFileReadsBackWithFooterTableAndPositions)
{
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    const QString pdf = dir.file(QStringLiteral("liste.pdf"));
    printtest::Offered offered;
    // Each handler answers one dialog and must be queued before the dialog opens. What the dialog
    // offered is written to the second argument, which therefore has to outlive the call.
    ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}, &offered));
    PrintSettings s;
    s.SName = QStringLiteral("Arial");

    auto doc = std::make_shared<AUSGABE>(testsupport::context(), QStringLiteral("Prüflinge"));
    ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(nullptr, 1023, nullptr));
    ASSERT_TRUE(doc->DOC_DRUCKEN_TRUE());
    EXPECT_EQ(offered.title, QStringLiteral("Drucken"));
    printtest::buildSample(*doc, s, printtest::makeLogo(dir), 3);
    EXPECT_EQ(doc->DOC_ANZAHL_SEITEN(), 3);
    ASSERT_TRUE(doc->DOC_VERARBEITEN());
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join(QLatin1Char('\n')).toStdString();
    // A second output call outputs nothing.
    QFile::remove(pdf);
    EXPECT_FALSE(doc->DOC_VERARBEITEN());
    EXPECT_FALSE(QFile::exists(pdf));
    ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
    // Confirming the dialog again permits one more output of the pages already built; buildSample
    // is not repeated. The PDF read below comes from this second output.
    ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(nullptr, 1023, nullptr));
    ASSERT_TRUE(doc->DOC_VERARBEITEN());

    const auto layout = pdfprobe::read(pdf);
    ASSERT_TRUE(layout.ok) << layout.error.toStdString();
    ASSERT_EQ(layout.pageCount(), 3);
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const auto* title = layout.line(p, QStringLiteral("Prüflingsliste Übersicht"));
        ASSERT_TRUE(title) << layout.pageText(p).toStdString();
        EXPECT_NEAR(title->xMin, s.margins.LSR, kTol);
        EXPECT_NEAR(title->yMin, s.margins.OSR, kTol);
        const auto* footer = layout.line(p, QStringLiteral("Seite %1 von 3").arg(p));
        ASSERT_TRUE(footer) << layout.pageText(p).toStdString();
        // The footer is right-aligned: its right edge lies on the right margin, and its top one
        // line height SG3 above the bottom margin.
        EXPECT_NEAR(footer->xMax, 2100 - s.margins.RSR, kTol);
        EXPECT_NEAR(footer->yMin, 2970 - s.margins.USR - s.SG3, kTol);
        // Table at (0, 300): name cells at the left plus 5, figures centred in their column.
        const auto* name = layout.line(p, QStringLiteral("Änne Weiß"));
        ASSERT_TRUE(name);
        EXPECT_NEAR(name->xMin, s.margins.LSR + 5, kTol);
        // The table starts 300 below the top margin and two rows of 70 lie above this one, so the
        // name is expected at 300 + 140 = 440.
        EXPECT_NEAR(name->yMin, s.margins.OSR + 300 + 2 * 70, kTol);
        // The figure differs by page, 11, 21 and 31, so a page repeated by mistake would be
        // noticed. Its middle is expected 800 + 150 = 950 right of the left margin, the middle of
        // a column 300 wide.
        const auto* points = layout.word(p, QString::number(p * 10 + 1));
        ASSERT_TRUE(points);
        EXPECT_NEAR((points->xMin + points->xMax) / 2, s.margins.LSR + 800 + 150, kTol);
        EXPECT_TRUE(layout.line(p, QStringLiteral("Ölaf Groß")));
    }
    // The rules and the logo: right-aligned logo 30 x 15 mm, rule under the title.
    const QImage page = pdfprobe::raster(pdf, 2);
    ASSERT_FALSE(page.isNull());
    // The probe answers with the darkest value near a point: low is ink, near 255 is blank paper.
    // The logo is 300 by 150, so 150 left of the right margin and 75 down is its middle.
    EXPECT_LT(pdfprobe::darkest(page, 2100 - s.margins.RSR - 150, s.margins.OSR + 75), 60);
    // 320 is 20 beyond the logo's left edge, so this spot must be blank; a logo drawn too wide or
    // too far left would fail here.
    EXPECT_GT(pdfprobe::darkest(page, 2100 - s.margins.RSR - 320, s.margins.OSR + 75), 230);
    // The rule lies 200 below the top margin. It is probed 3 inside both margins, and then 20
    // outside the left one, where it must have ended.
    EXPECT_LT(pdfprobe::darkest(page, s.margins.LSR + 3, s.margins.OSR + 200), 100);
    EXPECT_LT(pdfprobe::darkest(page, 2100 - s.margins.RSR - 3, s.margins.OSR + 200), 100);
    EXPECT_GT(pdfprobe::darkest(page, s.margins.LSR - 20, s.margins.OSR + 200), 230);
}

TEST(PrintDocument, FirstKitErrorShowsOneBoxAndSkipsTheRest)
{
    ui::ScopedUi ui;
    AUSGABE doc(testsupport::context(), QStringLiteral("Stapel"));
    // Drawing before any mode is not allowed by the kit.
    EXPECT_EQ(doc.TXT_ABSOLUT(0, 0, QStringLiteral("x")), 4);
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].kind, ui::Kind::Error);
    EXPECT_EQ(ui->boxes[0].text,
              QStringLiteral("Zustand erlaubt Methodenaufruf nicht Fehler:Nr.:0000000004"));
    EXPECT_TRUE(doc.kitError());
    // Every later gated call is skipped: result 0, nothing recorded, no further box.
    EXPECT_EQ(doc.DOC_SEITEN_MODUS(), 0);
    EXPECT_EQ(doc.SEITE_NEUE_SEITE(), 0);
    EXPECT_EQ(doc.DOC_ANZAHL_SEITEN(), 0);
    EXPECT_EQ(doc.TXT_BREITE(QStringLiteral("Breite")), 0);
    EXPECT_EQ(doc.SEITE_X_AUSDEHNUNG(), 0);
    EXPECT_EQ(ui->boxes.size(), 1u);
}

TEST(PrintDocument, KitResultTextsAndErrorBoxText)
{
    struct Case {
        std::int32_t number;
        const char* text;
    };
    // Numbers without a text of their own, here 9, 10 and 12, share the text of number 1.
    const Case cases[] = {
        {0, "OK"},
        {1, "Unbekannter Fehler"},
        {2, "Nicht genügend Speicher"},
        {3, "Ungültiges Handle"},
        {4, "Zustand erlaubt Methodenaufruf nicht"},
        {5, "Keine Seite vorhanden"},
        {6, "Unbekanntes Papierformat"},
        {7, "Funktion wird vom OS nicht unterstützt"},
        {8, "Angegebener Drucker wurde nicht gefunden"},
        {9, "Unbekannter Fehler"},
        {10, "Unbekannter Fehler"},
        {11, "Druckvorgang wurde durch Benutzer abgebrochen"},
        {12, "Unbekannter Fehler"},
    };
    AUSGABE doc(testsupport::context(), QStringLiteral("Texte"));
    for (const Case& c : cases)
        EXPECT_EQ(doc.DOC_GET_MSG(c.number), QString::fromUtf8(c.text)) << c.number;
    EXPECT_EQ(druckFehlerText(8, doc.DOC_GET_MSG(8)),
              QStringLiteral("Angegebener Drucker wurde nicht gefunden Fehler:Nr.:0000000008"));
}

TEST(PrintDocument, DrawingCallsAnswerTheKitsStateRules)
{
    ui::ScopedUi ui;
    struct Case {
        const char* what;
        // Brings a new document into the state under test and returns only the result of the last
        // call; the results of the calls before it are dropped.
        std::function<std::int32_t(AUSGABE&)> call;
        std::int32_t result;
    };
    const Case cases[] = {
        {"page mode without a page",
         [](AUSGABE& d) {
             // Page mode alone starts no page. Until SEITE_NEUE_SEITE is called, drawing and
             // setting margins both answer 5, "Keine Seite vorhanden".
             d.DOC_SEITEN_MODUS();
             return d.GDI_LINE(0, 0, 10, 10);
         },
         5},
        {"margins before a page",
         [](AUSGABE& d) {
             d.DOC_SEITEN_MODUS();
             return d.SEITE_SETZE_RAENDER(100, 100, 100, 100);
         },
         5},
        {"footer mode after the first page",
         [](AUSGABE& d) {
             // Footer mode is refused once a page has begun, so a list has to define its footer
             // before its first page.
             d.DOC_SEITEN_MODUS();
             d.SEITE_NEUE_SEITE();
             return d.DOC_FUSSZEILEN_MODUS();
         },
         4},
        {"header mode twice",
         [](AUSGABE& d) {
             // The first call is allowed; entering the mode again while it is active is a state
             // error, 4.
             d.DOC_KOPFZEILEN_MODUS();
             return d.DOC_KOPFZEILEN_MODUS();
         },
         4},
        {"unknown paper",
         [](AUSGABE& d) {
             d.DOC_SEITEN_MODUS();
             d.SEITE_NEUE_SEITE();
             return d.SEITE_WAEHLE_PAPIERFORMAT(4711, 1);
         },
         6},
        {"alignment 0 draws nothing",
         [](AUSGABE& d) {
             // An alignment outside the known ones is no error: the result is 0, no box appears
             // and the document stays usable. The next case shows the same for 4.
             d.DOC_SEITEN_MODUS();
             d.SEITE_NEUE_SEITE();
             return d.TXT_BEREICH(0, 0, 500, 50, 0, QStringLiteral("x"));
         },
         0},
        {"alignment 4 draws nothing",
         [](AUSGABE& d) {
             d.DOC_SEITEN_MODUS();
             d.SEITE_NEUE_SEITE();
             return d.TXT_GERICHTET(0, 4, QStringLiteral("x"));
         },
         0},
        {"missing bitmap file",
         [](AUSGABE& d) {
             // A bitmap that cannot be found gets the general number 1, "Unbekannter Fehler",
             // since the kit's texts have none for a missing file.
             d.DOC_SEITEN_MODUS();
             d.SEITE_NEUE_SEITE();
             return d.DI_BITMAP_BLT(0, 0, 100, 100, QStringLiteral("/nonexistent/logo.bmp"));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One scripted ui serves all cases, so its boxes are cleared each time. The document is
        // made anew because its first error would make it skip every later call.
        ui->boxes.clear();
        AUSGABE doc(testsupport::context(), QStringLiteral("Zustand"));
        EXPECT_EQ(c.call(doc), c.result);
        // Every positive result goes with exactly one box and a set error state; 0 goes with
        // neither.
        EXPECT_EQ(ui->boxes.size(), c.result > 0 ? 1u : 0u);
        EXPECT_EQ(doc.kitError(), c.result > 0);
    }
}

TEST(PrintDocument, MeasuringFollowsTheSelectedFont)
{
    AUSGABE doc(testsupport::context(), QStringLiteral("Maße"));
    doc.DOC_SEITEN_MODUS();
    doc.SEITE_NEUE_SEITE();
    // The second argument is the font height in tenths of a millimetre: 35 is 3.5 mm. Doubling it
    // to 70 below must double the width, give or take 4 for rounding.
    doc.WAEHLE_SCHRIFT(QStringLiteral("Arial"), 35, 48, 0);
    const int small = doc.TXT_BREITE(QStringLiteral("Prüfungsausschuss"));
    const int height = doc.TXT_HOEHE(QStringLiteral("Prüfungsausschuss"));
    doc.WAEHLE_SCHRIFT(QStringLiteral("Arial"), 70, 48, 0);
    const int large = doc.TXT_BREITE(QStringLiteral("Prüfungsausschuss"));
    EXPECT_GT(small, 200); // about 27 mm at 3.5 mm
    EXPECT_LT(small, 350);
    EXPECT_NEAR(large, 2 * small, 4);
    EXPECT_GE(height, 35);
    EXPECT_LT(height, 50);
    // How many characters fit: the prefix that fits, everything for a wide area.
    const QString text = QStringLiteral("Bemerkung zum Prüfling mit einem längeren Text");
    // The result is a count of characters, usable directly with left(). The pair of checks below
    // pins the limit from both sides: fit characters stay within 500, one more goes beyond it.
    const int fit = doc.TXT_STRING_POS(text, 500);
    EXPECT_GT(fit, 5);
    // Also needed for the check with fit + 1, which makes sense only if a further character
    // exists.
    EXPECT_LT(fit, text.size());
    EXPECT_LE(doc.TXT_BREITE(text.left(fit)), 500);
    EXPECT_GT(doc.TXT_BREITE(text.left(fit + 1)), 500);
    EXPECT_EQ(doc.TXT_STRING_POS(text, 100000), text.size());
    // Without a paper format being chosen, a new page is A4 upright.
    EXPECT_EQ(doc.SEITE_X_AUSDEHNUNG(), 2100);
    EXPECT_EQ(doc.SEITE_Y_AUSDEHNUNG(), 2970);
}

TEST(PrintDocument, CancelledDialogBuildsAndOutputsNothing)
{
    ui::ScopedUi ui;
    ui->dialogHandlers.push_back(printtest::cancel());
    auto doc = std::make_shared<AUSGABE>(testsupport::context(), QStringLiteral("Prüfer"));
    // Cancelling is no error: the calls answer false and no box appears. DOC_VERARBEITEN relies on
    // the confirmed dialog and outputs nothing without it.
    EXPECT_FALSE(doc->DOC_DRUCKER_DIALOG(nullptr, 1022, nullptr));
    EXPECT_FALSE(doc->DOC_DRUCKEN_TRUE());
    EXPECT_FALSE(doc->dialogConfirmed());
    EXPECT_FALSE(doc->DOC_VERARBEITEN());
    EXPECT_TRUE(ui->boxes.empty());
    // Only the one print dialog was opened; the refused output did not ask again.
    EXPECT_EQ(ui->dialogs.size(), 1u);
}

TEST(PrintDocument, ListDialogOffersEveryTarget)
{
    ui::ScopedUi ui;
    printtest::Offered offered;
    ui->dialogHandlers.push_back(printtest::answer({"toScreen"}, &offered));
    AUSGABE doc(testsupport::context(), QStringLiteral("Prüfer"));
    ASSERT_TRUE(doc.DOC_DRUCKER_DIALOG(nullptr, 1022, nullptr));
    EXPECT_TRUE(offered.printer);
    EXPECT_TRUE(offered.screen);
    EXPECT_TRUE(offered.file) << "the PDF file needs no printer and is always offered";
    // Without given fields the printer is preselected, or the file when there is no printer.
    EXPECT_EQ(offered.checkedOutput, printtest::preselectedOutput());
    EXPECT_EQ(offered.checkedRange, QStringLiteral("rangeAll"));
    EXPECT_EQ(doc.dialogResult().target, printkit::TargetScreen);
    // The flags come back as they were passed in. No fields were given, as the last argument is
    // null, so givenFields stays 0.
    EXPECT_EQ(doc.dialogResult().enableFlags, 1022u);
    EXPECT_EQ(doc.dialogResult().givenFields, 0u);
}

// A printer that cannot be found is reported once, in the print dialog, which stays open with
// the user's choice; the user then turns to the file and the list goes there.
TEST(PrintDocument, MissingPrinterKeepsTheDialogAndTheFileTakesTheList)
{
    // With an installed printer the choice "toPrinter" would succeed and the case under test would
    // not arise.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed on this machine; this case needs none";
    testsupport::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("liste.pdf"));
    ui::ScopedUi ui;
    bool keptOpen = false, choiceKept = false;
    std::size_t boxesWhileOpen = 0;
    // One handler plays both attempts in the same dialog: first the printer, which is refused,
    // then the file. The results are stored in locals outside the lambda and checked once the
    // dialog has closed.
    ui->dialogHandlers.push_back([&](QDialog& dialog) {
        auto* toPrinter = dialog.findChild<QRadioButton*>(QStringLiteral("toPrinter"));
        auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"));
        toPrinter->setChecked(true);
        copies->setValue(2);
        dialog.accept();
        // accept() alone does not close the dialog here: the missing printer keeps the result from
        // becoming Accepted.
        keptOpen = dialog.result() != QDialog::Accepted;
        choiceKept = toPrinter->isChecked() && copies->value() == 2;
        // Taken before the second attempt, to show that the message appears while the dialog is
        // still open and not after it.
        boxesWhileOpen = ui->boxes.size();
        return printtest::answer({"toFile", pdf, "rangeAll", QString(), 2})(dialog);
    });
    auto doc = std::make_shared<AUSGABE>(testsupport::context(), QStringLiteral("Prüflinge"));
    ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(nullptr, 1022, nullptr));
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(choiceKept);
    EXPECT_EQ(boxesWhileOpen, 1u);
    ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ui->boxes[0].text,
              QStringLiteral("Angegebener Drucker wurde nicht gefunden Fehler:Nr.:0000000008"));
    doc->DOC_SEITEN_MODUS();
    doc->SEITE_NEUE_SEITE();
    doc->TXT_ABSOLUT(0, 0, QStringLiteral("Zeile"));
    EXPECT_TRUE(doc->DOC_VERARBEITEN());
    // One page was built and two copies were chosen, so the file holds 1 x 2 = 2 pages.
    EXPECT_EQ(pdfprobe::read(pdf).pageCount(), 2) << "two copies of the one page";
    EXPECT_EQ(ui->boxes.size(), 1u);
}

TEST(PrintDocument, FailedOrSkippedOutputsReportFailure)
{
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        Choice choice;
        // The error comes while the pages are built, after the dialog was confirmed. The single
        // box expected in those cases is raised then; the output that follows adds none.
        bool breakBuild; // a kit error while the pages are built
        bool result;
        int boxes;
        bool previewOpens;
    };
    const QString good = dir.file(QStringLiteral("gut.pdf"));
    const QString unwritable = dir.file(QStringLiteral("fehlt/ordner/liste.pdf"));
    // Two cases need a second look. Page 9 of a document with one page leaves nothing to print,
    // which is a failure with a box. After a kit error the preview still opens, but the result is
    // false.
    const Case cases[] = {
        {"file written", {"toFile", good}, false, true, 0, false},
        {"unwritable path", {"toFile", unwritable}, false, false, 1, false},
        {"page list without pages",
         {"toFile", good, "rangeList", QStringLiteral("9")},
         false,
         false,
         1,
         false},
        {"file after a kit error", {"toFile", good}, true, false, 1, false},
        {"screen after a kit error", {"toScreen"}, true, false, 1, true},
        {"screen", {"toScreen"}, false, true, 0, true},
    };
    VORSCHAU_ANMELDEN();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file left by an earlier case would spoil the check for existence below.
        QFile::remove(good);
        ui::ScopedUi ui;
        ui->dialogHandlers.push_back(printtest::answer(c.choice));
        auto doc = std::make_shared<AUSGABE>(testsupport::context(), QStringLiteral("Liste"));
        ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(nullptr, 1023, nullptr));
        doc->DOC_SEITEN_MODUS();
        doc->SEITE_NEUE_SEITE();
        doc->TXT_ABSOLUT(0, 0, QStringLiteral("Erste Zeile"));
        if (c.breakBuild)
            doc->SEITE_WAEHLE_PAPIERFORMAT(9, 7);
        EXPECT_EQ(doc->DOC_VERARBEITEN(), c.result);
        EXPECT_EQ(int(ui->boxes.size()), c.boxes)
            << ui->log().join(QLatin1Char('\n')).toStdString();
        // The file may exist only after a success that was aimed at it. Both the empty page list
        // and the kit error name this path too and must leave nothing there.
        EXPECT_EQ(QFile::exists(good), c.result && c.choice.file == good);
        EXPECT_EQ(openPreviews(), c.previewOpens ? 1 : 0);
        // Has to come at the end of each round, since openPreviews() would otherwise count the
        // window of the case before.
        closePreviews();
    }
    VORSCHAU_ABMELDEN();
}

TEST(PrintDocument, UserCancelOfFileOutputIsNoErrorButNoSuccess)
{
    struct Hooked : AUSGABE {
        using AUSGABE::AUSGABE;
        // Returning false from this hook stops the output, as a user's cancel would.
        bool ONDRUCKEN(const QString&, std::int32_t) override { return false; }
    };
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    const QString pdf = dir.file(QStringLiteral("x.pdf"));
    ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
    auto doc = std::make_shared<Hooked>(testsupport::context(), QStringLiteral("Liste"));
    ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(nullptr, 1023, nullptr));
    doc->DOC_SEITEN_MODUS();
    doc->SEITE_NEUE_SEITE();
    EXPECT_FALSE(doc->DOC_VERARBEITEN());
    // A cancel is reported by the result alone: false, but no error box and no file left behind.
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace

namespace
{

TEST(PrintDocument, CancelInTheProgressDialogWritesNoFileAndIsNoSuccess)
{
    struct Counted : AUSGABE {
        using AUSGABE::AUSGABE;
        // Count the two end hooks, to show that exactly one of them runs, and only once.
        int cancelled = 0, done = 0;
        bool ONDRUCKCANCEL() override { return ++cancelled, true; }
        bool ONDRUCKOK() override { return ++done, true; }
    };
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    const QString pdf = dir.file(QStringLiteral("abbruch.pdf"));
    ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
    auto doc = std::make_shared<Counted>(testsupport::context(), QStringLiteral("Prüflinge"));
    ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(nullptr, 1023, nullptr));
    printtest::buildSample(*doc, PrintSettings{}, printtest::makeLogo(dir), 5);
    // The user presses "Abbrechen" in the progress dialog as soon as the output runs.
    QTimer::singleShot(0, [] {
        // The lambda is queued before DOC_VERARBEITEN and runs when the output lets events
        // through. It finds the progress dialog by its type among the open windows, as the test
        // holds no pointer to it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w))
                progress->cancel();
    });
    EXPECT_FALSE(doc->DOC_VERARBEITEN());
    EXPECT_EQ(doc->cancelled, 1);
    EXPECT_EQ(doc->done, 0);
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    // The output must process events while it runs; without that, neither the timer above nor a
    // real click on "Abbrechen" would get through.
    EXPECT_GT(ui->processEventsCalls, 0);
}

} // namespace
