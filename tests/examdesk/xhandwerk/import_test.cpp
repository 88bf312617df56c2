// The xHandwerk participant import: the file check and its scanners' period and numbering rules,
// the outside XSLT step with xsltproc, and whole runs into a real candidate table read back with
// Debian's dbfread; lock and append refusals through the in-memory engine.
#include "import_fixture.h"

#include "common/tables/tables_fake_engine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace edk;
using namespace edk::xhw;
using namespace xhwtest;

namespace
{

TEST(XhwImportFile, DeclarationFormAndExaminationTag)
{
    bool utf8 = false;
    EXPECT_TRUE(xmlKopfOk(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>"), utf8));
    EXPECT_TRUE(utf8);
    EXPECT_TRUE(xmlKopfOk(QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?>"), utf8));
    EXPECT_FALSE(utf8);
    // Without an encoding the declaration is whole: the file is UTF-8 by the XML rules.
    EXPECT_TRUE(xmlKopfOk(QStringLiteral("<?xml version=\"1.0\"?><a/>"), utf8));
    EXPECT_TRUE(utf8);
    // Without a declaration the file is UTF-8 by the XML rules: nothing to refuse.
    utf8 = false;
    EXPECT_TRUE(xmlKopfOk(QStringLiteral("<a/>"), utf8));
    EXPECT_TRUE(utf8);
    EXPECT_FALSE(xmlKopfOk(QStringLiteral("<?xml encoding=\"UTF-8\"?><a/>"), utf8));

    EXPECT_EQ(dateiform(QStringLiteral("<Teilnahme x=\"1\"></Teilnahme>")), Dateiform::Teilnahme);
    EXPECT_EQ(dateiform(QStringLiteral("<gp:Teilnahmemeldung xmlns:gp=\"urn:m\">"
                                       "</gp:Teilnahmemeldung>")),
              Dateiform::Meldung);
    // A prefix that nothing binds is not well-formed XML: neither form.
    EXPECT_EQ(dateiform(QStringLiteral("<gp:Teilnahmemeldung></gp:Teilnahmemeldung>")),
              Dateiform::Keine);
    // An announcement root with participant elements inside is a participant file.
    EXPECT_EQ(dateiform(QStringLiteral("<gp:Teilnahmemeldung xmlns:gp=\"urn:m\"><Teilnahme>"
                                       "</Teilnahme></gp:Teilnahmemeldung>")),
              Dateiform::Teilnahme);
    EXPECT_EQ(dateiform(QStringLiteral("<x/>")), Dateiform::Keine);
    // Only a real element counts: not one in a comment, not a longer name.
    EXPECT_EQ(dateiform(QStringLiteral("<x><!-- <Teilnahme></Teilnahme> --><Teilnahmen/></x>")),
              Dateiform::Keine);
    EXPECT_EQ(dateiform(QStringLiteral("<x><Teilnahme/><y><Teilnahme/></y></x>")),
              Dateiform::MehrereTeilnahmen);
    EXPECT_EQ(dateiform(QStringLiteral("<Teilnahme></Teilnahme><Teilnahme></Teilnahme>")),
              Dateiform::Keine); // two roots: not well-formed

    // UTF-8 decoded when the declaration names it, else read as Windows-1252.
    EXPECT_EQ(dateiText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>K\xC3\xBChn"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>Kühn"));
    EXPECT_EQ(dateiText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>K\xFChn"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>Kühn"));

    const Durchfuehrung d = DURCHFUEHRUNG(dateiText(utf8File("teilnahme.xml")));
    EXPECT_EQ(d.zeitraum, "2024SO");
    EXPECT_EQ(d.teil, "2");
    EXPECT_EQ(d.prefix, "G");
    EXPECT_EQ(d.berufGefunden, QStringLiteral("Energie- und Gebäudetechnik"));
    ASSERT_EQ(d.pruefling.size(), 6);
    EXPECT_EQ(d.pruefling[0].avnr, "AV100001");
    EXPECT_EQ(d.pruefling[5].name(), QStringLiteral("Früher, Fred"));

    const Durchfuehrung t1 = DURCHFUEHRUNG(QStringLiteral(
        "<Teilnahme zeitraum=\"Winter\" zeitpunkt=\"T1/ZP\" referenz=\"x/BGBLI/2008/1413/2/\">"
        "<Pruefling></Pruefling></Teilnahme>"));
    EXPECT_EQ(t1.zeitraum, ""); // no year: no period
    EXPECT_EQ(t1.teil, "1");
    EXPECT_EQ(t1.prefix, "T");
    EXPECT_EQ(t1.berufGefunden, "Automatisierungstechnik");
    EXPECT_EQ(berufAusReferenz("x/BGBLI/2008/1413/3/y"),
              "Informations- und Telekommunikationstechnik");
    EXPECT_EQ(berufAusReferenz("x/BGBLI/2008/1413/4/"), "");
}

TEST(XhwImportFile, NumberingRules)
{
    // A start 9 below 99999 with 20 participants: the check lowers it by the count, an edit sets
    // it to 99999 minus the count.
    EXPECT_EQ(nummerStart(99990, 20, true), 99970);
    EXPECT_EQ(nummerStart(99990, 20, false), 99979);
    EXPECT_EQ(nummerStart(1, 20, true), 1);
    EXPECT_EQ(nummerStellen(1, 150), 3);
    EXPECT_EQ(nummerStellen(1, 50), 2);
    EXPECT_EQ(nummerStellen(99970, 20), 5);
    // The digits of the highest number, start + count - 1: 9,999 participants from 1 need four.
    EXPECT_EQ(nummerStellen(1, 9999), 4);
    EXPECT_EQ(nummerStellen(1, 10000), 5);
    Nummerierung n;
    n.prefix = QStringLiteral("G");
    n.stellen = 2;
    EXPECT_EQ(nummerLaenge(n, 9999), 5);
    EXPECT_EQ(nummerLaenge(n, 10000), 6);
    n.stellen = 7;
    EXPECT_EQ(nummerLaenge(n, 10), 8);
}

TEST_F(XhwImport, RunStoresNewKnownAndSkippedParticipants)
{
    stored({{{"AVNR", "AV1000011"}, {"NAME", "Anders, Ute"}}, // begins with AV100001
            {{"AVNR", "AV200003"}, {"NAME", "Bekannt, Ben"}, {"JAHR_G", "2024SO"}},
            {{"AVNR", "AV300006"}, {"NAME", "Früher, Fred"}, {"JAHR", "2023WI"}, {"PNR", "11"}}});
    candidatestest::FakeCandidateServices dienste;
    BUE_IN_WND w(testsupport::context(), nullptr, &dienste);
    ASSERT_TRUE(w.SETUP());
    w.PSHDATEI(copy("teilnahme.xml"));
    auto& f = w.form();
    EXPECT_EQ(f.TXT105->text(), "2024SO");
    EXPECT_EQ(f.TXT108->text(), "2");
    EXPECT_EQ(f.TXT101->text(), "6");
    EXPECT_EQ(f.SLE5->text(), "G");
    EXPECT_TRUE(f.PSHOK->isEnabled());
    EXPECT_TRUE(ui->shown("BUE-Datei-Hinweis"));
    EXPECT_FALSE(ui->shown("Beruf"));

    ui->replies.push_back(ui::Reply::No);  // overwrite the known candidate of this period? No
    ui->replies.push_back(ui::Reply::Yes); // the one stored for another period? Yes
    w.PSHOK();
    EXPECT_TRUE(ui->shown("Anfrage", "Ein Prüfling >Bekannt, Ben< mit Ausbildungsvertragsnummer "
                                     ">AV200003< ist bereits 1 mal "));
    // A candidate stored for another period is overwritten only after the question too.
    EXPECT_TRUE(ui->shown("Anfrage", QStringLiteral("Ein Prüfling >Früher, Fred< mit "
                                                    "Ausbildungsvertragsnummer >AV300006< ist "
                                                    "bereits 1 mal vorhanden (gespeicherter "
                                                    "Zeitraum Teil 1 >2023WI<, Teil 2 ><)!")))
        << ui->log().join('\n').toStdString();
    EXPECT_EQ(f.TXT102->text(), "2");
    EXPECT_EQ(f.TXT103->text(), "3");
    EXPECT_EQ(f.TXT104->text(), "1");
    EXPECT_TRUE(ui->shown("FERTIG !", "6 Datensätze gelesen, lesen Sie das Protokoll !"));
    EXPECT_EQ(f.TXT101->text(), "6"); // the run's scan ends with the count it found
    EXPECT_TRUE(ui->shown("Wiederholungsprüfung", "Es wurden 1 Wiederholer-Datensätze erkannt."));
    ASSERT_EQ(dienste.calls.size(), 1u);
    EXPECT_EQ(dienste.calls[0].mode, 2);
    EXPECT_EQ(dienste.calls[0].repetition, "2");
    EXPECT_TRUE(f.PSHPROT->isEnabled());
    EXPECT_FALSE(f.PSHOK->isEnabled());

    // A new file: none of the last run's counts stays beside it.
    ui->paths.push_back(copy("teilnahme.xml"));
    f.PSHDATEI->click();
    EXPECT_EQ(f.TXT101->text(), "6");
    for (const QLabel* zahl : {f.TXT102, f.TXT103, f.TXT104})
        EXPECT_EQ(zahl->text(), "") << zahl->objectName().toStdString();

    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 6); // three stored, three new
    // The repeat dialog was opened for the repeater's record.
    const int wiederholerSatz = dienste.calls[0].recno.toInt();
    ASSERT_TRUE(wiederholerSatz >= 1 && wiederholerSatz <= 6);
    EXPECT_EQ(recs[wiederholerSatz - 1].toObject().value("AVNR").toString().trimmed(), "AV100002");
    const QJsonObject p1 = byAvnr(recs, "AV100001");
    EXPECT_EQ(p1.value("NAME").toString(), QStringLiteral("Kühn, Jörg"));
    EXPECT_EQ(p1.value("ANREDE").toString(), "Herr");
    EXPECT_EQ(p1.value("GEBDATUM").toString(), "2004-03-17");
    EXPECT_EQ(p1.value("STRASSE").toString(), "Lindenweg 3");
    EXPECT_EQ(p1.value("PLZ").toString(), "12345");
    EXPECT_EQ(p1.value("FIRMA").toString(), "Beispiel & Sohn Elektro");
    EXPECT_EQ(p1.value("FSTRASSE").toString(), "Hafenstr. 12a");
    EXPECT_EQ(p1.value("FPLZ").toString(), "12346");
    EXPECT_EQ(p1.value("FORT").toString(), QStringLiteral("Südhafen"));
    EXPECT_EQ(p1.value("PNR_G").toString(), "G01");
    EXPECT_EQ(p1.value("PNR").toString(), "G01");
    EXPECT_EQ(p1.value("JAHR_G").toString(), "2024SO");
    EXPECT_EQ(p1.value("PERSNR").toString(), "XAV100001_000");
    EXPECT_EQ(p1.value("VRECNO").toInt(), 0);
    EXPECT_TRUE(p1.value("TINDEX").toString().startsWith("20240502_101530_000001_00"));
    EXPECT_EQ(p1.value("BERUF").toString(), "1");
    EXPECT_EQ(p1.value("VERSION").toString(), "VO2021");

    const QJsonObject p2 = byAvnr(recs, "AV100002");
    EXPECT_EQ(p2.value("NAME").toString(), "Brandenburger-Oberhausen, Eva");
    EXPECT_EQ(p2.value("ANREDE").toString(), "Frau");
    // Placed before the street: found by its name, and never the firm's.
    EXPECT_EQ(p2.value("PLZ").toString(), "54321");
    EXPECT_EQ(p2.value("ORT").toString(), "Westheim");
    EXPECT_EQ(p2.value("PP100").toString(), "12,5");
    EXPECT_EQ(p2.value("PP").toString(), "3,75");
    const QString xhw = p2.value("XHW_G").toString();
    EXPECT_EQ(xhw.mid(42, 21), " 55,50  55,50  55,50 ");
    EXPECT_EQ(xhw.left(21), "  0,00   0,00   0,00 ");
    EXPECT_EQ(xhw.mid(63, 21), "  0,00   0,00   0,00 "); // 1000 does not fit: not stored
    EXPECT_EQ(p2.value("WH").toString(), "21");
    EXPECT_EQ(p2.value("JAHR_G").toString(), "2023WI"); // from the earlier Ablegung
    EXPECT_EQ(p2.value("PNR_G").toString(), "7001");

    const QJsonObject p3 = byAvnr(recs, "AV200003");
    EXPECT_EQ(p3.value("NAME").toString(), "Bekannt, Ben"); // skipped: untouched
    EXPECT_EQ(p3.value("VERSION").toString(), "");

    const QJsonObject p5 = byAvnr(recs, "AV100005");
    EXPECT_EQ(p5.value("G1_G").toString(), QString(63, ' ') + "F  36   0,0036");
    EXPECT_EQ(p5.value("G4_G").toString(), "F" + QString(70, ' ') + "0,00x 0,000");
    EXPECT_EQ(p5.value("PNR_G").toString(), "G05");

    const QJsonObject p6 = byAvnr(recs, "AV300006");
    EXPECT_EQ(p6.value("JAHR").toString(), "2023WI"); // kept
    EXPECT_EQ(p6.value("JAHR_G").toString(), "2024SO");
    EXPECT_EQ(p6.value("PNR").toString(), "11"); // a filled number is never replaced
    EXPECT_EQ(p6.value("PNR_G").toString(), "G06");

    // The index files were rebuilt after the run: an independent reader finds every number.
    QString keys;
    ASSERT_EQ(
        testsupport::runProgram(
            "perl",
            {QStringLiteral(EDK_SOURCE_DIR "/tests/common/tables/scripts/tables_index_dump.pl"),
             dp + "INAVNR.CDX", "C", "INAVNR"},
            &keys),
        0)
        << keys.toStdString();
    QStringList avnrs;
    for (const QString& line : keys.split('\n', Qt::SkipEmptyParts))
        avnrs << line.section('\t', 0, 0).trimmed();
    EXPECT_EQ(avnrs, QStringList({"AV100001", "AV1000011", "AV100002", "AV100005", "AV200003",
                                  "AV300006"}));

    const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
    EXPECT_TRUE(log.startsWith("Protokoll zum xHandwerk-Import\r\n02.05.2024 Zeit:10:15:30\r\n"));
    for (const char* line :
         {"ungültige AVNR >AV12<. Import übersprungen.",
          "Die Prüflingsdaten sind möglicherweise bereits mit anderer AVNR >AV099002< importiert "
          "worden, bitte prüfen !",
          "4 Ablegungen im Import-Datensatz 2 gefunden.",
          " 12,50 (  3,75) Punkte aus T1 übernommen.",
          "Die Punkte >1000< aus T2 liegen nicht zwischen 0 und 100",
          "Wiederholungs-Zahl -1 >1< ist ungleich der im Datensatz gespeicherten Wiederholungen "
          ">0<",
          "AVNummer AV200003 ist bereits 1 mal im Datenbestand, mit korrespondierendem Zeitraum, "
          "vorhanden. (Dialog) Import wird übersprungen.",
          "-Wiso befreit- Merker eingetragen.",
          "Wiederholer-Datensatz von Prüfling AV100002 - Brandenburger-Oberhausen, Eva wurde "
          "gespeichert.",
          "Ende ! Daten von 6 Prüfling/en gelesen, davon 6 Prüfling/e ausgewertet.\r\n2 Datensätze "
          "übersprungen.\r\n1 Datensätze überschrieben.\r\n3 Datensätze neu erzeugt."})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
}

// Earlier pieces whose points are no number from 0 to 100 are refused whole: read as a number,
// "1a2,5" would count as 1 and "5x5.5" as 5.
TEST_F(XhwImport, PiecePointsWithLettersAreRefusedAndNamed)
{
    stored({});
    QByteArray xml = utf8File("teilnahme.xml");
    ASSERT_TRUE(xml.contains(">12,5</Uebernahme>") && xml.contains(">55.5</Uebernahme>"));
    xml.replace(">12,5</Uebernahme>", ">1a2,5</Uebernahme>");
    xml.replace(">55.5</Uebernahme>", ">5x5.5</Uebernahme>");
    const QString datei = exchange + QStringLiteral("buchstaben.xml");
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();
    candidatestest::FakeCandidateServices dienste;
    BUE_IN_WND w(testsupport::context(), nullptr, &dienste);
    ASSERT_TRUE(w.SETUP());
    w.PSHDATEI(datei);
    ASSERT_TRUE(w.form().PSHOK->isEnabled());
    w.PSHOK();

    const QJsonObject p2 = byAvnr(dbfread(dp + "PRUEFUNG.DBF"), "AV100002");
    ASSERT_FALSE(p2.isEmpty());
    EXPECT_EQ(p2.value("PP100").toString(), "");
    EXPECT_EQ(p2.value("PP").toString(), "");
    const QString xhw = p2.value("XHW_G").toString();
    EXPECT_EQ(xhw.mid(42, 21), "  0,00   0,00   0,00 "); // slot 3 keeps its start value
    EXPECT_EQ(xhw.mid(84), " 70,00  70,00  70,00");      // slot 5 is a number: taken
    const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
    for (const char* zeile :
         {"Die Punkte >1a2,5< aus T1 liegen nicht zwischen 0 und 100 und werden "
          "nicht übernommen.",
          "Die Punkte >5x5.5< aus T2 liegen nicht zwischen 0 und 100 und werden "
          "nicht übernommen."})
        EXPECT_TRUE(log.contains(QString::fromUtf8(zeile))) << zeile;
}

// A name the file holds in UTF-8 with a letter the candidate table's code page has no place for is
// held back with the letter named, in the file's UTF-8 and in a file declared ISO-8859-1 that
// carries it as a character reference; no record is stored with a replacement character.
TEST_F(XhwImport, ANameTheTableCannotHoldIsHeldBackWithTheLetterNamed)
{
    struct Fall {
        const char* kodierung;
        QByteArray nachname;
    } faelle[] = {
        {"utf-8", QByteArray("\xC5\x81ukasz")},
        {"ISO-8859-1", QByteArray("&#321;ukasz")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.kodierung);
        neuerBestand();
        QByteArray xml = utf8File("teilnahme.xml");
        ASSERT_TRUE(xml.contains("<Nachname>K\xC3\xBChn</Nachname>"));
        xml.replace("<Nachname>K\xC3\xBChn</Nachname>", "<Nachname>" + f.nachname + "</Nachname>");
        if (QByteArray(f.kodierung) != "utf-8") {
            xml.replace("encoding=\"utf-8\"", QByteArray("encoding=\"") + f.kodierung + '"');
            xml = QString::fromUtf8(xml).toLatin1();
        }
        candidatestest::FakeCandidateServices dienste;
        BUE_IN_WND w(testsupport::context(), nullptr, &dienste);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(schreibe(QStringLiteral("zeichen.xml"), xml));
        ASSERT_TRUE(w.form().PSHOK->isEnabled()) << ui->log().join('\n').toStdString();
        ui->replies.assign(20, ui::Reply::No);
        w.PSHOK();

        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        EXPECT_TRUE(byAvnr(recs, "AV100001").isEmpty());
        EXPECT_FALSE(byAvnr(recs, "AV100002").isEmpty()); // the others are stored
        for (const QJsonValue& v : recs)
            EXPECT_FALSE(v.toObject().value("NAME").toString().contains("ukasz"));
        const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
        EXPECT_TRUE(log.contains(QStringLiteral("Prüfling mit AVNR >AV100001<")))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("nicht im Zeichensatz der Tabelle")))
            << log.toStdString();
    }
}

