// What the xHandwerk import does with values it cannot store as the file writes them, and with its
// automatic exam numbers: a number taken in its period is named, an automatic one skips the
// numbers taken, the file is read bounded, an over-long value and an unresolved reference hold
// their participant back. Through the real window, the table read back with Debian's dbfread.
#include "import_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace edk;
using namespace edk::xhw;
using namespace xhwtest;

// A participant's exam number from the file that a stored candidate holds in its period is not
// written; the log names the number, the period and the holder. An automatic number skips the
// numbers taken in its period, as the CSV numbering does.
TEST_F(XhwImport, AnExamNumberTakenInItsPeriodIsNotWritten)
{
    stored({{{"AVNR", "X9"}, {"NAME", "Halter, Hans"}, {"JAHR_G", "2024SO"}, {"PNR_G", "G01"}},
            {{"AVNR", "X8"}, {"NAME", "Zweit, Zora"}, {"JAHR_G", "2023WI"}, {"PNR_G", "7001"}}});
    candidatestest::FakeCandidateServices dienste;
    BUE_IN_WND w(testsupport::context(), nullptr, &dienste);
    ASSERT_TRUE(w.SETUP());
    w.PSHDATEI(copy("teilnahme.xml"));
    ASSERT_TRUE(w.form().PSHOK->isEnabled());
    w.PSHOK();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    EXPECT_EQ(byAvnr(recs, "X9").value("PNR_G").toString(), "G01");
    EXPECT_EQ(byAvnr(recs, "AV100001").value("PNR_G").toString(), "G02");
    EXPECT_EQ(byAvnr(recs, "AV100002").value("PNR_G").toString(), "");
    const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
    // The closing box counts the candidate stored without the number the file gave it.
    EXPECT_TRUE(ui->shown("FERTIG !", "- Satz >2< (Ausb.VertragNr. >AV100002<): Prüfnummer Teil 2 "
                                      ">7001< ist im Zeitraum 2023WI schon vergeben"))
        << ui->log().join('\n').toStdString();
    for (const char* zeile :
         {"Prüfnummer >G02< im Programm generiert.",
          "Prüfnummer nicht übernommen: Prüfnummer Teil 2 >7001< ist im Zeitraum 2023WI schon "
          "vergeben an Satz 2 (Zweit, Zora)."})
        EXPECT_TRUE(log.contains(QString::fromUtf8(zeile))) << zeile << "\n" << log.toStdString();
}

namespace
{

// A participant file of the current period with these participants (AVNR, surname), of part 2
// ("GP/AP") unless `zeitpunkt` says otherwise; the last participant carries `nummer` as its exam
// number when one is given, none else does.
QByteArray teilnehmerDatei(const std::vector<std::pair<QString, QString>>& teilnehmer,
                           const QByteArray& zeitpunkt = "GP/AP", const QByteArray& nummer = {})
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Teilnehmerliste>\n"
                     "<Teilnahme jahr=\"2024\" zeitraum=\"Sommer\" zeitpunkt=\"" +
                     zeitpunkt + "\">\n";
    for (size_t i = 0; i < teilnehmer.size(); ++i) {
        const auto& [avnr, nachname] = teilnehmer[i];
        xml += "<Pruefling><Ausbildungsnummer>" + avnr.toUtf8() + "</Ausbildungsnummer><Nachname>" +
               nachname.toUtf8() +
               "</Nachname><Vorname>Ida</Vorname><Geburtsdatum>2004-01-01</Geburtsdatum>";
        if (!nummer.isEmpty() && i + 1 == teilnehmer.size())
            xml += "<Nummer>" + nummer + "</Nummer>";
        xml += "</Pruefling>\n";
    }
    return xml + "</Teilnahme>\n</Teilnehmerliste>\n";
}

} // namespace

// A second file of new participants numbered automatically from the same start gets the numbers
// after those the first one took in the period, never a taken number nor none.
TEST_F(XhwImport, AutomaticNumbersOfASecondRunSkipTheNumbersTakenInThePeriod)
{
    stored({});
    const std::pair<QStringList, QStringList> laeufe[] = {
        {{"AV800001", "AV800002"}, {"G01", "G02"}},
        {{"AV800003", "AV800004"}, {"G03", "G04"}},
    };
    for (const auto& [avnrs, nummern] : laeufe) {
        const QString datei =
            schreibe("lauf.xml", teilnehmerDatei({{avnrs[0], "Erst"}, {avnrs[1], "Zweit"}}));
        BUE_IN_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(datei);
        ASSERT_TRUE(w.form().PSHOK->isEnabled());
        w.PSHOK();
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(byAvnr(recs, avnrs[i]).value("PNR_G").toString(), nummern[i])
                << avnrs[i].toStdString();
    }
}

