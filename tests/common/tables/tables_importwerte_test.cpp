// The one check of incoming values, by the candidate table's own definition: what a one-line
// field, the memo field and the exam-number fields take, in both code pages, and what the exports
// refuse to write.
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Importwerte.h"
#include "support/zahl_faelle.h"

#include <gtest/gtest.h>

using namespace tables;

namespace
{

TEST(TablesImportwerte, EveryValueArrivesAsWrittenOrIsNamed)
{
    const QString ersatz(QChar::ReplacementCharacter);
    const struct {
        const char* feld;
        QString wert;
        sys::CodePage cp;
        QString befund; // empty: taken as it is
    } faelle[] = {
        {"NAME", "Kühn, Jörg", sys::CodePage::Oem850, ""},
        {"NAME", "Meier & Söhne", sys::CodePage::Ansi1252, ""},
        // one line, no control character
        {"STRASSE", "Hof 2\r\nHinterhaus", sys::CodePage::Oem850,
         "Zeilenumbruch (Zeichen 0x0D) in einem einzeiligen Feld >Hof 2[0x0D][0x0A]Hinterhaus<"},
        {"STRASSE", "Hof 2\nHinterhaus", sys::CodePage::Oem850,
         "Zeilenumbruch (Zeichen 0x0A) in einem einzeiligen Feld >Hof 2[0x0A]Hinterhaus<"},
        {"ORT", QStringLiteral("Nord") + QChar(0x2028) + "Süd", sys::CodePage::Ansi1252,
         "Zeilenumbruch (Zeichen U+2028) in einem einzeiligen Feld >Nord[U+2028]Süd<"},
        {"NAME", QStringLiteral("Steuer, Stella") + QChar(0x01), sys::CodePage::Oem850,
         "Steuerzeichen (Zeichen 0x01) >Steuer, Stella[0x01]<"},
        {"NAME", QStringLiteral("A") + QChar(0) + "B", sys::CodePage::Oem850,
         "Steuerzeichen (Zeichen 0x00) >A[0x00]B<"},
        // a control character past the first 32 characters of a value
        {"NAME", QString(33, 'A') + QChar(0x01), sys::CodePage::Oem850,
         "Steuerzeichen (Zeichen 0x01) >" + QString(33, 'A') + "[0x01]<"},
        {"ORT", "Ort\tMitte", sys::CodePage::Oem850,
         "Steuerzeichen (Zeichen 0x09) >Ort[0x09]Mitte<"},
        {"ORT", QStringLiteral("Ort") + QChar(0x7F), sys::CodePage::Oem850,
         "Steuerzeichen (Zeichen 0x7F) >Ort[0x7F]<"},
        {"ORT", QStringLiteral("Ort") + QChar(0x85), sys::CodePage::Ansi1252,
         "Steuerzeichen (Zeichen 0x85) >Ort[0x85]<"},
        {"ORT", "K" + ersatz + "ln", sys::CodePage::Oem850,
         "Unlesbares Zeichen (kein Zeichen der Dateikodierung) >K[U+FFFD]ln<"},
        // the table's code page
        {"NAME", "Łukasz", sys::CodePage::Oem850,
         "Zeichen >Ł< nicht im Zeichensatz der Tabelle >Łukasz<"},
        {"STRASSE", "Weg 1 €", sys::CodePage::Ansi1252, ""},
        {"STRASSE", "Weg 1 €", sys::CodePage::Oem850,
         "Zeichen >€< nicht im Zeichensatz der Tabelle >Weg 1 €<"},
        // the field's width, trailing blanks not counted
        {"NAME", QString(40, 'A'), sys::CodePage::Oem850, ""},
        {"NAME", QString(40, 'A') + "    ", sys::CodePage::Oem850, ""},
        {"NAME", QString(41, 'A'), sys::CodePage::Oem850,
         "Wert mit 41 Zeichen, das Feld fasst 40 >" + QString(40, 'A') + "...<"},
        {"PLZ", "123456", sys::CodePage::Oem850, "Wert mit 6 Zeichen, das Feld fasst 5 >12345...<"},
        // exam numbers: digits, with one capital letter in front at most
        {"PNR", "00091", sys::CodePage::Oem850, ""},
        {"PNR", " 91 ", sys::CodePage::Oem850, ""},
        {"PNR_G", "G02", sys::CodePage::Oem850, ""},
        {"PNR", "", sys::CodePage::Oem850, ""},
        {"PNR", "9 1", sys::CodePage::Oem850, "Prüfnummer >9 1< ist keine Nummer"},
        {"PNR_G", "12a", sys::CodePage::Oem850, "Prüfnummer >12a< ist keine Nummer"},
        {"PNR", "GG1", sys::CodePage::Oem850, "Prüfnummer >GG1< ist keine Nummer"},
        {"PNR", "-1", sys::CodePage::Oem850, "Prüfnummer >-1< ist keine Nummer"},
        {"PNR", "123456", sys::CodePage::Oem850, "Wert mit 6 Zeichen, das Feld fasst 5 >12345...<"},
        // the memo holds several lines, but no other control character
        {"NOTIZ", "Zeile 1\r\nZeile 2\tEnde", sys::CodePage::Oem850, ""},
        {"NOTIZ", QStringLiteral("Zeile") + QChar(0x07), sys::CodePage::Oem850,
         "Steuerzeichen (Zeichen 0x07) >Zeile[0x07]<"},
        // fields that hold no text, or that the table does not have, are not checked here
        {"GEBDATUM", "\x01", sys::CodePage::Oem850, ""},
        {"FEHLT", "\x01", sys::CodePage::Oem850, ""},
    };
    for (const auto& f : faelle) {
        const Importwerte pruefung(DBSTRUC_PRUEFUNG(), f.cp);
        EXPECT_EQ(pruefung.befund(QString::fromLatin1(f.feld), f.wert), f.befund)
            << f.feld << " " << f.wert.toStdString();
    }
}

// A row's findings name their fields; a value of five million characters is named without
// being copied into the finding.
// A number arrives with all its digits or its row is held back: in an integer field neither a
// decimal (which the field would round) nor a thousands separator (which would be read as a
// decimal point) is taken; a number of another program's number field is held to the same.
TEST(TablesImportwerte, NumbersArriveWithAllTheirDigitsOrAreNamed)
{
    const StructField ganz{"ZAHL", 'N', 5, 0}, zwei{"BETRAG", 'N', 8, 2};
    const Importwerte pruefung({ganz, zwei}, sys::CodePage::Ansi1252);
    for (const testsupport::ZahlFall& f : testsupport::kZahlFaelle) {
        SCOPED_TRACE(f.text);
        const QString b = pruefung.befund("ZAHL", QString::fromUtf8(f.text));
        if (f.ganzzahl)
            EXPECT_EQ(b, "");
        else
            EXPECT_TRUE(b.startsWith(QString::fromUtf8(f.befund))) << b.toStdString();
    }
    const struct {
        const char* text;
        const char* befund; // empty: taken
    } zweiStellen[] = {
        {"7,6", ""},
        {"1.234", "Wert >1.234< hat mehr Nachkommastellen, als das Feld N(8,2) fasst"},
        {"12,500", ""},
        {"-1234,5", ""},
        {"-12345,67", "Wert >-12345,67< braucht 9 Stellen, das Feld N(8,2) fasst 8"},
        {"123456,7", "Wert >123456,7< braucht 9 Stellen, das Feld N(8,2) fasst 8"},
        {"0012,5", ""},
        {"zwölf", "Wert >zwölf< passt nicht in ein Feld vom Typ N"},
        {",", "Wert >,< passt nicht in ein Feld vom Typ N"},
    };
    for (const auto& f : zweiStellen)
        EXPECT_EQ(pruefung.befund("BETRAG", QString::fromUtf8(f.text)), QString::fromUtf8(f.befund))
            << f.text;
    const struct {
        double wert;
        const StructField* feld;
        const char* befund;
    } zahlen[] = {
        {12.0, &ganz, ""},
        {12.5, &ganz, "Wert >12,5< hat mehr Nachkommastellen, als das Feld N(5,0) fasst"},
        {99999, &ganz, ""},
        {100000, &ganz, "Wert >100000< braucht 6 Stellen, das Feld N(5,0) fasst 5"},
        {-9999, &ganz, ""},
        {-10000, &ganz, "Wert >-10000< braucht 6 Stellen, das Feld N(5,0) fasst 5"},
        {0.1 + 0.2, &zwei, ""}, // the rounding error of a double is no digit
        {2.675, &zwei, "Wert >2,675< hat mehr Nachkommastellen, als das Feld N(8,2) fasst"},
        {1.1, &zwei, ""},
    };
    for (const auto& f : zahlen)
        EXPECT_EQ(zahlBefund(*f.feld, f.wert), QString::fromUtf8(f.befund)) << f.wert;
}

TEST(TablesImportwerte, ARowNamesEachFieldAndAHugeValueStaysShort)
{
    const Importwerte pruefung(DBSTRUC_PRUEFUNG(), sys::CodePage::Oem850);
    const QString riesig(5 * 1000 * 1000, 'A');
    const QStringList b = pruefung.zeile({{"name", riesig + ", Anna"},
                                          {"ORT", "Ort"},
                                          {"STRASSE", QStringLiteral("Weg") + QChar(0x01)}});
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0], "Feld NAME: Wert mit 5000006 Zeichen, das Feld fasst 40 >" + QString(40, 'A') +
                        "...<");
    EXPECT_EQ(b[1], "Feld STRASSE: Steuerzeichen (Zeichen 0x01) >Weg[0x01]<");
}