TEST_F(XhwImport, CancelAnswerEndsTheLoopAndKeepsTheRecord)
{
    stored({{{"AVNR", "AV100001"}, {"NAME", "Alt, Ada"}, {"JAHR_G", "2024SO"}}});
    BUE_IN_WND w(testsupport::context(), nullptr);
    w.SETUP();
    w.PSHDATEI(copy("teilnahme.xml"));
    ui->replies.push_back(ui::Reply::Cancel);
    w.PSHOK();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 1);
    EXPECT_EQ(recs[0].toObject().value("NAME").toString(), "Alt, Ada");
    const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
    EXPECT_TRUE(log.contains(QString::fromUtf8("Import wird abgebrochen.")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("davon 0 Prüfling/e ausgewertet.")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("Vorgang vom Benutzer abgebrochen!")));
    EXPECT_FALSE(w.abbruch().requested());
}

TEST_F(XhwImport, ClosedRecordIsNotChosenWhileAnotherIsOpen)
{
    stored({{{"AVNR", "AV100001"}, {"NAME", "Erst, Ada"}, {"JAHR_G", "2024SO"}},
            {{"AVNR", "AV100001"}, {"NAME", "Zweit, Ada"}, {"JAHR_G", "2024WI"}}});
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        db->goTo(1);
        EXPECT_TRUE(db->putLog("ZU1", true));
        EXPECT_TRUE(db->putLog("ZU2", true));
        EXPECT_TRUE(db->close());
    }
    BUE_IN_WND w(testsupport::context(), nullptr);
    w.SETUP();
    w.PSHDATEI(copy("teilnahme.xml"));
    ui->replies = {ui::Reply::Yes}; // overwrite the stored values of the open record
    w.PSHOK();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    // The closed first record keeps its data; the open one receives the participant.
    EXPECT_EQ(recs[0].toObject().value("NAME").toString(), "Erst, Ada");
    EXPECT_EQ(recs[1].toObject().value("NAME").toString(), QStringLiteral("Kühn, Jörg"));
}

