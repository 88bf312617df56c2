// The participant file read as XML, through the real window: CDATA sections, comments, children
// in any order, two roots, a file that is not well-formed and an entity of a DTD, each in files
// written by hand and checked against lxml (tests/examdesk/xhandwerk/scripts/teilnehmer_xml.py),
// and a file that lxml writes itself. The table is read back with Debian's dbfread.
#include "import_fixture.h"

#include "support/temp_env.h"

#include <QLabel>
#include <QPushButton>

using namespace edk;
using namespace edk::xhw;
using namespace xhwtest;

namespace
{

const QString kPeer =
    QStringLiteral(EDK_SOURCE_DIR "/tests/examdesk/xhandwerk/scripts/teilnehmer_xml.py");

// What lxml says of the file `pfad`: "wohlgeformt" or "Zeile N".
QString lxmlUrteil(const QString& pfad)
{
    QString out;
    EXPECT_EQ(testsupport::runProgram(testsupport::systemPython(), {kPeer, "pruefen", pfad}, &out),
              0)
        << out.toStdString();
    return out.trimmed();
}

// A participant of Teil 2 in one line: AVNR, then the children as written.
QByteArray pruefling(const QByteArray& avnr, const QByteArray& kinder)
{
    return "<Pruefling><Ausbildungsnummer>" + avnr + "</Ausbildungsnummer>" + kinder +
           "<Geburtsdatum>2004-01-01</Geburtsdatum></Pruefling>";
}

// A participant file of 2024SO, Teil 2: the declaration on line 1, the root on line 2, the
// examination on line 3, then one line per participant (line 4 on), and `danach` after the
// root's end.
QByteArray datei(const QList<QByteArray>& teilnehmer, const QByteArray& vorher = {},
                 const QByteArray& danach = {})
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + vorher +
                     "<Teilnehmerliste>\n"
                     "<Teilnahme jahr=\"2024\" zeitraum=\"Sommer\" zeitpunkt=\"GP/AP\">\n";
    for (const QByteArray& t : teilnehmer)
        xml += t + "\n";
    return xml + "</Teilnahme>\n</Teilnehmerliste>\n" + danach;
}

// `xml` with the root in a namespace that the prefix "p" is bound to as well, and the prefix
// "f" bound to another one.
QByteArray imNamensraum(QByteArray xml)
{
    return xml.replace("<Teilnehmerliste>",
                       "<Teilnehmerliste xmlns=\"urn:beispiel:teilnahme\" "
                       "xmlns:p=\"urn:beispiel:teilnahme\" xmlns:f=\"urn:beispiel:fremd\">");
}

} // namespace

