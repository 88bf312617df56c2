// Pictures for review, saved only when EDK_SCREENSHOT_DIR is set (for example under
// xvfb-run): the template window, certdesk's wait and about boxes, and the first page of a
// filled certificate as LibreOffice prints it. The test checks what each picture must show.
#include "certdesk/Funktionen_Druck.h"
#include "certdesk/Window_VORLAGEN.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "druckausgabe_fixture.h"
#include "platform/wordproc/docx_peers.h"
#include "support/run_context.h"
#include "ui_Vorl_wnd.h"

#include <QImage>
#include <QTest>

using namespace docs;

namespace
{
// Without the variable nothing is written and the picture is only checked by the caller. The
// folder must exist already, as QImage::save does not create it; a failed save is reported but the
// test continues.
void speichere(const QImage& image, const QString& name)
{
    if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
        EXPECT_TRUE(image.save(QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR")).filePath(name)));
    }
}
} // namespace

TEST_F(DocsFixture, ScreenshotsOfTheWindowsAndACertificate)
{
    // The arguments after the file are FACHB, ART and POS, so the failed certificate, at position
    // 01, is listed before the passed one at 02.
    vorlage("Zeugnis Teil 2", "Zeugnis.dotx", "1", "22", "02");
    vorlage("Zeugnis nicht bestanden", "Zeugnis_nb.dotx", "1", "23", "01");
    edk::certdesk::VORL_WND w(testsupport::context(), nullptr, dp,
                              testsupport::context().runTables().BERUFSLISTE);
    ASSERT_TRUE(w.SETUP(QStringLiteral("1")));
    // Shows all rows, whatever part and kind are selected, so that both templates appear in the
    // picture.
    w.form().CHK2->click();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QImage image = w.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // No row is picked yet, so the field is empty and its centre shows plain background instead of
    // a letter. The point is in the coordinates of the field's parent and matches the image only
    // while that parent starts at the window's corner and one pixel is one unit.
    const QPoint field = w.form().SLE1->geometry().center();
    EXPECT_EQ(image.pixelColor(field), QColor(198, 198, 198)); // read-only look
    speichere(image, QStringLiteral("certdesk_vorl_wnd.png"));

    auto warte = edk::certdesk::WARTE_WND(nullptr);
    warte->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(warte.get()));
    speichere(warte->grab().toImage(), QStringLiteral("certdesk_warte_wnd.png"));
    warte->ENDDIALOG();

    edk::HELPABOUT* about = edk::certdesk::HELPABOUT(testsupport::context(), nullptr);
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    speichere(about->grab().toImage(), QStringLiteral("certdesk_helpabout.png"));
    about->PSHCANCEL();

    // The skip leaves the test here, after the three window pictures have been checked, so these
    // are covered even without LibreOffice.
    if (!peers::haveOffice())
        GTEST_SKIP() << "LibreOffice is not installed: no certificate page";
    edk::certdesk::VBA_WORD word(testsupport::context(), nullptr);
    ASSERT_TRUE(word.DOKUMENTNEU());
    word.setSEITENRANDOBEN(1.0);
    word.setSEITENRANDLINKS(1.5);
    ASSERT_TRUE(word.INSERTFILE(dp + QStringLiteral("Formular/Zeugnis.dotx")));
    // Each pair is a bookmark in Zeugnis.dotx and the text for it; BERUF carries a line break and
    // so fills two lines.
    const QList<QPair<QString, QString>> werte = {
        {"BERUF", "Elektroniker\r\nFachrichtung: Energie- und Gebäudetechnik"},
        {"AZUBI", "Herr Max Mustermann"},
        {"GEBDATUM", "01.02.2004"},
        {"NOTE0", "gut"},
        {"PT1", "81"},
        {"NOTET1", "gut"},
        {"PT2", "84"},
        {"NOTET2", "gut"},
        {"P1", "86"},
        {"NOTE1", "gut"},
        {"P2", "78"},
        {"NOTE2", "befriedigend"},
        {"P3", "90"},
        {"NOTE3", "gut"},
        {"P4", "95"},
        {"NOTE4", "sehr gut"},
        {"ORT", "Musterstadt, 01.07.2024"}};
    // The jump must precede the typing, because TYPETEXT is given no target of its own.
    for (const auto& [name, wert] : werte) {
        word.TEXTMARKEGEHE(name);
        word.TYPETEXT(wert);
    }
    // Selecting comes after the last value is typed, so that the font change also covers the
    // filled-in text.
    word.ALLESMARKIEREN();
    word.setFONTNAME(QStringLiteral("Arial"));
    const QString docx = root.file(QStringLiteral("zeugnis.docx"));
    ASSERT_TRUE(word.SAVEAS(docx));
    const QString pdf =
        peers::officeConvert(docx, QStringLiteral("pdf"), QStringLiteral("pdf"), root.path());
    ASSERT_FALSE(pdf.isEmpty());
    QString text;
    // The "-" sends the text to standard output, which is captured in text. The exit code is not
    // checked: if the program fails, text lacks the name and the expectations below fail.
    testsupport::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &text);
    EXPECT_TRUE(text.contains(QStringLiteral("Herr Max Mustermann")));
    EXPECT_TRUE(text.contains(QStringLiteral("Musterstadt, 01.07.2024")));
    // Renders page 1 only, at 60 dpi, so A4 gives roughly 496 by 702 pixels. With -singlefile no
    // page number is added to the name, which is why the file read next is exactly seite1.png.
    ASSERT_EQ(
        testsupport::runProgram(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                 QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                 QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                                 root.file(QStringLiteral("seite1"))}),
        0);
    const QImage page(root.file(QStringLiteral("seite1.png")));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.height(), page.width()); // A4 portrait
    speichere(page, QStringLiteral("certdesk_zeugnis_seite1.png"));
}
