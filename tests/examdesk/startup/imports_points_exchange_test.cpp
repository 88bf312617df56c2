// A row of outsourced examiner points that the capture would refuse stays out of the candidate
// table, and so out of what the chamber gets: the copy written by python3-dbf goes through the
// points import, then the same candidates through the ESCAPE export (its working copy read back
// with dbfread) and the ODAV result file.
#include "examdesk/escape_odav/escape_fixture.h"

#include "examdesk/escape_odav/ESC_Export.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/imports/Punkteimport_Lauf.h"
#include "examdesk/support/groups_services_stub.h"
#include "examdesk/support/py_dbf.h"
#include "support/main_window_fake.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace edk;

namespace
{

// Two candidates go down the same path, one with a faulty group and one with sound points, so each
// step shows the refusal next to the normal result. The import fills the candidate table from the
// outsourced copy, and both exports then read that table, so the order of the runs matters. Each
// export is asked for both records and has to leave out the refused one by itself.
class PunkteAustausch : public escapetest::EscapeTest
{
  protected:
    testsupport::NotingMainWindow schreibtisch; // files handed to the desktop are noted
    edk::groupstest::GroupServicesStub gruppen;

    void SetUp() override
    {
        EscapeTest::SetUp();
        makeTable(table(QStringLiteral("2026WI")), standardRecords());
    }

    static QJsonObject stueck(int bav, int pers, int gruppe)
    {
        // BAV_NR with BAV_INTERN, and PERSNUMMER, correspond to the parts of a candidate's AVNR
        // and PERSNR: 4711 and 1 belong to "4711_1", 900 to "900_1". NUM3 carries the group, 1 to
        // 5.
        return QJsonObject{{"BAV_NR", bav}, {"BAV_INTERN", 1}, {"PERSNUMMER", pers}, {"NUM1", 1},
                           {"NUM2", 1},     {"NUM3", gruppe},  {"NUM4", 0},          {"NUM5", 0}};
    }
};

TEST_F(PunkteAustausch, RefusedRowReachesNeitherTheEscapeCopyNorTheOdavFile)
{
    const ::groupstest::Fields basis{{"JAHR", "2026WI"}, {"VERSION", "VO2021"}, {"BERUF", "1"}};
    const auto kandidat = [&](const char* avnr, const char* name, const char* persnr,
                              const char* pnr) {
        ::groupstest::Fields f = basis;
        f.insert({{"AVNR", avnr}, {"NAME", name}, {"PERSNR", persnr}, {"PNR", pnr}});
        return f;
    };
    // The order fixes the record numbers, Muster 1 and Gut 2, on which the lists {1, 2} and the
    // checks by position rely.
    stored({kandidat("4711_1", "Muster, Max", "900_1", "01"),
            kandidat("4712_1", "Gut, Gerd", "901_1", "02")});
    {
        // The block ends the exclusive open before the import needs the table.
        auto db =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(db && db->createIndex(dp + "INAVNR.CDX", "AVNR", {}));
    }

    // The outsourced copy: Muster's second group holds letters among the examiners' points.
    const auto quellSatz = [](const ::groupstest::Fields& k, const char* g2, const char* pp,
                              const char* pp100) {
        pydbftest::Satz s{{"AVNR", k.at("AVNR")},
                          {"NAME", k.at("NAME")},
                          {"JAHR", "2026WI"},
                          {"PNR", k.at("PNR")},
                          {"PP", pp},
                          {"PP100", pp100}};
        // Nine characters hold three examiners' points of three characters each, so "080080080" is
        // 80, 80 and 80.
        for (const char* g : {"G1", "G3", "G4", "G5"})
            s[QString::fromLatin1(g)] = QStringLiteral("080080080");
        s["G2"] = QString::fromLatin1(g2);
        return s;
    };
    const QString aus = root.path() + QStringLiteral("/Sicherung/");
    const QString datei = aus + QStringLiteral("AUS_2026WI_T1.DBF");
    // "8a0 6x 58" splits into "8a0", " 6x" and " 58". The first two are refused and the third is
    // valid, so the protocol line expected below names only examiners 1 and 2, with the blanks
    // trimmed.
    pydbftest::pyDbf(
        datei, QStringLiteral("fp"),
        {quellSatz(kandidat("4711_1", "Muster, Max", "900_1", "01"), "8a0 6x 58", "21", "70"),
         quellSatz(kandidat("4712_1", "Gut, Gerd", "901_1", "02"), "080080080", "24", "80")});
    ui->dialogHandlers.push_back([](QDialog&) { return 0; }); // the protocol window
    const imports::PunkteLaufErgebnis r =
        imports::PUNKTEIMPORT_LAUF(testsupport::context(), nullptr,
                                   {datei, "Punkte-Import aus Teil1 erkannt", {1, 2}}, gruppen);
    EXPECT_EQ(r.abgelehnt, 1);
    EXPECT_EQ(r.geaendert, 1);
    EXPECT_TRUE(r.protokoll.contains(
        "Satz 1, AVNummer 4711_1 ** Muster, Max: Feld G2 Prüferwert 1 Wert >8a0<, Feld G2 "
        "Prüferwert 2 Wert >6x< unzulässig, keine Daten an die Zieldatei übergeben.\r\n"))
        << r.protokoll.toStdString();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 2);
    // The refusal covers the whole row: G1, PP and PP100 were sound in the copy and still stay
    // blank.
    for (const char* feld : {"G1", "G2", "PP", "PP100"})
        EXPECT_EQ(recs[0].toObject().value(feld).toString().trimmed(), "") << feld;
    // A refused row does not end the run; the next one is stored.
    EXPECT_EQ(recs[1].toObject().value("PP").toString().trimmed(), "24");