// One table of the forms XML gives a participant file. A file that is not well-formed is refused
// whole before anything is stored, naming the line and the reason, where lxml refuses it at the
// same line; a well-formed one stores what the elements hold.
TEST_F(XhwImport, TheParticipantFileIsReadAsXml)
{
    const QByteArray carla = pruefling("AV610001", "<Nachname><![CDATA[Müller & Söhne]]></Nachname>"
                                                   "<Vorname>Carla</Vorname>");
    const struct {
        const char* name;
        QByteArray xml;
        const char* box;           // the refusal's text part; nullptr: the file is read
        int lxml;                  // lxml's line of the error; 0: any line; -1: well-formed
        const char* anzahl;        // participants the window counts
        QStringList gespeichert;   // "AVNR|NAME|PLZ|ORT" of the stored records
        const char* log = nullptr; // a line of the protocol
    } faelle[] = {
        {"CDATA", datei({carla}), nullptr, -1, "1", {"AV610001|Müller & Söhne, Carla||"}},
        {"CDATA with markup and a reference as written",
         datei({pruefling("AV610002", "<Nachname><![CDATA[A<b>&amp;]]></Nachname>"
                                      "<Vorname>Bo</Vorname>")}),
         nullptr,
         -1,
         "1",
         {"AV610002|A<b>&amp;, Bo||"}},
        {"a participant in a comment is none",
         datei({"<!-- " + pruefling("AV610003", "<Nachname>Weg</Nachname><Vorname>Ida</Vorname>") +
                    " -->",
                pruefling("AV610004", "<Nachname>Da</Nachname><Vorname>Ida</Vorname>")}),
         nullptr,
         -1,
         "1",
         {"AV610004|Da, Ida||"}},
        {"children in another order",
         datei({pruefling("AV610005", "<Vorname>Ida</Vorname><Nachname>Vorab</Nachname>"
                                      "<Ort>Nordheim</Ort><PLZ>12345</PLZ>")}),
         nullptr,
         -1,
         "1",
         {"AV610005|Vorab, Ida|12345|Nordheim"}},
        {"a comment inside a value",
         datei({pruefling("AV610006",
                          "<Nachname>Mü<!-- x -->ller</Nachname><Vorname>Ute</Vorname>")}),
         nullptr,
         -1,
         "1",
         {"AV610006|Müller, Ute||"}},
        {"two roots",
         datei({carla}, {},
               "<Teilnehmerliste>\n<Teilnahme jahr=\"2024\">\n" +
                   pruefling("AV610007", "<Nachname>Zwei</Nachname>") +
                   "\n</Teilnahme>\n</Teilnehmerliste>\n"),
         "(Zeile 7: ein zweites Wurzelelement >Teilnehmerliste<), ABBRUCH !",
         7,
         "",
         {}},
        {"end tag that does not match",
         datei({carla, pruefling("AV610008", "<Nachname>Kurz</Name>")}),
         "(Zeile 5: Start- und End-Tag passen nicht zusammen",
         5,
         "",
         {}},
        {"element not closed",
         datei({carla, "<Pruefling><Nachname>Offen</Nachname>"}),
         "nicht wohlgeformt (Zeile ",
         0,
         "",
         {}},
        {"a lone ampersand",
         datei({carla, pruefling("AV610009", "<Nachname>Meier & Co</Nachname>")}),
         "(Zeile 5: „&“ ohne gültigen Verweis im Text), ABBRUCH !",
         5,
         "",
         {}},
        {"text beside the root",
         datei({carla}, {}, "Nachtrag\n"),
         "(Zeile 7: Text außerhalb des Wurzelelements), ABBRUCH !",
         7,
         "",
         {}},
        // A control character, which XML forbids and lxml refuses, is read and held back with
        // its participant, as every import holds it back, as written or as a reference.
        {"a control character as written",
         datei(
             {carla, pruefling("AV610011", "<Nachname>Steuer\x01</Nachname><Vorname>X</Vorname>")}),
         nullptr,
         0,
         "2",
         {"AV610001|Müller & Söhne, Carla||"},
         "Steuerzeichen (Zeichen 0x01)"},
        {"a line break as a reference in a one-line field",
         datei({carla, pruefling("AV610012", "<Nachname>Zeile</Nachname><Vorname>X</Vorname>"
                                             "<Strasse>Hof 2&#13;&#10;Hinterhaus</Strasse>")}),
         nullptr,
         -1,
         "2",
         {"AV610001|Müller & Söhne, Carla||"},
         "Zeilenumbruch (Zeichen 0x0D)"},
        // A document type declaration is refused whole: its entities could name other files.
        {"a DTD with an external entity",
         datei({carla, pruefling("AV610010", "<Nachname>&xxe;</Nachname><Vorname>X</Vorname>")},
               "<!DOCTYPE Teilnehmerliste [<!ENTITY xxe SYSTEM \"file:///etc/hostname\">]>\n"),
         "die XML-Datei enthält eine Dokumenttyp-Deklaration (Zeile 2)",
         -1,
         "",
         {}},
        {"a reference no DTD declares holds its participant back",
         datei({carla, pruefling("AV610013", "<Nachname>&xxe;</Nachname><Vorname>X</Vorname>")}),
         nullptr,
         0,
         "2",
         {"AV610001|Müller & Söhne, Carla||"},
         "Verweis >&xxe;< der Datei nicht aufgelöst"},
        {"]]> in text",
         datei({carla, pruefling("AV610014", "<Nachname>A]]>B</Nachname><Vorname>X</Vorname>")}),
         "(Zeile 5: „]]>“ im Text), ABBRUCH !",
         5,
         "",
         {}},
        {"an XML declaration inside the root",
         datei({carla, "<?xml version=\"1.0\"?>" +
                           pruefling("AV610015", "<Nachname>Dekl</Nachname><Vorname>X</Vorname>")}),
         "(Zeile 5: fehlerhafte Deklaration oder Verarbeitungsanweisung), ABBRUCH !",
         5,
         "",
         {}},
        {"an XML declaration after a line break",
         "\n" + datei({carla}),
         "(Zeile 2: XML-Deklaration nicht am Anfang der Datei), ABBRUCH !",
         2,
         "",
         {}},
        {"a prefix nothing binds",
         datei({carla, pruefling("AV610016", "<p:Nachname>Frei</p:Nachname><Vorname>X</Vorname>")}),
         "(Zeile 5: Namensraum-Präfix >p< ist nicht gebunden), ABBRUCH !",
         5,
         "",
         {}},
        // Children are matched by namespace and local name, whatever prefix they are written
        // with.
        {"children with a prefix bound to the default namespace",
         imNamensraum(datei(
             {"<p:Pruefling><p:Ausbildungsnummer>AV610017</p:Ausbildungsnummer><p:Nachname>Pre"
              "</p:Nachname><p:Vorname>Fix</p:Vorname><p:PLZ>12345</p:PLZ><Ort>Nordheim</Ort>"
              "<p:Geburtsdatum>2004-01-01</p:Geburtsdatum></p:Pruefling>"})),
         nullptr,
         -1,
         "1",
         {"AV610017|Pre, Fix|12345|Nordheim"}},
        {"a child of another namespace is named, not skipped",
         imNamensraum(
             datei({carla, pruefling("AV610018", "<Nachname>Fremd</Nachname>"
                                                 "<Vorname>X</Vorname><f:Ort>Y</f:Ort>")})),
         nullptr,
         -1,
         "2",
         {"AV610001|Müller & Söhne, Carla||"},
         "Element >f:Ort< aus einem anderen Namensraum übergangen"},
        {"a blank surname",
         datei({carla, pruefling("AV610019", "<Nachname> </Nachname><Vorname>Leer</Vorname>")}),
         nullptr,
         -1,
         "2",
         {"AV610001|Müller & Söhne, Carla||"},
         "AV610019<: kein Nachname angegeben"},
        {"an empty first name",
         datei({carla, pruefling("AV610020", "<Nachname>Leervorname</Nachname><Vorname/>")}),
         nullptr,
         -1,
         "2",
         {"AV610001|Müller & Söhne, Carla||"},
         "AV610020<: kein Vorname angegeben"},
        {"a second surname",
         datei({carla, pruefling("AV610021", "<Nachname>Eins</Nachname><Vorname>X</Vorname>"
                                             "<Nachname>Zwei</Nachname>")}),
         nullptr,
         -1,
         "2",
         {"AV610001|Müller & Söhne, Carla||"},
         "Element >Nachname< mehrfach angegeben"},
        {"a participant inside a participant",
         datei({carla, pruefling("AV610022", "<Nachname>Aussen</Nachname><Vorname>X</Vorname>" +
                                                 pruefling("AV610023", "<Nachname>Innen</Nachname>"
                                                                       "<Vorname>Y</Vorname>"))}),
         nullptr,
         -1,
         "2",
         {"AV610001|Müller & Söhne, Carla||"},
         "Element >Pruefling< innerhalb eines Prüflings"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        neuerBestand();
        const QString pfad = schreibe(QStringLiteral("form.xml"), f.xml);
        // The independent reader's verdict agrees: well-formed, or refused at the same line.
        const QString lxml = lxmlUrteil(pfad);
        if (f.lxml < 0)
            EXPECT_EQ(lxml, "wohlgeformt");
        else if (f.lxml == 0)
            EXPECT_TRUE(lxml.startsWith("Zeile ")) << lxml.toStdString();
        else
            EXPECT_EQ(lxml, QStringLiteral("Zeile %1").arg(f.lxml));
        BUE_IN_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(pfad);
        EXPECT_EQ(w.form().TXT101->text(), QString::fromLatin1(f.anzahl));
        if (f.box) {
            // What lxml refuses is named as not well-formed; a DTD is refused for what it is.
            EXPECT_EQ(ui->shown("Fehler", QStringLiteral("die XML-Datei ist nicht wohlgeformt ")),
                      f.lxml >= 0)
                << ui->log().join('\n').toStdString();
            EXPECT_TRUE(ui->shown("Fehler", QString::fromUtf8(f.box)))
                << ui->log().join('\n').toStdString();
            EXPECT_FALSE(w.form().PSHOK->isEnabled());
            EXPECT_FALSE(ui->shown("BUE-Datei-Hinweis"));
        } else {
            // A case that cannot start fails alone; the table goes on.
            EXPECT_TRUE(w.form().PSHOK->isEnabled()) << ui->log().join('\n').toStdString();
            if (!w.form().PSHOK->isEnabled())
                continue;
            w.PSHOK();
        }
        QStringList gespeichert;
        for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF")) {
            const QJsonObject r = v.toObject();
            gespeichert << QStringList{r.value("AVNR").toString(), r.value("NAME").toString(),
                                       r.value("PLZ").toString(), r.value("ORT").toString()}
                               .join('|');
        }
        EXPECT_EQ(gespeichert, f.gespeichert);
        if (f.log) {
            const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
            EXPECT_TRUE(log.contains(QString::fromUtf8(f.log))) << log.toStdString();
        }
    }
}

