// Shared set-up of the DBF import tests: the import model of the chosen file, examiner copies
// written by Python's dbf module, the whole copy taken over with its task tables, and the run's
// protocol read back.
#pragma once

#include "common/foundation/Funktionen_Low_Datei.h"
#include "csv_fixture.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"

namespace dbftest
{

using namespace edk::imports;
using namespace importstest;

// The separator of task-table names written before the '@' (the character 127).
inline const QString D = QString(QChar(127));

class ImportsDbf : public ImportsTest
{
  protected:
    DbfImport m{context};

    void TearDown() override
    {
        context.setEngine(nullptr);
        ImportsTest::TearDown();
    }

    // An examiner copy without memo (kind 0x03) in `codepage`; `ohneKennung`: its code-page mark
    // cleared afterwards (byte 29 is 0, as DOS tools leave it).
    void prueferKopie(const QString& datei, const QStringList& namen,
                      const QString& codepage = QStringLiteral("cp1252"), bool ohneKennung = false)
    {
        QString out;
        const int rc = testsupport::runProgram(
            testsupport::systemPython(),
            QStringList{"-c",
                        "import sys, dbf\n"
                        "t = dbf.Table(sys.argv[1], 'PRNAME C(50); GRUPPE C(1); SET C(50)', "
                        "dbf_type='db3', codepage=sys.argv[2])\n"
                        "t.open(dbf.READ_WRITE)\n"
                        "for n in sys.argv[4:]: t.append({'prname': n, 'gruppe': '7'})\n"
                        "t.close()\n"
                        "if sys.argv[3] == '1':\n"
                        "    with open(sys.argv[1], 'r+b') as f:\n"
                        "        f.seek(29); f.write(b'\\x00')\n",
                        datei, codepage, ohneKennung ? "1" : "0"} +
                namen,
            &out);
        ASSERT_EQ(rc, 0) << out.toStdString();
    }
    // Takes the whole copy over, with its task tables under the candidates' keys of `dienste`.
    DbfLaufErgebnis alleMitTabellen(edk::groups::Services& dienste)
    {
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        ui->replies = {ui::Reply::Yes};
        return DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, false, m.gewaehlt()},
                              dienste);
    }
    QStringList protokoll(const QString& datei) const
    {
        return edk::fromAnsi(readAll(datei)).split("\r\n");
    }
};

// An attempt of a candidate in the move-out folder's table: the first one (`wh` empty) or a
// Teil-2 repeat keeping the first one's Teil-1 period and number; `vor` its predecessor's record
// in the file. Its time index's stem ends in the AVNR's last character.
inline Satz versuch(const QString& avnr, const QString& name, const QString& pnr,
                    const QString& jahrG, const QString& pnrG, const QString& wh = {},
                    const QString& vor = {})
{
    Satz s = {{"AVNR", avnr},
              {"NAME", name},
              {"JAHR", "2022SO"},
              {"PNR", pnr},
              {"JAHR_G", jahrG},
              {"PNR_G", pnrG},
              {"OK", wh.isEmpty() ? "F" : "T"},
              {"TINDEX", "20200101_101010_00000" + avnr.right(1) + "_0" +
                             QString::number(wh.isEmpty() ? 0 : 1)}};
    if (!wh.isEmpty())
        s["WH"] = wh;
    if (!vor.isEmpty())
        s["VRECNO"] = vor;
    return s;
}

// The protocol `p` of a way back names the chain of `avnr` (`person`) with the rows `zeilen`, of
// which `abgelehnt` were refused themselves: each refused row with its own finding; when the
// chain stayed out (`zurueck` false) and has more than one row, each row with the chain and why
// it stays; the person as not imported with his tables exactly when he stayed out.
inline void ketteGenannt(const QStringList& p, const QString& avnr, const QString& person,
                         const QList<int>& zeilen, const QList<int>& abgelehnt, bool zurueck)
{
    QStringList alle, nein;
    for (const int z : zeilen)
        alle << QString::number(z);
    for (const int z : abgelehnt)
        nein << QString::number(z);
    for (const int z : zeilen) {
        const QString folge = "Datensatz " + QString::number(z) + ", AVNummer " + avnr + " ** " +
                              person + " nicht zugefügt: die Wiederholer-Folge der Datensätze " +
                              alle.join(", ") + " (AVNummer " + avnr +
                              ") wird nur ganz übernommen, Datensatz " + nein.join(", ") +
                              " ist abgelehnt. Die Folge bleibt mit ihren Tabellen in der "
                              "Auslagerung.";
        EXPECT_EQ(p.contains(folge), !zurueck && zeilen.size() > 1) << folge.toStdString() << "\n"
                                                                    << p.join("\n").toStdString();
    }
    for (const int z : abgelehnt)
        EXPECT_TRUE(std::any_of(p.begin(), p.end(), [&](const QString& l) {
            return l.startsWith("Datensatz " + QString::number(z) + ", AVNummer " + avnr + " ** " +
                                person) &&
                   !l.contains("Wiederholer-Folge");
        })) << p.join("\n").toStdString();
    EXPECT_EQ(p.contains("Der Prüfling " + person + " (AVNr. " + avnr +
                         ") wurde nicht importiert, seine Tabellen bleiben in der Auslagerung."),
              !zurueck);
}

} // namespace dbftest
