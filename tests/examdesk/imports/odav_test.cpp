// The ODAV candidate import: reading AZUBI files of 74 fields, the run with its question, exact
// AVNR matches, the protocol written once, failures of the engine, and the window.
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/RunContext.h"
#include "csv_fixture.h"
#include "examdesk/imports/Odavimport.h"
#include "examdesk/imports/Window_IN_ODAV.h"
#include "examdesk/support/stoer_engine.h"
#include "odav_fixture.h"

#include <QImage>
#include <QPushButton>
#include <QTest>

#include "ui_odaIn_wnd.h"

using namespace edk::imports;
using namespace importstest;
using odavtest::kandidat;
using odavtest::kandidatFelder;
using odavtest::odav;

namespace
{

// A candidate whose street holds a line break, as a spreadsheet writes it: one row on two lines.
QByteArray mitUmbruch(const QString& avnr)
{
    return kandidat(avnr, "1", "B").replace("Weg 1", "Hof 2\r\nHinterhaus");
}

// `zeile` with its CR LF replaced by `ende`.
QByteArray mitEnde(QByteArray zeile, const char* ende)
{
    return zeile.chopped(2) + ende;
}

class ImportsOdav : public ImportsTest
{
  protected:
    OdavImport m{context};
    QString datei;

    void SetUp() override
    {
        ImportsTest::SetUp();
        m.setup();
        datei = aus + "AZUBI-1.TXT";
    }
    void TearDown() override
    {
        context.setEngine(nullptr);
        ImportsTest::TearDown();
    }
    QStringList protokoll() const { return edk::fromAnsi(readAll(m.cdatei)).split("\r\n"); }
};

// Reading stops at the first line with the wrong field count; the box and the run's protocol
// name that line, its field count and the lines left unread. Blank lines are skipped and named.
TEST_F(ImportsOdav, ReadsRecordsUpToTheFirstBadLine)
{
    struct Fall {
        QByteArray inhalt;
        int saetze;
        const char* box;    // the field-count box says "kleiner 74" or "größer 74", or none
        const char* befund; // the line, its count and the lines left unread
    } faelle[] = {
        {odav({}) + kandidat("a", "1", "A") + kandidat("b", "1", "B") + kandidat("c", "1", "C") +
             kandidat("d", "1", "D") + odav({{3, "1"}}, 75) + kandidat("e", "1", "E"),
         4, "größer 74",
         "Zeile 6 hat 75 statt 74 Felder. Die Zeilen 6 bis 7 wurden nicht eingelesen."},
        {odav({}, 75) + kandidat("a", "1", "A"), 0, "größer 74",
         "Zeile 1 hat 75 statt 74 Felder. Die Zeile 2 wurde nicht eingelesen."},
        {odav({}) + kandidat("a", "1", "A") + "a;b\r\n" + kandidat("b", "1", "B"), 1, "kleiner 74",
         "Zeile 3 hat 2 statt 74 Felder. Die Zeilen 3 bis 4 wurden nicht eingelesen."},
        // A line break inside a row: two candidates on three lines, named as lines.
        {odav({}) + kandidat("a", "1", "A") + mitUmbruch("b") + kandidat("c", "1", "C"), 1,
         "kleiner 74",
         "Zeile 3 hat 7 statt 74 Felder. Die Zeilen 3 bis 5 wurden nicht eingelesen."},
        // A blank line, or one of separators only, holds no candidate: it is skipped and named,
        // and the lines after it are read.
        {odav({}) + kandidat("a", "1", "A") + "\r\n" + QByteArray(73, ';') + "\r\n" +
             kandidat("b", "1", "B"),
         2, nullptr,
         "2 leere Zeilen (ohne Inhalt oder nur aus Trennzeichen) wurden übersprungen: Zeile 3, "
         "4."},
        {odav({}) + kandidat("a", "1", "A"), 1, nullptr, ""},
        // CR LF, LF and a lone CR each end a line: every candidate is read, and a finding names
        // the line as the file counts it.
        {odav({}) + mitEnde(kandidat("a", "1", "A"), "\r") +
             mitEnde(kandidat("b", "1", "B"), "\n") + kandidat("c", "1", "C") +
             mitEnde(kandidat("d", "1", "D"), ""),
         4, nullptr, ""},
        {mitEnde(odav({}), "\r") + mitEnde(kandidat("a", "1", "A"), "\n") + "a;b\r" +
             kandidat("b", "1", "B"),
         1, "kleiner 74",
         "Zeile 3 hat 2 statt 74 Felder. Die Zeilen 3 bis 4 wurden nicht eingelesen."},
    };
    for (const Fall& f : faelle) {
        ui->boxes.clear();
        writeAll(datei, f.inhalt);
        QFile::setPermissions(datei, QFile::ReadOwner); // read-only files are read
        EXPECT_EQ(m.dateiLesen(nullptr, datei), f.saetze > 0);
        QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(int(m.zeilen.size()), f.saetze);
        EXPECT_EQ(m.okAktiv, f.saetze > 0);
        const QString befund = QString::fromUtf8(f.befund);
        EXPECT_EQ(m.leseBefund, befund);
        for (const char* art : {"kleiner 74", "größer 74"})
            EXPECT_EQ(ui->shown("ODAV-Datei", "Die Anzahl der notwendigen Felder ist " +
                                                  QString::fromUtf8(art) + " !\r\n" +
                                                  QString(befund).replace(". ", ".\r\n") +
                                                  "\r\nDer Einlese-Vorgang wird abgebrochen / "
                                                  "beendet."),
                      f.box && QByteArray(f.box) == art)
                << art << " " << ui->log().join('\n').toStdString();
        if (!f.box && !befund.isEmpty()) {
            EXPECT_TRUE(ui->shown("ODAV-Datei", befund)) << ui->log().join('\n').toStdString();
        }
        // The protocol counts the rows ready and names what was left unread or skipped.
        if (f.saetze > 0 && !befund.isEmpty()) {
            makePruefung({});
            m.lauf(nullptr);
            const QStringList p = protokoll();
            ASSERT_GE(p.size(), 4);
            EXPECT_EQ(p[2], QString::number(f.saetze) + " Prüflinge einlesebereit.");
            EXPECT_EQ(p[3], befund);
        }
    }
    EXPECT_EQ(context.settings().ImExportPath, aus);
}

// New records are appended under one file lock that the run keeps from record to record, not
// one lock per record; it is given up before the question about a stored candidate and at the
// end.
TEST_F(ImportsOdav, NewRecordsAreAppendedUnderOneFileLock)
{
    makePruefung({});
    writeAll(datei, odav({}) + kandidat("1111111111111111", "9", "Anna Eins") +
                        kandidat("2222222222222222", "9", "Bert Zwei") +
                        kandidat("3333333333333333", "9", "Carl Drei"));
    ASSERT_TRUE(m.dateiLesen(nullptr, datei));
    StoerEngine e(context.engine());
    context.setEngine(&e);
    SperrenBeiBox zaehler(e.s, QStringLiteral("Hinweis"));
    context.setUi(&zaehler);
    EXPECT_EQ(m.lauf(nullptr).neu, 3);
    context.setUi(&ui.get());
    context.setEngine(nullptr);
    EXPECT_EQ(zaehler.gezaehlt, 1);
    EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF").size(), 3);
    EXPECT_TRUE(tabelleFrei(context, dp + "PRUEFUNG.DBF"));
}

// New, faulty, substitute-numbered, repeated and stored candidates in one file.
TEST_F(ImportsOdav, RunAppendsOverwritesAndSkips)
{
    // (Every stored record with its TINDEX: the closing chain check has nothing to report.)
    makePruefung(
        {{{"AVNR", "4711_0031"}, {"NAME", "Laenger"}, {"TINDEX", "20200101_101010_000002_00"}},
         {{"AVNR", "2222222222222222"},
          {"NAME", "Alt"},
          {"PERSNR", "C2_000"},
          {"TINDEX", "20200101_101010_000001_00"},
          {"ZUSATZ", "bleibt"}}});
    writeAll(datei, odav({}) + kandidat("1111111111111111", "9", "Anna Beispiel", "1") +
                        kandidat("x", "0", "Null") +
                        kandidat("123456789012345", "4711", "Kurz", "2") +
                        kandidat("1111111111111111", "9", "Wieder") +
                        kandidat("2222222222222222", "8", "Neu Name", ""));
    ASSERT_TRUE(m.dateiLesen(nullptr, datei));
    m.sle1 = "5";
    m.sle5 = "3";
    m.zusatz = "Zusatz";
    ui->replies = {ui::Reply::No, ui::Reply::Yes};
    const OdavErgebnis r = m.lauf(nullptr);
    EXPECT_EQ(r.neu, 2);
    EXPECT_EQ(r.geschrieben, 3);
    EXPECT_EQ(r.uebersprungen, 1);
    EXPECT_EQ(m.cdatei, temp + "Prot_ODAV_IMP_20240502_101530.TXT");

    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 4);
    const QJsonObject anna = recs[2].toObject(), kurz = recs[3].toObject(),
                      alt = recs[1].toObject();
    EXPECT_EQ(anna["AVNR"].toString(), "1111111111111111");
    EXPECT_EQ(anna["NAME"].toString(), "Beispiel, Anna");
    EXPECT_EQ(anna["ANREDE"].toString(), "Herr");
    EXPECT_EQ(anna["GEBDATUM"].toString(), "1999-06-05");
    EXPECT_EQ(anna["LZ1DATUM"].toString(), "2016-08-01");
    EXPECT_EQ(anna["LZ2DATUM"].toString(), "2019-12-31");
    EXPECT_EQ(anna["PNR"].toString(), "005");
    EXPECT_EQ(anna["PNR_G"].toString(), "005");
    EXPECT_EQ(anna["PERSNR"].toString(), "O1111111111111111_000");
    EXPECT_EQ(anna["TINDEX"].toString(), "20240502_101530_000001_00");
    EXPECT_EQ(anna["JAHR"].toString(), "2024SO");
    EXPECT_EQ(anna["JAHR_G"].toString(), "2025WI");
    EXPECT_EQ(anna["ZUSATZ"].toString(), "Zusatz");
    EXPECT_EQ(anna["BETRNR"].toString(), "9");
    // Field 2 with 15 characters: the substitute number; "4711_0031" is not the same number.
    EXPECT_EQ(kurz["AVNR"].toString(), "4711_003");
    EXPECT_EQ(kurz["ANREDE"].toString(), "Frau");
    EXPECT_EQ(kurz["PNR"].toString(), "007");
    // Overwritten: all fields of the import, never PERSNR, TINDEX or a filled ZUSATZ.
    EXPECT_EQ(alt["NAME"].toString(), "Name, Neu");
    EXPECT_EQ(alt["PNR"].toString(), "009");
    EXPECT_EQ(alt["PERSNR"].toString(), "C2_000");
    EXPECT_EQ(alt["TINDEX"].toString(), "20200101_101010_000001_00");
    EXPECT_EQ(alt["ZUSATZ"].toString(), "bleibt");