// A participant file that lxml writes (CDATA, a participant commented out, children in another
// order, escaped text) is stored as lxml wrote its values.
TEST_F(XhwImport, AFileWrittenByLxmlIsStoredAsWritten)
{
    stored({});
    const QString pfad = exchange + QStringLiteral("lxml.xml");
    QString out;
    ASSERT_EQ(
        testsupport::runProgram(testsupport::systemPython(), {kPeer, "schreiben", pfad}, &out), 0)
        << out.toStdString();
    BUE_IN_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.PSHDATEI(pfad);
    EXPECT_EQ(w.form().TXT101->text(), "3");
    ASSERT_TRUE(w.form().PSHOK->isEnabled()) << ui->log().join('\n').toStdString();
    w.PSHOK();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 3);
    EXPECT_EQ(byAvnr(recs, "AV620001").value("NAME").toString(),
              QStringLiteral("Müller & Söhne, Carla"));
    EXPECT_TRUE(byAvnr(recs, "AV620002").isEmpty());
    const QJsonObject ida = byAvnr(recs, "AV620003");
    EXPECT_EQ(ida.value("NAME").toString(), "Vorab, Ida");
    EXPECT_EQ(ida.value("PLZ").toString(), "12345");
    EXPECT_EQ(ida.value("ORT").toString(), "Nordheim");
    EXPECT_EQ(byAvnr(recs, "AV620004").value("NAME").toString(), "Ecke <&> Kante, Jo");
    EXPECT_EQ(byAvnr(recs, "AV620004").value("PNR_G").toString(), "G03");
    EXPECT_TRUE(ui->shown("FERTIG !", "3 Datensätze gelesen"));
}

