// The standard paper document: the order of its hooks, its error report and the dialog gate.
#include "common/foundation/print/STANDARDPAPIER.h"
#include "platform/ui/scripted_ui.h"
#include "print_sample.h"
#include "support/pdf_probe.h"
#include "support/run_context.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

// Records every hook; builds `pages` pages with a footer "Seite %s von %g".
class Paper : public STANDARDPAPIER
{
  public:
    // The log is kept as a reference, not a copy: the caller's list has to outlive the document,
    // because hooks still write to it after the build, when DOC_VERARBEITEN runs.
    Paper(int pages, QStringList* log)
        : STANDARDPAPIER(testsupport::context(), QStringLiteral("Standardpapier")), pages_(pages),
          log_(*log)
    {
    }
    bool ONSET() override { return note(QStringLiteral("set")); }
    bool DEFINIEREKOPFZEILE() override
    {
        TXT_ABSOLUT(0, 0, QStringLiteral("Kopf"));
        return note(QStringLiteral("kopf"));
    }
    bool DEFINIEREFUSSZEILE() override
    {
        // The output fills the placeholders page by page. On the last of three pages this line
        // reads "Seite 3 von 3", so %s becomes the page number and %g the total.
        TXT_GERICHTET(-200000 - 40, 3, QStringLiteral("Seite %s von %g"));
        return note(QStringLiteral("fuss"));
    }
    bool ONSTARTDOKUMENT() override { return note(QStringLiteral("startdok")); }
    bool DEFINIERESEITEN() override
    {
        note(QStringLiteral("seiten"));
        for (int p = 0; p < pages_; ++p) {
            // Beginning a page closes the one before it, which is why the log shows "start1 ende1
            // start2" although nothing here ends a page. The last page stays open until
            // DOC_VERARBEITEN.
            SEITE_NEUE_SEITE();
            SEITE_SETZE_RAENDER(200, 100, 100, 150);
            TXT_ABSOLUT(0, 200, QStringLiteral("Inhalt"));
        }
        return true;
    }
    bool ONSTARTSEITE(std::int32_t page) override
    {
        return note(QStringLiteral("start%1").arg(page));
    }
    bool ONENDSEITE(std::int32_t page, bool last) override
    {
        // The mark for the last page makes the flag visible in the log: with three pages the
        // entries are "ende2" and then "ende3!".
        return note(QStringLiteral("ende%1%2").arg(page).arg(last ? "!" : ""));
    }
    bool ONENDDOKUMENT() override { return note(QStringLiteral("endedok")); }

  private:
    // Returns true so that a hook can log its name and report success in one statement; no hook of
    // this class stops the document.
    bool note(const QString& s)
    {
        log_ << s;
        return true;
    }
    int pages_;
    QStringList& log_;
};

TEST(StandardPaper, HooksRunInOrderAndThePagesReachTheFile)
{
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    const QString pdf = dir.file(QStringLiteral("papier.pdf"));
    QStringList log;
    auto doc = makeStandardPaper<Paper>(nullptr, std::nullopt, 3, &log);
    // Without an owner there is no dialog: the document is built but not confirmed.
    EXPECT_TRUE(ui->dialogs.empty());
    EXPECT_EQ(log.join(QLatin1Char(' ')),
              QStringLiteral("set kopf fuss startdok seiten start1 ende1 start2 ende2 start3"));
    // Processing returns false for the unconfirmed document, yet it still closes page 3 and ends
    // the document, so the two missing hooks follow.
    EXPECT_FALSE(doc->DOC_VERARBEITEN());
    EXPECT_EQ(log.mid(log.size() - 2).join(QLatin1Char(' ')), QStringLiteral("ende3! endedok"));

    // With an owner the dialog (all enable flags) decides, then the output writes the file.
    QWidget owner;
    QStringList log2;
    printtest::Offered offered;
    // Queued before makeStandardPaper because the dialog opens inside that call; the answer must
    // be waiting by then.
    ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}, &offered));
    auto doc2 = makeStandardPaper<Paper>(&owner, std::nullopt, 3, &log2);
    EXPECT_TRUE(offered.printer && offered.screen && offered.file);
    // With no flags given, the document falls back to 1023, which is 0x3FF, the ten lowest bits
    // set.
    EXPECT_EQ(doc2->dialogResult().enableFlags, 1023u);
    EXPECT_TRUE(doc2->DOC_VERARBEITEN());
    const auto layout = pdfprobe::read(pdf);
    ASSERT_EQ(layout.pageCount(), 3);
    EXPECT_TRUE(layout.line(3, QStringLiteral("Seite 3 von 3")));
    EXPECT_TRUE(layout.word(2, QStringLiteral("Kopf")));
}

TEST(StandardPaper, CancelledDialogCallsNoHook)
{
    ui::ScopedUi ui;
    ui->dialogHandlers.push_back(printtest::cancel());
    QWidget owner;
    QStringList log;
    auto doc = makeStandardPaper<Paper>(&owner, 1023u, 2, &log);
    // The dialog comes before the first hook, so a cancel leaves even ONSET uncalled and the
    // document without pages.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(doc->DOC_ANZAHL_SEITEN(), 0);
}

TEST(StandardPaper, ReportedErrorBlocksTheOutput)
{
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    const QString pdf = dir.file(QStringLiteral("fehler.pdf"));
    ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
    QWidget owner;
    QStringList log;
    auto doc = makeStandardPaper<Paper>(&owner, std::nullopt, 1, &log);
    EXPECT_EQ(doc->DOC_GET_FEHLERTEXT(), QStringLiteral("Kein Fehler."));
    EXPECT_EQ(doc->DOC_GET_FEHLERNUMMER(), 0);
    struct Case {
        std::int32_t number;
        bool result;
    };
    // The number decides the return value: 0 gives false, 17 gives true. The box appears and the
    // text is stored in both cases. 17 comes last, so that is the error in force for the output
    // checks after the loop.
    for (const Case c : {Case{0, false}, Case{17, true}}) {
        ui->boxes.clear();
        EXPECT_EQ(doc->DOC_FEHLER(c.number, QStringLiteral("Keine Daten")), c.result);
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_TRUE(ui->boxes[0].text.startsWith(QStringLiteral("Keine Daten Fehler:Nr.:")));
        EXPECT_EQ(doc->DOC_GET_FEHLERTEXT(), QStringLiteral("Keine Daten"));
        EXPECT_EQ(doc->DOC_GET_FEHLERNUMMER(), c.number);
    }
    EXPECT_FALSE(doc->DOC_DRUCKEN_TRUE());
    EXPECT_FALSE(doc->DOC_VERARBEITEN());
    // The dialog had been confirmed with this file name, so its absence shows that the error
    // blocked the output.
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