// A field is found by its name in any case, the first of two equal names; a table with a name
// beyond ASCII compares the names one by one. The check of a field given directly is the check
// by its name.
TEST(TablesImportwerte, AFieldIsFoundByItsNameInAnyCase)
{
    const Structure felder = {{"NAME", 'C', 5}, {"Ort", 'C', 3}, {"name", 'C', 9}};
    const Structure mitUmlaut = {{"NAME", 'C', 5}, {QStringLiteral("MAẞ"), 'C', 2}};
    const struct {
        const Structure& tabelle;
        QString gefragt;
        int stelle; // -1: none
    } faelle[] = {
        {felder, "NAME", 0},     {felder, "name", 0},
        {felder, "Name", 0},     {felder, "ORT", 1},
        {felder, "ort", 1},      {felder, "OR", -1},
        {felder, "ORTE", -1},    {felder, QStringLiteral("Ört"), -1},
        {mitUmlaut, "name", 0},  {mitUmlaut, QStringLiteral("maß"), 1},
        {mitUmlaut, "MASS", -1},
    };
    for (const auto& f : faelle) {
        const Importwerte pruefung(f.tabelle, sys::CodePage::Ansi1252);
        const StructField* gefunden = pruefung.feld(f.gefragt);
        SCOPED_TRACE(f.gefragt.toStdString());
        if (f.stelle < 0) {
            EXPECT_EQ(gefunden, nullptr);
            continue;
        }
        ASSERT_NE(gefunden, nullptr);
        EXPECT_EQ(*gefunden, f.tabelle[size_t(f.stelle)]);
        for (const QString& wert : {QString("Ab"), QString("Abcdef"), QStringLiteral("A\x7F")})
            EXPECT_EQ(pruefung.befund(*gefunden, wert), pruefung.befund(f.gefragt, wert));
    }
}

TEST(TablesImportwerte, ExportsNameAStoredControlCharacter)
{
    EXPECT_EQ(ausgabeBefund("Kühn, Jörg"), "");
    EXPECT_EQ(ausgabeBefund(QStringLiteral("Steuer, Stella") + QChar(0x01)),
              "Steuerzeichen (Zeichen 0x01) im gespeicherten Wert >Steuer, Stella[0x01]<");
    EXPECT_EQ(ausgabeBefund("Hof 2\r\nHinterhaus"),
              "Zeilenumbruch (Zeichen 0x0D) im gespeicherten Wert >Hof 2[0x0D][0x0A]Hinterhaus<");
    EXPECT_EQ(ausgabeBefund("Zeile 1\r\nZeile 2", true), "");
}

} // namespace