// A well-formed file with a second examination element: its participants are not left out
// without a word, the file is refused before anything is stored.
TEST_F(XhwImport, ASecondExaminationInTheFileIsRefusedNotLeftOut)
{
    stored({});
    QByteArray xml =
        datei({pruefling("AV630001", "<Nachname>Erst</Nachname><Vorname>Ida</Vorname>")});
    xml.replace("</Teilnehmerliste>",
                "<Teilnahme jahr=\"2024\" zeitraum=\"Sommer\" zeitpunkt=\"T1/ZP\">" +
                    pruefling("AV630002", "<Nachname>Zweit</Nachname><Vorname>Ida</Vorname>") +
                    "</Teilnahme>\n</Teilnehmerliste>");
    const QString pfad = schreibe(QStringLiteral("zwei.xml"), xml);
    EXPECT_EQ(lxmlUrteil(pfad), "wohlgeformt");
    BUE_IN_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.PSHDATEI(pfad);
    EXPECT_TRUE(ui->shown("Fehler", "die XML-Datei enthält mehr als eine Prüfungsdurchführung"))
        << ui->log().join('\n').toStdString();
    EXPECT_FALSE(w.form().PSHOK->isEnabled());
    EXPECT_EQ(w.form().TXT101->text(), "");
    EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF").size(), 0);
}

// A participant element in another namespace than its examination (no namespace under a default
// one, or a foreign prefix with the same local names) is not dropped without a word: it is held
// back and named in the log with its line, and the others are stored.
TEST_F(XhwImport, AParticipantInAnotherNamespaceIsNamedNotDropped)
{
    stored({});
    const QByteArray fremd = "<f:Pruefling><f:Ausbildungsnummer>AV640003</f:Ausbildungsnummer>"
                             "<f:Nachname>Fremd</f:Nachname><f:Vorname>Fe</f:Vorname>"
                             "<f:Geburtsdatum>2004-01-01</f:Geburtsdatum></f:Pruefling>";
    const QByteArray xml = imNamensraum(
        datei({pruefling("AV640001", "<Nachname>Eigen</Nachname><Vorname>Eva</Vorname>"),
               pruefling("AV640002", "<Nachname>Ohne</Nachname><Vorname>Olaf</Vorname>")
                   .replace("<Pruefling>", "<Pruefling xmlns=\"\">"),
               fremd}));
    const QString pfad = schreibe(QStringLiteral("namensraum.xml"), xml);
    EXPECT_EQ(lxmlUrteil(pfad), "wohlgeformt");
    BUE_IN_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.PSHDATEI(pfad);
    ASSERT_TRUE(w.form().PSHOK->isEnabled()) << ui->log().join('\n').toStdString();
    w.PSHOK();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 1);
    EXPECT_EQ(byAvnr(recs, "AV640001").value("NAME").toString(), "Eigen, Eva");
    const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
    for (const char* erwartet :
         {"AV640002<: Element >Pruefling< aus einem anderen Namensraum (Zeile 5) nicht eingelesen",
          "AV640003<: Element >f:Pruefling< aus einem anderen Namensraum (Zeile 6) nicht "
          "eingelesen"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(erwartet))) << erwartet << "\n"
                                                                 << log.toStdString();
}
