// The print target of the list windows on a machine without a printer: every window's print
// dialog offers the PDF file and preselects it, a missing printer keeps the print dialog open
// with the user's choice, and an output that fails leaves the result-list window open.
#include "common/foundation/RunContext.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/printing/Window_DRUCK_LZ.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "printing_fixture.h"
#include "support/run_context.h"

#include <QLineEdit>
#include <QPrinterInfo>
#include <QRadioButton>
#include <functional>

using namespace printingtest;
using edk::printing::DRUCK_WND;
using edk::printing::DRUCKLZ_WND;
using edk::printing::PLISTE_WND;

namespace
{

class PrintTargetTest : public PrintingTest
{
  protected:
    void SetUp() override
    {
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            GTEST_SKIP() << "a printer is installed on this machine; these cases need none";
        PrintingTest::SetUp();
    }

    // The user first tries the printer (and is told it is missing), then writes the file.
    std::function<int(QDialog&)> druckerDannDatei(const QString& pdf, printtest::Offered* offered,
                                                  bool* keptOpen)
    {
        return [this, pdf, offered, keptOpen](QDialog& dialog) {
            auto radio = [&dialog](const char* name) {
                return dialog.findChild<QRadioButton*>(QLatin1String(name));
            };
            offered->file = radio("toFile")->isEnabled();
            offered->checkedOutput = radio("toFile")->isChecked() ? QStringLiteral("toFile")
                                                                  : QString();
            radio("toPrinter")->setChecked(true);
            dialog.accept();
            *keptOpen = dialog.result() != QDialog::Accepted && radio("toPrinter")->isChecked() &&
                        ui->shown(QStringLiteral("Fehler"),
                                  QStringLiteral("Angegebener Drucker wurde nicht gefunden "
                                                 "Fehler:Nr.:0000000008"));
            return printtest::answer({"toFile", pdf})(dialog);
        };
    }
};

} // namespace

// Each list window: the file is offered and preselected, the printer error keeps the dialog,
// and the list then goes to the file.
TEST_F(PrintTargetTest, EveryListWindowOffersTheFileAndKeepsItsDialogOnAMissingPrinter)
{
    kandidat(teil1(QStringLiteral("Köhler, Anna"), QStringLiteral("1")));
    indizieren();
    const struct {
        const char* window;
        std::function<void()> print;
    } windows[] = {
        {"Ergebnis-Liste",
         [] {
             DRUCK_WND w(testsupport::context(), nullptr);
             ASSERT_TRUE(w.SETUP(1, QStringLiteral("2024SO"), false));
             w.PSHDRUCK();
             EXPECT_EQ(w.result(), QDialog::Accepted) << "the list was output: the window closes";
         }},
        {"Laufzettel",
         [] {
             DRUCKLZ_WND w(testsupport::context(), nullptr);
             ASSERT_TRUE(w.SETUP());
             w.PSHDRUCK();
         }},
        {"Prüflingsliste",
         [] {
             PLISTE_WND w(testsupport::context(), nullptr);
             ASSERT_TRUE(w.SETUP());
             w.PSHDRUCK();
         }},
    };
    for (const auto& c : windows) {
        SCOPED_TRACE(c.window);
        ui->boxes.clear();
        const QString pdf = root.file(QString::fromUtf8(c.window) + QStringLiteral(".pdf"));
        printtest::Offered offered;
        bool keptOpen = false;
        ui->dialogHandlers.push_back(druckerDannDatei(pdf, &offered, &keptOpen));
        c.print();
        EXPECT_TRUE(offered.file);
        EXPECT_EQ(offered.checkedOutput, QStringLiteral("toFile"));
        EXPECT_TRUE(keptOpen);
        EXPECT_EQ(ui->boxes.size(), 1u) << log().toStdString();
        EXPECT_GE(pdfprobe::read(pdf).pageCount(), 1);
    }
}

// An output that fails after the list was built (here: a file in a folder that does not exist)
// is reported and leaves the result-list window open with the user's entries.
TEST_F(PrintTargetTest, ResultListWindowStaysOpenWhenTheOutputFails)
{
    kandidat(teil1(QStringLiteral("Krüger, Ben"), QStringLiteral("1")));
    indizieren();
    const QString pdf = root.file(QStringLiteral("fehlt/liste.pdf"));
    druckInDatei(pdf);
    DRUCK_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(1, QStringLiteral("2024SO"), false));
    w.findChild<QLineEdit*>("SLE2")->setText(QStringLiteral("Musterstadt"));
    w.PSHDRUCK();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"))) << log().toStdString();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.findChild<QLineEdit*>("SLE2")->text(), QStringLiteral("Musterstadt"));
    EXPECT_TRUE(w.findChild<QWidget*>("PSHDRUCK")->isEnabled());
    EXPECT_GT(w.letzterLauf().gedruckt, 0);
    EXPECT_FALSE(w.letzterLauf().ausgegeben);
}