// A record closed for the file's part (here Teil 2) is never written, also when it is the only
// record of the AVNR: the participant is passed over without a question.
TEST_F(XhwImport, ARecordClosedForTheFilesPartIsNeverWritten)
{
    stored({{{"AVNR", "AV100001"}, {"NAME", "Erst, Ada"}, {"JAHR_G", "2024SO"}}});
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        db->goTo(1);
        EXPECT_TRUE(db->putLog("ZU2", true));
        EXPECT_TRUE(db->close());
    }
    BUE_IN_WND w(testsupport::context(), nullptr);
    w.SETUP();
    w.PSHDATEI(copy("teilnahme.xml"));
    ui->boxes.clear();
    w.PSHOK();
    EXPECT_FALSE(ui->shown("Anfrage"));
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    EXPECT_EQ(recs[0].toObject().value("NAME").toString(), "Erst, Ada");
    const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
    EXPECT_TRUE(log.contains("Alle Datensätze dieses Prüflings sind für Teil 2 abgeschlossen. "
                             "Import wird übersprungen."))
        << log.toStdString();
}

TEST_F(XhwImport, XsltStepConvertsAnnouncementFiles)
{
    const QString xsl = programm + "karno.xsl";
    QFile::copy(kFix + "karno.xsl", xsl);
    // File names with a blank, %, & and a leading "-" stay one argument each.
    for (const QString& name : {QStringLiteral("Meldung 1.xml"), QStringLiteral("-m%1&x.xml")}) {
        QFile::remove(exchange + name);
        ASSERT_TRUE(QFile::copy(kFix + "meldung.xml", exchange + name));
        QFile stale(exchange + "Import.xml");
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();
        ASSERT_TRUE(XMLKONVERT(testsupport::context(), nullptr,
                               QString::fromLatin1(kJavaBatVorgabe), exchange, exchange + name))
            << name.toStdString();
        const QByteArray out = groupstest::readAll(exchange + "Import.xml");
        EXPECT_TRUE(out.contains("<Ausbildungsnummer>AV500002</Ausbildungsnummer>"));
    }
    // A failing style sheet leaves no output.
    QFile bad(xsl);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("<not a style sheet");
    bad.close();
    EXPECT_FALSE(XMLKONVERT(testsupport::context(), nullptr, QString::fromLatin1(kJavaBatVorgabe),
                            exchange, exchange + "Meldung 1.xml"));
    EXPECT_FALSE(QFileInfo::exists(exchange + "Import.xml"));
    // A missing program and a missing style sheet are named.
    EXPECT_FALSE(XMLKONVERT(testsupport::context(), nullptr, "kein-solches-programm %1 %2",
                            exchange, "x.xml"));
    EXPECT_TRUE(ui->shown("Problem", "kein-solches-programm"));
    QFile::remove(xsl);
    EXPECT_FALSE(XMLKONVERT(testsupport::context(), nullptr, QString::fromLatin1(kJavaBatVorgabe),
                            exchange, "x.xml"));
    EXPECT_TRUE(ui->shown("Problem", "\"karno.xsl\""));
    EXPECT_FALSE(ui->shown("Problem", "xalan"));
    EXPECT_FALSE(XMLKONVERT(testsupport::context(), nullptr, "xsltproc -cp xalan.jar %1", exchange,
                            "x.xml"));
    EXPECT_TRUE(ui->shown("Problem", "\"xalan-*.jar\""));
    // A command over the time limit is ended and fails.
    QFile::copy(kFix + "karno.xsl", xsl);
    EXPECT_FALSE(XMLKONVERT(testsupport::context(), nullptr, "sleep 5", exchange,
                            exchange + "Meldung 1.xml", 200));
}