    const QStringList erwartet = {
        "Protokoll zum ODAV-Import",
        "02.05.2024 Zeit:10:15:30",
        "5 Prüflinge einlesebereit.",
        "",
        "AVNummer nicht im Datenbestand gefunden, neuer Satz angehangen !",
        "Daten zu Prüfling mit Ausb.VertragNr. > 1111111111111111 geschrieben: ",
        "Fehlerhafte Daten im Satz >2< (Ausb.VertragNr. > x): keine Betriebsnummer. Daten nicht "
        "übernommen !",
        "AVNummer nicht im Datenbestand gefunden, neuer Satz angehangen !",
        "Daten zu Prüfling mit Ausb.VertragNr. > 4711_003 geschrieben: ",
        "Daten zu Prüfling mit Ausb.VertragNr. > 2222222222222222 überschrieben: ",
        "",
        "Ende ! Daten von 3 Prüfling/en importiert.",
        "5 Datensätze bearbeitet.",
        "1 Datensätze zurückgehalten, nicht übernommen.",
        "1 Datensätze übersprungen.",
        "3 Datensätze geschrieben.",
        "2 Datensätze neu erzeugt.",
        "",
    };
    EXPECT_EQ(protokoll(), erwartet);
    EXPECT_TRUE(ui->shown("Anfrage", "Ausbildungsvertragsnummer >1111111111111111< ist bereits"));
    // the question names the stored candidate it would overwrite
    EXPECT_TRUE(ui->shown("Anfrage", "vorhanden!\r\nGespeichert ist: Beispiel, Anna\r\n"));
    EXPECT_TRUE(ui->shown("FERTIG !", "3 Datensätze eingelesen"));
}

