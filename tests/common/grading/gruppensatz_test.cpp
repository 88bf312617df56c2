// Unpacking of stored group records and the stored results and weights of a candidate.
#include "common/grading/Gruppensatz.h"

#include "fakes.h"

#include <gtest/gtest.h>

using namespace edk;
using namespace gradingtest;

// A group record is fixed-width text counted from column 1: entry i fills columns 3i-2 to 3i, so
// 21 entries end at column 63 and the two flags stand in columns 64 and 65.
TEST(Liesdaten, UnpacksEntriesAndFlags)
{
    // Nine characters of entries plus 54 blanks make 63, which puts the T exactly in column 64 and
    // the F in column 65. With one blank more or less the flags would be read from the wrong
    // column.
    QString rec = QStringLiteral("  5 80100") + QString(54, QLatin1Char(' ')) + "TF";
    Gruppenpunkte g = LIESDATEN(rec);
    EXPECT_EQ(g.punkte[0], "  5"); // leading blanks stay
    EXPECT_EQ(g.punkte[1], " 80");
    EXPECT_EQ(g.punkte[2], "100");
    EXPECT_EQ(g.punkte[3], ""); // three blanks give the empty text
    EXPECT_TRUE(g.gefuehrt1);
    EXPECT_FALSE(g.gefuehrt2);
    EXPECT_EQ(g.wert(1), 5);
    EXPECT_EQ(g.wert(4), 0);

    putAt(rec, 64, "t");
    EXPECT_FALSE(LIESDATEN(rec).gefuehrt1); // only upper-case T

    // With true as second argument the content is ignored: rec still holds 5, 80 and 100 here, yet
    // the result must be as empty as that of a null record.
    for (const Gruppenpunkte& e : {LIESDATEN(QString()), LIESDATEN(rec, true)}) {
        for (const QString& p : e.punkte)
            EXPECT_TRUE(p.isEmpty());
        EXPECT_FALSE(e.gefuehrt1);
        EXPECT_FALSE(e.gefuehrt2);
    }
    // WiSo record of an exempt candidate
    const Gruppenpunkte w = LIESDATEN(QStringLiteral("F") + QString(70, QLatin1Char(' ')));
    // The F is an ordinary first entry whose trailing blanks are cut. It is not a flag, because
    // column 64 of this record is blank.
    EXPECT_EQ(w.punkte[0], "F");
    EXPECT_EQ(w.punkte[1], "");
    EXPECT_FALSE(w.gefuehrt1);
    // a short record gives empty entries where it ends
    EXPECT_EQ(LIESDATEN(QStringLiteral(" 7")).punkte[0], " 7");
}

// The points read as numbers straight from the record are the entries' values.
TEST(Liesdaten, NumbersStraightFromTheRecordAreTheEntriesValues)
{
    // Cut into threes, the text also yields entries that are not plain numbers, such as " 0,", "5
    // -", "3 7" and "x12". LIESWERTE must read these exactly as wert() reads the text entries.
    QString full =
        QStringLiteral("  5 80100 0,5 -3 7x12,5  .5  +").leftJustified(63, QLatin1Char(' ')) +
        QStringLiteral("TT");
    // Entries 11 to 21 get distinct values, 89 in column 31 down to 79 in column 61, so a reader
    // that is off by one entry cannot go unnoticed.
    for (int i = 11; i <= 21; ++i)
        putAt(full, 3 * i - 2, QString::number(100 - i).rightJustified(3));
    QString tFlags = full;
    putAt(tFlags, 64, "t");
    putAt(tFlags, 65, "F");
    // " 12 4" ends inside its second entry, which leaves that entry two characters long; the null
    // and one-entry records end even earlier.
    const QString records[] = {full,
                               tFlags,
                               QString(),
                               QStringLiteral(" 7"),
                               QStringLiteral(" 12 4"),
                               QStringLiteral("F") + QString(70, QLatin1Char(' '))};
    for (const QString& rec : records) {
        SCOPED_TRACE(rec.toStdString());
        const Gruppenpunkte texte = LIESDATEN(rec);
        const Gruppenpunktwerte werte = LIESWERTE(rec);
        for (int i = 1; i <= 21; ++i)
            EXPECT_EQ(werte.wert(i), texte.wert(i)) << i;
        EXPECT_EQ(werte.gefuehrt1, texte.gefuehrt1);
        EXPECT_EQ(werte.gefuehrt2, texte.gefuehrt2);
    }
}

namespace
{

// Teil-2 area record with weight, points, maximum, grade and weight text.
QString area(const QString& weight, const QString& pts, const QString& max, const QString& grade,
             const QString& wtext)
{
    // The fields behind the flags are right-aligned to fixed widths: weight in columns 67 to 70,
    // points in 72 to 79, maximum in 81 to 88. rightJustified does not cut longer text, so callers
    // must keep to these widths.
    QString s = packGroup({});
    putAt(s, 67, weight.rightJustified(4));
    putAt(s, 72, pts.rightJustified(8));
    putAt(s, 81, max.rightJustified(8));
    putAt(s, 90, grade);
    putAt(s, 92, wtext);
    return s;
}

} // namespace