// Nothing beside the imported file decides what runs: a style sheet and a program placed in the
// exchange folder are not used, and a style sheet may write no file of its own.
TEST_F(XhwImport, XsltStepTakesNothingFromTheExchangeFolder)
{
    ASSERT_TRUE(QFile::copy(kFix + "meldung.xml", exchange + "meldung.xml"));
    auto schreibe = [](const QString& datei, const QByteArray& inhalt) {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(inhalt);
    };
    // Only the exchange folder has a style sheet: refused, the program folder is named.
    schreibe(exchange + "karno.xsl", groupstest::readAll(kFix + "karno.xsl"));
    EXPECT_FALSE(XMLKONVERT(testsupport::context(), nullptr, QString::fromLatin1(kJavaBatVorgabe),
                            exchange, exchange + "meldung.xml"));
    EXPECT_TRUE(ui->shown("Problem", "Programm-Ordner " + QDir(programm).absolutePath()));
    // A program named with a path beside the file is not run.
    schreibe(exchange + "tool.sh", "#!/bin/sh\ntouch \"$0.lief\"\n");
    QFile::setPermissions(exchange + "tool.sh",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(XMLKONVERT(testsupport::context(), nullptr, "./tool.sh %1 %2", exchange,
                            exchange + "meldung.xml"));
    EXPECT_FALSE(QFileInfo::exists(exchange + "tool.sh.lief"));
    EXPECT_TRUE(ui->shown("Problem", "./tool.sh"));
    // The program folder's style sheet tries to write a file: xsltproc refuses it.
    schreibe(programm + "karno.xsl",
             "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
             "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
             "<xsl:template match=\"/\"><exsl:document href=\"" +
                 exchange.toUtf8() +
                 "geschrieben.txt\"><x/></exsl:document><ok/></xsl:template></xsl:stylesheet>");
    XMLKONVERT(testsupport::context(), nullptr, QString::fromLatin1(kJavaBatVorgabe), exchange,
               exchange + "meldung.xml");
    EXPECT_FALSE(QFileInfo::exists(exchange + "geschrieben.txt"));
}

// A file with a document type declaration never reaches the converter, through the window or
// the step itself: its external entity would have the converter read a local file into the
// result (xsltproc loads entities), which a style sheet that copies text would store.
TEST_F(XhwImport, XsltStepNeverSeesAFileWithADocumentType)
{
    const QString geheim = schreibe("geheim.txt", "GEHEIM-4711");
    textKopierendeStilvorlage();
    const QString meldung =
        schreibe("meldung.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE gp:Teilnahmemeldung [<!ENTITY x SYSTEM \"file://" +
                                    geheim.toUtf8() +
                                    "\">]>\n<gp:Teilnahmemeldung xmlns:gp=\"urn:beispiel:meldung\" "
                                    "jahr=\"2024\">&x;</gp:Teilnahmemeldung>\n");
    wederSchrittNochFensterKonvertiert(meldung, "enthält eine Dokumenttyp-Deklaration (Zeile 2)");
}

TEST_F(XhwImport, WindowConvertsAnnouncementAndStoresTheCommandLine)
{
    QFile::copy(kFix + "karno.xsl", programm + "karno.xsl");
    BUE_IN_WND w(testsupport::context(), nullptr);
    w.SETUP();
    w.show();
    auto& f = w.form();
    EXPECT_EQ(f.SLE4->text(), QString::fromLatin1(kJavaBatVorgabe));
    EXPECT_FALSE(f.SLE4->isEnabled());
    w.PSHDATEI(copy("meldung.xml"));
    EXPECT_TRUE(ui->shown("Hinweis", "muss für den Import konvertiert werden."));
    EXPECT_EQ(f.TXT107->text(), "Import.xml");
    EXPECT_EQ(f.TXT101->text(), "2");
    EXPECT_EQ(f.TXT108->text(), "1");
    EXPECT_EQ(f.SLE5->text(), "T");
    EXPECT_TRUE(ui->shown("Problem", "Der Zeitraum >2024SO<") == false);

    // The command line, unlocked and left with Tab, is stored and locked again.
    w.PSHBATEDIT();
    EXPECT_TRUE(ui->shown("Warnung"));
    QApplication::processEvents();
    f.SLE4->setText("xsltproc -o %2 karno.xsl %1");
    QTest::keyClick(f.SLE4, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(), "JavaBAT"),
              "xsltproc -o %2 karno.xsl %1");
    EXPECT_TRUE(f.SLE4->isReadOnly());

    // A converted file that is still an announcement is refused, not converted again.
    QFile::remove(programm + "karno.xsl");
    QFile ident(programm + "karno.xsl");
    ASSERT_TRUE(ident.open(QIODevice::WriteOnly));
    ident.write(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output encoding=\"UTF-8\"/><xsl:template match=\"/\"><xsl:copy-of "
        "select=\".\"/></xsl:template>"
        "</xsl:stylesheet>");
    ident.close();
    w.PSHDATEI(exchange + "meldung.xml");
    EXPECT_TRUE(ui->shown("Fehler", "keine Teilnahme-Meldung in der XML-Datei, ABBRUCH !"))
        << ui->log().join("\n").toStdString();
    EXPECT_FALSE(f.PSHOK->isEnabled());
}