TEST_F(ImportsOdav, FailuresAndCancelWriteNothing)
{
    struct Fall {
        Stoerung s;
        std::vector<ui::Reply> antworten;
        const char* zeile;
        int saetze;
    } faelle[] = {
        {{1, 0, {}},
         {},
         "Satz >1< konnte nicht angehängt werden. Daten nicht übernommen ! Grund: Die Tabelle "
         "nimmt keinen neuen Datensatz an.",
         1},
        {{0, 0, "ORT"},
         {},
         "Satz >1< konnte nicht angehängt werden. Daten nicht übernommen ! Grund: Ein Wert des "
         "Datensatzes konnte nicht in die Tabelle geschrieben werden.",
         1},
        {{0, 0, {}}, {ui::Reply::Cancel}, "Vorgang vom Benutzer abgebrochen!", 1},
    };
    for (const Fall& f : faelle) {
        makePruefung({{{"AVNR", "2222222222222222"}, {"NAME", "Alt"}}});
        writeAll(datei,
                 odav({}) + kandidat(f.antworten.empty() ? "1111111111111111" : "2222222222222222",
                                     "9", "Anna"));
        ASSERT_TRUE(m.dateiLesen(nullptr, datei));
        StoerEngine e(context.engine());
        e.s = f.s;
        context.setEngine(&e);
        ui->replies = {f.antworten.begin(), f.antworten.end()};
        m.lauf(nullptr);
        context.setEngine(nullptr);
        EXPECT_TRUE(protokoll().contains(QString::fromUtf8(f.zeile))) << f.zeile;
        int lebend = 0;
        for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
            lebend += v.toObject()["NAME"].toString() == "Anna" ||
                              v.toObject()["NAME"].toString().isEmpty()
                          ? 1
                          : 0;
        EXPECT_EQ(lebend, 0) << f.zeile;
        EXPECT_FALSE(m.abbruch.requested());
    }
}

