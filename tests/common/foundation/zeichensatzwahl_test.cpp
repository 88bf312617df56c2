// The one decision between ANSI (CP1252) and OEM (CP850) over a whole file, which every reader of
// such text takes: bytes that fit both code pages are no evidence, a file whose bytes fit the
// other page only (or neither) is not read as its own, evidence for both mixes them, and a row of
// a file that fits its page is held back when its bytes fit both pages and the other reading has
// the German letters. Every file is bytes written by Python's codecs, given here as escapes; the
// UTF-8 side is the byte pairs of a single-byte file that are valid UTF-8 by chance.
#include "common/foundation/Importzeile.h"
#include "common/foundation/Zeichensatzwahl.h"

#include <gtest/gtest.h>

using namespace edk;

namespace
{

TEST(Zeichensatzwahl, OneDecisionFromTheWholeFile)
{
    using Urteil = Zeichensatzwahl::Urteil;
    const struct {
        const char* fall;
        sys::CodePage eigene;
        std::vector<QByteArray> zeilen; // the file's rows
        Urteil urteil;
        std::vector<const char*> befunde; // per row: the finding's start, "" for none
    } faelle[] = {
        {"ANSI with German letters",
         sys::CodePage::Ansi1252,
         {"M\xFCller", "Gro\xDF"},
         Urteil::Eigene,
         {"", ""}},
        // E1 and E9 are letters in both ("á"/"ß", "é"/"Ú"): no evidence; the row whose OEM
        // reading has the German letter is held back, both readings named.
        {"OEM sharp s read as ANSI",
         sys::CodePage::Ansi1252,
         {"Strau\xE1", "Paul"},
         Urteil::Eigene,
         {"Der Text passt zu den Zeichensätzen ANSI (CP1252) und OEM (CP850) "
          "gleich gut und die Datei nennt ihren Zeichensatz nicht: als ANSI "
          "(CP1252) gelesen >Strauá<, als OEM (CP850) gelesen >Strauß<",
          ""}},
        {"one OEM row in an ANSI file",
         sys::CodePage::Ansi1252,
         {"M\xFCller", "Strau\xE1",
          "Kov\xE1"
          "cs, R\xE9ka",
          "J\xE4ger"},
         Urteil::Eigene,
         {"", "Der Text passt", "", ""}},
        // "ß" after a consonant and a capital between a capital and a small letter are no
        // name's letters: "Kovßcs, RÚka" is evidence for ANSI.
        {"ANSI accents read as OEM",
         sys::CodePage::Oem850,
         {"Kov\xE1"
          "cs, R\xE9ka",
          "Paul"},
         Urteil::Andere,
         {"Zeichen >ß< kommt in keinem Namen vor in der als OEM (CP850) gelesenen Datei (ist sie "
          "in einem anderen Zeichensatz geschrieben?) >Kovßcs, RÚka<, als ANSI (CP1252) gelesen "
          ">Kovács, Réka<",
          ""}},
        {"ANSI a-umlaut read as OEM",
         sys::CodePage::Oem850,
         {"J\xE4ger"},
         Urteil::Eigene,
         {"Der Text passt zu den Zeichensätzen OEM (CP850) und ANSI (CP1252)"}},
        {"OEM read as OEM", sys::CodePage::Oem850, {"J\x81rgen Wei\xE1"}, Urteil::Eigene, {""}},
        {"OEM umlaut read as ANSI",
         sys::CodePage::Ansi1252,
         {"J\x81rgen", "Strau\xE1"},
         Urteil::Andere,
         {"Zeichen >[0x81]<", "Zeichen >[0x81]<"}},
        {"ANSI and OEM umlauts",
         sys::CodePage::Ansi1252,
         {"M\xFCller", "J\x81rgen"},
         Urteil::Gemischt,
         {"Die Datei mischt die Zeichensätze ANSI (CP1252) und OEM (CP850): als ANSI (CP1252) "
          "gelesen >Müller<, als OEM (CP850) gelesen >M³ller<",
          "Die Datei mischt"}},
        {"ASCII only", sys::CodePage::Ansi1252, {"Paul"}, Urteil::Eigene, {""}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Zeichensatzwahl wahl(f.eigene);
        QByteArray ganz;
        for (const QByteArray& z : f.zeilen)
            ganz += z + "\r\n";
        wahl.text(ganz);
        EXPECT_EQ(wahl.urteil(), f.urteil);
        ASSERT_EQ(f.zeilen.size(), f.befunde.size());
        for (size_t i = 0; i < f.zeilen.size(); ++i) {
            const QString b = wahl.befund(f.zeilen[i]);
            const QString erwartet = QString::fromUtf8(f.befunde[i]);
            if (erwartet.isEmpty())
                EXPECT_TRUE(b.isEmpty()) << i << ": " << b.toStdString();
            else
                EXPECT_TRUE(b.startsWith(erwartet)) << i << ": " << b.toStdString();
        }
    }
}

// Byte pairs of a correct CP1252 file that are valid UTF-8 by chance ("É“" = C9 93, "Ä" and a
// no-break space = C4 A0, "Ä–" = C4 96, "ß“" = DF 93) are no UTF-8 characters; UTF-8's own
// letters are ("Ö" = C3 96 and "à" = C3 A0 stay letters, though their second byte is a dash or a
// no-break space in CP1252).
TEST(Zeichensatzwahl, PairsThatAreUtf8ByChance)
{
    const struct {
        QByteArray bytes;
        qsizetype zeichen, zufall;
    } faelle[] = {
        {"\x84"
         "CAF\xC9\x93",
         0, 1},
        {"K\xC4\xA0"
         "Bau",
         0, 1},
        {"Haus \xC4\x96 Nord", 0, 1},
        {"Gro\xDF\x93", 0, 1},
        {"\xC3\x96l", 1, 0},
        {"\xC3\xA0 la", 1, 0},
        {"M\xC3\xBCller", 1, 0},
    };
    for (const auto& f : faelle) {
        const Utf8Bild u = utf8Bild(f.bytes);
        EXPECT_EQ(u.zeichen, f.zeichen) << f.bytes.toHex().toStdString();
        EXPECT_EQ(u.zufall, f.zufall) << f.bytes.toHex().toStdString();
    }
}

// Half of a surrogate pair in a UTF-16 file is no character: it is read as U+FFFD, which every
// import names, never kept to become "?" on its way to UTF-8.
TEST(Zeichensatzwahl, HalfASurrogatePairIsReadAsUnreadable)
{
    const QByteArray le("\xFF\xFE"
                        "A\0\0\xD8"
                        "B\0\x3D\xD8\x00\xDE",
                        12);
    const QString t = utf16Text(le, Textmarke::Utf16LE);
    ASSERT_EQ(t.size(), 5);
    EXPECT_EQ(t[0], QChar(u'A'));
    EXPECT_EQ(t[1], QChar(QChar::ReplacementCharacter));
    EXPECT_EQ(t[2], QChar(u'B'));
    EXPECT_TRUE(t[3].isHighSurrogate()); // a whole pair stays
}

} // namespace
