// Every import that puts a number of another program's file into a number field (the candidate
// table's VRECNO, N(6,0)) takes it with all its digits or holds its row back and names it: the
// CSV import, and the DBF import row by row and as a whole file (a spreadsheet's DBF holds the
// number as text). One table of cases for all of them; the table is read back with dbfread.
#include "csv_lauf_fixture.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "support/zahl_faelle.h"

using namespace edk::imports;
using namespace importstest;
using namespace csvlauftest;

namespace
{

using Import = std::function<QString(const std::vector<Satz>&)>; // gives the protocol's text

class ImportsZahlen : public ImportsCsvLauf
{
  protected:
    DbfImport dbf{context};

    QString csv(const std::vector<Satz>& saetze)
    {
        std::vector<QStringList> rows;
        std::vector<int> alle;
        for (const Satz& s : saetze) {
            rows.push_back({s.at("AVNR"), s.at("NAME"), "Vera", "Weg 1", "12345", "Ort",
                            "01.01.2000", s.at("VRECNO")});
            alle.push_back(int(alle.size()));
        }
        lesen(kKopf + QStringList{"VRECNO"}, rows);
        vorschau(alle);
        EXPECT_TRUE(lauf().gestartet) << ui->log().join('\n').toStdString();
        return protokoll().join("\r\n");
    }
    QString dbfDatei(const std::vector<Satz>& saetze, bool ganz)
    {
        pydbftest::pyDbf(aus + "KOPIE.DBF", "fp", saetze, {}, {}, QStringLiteral("cp850"),
                         {{"VRECNO", "C(10)"}});
        dbf.dateiWahl(nullptr, aus + "KOPIE.DBF");
        dbf.rb1();
        const TabellenLoeschen loeschen = [](QWidget*) {};
        ui->replies = ganz ? std::deque<ui::Reply>{ui::Reply::Yes, ui::Reply::No}
                           : std::deque<ui::Reply>{ui::Reply::No};
        const DbfLaufErgebnis r = DBFIMPORT_LAUF(
            context, nullptr, {dbf.datei, true, true, ganz, dbf.gewaehlt()}, gruppen, loeschen);
        EXPECT_TRUE(r.beendet) << ui->log().join('\n').toStdString();
        return edk::fromAnsi(readAll(r.protokoll));
    }
};

TEST_F(ImportsZahlen, ANumberArrivesWithAllItsDigitsInEveryImport)
{
    std::vector<Satz> saetze;
    QStringList avnr, vrecno, befunde;
    for (const testsupport::ZahlFall& f : testsupport::kZahlFaelle) {
        const QString a = QString::number(5001 + saetze.size());
        saetze.push_back({{"AVNR", a},
                          {"NAME", QStringLiteral("Name %1").arg(saetze.size() + 1)},
                          {"VRECNO", QString::fromUtf8(f.text)}});
        if (f.ganzzahl) {
            avnr << a;
            vrecno << QString::number(*f.ganzzahl);
        } else {
            befunde << QString::fromUtf8(f.befund);
        }
    }
    // The CSV import gives a new candidate the VRECNO of a chain's first record itself: there
    // the check decides only which rows go in. The DBF import, row by row and as a whole file,
    // takes a VRECNO that is not 0 for a repeat and finds its predecessor by its chain: these
    // rows belong to no chain, so each link is dropped, and the protocol names the row.
    enum Wert { Null, Verweis };
    const std::tuple<const char*, Import, Wert> importe[] = {
        {"CSV", [&](const std::vector<Satz>& s) { return csv(s); }, Null},
        {"DBF row by row", [&](const std::vector<Satz>& s) { return dbfDatei(s, false); }, Verweis},
        {"DBF whole file", [&](const std::vector<Satz>& s) { return dbfDatei(s, true); }, Verweis},
    };
    QStringList verwiesen; // what the DBF import stores
    for (const QString& v : vrecno)
        verwiesen << (v.toInt() > 0 ? QStringLiteral("0") : v);
    for (const auto& [name, import, wert] : importe) {
        SCOPED_TRACE(name);
        makePruefung({});
        ui->boxes.clear();
        const QString protokoll = import(saetze);
        QStringList gespeichertAvnr, gespeichertVrecno;
        for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF")) {
            gespeichertAvnr << v.toObject()["AVNR"].toString();
            gespeichertVrecno << v.toObject()["VRECNO"].toString();
        }
        EXPECT_EQ(gespeichertAvnr, avnr);
        EXPECT_EQ(gespeichertVrecno, wert == Verweis ? verwiesen : QStringList(avnr.size(), "0"));
        for (qsizetype i = 0; i < vrecno.size() && wert == Verweis; ++i)
            EXPECT_EQ(protokoll.contains("Zum Wiederholer-Satz (AVNummer " + avnr[i] +
                                         ") ist kein vorheriger Satz seiner Folge im "
                                         "Datenbestand"),
                      vrecno[i].toInt() > 0)
                << vrecno[i].toStdString() << "\n"
                << protokoll.toStdString();
        for (const QString& b : befunde)
            EXPECT_TRUE(protokoll.contains("VRECNO") && protokoll.contains(b))
                << b.toStdString() << "\n"
                << protokoll.toStdString();
    }
}

} // namespace