TEST_F(XhwImport, RefusedLockAndAppendSkipTheParticipant)
{
    testtables::FakeEngine fake;
    ASSERT_TRUE(fake.create(dp + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), false));
    auto t = fake.table(dp + "PRUEFUNG.DBF");
    ASSERT_TRUE(t);
    // One known candidate of another period: its record lock is refused; the appends of the
    // new participants fail.
    t->records.push_back({{"AVNR", QString("AV100001")}, {"JAHR", QString("2023WI")}});
    t->deleted.push_back(false);
    t->refuseLocks = 11;
    t->failAppends = 1000;
    ui->replies.assign(20, ui::Reply::No); // give up each retry question ...
    ui->replies.front() = ui::Reply::Yes;  // ... after overwriting the known candidate
    BUE_IN_WND w(testsupport::context(), nullptr);
    w.SETUP();
    w.PSHDATEI(copy("teilnahme.xml"));
    w.PSHOK();
    EXPECT_EQ(t->records.size(), 1u);
    EXPECT_EQ(t->records[0].at("AVNR").toString(), "AV100001");
    EXPECT_EQ(t->records[0].count("NAME"), 0u);
    const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
    EXPECT_TRUE(log.contains(QString::fromUtf8(
        "Der Datensatz konnte nicht gesperrt werden, der Prüfling wurde nicht gespeichert.")));
    EXPECT_TRUE(log.contains(QString::fromUtf8(
        "Für den Prüfling konnte kein neuer Datensatz angehängt werden. Import übersprungen.")));
    EXPECT_EQ(w.form().TXT103->text(), "0");
}