// The summary counts the records handled before a cancel: by the window's button (taken while
// events are let through after an appended record) or by Cancel in the question box.
TEST_F(ImportsOdav, CountAfterCancelNamesTheRecordsHandled)
{
    struct Fall {
        const char* wie;
        int knopfNach; // the button is clicked after this many appended records (0: never)
        std::vector<ui::Reply> antworten;
        int behandelt;
    } faelle[] = {
        {"Knopf nach dem ersten", 1, {}, 1},
        {"Knopf nach dem zweiten", 2, {}, 2},
        {"Abbrechen in der Frage", 0, {ui::Reply::Cancel}, 2},
        {"ohne Abbruch", 0, {ui::Reply::No}, 4},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.wie);
        makePruefung({{{"AVNR", "3333333333333333"}, {"NAME", "Alt"}}});
        writeAll(datei, odav({}) + kandidat("1111111111111111", "9", "Anna") +
                            kandidat("2222222222222222", "9", "Berta") +
                            kandidat("3333333333333333", "9", "Cleo") +
                            kandidat("4444444444444444", "9", "Dora"));
        ASSERT_TRUE(m.dateiLesen(nullptr, datei));
        ui->replies = {f.antworten.begin(), f.antworten.end()};
        int angehaengt = 0;
        const OdavErgebnis r = m.lauf(nullptr, [&] {
            if (++angehaengt == f.knopfNach)
                m.abbruch.request();
        });
        EXPECT_EQ(r.behandelt, f.behandelt);
        EXPECT_TRUE(protokoll().contains(QString::number(f.behandelt) + " Datensätze bearbeitet."))
            << protokoll().join('\n').toStdString();
        EXPECT_FALSE(m.abbruch.requested());
    }
}

