// The points-to-grade key: its place ending at the page's printable foot, the two rows of six
// columns read back from PDF, the font heights it leaves behind and the settings it reads.
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/PrintSettings.h"
#include "common/grading/Notentabelle.h"
#include "platform/printkit/kit.h"
#include "platform/ui/scripted_ui.h"
#include "support/pdf_probe.h"
#include "support/run_context.h"

#include <gtest/gtest.h>

using namespace edk;

namespace
{

constexpr double kTolerance = 15; // tenths of a millimetre

struct KeyPage {
    std::shared_ptr<AUSGABE> doc =
        std::make_shared<AUSGABE>(testsupport::context(), QStringLiteral("Notenschluessel"));
    Druckseite seite;
    explicit KeyPage(const PrintSettings& s)
    {
        doc->DOC_SEITEN_MODUS();
        beginListPage(*doc, s);
        doc->WAEHLE_SCHRIFT(s.SName, s.SG2, 48, 0);
        seite = pageValues(s, s.SG2, s.SG2 + s.SG2 / 7);
    }
    pdfprobe::Layout read(const testsupport::TempDir& dir) const
    {
        const QString file = dir.file(QStringLiteral("key.pdf"));
        EXPECT_EQ(printkit::printToFile(doc->DOCUMENT_HANDLE(), file, QString(), 1, nullptr), 0);
        return pdfprobe::read(file);
    }
};

} // namespace

TEST(Notentabelle, KeyEndsAtThePageFootInSixColumns)
{
    struct Case {
        const char* name;
        PrintSettings settings;
    };
    PrintSettings wide;
    wide.SName = QStringLiteral("TIMES NEW ROMAN");
    wide.margins.LSR = 300;
    wide.margins.RSR = 150;
    wide.margins.OSR = 200;
    wide.margins.USR = 250;
    wide.SG2 = 40;
    wide.SG3 = 35;
    const Case cases[] = {{"defaults", PrintSettings{}}, {"other margins and heights", wide}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintSettings& s = c.settings;
        ui::ScopedUi ui;
        testsupport::TempDir dir;
        KeyPage page(s);
        const int line = s.SG3 + s.SG3 / 7;
        const int top = page.seite.DRUCK_SEITENHOEHE - notentabelleHoehe(s);
        EXPECT_EQ(notentabelleHoehe(s), 4 * line + 20);

        // The given y is not used: two calls on different y give the same place.
        const int y = NOTENTABELLE(testsupport::context(), nullptr, *page.doc, 5000, s, page.seite);
        EXPECT_EQ(y, top + line + 2 * line + 20);
        EXPECT_EQ(page.seite.DRUCK_SCHRIFTHOEHE, s.SG2);
        EXPECT_TRUE(ui->boxes.empty());

        const auto layout = page.read(dir);
        ASSERT_TRUE(layout.ok) << layout.error.toStdString();
        const pdfprobe::Box* title = layout.line(1, QStringLiteral("Punkte-Notenschlüssel"));
        ASSERT_NE(title, nullptr) << layout.pageText(1).toStdString();
        EXPECT_NEAR(title->xMin, s.margins.LSR, kTolerance);
        EXPECT_NEAR(title->yMin, s.margins.OSR + top, kTolerance);
        // The title is written at height SG3 (the key's font), not SG2.
        EXPECT_LT(title->yMax - title->yMin, s.SG3 * 1.4);

        // Each grade heading over its range, in its sixth of the printable width.
        const double column = page.seite.DRUCK_SEITENBREITE / 6;
        const char* headings[] = {"ungenügend",   "mangelhaft", "ausreichend",
                                  "befriedigend", "gut",        "sehr"};
        const char* ranges[] = {"29,99", "49,99", "66,99", "80,99", "91,99", "100"};
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(headings[i]);
            const double left = s.margins.LSR + i * column;
            const pdfprobe::Box* h = layout.word(1, QString::fromUtf8(headings[i]));
            const pdfprobe::Box* r = layout.word(1, QString::fromUtf8(ranges[i]));
            ASSERT_NE(h, nullptr);
            ASSERT_NE(r, nullptr);
            EXPECT_GT(h->xMin, left);
            EXPECT_LT(h->xMax, left + column);
            EXPECT_GT(r->xMin, left);
            EXPECT_LT(r->xMax, left + column);
            EXPECT_NEAR(h->yMin, s.margins.OSR + top + line, kTolerance);
            EXPECT_NEAR(r->yMin, s.margins.OSR + y, kTolerance);
        }
        // The headings wrap onto a second line, which ends each with "bis".
        int secondLines = 0;
        for (const auto& w : layout.words)
            if (w.text.endsWith(QLatin1String("bis")) &&
                std::abs(w.yMin - (s.margins.OSR + top + 2 * line)) < kTolerance)
                ++secondLines;
        EXPECT_EQ(secondLines, 6);
        // Nothing of the key below the page's lowest line, whatever the font heights.
        for (const auto& w : layout.words)
            EXPECT_LE(w.yMax, s.margins.OSR + page.seite.DRUCK_SEITENHOEHE + kTolerance)
                << w.text.toStdString();
        EXPECT_TRUE(layout.line(1, QStringLiteral("0 - 29,99")));
        EXPECT_TRUE(layout.line(1, QStringLiteral("92 - 100")));
    }
}

TEST(Notentabelle, ListSettingsComeFromTheRun)
{
    testsupport::context().settings().SName = QStringLiteral("TIMES NEW ROMAN");
    testsupport::context().settings().margins.OSR = 120;
    testsupport::context().settings().margins.USR = 130;
    testsupport::context().settings().margins.LSR = 250;
    testsupport::context().settings().margins.RSR = 90;
    testsupport::context().settings().SG1 = 60;
    testsupport::context().settings().SG2 = 33;
    testsupport::context().settings().SG3 = 25;
    const PrintSettings p = printSettings(testsupport::context());
    EXPECT_EQ(p.SName, QStringLiteral("TIMES NEW ROMAN"));
    EXPECT_EQ((std::array{p.margins.OSR, p.margins.USR, p.margins.LSR, p.margins.RSR, p.SG1, p.SG2,
                          p.SG3}),
              (std::array{120, 130, 250, 90, 60, 33, 25}));
    EXPECT_EQ(p.usableWidth(), 2100 - 250 - 90);
    // An empty font setting keeps the list font.
    testsupport::context().settings().SName.clear();
    EXPECT_EQ(printSettings(testsupport::context()).SName, QStringLiteral("ARIAL"));
}