// A participant whose record cannot be written is logged as not stored, not as written.
TEST_F(XhwImport, ParticipantThatCannotBeWrittenIsLoggedAsNotStored)
{
    struct Fall {
        int failFlushes;
        const char* zeile;
    } faelle[] = {
        {0, "Daten zu Prüfling mit Ausb.VertragNr. >AV100001< überschrieben."},
        {1000, "Daten zu Prüfling mit Ausb.VertragNr. >AV100001< konnten nicht vollständig "
               "gespeichert werden: "},
    };
    for (const Fall& f : faelle) {
        testtables::FakeEngine fake;
        ASSERT_TRUE(fake.create(dp + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), false));
        auto t = fake.table(dp + "PRUEFUNG.DBF");
        t->records.push_back({{"AVNR", QString("AV100001")}, {"JAHR", QString("2023WI")}});
        t->deleted.push_back(false);
        t->failAppends = 1000; // only the known candidate is written
        t->failFlushes = f.failFlushes;
        ui->replies.assign(20, ui::Reply::No);
        ui->replies.front() = ui::Reply::Yes; // overwrite the known candidate
        BUE_IN_WND w(testsupport::context(), nullptr);
        w.SETUP();
        w.PSHDATEI(copy("teilnahme.xml"));
        w.PSHOK();
        const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
        EXPECT_TRUE(log.contains(QString::fromUtf8(f.zeile))) << log.toStdString();
        EXPECT_EQ(log.contains(QString::fromUtf8("AV100001< überschrieben.")), f.failFlushes == 0);
    }
}

} // namespace