TEST(GespeicherteWichtungen, Teil2SumsLeaveOutKundenauftragAndRescaleExemptCredit)
{
    Record r;
    r["G1_G"] = area("36,0", "80,0000", "108,0000", "3", "36");
    r["G2_G"] = area("12,0", "30,0000", "36,0000", "2", "12");
    r["G3_G"] = area("12,0", "25,0000", "36,0000", "3", "12");
    r["G4_G"] = area("10,0", "20,0000", "30,0000", " ", "10");
    r["PP"] = "27,00";
    r["PP_G"] = "51,667";
    RecordSatz rec(r);
    // Rows 1 to 4 hold points, maximum, grade, weight and weight text. Row 6 is laid out
    // differently: its column 3 sums the weights of areas 2 to 4, and columns 4 and 5 carry PP and
    // PP_G.
    GespeicherteWichtungen w = HOLEGESPEICHERTEWICHTUNGEN(rec, true);
    EXPECT_EQ(w(1, 1), 80);
    EXPECT_EQ(w(1, 2), 108);
    EXPECT_EQ(w(1, 3), 3);
    EXPECT_EQ(w(4, 3), 0); // blank grade
    EXPECT_EQ(w(2, 4), 12);
    EXPECT_EQ(w(2, 5), 12);
    EXPECT_EQ(w(6, 1), 75);  // 30 + 25 + 20
    EXPECT_EQ(w(6, 2), 102); // 36 + 36 + 30
    EXPECT_EQ(w(6, 3), 34);  // area weights 12 + 12 + 10
    EXPECT_EQ(w(6, 4), 27);
    EXPECT_EQ(w(6, 5), 51.667);
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(w(5, c), 0);

    // exempt from WiSo: the Teil-1 credit is divided by 0.9 in Teil 2 only
    rec.rec()["G4_G"] = QStringLiteral("F") + QString(70, QLatin1Char(' '));
    // The F in area 4 triggers the rescaling: 27 / 0.9 = 30. Read as Teil 1, the same record keeps
    // its 27.
    EXPECT_EQ(HOLEGESPEICHERTEWICHTUNGEN(rec, true)(6, 4), 30);
    EXPECT_EQ(HOLEGESPEICHERTEWICHTUNGEN(rec, false)(6, 4), 27);
}

TEST(GespeicherteWichtungen, Teil1SumsAllFiveGroupsAndTheirGroupWeights)
{
    // Teil 1 uses the fields G1 to G5 without the suffix _G. The points 10 to 50 add up to 150,
    // five maxima of 300 to 1500 and the weights to 100.
    Record r;
    const int weights[] = {20, 40, 20, 10, 10};
    for (int g = 1; g <= 5; ++g) {
        QString s = packGroup({});
        putAt(s, 67, QStringLiteral("%1,0").arg(weights[g - 1]).rightJustified(4));
        putAt(s, 72, QStringLiteral("%1,0000").arg(10 * g).rightJustified(8));
        putAt(s, 81, "300,0000");
        r[QStringLiteral("G%1").arg(g)] = s;
    }
    GespeicherteWichtungen w = HOLEGESPEICHERTEWICHTUNGEN(RecordSatz(r), false);
    EXPECT_EQ(w(6, 1), 150);
    EXPECT_EQ(w(6, 2), 1500);
    EXPECT_EQ(w(6, 3), 100);
    EXPECT_EQ(w(3, 5), 0); // no weight text in Teil 1
}

TEST(Wichtungsvergleich, ListsEveryDifferingArea)
{
    Record r;
    r["G1_G"] = area("36,0", "", "", "", "36");
    r["G2_G"] = area("12,0", "", "", "", "12");
    r["G3_G"] = area("12,0", "", "", "", "12");
    r["G4_G"] = area("10,0", "", "", "", "10");
    RecordSatz rec(r);
    // The given weight stands on the left and the stored one on the right, one line for each area
    // that differs; equal areas add nothing. The optional last argument sets the decimals, both
    // for the output and for the comparison.
    EXPECT_EQ(WICHTUNGSVERGLEICH({36, 12, 12, 10}, rec), "");
    EXPECT_EQ(WICHTUNGSVERGLEICH({36, 12, 14, 10}, rec), " 14,00000 <>  12,00000\r\n");
    EXPECT_EQ(WICHTUNGSVERGLEICH({35, 12, 12, 11}, rec, 2),
              " 35,00 <>  36,00\r\n 11,00 <>  10,00\r\n");
    EXPECT_EQ(WICHTUNGSVERGLEICH({36.000001, 12, 12, 10}, rec), ""); // equal at 5 decimals
}

TEST(GespeicherteWichtungen, PositionsTheOpenTableOnTheRecord)
{
    auto t = std::make_shared<TableData>();
    t->fields = QStringList{"G1_G", "G2_G", "G3_G", "G4_G", "PP", "PP_G"};
    Record a, b;
    a["G2_G"] = area("12,0", "10,0000", "36,0000", "5", "12");
    b["G2_G"] = area("14,0", "30,0000", "42,0000", "2", "14");
    t->records = {a, b};
    MemTable table(t);
    // The two records differ in points and weight, so 30 proves that record 2 was read and not the
    // one the table stood on. The table stays on that record afterwards.
    EXPECT_EQ(HOLEGESPEICHERTEWICHTUNGEN(table, 2, true)(2, 1), 30);
    EXPECT_EQ(table.recno(), 2);
    // Here 1 is the record number and 2 the number of decimals. Area 1 is given as 0 and has no
    // stored record, which counts as equal, so area 2 alone is listed.
    EXPECT_EQ(WICHTUNGSVERGLEICH({0, 14}, table, 1, 2), " 14,00 <>  12,00\r\n");
    EXPECT_EQ(table.recno(), 1);
}
