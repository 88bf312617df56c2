// One birth-date rule in every reader of this area (the CSV and ODAV imports, the DBF import row
// by row and whole, from a character field and from a date field): the cases of
// geburtsdaten_faelle.h, each a row of one file written by python's csv and dbf modules or by the
// test itself; a held-back row is named, a stored one keeps its date. Read back with dbfread.
#include "csv_lauf_fixture.h"
#include "dbf_fixture.h"
#include "examdesk/support/geburtsdaten_faelle.h"
#include "odav_fixture.h"

using namespace edk::imports;
using namespace importstest;
using geburtstest::avnr;
using geburtstest::faelle;

namespace
{

// GEBDATUM by AVNR of the records stored.
std::map<QString, QString> gespeichert(const QJsonArray& recs)
{
    std::map<QString, QString> out;
    for (const QJsonValue& v : recs)
        out[v.toObject()["AVNR"].toString()] = v.toObject()["GEBDATUM"].toString();
    return out;
}

// Each case's row is stored with its date or held back, as the table says; a held-back row is
// named (`genannt`, in the reader's own words). `dabei`: the cases the reader's file holds.
void wieDieTabelle(const std::map<QString, QString>& nachher,
                   const std::function<QString(size_t)>& avnrVon,
                   const std::function<bool(size_t)>& genannt,
                   const std::function<bool(size_t)>& dabei = {})
{
    for (size_t i = 0; i < faelle().size(); ++i) {
        if (dabei && !dabei(i))
            continue;
        const geburtstest::Fall& f = faelle()[i];
        SCOPED_TRACE(f.text);
        const auto it = nachher.find(avnrVon(i));
        if (f.gespeichert) {
            ASSERT_NE(it, nachher.end());
            EXPECT_EQ(it->second, QString::fromLatin1(f.gespeichert));
        } else {
            EXPECT_EQ(it, nachher.end()) << (it != nachher.end() ? it->second.toStdString() : "");
            EXPECT_TRUE(genannt(i));
        }
    }
}

class GeburtCsv : public csvlauftest::ImportsCsvLauf
{
};

class GeburtOdav : public importstest::ImportsTest
{
};

class GeburtDbf : public dbftest::ImportsDbf
{
  protected:
    // The file of every case: GEBDATUM as a character field holds it (`datumsfeld` false) or
    // as a date field (the cases a date field can hold).
    void datei(bool datumsfeld)
    {
        std::vector<importstest::Satz> rows;
        for (size_t i = 0; i < faelle().size(); ++i) {
            const geburtstest::Fall& f = faelle()[i];
            if (datumsfeld && !f.feld)
                continue;
            rows.push_back({{"AVNR", avnr(i)},
                            {"NAME", "Geburt " + QString::number(i)},
                            {"GEBDATUM", QString::fromLatin1(datumsfeld ? f.feld : f.text)}});
        }
        pydbftest::pyDbf(aus + "KOPIE.DBF", "fp", rows, {}, {}, QStringLiteral("cp850"),
                         datumsfeld ? std::map<QString, QString>{}
                                    : std::map<QString, QString>{{"GEBDATUM", "C(11)"}});
    }
};

} // namespace

