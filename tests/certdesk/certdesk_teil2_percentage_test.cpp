// The percentage of Teil 2 on the minutes, the certificate and the result table of one
// candidate, from a result matrix computed from the record: one value on all three, and the
// minutes' Teil-2 row reads percentage times weight (divided by 0.9 when WiSo is exempt, as the
// minutes' note says) = credited points.
#include "certdesk/Druckausgabe_CSV.h"
#include "certdesk/Formularwerte.h"
#include "common/grading/Matrix.h"
#include "common/grading/Noten.h"
#include "common/grading/fakes.h"
#include "common/grading/teil2_candidate.h"

#include <gtest/gtest.h>

using namespace edk;
using namespace edk::certdesk;
using namespace gradingtest;

namespace
{

QString wert(const Werteliste& l, const char* name)
{
    for (const Wertepaar& p : l)
        if (p.name == QLatin1String(name))
            return p.wert;
    ADD_FAILURE() << "no bookmark " << name;
    return {};
}

// The cell of the CSV block's row `r` (1-based) and matrix column `c`.
QString csvZelle(const QString& block, int r, int c)
{
    const QStringList zeilen = block.split(QStringLiteral("\r\n"));
    // A head line and the column titles, then the column numbers, then the rows.
    const QStringList felder = zeilen.value(2 + r).split(QLatin1Char(';'));
    return felder.value(c).remove(QLatin1Char('"')).trimmed();
}

} // namespace

TEST(CertdeskTeil2Percentage, MinutesCertificateAndTableAgreeAndTheRowAddsUp)
{
    struct Fall {
        const char* name;
        bool wisoBefreit;
        int ka, a2, a3;
        const char* prozent; // the percentage of Teil 2 all three documents carry
        const char* gewicht;
    } faelle[] = {
        // 60 % of the areas that count; weight 70 less WiSo's 10: 36 points, 40 after / 0.9.
        {"WiSo exempt", true, 70, 50, 40, "60,00", "60"},
        // (71 x 36 + 57 x 12 + 56 x 12) / 60; a WiSo share filled in from Block 2 would make
        // it 63,96, and the certificate would read 63 beside the table's 65.
        {"WiSo exempt, another whole number", true, 71, 57, 56, "65,20", "60"},
        // (70 x 36 + 50 x 12 + 40 x 12 + 50 x 10) / 70
        {"not exempt", false, 70, 50, 40, "58,57", "70"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const Part2 p{
            .ka = f.ka,
            .a2 = f.a2,
            .a3 = f.a3,
            .a4 = 50,
            .wiso = f.wisoBefreit,
            .extra = {{"NAME", "Beispiel, Berta"}, {"AVNR", "A-1"}, {"JAHR_G", "2026SO"}}};
        const Record r = p.record();
        const RecordSatz satz(r);
        const Ergebnismatrix m = AUSGABEMATRIX(satz, true, p.groups(), GradingSettings{});
        ASSERT_FALSE(m.empty());

        const Werteliste minutes = niederschriftWerte({satz, m, true, true, "1", {}});
        const Werteliste zeugnis = zeugnisWerte({satz, m, true, true, "1", {}});
        const QString csv = csvBlock({r["AVNR"], r["NAME"], "2026SO", ""}, m);

        const QString prozent = wert(minutes, "SP11");
        EXPECT_EQ(prozent, QString::fromUtf8(f.prozent));
        EXPECT_EQ(wert(minutes, "W11"), QString::fromUtf8(f.gewicht));
        EXPECT_EQ(wert(zeugnis, "PT2"), VORKOMMA(prozent));
        EXPECT_EQ(formatFixed(toDouble(csvZelle(csv, 11, 12)), 2).trimmed(), prozent)
            << csv.toStdString();

        // The row: percentage x weight (/ 0.9 when exempt) = credited points, and the credit
        // is the one the total adds up.
        const double anteil =
            toDouble(prozent) * toDouble(wert(minutes, "W11")) / 100 / (f.wisoBefreit ? 0.9 : 1.0);
        EXPECT_EQ(formatFixed(anteil, 2).trimmed(), wert(minutes, "PP11"));
        EXPECT_EQ(formatFixed(toDouble(wert(minutes, "PP11")) + toDouble(wert(minutes, "PP12")), 2)
                      .trimmed(),
                  wert(minutes, "PP13"));
    }
}
