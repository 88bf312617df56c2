// The value lists of certificates and minutes against golden (bookmark, value) tables, the
// bookmark filler on a real document, and the small value functions.
#include "certdesk/Formularwerte.h"
#include "certdesk/Textmarken.h"
#include "common/grading/Noten.h"
#include "platform/ui/scripted_ui.h"
#include "platform/wordproc/document.h"
#include "support/run_context.h"

#include <QMap>
#include <gtest/gtest.h>
#include <map>

using namespace edk;
using namespace edk::certdesk;

namespace
{

const QString CRLF = QStringLiteral("\r\n");

// A record held in memory. An absent field reads as empty text, like an empty one, so only
// hasField tells the two apart.
class MapSatz : public Satz
{
  public:
    QMap<QString, QString> f;
    QString text(const QString& field) const override { return f.value(field); }
    bool hasField(const QString& field) const override { return f.contains(field); }
};

// The candidate shared by the tests below. Each call returns a fresh copy, so a test can change
// fields without touching another.
MapSatz kandidat(const char* anrede = "Herr")
{
    MapSatz s;
    // The blanks around ANREDE, NAME and AVNR are deliberate input: the expected values carry none
    // of them. JAHR and JAHR_G name different periods, so ZEIT shows which one a form has read,
    // and "so" in small letters must still give "Sommer".
    s.f = {{"ANREDE", QString::fromUtf8(anrede) + "  "},
           {"NAME", "Mustermann, Max   "},
           {"STRASSE", "Weg 1"},
           {"PLZ", "12345"},
           {"ORT", "Musterstadt"},
           {"GEBDATUM", "02.03.2004"},
           {"LZ1DATUM", "01.08.2021"},
           {"LZ2DATUM", ""},
           {"FIRMA", "Elektro Beispiel"},
           {"FIRMA2", ""},
           {"FINH", "Eva Beispiel"},
           {"FSTRASSE", "Hof 2"},
           {"FPLZ", "54321"},
           {"FORT", "Beispielort"},
           {"AVNR", " AV-77 "},
           {"JAHR", "2023WI"},
           {"JAHR_G", "2025so"},
           {"WH", "31"},
           {"G4_G", ""}};
    return s;
}

// The trade code counts from 1 in this list: "1" is the first entry, "8" the last, and "9" finds
// none. Reordering the entries changes the expected texts.
const QStringList kBerufe = {"Energie- und Gebäudetechnik",
                             "Automatisierungs- und Systemtechnik",
                             "Gebäudesystemintegration",
                             "Geräte-,IT- und Bürosystemtechnik",
                             "Sende-,Empfangs- und Breitbandtechnik",
                             "Brandschutz- und Gefahrenmeldeanlagen",
                             "Telekommunikationstechnik",
                             "Maschinen- und Antriebstechnik"};

// A matrix of blank cells with the given cells set: {row, column, text}.
struct Zelle {
    // Both count from 1, like the row and column numbers in the comments and bookmark names;
    // matrix() subtracts the 1.
    int r, c;
    const char* t;
};
// The row given must lie within `zeilen`, as the index is not checked. A cell not listed holds one
// blank rather than an empty text, and several expected values depend on that difference.
Ergebnismatrix matrix(int zeilen, std::initializer_list<Zelle> zellen)
{
    Ergebnismatrix m;
    m.zeilen.resize(static_cast<size_t>(zeilen));
    for (auto& z : m.zeilen)
        z.fill(QStringLiteral(" "));
    for (const Zelle& z : zellen)
        m.zeilen[static_cast<size_t>(z.r - 1)][static_cast<size_t>(z.c - 1)] =
            QString::fromUtf8(z.t);
    return m;
}

// Teil 2: Kundenauftrag row 10, areas rows 4/6/8, parts rows 11/12, total row 13.
Ergebnismatrix teil2Matrix()
{
    // The numbers fit together where the minutes print them: 80 + 70,5 + 90 = 240,5, times 0,8 =
    // 192,4; row 2 gives 195 x 0,2 = 39. Row 11 yields 78,3 x 70 / 100 = 54,81, which with the 20
    // of row 12 makes the total of 74,81. A changed cell therefore needs its dependents changed
    // too. Column 12 is the percentage, 13 the grade number, 14 the grade word and 16 the weight.
    return matrix(13, {{1, 2, "80"},
                       {1, 3, "70,5"},
                       {1, 4, "90"},
                       {1, 5, "240,5"},
                       {1, 6, "0,8"},
                       {1, 7, "192,4"},
                       {2, 2, "60"},
                       {2, 3, "65"},
                       {2, 4, "70"},
                       {2, 5, "195"},
                       {2, 6, "0,2"},
                       {2, 7, "39"},
                       {2, 13, "3"},
                       {4, 12, "72"},
                       {4, 13, "3"},
                       {4, 14, "befriedigend"},
                       {4, 15, "X"},
                       {4, 16, "12"},
                       {6, 12, "100"},
                       {6, 13, "1"},
                       {6, 14, "sehr gut"},
                       {6, 15, "X"},
                       {6, 16, "12"},
                       {8, 12, "45,25"},
                       {8, 13, "5"},
                       {8, 14, "mangelhaft"},
                       {8, 15, " "},
                       {8, 16, "0"},
                       {9, 4, "4,5"},
                       {9, 12, "72,42"},
                       {9, 13, "3"},
                       {9, 16, "34"},
                       {10, 12, "86,5"},
                       {10, 13, "2"},
                       {10, 14, "gut"},
                       {10, 15, "X"},
                       {10, 16, "36"},
                       {11, 3, "54,81"},
                       {11, 5, "78,3"},
                       {11, 12, "78,3"},
                       {11, 13, "5"},
                       {11, 14, "befriedigend"},
                       {11, 16, "70"},
                       {12, 3, "20"},
                       {12, 12, "66,67"},
                       {12, 13, "4"},
                       {12, 14, "ausreichend"},
                       {12, 16, "30"},
                       {13, 12, "74,81"},
                       {13, 13, "3"},
                       {13, 14, "befriedigend"}});
}

// Teil 1: group 1 with a talk factor of 0,25, group 2 without; row 11 the part.
Ergebnismatrix teil1Matrix()
{
    // Each group takes two rows, so group g starts at row 2g - 1 and its weight, grade and grade
    // word stand in row 2g. Group 1 has the weight 20 and 82,5 x 0,2 = 16,5 in column 10. In row
    // 11, 86,5 x 0,3 = 25,95 is the credit of the part.
    return matrix(11, {{1, 2, "86,5"},
                       {1, 3, "80"},
                       {1, 4, "90"},
                       {1, 7, "256,5"},
                       {2, 2, "70"},
                       {2, 3, "75"},
                       {2, 4, "80"},
                       {2, 6, "0,25"},
                       {2, 7, "56,25"},
                       {2, 9, "0,2"},
                       {2, 10, "16,5"},
                       {2, 11, "20"},
                       {2, 12, "82,5"},
                       {2, 13, "2"},
                       {2, 14, "gut"},
                       {3, 2, "86,5"},
                       {3, 7, "86,5"},
                       {4, 6, " "},
                       {4, 7, "12"},
                       {4, 9, "0,4"},
                       {4, 11, "40"},
                       {4, 14, "sehr gut"},
                       {6, 14, "befriedigend"},
                       {8, 14, "gut"},
                       {10, 14, "ausreichend"},
                       {11, 2, "0,3"},
                       {11, 3, "25,95"},
                       {11, 10, "86,5"},
                       {11, 11, "100"},
                       {11, 12, "86,5"},
                       {11, 13, "2"},
                       {11, 14, "gut"}});
}

// Builds an expected list from pairs and sets nothing beyond name and value. Entries that need the
// third member, as the BEREICH ones do, are added by hand.
Werteliste liste(std::initializer_list<std::pair<const char*, QString>> paare)
{
    Werteliste l;
    for (const auto& [n, w] : paare)
        l.push_back({QString::fromLatin1(n), w});
    return l;
}

// Failure text, one pair a line. The brackets make a single blank, "[ ]", distinguishable from an
// empty value, "[]".
std::string zeige(const Werteliste& l)
{
    std::string s;
    for (const Wertepaar& p : l)
        s += p.name.toStdString() + "=[" + p.wert.toStdString() + "]\n";
    return s;
}

// Only the named pairs, in list order.
Werteliste auswahl(const Werteliste& l, const QStringList& namen)
{
    // The order comes from `l`, not from `namen`, so an expected list must follow the order of the
    // form. A name that is absent from `l` is simply left out and then shows as a difference in
    // the comparison.
    Werteliste r;
    for (const Wertepaar& p : l)
        if (namen.contains(p.name))
            r.push_back(p);
    return r;
}

QStringList namen(const Werteliste& l)
{
    // Keeps order and duplicates, so comparing the result checks the exact sequence of bookmarks
    // and not just which ones exist.
    QStringList n;
    for (const Wertepaar& p : l)
        n << p.name;
    return n;
}

// Blocks of lines: an empty field (FIRMA2 here) leaves no empty line, no line break at the end.
const QString kAdresse =
    "Herr" + CRLF + "Mustermann, Max" + CRLF + "Weg 1" + CRLF + "12345 Musterstadt";
const QString kFirma =
    "Elektro Beispiel" + CRLF + "Eva Beispiel" + CRLF + "Hof 2" + CRLF + "54321 Beispielort";

} // namespace