// A participant file is read bounded: one larger than a participant file ever is is refused
// unread, and a surname of a million characters in a smaller one holds its participant back with
// its length named; neither is stored cut, nor loses its first name.
TEST_F(XhwImport, AnOverLongValueIsNamedAndAnOversizedFileIsRefusedUnread)
{
    const struct {
        qsizetype laenge; // of the surname
        const char* box;  // the refusal's box, or nullptr
        const char* log;  // the log's finding, or nullptr
    } faelle[] = {
        {qsizetype(kMaxXmlBytes) + 1, "größer als 16 MB und wird nicht eingelesen", nullptr},
        {1000 * 1000, nullptr, "Feld NAME: Wert mit 1000005 Zeichen, das Feld fasst 40 >"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.laenge);
        neuerBestand();
        const QString datei =
            schreibe("gross.xml",
                     teilnehmerDatei({{"AV900001", "Gut"}, {"AV900002", QString(f.laenge, 'A')}}));
        BUE_IN_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(datei);
        if (f.box) {
            EXPECT_TRUE(ui->shown("Fehler", QString::fromUtf8(f.box)))
                << ui->log().join('\n').toStdString();
            EXPECT_FALSE(w.form().PSHOK->isEnabled());
            EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF").size(), 0);
            continue;
        }
        ASSERT_TRUE(w.form().PSHOK->isEnabled());
        w.PSHOK();
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0].toObject().value("NAME").toString(), "Gut, Ida");
        const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
        EXPECT_TRUE(log.contains(QString::fromUtf8(f.log))) << log.left(2000).toStdString();
        EXPECT_LT(log.size(), 10000); // the value is named, not copied into the log
    }
}

// Text the reader could not resolve (an entity of a DTD it never loads) is no name: the
// participant is held back and the reference named.
TEST_F(XhwImport, AnUnresolvedReferenceHoldsItsParticipantBack)
{
    stored({});
    const QString datei = schreibe(
        "verweis.xml",
        teilnehmerDatei({{"AV910001", "Gut"}, {"AV910002", "&xxe;"}, {"AV910003", "&i;"}}));
    BUE_IN_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.PSHDATEI(datei);
    w.PSHOK();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 1);
    EXPECT_EQ(recs[0].toObject().value("NAME").toString(), "Gut, Ida");
    const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
    for (const char* v : {"Verweis >&xxe;< der Datei nicht aufgelöst", "Verweis >&i;< der Datei"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(v))) << v << "\n" << log.toStdString();
    EXPECT_TRUE(ui->shown("FERTIG !", "2 Datensätze wurden nicht übernommen"))
        << ui->log().join('\n').toStdString();
}

// A finding on the exam number names the field the number would go into: PNR for part 1, PNR_G
// for part 2.
TEST_F(XhwImport, AFindingOnTheExamNumberNamesThePartsField)
{
    const struct {
        const char* zeitpunkt;
        const char* befund;
    } faelle[] = {
        {"T1/ZP", "Feld PNR: Prüfnummer >9 1< ist keine Nummer"},
        {"GP/AP", "Feld PNR_G: Prüfnummer >9 1< ist keine Nummer"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeitpunkt);
        neuerBestand();
        const QString datei =
            schreibe("nummer.xml", teilnehmerDatei({{"AV700001", "Gut"}, {"AV700002", "Leer"}},
                                                   f.zeitpunkt, "9 1"));
        const QString log = importiere(datei);
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0].toObject().value("AVNR").toString(), "AV700001");
        EXPECT_TRUE(log.contains(QString::fromUtf8(f.befund))) << log.toStdString();
    }
}