// A file whose rows are all held back imports nobody, and the summary says so; the chain check
// of the closing re-index (one person in two periods, the repair declined by default) is kept in
// the protocol, as the other imports keep it.
TEST_F(ImportsOdav, AllRowsHeldBackCountNothingImportedAndTheChainCheckIsInTheProtocol)
{
    makePruefung(einePersonInZweiZeitraeumen());
    writeAll(datei, odav({}) + kandidat("1111111111111111", "0", "Anna") +
                        kandidat("2222222222222222", "", "Berta") +
                        kandidat("3333333333333333", "0", "Cleo"));
    ASSERT_TRUE(m.dateiLesen(nullptr, datei));
    const OdavErgebnis r = m.lauf(nullptr);
    EXPECT_EQ(r.geschrieben, 0);
    EXPECT_EQ(r.zurueckgehalten, 3);
    const QStringList p = protokoll();
    for (const char* zeile :
         {"Ende ! Daten von 0 Prüfling/en importiert.", "3 Datensätze bearbeitet.",
          "3 Datensätze zurückgehalten, nicht übernommen.", "0 Datensätze geschrieben.",
          "Die Satzfolge wurde NICHT korrigiert", "Satz >1<  ZU1 >F< -> >T<"})
        EXPECT_TRUE(p.join("\n").contains(QString::fromUtf8(zeile))) << zeile << "\n"
                                                                     << p.join('\n').toStdString();
    EXPECT_TRUE(ui->shown("FERTIG !", "0 Datensätze eingelesen"));
}

TEST_F(ImportsOdav, WindowRunsAndOpensTheProtocol)
{
    makePruefung({});
    writeAll(datei, odav({}) + kandidat("1111111111111111", "9", "Anna Beispiel"));
    ODAIN_WND w(context, nullptr);
    ASSERT_TRUE(w.SETUP());
    Ui::odaIn_wnd& f = w.form();
    EXPECT_EQ(w.windowTitle(), "ODAV-IRIS-Schnittstelle");
    EXPECT_TRUE(f.CHK1->isChecked());
    EXPECT_TRUE(f.CHK2->isChecked());
    EXPECT_TRUE(f.CHK5->isChecked());
    EXPECT_FALSE(f.PSHOK->isEnabled());
    ui->paths = {datei};
    w.PSHDATEI();
    EXPECT_EQ(f.TXT102->text(), "74");
    EXPECT_EQ(f.TXT103->text(), "1");
    EXPECT_TRUE(f.PSHOK->isEnabled());
    EXPECT_TRUE(f.PSHVIEW->isEnabled());
    f.CHK2->setChecked(false); // the name stays as written
    w.PSHOK();
    EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF")[0].toObject()["NAME"].toString(), "Anna Beispiel");
    EXPECT_EQ(f.TXT104->text(), "1");
    EXPECT_FALSE(f.PSHOK->isEnabled());
    EXPECT_TRUE(f.PSHPROT->isEnabled());
    EXPECT_EQ(geoeffnet, QStringList{w.modell().cdatei});

    bildSpeichern(w, "odav_import_window.png");

    // A row with a line break stops the reading; the box names the lines left unread, not a
    // count of candidates that the rest may not hold.
    writeAll(datei, odav({}) + kandidat("1111111111111112", "9", "Bert Beispiel") +
                        mitUmbruch("1111111111111113") +
                        kandidat("1111111111111114", "9", "Carl Beispiel"));
    ui->boxes.clear();
    ui->paths = {datei};
    f.PSHDATEI->click();
    EXPECT_EQ(f.TXT103->text(), "1");
    EXPECT_EQ(f.TXT104->text(), ""); // the last run's count went with its file
    EXPECT_TRUE(ui->shown("ODAV-Datei", "Zeile 3 hat 7 statt 74 Felder.\r\nDie Zeilen 3 bis 5 "
                                        "wurden nicht eingelesen.\r\n"))
        << ui->log().join('\n').toStdString();
    EXPECT_FALSE(ui->shown("ODAV-Datei", "Prüfling"));
}

} // namespace