// Runs one candidate and one matrix through both forms of the Teil-2 certificate. The passed form
// names the candidate on one line and carries the overall grade NOTE0; the failed form has address
// blocks and the X marks instead.
TEST(CertdeskValues, CertificateTeil2PassedAndFailed)
{
    const MapSatz s = kandidat();
    const Ergebnismatrix m = teil2Matrix();
    const QString beruf = "Elektroniker" + CRLF + "Fachrichtung: Energie- und Gebäudetechnik";

    // Percentages lose their decimals without rounding: 66,67 becomes 66 and 86,5 becomes 86. P1
    // comes from row 10, P2 to P4 from rows 4, 6 and 8, and PT1 and PT2 from rows 12 and 11.
    const Werteliste bestanden = zeugnisWerte({s, m, true, true, "1", kBerufe});
    EXPECT_EQ(bestanden, liste({{"BERUF", beruf},
                                {"AZUBI", "Herr Max Mustermann"},
                                {"GEBDATUM", "02.03.2004"},
                                {"NOTE0", "befriedigend"},
                                {"PT1", "66"},
                                {"NOTET1", "ausreichend"},
                                {"PT2", "78"},
                                {"NOTET2", "befriedigend"},
                                {"P1", "86"},
                                {"NOTE1", "gut"},
                                {"P2", "72"},
                                {"NOTE2", "befriedigend"},
                                {"P3", "100"},
                                {"NOTE3", "sehr gut"},
                                {"P4", "45"},
                                {"NOTE4", "mangelhaft"}}))
        << zeige(bestanden);

    // Only the last flag differs from the call above. X1 to X4 repeat column 15 of rows 10, 4, 6
    // and 8, so X4 stays a blank.
    const Werteliste durchgefallen = zeugnisWerte({s, m, true, false, "1", kBerufe});
    EXPECT_EQ(durchgefallen, liste({{"BERUF", beruf},
                                    {"AZUBI", kAdresse},
                                    {"GEBDATUM", "02.03.2004"},
                                    {"FIRMA", kFirma},
                                    {"PT1", "66"},
                                    {"NOTET1", "ausreichend"},
                                    {"PT2", "78"},
                                    {"NOTET2", "befriedigend"},
                                    {"XT1", " "},
                                    {"XT2", " "},
                                    {"P1", "86"},
                                    {"NOTE1", "gut"},
                                    {"X1", "X"},
                                    {"P2", "72"},
                                    {"NOTE2", "befriedigend"},
                                    {"X2", "X"},
                                    {"P3", "100"},
                                    {"NOTE3", "sehr gut"},
                                    {"X3", "X"},
                                    {"P4", "45"},
                                    {"NOTE4", "mangelhaft"},
                                    {"X4", " "}}))
        << zeige(durchgefallen);
}

