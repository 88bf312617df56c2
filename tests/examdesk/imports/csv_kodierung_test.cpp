// The CSV import's one decision on a file's encoding: UTF-8, UTF-16 or one of the single-byte code
// pages, and the rows that do not fit it held back with it named. Files written by Python's codecs
// or as raw bytes by the test.
#include "common/foundation/RunContext.h"
#include "csv_fixture.h"
#include "examdesk/imports/Csv_Leser.h"
#include "examdesk/imports/Csvimport.h"

using namespace edk::imports;
using namespace importstest;

namespace
{

using ImportsCsvKodierung = ImportsCsvModell;

// The encoding is decided for the whole file: UTF-8 with or without its mark (whatever the OEM
// box says) when the file is valid UTF-8 beyond ASCII, else the code page of the box.
TEST_F(ImportsCsvKodierung, Utf8IsReadAsUtf8WithOrWithoutItsMark)
{
    const QString name = QStringLiteral("Jürgen Weiß-Öl");
    struct Fall {
        const char* datei;
        QByteArray bytes;
        bool oem;
        QString zelle; // row 1, column 2
        bool utf8;
    };
    const QByteArray utf8 = "AVNR;NAME\r\n1;" + name.toUtf8() + "\r\n";
    const Fall faelle[] = {
        {"utf8.csv", utf8, false, name, true},
        {"utf8_oem.csv", utf8, true, name, true},
        {"bom.csv", "\xEF\xBB\xBF" + utf8, false, name, true},
        {"ansi.csv", "AVNR;NAME\r\n1;J\xFCrgen Wei\xDF-\xD6l\r\n", false, name, false},
        {"oem.csv", "AVNR;NAME\r\n1;J\x81rgen Wei\xE1-\x99l\r\n", true, name, false},
        {"ascii.csv", "AVNR;NAME\r\n1;Jupp\r\n", false, "Jupp", false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        const QString pfad = aus + QString::fromLatin1(f.datei);
        writeAll(pfad, f.bytes);
        m.oem = f.oem;
        ASSERT_TRUE(m.dateiLesen(nullptr, pfad)) << ui->log().join('\n').toStdString();
        ASSERT_EQ(m.zeilen.size(), 1u);
        EXPECT_EQ(m.zeilen[0][1], f.zelle);
        QFile in(pfad);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(CsvLeser(in, f.oem, CsvImport::kMaxDateiBytes).utf8(), f.utf8);
    }
    EXPECT_TRUE(gueltigesUtf8("abc \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"));
    for (const char* kaputt : {"\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                               "\xF4\x90\x80\x80", "\xFF", "\xC3\x28"})
        EXPECT_FALSE(gueltigesUtf8(kaputt)) << QByteArray(kaputt).toHex().toStdString();
}

// A row whose text does not fit the encoding the file is read in is held back at reading, named
// with its line and the encoding, in a box and (through the run) in the protocol. The encoding is
// decided for the whole file, and so is the verdict: once one row shows another code page (a
// character no name holds, UTF-8 characters beside bytes that are none), every row beyond ASCII
// is held back, and only ASCII rows are read. A few byte pairs of a single-byte file that happen
// to be UTF-8 ("ß" before a no-break space, "“" or "–") leave it a single-byte file. Files written
// by Python's codecs.
TEST_F(ImportsCsvKodierung, RowsThatDoNotFitTheFilesEncodingAreHeldBackWithItNamed)
{
    const QString kopf = QStringLiteral("AVNR;NAME\r\n");
    using Teile = std::vector<std::pair<QString, QString>>;
    struct Fall {
        const char* datei;
        Teile teile;
        bool oem;
        QStringList gelesen;                          // the NAME of each row read
        std::vector<std::pair<int, QString>> zurueck; // file line, the finding's start
    };
    const QString mischt = QStringLiteral("Byte ohne Zeichen in der als UTF-8 gelesenen Datei "
                                          "(die Datei mischt Zeichensätze) >");
    const QString gemischt = QStringLiteral("Die Datei mischt Zeichensätze (UTF-8-Zeichen und "
                                            "Bytes, die kein UTF-8 sind), als ANSI (CP1252) "
                                            "gelesen >");
    const QString beide = QStringLiteral("Der Text passt zu den Zeichensätzen ANSI (CP1252) und "
                                         "OEM (CP850) gleich gut und die Datei nennt ihren "
                                         "Zeichensatz nicht: ");
    const QString fremdAnsi = QStringLiteral(
        "< kommt in keinem Namen vor in der als ANSI (CP1252) gelesenen Datei (ist sie in einem "
        "anderen Zeichensatz geschrieben?) >");
    const Fall faelle[] = {
        // UTF-8 characters beside a byte that is none: no row beyond ASCII is stored in either
        // reading, each named in both.
        {"gemischt_ein_fremdes_byte.csv",
         {{kopf + "1;Müller, Paul\r\n", "utf-8"}, {"2;Grad 20°\r\n3;Paul\r\n", "cp1252"}},
         false,
         {"Paul"},
         {{2, gemischt + "1;MÃ¼ller, Paul<, als UTF-8 gelesen >1;Müller, Paul<"},
          {3, gemischt + "2;Grad 20°<, als UTF-8 gelesen >2;Grad 20[U+FFFD]<"}}},
        {"gemischt_mehr_fremde_bytes.csv",
         {{kopf + "1;Müller\r\n", "utf-8"},
          {"2;Weiß\r\n3;Öl\r\n", "cp1252"},
          {"4;Jörg\r\n5;Paul\r\n", "utf-8"}},
         true,
         {"Paul"},
         {{2, "Die Datei mischt Zeichensätze (UTF-8-Zeichen und Bytes, die kein UTF-8 sind), "
              "als OEM (CP850) gelesen >"},
          {3, "Die Datei mischt"},
          {4, "Die Datei mischt"},
          {5, "Die Datei mischt"}}},
        {"gemischt_kaputt_am_ende.csv",
         {{kopf + "0;Paul\r\n1;Kühn\r\n2;K", "utf-8"}, {"ö", "cp1252"}},
         false,
         {"Paul"},
         {{3, gemischt + "1;KÃ¼hn<"}, {4, gemischt + "2;Kö<, als UTF-8 gelesen >2;K[U+FFFD]<"}}},
        // After its mark the file is UTF-8, and a byte that is none makes it one that mixes.
        {"utf8_mark_mit_fremdem_byte.csv",
         {{QStringLiteral("\uFEFF") + kopf + "1;Müller\r\n", "utf-8"},
          {"2;Weiß\r\n3;Paul\r\n", "cp1252"}},
         false,
         {"Paul"},
         {{2, "Die Datei mischt Zeichensätze (UTF-8-Zeichen und Bytes, die kein UTF-8 sind), "
              "als UTF-8 gelesen >1;Müller<"},
          {3, "Die Datei mischt Zeichensätze (UTF-8-Zeichen und Bytes, die kein UTF-8 sind), "
              "als UTF-8 gelesen >2;Wei[U+FFFD]<"}}},
        // A correct Windows-1252 file whose "ß" happens to stand before a no-break space, "“"
        // or "–": those pairs are UTF-8 by chance, the file is read as what it is.
        {"ansi_sz_vor_nbsp.csv",
         {{kopf + "1;Weiß\u00A0Paul\r\n2;Müller\r\n3;Jörg „Groß“\r\n4;Groß–Bauer\r\n", "cp1252"}},
         false,
         {"Weiß\u00A0Paul", "Müller", "Jörg „Groß“", "Groß–Bauer"},
         {}},
        // The same pair as the file's only bytes beyond ASCII: still a Windows-1252 file.
        {"ansi_nur_sz_vor_nbsp.csv",
         {{kopf + "1;Groß\u00A0Paul\r\n2;Paul\r\n", "cp1252"}},
         false,
         {"Groß\u00A0Paul", "Paul"},
         {}},
        // An OEM umlaut read as ANSI is a byte CP1252 leaves undefined.
        {"oem_als_ansi.csv",
         {{kopf + "1;Jürgen\r\n2;Paul\r\n", "cp850"}},
         false,
         {"Paul"},
         {{2, "Zeichen >[0x81]" + fremdAnsi + "1;J[0x81]rgen<"}}},
        // The OEM "ß" read as ANSI is "á": a byte that is a letter in both code pages is no
        // evidence for either, and the row whose other reading holds the German letter is held
        // back with both readings named, in a file of no other evidence as beside rows that are
        // ANSI for sure.
        {"oem_nur_sz.csv",
         {{kopf + "1;Strauß\r\n2;Paul\r\n", "cp850"}},
         false,
         {"Paul"},
         {{2, beide + "als ANSI (CP1252) gelesen >1;Strauá<, als OEM (CP850) gelesen >1;Strauß<"}}},
        {"ansi_mit_einer_oem_zeile.csv",
         {{kopf + "1;Müller, Jürgen\r\n2;Paul\r\n", "cp1252"},
          {"3;Strauß, Hans\r\n4;Weißenburg\r\n", "cp850"},
          {"5;Kovács, Réka\r\n6;Jäger\r\n", "cp1252"}},
         false,
         {"Müller, Jürgen", "Paul", "Kovács, Réka", "Jäger"},
         {{4, beide + "als ANSI (CP1252) gelesen >3;Strauá, Hans<"}, {5, beide}}},
        // An ANSI file read as OEM: "ß" after a consonant and "Ú" between "R" and "k" are no
        // name's letters, so the file is not OEM ("Kovßcs, RÚka" is never stored).
        {"ansi_als_oem_akzente.csv",
         {{kopf + "1;Kovács, Réka\r\n2;Paul\r\n", "cp1252"}},
         true,
         {"Paul"},
         {{2, "Zeichen >ß< kommt in keinem Namen vor in der als OEM (CP850) gelesenen Datei (ist "
              "sie in einem anderen Zeichensatz geschrieben?) >1;Kovßcs, RÚka<, als ANSI (CP1252) "
              "gelesen >1;Kovács, Réka<"}}},
        // An ANSI "ä" is OEM "õ": read as OEM, the row whose ANSI reading has the German letter
        // is held back with both readings.
        {"ansi_ae_als_oem.csv",
         {{kopf + "1;Jäger\r\n2;Paul\r\n", "cp1252"}},
         true,
         {"Paul"},
         {{2, "Der Text passt zu den Zeichensätzen OEM (CP850) und ANSI (CP1252) gleich gut"}}},
        // Pairs of a correct ANSI file that are valid UTF-8 by chance: "É“" is C9 93, "Ä" and a
        // no-break space C4 A0, "Ä–" C4 96. The file is ANSI, not one that mixes, nor UTF-8.
        {"ansi_zufall_cafe.csv",
         {{kopf + "1;„CAFÉ“ Müller\r\n2;KÄ\u00A0Bau\r\n", "cp1252"}},
         false,
         {"„CAFÉ“ Müller", "KÄ\u00A0Bau"},
         {}},
        {"ansi_zufall_strich.csv",
         {{kopf + "1;Haus Ä– Nord\r\n", "cp1252"}},
         false,
         {"Haus Ä– Nord"},
         {}},
        // ANSI umlauts read as OEM: "ü" is "³", "Ä" a line of a box.
        {"ansi_als_oem.csv",
         {{kopf + "1;Müller\r\n2;Ärger\r\n3;Paul\r\n", "cp1252"}},
         true,
         {"Paul"},
         {{2, "Zeichen >³< kommt in keinem Namen vor in der als OEM (CP850) gelesenen Datei"},
          {3, "Zeichen >─< kommt in keinem Namen vor in der als OEM (CP850) gelesenen Datei"}}},
        // A Mac file: its "ß" is "§" in ANSI; the row whose letters read as letters ("Jörg" is
        // "Jšrg") is held back too, since the file is not ANSI.
        {"mac_roman.csv",
         {{kopf + "1;Strauß, Hans\r\n2;Hauptstraße\r\n3;Jörg\r\n4;Paul\r\n", "mac_roman"}},
         false,
         {"Paul"},
         {{2, "Zeichen >§" + fremdAnsi + "1;Strau§, Hans<"},
          {3, "Zeichen >§" + fremdAnsi + "2;Hauptstra§e<"},
          {4, "Zeichen >§" + fremdAnsi + "3;Jšrg<"}}},
        // ISO-8859-15: "Š" and "Ž" are "¦" and "´" in ANSI, "€" is "¤".
        {"iso_8859_15.csv",
         {{kopf + "1;Žak, Šimon\r\n2;Müller\r\n3;Paul\r\n", "iso8859_15"}},
         false,
         {"Paul"},
         {{2, "Zeichen >´" + fremdAnsi + "1;´ak, ¦imon<"}, {3, "Zeichen >´" + fremdAnsi}}},
        {"iso_8859_15_euro.csv",
         {{kopf + "1;Bau €\r\n2;Paul\r\n", "iso8859_15"}},
         false,
         {"Paul"},
         {{2, "Zeichen >¤" + fremdAnsi}}},
        // Beside German letters of its code page an accented letter is what it reads as.
        {"ansi_mit_akzent.csv",
         {{kopf + "1;Müller\r\n2;Sánchez\r\n3;Šimon\r\n", "cp1252"}},
         false,
         {"Müller", "Sánchez", "Šimon"},
         {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        ui->boxes.clear();
        const QString pfad = aus + QString::fromLatin1(f.datei);
        pyTeile(pfad, f.teile);
        m.oem = f.oem;
        EXPECT_EQ(m.dateiLesen(nullptr, pfad), !f.gelesen.isEmpty());
        QStringList namen;
        for (const QStringList& z : m.zeilen)
            namen << z[1];
        EXPECT_EQ(namen, f.gelesen);
        ASSERT_EQ(m.kodierungsZeilen.size(), f.zurueck.size());
        for (size_t i = 0; i < f.zurueck.size(); ++i) {
            EXPECT_EQ(m.kodierungsZeilen[i].first, f.zurueck[i].first);
            EXPECT_TRUE(m.kodierungsZeilen[i].second.startsWith(f.zurueck[i].second))
                << m.kodierungsZeilen[i].second.toStdString();
            EXPECT_TRUE(ui->shown("CSV-Datei", zeilenName(f.zurueck[i].first) + ": " +
                                                   m.kodierungsZeilen[i].second))
                << ui->log().join('\n').toStdString();
        }
        QFile in(pfad);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(CsvLeser(in, f.oem, CsvImport::kMaxDateiBytes).utf8(),
                  f.datei[0] == 'u' && f.datei[1] == 't');
    }
}

// Half of a surrogate pair in a UTF-16 file is no character: its row is held back with it named,
// never stored with a "?" in its place; the other rows arrive. Bytes written by the test.
TEST_F(ImportsCsvKodierung, HalfASurrogatePairInUtf16IsNamed)
{
    struct Fall {
        const char* datei;
        bool be;
        char16_t halb;
    };
    for (const Fall& f : {Fall{"le_hoch.csv", false, 0xD800}, Fall{"be_tief.csv", true, 0xDC01}}) {
        SCOPED_TRACE(f.datei);
        ui->boxes.clear();
        QByteArray bytes = f.be ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        const auto zeichen = [&](char16_t c) {
            const char hoch = char(c >> 8), tief = char(c & 0xFF);
            bytes += f.be ? QByteArray{&hoch, 1} + QByteArray{&tief, 1}
                          : QByteArray{&tief, 1} + QByteArray{&hoch, 1};
        };
        for (const QChar c : QStringLiteral("AVNR;NAME\r\n1;Lone"))
            zeichen(c.unicode());
        zeichen(f.halb);
        for (const QChar c : QStringLiteral("ly\r\n2;Paul\r\n"))
            zeichen(c.unicode());
        const QString pfad = aus + QString::fromLatin1(f.datei);
        writeAll(pfad, bytes);
        m.oem = false;
        EXPECT_TRUE(m.dateiLesen(nullptr, pfad)) << ui->log().join('\n').toStdString();
        ASSERT_EQ(m.zeilen.size(), 1u);
        EXPECT_EQ(m.zeilen[0][1], "Paul");
        ASSERT_EQ(m.kodierungsZeilen.size(), 1u);
        EXPECT_EQ(m.kodierungsZeilen[0].first, 2);
        EXPECT_EQ(m.kodierungsZeilen[0].second,
                  "Unlesbares Zeichen (ein halbes UTF-16-Zeichenpaar) in der als UTF-16 "
                  "gelesenen Datei >1;Lone[U+FFFD]ly<");
    }
}

} // namespace
