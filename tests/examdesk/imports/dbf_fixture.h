// Shared set-up of the DBF import tests: the import model of the chosen file, examiner copies
// written by Python's dbf module, the whole copy taken over with its task tables, and the run's
// protocol read back.
#pragma once

#include "common/foundation/Funktionen_Low_Datei.h"
#include "csv_fixture.h"
#include "examdesk/imports/Dbfimport.h"
#include "examdesk/imports/Dbfimport_Lauf.h"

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

    // An examiner copy without memo (kind 0x03).
    void prueferKopie(const QString& datei, const QStringList& namen)
    {
        QString out;
        const int rc = testsupport::runProgram(
            testsupport::systemPython(),
            QStringList{"-c",
                        "import sys, dbf\n"
                        "t = dbf.Table(sys.argv[1], 'PRNAME C(50); GRUPPE C(1); SET C(50)', "
                        "dbf_type='db3', codepage='cp1252')\n"
                        "t.open(dbf.READ_WRITE)\n"
                        "for n in sys.argv[2:]: t.append({'prname': n, 'gruppe': '7'})\n"
                        "t.close()\n",
                        datei} +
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

} // namespace dbftest
