// The participant file's encoding is decided once: the check, the window and the outside
// converter read the same characters, and a declared encoding the program does not decode itself
// is refused before anything reads the file another way.
#include "import_fixture.h"

#include <QFile>
#include <QFileInfo>

using namespace edk;
using namespace edk::xhw;
using namespace xhwtest;

namespace
{

QByteArray utf16le(const QString& text)
{
    QByteArray b("\xFF\xFE", 2);
    for (const QChar c : text) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// `text` in UTF-7's shifted form only (every character base64-encoded UTF-16), as a writer may
// choose: read as any ASCII-compatible encoding it is letters and digits.
QByteArray utf7Verschoben(const QString& text)
{
    QByteArray be;
    for (const QChar c : text) {
        be.append(char(c.unicode() >> 8));
        be.append(char(c.unicode() & 0xFF));
    }
    QByteArray b64 = be.toBase64(QByteArray::OmitTrailingEquals);
    return "+" + b64 + "-";
}

QByteArray kopf(const char* kodierung)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"") + kodierung + "\"?>\n";
}

TEST(XhwImportEncoding, OneDecisionForEveryDeclaredEncoding)
{
    const QString kuehn = QStringLiteral("<a>Kühn</a>");
    const struct {
        const char* fall;
        QByteArray bytes;
        QString text;   // the characters read, when taken
        QString fehler; // a part of the refusal, when refused
    } faelle[] = {
        {"UTF-8",
         kopf("UTF-8") + "<a>K\xC3\xBChn</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kuehn,
         {}},
        {"utf-8 in lower case",
         kopf("utf-8") + "<a>K\xC3\xBChn</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + kuehn,
         {}},
        {"ISO-8859-1",
         kopf("ISO-8859-1") + "<a>K\xFChn</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n") + kuehn,
         {}},
        {"Windows-1252",
         kopf("windows-1252") + "<a>\x80</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<a>€</a>"),
         {}},
        // Without a declared encoding the file is UTF-8, by the XML rules.
        {"no declaration", "<a>K\xC3\xBChn</a>", kuehn, {}},
        {"a declaration without an encoding",
         "<?xml version=\"1.0\"?>\n<a>K\xC3\xBChn</a>",
         QStringLiteral("<?xml version=\"1.0\"?>\n") + kuehn,
         {}},
        {"no declaration, Latin-1 bytes",
         "<a>K\xFChn</a>",
         {},
         QStringLiteral("nennt keine Zeichenkodierung und ist damit als UTF-8 zu lesen")},
        // A declaration that does not fit the bytes, or names its encoding in no valid form.
        {"ISO-8859-1 over UTF-8",
         kopf("ISO-8859-1") + "<a>M\xC3\xBCller, J\xC3\xB6rg</a>",
         {},
         QStringLiteral("als ISO-8859-1 gelesen >M\u00C3\u00BCller,<, als UTF-8 gelesen "
                        ">M\u00FCller,<")},
        {"ISO-8859-1 with a pair UTF-8 by chance",
         kopf("ISO-8859-1") + "<a>Wei\xDF\xA0K\xFChn</a>",
         QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>Wei\u00DF\u00A0K\u00FChn</a>"),
         {}},
        {"empty encoding", kopf("") + "<a/>", {}, QStringLiteral("nicht in gültiger Form")},
        {"encoding with a blank",
         kopf(" UTF-8") + "<a/>",
         {},
         QStringLiteral("nicht in gültiger Form")},
        {"encoding without a value",
         "<?xml version=\"1.0\" encoding?>\n<a/>",
         {},
         QStringLiteral("nicht in gültiger Form")},
        // Encodings named by their bytes.
        {"UTF-32 mark",
         QByteArray("\xFF\xFE\0\0<\0\0\0a\0\0\0/\0\0\0>\0\0\0", 20),
         {},
         QStringLiteral("in UTF-32 geschrieben")},
        {"UTF-32 without its mark",
         QByteArray("<\0\0\0a\0\0\0/\0\0\0>\0\0\0", 16),
         {},
         QStringLiteral("in UTF-32 geschrieben")},
        {"EBCDIC bytes", "\x4C\x6F\xA7\x94\x93\x40", {}, QStringLiteral("in EBCDIC geschrieben")},
        {"UTF-8 mark",
         "\xEF\xBB\xBF" + kopf("UTF-8") + "<a/>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>"),
         {}},
        {"UTF-16 mark",
         utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>")),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"),
         {}},
        // Refused: what the program does not decode itself, named.
        {"UTF-7", kopf("UTF-7") + "<a/>", {}, QStringLiteral(">UTF-7<")},
        {"ISO-2022-JP", kopf("ISO-2022-JP") + "<a/>", {}, QStringLiteral(">ISO-2022-JP<")},
        {"EBCDIC", kopf("IBM037") + "<a/>", {}, QStringLiteral(">IBM037<")},
        {"an unknown name", kopf("x-unbekannt") + "<a/>", {}, QStringLiteral(">x-unbekannt<")},
        // Each refusal names its real cause: UTF-16 declared over UTF-8 bytes, a declaration
        // after a blank line (whatever it names), in a file with or without its mark.
        {"UTF-16 declared over UTF-8",
         kopf("UTF-16") + "<a>K\xC3\xBChn</a>",
         {},
         QStringLiteral("nennt die Zeichenkodierung >UTF-16<, ist aber in UTF-8 geschrieben")},
        {"UTF-16 declared over Latin-1",
         kopf("UTF-16") + "<a>K\xFChn</a>",
         {},
         QStringLiteral("nennt die Zeichenkodierung >UTF-16<, ist aber nicht in UTF-16 "
                        "geschrieben")},
        {"declaration after a blank line, Latin-1",
         "\n" + kopf("ISO-8859-1") + "<a>K\xFChn</a>",
         {},
         QStringLiteral("nicht wohlgeformt (Zeile 2: XML-Deklaration nicht am Anfang der Datei)")},
        {"declaration after blanks, UTF-8",
         "  \r\n" + kopf("UTF-8") + "<a>K\xC3\xBChn</a>",
         {},
         QStringLiteral("XML-Deklaration nicht am Anfang der Datei")},
        {"declaration after a blank line, UTF-8 mark",
         "\xEF\xBB\xBF\n" + kopf("UTF-8") + "<a/>",
         {},
         QStringLiteral("XML-Deklaration nicht am Anfang der Datei")},
        {"declaration after a blank line, UTF-16 mark",
         utf16le(QStringLiteral("\n<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>")),
         {},
         QStringLiteral("XML-Deklaration nicht am Anfang der Datei")},
        // A processing instruction after white space is no declaration.
        {"a stylesheet instruction after a blank line",
         "\n<?xml-stylesheet href=\"a.xsl\"?><a/>",
         QStringLiteral("\n<?xml-stylesheet href=\"a.xsl\"?><a/>"),
         {}},
        {"UTF-16 without its mark",
         QByteArray("<\0?\0x\0m\0l\0", 10),
         {},
         QStringLiteral("UTF-16 ohne Byte-Reihenfolge-Markierung")},
        {"UTF-8 that is not",
         kopf("UTF-8") + "<a>K\xFChn</a>",
         {},
         QStringLiteral("Bytes, die kein UTF-8 sind")},
        // A mark decides, whatever the declaration names.
        {"UTF-8 mark, declared Latin-1",
         "\xEF\xBB\xBF" + kopf("ISO-8859-1") + "<a>\xC3\x9F</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>ß</a>"),
         {}},
        {"UTF-16 mark, declared UTF-7",
         utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-7\"?><a/>")),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-7\"?><a/>"),
         {}},
    };
    for (const auto& f : faelle) {
        const Dateitext t = dateiLesen(f.bytes);
        EXPECT_EQ(t.text, f.text) << f.fall;
        EXPECT_EQ(dateiText(f.bytes), f.text) << f.fall;
        if (f.fehler.isEmpty()) {
            EXPECT_TRUE(t.fehler.isEmpty()) << f.fall << ": " << t.fehler.toStdString();
        } else {
            EXPECT_TRUE(t.fehler.contains(f.fehler)) << f.fall << ": " << t.fehler.toStdString();
            EXPECT_TRUE(t.fehler.endsWith(QLatin1String("ABBRUCH !"))) << f.fall;
        }
    }
}

