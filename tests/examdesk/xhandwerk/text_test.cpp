/*
 * Checks the plain text functions beneath the xHandwerk exchange, with no window and no table:
 * code page conversion, XML escaping and decoding, the tag scanner, date texts and the fixed-width
 * text of earlier points. The scanner tests start with single values cut by TAGEINZEL2STRING, go
 * on to the repeated and ordered scans of TAGSLOOP and TAGS2ARRAY, and end with DURCHFUEHRUNG,
 * which takes whole participants out of a Teilnahme. What the scanner cuts keeps its character
 * references; turning them into characters is the separate job of xmlWert. Each test builds its
 * own input and shares no state with the others, so their order does not matter.
 */
#include "common/foundation/Funktionen_Datum.h"
#include "examdesk/xhandwerk/Funktionen_XML.h"
#include "examdesk/xhandwerk/XHW_Import.h"
#include "examdesk/xhandwerk/XHW_Satz.h"
#include "examdesk/xhandwerk/XML_Scanner.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace edk;
using namespace edk::xhw;

namespace
{

TEST(XhwCodepage, ConvertsBetweenAnsiAndUtf8)
{
    EXPECT_EQ(ANSI2UTF8(""), "");
    EXPECT_EQ(UTF82ANSI(""), "");
    // The literal is split after the escape because the following f is a hex digit and would be
    // read as part of it.
    const std::string ansi = "Pr\xFC"
                             "fung";
    const std::string utf8 = ANSI2UTF8(ansi);
    // Seven ANSI bytes become eight, since the ü alone takes two bytes in UTF-8.
    EXPECT_EQ(utf8.size(), 8u);
    EXPECT_EQ(utf8, "Pr\xC3\xBC"
                    "fung");
    EXPECT_EQ(UTF82ANSI(utf8), ansi);
    EXPECT_EQ(ANSI2UTF8("plain ASCII 123"), "plain ASCII 123");
    EXPECT_EQ(UTF82ANSI("plain ASCII 123"), "plain ASCII 123");
    // NUL bytes are kept; the euro sign is 0x80 in the ANSI code page.
    EXPECT_EQ(ANSI2UTF8(std::string("a\0\x80", 3)), std::string("a\0\xE2\x82\xAC", 5));
    // A character the ANSI code page lacks and an invalid sequence become '?'.
    EXPECT_EQ(UTF82ANSI("\xE2\x82\xAC\xC5\x81\xFF"), "\x80??");
    // OEM 850 to ANSI.
    EXPECT_EQ(CODEPAGEKONVERT("\x81", 850, 0), "\xFC");
}

TEST(XhwXmlText, EscapesWhatWeWriteAndDecodesWhatWeRead)
{
    EXPECT_EQ(xmlText(QStringLiteral("Meier & Söhne <\"GmbH\">")),
              QStringLiteral("Meier &amp; Söhne &lt;&quot;GmbH&quot;&gt;"));
    EXPECT_EQ(xmlText(QStringLiteral("Kühn")), QStringLiteral("Kühn"));
    // XML forbids two hyphens in a row inside a comment, so a blank goes between neighbouring
    // hyphens: three in a row become "- - -".
    EXPECT_EQ(xmlKommentar(QStringLiteral("A--B---C")), QStringLiteral("A- -B- - -C"));
    // Named, decimal and hex references are decoded, the x in either case. What names no usable
    // character stays as written: an unknown name, a lone ampersand, an empty number, a surrogate
    // half and NUL.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"M&amp;M", "M&M"},
        {"&lt;a&gt; &quot;b&quot; &apos;c&apos;", "<a> \"b\" 'c'"},
        {"J&#252;rgen", "Jürgen"},
        {"J&#xFC;rgen &#XFC;", "Jürgen ü"},
        {"&unknown; & &#;", "&unknown; & &#;"},
        {"&#xD800; &#0;", "&#xD800; &#0;"},
        {"no references", "no references"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xmlWert(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(XhwScanner, CutsElementsAndAttributes)
{
    // The members are the opening text, the closing text, whether the tags stay in the result, and
    // the value that TAGS2ARRAY fills in.
    const TagBeschreibung plz{"<PLZ>", "</PLZ>", false, {}};
    const QString t1 = QStringLiteral("<A><PLZ>12345</PLZ><Ort>X</Ort></A>");
    EXPECT_EQ(TAGEINZEL2STRING(t1, plz), "12345");
    EXPECT_EQ(TAGEINZEL2STRING(t1, {"<PLZ>", "</PLZ>", true, {}}), "<PLZ>12345</PLZ>");

    // Empty content, then the scan goes on after the closing tag.
    EXPECT_EQ(TAGSLOOP(QStringLiteral("<H></H> <H> 7 </H>"), {"<H>", "</H>", false, {}}),
              QStringList({"", "7"}));

    // A self-closing element with one attribute: quotes kept, the closing "/>" shortened.
    const QString beruf = QStringLiteral("<Ausbildungsberuf referenz=\"urn:x:1\"/><Rest/>");
    // The opening text leaves out the ">", so the attributes count as the content of the element.
    EXPECT_EQ(TAGEINZEL2STRING(beruf, {"<Ausbildungsberuf", "/>", false, {}}),
              QStringLiteral("referenz=\"urn:x:1\""));
    // A self-closing Strasse tag does not contain the opening text "<Strasse>".
    EXPECT_EQ(
        TAGEINZEL2STRING(QStringLiteral("<Strasse/>"), {"<Strasse>", "</Strasse>", false, {}}),
        QString());
    // No closing text: the next "/>" closes.
    EXPECT_EQ(TAGEINZEL2STRING(QStringLiteral("<Ort>Kiel<x/>"), {"<Ort>", "</Ort>", false, {}}),
              QStringLiteral("Kiel<x"));
    // The declaration with its tags; character references stay as written.
    EXPECT_EQ(TAGEINZEL2STRING(QStringLiteral("<?xml version=\"1.0\"?>\r\n<a>&amp;</a>"),
                               {"<?xml", "?>", true, {}}),
              QStringLiteral("<?xml version=\"1.0\"?>"));
    EXPECT_EQ(TAGEINZEL2STRING(QStringLiteral("<a>M&amp;M</a>"), {"<a>", "</a>", false, {}}),
              QStringLiteral("M&amp;M"));
    // Line breaks around a value go too.
    EXPECT_EQ(TAGEINZEL2STRING(QStringLiteral("<a>\r\n  x \r\n</a>"), {"<a>", "</a>", false, {}}),
              QStringLiteral("x"));
}

TEST(XhwScanner, ListScanDoesNotGoBackAndLoopKeepsSelfClosing)
{
    // TAGS2ARRAY looks for the entries in list order and never turns back. Vorname stands before
    // Nachname in this text, so once Roth is found the search for Vorname starts behind it and its
    // value stays empty.
    TagListe liste{{"<Nachname>", "</Nachname>", false, {}},
                   {"<Vorname>", "</Vorname>", false, {}}};
    TAGS2ARRAY(QStringLiteral("<Vorname>Eva</Vorname><Nachname>Roth</Nachname>"), liste);
    EXPECT_EQ(liste[0].wert, "Roth");
    EXPECT_EQ(liste[1].wert, "");

    // An entry that is not found keeps the value it came with and does not move the position, so
    // Vorname is still found after the miss.
    TagListe inOrder{{"<Nachname>", "</Nachname>", false, {}},
                     {"<Fehlt>", "</Fehlt>", false, QStringLiteral("kept")},
                     {"<Vorname>", "</Vorname>", false, {}}};
    TAGS2ARRAY(QStringLiteral("<Nachname>Roth</Nachname><Vorname>Eva</Vorname>"), inOrder);
    EXPECT_EQ(inOrder[0].wert, "Roth");
    EXPECT_EQ(inOrder[1].wert, "kept");
    EXPECT_EQ(inOrder[2].wert, "Eva");

    // No opening text gives an empty list, unlike an element without content, which gives one
    // empty string.
    EXPECT_TRUE(TAGSLOOP(QStringLiteral("<b/>"), {"<a", ">", false, {}}).isEmpty());
    // Once "/>" has stood in for a missing closing text it stays for the rest of the scan.
    const QString t = QStringLiteral("<T a=\"1\"/><T b=\"2\"/>");
    EXPECT_EQ(TAGSLOOP(t, {"<T", "</T>", false, {}}), QStringList({"a=\"1\"", "b=\"2\""}));

    // Tag ends inside the text are dropped, both "/>" and ">", and everything between them is
    // kept.
    EXPECT_EQ(TAGS2WERT(QStringLiteral("x=\"1\"/> y=\"2\">")), QStringLiteral("x=\"1\" y=\"2\""));
    EXPECT_EQ(TAGS2WERT(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(XhwScanner, MissingClosingTextsKeepTheScanLinear)
{
    // Many opening texts whose closing text (and every "/>") is missing: each is searched for
    // once per scan, not once per opening text, so megabytes take moments instead of minutes.
    const auto viele = [](const QString& stueck, int n) {
        QString t;
        t.reserve(stueck.size() * n + 40);
        for (int i = 0; i < n; ++i)
            t += stueck;
        return t;
    };
    // The 24 characters of the second case make 4.8 million in all. Searching to the end from each
    // opening text would read about 480 billion characters. No time limit is asserted, so a scan
    // that became quadratic shows as a test that hardly ends, not as a failed expectation.
    const int n = 200000;
    const struct {
        const char* name;
        QString text;
        TagBeschreibung tag;
        qsizetype werte;
    } cases[] = {
        {"unclosed participants",
         viele(QStringLiteral("<Pruefling>x"), n),
         {"<Pruefling>", "</Pruefling>", true, {}},
         0},
        {"unclosed values",
         viele(QStringLiteral("<AusbildungsnummerAlt>1 "), n),
         {"<AusbildungsnummerAlt>", "</AusbildungsnummerAlt>", false, {}},
         0},
        {"one self-closing end for all",
         viele(QStringLiteral("<P>y"), n) + QStringLiteral("/>"),
         {"<P>", "</P>", false, {}},
         1},
        {"closed elements", viele(QStringLiteral("<P>y</P>"), n), {"<P>", "</P>", false, {}}, n},
    };
    // In the third case the single "/>" closes the first opening text, and the value swallows all
    // the later ones; nothing is left to open a second value, hence 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TAGSLOOP(c.text, c.tag).size(), c.werte);
    }
    // The closed Name elements do not help: a participant without his own closing tag is not
    // counted.
    EXPECT_EQ(DURCHFUEHRUNG(QStringLiteral("<Teilnahme>") +
                            viele(QStringLiteral("<Pruefling><Name>A</Name>"), n) +
                            QStringLiteral("</Teilnahme>"))
                  .pruefling.size(),
              0);
}

TEST(XhwScanner, ProgressFollowsTheScanAndCanStopIt)
{
    const QString text =
        QStringLiteral("<Teilnahme><Pruefling>1</Pruefling><Pruefling>2</Pruefling>"
                       "<Pruefling>3</Pruefling></Teilnahme>");
    const struct {
        const char* name;
        qsizetype stopNach; // values after which the scan is stopped; -1 never
        QStringList werte;
        bool abgebrochen;
    } cases[] = {
        {"never stopped", -1, {"1", "2", "3"}, false},
        {"stopped after the first", 1, {"1"}, true},
        {"stopped after the last", 3, {"1", "2", "3"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qsizetype> positionen;
        // The callback is asked after each value with the number found so far. Returning false
        // ends the scan but keeps the value just found, so a stop after 1 still yields "1". A
        // count never equals -1, which lets that case run through.
        const Weiter weiter = [&](qsizetype pos, qsizetype laenge, qsizetype werte) {
            EXPECT_LE(pos, laenge);
            positionen.push_back(pos);
            return werte != c.stopNach;
        };
        EXPECT_EQ(TAGSLOOP(text, {"<Pruefling>", "</Pruefling>", false, {}}, weiter), c.werte);
        EXPECT_TRUE(std::is_sorted(positionen.begin(), positionen.end()));
        // One call for each value found, none for the end of the text.
        EXPECT_EQ(positionen.size(), size_t(c.werte.size()));
        // The callback reaches the participant scan too. abgebrochen reports the stop itself, even
        // when it came at the last participant and nothing was lost.
        const Durchfuehrung d = DURCHFUEHRUNG(text, weiter);
        EXPECT_EQ(d.pruefling.size(), c.werte.size());
        EXPECT_EQ(d.abgebrochen, c.abgebrochen);
    }
}

TEST(XhwDates, XmlDateTextsAndWeekdays)
{
    EXPECT_EQ(SQLDATUM(QDate(2023, 4, 7)), "2023-04-07");
    // An invalid date is written as a fixed date, while the way back gives an invalid QDate for
    // unusable text; the two functions are not inverse there.
    EXPECT_EQ(SQLDATUM(QDate()), "2000-01-01");
    // The date must stand at the start with four, two and two digits. A day the month does not
    // have is refused, not carried over into March.
    const struct {
        const char* text;
        QDate date;
    } cases[] = {
        {"2001-05-17", QDate(2001, 5, 17)},
        {"2001-05-17T00:00:00", QDate(2001, 5, 17)}, // time part ignored
        {"2001-05-17+01:00", QDate(2001, 5, 17)},    // zone ignored
        {"2023-02-30", QDate()},
        {"", QDate()},
        {"17.05.2001", QDate()},
        {"2001-5-17", QDate()},
        {"20x1-05-17", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SQLDATUM2DATE(QString::fromLatin1(c.text)), c.date) << c.text;
    // Monday is 1 and Sunday is 7; an invalid date gives 0.
    EXPECT_EQ(WOCHEDIN(QDate(2025, 5, 31)), 6);
    EXPECT_EQ(WOCHEDIN(QDate(2024, 5, 27)), 1);
    EXPECT_EQ(WOCHEDIN(QDate(2026, 5, 31)), 7);
    EXPECT_EQ(WOCHEDIN(QDate()), 0);
}

TEST(XhwEarlierPieces, SlotsAndValues)
{
    // Each slot is 21 characters wide: three numbers of six characters with a decimal comma, each
    // followed by a blank. Slot n starts at (n - 1) * 21, so slot 3 is at 42 and slot 5 at 84. A
    // text holding only zeros counts as not filled.
    const QString start = XHW_G_START();
    ASSERT_EQ(start.size(), XHW_G_LAENGE);
    EXPECT_EQ(start.left(21), QStringLiteral("  0,00   0,00   0,00 "));
    EXPECT_FALSE(XHW_G_GEFUELLT(start));

    // The end of the reference decides. Part 2 needs its area number to reach slot 1 or 2; without
    // it, and for part 1, the result is 0.
    const struct {
        const char* ref;
        int slot;
    } refs[] = {
        {"urn:xhwk:Prüfung/BGBLI/2008/1413/1/PR/2/1", 1},
        {"x/PR/2/2", 2},
        {"x/PR/3", 3},
        {"x/PR/4", 4},
        {"x/PR/5", 5},
        {"x/PR/1", 0},
        {"", 0},
        {"x/PR/2", 0},
    };
    for (const auto& r : refs)
        EXPECT_EQ(XHW_G_SLOT(QString::fromUtf8(r.ref)), r.slot) << r.ref;

    QString f = start;
    ASSERT_TRUE(XHW_G_SETZE(f, 3, 55.5));
    ASSERT_TRUE(XHW_G_SETZE(f, 5, 70));
    EXPECT_EQ(f.mid(42, 21), QStringLiteral(" 55,50  55,50  55,50 "));
    EXPECT_EQ(f.mid(84, 21), QStringLiteral(" 70,00  70,00  70,00 "));
    // Slots 1, 2 and 4 must still be the zeros of the start text: a write touches its own 21
    // characters only.
    EXPECT_EQ(f.left(42) + f.mid(63, 21), start.left(63));
    // 100 is the widest number that fits: "100,00" fills all six characters and the blank behind
    // it remains, so the length does not change.
    ASSERT_TRUE(XHW_G_SETZE(f, 1, 100));
    EXPECT_EQ(f.left(7), QStringLiteral("100,00 "));
    EXPECT_EQ(f.size(), XHW_G_LAENGE);
    EXPECT_TRUE(XHW_G_GEFUELLT(f));
    EXPECT_EQ(XHW_G_WERTE(f, 3), (std::array<double, 3>{55.5, 55.5, 55.5}));
    EXPECT_EQ(XHW_G_WERTE(f, 1), (std::array<double, 3>{100, 100, 100}));
    // A text too short to hold the slot reads as zeros.
    EXPECT_EQ(XHW_G_WERTE(QString(), 2), (std::array<double, 3>{0, 0, 0}));

    // Points that do not fit six characters, or lie outside 0..100, are refused.
    const QString before = f;
    EXPECT_FALSE(XHW_G_SETZE(f, 2, 1000));
    EXPECT_FALSE(XHW_G_SETZE(f, 2, 100.01));
    EXPECT_FALSE(XHW_G_SETZE(f, 2, -1));
    // Slots end at 5. A refused call changes nothing, which the comparison below checks for all
    // four calls.
    EXPECT_FALSE(XHW_G_SETZE(f, 6, 10));
    EXPECT_EQ(f, before);
}

} // namespace
