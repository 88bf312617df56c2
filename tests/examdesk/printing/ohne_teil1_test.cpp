// A record stored by an older program can hold the pass flag OK set while Teil 1 has no result
// (PP empty). Every print and export of a pass reads the flag together with Teil 1: the candidate
// list (its exam data block and its ranking), the result CSV and the report sheet name no pass
// for such a candidate, and stay as they were for a candidate with a result of Teil 1.
#include "common/foundation/RunContext.h"
#include "examdesk/printing/Berichtsbogen.h"
#include "examdesk/printing/Window_OUT_CSV.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "printing_fixture.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

using namespace printingtest;

namespace
{

// Stored OK is set for every case; only the Teil-1 result differs.
struct Fall {
    const char* name;
    const char* pnr;
    const char* pp;
    bool bestanden;
};
const Fall kFaelle[] = {{"Mitteil", "1", "18", true},
                        {"Nullteil", "2", "0", true}, // a typed 0 is a result of Teil 1
                        {"Ohneteil", "3", "", false},
                        {"Leerteil", "4", "   ", false}};

class OhneTeil1Test : public PrintingTest
{
  protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        for (const Fall& f : kFaelle) {
            Fields k = teil2(QLatin1String(f.name), QLatin1String(f.pnr));
            for (int g = 1; g <= 4; ++g) {
                const QString feld = QStringLiteral("G%1_G").arg(g);
                if (!k[feld].startsWith(QLatin1Char('F')))
                    k[feld] = mitErgebnis(k[feld], 200, 300, '3');
            }
            k["PP"] = QLatin1String(f.pp);
            k["JAHR"] = "2024SO";
            k["OK"] = "T";
            kandidat(k);
        }
        indizieren();
    }

    pdfprobe::Layout drucke(edk::printing::PLISTE_WND& w, const QString& name)
    {
        const QString pdf = root.file(name);
        druckInDatei(pdf);
        w.PSHDRUCK();
        return pdfprobe::read(pdf);
    }
};

} // namespace

TEST_F(OhneTeil1Test, NoReaderNamesAPassWithoutAResultOfTeil1)
{
    // The candidate list with its exam data block: one pass line per passed candidate.
    QString liste;
    {
        edk::printing::PLISTE_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHMARK();
        w.findChild<QCheckBox*>(QStringLiteral("CHK20"))->click();
        const pdfprobe::Layout l = drucke(w, QStringLiteral("liste.pdf"));
        ASSERT_TRUE(l.ok) << l.error.toStdString();
        for (int p = 1; p <= l.pageCount(); ++p)
            liste += l.pageText(p) + QLatin1Char('\n');
    }
    // The ranking: the verdict column right of each name.
    pdfprobe::Layout rang;
    {
        edk::printing::PLISTE_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.findChild<QRadioButton*>(QStringLiteral("RDB6"))->click();
        rang = drucke(w, QStringLiteral("rang.pdf"));
        ASSERT_TRUE(rang.ok) << rang.error.toStdString();
    }
    auto rangUrteil = [&rang](const char* name) {
        const pdfprobe::Box* n = rang.word(1, QLatin1String(name));
        for (const pdfprobe::Box& b : rang.words)
            if (n && b.page == 1 && std::abs(b.yMin - n->yMin) < 6 && b.xMin > 1450 + 200 - 6 &&
                b.xMin < 1700 + 200)
                return b.text;
        return QString();
    };
    // The result CSV of Teil 2: BESTANDEN is its last column, PNR_G its fifth.
    QMap<QString, QString> csv;
    {
        edk::printing::ERGEB_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.oeffnen = [](QWidget*, const QString&) {};
        w.findChild<QCheckBox*>(QStringLiteral("ODCCHK4"))->click();
        w.PSHOK();
        const QString out =
            python(QStringLiteral("import sys, csv\n"
                                  "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                                  "    for r in list(csv.reader(f, delimiter=';'))[1:]:\n"
                                  "        print(r[4] + '=' + r[-1])\n"),
                   {w.letzterLauf().datei});
        for (const QString& z : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            csv[z.section(QLatin1Char('='), 0, 0)] = z.section(QLatin1Char('='), 1).trimmed();
    }
    // The report sheet's status column and its count of passes.
    const auto auswahl = edk::printing::berichtKandidaten(testsupport::context(), nullptr,
                                                          QStringLiteral("2024SO"), true);
    ASSERT_TRUE(auswahl);
    const auto bericht = edk::printing::HOLERESULT(testsupport::context(), nullptr, auswahl->liste,
                                                   QStringLiteral("2024SO"), true);
    QMap<QString, QString> status;
    for (const auto& z : bericht.zeilen)
        status[z.name] = z.status;

    int bestanden = 0;
    for (const Fall& f : kFaelle) {
        SCOPED_TRACE(f.name);
        bestanden += f.bestanden ? 1 : 0;
        EXPECT_EQ(rangUrteil(f.name), f.bestanden ? "ja" : "nein");
        EXPECT_EQ(csv.value(QLatin1String(f.pnr)), f.bestanden ? "JA" : "NEIN");
        // Without Teil 1 the status names no verdict at all.
        EXPECT_EQ(status.value(QLatin1String(f.name)), f.bestanden ? "bestanden" : "");
    }
    EXPECT_EQ(liste.count(QStringLiteral("Gesamtprüfung bestanden !")), bestanden);
    EXPECT_EQ(bericht.spiegel.bestanden, bestanden);
}
