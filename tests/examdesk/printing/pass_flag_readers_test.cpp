// One verdict, whatever the stored pass flag says: of two Teil-2 candidates, one whose stored
// results pass with her flag OK left false and one whose results fail with his flag left true,
// the result list, the candidate list's exam data block and its ranking, the result CSV and the
// report sheet call the first passed and the second failed.
#include "common/foundation/RunContext.h"
#include "common/grading/Tabellenadapter.h"
#include "examdesk/printing/Berichtsbogen.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/printing/Window_OUT_CSV.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "printing_fixture.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QRadioButton>
#include <functional>

using namespace printingtest;

namespace
{

struct Fall {
    const char* name;
    const char* pnr;
    int ka;         // the Kundenauftrag's percentage (40: graded 5, failed)
    const char* ok; // the stored flag, the opposite of the results
    bool bestanden;
};
const Fall kFaelle[] = {{"Anna", "1", 70, "F", true}, {"Bert", "2", 40, "T", false}};

class Bestehensleser : public PrintingTest
{
  protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        for (const Fall& f : kFaelle) {
            Fields k = teil2(QLatin1String(f.name), QLatin1String(f.pnr), f.ka);
            k["JAHR"] = "2024SO";
            k["OK"] = QLatin1String(f.ok);
            kandidat(k);
        }
        indizieren();
    }

    QString pdfText(const QString& name, const std::function<void()>& drucken)
    {
        const QString pdf = root.file(name);
        druckInDatei(pdf);
        drucken();
        const pdfprobe::Layout l = pdfprobe::read(pdf);
        EXPECT_TRUE(l.ok) << l.error.toStdString();
        QString all;
        for (int p = 1; p <= l.pageCount(); ++p)
            all += l.pageText(p) + QLatin1Char('\n');
        return all;
    }
};

} // namespace

TEST_F(Bestehensleser, EveryPrintAndExportGoesByTheResultsNotByTheStoredFlag)
{
    // The candidate list with its exam data block, and its ranking (the verdict column last).
    QString liste, rang;
    {
        edk::printing::PLISTE_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHMARK();
        w.findChild<QCheckBox*>(QStringLiteral("CHK20"))->click();
        liste = pdfText(QStringLiteral("liste.pdf"), [&] { w.PSHDRUCK(); });
    }
    {
        edk::printing::PLISTE_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.findChild<QRadioButton*>(QStringLiteral("RDB6"))->click();
        rang = pdfText(QStringLiteral("rang.pdf"), [&] { w.PSHDRUCK(); });
    }
    // The result CSV of Teil 2: PNR_G its fifth column, BESTANDEN its last.
    const QMap<QString, QString> csv = ergebnisCsv(QStringLiteral("r[-1]"));
    // The report sheet's status column and its count of passes.
    const auto auswahl = edk::printing::berichtKandidaten(testsupport::context(), nullptr,
                                                          QStringLiteral("2024SO"), true);
    ASSERT_TRUE(auswahl);
    const auto bericht = edk::printing::HOLERESULT(testsupport::context(), nullptr, auswahl->liste,
                                                   QStringLiteral("2024SO"), true);
    EXPECT_EQ(bericht.spiegel.bestanden, 1);
    EXPECT_EQ(liste.count(QStringLiteral("Gesamtprüfung bestanden !")), 1);

    const QStringList rangWorte = rang.simplified().split(QLatin1Char(' '));
    int rec = 0;
    for (const Fall& f : kFaelle) {
        SCOPED_TRACE(f.name);
        ++rec;
        // The result list, the reference every reader must agree with.
        const QString ergebnis = pdfText(QString::fromLatin1(f.name) + ".pdf", [&] {
            EXPECT_EQ(einzelErgebnisDrucken(rec), 1) << log().toStdString();
        });
        ASSERT_EQ(ergebnis.contains(QStringLiteral("Die Prüfung ist bestanden")), f.bestanden)
            << ergebnis.toStdString();
        // Ranking: "ja" or "nein" after the name.
        const qsizetype n = rangWorte.indexOf(QLatin1String(f.name));
        ASSERT_GE(n, 0) << rang.toStdString();
        const QStringList rest = rangWorte.mid(n);
        const qsizetype ja = rest.indexOf(QStringLiteral("ja"));
        const qsizetype nein = rest.indexOf(QStringLiteral("nein"));
        EXPECT_EQ(ja >= 0 && (nein < 0 || ja < nein), f.bestanden) << rest.join(' ').toStdString();
        // CSV.
        EXPECT_EQ(csv.value(QLatin1String(f.pnr)), f.bestanden ? "JA" : "NEIN");
        // Report sheet.
        bool gefunden = false;
        for (const auto& z : bericht.zeilen) {
            if (z.name != QLatin1String(f.name))
                continue;
            gefunden = true;
            EXPECT_EQ(z.status, f.bestanden ? "bestanden" : "nicht bestanden");
        }
        EXPECT_TRUE(gefunden);
    }
}
