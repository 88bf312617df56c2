// The CSV preview without widgets: the pre-check line by line, the toggle, click, sort and key
// rules.
#include "examdesk/imports/Import_Vorschau.h"

#include "common/tables/Funktionen_Datei.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace edk::imports;

namespace
{

const QStringList kSpalten = {"AVNR", "NAME",     "STRASSE", "PLZ",
                              "ORT",  "GEBDATUM", "PUNKTE",  "AKTIV"};
// The code page the program creates its candidate table in.
constexpr sys::CodePage kOem = sys::CodePage::Oem850;
// The check of the candidate table as the program creates it, in code page `cp`.
tables::Importwerte tabelle(sys::CodePage cp = kOem)
{
    return {tables::DBSTRUC_PRUEFUNG(), cp};
}

// A clean row; `aendern` puts one value at a column.
CsvZeile zeile(const QString& avnr = "1234", const QString& name = "Muster, Max",
               const QVariant& geb = QDate(2005, 3, 1))
{
    return {avnr, name, "Hauptstr. 1", "12345", "Musterstadt", geb, 12.5, true};
}

TEST(ImportsPrecheck, FindingLinesByteForByte)
{
    struct Case {
        int spalte;
        QVariant wert;
        QString erwartet;
    };
    const Case cases[] = {
        {0, "123", "Zeile >1< Spalte >AVNR< min. 4 Zeichen zwingend\r\n"},
        {0, "", "Zeile >1< Spalte >AVNR< Fehlender Inhalt\r\n"},
        {0, "1234", ""},
        {3, "1234", "Zeile >1< Spalte >PLZ< 5 Zeichen zwingend\r\n"},
        {3, "", "Zeile >1< Spalte >PLZ< Fehlender Inhalt\r\n"},
        {3, "123456", ""},
        {1, "", "Zeile >1< Spalte >NAME< Fehlender Inhalt\r\n"},
        {2, "", "Zeile >1< Spalte >STRASSE< Fehlender Inhalt\r\n"},
        {4, "", "Zeile >1< Spalte >ORT< Fehlender Inhalt\r\n"},
        {5, QDate(), "Zeile >1< Spalte >GEBDATUM< Fehlerhaftes Datum >.  .<\r\n"},
        // A ";" that came inside quotes is data: the reader split the line right.
        {1, " A;B ", ""},
        {2, "A+B", "Zeile >1< Spalte >STRASSE< Plus enthalten >A+B<\r\n"},
        {4, "a+b;c", "Zeile >1< Spalte >ORT< Plus enthalten >a+b;c<\r\n"},
        // Numbers and logicals meet no test.
        {6, 0.0, ""},
        {7, false, ""},
    };
    for (const Case& c : cases) {
        CsvZeilen rows{zeile()};
        rows[0][c.spalte] = c.wert;
        const Befund b = PRUEFDATEN(kSpalten, rows, tabelle());
        EXPECT_EQ(b.text, c.erwartet) << c.erwartet.toStdString();
        EXPECT_EQ(b.ersteZeile, c.erwartet.isEmpty() ? 0 : 1);
    }
}

// A text must arrive as written: a character that stands for no character of the file's
// encoding, and one the table's code page cannot hold, are findings that keep the rows out.
TEST(ImportsPrecheck, CharactersTheTableCannotTakeAreFindings)
{
    struct Case {
        int spalte;
        QString wert;
        sys::CodePage tabelle;
        QString erwartet;
    };
    const QString ersatz(QChar::ReplacementCharacter);
    const Case cases[] = {
        {1, "Jürgen Weiß-Öl", kOem, ""},
        {2, "Straße 1", sys::CodePage::Ansi1252, ""},
        // A byte CP1252 leaves undefined (read as the C1 control of its number).
        {1, "Bad" + QString(QChar(0x81)) + QString(QChar(0x8D)) + "ÿ Name", kOem,
         "Zeile >1< Spalte >NAME< Steuerzeichen (Zeichen 0x81) >Bad[0x81][0x8D]ÿ Name<\r\n"},
        // A broken UTF-8 sequence.
        {4, "K" + ersatz + "ln", kOem,
         "Zeile >1< Spalte >ORT< Unlesbares Zeichen (kein Zeichen der Dateikodierung) "
         ">K[U+FFFD]ln<\r\n"},
        {1, "Łukasz", kOem,
         "Zeile >1< Spalte >NAME< Zeichen >Ł< nicht im Zeichensatz der Tabelle >Łukasz<\r\n"},
        // The euro sign: in CP1252, not in CP850.
        {2, "Weg 1 €", sys::CodePage::Ansi1252, ""},
        {2, " Weg 1 € ", kOem,
         "Zeile >1< Spalte >STRASSE< Zeichen >€< nicht im Zeichensatz der Tabelle >Weg 1 €<\r\n"},
        // A line break that came inside quotes has no place in a one-line field, nor has any
        // other control character.
        {2, "Hof 2\r\nHinterhaus", kOem,
         "Zeile >1< Spalte >STRASSE< Zeilenumbruch (Zeichen 0x0D) in einem einzeiligen Feld >Hof "
         "2[0x0D][0x0A]Hinterhaus<\r\n"},
        {1, "Muster,\nMax", sys::CodePage::Ansi1252,
         "Zeile >1< Spalte >NAME< Zeilenumbruch (Zeichen 0x0A) in einem einzeiligen Feld "
         ">Muster,[0x0A]Max<\r\n"},
        {1, "Steuer, Stella\x01", kOem,
         "Zeile >1< Spalte >NAME< Steuerzeichen (Zeichen 0x01) >Steuer, Stella[0x01]<\r\n"},
        {4, "Ort\tMitte", kOem,
         "Zeile >1< Spalte >ORT< Steuerzeichen (Zeichen 0x09) >Ort[0x09]Mitte<\r\n"},
        // More than the field holds is never cut.
        {4, QString(41, 'O'), kOem,
         "Zeile >1< Spalte >ORT< Wert mit 41 Zeichen, das Feld fasst 40 >" + QString(40, 'O') +
             "...<\r\n"},
        {4, QString(40, 'O') + "   ", kOem, ""},
        // A character beyond the 16-bit range is named whole.
        {4, "Ort " + QString::fromUcs4(U"\U0001F600"), sys::CodePage::Ansi1252,
         "Zeile >1< Spalte >ORT< Zeichen >" + QString::fromUcs4(U"\U0001F600") +
             "< nicht im Zeichensatz der Tabelle >Ort " + QString::fromUcs4(U"\U0001F600") +
             "<\r\n"},
    };
    for (const Case& c : cases) {
        CsvZeilen rows{zeile(), zeile()};
        rows[1][c.spalte] = c.wert;
        rows[1][0] = "4711";
        const Befund b = PRUEFDATEN(kSpalten, rows, tabelle(c.tabelle));
        QString erwartet = c.erwartet;
        erwartet.replace("Zeile >1<", "Zeile >2<");
        // Such a finding holds back its own row, not the whole file.
        EXPECT_EQ(b.zurueck, erwartet) << c.wert.toStdString();
        EXPECT_EQ(b.zurueckZeilen, erwartet.isEmpty() ? std::vector<int>{} : std::vector<int>{2});
        EXPECT_EQ(b.text, "");
        EXPECT_EQ(b.ersteZeile, 0);
    }
    // The row held back is named and never handed on; the good row may go in alone.
    CsvZeilen rows{zeile(), zeile("4712", "Łukasz")};
    ImportVorschau m;
    m.setup(kSpalten, rows, "1", tabelle());
    EXPECT_FALSE(m.pruefen());
    EXPECT_TRUE(m.okAktiv);
    EXPECT_TRUE(m.mle1.contains("Zeile >2< Spalte >NAME< Zeichen >Ł<"));
    EXPECT_FALSE(m.mle1.contains("keine Fehler erkannt"));
    EXPECT_EQ(m.ausgewaehlt(m.markiert).size(), 1u);
    EXPECT_TRUE(m.klick({false, true}));
    EXPECT_FALSE(m.okAktiv);
}

TEST(ImportsPrecheck, LinesFollowRowsThenColumnsAndNameTheFirstFaultyRow)
{
    CsvZeilen rows{zeile(), zeile(), zeile("12", "", QDate()), zeile("", "X")};
    const Befund b = PRUEFDATEN(kSpalten, rows, tabelle());
    EXPECT_EQ(b.ersteZeile, 3);
    EXPECT_EQ(b.text, "Zeile >3< Spalte >AVNR< min. 4 Zeichen zwingend\r\n"
                      "Zeile >3< Spalte >NAME< Fehlender Inhalt\r\n"
                      "Zeile >3< Spalte >GEBDATUM< Fehlerhaftes Datum >.  .<\r\n"
                      "Zeile >4< Spalte >AVNR< Fehlender Inhalt\r\n");
}

TEST(ImportsPrecheck, PageKeysStayInsideTheList)
{
    struct Case {
        Taste taste;
        int p, n, k, t, erwartet;
    };
    const Case cases[] = {
        {Taste::Runter, 5, 5, 10, 1, 5},
        {Taste::Runter, 4, 5, 10, 1, 5},
        {Taste::Hoch, 1, 5, 10, 1, 1},
        {Taste::Hoch, 3, 5, 10, 1, 2},
        // Page Down: middle of the page -> last visible row; last visible -> a page further.
        {Taste::BildRunter, 3, 100, 10, 1, 10},
        {Taste::BildRunter, 10, 100, 10, 1, 19},
        {Taste::BildRunter, 95, 100, 10, 91, 100},
        {Taste::BildRunter, 100, 100, 10, 91, 100},
        // Page Up: middle -> first visible row; first visible -> a page back, never before 1.
        {Taste::BildHoch, 15, 100, 10, 11, 11},
        {Taste::BildHoch, 11, 100, 10, 11, 2},
        {Taste::BildHoch, 3, 100, 10, 3, 1},
        {Taste::Ende, 1, 100000, 10, 1, 100000},
        {Taste::Anfang, 70000, 100000, 10, 69995, 1},
        // Beyond 16-bit positions.
        {Taste::Runter, 40000, 50000, 10, 39995, 40001},
        {Taste::Andere, 7, 100, 10, 1, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(neuePosition(c.taste, c.p, c.n, c.k, c.t), c.erwartet)
            << int(c.taste) << " p=" << c.p;
}

TEST(ImportsPreview, CleanDataSelectsAllAndASortKeepsTheSelection)
{
    CsvZeilen rows{zeile("2222", "B"), zeile("1111", "A"), zeile("2222", "C")};
    ImportVorschau m;
    m.setup(kSpalten, rows, "2", tabelle());
    EXPECT_EQ(m.selektText, "ALLE Prüflinge selektierem");
    EXPECT_FALSE(m.okAktiv);
    EXPECT_EQ(m.txt101, "3");
    EXPECT_EQ(m.txt103, "2");

    EXPECT_TRUE(m.pruefen());
    EXPECT_EQ(m.selektText, "RESET Auswahl");
    EXPECT_TRUE(m.okAktiv);
    EXPECT_EQ(m.txt102, "3");
    EXPECT_EQ(m.mle1, "Prüfen Sie die Daten optisch auf Richtigkeit. Ein Prüflauf auf grobe "
                      "Fehler wird automatisch ausgelöst.\r\nPrüflauf >keine Fehler erkannt.");

    // A click on a column head sorts; every row keeps its mark, whatever the user marked.
    struct Case {
        const char* name;
        std::vector<bool> vorher;  // in the order before the sort (B, A, C)
        std::vector<bool> nachher; // in the sorted order (A, B, C)
        const char* markiert;
        bool ok;
    } const cases[] = {
        {"all", {true, true, true}, {true, true, true}, "3", true},
        {"B alone", {true, false, false}, {false, true, false}, "1", true},
        {"A and C", {false, true, true}, {true, false, true}, "2", true},
        {"none", {false, false, false}, {false, false, false}, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows = {zeile("2222", "B"), zeile("1111", "A"), zeile("2222", "C")};
        m.spaltenKlick(1, c.vorher); // AVNR
        // The caller's rows are reordered in place; equal values keep their order.
        EXPECT_EQ(rows[0][1].toString(), "A");
        EXPECT_EQ(rows[1][1].toString(), "B");
        EXPECT_EQ(rows[2][1].toString(), "C");
        EXPECT_EQ(m.markiert, c.nachher);
        EXPECT_EQ(m.txt102, c.markiert);
        EXPECT_EQ(m.okAktiv, c.ok);
        EXPECT_EQ(m.ausgewaehlt(m.markiert).size(), size_t(m.txt102.toInt()));
        EXPECT_EQ(m.mle1,
                  "Neue Sortierung- Prüfen Sie die Daten optisch auf Richtigkeit. Ein "
                  "Prüflauf auf grobe Fehler wird automatisch ausgelöst.\r\nPrüflauf >keine "
                  "Fehler erkannt.");
    }
}

TEST(ImportsPreview, FaultsBlockTheImportForGood)
{
    CsvZeilen rows{zeile(), zeile("123")};
    ImportVorschau m;
    m.setup(kSpalten, rows, "1", tabelle());
    EXPECT_FALSE(m.pruefen());
    EXPECT_FALSE(m.lok);
    EXPECT_FALSE(m.selektAktiv);
    EXPECT_FALSE(m.okAktiv);
    EXPECT_EQ(m.markiert, (std::vector<bool>{false, true}));
    EXPECT_EQ(m.sichtbar, 2);
    EXPECT_TRUE(m.mle1.endsWith("\r\n\r\nZeile >2< Spalte >AVNR< min. 4 Zeichen zwingend\r\n"
                                "Beheben Sie die angezeigten Fehler in der CSV-Datei per "
                                "Text-Editor (nicht mit Excel) !"));
    // A click that selects rows does not enable the import; a sort finds the fault again in
    // its new row.
    EXPECT_TRUE(m.klick({true, true}));
    EXPECT_FALSE(m.okAktiv);
    m.spaltenKlick(1, {true, true});
    EXPECT_EQ(m.markiert, (std::vector<bool>{true, false}));
    EXPECT_EQ(rows[0][0].toString(), "123");
    EXPECT_TRUE(m.mle1.contains("Zeile >1< Spalte >AVNR<"));
    EXPECT_FALSE(m.okAktiv);
}

TEST(ImportsPreview, ClicksKeysAndTheEmptyList)
{
    CsvZeilen rows{zeile("1111", "Anna"), zeile("2222", "Bert"), zeile("3333", "Carl")};
    ImportVorschau m;
    m.setup(kSpalten, rows, "1", tabelle());
    ASSERT_TRUE(m.pruefen());
    EXPECT_TRUE(m.klick({false, true, true}));
    EXPECT_EQ(m.txt102, "2");
    EXPECT_EQ(m.txt104, "2");
    EXPECT_EQ(m.txt105, "Bert");
    EXPECT_TRUE(m.okAktiv);
    // A click that leaves nothing selected: the position display keeps its text.
    EXPECT_FALSE(m.klick({false, false, false}));
    EXPECT_FALSE(m.okAktiv);
    EXPECT_EQ(m.txt104, "2");
    m.taste(Taste::Runter, {false, true, false}, 10, 1);
    EXPECT_EQ(m.txt104, "3");
    EXPECT_EQ(m.txt105, "Carl");
    EXPECT_EQ(m.txt102, "0");                             // keys leave the counter alone
    m.taste(Taste::Runter, {false, false, false}, 10, 1); // nothing selected: no change
    EXPECT_EQ(m.txt104, "3");
    EXPECT_EQ(m.ausgewaehlt({true, false, true}).size(), 2u);
    EXPECT_EQ(m.ausgewaehlt({true, false, true})[1][1].toString(), "Carl");

    CsvZeilen leer;
    ImportVorschau e;
    e.setup(kSpalten, leer, "1", tabelle());
    EXPECT_TRUE(e.pruefen());
    EXPECT_EQ(e.txt101, "0");
    EXPECT_EQ(e.selektText, "RESET Auswahl");
    EXPECT_TRUE(e.okAktiv);
    EXPECT_TRUE(e.ausgewaehlt({}).empty());

    CsvZeilen eine{zeile()};
    ImportVorschau s;
    s.setup(kSpalten, eine, "1", tabelle());
    ASSERT_TRUE(s.pruefen());
    s.spaltenKlick(1, {true});
    EXPECT_EQ(s.selektText, "RESET Auswahl"); // one row: no sort
    s.taste(Taste::Runter, {true}, 10, 1);
    EXPECT_EQ(s.txt104, "");
}

TEST(ImportsPreview, SortOrdersEachKindAndTheEmptyDateFirst)
{
    CsvZeilen rows{zeile("1", "x", QDate(2001, 1, 1)), zeile("2", "y", QDate()),
                   zeile("3", "z", QDate(1999, 1, 1)), zeile("4", "w", QDate())};
    sortiereZeilen(rows, 6);
    QStringList order;
    for (const CsvZeile& r : rows)
        order << r[0].toString();
    EXPECT_EQ(order, (QStringList{"2", "4", "3", "1"}));
    // Texts compare over their whole length, not as prefixes.
    CsvZeilen t{zeile("AB"), zeile("A"), zeile("ABC"), zeile("A")};
    sortiereZeilen(t, 1);
    order.clear();
    for (const CsvZeile& r : t)
        order << r[0].toString();
    EXPECT_EQ(order, (QStringList{"A", "A", "AB", "ABC"}));
    // Names in the German name order of the lists: umlauts with their base letter.
    CsvZeilen n{zeile("Zimmermann"), zeile("Übel"),   zeile("Becker"),
                zeile("Ärmel"),      zeile("Bäcker"), zeile("Ötker")};
    sortiereZeilen(n, 1);
    order.clear();
    for (const CsvZeile& r : n)
        order << r[0].toString();
    EXPECT_EQ(order, (QStringList{"Ärmel", "Bäcker", "Becker", "Ötker", "Übel", "Zimmermann"}));
    EXPECT_FALSE(csvWertKleiner(QString("A"), QString("A")));
    EXPECT_TRUE(csvWertKleiner(false, true));
    EXPECT_TRUE(csvWertKleiner(2.0, 10.0));
}

} // namespace