    // The ESCAPE export: Muster's pieces stay as the chamber wrote them.
    QJsonArray nied;
    for (int g = 1; g <= 5; ++g)
        nied.append(stueck(4711, 900, g));
    for (int g = 1; g <= 5; ++g)
        nied.append(stueck(4712, 901, g));
    phTabellen(QJsonDocument(QJsonObject{{"PHPRNIED", nied}}).toJson());
    // The export's outcome is read from PZPRNIED, which starts as a copy of PHPRNIED. The memo
    // file has to go along with its DBF.
    ASSERT_TRUE(QFile::copy(ordner + "PHPRNIED.DBF", ordner + "PZPRNIED.DBF"));
    ASSERT_TRUE(QFile::copy(ordner + "PHPRNIED.FPT", ordner + "PZPRNIED.FPT"));
    escape::EscExportAuftrag ea;
    ea.ordner = ordner;
    ea.zeitraum = "2026WI";
    ea.liste = {1, 2};
    ea.para1 = QStringList{"111", "112", "113", "114", "115"};
    ea.para2 = QStringList{"111", "112", "211", "212", "221", "222", "231", "232"};
    const escape::EscExportErgebnis ee =
        escape::ESCAPEEXPORTLAUF(testsupport::context(), nullptr, ea);
    // Counts candidates, not pieces: Gut's five pieces make 1.
    EXPECT_EQ(ee.geschrieben, 1);
    EXPECT_TRUE(QString::fromLatin1(::groupstest::readAll(ee.protokoll))
                    .contains("keinen Ergebniseintrag gefunden in Satz: 1"));
    const QJsonArray kopie = dbfread(ordner + "PZPRNIED.DBF");
    ASSERT_EQ(kopie.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const QJsonObject st = kopie[i].toObject();
        // The pieces were appended by candidate, so 0 to 4 are Muster's and 5 to 9 Gut's.
        const bool muster = i < 5;
        EXPECT_EQ(st.value("ERFASST").toBool(), !muster) << i;
        for (const char* p : {"P1", "P2", "P3"})
            EXPECT_EQ(st.value(p).toDouble(), muster ? 0.0 : 80.0) << i << p;
    }

    // The ODAV file holds Gut's line alone.
    escape::OdavAuftrag oa;
    oa.zeitraum = "2026WI";
    oa.pruefdatum = QDate(2027, 1, 11);
    oa.avnr = true;
    oa.liste = {1, 2};
    ui->replies.push_back(ui::Reply::No); // do not open the file
    const escape::OdavErgebnis oe = escape::ODAVLAUF(testsupport::context(), nullptr, oa);
    EXPECT_EQ(oe.geschrieben, 1);
    const QString zeilen = QString::fromLatin1(::groupstest::readAll(oe.datei));
    // A lone line carries no line end, so a single CRLF would already mean a second line.
    EXPECT_EQ(zeilen.count(QStringLiteral("\r\n")), 0) << zeilen.toStdString();
    EXPECT_TRUE(zeilen.startsWith("GUT|GERD|")) << zeilen.toStdString();
    // "70,00" is how Muster's PP100 of 70 would appear.
    EXPECT_FALSE(zeilen.contains("MUSTER") || zeilen.contains("70,00")) << zeilen.toStdString();
    EXPECT_TRUE(QString::fromLatin1(::groupstest::readAll(oe.protokoll))
                    .contains(QString::fromUtf8("keine Übergabe, Berechnungswerte fehlen")));
}

} // namespace