TEST_F(XhwImport, FailedPeriodCheckShowsTheCountItFound)
{
    // No year: the period check fails after the scan; the field shows what the scan found.
    for (const int n : {0, 3}) {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Teilnehmerliste>\n"
                         "<Teilnahme zeitraum=\"Sommer\" zeitpunkt=\"GP/AP\">\n";
        for (int i = 0; i < n; ++i)
            xml += "<Pruefling><Ausbildungsnummer>AV" + QByteArray::number(100000 + i) +
                   "</Ausbildungsnummer></Pruefling>\n";
        xml += "</Teilnahme>\n</Teilnehmerliste>\n";
        const QString file = exchange + QStringLiteral("ohnejahr.xml");
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(xml);
        }
        BUE_IN_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(file);
        EXPECT_TRUE(ui->shown("Problem", "der Prüfungsdurchführung in der Datei ist ungleich"));
        EXPECT_EQ(w.form().TXT101->text(), QString::number(n));
        EXPECT_FALSE(w.form().PSHOK->isEnabled());
    }
}

TEST_F(XhwImport, CancelWhileTheFileIsScannedOffersNothing)
{
    // A long participant file; the cancel button is pressed as soon as the window looks at its
    // events during the scan.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Teilnehmerliste>\n"
                     "<Teilnahme jahr=\"2024\" zeitraum=\"Sommer\" zeitpunkt=\"GP/AP\">\n";
    for (int i = 0; i < 50000; ++i)
        xml += "<Pruefling><Ausbildungsnummer>AV" + QByteArray::number(100000 + i) +
               "</Ausbildungsnummer></Pruefling>\n";
    xml += "</Teilnahme>\n</Teilnehmerliste>\n";
    const QString file = exchange + QStringLiteral("lang.xml");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    BUE_IN_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.show();
    auto& f = w.form();
    QTimer::singleShot(0, f.PSHCANCEL, [&] { QTest::mouseClick(f.PSHCANCEL, Qt::LeftButton); });
    w.PSHDATEI(file);
    EXPECT_GT(ui->processEventsCalls, 0);
    EXPECT_TRUE(w.isVisible()); // the click stopped the scan, it did not close the window
    EXPECT_TRUE(f.TXT101->text().isEmpty());
    EXPECT_FALSE(f.PSHOK->isEnabled());
    EXPECT_FALSE(w.abbruch().requested());
    // Chosen again without a click, the same file is offered whole.
    w.PSHDATEI(file);
    EXPECT_EQ(f.TXT101->text(), "50000");
    EXPECT_TRUE(f.PSHOK->isEnabled());
}