// The Teil-1 certificate for a female candidate with trade code 7, which changes the job title,
// the salutation and the wording before the trade area.
TEST(CertdeskValues, CertificateTeil1)
{
    const MapSatz s = kandidat("Frau");
    // Each area's name is the group title of its first row, as on the minutes.
    Ergebnismatrix m = teil1Matrix();
    const QStringList bereiche = {"Planung", "Montage", "Sicherheit", "Fehlersuche", "Übergabe"};
    // Index 2 * i is the first row of each group, that is rows 1, 3, 5, 7 and 9. The two blanks
    // added here must be gone from the BEREICH values.
    for (int i = 0; i < 5; ++i)
        m.zeilen[static_cast<size_t>(2 * i)][0] = bereiche[i] + QStringLiteral("  ");
    const Werteliste l = zeugnisWerte({s, m, false, false, "7", kBerufe});
    QString adresse = kAdresse;
    // Replaces exactly the four letters of "Herr" at the start of the block; the line breaks after
    // them stay.
    adresse.replace(0, 4, "Frau");
    // ZEIT comes from JAHR here, hence "Winter 2023". The area names are inserted afterwards at
    // index 6 to 10, directly behind ZEIT; the ascending loop puts each one after its predecessor
    // and before NOTE1.
    Werteliste erwartet =
        liste({{"BERUF", "Elektronikerin" + CRLF + "für Telekommunikationstechnik"},
               {"FIRMA", kFirma},
               {"AZUBI", adresse},
               {"GEBDATUM", "02.03.2004"},
               {"AVNR", "AV-77"},
               {"ZEIT", "Winter 2023"},
               {"NOTE1", "gut"},
               {"NOTE2", "sehr gut"},
               {"NOTE3", "befriedigend"},
               {"NOTE4", "gut"},
               {"NOTE5", "ausreichend"},
               {"P100a", "86,5"},
               {"NOTEG", "gut"},
               {"P100b", "86,5"},
               {"PN", "25,95"},
               {"WI", "30"},
               {"PT1", "30"},
               {"PT2", "70"}});
    // Templates of an earlier program without these bookmarks keep their own texts.
    for (int i = 0; i < 5; ++i)
        erwartet.insert(erwartet.begin() + 6 + i,
                        {QStringLiteral("BEREICH%1").arg(i + 1), bereiche[i], true});
    EXPECT_EQ(l, erwartet) << zeige(l);
}

