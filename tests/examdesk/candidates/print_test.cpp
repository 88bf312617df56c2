// The candidate and examiner list prints: page layout through a recording document, and the
// PDF output read back by pdftotext.
#include "examdesk/support/candidates_fixture.h"

#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print_sample.h"
#include "examdesk/candidates/Pruefer_Druck.h"
#include "examdesk/candidates/Pruefling_Druck.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "support/run_context.h"

#include <QRegularExpression>

using namespace edk::candidates;

namespace
{

// Records what a print draws: one entry per text, line and page.
class Recorder : public edk::AUSGABE
{
  public:
    Recorder() : AUSGABE(testsupport::context(), QStringLiteral("Test"))
    {
        // The members are initialised before this body runs, so quiet already exists although it
        // is declared further down.
        testsupport::context().setUi(&quiet.get());
    }
    // Runs before quiet is destroyed, so the shared context keeps no pointer to a dead UI. It
    // resets to null rather than to an earlier UI, so the lifetimes of two Recorders must not
    // overlap.
    ~Recorder() override { testsupport::context().setUi(nullptr); }
    struct Text {
        int page, x1, y1, align;
        QString text;
    };
    std::vector<Text> texts;
    // Raised by SEITE_NEUE_SEITE, so texts drawn after the first call carry page 1; a text drawn
    // before it would carry 0.
    int pages = 0;
    int logos = 0;
    ui::ScopedUi quiet; // a kit error would show a box
    std::int32_t SEITE_NEUE_SEITE() override { return ++pages, 0; }
    // Page set-up and fonts are the kit's business; only the drawn content is recorded.
    std::int32_t SEITE_WAEHLE_PAPIERFORMAT(std::uint32_t, std::uint32_t) override { return 0; }
    std::int32_t SEITE_SETZE_RAENDER(std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t) override
    {
        return 0;
    }
    std::int32_t WAEHLE_SCHRIFT(const QString&, std::int32_t, std::uint32_t, std::uint32_t) override
    {
        return 0;
    }
    std::int32_t GDI_LINE(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override
    {
        return 0;
    }
    // Keeps only the first corner of the area; the third and fourth numbers are dropped, so these
    // tests pin where a text starts, not how wide its column is.
    std::int32_t TXT_BEREICH(std::int32_t x1, std::int32_t y1, std::int32_t, std::int32_t,
                             std::int32_t align, const QString& t) override
    {
        texts.push_back({pages, x1, y1, align, t});
        return 0;
    }
    // An aligned text comes without an x, so -1 stands in for it and cannot match a column
    // position such as 5 or 410.
    std::int32_t TXT_GERICHTET(std::int32_t y, std::int32_t align, const QString& t) override
    {
        texts.push_back({pages, -1, y, align, t});
        return 0;
    }
    std::int32_t DI_BITMAP_BLT(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                               const QString&) override
    {
        return ++logos, 0;
    }
    // Returns the first exact match in drawing order, or null. For a value repeated in several
    // rows that is the topmost one. The pointer goes into texts, so further drawing may invalidate
    // it.
    const Text* find(const QString& t) const
    {
        for (const Text& x : texts)
            if (x.text == t)
                return &x;
        return nullptr;
    }
};

// Only row 2 carries a group text, "2/1", so a test can look it up without ambiguity; "45,5" is
// the same in each row.
std::vector<KandidatenDruckZeile> rows(int n)
{
    std::vector<KandidatenDruckZeile> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({QString("AV%1").arg(i), i == 2 ? "2/1" : "", QString("Name %1").arg(i),
                       "45,5", "60", QString::number(i), "3", "61"});
    return out;
}

// Rows start at 300 and are 40 apart, so row 59 lies at 300 + 58 * 40 = 2620. The count line no
// longer fits below it and moves to a second page.
TEST(CandidatePrint, FiftyNineRowsAPageAndTheCountLineOnPageTwo)
{
    Recorder doc;
    kandidatenZeichnen(testsupport::context(), doc, {}, rows(59));
    EXPECT_EQ(doc.pages, 2);
    EXPECT_EQ(doc.find("AV1")->y1, 300);
    EXPECT_EQ(doc.find("AV59")->y1, 2620);
    const auto* count = doc.find("59 Datensätze");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->page, 2);
    EXPECT_EQ(count->y1, 340);
    EXPECT_EQ(doc.logos, 0); // no logo file: the print goes on without it
}

// Each case names only the head fields it sets; the rest keep their defaults. The last case, with
// just a year, therefore expects the summer term.
TEST(CandidatePrint, ColumnsAndSubtitleFollowTheListFilter)
{
    struct Case {
        KandidatenKopf k;
        QStringList headings;
        const char* subtitle;
    } cases[] = {
        {{.alle = true}, {"P-GP1", "P-GP2"}, "Alle Prüflinge"},
        {{.teil2 = true, .nurJahr = true, .jahr = 2024}, {"PrüfNr", "Gruppe", "Punkte"}, "2024"},
        {{.winter = true, .wiederholer = true, .jahr = 2023},
         {"PrüfNr"},
         "WINTER 2023(Wiederholer)"},
        {{.jahr = 2024}, {"Punkte"}, "SOMMER 2024"},
    };
    for (const Case& c : cases) {
        // A new document per case, so that headings drawn for an earlier filter cannot satisfy
        // find.
        Recorder doc;
        kandidatenZeichnen(testsupport::context(), doc, c.k, rows(2));
        for (const QString& h : c.headings)
            EXPECT_TRUE(doc.find(h)) << h.toStdString();
        const auto* sub = doc.find(QString::fromUtf8(c.subtitle));
        ASSERT_TRUE(sub) << c.subtitle;
        EXPECT_EQ(sub->align, 2);
        if (c.k.alle) {
            EXPECT_FALSE(doc.find("PrüfNr"));
            EXPECT_EQ(doc.find("45,5")->x1, 1300); // PP in the P-GP1 column
        }
    }
    // With a default head the group has its own column at 410.
    Recorder doc;
    kandidatenZeichnen(testsupport::context(), doc, {}, rows(2));
    EXPECT_EQ(doc.find("2/1")->x1, 410);
}

// Keys are split at "|", with or without one at the end. B7 belongs to two examiners and is listed
// twice, not merged; the empty key string of the second examiner adds no row.
TEST(ExaminerPrint, SetSectionListsEveryKeyOfEveryExaminerSorted)
{
    Recorder doc;
    prueferZeichnen(testsupport::context(), doc,
                    {{"Arndt", "1", "K3|A1|B7|"}, {"Bode", "2", ""}, {"Cleve", "3", "B7"}});
    std::vector<QString> keys;
    // The set rows are picked out by the left column, a place below the first examiner row and a
    // length of two characters, which leaves out names such as "Arndt" and the heading "Sets".
    for (const auto& t : doc.texts)
        if (t.x1 == 5 && t.y1 > 300 && t.text.size() == 2)
            keys.push_back(t.text + ":" + QString::number(t.y1));
    // After three examiners (300..380) and one step the set headings at 460, rows from 520.
    EXPECT_EQ(keys, (std::vector<QString>{"A1:520", "B7:560", "B7:600", "K3:640"}));
    const auto sets = std::find_if(doc.texts.begin(), doc.texts.end(),
                                   [](const Recorder::Text& t) { return t.text == "Sets"; });
    EXPECT_EQ(sets->y1, 460);
}

// Without examiners the set heading moves up by their three rows: 460 - 3 * 40 = 340.
TEST(ExaminerPrint, EmptyTableHasBothHeadings)
{
    Recorder doc;
    prueferZeichnen(testsupport::context(), doc, {});
    EXPECT_EQ(doc.pages, 1);
    EXPECT_EQ(doc.find("Prüfer-Name")->y1, 250);
    EXPECT_EQ(doc.find("Sets")->y1, 340);
}

class PrintToPdf : public candtest::CandidatesTest
{
};

TEST_F(PrintToPdf, CandidateListAsPdf)
{
    std::vector<candtest::Fields> recs;
    // Names are padded to two digits, "Kandidat 01" to "Kandidat 59".
    for (int i = 1; i <= 59; ++i)
        recs.push_back(kandidat(QString("%1").arg(5000 + i),
                                QString("Kandidat %1").arg(i, 2, 10, QChar('0')), "2024SO",
                                QString::number(i)));
    add("PRUEFUNG", recs);
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP(true, 3, "2024SO"));
    const QString pdf = root.file("liste.pdf");
    // The answer has to be queued before PSHDRUCK, which asks for the print target while it runs.
    ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
    w.PSHDRUCK();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << ui->log().join("\n").toStdString();
    QString out;
    // The -bbox-layout option makes pdftotext write each word as an element with its coordinates
    // in points; "-" sends the result to standard output.
    ASSERT_EQ(testsupport::runProgram("pdftotext", {"-bbox-layout", pdf, "-"}, &out), 0);
    const QStringList pages = out.split("<page ");
    ASSERT_EQ(pages.size(), 3); // text before the first page, then two pages
    // The blank splits a name into two words, so "Kandidat" appears once per row.
    EXPECT_EQ(pages[1].count(QRegularExpression(">Kandidat</word>")), 59);
    EXPECT_TRUE(pages[1].contains(">Prüflingsliste</word>"));
    EXPECT_TRUE(pages[1].contains(">SOMMER</word>"));
    // Page 2 holds the head and the count line at y 340: (top margin 100 + 340) tenths of a
    // millimetre from the top edge = 124.72 points.
    EXPECT_FALSE(pages[2].contains(">Kandidat</word>"));
    // Requiring "Datensätze" as the next word ties the match to the count line, as a bare 59 could
    // also be a row's number.
    QRegularExpression count("yMin=\"([0-9.]+)\"[^>]*>59</word>\\s*<word[^>]*>Datensätze</word>");
    const QRegularExpressionMatch m = count.match(pages[2]);
    ASSERT_TRUE(m.hasMatch());
    // 440 tenths are 44 mm, and 44 / 25.4 * 72 = 124.72. One print unit is about 0.28 points, so
    // the tolerance of 0.1 still catches a shift by a single unit.
    EXPECT_NEAR(m.captured(1).toDouble(), 124.72, 0.1);
}

} // namespace