// A file edited and picked again in the same window is read anew: its participant's name and
// its period reach the run. A stored period is kept (the candidate's results and numbers belong
// to it); the question before the overwrite and the log say so, naming both periods, so that
// neither reads as if the candidate had moved. The table is read back with dbfread.
TEST_F(XhwImport, APickedAgainFileIsReadAnewAndAKeptPeriodIsNamed)
{
    const auto datei = [this](const QString& jahr, const QString& zeitpunkt,
                              const QString& nachname) {
        const QString file = exchange + QStringLiteral("geaendert.xml");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Teilnehmerliste>\n"
                                 "<Teilnahme jahr=\"%1\" zeitraum=\"Sommer\" zeitpunkt=\"%2\">\n"
                                 "<Pruefling><Ausbildungsnummer>AV777001</Ausbildungsnummer>"
                                 "<Nachname>%3</Nachname><Vorname>Ida</Vorname>"
                                 "<Geburtsdatum>2004-01-01</Geburtsdatum></Pruefling>\n"
                                 "</Teilnahme>\n</Teilnehmerliste>\n")
                      .arg(jahr, zeitpunkt, nachname)
                      .toUtf8());
        return file;
    };
    const struct {
        const char* zeitpunkt; // the part the file names
        const char* feld;      // the period field of that part
        const char* zweitesJahr;
        bool bleibtGenannt; // the second file names another period than the stored one
    } faelle[] = {
        {"GP/AP", "JAHR_G", "2025", true},
        {"T1/ZP", "JAHR", "2025", true},
        {"GP/AP", "JAHR_G", "2024", false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.zeitpunkt) + " " + f.zweitesJahr);
        neuerBestand();
        BUE_IN_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(datei("2024", f.zeitpunkt, "Erst"));
        ASSERT_TRUE(w.form().PSHOK->isEnabled());
        w.PSHOK();
        EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF")[0].toObject().value(f.feld).toString(), "2024SO");

        w.PSHDATEI(datei(f.zweitesJahr, f.zeitpunkt, "Zweit"));
        EXPECT_EQ(w.form().TXT105->text(), QString(f.zweitesJahr) + "SO");
        ASSERT_TRUE(w.form().PSHOK->isEnabled());
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes};
        w.PSHOK();
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1);
        const QJsonObject r = recs[0].toObject();
        EXPECT_EQ(r.value("NAME").toString(), "Zweit, Ida"); // the file as it is now
        EXPECT_EQ(r.value(f.feld).toString(), "2024SO");     // the stored period stays
        const QString teil = QString(f.zeitpunkt) == "T1/ZP" ? "1" : "2";
        const QString satz = "Der gespeicherte Zeitraum Teil " + teil +
                             " >2024SO< bleibt erhalten, die Datei nennt >" + f.zweitesJahr + "SO<";
        const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
        EXPECT_EQ(log.contains(satz), f.bleibtGenannt) << log.toStdString();
        EXPECT_EQ(ui->shown("Anfrage", satz), f.bleibtGenannt)
            << ui->log().join('\n').toStdString();
        EXPECT_TRUE(ui->shown("Anfrage", "Ein Prüfling >Erst, Ida<"));
    }
}