TEST(XhwImportEncoding, TheConverterIsHandedTheCheckedCharactersAsUtf8)
{
    const struct {
        QString text;
        QByteArray eingabe;
    } faelle[] = {
        {QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>Kühn</a>"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>K\xC3\xBChn</a>"},
        {QStringLiteral("<?xml version='1.0' encoding = 'UTF-16' standalone='yes'?><a/>"),
         "<?xml version='1.0' encoding = 'UTF-8' standalone='yes'?><a/>"},
        {QStringLiteral("<?xml version=\"1.0\"?><a>ß</a>"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\x9F</a>"},
        // No declaration: UTF-8 is what XML reads then. A processing instruction is no declaration.
        {QStringLiteral("<a>ß</a>"), "<a>\xC3\x9F</a>"},
        {QStringLiteral("<?xml-stylesheet href=\"a.xsl\"?><a/>"),
         "<?xml-stylesheet href=\"a.xsl\"?><a/>"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(konverterEingabe(f.text), f.eingabe) << f.text.toStdString();
}

// An announcement that names UTF-7 and hides a document type in UTF-7's shifted form: read as
// the ANSI code page it is a comment, decoded as UTF-7 it names a local file. Neither the step
// nor the window lets the converter read it; a Latin-1 announcement reaches the converter with
// the characters the check read.
TEST_F(XhwImport, TheConverterReadsWhatTheCheckRead)
{
    const QString geheim = schreibe("geheim.txt", "GEHEIM-4711");
    textKopierendeStilvorlage();
    const QByteArray versteckt = utf7Verschoben(
        QStringLiteral("-->\n<!DOCTYPE gp:Teilnahmemeldung [<!ENTITY x SYSTEM \"file://") + geheim +
        QStringLiteral("\">]>\n<!--"));
    const QString meldung =
        schreibe("meldung7.xml", kopf("UTF-7") + "<!-- " + versteckt +
                                     " -->\n<gp:Teilnahmemeldung xmlns:gp=\"urn:beispiel:meldung\" "
                                     "jahr=\"2024\">Sieben &x;</gp:Teilnahmemeldung>\n");
    wederSchrittNochFensterKonvertiert(meldung, "Zeichenkodierung >UTF-7<");

    const QString latin1 =
        schreibe("meldung1.xml", kopf("ISO-8859-1") +
                                     "<gp:Teilnahmemeldung xmlns:gp=\"urn:beispiel:meldung\" "
                                     "jahr=\"2024\">K\xFChn</gp:Teilnahmemeldung>\n");
    ASSERT_TRUE(XMLKONVERT(testsupport::context(), nullptr, QString::fromLatin1(kJavaBatVorgabe),
                           exchange, latin1));
    const QByteArray out = groupstest::readAll(exchange + "Import.xml");
    EXPECT_TRUE(out.contains("<Nachname>K\xC3\xBChn</Nachname>")) << out.toStdString();
    EXPECT_FALSE(out.contains("GEHEIM"));
}

} // namespace
