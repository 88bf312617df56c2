// A record stored by an older program can hold the pass flag OK set while Teil 1 has no result
// (PP empty). Every print and export of a pass reads the flag together with Teil 1: the candidate
// list (its exam data block and its ranking), the result CSV and the report sheet name no pass
// for such a candidate, and no total or grade of the whole examination either; they stay as they
// were for a candidate with a result of Teil 1.
#include "common/foundation/RunContext.h"
#include "common/grading/Noten.h"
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
            // Teil 2 alone reaches the 50 points: a typed 0 in Teil 1 passes too.
            k["PP_G"] = "60";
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
    // The words in the row of `name` between x1 and x2 (the page's left margin is 200).
    auto rangZelle = [&rang](const char* name, int x1, int x2) {
        const pdfprobe::Box* n = rang.word(1, QLatin1String(name));
        QStringList out;
        for (const pdfprobe::Box& b : rang.words)
            if (n && b.page == 1 && std::abs(b.yMin - n->yMin) < 6 && b.xMin > x1 + 200 - 6 &&
                b.xMin < x2 + 200)
                out << b.text;
        return out.join(QLatin1Char(' '));
    };
    // The result CSV of Teil 2: GG_PROZ, GG_NOTE and BESTANDEN are its last columns, PNR_G its
    // fifth.
    const QMap<QString, QString> csv = ergebnisCsv(QStringLiteral("'|'.join(r[-3:])"));
    // The report sheet's status column and its count of passes.
    const auto auswahl = edk::printing::berichtKandidaten(testsupport::context(), nullptr,
                                                          QStringLiteral("2024SO"), true);
    ASSERT_TRUE(auswahl);
    const auto bericht = edk::printing::HOLERESULT(testsupport::context(), nullptr, auswahl->liste,
                                                   QStringLiteral("2024SO"), true);
    QMap<QString, const edk::printing::Prueflingszeile*> zeile;
    for (const auto& z : bericht.zeilen)
        zeile[z.name] = &z;

    // Teil 1 credit + Teil 2 credit (60), as the ranking and the report give it.
    const QMap<QString, QString> gesamt{{"18", "78"}, {"0", "60"}};
    int bestanden = 0;
    for (const Fall& f : kFaelle) {
        SCOPED_TRACE(f.name);
        bestanden += f.bestanden ? 1 : 0;
        const QString summe = gesamt.value(QLatin1String(f.pp));
        const QString note = f.bestanden ? edk::NOTE(3 * summe.toDouble()) : QString();
        ASSERT_FALSE(f.bestanden && note.trimmed().isEmpty());
        // Ranking: Teil1+2, Note, bestanden.
        EXPECT_EQ(rangZelle(f.name, 1050, 1200), summe);
        EXPECT_EQ(rangZelle(f.name, 1250, 1400), note);
        EXPECT_EQ(rangZelle(f.name, 1450, 1700), f.bestanden ? "ja" : "nein");
        // CSV: GG_PROZ|GG_NOTE|BESTANDEN, the total as the result matrix forms it.
        const QStringList spalten = csv.value(QLatin1String(f.pnr)).split(QLatin1Char('|'));
        ASSERT_EQ(spalten.size(), 3);
        EXPECT_EQ(spalten[0].isEmpty(), !f.bestanden) << spalten[0].toStdString();
        EXPECT_EQ(spalten[1].isEmpty(), !f.bestanden) << spalten[1].toStdString();
        EXPECT_EQ(spalten[2], f.bestanden ? "JA" : "NEIN");
        // Report sheet: without Teil 1 no points, no grade and no verdict at all.
        const edk::printing::Prueflingszeile* z = zeile.value(QLatin1String(f.name));
        ASSERT_TRUE(z);
        EXPECT_EQ(z->status, f.bestanden ? "bestanden" : "");
        EXPECT_EQ(z->punkte, f.bestanden ? summe : QString());
        EXPECT_EQ(z->gesamtnote, f.bestanden ? note.toInt() : 0);
    }
    EXPECT_EQ(liste.count(QStringLiteral("Gesamtprüfung bestanden !")), bestanden);
    EXPECT_EQ(bericht.spiegel.bestanden, bestanden);
    // The grade count of the whole examination: the two without Teil 1 under "X".
    EXPECT_EQ(bericht.spiegel.gesamt[6], 2);
}