// Checks the trade wording on both forms, then the period and repeat codes, which are turned into
// text without a record.
TEST(CertdeskValues, TradeTextAndPieces)
{
    // The salutation picks the ending whatever its case, and an empty one gives
    // "Elektroniker/-in". The trade code picks the wording: 1 and 2 take "Fachrichtung:", 8 takes
    // "für".
    struct Fall {
        const char* anrede;
        const char* beruf;
        const char* zeugnis;
        const char* niederschrift;
    } faelle[] = {
        {"Herr", "2", "Elektroniker\r\nFachrichtung: Automatisierungs- und Systemtechnik",
         "Elektroniker Fachrichtung: Automatisierungs- und Systemtechnik"},
        {"frau", "8", "Elektronikerin\r\nfür Maschinen- und Antriebstechnik",
         "Elektronikerin für Maschinen- und Antriebstechnik"},
        {"", "1", "Elektroniker/-in\r\nFachrichtung: Energie- und Gebäudetechnik",
         "Elektroniker/-in Fachrichtung: Energie- und Gebäudetechnik"},
        // A code without a trade area gives no name.
        {"Herr", "9", "Elektroniker\r\nFachrichtung:", "Elektroniker Fachrichtung:"},
    };
    for (const Fall& f : faelle) {
        const MapSatz s = kandidat(f.anrede);
        const Ergebnismatrix m = teil1Matrix();
        // BERUF is the first entry of the certificate, so front() reads it. The certificate breaks
        // the line before the trade area, where the minutes put one blank.
        EXPECT_EQ(zeugnisWerte({s, m, false, false, f.beruf, kBerufe}).front().wert,
                  QString::fromUtf8(f.zeugnis));
        const Werteliste n = niederschriftWerte({s, m, false, false, f.beruf, kBerufe});
        EXPECT_EQ(n[0].wert, QString::fromUtf8(f.niederschrift));
        // The minutes carry the trade twice, and FIRMA stands between the two entries.
        EXPECT_EQ(n[2].name, "BERUF1");
        EXPECT_EQ(n[2].wert, n[0].wert);
    }
    EXPECT_EQ(zeitraumText("2024WI"), "Winter 2024");
    EXPECT_EQ(zeitraumText("2025so"), "Sommer 2025");
    // The first digit is the part repeated, with 3 for both, and the second is the number of the
    // repeat: "31" is the first repeat of Teil 1 and 2, "12" the second of Teil 1. A blank code
    // gives one blank, not an empty text.
    EXPECT_EQ(wiederholungText("31"), "1. Wiederholungsprüfung Teil 1 und 2");
    EXPECT_EQ(wiederholungText("12"), "2. Wiederholungsprüfung Teil 1");
    EXPECT_EQ(wiederholungText("23"), "3. Wiederholungsprüfung Teil 2");
    EXPECT_EQ(wiederholungText("  "), " ");
}

