// A participant file is read as it declares, through the real window: files written by lxml and
// Python's codecs (tests/examdesk/xhandwerk/scripts/teilnehmer_xml.py), each with a good
// participant "Gut, Ida" beside "Müller, Jörg" of Köln. A declaration that does not fit the bytes,
// an encoding the program does not read and a value that is not what it shows are refused and
// named in the box and the protocol; nothing is stored garbled. The table is read back with
// Debian's dbfread.
#include "import_fixture.h"
#include "support/temp_env.h"

#include <QPushButton>

using namespace edk;
using namespace edk::xhw;
using namespace xhwtest;

namespace
{

const QString kPeer =
    QStringLiteral(EDK_SOURCE_DIR "/tests/examdesk/xhandwerk/scripts/teilnehmer_xml.py");

} // namespace

TEST_F(XhwImport, AFileIsReadAsItDeclaresOrRefusedWithTheCauseNamed)
{
    const struct {
        const char* fall;
        const char* refusal;              // part of the box "Fehler" that refuses the file
        QStringList namen;                // NAME of each record stored
        std::vector<const char*> befunde; // parts of the protocol's lines of held-back rows
    } faelle[] = {
        {"latin1", nullptr, {"Gut, Ida", "Müller, Jörg"}, {}},
        {"ohne_kodierung", nullptr, {"Gut, Ida", "Müller, Jörg"}, {}},
        {"latin1_ueber_utf8",
         "die XML-Datei nennt die Zeichenkodierung >ISO-8859-1<, enthält aber UTF-8-Zeichen: als "
         "ISO-8859-1 gelesen >MÃ¼ller<, als UTF-8 gelesen >Müller<",
         {},
         {}},
        {"leere_kodierung", "nennt die Zeichenkodierung nicht in gültiger Form", {}, {}},
        {"ohne_kodierung_latin1",
         "nennt keine Zeichenkodierung und ist damit als UTF-8 zu lesen, enthält aber Bytes, die "
         "kein UTF-8 sind",
         {},
         {}},
        // Each refusal names its real cause; a file without a declaration is UTF-8.
        {"ohne_deklaration", nullptr, {"Gut, Ida", "Müller, Jörg"}, {}},
        {"deklaration_nach_leerzeile",
         "die XML-Datei ist nicht wohlgeformt (Zeile 2: XML-Deklaration nicht am Anfang der "
         "Datei), ABBRUCH !",
         {},
         {}},
        {"utf16_ueber_utf8",
         "die XML-Datei nennt die Zeichenkodierung >UTF-16<, ist aber in UTF-8 geschrieben",
         {},
         {}},
        // Half of a surrogate pair is named, never stored as "?".
        {"utf16_halbes_paar",
         nullptr,
         {"Gut, Ida"},
         {"Unlesbares Zeichen (kein Zeichen der Dateikodierung) >K[U+FFFD]ln<"}},
        {"utf32", "die XML-Datei ist in UTF-32 geschrieben", {}, {}},
        {"utf32_ohne_marke", "die XML-Datei ist in UTF-32 geschrieben", {}, {}},
        {"ebcdic", "die XML-Datei ist in EBCDIC geschrieben", {}, {}},
        // Letters written decomposed arrive composed, as they show.
        {"zerlegt", nullptr, {"Gut, Ida", "Müller, Jörg"}, {}},
        // Foreign content of a name holds its participant back.
        {"xinclude",
         nullptr,
         {"Gut, Ida"},
         {"Element >xi:include< in >Nachname< ist kein Teil des Werts"}},
        {"fremdes_element", nullptr, {"Gut, Ida"}, {"Element >f:x< in >Nachname< ist kein Teil"}},
        // Letters the table's code page lacks are named by their code points in the protocol.
        {"tuerkisch",
         nullptr,
         {"Gut, Ida"},
         {"Zeichen >[U+015E]< nicht im Zeichensatz der Tabelle >Y[U+0131]lmaz, [U+015E]ahin<",
          "Zeichen >[U+0130]< nicht im Zeichensatz der Tabelle >[U+0130]zmir<"}},
        // A letter among the digits of a date makes no date.
        {"datum_mit_buchstabe",
         nullptr,
         {"Gut, Ida"},
         {"Geburtsdatum >2004-05-1O< ist kein gültiges Datum"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        neuerBestand();
        const QString datei = exchange + QString::fromLatin1(f.fall) + QStringLiteral(".xml");
        QString aus;
        ASSERT_EQ(testsupport::runProgram(testsupport::systemPython(),
                                          {kPeer, "fall", datei, QString::fromLatin1(f.fall)},
                                          &aus),
                  0)
            << aus.toStdString();
        BUE_IN_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(datei);
        if (f.refusal) {
            EXPECT_TRUE(ui->shown("Fehler", QString::fromUtf8(f.refusal)))
                << ui->log().join('\n').toStdString();
            EXPECT_FALSE(w.form().PSHOK->isEnabled());
            EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF").size(), 0);
            continue;
        }
        ASSERT_TRUE(w.form().PSHOK->isEnabled()) << ui->log().join('\n').toStdString();
        w.PSHOK();
        QStringList namen;
        for (const QJsonValue& r : dbfread(dp + "PRUEFUNG.DBF"))
            namen << r.toObject().value("NAME").toString().trimmed();
        namen.sort();
        EXPECT_EQ(namen, f.namen);
        const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
        EXPECT_FALSE(log.contains(QLatin1String("Y?lmaz"))) << log.toStdString();
        for (const char* b : f.befunde) {
            EXPECT_TRUE(log.contains(QString::fromUtf8(b))) << b << "\n" << log.toStdString();
            EXPECT_TRUE(ui->shown("FERTIG !", "1 Datensatz wurde nicht übernommen"))
                << ui->log().join('\n').toStdString();
        }
    }
}

// A converter that fails names why in the window's box: the line of its error output that names
// the fault (an entity the announcement uses but never declares), or the folder beside the input
// that takes no result (here a folder of the result's name stands in its place, which no rights
// of the test's user can write over).
TEST_F(XhwImport, AConverterFailureNamesItsCause)
{
    textKopierendeStilvorlage();
    const struct {
        const char* fall;
        QByteArray meldung;
        bool besetzt; // a folder "Import.xml" stands where the result would go
        const char* grund;
    } faelle[] = {
        {"undefined entity",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gp:Teilnahmemeldung "
         "xmlns:gp=\"urn:beispiel:meldung\" jahr=\"2024\">&x;</gp:Teilnahmemeldung>\n",
         false, "Entity 'x' not defined"},
        {"a folder in the result's place",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gp:Teilnahmemeldung "
         "xmlns:gp=\"urn:beispiel:meldung\" jahr=\"2024\">Kühn</gp:Teilnahmemeldung>\n",
         true, "Import.xml< kann nicht angelegt werden"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        ui->boxes.clear();
        const QString meldung = schreibe("meldung.xml", f.meldung);
        if (f.besetzt) {
            ASSERT_TRUE(QDir().mkpath(exchange + "Import.xml"));
        }
        BUE_IN_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(meldung);
        QDir(exchange + "Import.xml").removeRecursively();
        EXPECT_TRUE(ui->shown("Fehler", QStringLiteral("die XML-Datei konnte nicht konvertiert "
                                                       "werden (")))
            << ui->log().join('\n').toStdString();
        EXPECT_TRUE(ui->shown("Fehler", QString::fromUtf8(f.grund)))
            << ui->log().join('\n').toStdString();
        EXPECT_FALSE(QFileInfo(exchange + "Import.xml").isFile());
        EXPECT_FALSE(w.form().PSHOK->isEnabled());
    }
}
