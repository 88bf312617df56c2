// The birth-date rule in the database tools: the table browser's "Append-DBF" holds back a record
// whose birth date the rule refuses, as every import does (the cases of geburtsdaten_faelle.h,
// from a character field and from a date field, written by python3-dbf, read back with
// dbfread), and the plausibility check names every stored birth date outside the rule.
#include "browser_fixture.h"
#include "examdesk/support/geburtsdaten_faelle.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/tools/Plausibilitaet.h"

using browsertest::Browser;
using edk::tools::STDDATAWINDOW;
using geburtstest::avnr;
using geburtstest::faelle;

TEST_F(Browser, TheBirthDateRuleHoldsInTheAppend)
{
    for (const bool datumsfeld : {false, true}) {
        SCOPED_TRACE(datumsfeld ? "date field" : "character field");
        // Each file's AVNRs of their own: the second append goes into the table the first filled.
        const QString vorne = datumsfeld ? "D" : "T";
        QStringList saetze;
        std::map<size_t, int> satz; // case -> its record in the file
        for (size_t i = 0; i < faelle().size(); ++i) {
            const geburtstest::Fall& f = faelle()[i];
            if (datumsfeld && !f.feld)
                continue;
            saetze << QStringLiteral(R"({"AVNR": "%1", "NAME": "Geburt %2", "GEBDATUM": "%3"})")
                          .arg(vorne + avnr(i))
                          .arg(i)
                          .arg(QString::fromLatin1(datumsfeld ? f.feld : f.text));
            satz[i] = int(saetze.size());
        }
        const QString other = fremd(datumsfeld ? "DATUM.DBF" : "TEXT.DBF",
                                    datumsfeld ? "AVNR C(20); NAME C(40); GEBDATUM D"
                                               : "AVNR C(20); NAME C(40); GEBDATUM C(11)",
                                    "db3", "cp1252", saetze.join(','));
        const QString pruefung = dp + "PRUEFUNG.DBF";
        {
            STDDATAWINDOW w(testsupport::context(), nullptr, pruefung, false);
            ui->replies = {ui::Reply::Yes, ui::Reply::No};
            ui->paths = {other};
            w.APPEND_DBF();
            w.close();
        }
        QString gesagt = ui->log().join('\n');
        const QString marke = "Das Protokoll nennt alle mit ihrem Grund:\r\n";
        if (const qsizetype at = gesagt.indexOf(marke); at >= 0)
            gesagt += edk::fromAnsi(importstest::readAll(
                gesagt.mid(at + marke.size()).section(QLatin1Char('\n'), 0, 0).trimmed()));
        std::map<QString, QString> nachher;
        for (const QJsonValue& v : dbfread(pruefung))
            nachher[v.toObject()["AVNR"].toString()] = v.toObject()["GEBDATUM"].toString();
        for (const auto& [i, nr] : satz) {
            const geburtstest::Fall& f = faelle()[i];
            SCOPED_TRACE(f.text);
            const auto it = nachher.find(vorne + avnr(i));
            if (f.gespeichert) {
                ASSERT_NE(it, nachher.end()) << gesagt.toStdString();
                EXPECT_EQ(it->second, QString::fromLatin1(f.gespeichert));
            } else {
                EXPECT_EQ(it, nachher.end()) << it->second.toStdString();
                EXPECT_TRUE(gesagt.contains(QStringLiteral("Satz >%1<: Feld GEBDATUM: ").arg(nr)))
                    << gesagt.toStdString();
            }
        }
        ui->boxes.clear();
    }
}

// The plausibility check names each stored birth date outside the rule (a date field holds them
// all but the one with a blank inside), and no other.
TEST_F(Browser, ThePlausibilityCheckNamesStoredBirthDatesOutsideTheRule)
{
    std::vector<toolstest::Satz> saetze;
    for (size_t i = 0; i < faelle().size(); ++i)
        if (faelle()[i].feld)
            saetze.push_back(toolstest::kandidat(
                "2024SO", QString::number(10 + i),
                {{"AVNR", avnr(i)}, {"GEBDATUM", QString::fromLatin1(faelle()[i].feld)}}));
    makeCandidates(saetze);
    edk::tools::PlausOptionen o;
    o.alle = true;
    o.teil2 = false;
    o.folge = edk::tools::Listfolge::Satzfolge;
    const QString t = edk::fromAnsi(importstest::readAll(
        edk::tools::plausibilitaet(testsupport::context(), nullptr, o, abbruch).protokoll));
    int satz = 0;
    for (size_t i = 0; i < faelle().size(); ++i) {
        const geburtstest::Fall& f = faelle()[i];
        if (!f.feld)
            continue;
        SCOPED_TRACE(f.text);
        const QString zeile = QStringLiteral("- Satz >%1< Geburtsdatum >%2< ist nicht plausibel")
                                  .arg(++satz)
                                  .arg(QString::fromLatin1(f.text));
        EXPECT_EQ(t.contains(zeile), !f.gespeichert) << t.toStdString();
    }
}