TEST_F(GeburtCsv, TheBirthDateRuleHoldsInTheCsvImport)
{
    makePruefung({});
    std::vector<QStringList> rows;
    std::vector<int> alle;
    for (size_t i = 0; i < faelle().size(); ++i) {
        rows.push_back({avnr(i), "Geburt", "Nr" + QString::number(i), "Weg 1", "12345", "Ort",
                        QString::fromLatin1(faelle()[i].text)});
        alle.push_back(int(i));
    }
    lesen({"AVNR", "NAME", "VORNAME", "STRASSE", "PLZ", "ORT", "GEBDATUM"}, rows);
    m.sle1 = "5";
    m.sle5 = "3";
    vorschau(alle);
    const CsvLaufErgebnis r = lauf();
    EXPECT_TRUE(r.gestartet) << ui->log().join('\n').toStdString();
    // The closing box and the protocol name each held-back row by its line in the file (the
    // header is line 1).
    QString gesagt = ui->log().join('\n');
    for (const QString& p : protokolle())
        gesagt += edk::fromAnsi(readAll(temp + p));
    wieDieTabelle(
        gespeichert(dbfread(dp + "PRUEFUNG.DBF")), [](size_t i) { return avnr(i); },
        [&](size_t i) { return gesagt.contains(QStringLiteral("Zeile >%1<").arg(i + 2)); });
    EXPECT_FALSE(::testing::Test::HasFailure()) << gesagt.toStdString();
}

TEST_F(GeburtOdav, TheBirthDateRuleHoldsInTheOdavImport)
{
    makePruefung({});
    OdavImport m{context};
    m.setup();
    const QString datei = aus + "AZUBI-1.TXT";
    QByteArray bytes = odavtest::odav({});
    auto odavAvnr = [](size_t i) { return "11111111111111" + avnr(i).right(2); };
    for (size_t i = 0; i < faelle().size(); ++i) {
        QStringList f = odavtest::kandidatFelder(odavAvnr(i), "9", "Anna Geburt");
        f[3] = QString::fromLatin1(faelle()[i].text);
        bytes += edk::toAnsi(f.join(';')) + "\r\n";
    }
    writeAll(datei, bytes);
    ASSERT_TRUE(m.dateiLesen(nullptr, datei));
    m.sle1 = "5";
    m.sle5 = "3";
    ui->replies = {ui::Reply::Yes, ui::Reply::Yes, ui::Reply::Yes};
    m.lauf(nullptr);
    const QString protokoll = ui->log().join('\n') + edk::fromAnsi(readAll(m.cdatei));
    // ODAV names a row by its number in the file and its AVNR.
    wieDieTabelle(gespeichert(dbfread(dp + "PRUEFUNG.DBF")), odavAvnr,
                  [&](size_t i) { return protokoll.contains(odavAvnr(i)); });
    EXPECT_FALSE(::testing::Test::HasFailure()) << protokoll.toStdString();
}

// Both roads, each over a file with GEBDATUM as a character field and as a date field.
TEST_F(GeburtDbf, TheBirthDateRuleHoldsInBothRoadsOfTheDbfImport)
{
    for (const bool ganz : {false, true})
        for (const bool datumsfeld : {false, true}) {
            SCOPED_TRACE(std::string(ganz ? "whole file, " : "row by row, ") +
                         (datumsfeld ? "date field" : "character field"));
            makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
            ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
            datei(datumsfeld);
            m.dateiWahl(nullptr, aus + "KOPIE.DBF");
            m.rb1();
            // The whole-file road asks before it replaces the table; no task tables.
            ui->replies = ganz ? std::deque<ui::Reply>{ui::Reply::Yes, ui::Reply::No}
                               : std::deque<ui::Reply>{ui::Reply::No};
            const DbfLaufErgebnis r =
                DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, ganz, m.gewaehlt()}, gruppen,
                               [](QWidget*) {});
            EXPECT_TRUE(r.beendet) << ui->log().join('\n').toStdString();
            const QString protokoll = edk::fromAnsi(readAll(r.protokoll));
            wieDieTabelle(
                gespeichert(dbfread(dp + "PRUEFUNG.DBF")), [](size_t i) { return avnr(i); },
                [&](size_t i) { return protokoll.contains("AVNummer " + avnr(i)); },
                [&](size_t i) { return !datumsfeld || faelle()[i].feld; });
            EXPECT_FALSE(::testing::Test::HasFailure()) << protokoll.toStdString();
            tables::DATABASECLOSE(context);
            for (const QString& f : QDir(dp).entryList(QDir::Files))
                QFile::remove(dp + f);
        }
}