// Values joined from several fields: an empty part leaves no double blank and no empty line.
TEST(CertdeskValues, EmptyPartsLeaveNoGap)
{
    // A name is turned round at its comma, however many blanks follow it; without a comma it stays
    // as it is. A missing postcode or town leaves the other alone on its line without a blank, and
    // a block with all its fields empty gives an empty value rather than bare line breaks.
    struct Fall {
        std::map<QString, QString> felder; // changed fields of the candidate
        bool teil2, bestanden;             // the certificate's form (the minutes give the same)
        const char* name;
        QString wert;
    } faelle[] = {
        {{{"ANREDE", ""}}, true, true, "AZUBI", "Max Mustermann"},
        {{{"NAME", "Mustermann,  Max"}}, true, true, "AZUBI", "Herr Max Mustermann"},
        {{{"NAME", "Mustermann"}}, true, true, "AZUBI", "Herr Mustermann"},
        {{{"STRASSE", " "}, {"PLZ", ""}},
         true,
         false,
         "AZUBI",
         "Herr" + CRLF + "Mustermann, Max" + CRLF + "Musterstadt"},
        {{{"FIRMA2", ""}, {"FINH", ""}},
         false,
         false,
         "FIRMA",
         "Elektro Beispiel" + CRLF + "Hof 2" + CRLF + "54321 Beispielort"},
        {{{"FIRMA2", "Werk Süd"}, {"FORT", ""}},
         false,
         false,
         "FIRMA",
         "Elektro Beispiel" + CRLF + "Werk Süd" + CRLF + "Eva Beispiel" + CRLF + "Hof 2" + CRLF +
             "54321"},
        {{{"FIRMA", ""},
          {"FIRMA2", ""},
          {"FINH", ""},
          {"FSTRASSE", ""},
          {"FPLZ", ""},
          {"FORT", ""}},
         false,
         false,
         "FIRMA",
         ""},
    };
    for (const Fall& f : faelle) {
        // A new candidate for each case, so that the fields emptied by one do not carry over into
        // the next.
        MapSatz s = kandidat();
        for (const auto& [k, v] : f.felder)
            s.f[k] = v;
        const Ergebnismatrix m = f.teil2 ? teil2Matrix() : teil1Matrix();
        for (const Wertepaar& p : zeugnisWerte({s, m, f.teil2, f.bestanden, "1", kBerufe}))
            if (p.name == QLatin1String(f.name)) {
                EXPECT_EQ(p.wert, f.wert) << f.name;
            }
    }
}