// A file whose lines end in CR LF, LF or a lone CR is read whole through the window, and every
// candidate is stored.
TEST_F(ImportsOdav, WindowReadsEveryLineEnd)
{
    makePruefung({});
    writeAll(datei, mitEnde(odav({}), "\r") +
                        mitEnde(kandidat("1111111111111111", "9", "Anna Beispiel"), "\r") +
                        mitEnde(kandidat("1111111111111112", "9", "Bert Beispiel"), "\n") +
                        kandidat("1111111111111113", "9", "Carl Beispiel") +
                        mitEnde(kandidat("1111111111111114", "9", "Dora Beispiel"), "\r"));
    ODAIN_WND w(context, nullptr);
    ASSERT_TRUE(w.SETUP());
    Ui::odaIn_wnd& f = w.form();
    ui->paths = {datei};
    f.PSHDATEI->click();
    EXPECT_EQ(f.TXT102->text(), "74");
    EXPECT_EQ(f.TXT103->text(), "4") << ui->log().join('\n').toStdString();
    EXPECT_FALSE(ui->shown("ODAV-Datei", "Zeile")) << ui->log().join('\n').toStdString();
    f.CHK2->setChecked(false);
    f.PSHOK->click();
    QStringList namen;
    for (const QJsonValue& r : dbfread(dp + "PRUEFUNG.DBF"))
        namen << r.toObject()["NAME"].toString();
    EXPECT_EQ(namen,
              QStringList({"Anna Beispiel", "Bert Beispiel", "Carl Beispiel", "Dora Beispiel"}));
}

// The automatic exam numbers of an ODAV run are checked like typed ones: a row whose number a
// stored candidate of the period holds stays out, named in the protocol and counted in the
// closing box; a stored candidate that the run overwrites keeps its own number.
TEST_F(ImportsOdav, RowsWithAnExamNumberTakenInTheirPeriodAreHeldBack)
{
    makePruefung({{{"AVNR", "1111111111111111"},
                   {"NAME", "Eins, Anna"},
                   {"JAHR", m.zeitraeume.periode1()},
                   {"PNR", "01"}},
                  {{"AVNR", "X"},
                   {"NAME", "Halter, Hans"},
                   {"JAHR", m.zeitraeume.periode1()},
                   {"PNR", "02"}}});
    writeAll(datei, odav({}) + kandidat("1111111111111111", "9", "Anna Eins") +
                        kandidat("2222222222222222", "9", "Bert Zwei") +
                        kandidat("3333333333333333", "9", "Carl Drei"));
    ASSERT_TRUE(m.dateiLesen(nullptr, datei));
    m.automatisch = true;
    m.gleicheNr = false;
    m.sle1 = "1";
    m.sle5 = "2";
    ui->replies = {ui::Reply::Yes}; // the stored candidate is overwritten
    const OdavErgebnis r = m.lauf(nullptr);
    EXPECT_EQ(r.neu, 1) << ui->log().join("\n").toStdString();
    const QStringList p = protokoll();
    EXPECT_TRUE(p.contains("Satz >2< nicht übernommen: Prüfnummer Teil 1 >2< ist im Zeitraum " +
                           m.zeitraeume.periode1() + " schon vergeben an Satz 2 (Halter, Hans)."))
        << p.join("\n").toStdString();
    QStringList namen;
    for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
        namen << v.toObject()["NAME"].toString() + "/" + v.toObject()["PNR"].toString();
    EXPECT_EQ(namen, (QStringList{"Eins, Anna/01", "Halter, Hans/02", "Drei, Carl/03"}));
    // The closing box names the row held back, as it names rows of faulty data.
    EXPECT_EQ(r.nummerVergeben, 1);
    EXPECT_TRUE(ui->shown("FERTIG !", "2 Datensätze eingelesen\r\n\r\n1 Datensatz wurde nicht "
                                      "übernommen:\r\n- Satz >2<"))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("FERTIG !", ": Prüfnummer im Zeitraum schon vergeben\r\nDas Protokoll "
                                      "nennt alle mit ihrem Grund:\r\n" +
                                          m.cdatei))
        << ui->log().join("\n").toStdString();
}