// The automatic numbers fit the field they go into, prefix included: the window offers the
// digits of the highest number, and a run whose numbers could not fit refuses before it stores
// or logs anything, naming the length and the field. A candidate that still misses a value it was
// meant to get (a number pushed past the field by the numbers taken in the period) is counted in
// the closing box.
TEST_F(XhwImport, AutomaticNumbersFitTheirFieldOrTheRunRefusesToStart)
{
    const struct {
        const char* name;
        int anzahl;          // participants of the file
        const char* start;   // typed into the start field; nullptr: the window's own
        const char* stellen; // the digits the window offers
        const char* erste;   // PNR_G of the first participant; nullptr: the run refuses
    } faelle[] = {
        {"the highest number has four digits", 20, "9980", "4", "G9980"},
        {"the highest number has five digits", 20, "9990", "5", nullptr},
        {"ten thousand participants", 10000, nullptr, "5", nullptr},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        neuerBestand();
        for (const QString& alt : QDir(exchange).entryList({"ImportProtokoll_*"}))
            QFile::remove(exchange + alt);
        std::vector<std::pair<QString, QString>> teilnehmer;
        for (int i = 0; i < f.anzahl; ++i)
            teilnehmer.emplace_back(QStringLiteral("AV%1").arg(810000 + i), QStringLiteral("Zahl"));
        const QString datei = schreibe("nummern.xml", teilnehmerDatei(teilnehmer));
        BUE_IN_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(datei);
        ASSERT_TRUE(w.form().PSHOK->isEnabled());
        if (f.start)
            w.form().SLE1->setText(QString::fromLatin1(f.start));
        EXPECT_EQ(w.form().SLE2->text(), QString::fromLatin1(f.stellen));
        EXPECT_EQ(w.form().SLE5->text(), "G");
        ui->boxes.clear();
        w.PSHOK();
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        if (!f.erste) {
            EXPECT_TRUE(ui->shown("Prüfnummern",
                                  "hätten bis zu 6 Zeichen (Präfix >G<, 5 Stellen), das Feld "
                                  "PNR_G fasst 5 Zeichen."))
                << ui->log().join('\n').toStdString();
            EXPECT_FALSE(ui->shown("FERTIG !"));
            EXPECT_EQ(recs.size(), 0);
            EXPECT_TRUE(w.protokoll().isEmpty());
            EXPECT_TRUE(QDir(exchange).entryList({"ImportProtokoll_*"}).isEmpty());
            // The user can shorten the prefix or the digits and start again.
            EXPECT_TRUE(w.form().PSHOK->isEnabled());
            EXPECT_TRUE(w.form().SLE5->isEnabled());
            continue;
        }
        ASSERT_EQ(recs.size(), f.anzahl);
        EXPECT_EQ(byAvnr(recs, "AV810000").value("PNR_G").toString(), QString::fromLatin1(f.erste));
        EXPECT_EQ(byAvnr(recs, "AV810019").value("PNR_G").toString(), "G9999");
        EXPECT_TRUE(ui->shown("FERTIG !"));
        EXPECT_FALSE(ui->shown("FERTIG !", "ohne einen Wert"))
            << ui->log().join('\n').toStdString();
    }
}

// A candidate stored without a value it was meant to get is counted in the closing box with
// what it misses: here the number after the taken G9999 is G10000, one character more than the
// field holds.
TEST_F(XhwImport, TheClosingBoxCountsACandidateStoredWithoutItsNumber)
{
    stored({{{"AVNR", "X1"}, {"NAME", "Halter, Hans"}, {"JAHR_G", "2024SO"}, {"PNR_G", "G9999"}}});
    const QString datei = schreibe("voll.xml", teilnehmerDatei({{"AV820001", "Ohne"}}));
    BUE_IN_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.PSHDATEI(datei);
    w.form().SLE1->setText(QStringLiteral("9999"));
    EXPECT_EQ(w.form().SLE2->text(), "4");
    w.PSHOK();
    const QJsonObject r = byAvnr(dbfread(dp + "PRUEFUNG.DBF"), "AV820001");
    EXPECT_EQ(r.value("NAME").toString(), "Ohne, Ida");
    EXPECT_EQ(r.value("PNR_G").toString(), "");
    EXPECT_TRUE(ui->shown("FERTIG !", "1 Datensatz wurde ohne einen Wert gespeichert, den er "
                                      "erhalten sollte:\r\n- Satz >1< (Ausb.VertragNr. "
                                      ">AV820001<): Feld PNR_G: "))
        << ui->log().join('\n').toStdString();
}