// Checks the minutes of Teil 2 twice, passed and then failed with the exemption. The bookmark
// names and their order are the same for both, only the values differ.
TEST(CertdeskValues, MinutesTeil2)
{
    MapSatz s = kandidat();
    const Ergebnismatrix m = teil2Matrix();
    const Werteliste bestanden = niederschriftWerte({s, m, true, true, "1", kBerufe});

    // The whole order of the bookmarks.
    QStringList erwartet = {"BERUF", "FIRMA", "BERUF1", "AZUBI", "GEBDATUM", "LVDATUM", "LBDATUM",
                            "AVNR",  "WH",    "ZEIT",   "SP12",  "W12",      "PP12",    "N12",
                            "X12",   "P11",   "P12",    "P21",   "P22",      "P31",     "P32",
                            "S1",    "F1",    "SF1",    "N1",    "S2",       "F2",      "SF2",
                            "N2",    "SFK",   "SP10",   "W10",   "PP10",     "N10",     "X10"};
    // The number at the end of a name is the matrix row. Row r supplies the first line of an area
    // and row r + 1 the second along with the area's result, so r = 3 gives P13, P14, P23 and so
    // on, then S3 to SF4 and P4 to X4.
    for (int r = 3; r <= 7; r += 2) {
        const QString a = QString::number(r), b = QString::number(r + 1);
        for (int j = 1; j <= 3; ++j)
            erwartet << "P" + QString::number(j) + a << "P" + QString::number(j) + b;
        erwartet << "S" + a << "F" + a << "SF" + a << "S" + b << "F" + b << "SF" + b << "P" + b
                 << "W" + b << "PP" + b << "N" + b << "X" + b;
    }
    erwartet << "P9"
             << "W9"
             << "PP9"
             << "N9"
             << "SP11"
             << "W11"
             << "PP11"
             << "N11"
             << "PP13"
             << "N13"
             << "WiSo"
             << "X"
             << "Y";
    // Then each area's task lines: designation and share, examiners' points and their sums.
    for (int r = 3; r <= 7; r += 2) {
        // These names carry only the first row of an area. LP13 is therefore examiner 1 in the
        // area that starts at row 3.
        const QString a = QString::number(r);
        erwartet << "BZ" + a << "LP1" + a << "LP2" + a << "LP3" + a << "LS" + a;
    }
    EXPECT_EQ(namen(bestanden), erwartet);

    // Used only as a set of names; the expected pairs below must stand in the order of the
    // minutes.
    const QStringList schluessel = {
        "LVDATUM", "LBDATUM", "WH",   "ZEIT", "SP12", "W12", "PP12", "X12", "P11", "P12", "P21",
        "F1",      "SF1",     "N2",   "SFK",  "PP10", "X10", "P4",   "PP4", "PP6", "PP8", "X8",
        "P9",      "PP9",     "SP11", "W11",  "N11",  "N13", "WiSo", "X",   "Y"};
    // The PP values are percentage times weight, rounded to two decimals: 86,5 x 36 / 100 = 31,14,
    // 72,42 x 34 / 100 = 24,62 and 66,67 x 30 / 100 = 20,00. SFK adds 192,40 and 39 to 231,40. X10
    // is blank although row 10 holds an "X", because this candidate has passed. ZEIT comes from
    // JAHR_G here.
    EXPECT_EQ(auswahl(bestanden, schluessel),
              liste({{"LVDATUM", "01.08.2021"},
                     {"LBDATUM", ""},
                     {"WH", "1. Wiederholungsprüfung Teil 1 und 2"},
                     {"ZEIT", "Sommer 2025"},
                     {"SP12", "66,67"},
                     {"W12", "30"},
                     {"PP12", "20,00"},
                     {"X12", " "},
                     {"P11", "80,00"},
                     {"P12", "60,00"},
                     {"P21", "70,50"},
                     {"F1", "0,80"},
                     {"SF1", "192,40"},
                     {"N2", "3"},
                     {"SFK", "231,40"},
                     {"PP10", "31,14"},
                     {"X10", " "},
                     {"P4", "72,00"},
                     {"PP4", "8,64"},
                     {"PP6", "12,00"},
                     // Weight 0: one blank, while a zero product of row 9 is empty.
                     {"PP8", " "},
                     {"X8", " "},
                     {"P9", "72,42"},
                     {"PP9", "24,62"},
                     {"SP11", "78,30"},
                     {"W11", "70"},
                     // The grade of Teil 2, as for every other candidate.
                     {"N11", "5"},
                     {"N13", "3"},
                     {"WiSo", " "},
                     {"X", "X"},
                     {"Y", " "}}))
        << zeige(bestanden);

    // Failed and exempt from WiSo: marks from the matrix, the notice, "nicht bestanden".
    s.f["G4_G"] = "F";
    // Two things change against the first call, the G4_G field and the passed flag. N13 now gives
    // the words instead of the grade number, and the cross moves from X to Y.
    const Werteliste durchgefallen = niederschriftWerte({s, m, true, false, "1", kBerufe});
    EXPECT_EQ(auswahl(durchgefallen, {"X12", "X10", "X4", "X8", "N13", "WiSo", "X", "Y"}),
              liste({{"X12", "X"},
                     {"X10", "X"},
                     {"X4", "X"},
                     {"X8", " "},
                     {"N13", "nicht bestanden"},
                     {"WiSo", "Hinweis: Ergebnis-Punkte von T1 und T2 wurden durch 0,9 "
                              "dividiert, da WISO befreit"},
                     {"X", " "},
                     {"Y", "X"}}))
        << zeige(durchgefallen);
    EXPECT_EQ(namen(durchgefallen), erwartet);
}

