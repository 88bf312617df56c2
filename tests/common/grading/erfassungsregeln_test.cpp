// What the capture windows take for one examiner, as the imports check it: single entries and the
// entries of whole packed group records.
#include "common/grading/Erfassungsregeln.h"

#include "fakes.h"

#include <gtest/gtest.h>

using namespace edk;

TEST(Prueferwert, TakesWhatTheCaptureFieldsTake)
{
    const std::pair<QString, bool> faelle[] = {
        {"", true},
        {"   ", true},
        {"0", true},
        {"  0", true},
        {"05", true},
        {"100", true},
        {" 58", true},
        {"7  ", true},
        {"101", false},
        {"150", false},
        {"999", false},
        {"8a0", false},
        {"6x", false},
        {"x", false},
        {"1 0", false},
        {"+10", false},
        {"-5", false},
        {"5,5", false},
        {"5.5", false},
        {"1000", false},
        {"\t5", false},
        {"F", false},
        {QStringLiteral("\u0663"), false}, // an Arabic-Indic 3
        {"0100", false},
        {"100 ", true},
        {" 7\n", true}, // a line feed that ends the text, as an anchored pattern takes it
        {"\n", true},
        {"7\n\n", false},
        {"\n7", false},
        {"7\r", false},
        {QStringLiteral("\u0037\u0301"), false}, // a 7 with a combining mark
    };
    for (const auto& [text, ok] : faelle)
        EXPECT_EQ(prueferwertZulaessig(text), ok) << text.toStdString();
}

TEST(Prueferwert, GroupRecordNamesEveryRefusedEntryOfEveryColumn)
{
    const QString wiso = QStringLiteral("F") + QString(70, QLatin1Char(' ')) + "  0,0000";
    const QString voll =
        QStringLiteral(" 90 80 70100  0   ") + QString(45, QLatin1Char(' ')) + "TF  20,0";
    const struct Fall {
        QString feld, satz;
        QStringList falsch;
    } faelle[] = {
        {"G2", "8a0 6x 58", {"Feld G2 Prüferwert 1 Wert >8a0<", "Feld G2 Prüferwert 2 Wert >6x<"}},
        {"G1", voll, {}},
        {"G1", "", {}},
        // An entry is judged without its trailing blanks, as LIESDATEN cuts it: a line feed
        // before them ends it as the capture's pattern allows.
        {"G1", "1\n  8 ", {}},
        {"G1", " 7x", {"Feld G1 Prüferwert 1 Wert >7x<"}},
        // The third examiner and the second talk-phase row count as the first does.
        {"G3", " 90 80 7x", {"Feld G3 Prüferwert 3 Wert >7x<"}},
        {"G5", QString(60, QLatin1Char(' ')) + "101", {"Feld G5 Prüferwert 21 Wert >101<"}},
        {"G1_G", " 60150 60", {"Feld G1_G Prüferwert 2 Wert >150<"}},
        // Only a WiSo record may carry the mark of a candidate exempt from WiSo.
        {"G4_G", wiso, {}},
        {"g4_g", wiso, {}},
        {"G2_G", wiso, {"Feld G2_G Prüferwert 1 Wert >F<"}},
        {"G4", wiso, {"Feld G4 Prüferwert 1 Wert >F<"}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(unzulaessigePrueferwerte(f.feld, f.satz), f.falsch)
            << f.feld.toStdString() << " " << f.satz.toStdString();

    EXPECT_EQ(gruppenfelder(false), (QStringList{"G1", "G2", "G3", "G4", "G5"}));
    EXPECT_EQ(gruppenfelder(true), (QStringList{"G1_G", "G2_G", "G3_G", "G4_G"}));
}
