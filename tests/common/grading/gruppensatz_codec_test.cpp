// The writers of the packed result fields, read back by position: golden tables of the layouts
// of Teil-1 and Teil-2 group records, weighted sums, the carrier field and requirement counts.
#include "common/grading/Gruppensatz.h"
#include "common/grading/Gruppensatz_Gewsummen.h"
#include "common/grading/Gruppensatz_Teil1.h"
#include "common/grading/Gruppensatz_Teil2.h"
#include "common/grading/Gruppensatz_Traeger.h"
#include "common/grading/Tabellenzugang.h"

#include "fakes.h"

#include <gtest/gtest.h>

using namespace edk;

namespace
{
QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}
std::array<QString, 21> entries21(std::initializer_list<std::pair<int, const char*>> set)
{
    std::array<QString, 21> a;
    for (auto& [i, t] : set)
        a[static_cast<size_t>(i - 1)] = QString::fromUtf8(t);
    return a;
}
} // namespace

TEST(PackedNumbers, WidthsDecimalsAndWeights)
{
    struct Case {
        QString got, want;
    } cases[] = {
        {gruppensatzTeil1(blanks(71), QStringLiteral("96,5"), QString(), QString()).mid(71, 8),
         QStringLiteral(" 96,5000")},
        {gewichtText(30), QStringLiteral("30,0")},
        {gewichtText(5), QStringLiteral(" 5,0")},
        {gewichtText(12.25), QStringLiteral("12,3")},
        {gewichtText(99.96), QStringLiteral(" 100")}, // rounds to 100: whole number, 4 places
        {gewichtText(100), QStringLiteral(" 100")},
        {gewsummeText(QStringLiteral("81,67")), QStringLiteral("  81,67")},
        {gewsummeText(QStringLiteral("0")), blanks(7)}, // as stored with zeros hidden
        {gewsummeText(QStringLiteral("0,00")), blanks(7)},
        {gewsummeText(QString()), blanks(7)},
        {gewsummeText(QStringLiteral("1234,567")), QStringLiteral("1234,57")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(toDouble(gewichtText(100)), 100); // read back by every reader
}

TEST(PackedGroupRecordTeil1, HeadTailAndReadBack)
{
    // 5 in entry 1, entry 2 empty, 100 in entry 3, nothing else, weight 30
    const QString head =
        gruppensatzKopfTeil1(entries21({{1, "5"}, {3, "100"}}), false, false, QStringLiteral("30"));
    EXPECT_EQ(head, QStringLiteral("  5   100") + blanks(54) + "FF 30,0 ");
    EXPECT_EQ(head.size(), 71);

    // empty vs 0; talk-phase flags; empty weight
    const QString h2 =
        gruppensatzKopfTeil1(entries21({{1, "0"}, {16, "70"}, {21, "9"}}), true, false, QString());
    EXPECT_EQ(h2.left(6), QStringLiteral("  0   "));
    EXPECT_EQ(h2.mid(63, 8), QStringLiteral("TF  0,0 "));

    const QString full =
        gruppensatzTeil1(head, QStringLiteral("72"), QStringLiteral("90"), QStringLiteral("3"));
    EXPECT_EQ(full.size(), 100);
    EXPECT_EQ(full.mid(71), QStringLiteral(" 72,0000  90,0000 3") + blanks(10));
    const GruppensatzWerte w = gruppensatzWerte(full);
    EXPECT_EQ(w.gewicht, 30);
    EXPECT_EQ(w.punkte, 72);
    EXPECT_EQ(w.maximum, 90);
    EXPECT_EQ(w.note, "3");
    const Gruppenpunkte g = LIESDATEN(gruppensatzTeil1(h2, {}, {}, {}));
    EXPECT_EQ(g.punkte[0], "  0");
    EXPECT_EQ(g.punkte[15], " 70");
    EXPECT_EQ(g.punkte[20], "  9");
    EXPECT_TRUE(g.gefuehrt1);
    EXPECT_FALSE(g.gefuehrt2);

    // no points: zeros in 8/4 and a blank grade
    EXPECT_EQ(gruppensatzTeil1(head, QString(), QString(), QString()).mid(71),
              QStringLiteral("  0,0000   0,0000 ") + blanks(11));
    // a weight of 100 keeps every later position
    const QString h100 = gruppensatzKopfTeil1({}, false, false, QStringLiteral("100"));
    EXPECT_EQ(h100.mid(63), QStringLiteral("FF  100 "));
    EXPECT_EQ(gruppensatzWerte(gruppensatzTeil1(h100, "300", "300", "1")).punkte, 300);
}

TEST(PackedAreaRecordTeil2, LayoutAndWisoExemption)
{
    std::array<QString, 18> e;
    e[0] = QStringLiteral("80");
    e[17] = QStringLiteral("100");
    const QString head = gruppensatzKopfTeil2(e, true, QStringLiteral("50"));
    EXPECT_EQ(head, QStringLiteral(" 80") + blanks(48) + "100" + blanks(9) + "T  50,0 ");
    const QString rec =
        gruppensatzTeil2(head, 123.4567, 150, QStringLiteral("2"), QStringLiteral("50"));
    EXPECT_EQ(rec.mid(71), QStringLiteral("123,4567 150,0000 2 50,0") + blanks(5));
    EXPECT_EQ(gruppensatzTeil2Gewichtstext(rec), 50);

    const QString wiso = gruppensatzTeil2(gruppensatzKopfTeil2(e, true, "10", true), 0, 30,
                                          QStringLiteral("x"), QStringLiteral("10"));
    EXPECT_EQ(wiso.left(71), QStringLiteral("F") + blanks(70));
    EXPECT_EQ(wiso.mid(71), QStringLiteral("  0,0000  30,0000 x 10,0") + blanks(5));
    gradingtest::RecordSatz satz({{QStringLiteral("G4_G"), wiso}});
    EXPECT_TRUE(wisoBefreit(satz));
}

TEST(PackedSums, SlotsAreSplicedIntoTheStoredField)
{
    const QString slot = gewsummenSlot({QStringLiteral("81,67"), QString(), QStringLiteral("0")});
    EXPECT_EQ(slot, QStringLiteral("  81,67") + blanks(14));
    QString ggw;
    for (int n = 1; n <= 5; ++n)
        ggw = gewsummenEinsetzen(ggw, 21 * n - 20, n == 3 ? slot : blanks(21));
    EXPECT_EQ(ggw.size(), 105);
    EXPECT_EQ(ggw.mid(42, 21), slot);
    EXPECT_EQ(gewsummeLesen(ggw, 43, 1), 81.67);
    // Teil 2: area 2's slot replaces 43-63 of a stored field and keeps the rest
    const QString stored = QString(105, QLatin1Char('9'));
    const QString g = gewsummenEinsetzen(stored, 43, slot);
    EXPECT_EQ(g.left(42), stored.left(42));
    EXPECT_EQ(g.mid(63), stored.mid(63));
}

TEST(CarrierField, TailAfterTheFirst65Characters)
{
    // fresh record: the tail still starts at 66
    const QString fresh = g5gSchwanz(QString(), 30, 23.1, 2, QStringLiteral("3"));
    EXPECT_EQ(fresh, blanks(65) + " 30  23,10" + "3" + blanks(24));
    // stored flags and the middle stay; an old tail is replaced
    const QString stored = QStringLiteral("1 1 middle") + blanks(55) + " 30  10,003XYZ";
    const QString g = g5gSchwanz(stored, 30, 21.755, 3, QString());
    EXPECT_EQ(g.left(65), stored.left(65));
    EXPECT_EQ(g.mid(65), QStringLiteral(" 30 21,755 ") + blanks(24));
    EXPECT_TRUE(g5gUebernommen(g, 1));
    EXPECT_FALSE(g5gUebernommen(g, 2));
    const G5gWerte w = g5gLesen(fresh);
    EXPECT_EQ(w.wichtungT1, 30);
    EXPECT_EQ(w.anrechnung, 23.1);
    EXPECT_EQ(w.note, "3");
}

TEST(RequirementCounts, OnlyBlankPositionsAreFilled)
{
    // "5" at 2, blanks elsewhere: the save fills 1, 3, 4, 5 and keeps the 5
    QString anford = QStringLiteral(" 5");
    bool changed = false;
    for (int n = 1; n <= 5; ++n)
        anford = anfordEinsetzen(anford, n, QStringLiteral("3"), &changed);
    EXPECT_EQ(anford, QStringLiteral("35333    "));
    anford = anfordEinsetzen(anford, 1, QStringLiteral("4"), &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(anfordLesen(anford, 1), "3");
    EXPECT_EQ(anfordLesen(anford, 6), "");
    // a count 0 is "0" whatever the display setting made of it
    EXPECT_EQ(anforderungsziffer(QString()), "0");
    EXPECT_EQ(anforderungsziffer(QStringLiteral("0")), "0");
    EXPECT_EQ(anforderungsziffer(QStringLiteral("4")), "4");
    EXPECT_EQ(anfordEinsetzen(QString(), 3, anforderungsziffer(QString())),
              QStringLiteral("  0      "));
}

// Results computed as zero are stored blank; what the records tell of them: every group of the
// part captured, and each of its entries 0 (the WiSo record of an exempt candidate passed over).
TEST(ZeroResults, AllGroupsCapturedAndEveryEntryZero)
{
    const QString null3 = QStringLiteral("  0  0  0") + blanks(54) + QStringLiteral("   20,0");
    const QString wisoFrei = QStringLiteral("F") + blanks(70);
    struct Fall {
        const char* name;
        QStringList gruppen; // G1.. or G1_G..
        bool teil2;
        bool null;
    };
    const Fall faelle[] = {
        {"all zero", {null3, null3, null3, null3, null3}, false, true},
        {"one point", {null3, null3, QStringLiteral("  0  1  0"), null3, null3}, false, false},
        {"a group not captured", {null3, null3, QString(), null3, null3}, false, false},
        {"nothing captured", {QString(), QString(), QString(), QString(), QString()}, false, false},
        {"zero in the talk phase",
         {QStringLiteral("  0  0  0") + blanks(36) + "  0", null3, null3, null3},
         true,
         true},
        {"a point in the talk phase",
         {QStringLiteral("  0  0  0") + blanks(36) + " 10", null3, null3, null3},
         true,
         false},
        {"WiSo exempt", {null3, null3, null3, wisoFrei}, true, true},
    };
    for (const Fall& f : faelle) {
        gradingtest::Record r;
        for (int g = 1; g <= f.gruppen.size(); ++g)
            r[f.teil2 ? QStringLiteral("G%1_G").arg(g) : QStringLiteral("G%1").arg(g)] =
                f.gruppen[g - 1];
        EXPECT_EQ(nullErgebnis(gradingtest::RecordSatz(r), f.teil2), f.null) << f.name;
    }
}