// Checks the minutes of Teil 1: first the sequence of names, then the voluntary task lines, then
// the calculated values.
TEST(CertdeskValues, MinutesTeil1)
{
    const MapSatz s = kandidat();
    // Group 2 ("Montage", rows 3 and 4) sums two weighted lines.
    Ergebnismatrix m = teil1Matrix();
    // Index 2 is row 3, the first row of group 2. The task lines below are keyed by the group
    // number counted from 1, not by the row.
    m.zeilen[2][0] = "Montage ";
    m.teilbereiche[1] = {"Planung 100 %"};
    m.teilbereichPunkte[1] = {{86.5, 80, 90}};
    m.teilbereiche[2] = {"Schriftlich 60 %", "Praktisch 40 %"};
    // One triple per task line, holding the points of the three examiners. The bookmarks turn this
    // round: LP13 collects the first number of both triples, LP23 the second.
    m.teilbereichPunkte[2] = {{57, 57, 57}, {60, 50, 40}};
    const Werteliste l = niederschriftWerte({s, m, false, false, "1", kBerufe});
    QStringList erwartet = {"BERUF",   "FIRMA",   "BERUF1", "AZUBI", "GEBDATUM",
                            "LVDATUM", "LBDATUM", "AVNR",   "WH",    "ZEIT"};
    // Here the number at the end is the group, not the matrix row as in Teil 2: P21 is examiner 2
    // in group 1.
    for (int i = 1; i <= 5; ++i)
        for (const char* n : {"P1", "P2", "P3", "S", "F", "SF", "M", "XP", "N"})
            erwartet << QString::fromLatin1(n) + QString::number(i);
    erwartet << "SF6"
             << "M6"
             << "XP6"
             << "FA6"
             << "WP6"
             << "MP6"
             << "N6"
             << "WP7"
             << "MP7"
             << "N7"
             << "P100"
             << "PN"
             << "WI"
             << "PT1"
             << "PT2";
    // Then each area's name and the lines its row sums up, as in the Teil-2 minutes.
    for (int i = 1; i <= 5; ++i)
        erwartet << "BEREICH" + QString::number(i);
    // The task lines are numbered by row again, so group 2 has BEREICH2 but BZ3 and LS3.
    for (int r = 1; r <= 9; r += 2) {
        const QString a = QString::number(r);
        erwartet << "BZ" + a << "LP1" + a << "LP2" + a << "LP3" + a << "LS" + a;
    }
    EXPECT_EQ(namen(l), erwartet);
    // Templates of earlier programs have none of these bookmarks: their gaps are no error.
    const struct {
        // LS adds up the examiners of each line without applying its share: 57 + 57 + 57 = 171 and
        // 60 + 50 + 40 = 150, whatever the 60 % and 40 % say. A group without task lines, such as
        // the one starting at row 5, still has its bookmarks, with empty values.
        const char* name;
        QString wert;
    } zeilen[] = {{"BEREICH2", "Montage"},
                  {"BZ3", "Schriftlich 60 %\r\nPraktisch 40 %"},
                  {"LP13", "57,00\r\n60,00"},
                  {"LP23", "57,00\r\n50,00"},
                  {"LP33", "57,00\r\n40,00"},
                  {"LS3", "171,00\r\n150,00"},
                  {"BZ1", "Planung 100 %"},
                  {"LS1", "256,50"},
                  {"BZ5", ""}};
    for (const auto& z : zeilen) {
        const Werteliste w = auswahl(l, {QString::fromLatin1(z.name)});
        // Fails for an absent name as well as for a duplicate, and ends the test before w[0] would
        // be read from an empty list.
        ASSERT_EQ(w.size(), 1u) << z.name;
        EXPECT_EQ(w[0].wert, z.wert) << z.name;
        EXPECT_TRUE(w[0].freiwillig) << z.name;
    }
    // P11 is (86,5 + 70 x 0,25) / 1,25 = 83,20, and S1 is the sum of the three examiners, 83,20 +
    // 79,00 + 88,00 = 250,20. Group 2 has no factor, so its two sums are simply added: 86,5 + 12 =
    // 98,50. The minutes write WI and PT2 with two decimals, while the certificate shows "30" and
    // "70".
    EXPECT_EQ(
        auswahl(l, {"ZEIT", "P11", "P21", "P31", "S1", "F1",  "SF1",  "M1", "XP1", "N1", "P12",
                    "S2",   "F2",  "M2",  "SF6", "M6", "FA6", "P100", "PN", "WI",  "PT2"}),
        liste({{"ZEIT", "Winter 2023"},
               // With a talk factor: (task + talk x factor) / (factor + 1), two decimals.
               {"P11", "83,20"},
               {"P21", "79,00"},
               {"P31", "88,00"},
               {"S1", "250,20"},
               {"F1", "0,20"},
               {"SF1", "16,50"},
               {"M1", "20"},
               {"XP1", "82,50"},
               {"N1", "2"},
               // Without one: the task cell as the matrix writes it.
               {"P12", "86,5"},
               {"S2", "98,50"},
               {"F2", "0,40"},
               {"M2", "40"},
               {"SF6", "86,50"},
               {"M6", "100"},
               {"FA6", "1,00"},
               {"P100", "86,50"},
               {"PN", "25,95"},
               {"WI", "30,00"},
               {"PT2", "70,00"}}))
        << zeige(l);
}

