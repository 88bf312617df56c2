// Shared set-up of the import tests: a data path with a candidate table and its INAVNR index in
// a temporary folder, the built-in trade areas, a pinned clock, a temp path for protocols, and
// helpers that write outsourced copies with python3-dbf and read tables back with dbfread.
#pragma once

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/groups/Services.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/support/groups_services_stub.h"
#include "examdesk/support/py_dbf.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/main_window_fake.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace importstest
{

// The group area's services as the imports use them: the task-table key is the group module's own.
using GruppenDienste = edk::groupstest::GroupServicesStub;

using Satz = pydbftest::Satz;

// One person in two periods, the later record a repetition: the chain check of an import's
// closing re-index would link and lock the earlier record (and asks before it does).
inline std::vector<Satz> einePersonInZweiZeitraeumen()
{
    return {{{"AVNR", "12345"},
             {"NAME", "Muster, Max"},
             {"PLZ", "80331"},
             {"PERSNR", "C12345_000"},
             {"TINDEX", "20240502_101010_000001_00"},
             {"JAHR_G", "2024SO"}},
            {{"AVNR", "12345"},
             {"NAME", "Muster, Max"},
             {"PLZ", "80331"},
             {"PERSNR", "C12345_001"},
             {"TINDEX", "20240502_101010_000002_00"},
             {"JAHR_G", "2025SO"},
             {"WH", "21"}}};
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class ImportsTest : public ::testing::Test
{
  protected:
    edk::RunContext& context = testsupport::context();
    GruppenDienste gruppen;
    testsupport::TempDir root;
    QString dp, aus, temp;
    ui::ScopedUi ui;
    std::unique_ptr<edk::ScopedJetzt> now;
    testsupport::NotingMainWindow schreibtisch;
    QStringList& geoeffnet = schreibtisch.geoeffnet; // files handed to the desktop

    void SetUp() override
    {
        now = std::make_unique<edk::ScopedJetzt>(QDateTime(QDate(2024, 5, 2), QTime(10, 15, 30)));
        dp = root.path() + QStringLiteral("/DATEN/");
        aus = root.path() + QStringLiteral("/Sicherung/");
        temp = root.path() + QStringLiteral("/temp/");
        QDir().mkpath(dp);
        QDir().mkpath(aus);
        QDir().mkpath(temp);
        tables::setDataPath(context, dp);
        context.settings().Beruf = QStringLiteral("1");
        context.STANDARDTREIBER = QStringLiteral("DBFCDX");
        context.setTempFolder(temp);
        context.RECHTESTRING = QStringLiteral("J ");
        registry::setLocations(root.file(QStringLiteral("user.ini")),
                               root.file(QStringLiteral("machine.ini")));
        context.runTables().BERUFSLISTE.clear();
        for (const tables::BuiltInBeruf& b : tables::builtInBerufe())
            context.runTables().BERUFSLISTE << b.beruf;
        context.setUi(&ui.get());
    }
    void TearDown() override
    {
        tables::DATABASECLOSE(context);
        registry::setLocations(QString(), QString());
    }

    // The candidate table of the data path with these records and its INAVNR index.
    void makePruefung(const std::vector<Satz>& records)
    {
        // A table made anew has no index files of an earlier one beside it: their keys would
        // name records it does not hold, and every lookup would stop on them.
        for (const QString& f : QDir(dp).entryList(
                 {QStringLiteral("*.CDX"), QStringLiteral("*.NTX"), QStringLiteral("*.JNL")},
                 QDir::Files))
            QFile::remove(dp + f);
        ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + QStringLiteral("PRUEFUNG")));
        std::unique_ptr<tables::Db> db =
            context.engine().open(dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (const Satz& rec : records) {
            ASSERT_TRUE(db->appendBlank());
            for (const auto& [k, v] : rec) {
                if (k == QLatin1String("*"))
                    EXPECT_TRUE(db->deleteRecord());
                else if (k == QLatin1String("OK") || k == QLatin1String("ZU1") ||
                         k == QLatin1String("ZU2"))
                    ASSERT_TRUE(db->putLog(k, v == QLatin1String("T")));
                else
                    ASSERT_TRUE(db->putStr(k, v)) << k.toStdString();
            }
        }
        ASSERT_TRUE(db->createIndex(dp + QStringLiteral("INAVNR.CDX"), QStringLiteral("AVNR"), {}));
        EXPECT_TRUE(db->close());
    }

    // An outsourced copy written by python3-dbf (pydbftest::pyDbf).
    void pyDbf(const QString& file, const QString& type, const std::vector<Satz>& records,
               const QString& extra = {}, const std::map<QString, int>& breiten = {})
    {
        pydbftest::pyDbf(file, type, records, extra, breiten);
    }

    // The records of a DBF file as dbfread reads them, values stripped.
    QJsonArray dbfread(const QString& file)
    {
        const QString script =
            QStringLiteral("import sys, json, dbfread\n"
                           "t = dbfread.DBF(sys.argv[1], encoding='cp850', load=True)\n"
                           "out = []\n"
                           "for r in t.records:\n"
                           "    out.append({k: (('T' if v else 'F') if isinstance(v, bool) else "
                           "(str(v).strip() if v is not None else '')) for k, v in r.items()})\n"
                           "print(json.dumps(out))\n");
        QString output;
        const int rc = testsupport::runProgram(testsupport::systemPython(),
                                               {QStringLiteral("-c"), script, file}, &output);
        EXPECT_EQ(rc, 0) << output.toStdString();
        return QJsonDocument::fromJson(output.toUtf8()).array();
    }
};

} // namespace importstest
