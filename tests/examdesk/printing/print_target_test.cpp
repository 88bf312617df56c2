// The print target of the list windows. On a machine without a printer every window's print
// dialog offers the PDF file and preselects it, a missing printer keeps the print dialog open
// with the user's choice, and an output that fails leaves the result-list window open.
//
// Through a real print system: the result list and the routing slip go through their windows and
// the print dialog to a printer queue of a CUPS scheduler, and the PDF the queue wrote is read
// back with pdftotext. The scheduler and its PDF queue are started by tools/test-cups, which
// names them in EDK_PRINT_QUEUE and EDK_PRINT_OUTPUT (the output folder); without them those
// cases are skipped.
#include "common/foundation/RunContext.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/printing/Window_DRUCK_LZ.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "printing_fixture.h"
#include "support/run_context.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QThread>
#include <functional>

using namespace printingtest;
using edk::printing::DRUCK_WND;
using edk::printing::DRUCKLZ_WND;
using edk::printing::PLISTE_WND;

namespace
{

// The user prints from the result-list window of candidate 1 (Teil 1, 2024SO); the window
// closes once the list was output.
void ergebnisliste()
{
    DRUCK_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(1, QStringLiteral("2024SO"), false));
    w.PSHDRUCK();
    EXPECT_EQ(w.result(), QDialog::Accepted) << "the list was output: the window closes";
}

void laufzettel()
{
    DRUCKLZ_WND w(testsupport::context(), testsupport::merkwerte(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.PSHDRUCK();
}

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
            offered->checkedOutput =
                radio("toFile")->isChecked() ? QStringLiteral("toFile") : QString();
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
        {"Ergebnis-Liste", ergebnisliste},
        {"Laufzettel", laufzettel},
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

namespace
{

class PrintSystemTest : public PrintingTest
{
  protected:
    QString queue = qEnvironmentVariable("EDK_PRINT_QUEUE");
    QString output = qEnvironmentVariable("EDK_PRINT_OUTPUT");

    void SetUp() override
    {
        if (queue.isEmpty() || output.isEmpty())
            GTEST_SKIP() << "runs under tools/test-cups, which starts a CUPS scheduler of its own "
                            "with a PDF queue";
        PrintingTest::SetUp();
    }

    // Answers the print dialog like a user who prints on the queue; notes what it preselected.
    std::function<int(QDialog&)> aufDieQueue(QString* preselected)
    {
        return [this, preselected](QDialog& dialog) {
            auto radio = [&dialog](const char* name) {
                return dialog.findChild<QRadioButton*>(QLatin1String(name));
            };
            for (const char* n : {"toPrinter", "toScreen", "toFile"})
                if (radio(n)->isChecked())
                    *preselected = QLatin1String(n);
            auto* printer = dialog.findChild<QComboBox*>(QStringLiteral("printer"));
            const int index = printer->findText(queue);
            EXPECT_GE(index, 0) << "the queue is offered";
            printer->setCurrentIndex(index);
            radio("toPrinter")->setChecked(true);
            dialog.accept();
            return dialog.result();
        };
    }

    // The PDF the queue wrote, once the file is complete; empty when none came in time.
    QString warteAufPdf() const
    {
        const QDeadlineTimer deadline(120000);
        QString found;
        qint64 lastSize = -1;
        while (!deadline.hasExpired()) {
            const QFileInfoList pdfs =
                QDir(output).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
            if (!pdfs.isEmpty()) {
                // The backend writes the file in one go; a size that stays put twice is done.
                const qint64 size = pdfs.first().size();
                if (size > 0 && size == lastSize)
                    return pdfs.first().absoluteFilePath();
                lastSize = size;
                found = pdfs.first().absoluteFilePath();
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

TEST_F(PrintSystemTest, ResultListAndRoutingSlipComeOutOfTheQueue)
{
    kandidat(teil1(QStringLiteral("Köhler, Anna"), QStringLiteral("1")));
    indizieren();
    const struct {
        const char* what;
        std::function<void()> print;
        QStringList texts; // what pdftotext must find in the queue's PDF
    } runs[] = {
        {"result list",
         ergebnisliste,
         {QStringLiteral("Köhler"), QStringLiteral("Planung"), QStringLiteral("Montage")}},
        {"routing slip",
         laufzettel,
         {QStringLiteral("Gesellenprüfung Teil 1"), QStringLiteral("Fehlersuche"),
          QStringLiteral("Aufgabe 1.1")}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        leeren();
        ui->boxes.clear();
        QString preselected;
        ui->dialogHandlers.push_back(aufDieQueue(&preselected));
        r.print();
        EXPECT_EQ(preselected, QStringLiteral("toPrinter")) << "a printer is installed";
        EXPECT_TRUE(ui->boxes.empty()) << log().toStdString();
        const QString pdf = warteAufPdf();
        ASSERT_FALSE(pdf.isEmpty()) << "the queue wrote no PDF into " << output.toStdString();
        const pdfprobe::Layout layout = pdfprobe::read(pdf);
        ASSERT_TRUE(layout.ok) << layout.error.toStdString();
        QString text;
        for (int p = 1; p <= layout.pageCount(); ++p)
            text += layout.pageText(p) + QLatin1Char('\n');
        for (const QString& t : r.texts)
            EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    }
    leeren();
}