// With only the credit factor set, the percentage cells of row 11 are blank. The values must then
// be empty, neither "0,00" nor one blank, because an empty value leaves its bookmark untouched.
TEST(CertdeskValues, ZeroPercentLeavesBookmarksAlone)
{
    const MapSatz s = kandidat();
    const Ergebnismatrix m = matrix(11, {{11, 2, "0,3"}});
    const Werteliste l = zeugnisWerte({s, m, false, false, "1", kBerufe});
    EXPECT_EQ(auswahl(l, {"P100a", "P100b", "PN"}),
              liste({{"P100a", ""}, {"P100b", ""}, {"PN", ""}}));
}

// Fills real documents and checks both the resulting text and the return value, which is true as
// soon as one non-empty value finds no bookmark.
TEST(CertdeskValues, BookmarkFilling)
{
    // Each document holds "<" + name, then the bookmark, then ">" for every mark; the filled
    // text shows what was typed where.
    struct Fall {
        QStringList marken;
        Werteliste liste;
        // The expected return value. In the third case B has no bookmark, yet C after it is still
        // filled: a gap is reported but does not stop the filling.
        bool fehlt;
        QString text;
    } faelle[] = {
        {{"A"}, {}, false, "<A>\n"},
        {{}, liste({{"A", "1"}, {"B", "2"}}), true, "\n"},
        // CR LF in a value is a paragraph break.
        {{"A", "C"}, liste({{"A", "1"}, {"B", "2"}, {"C", "x\r\ny"}}), true, "<A1><Cx\ny>\n"},
        // An empty value leaves its bookmark and does not count as missing.
        {{"A", "B"}, liste({{"A", ""}, {"B", "2"}}), false, "<A><B2>\n"},
        // Names go to the document as they stand.
        {{"ort"}, liste({{"ORT", "x"}}), true, "<ort>\n"},
    };
    ui::ScopedUi antworten;
    for (const Fall& f : faelle) {
        // A new document for each case, so that bookmarks and text of the previous one cannot
        // satisfy a lookup.
        VBA_WORD doc(testsupport::context(), nullptr);
        ASSERT_TRUE(doc.DOKUMENTNEU());
        for (const QString& m : f.marken) {
            doc.TYPETEXT("<" + m);
            // Set between the two typed characters, so the bookmark sits exactly where the value
            // has to appear. Moving this call would change every expected text.
            doc.TEXTMARKESETZ(m);
            doc.TYPETEXT(">");
        }
        // This call does the filling, so it has to come before the text is read.
        EXPECT_EQ(TEXTMARKE(doc, f.liste), f.fehlt) << f.text.toStdString();
        EXPECT_EQ(doc.document()->plainText(), f.text);
    }
}

TEST(CertdeskValues, IntegerPartAndGrades)
{
    // The text is cut at the comma and never rounded up, so 99,99 stays 99. Without a comma it
    // comes back unchanged, including the single blank, and ",5" leaves nothing.
    const std::pair<const char*, const char*> vorkomma[] = {
        {"86,5", "86"}, {"99,99", "99"}, {"100", "100"}, {" ", " "}, {",5", ""}, {"", ""}};
    for (const auto& [ein, aus] : vorkomma)
        EXPECT_EQ(VORKOMMA(QString::fromLatin1(ein)), QString::fromLatin1(aus)) << ein;
    // Both programs grade with one function: a Teil-2 percentage of 49.996 is a "4" on the
    // certificate as on the result list.
    EXPECT_EQ(NOTE(49.996, 1), "4");
    // 29.99 is not lifted to 30, so the percentage is not rounded to a whole number before
    // grading.
    EXPECT_EQ(NOTE(29.99, 1), "6");
    // Zero counts as no result and gives a blank instead of the worst grade.
    EXPECT_EQ(NOTE(0.0, 1), " ");
}

// The blanks around the name are trimmed before it goes into the sentence. Certificate and minutes
// have captions of their own, and the general form message has its own wording.
TEST(CertdeskValues, MissingBookmarkMessages)
{
    EXPECT_EQ(zeugnisFehlmeldung(" Mustermann, Max  ").text,
              "An das Zeugnis für Mustermann, Max konnten nicht alle Werte übergeben werden.");
    EXPECT_EQ(zeugnisFehlmeldung("x").caption, "Zeugnisdruck");
    EXPECT_EQ(niederschriftFehlmeldung("x").caption, "Niederschriftdruck");
    EXPECT_EQ(formularFehlmeldung("x").text,
              "An das Formular für x konnten nicht alle Werte übergeben werden.");
}