// The file's encoding is decided as the CSV import decides it: a file that Python's codecs write
// in UTF-8 with or without its mark, in UTF-16 with its mark or in CP1252 arrives as written,
// umlauts and ß included; none is stored garbled.
TEST_F(ImportsOdav, EveryEncodingArrivesAsWritten)
{
    for (const char* kodierung : {"utf-8", "utf-8-sig", "utf-16", "cp1252"}) {
        SCOPED_TRACE(kodierung);
        ui->boxes.clear();
        makePruefung({});
        pyCsv(datei,
              {QStringList(OdavImport::kFelder), kandidatFelder("A1", "1", "Jürgen Möller", "Köln"),
               kandidatFelder("A2", "1", "Änne Strauß", "Großenhain")},
              QString::fromLatin1(kodierung));
        ASSERT_TRUE(m.dateiLesen(nullptr, datei)) << ui->log().join('\n').toStdString();
        const OdavErgebnis r = m.lauf(nullptr);
        EXPECT_EQ(r.neu, 2) << ui->log().join('\n').toStdString();
        QStringList gespeichert;
        for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
            gespeichert << v.toObject()["NAME"].toString() + "|" + v.toObject()["ORT"].toString();
        EXPECT_EQ(gespeichert, QStringList({"Möller, Jürgen|Köln", "Strauß, Änne|Großenhain"}));
    }
}

namespace
{

// A row whose text does not fit the encoding the file is read in is held back and named with
// the encoding; the others arrive as written. A UTF-8 file with one stray byte of another code
// page has no reading for its rows beyond ASCII (both are named), an OEM file (read as ANSI)
// gives no row with garbled umlauts. Files written by Python's codecs, the table read back with
// dbfread.
TEST_F(ImportsOdav, RowsThatDoNotFitTheFilesEncodingAreHeldBackWithItNamed)
{
    const auto zeile = [](const QString& avnr, const QString& name, const QString& ort) {
        return kandidatFelder(avnr, "1", name, ort).join(';') + "\r\n";
    };
    const QString kopf = QStringList(OdavImport::kFelder).join(';') + "\r\n";
    struct Fall {
        const char* name;
        std::vector<std::pair<QString, QString>> teile;
        QStringList gespeichert;
        const char* befund; // the protocol names the row held back with it
        int zurueck = 1;    // rows held back
    };
    const Fall faelle[] = {
        {"utf-8 with one stray byte",
         {{kopf + zeile("A1", "Paul Müller", "Ort"), "utf-8"},
          {zeile("A2", "Grad Celsius", "20° Nord") + zeile("A3", "Paul Roth", "Ort"), "cp1252"}},
         {"Roth, Paul"},
         "Fehlerhafte Daten im Satz >1< (Ausb.VertragNr. > A1): Die Datei mischt Zeichensätze "
         "(UTF-8-Zeichen und Bytes, die kein UTF-8 sind), als ANSI (CP1252) gelesen >",
         2},
        {"OEM read as ANSI",
         {{kopf + zeile("B1", "Jürgen Roth", "Ort") + zeile("B2", "Paul Roth", "Ort"), "cp850"}},
         {"Roth, Paul"},
         "Fehlerhafte Daten im Satz >1< (Ausb.VertragNr. > B1): Zeichen >[0x81]< kommt in keinem "
         "Namen vor in der als ANSI (CP1252) gelesenen Datei"},
        {"OEM with only a sharp s, read as ANSI",
         {{kopf + zeile("C1", "Hans Strauß", "Ort") + zeile("C2", "Paul Roth", "Ort"), "cp850"}},
         {"Roth, Paul"},
         "Fehlerhafte Daten im Satz >1< (Ausb.VertragNr. > C1): Der Text passt zu den "
         "Zeichensätzen ANSI (CP1252) und OEM (CP850) gleich gut"},
        // One OEM row in an ANSI file: its "ß" reads as "á" in ANSI, a letter of both code
        // pages; the row is held back with both readings, the ANSI rows arrive.
        {"ANSI with one OEM row",
         {{kopf + zeile("F1", "Jürgen Müller", "Ort"), "cp1252"},
          {zeile("F2", "Hans Strauß", "Ort"), "cp850"}},
         {"Müller, Jürgen"},
         "Fehlerhafte Daten im Satz >2< (Ausb.VertragNr. > F2): Der Text passt zu den "
         "Zeichensätzen ANSI (CP1252) und OEM (CP850) gleich gut"},
        // "KÄ" and a no-break space (C4 A0) is UTF-8 by chance: the ANSI file is not one that
        // mixes.
        {"ANSI with a pair that is UTF-8 by chance",
         {{kopf + zeile("G1", "Paul Roth", "KÄ\u00A0Süd") + zeile("G2", "Jörg Roth", "Ort"),
           "cp1252"}},
         {"Roth, Paul", "Roth, Jörg"},
         "",
         0},
        // A Mac file: its "ß" is "§" in ANSI, and the row whose letters only look right is held
        // back with it.
        {"Mac Roman read as ANSI",
         {{kopf + zeile("D1", "Hans Strauß", "Ort") + zeile("D2", "Jörg Roth", "Ort") +
               zeile("D3", "Paul Roth", "Ort"),
           "mac_roman"}},
         {"Roth, Paul"},
         "Fehlerhafte Daten im Satz >1< (Ausb.VertragNr. > D1): Zeichen >§< kommt in keinem "
         "Namen vor in der als ANSI (CP1252) gelesenen Datei",
         2},
        // An ANSI file whose only bytes beyond ASCII are a "ß" before a no-break space (a pair
        // that is UTF-8 by chance) is read as ANSI: its row arrives, nothing is held back.
        {"ANSI with only a sharp s before a no-break space",
         {{kopf + zeile("E1", "Paul Roth", "Groß\u00A0Dorf"), "cp1252"}},
         {"Roth, Paul"},
         "",
         0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ui->boxes.clear();
        makePruefung({});
        pyTeile(datei, f.teile);
        ASSERT_TRUE(m.dateiLesen(nullptr, datei)) << ui->log().join('\n').toStdString();
        const OdavErgebnis r = m.lauf(nullptr);
        EXPECT_EQ(r.zurueckgehalten, f.zurueck);
        QStringList gespeichert;
        for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
            gespeichert << v.toObject()["NAME"].toString();
        EXPECT_EQ(gespeichert, f.gespeichert);
        EXPECT_TRUE(protokoll().join("\n").contains(QString::fromUtf8(f.befund)))
            << protokoll().join('\n').toStdString();
    }
}

} // namespace
