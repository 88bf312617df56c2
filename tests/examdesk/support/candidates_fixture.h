// Shared set-up of the candidate and examiner tests: a data path with PRUEFUNG and PRUEFER and
// their index files in a temporary folder, settings in a private INI file, a pinned "today",
// the built-in trade areas, a ScriptedUi answering every box, stand-ins for the other areas'
// services the candidate windows use, and readers that check the written files with independent
// peers (python3-dbfread, Perl XBase::Index). The run context is the test's own fresh one.
#pragma once

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/groups/Services.h"
#include "examdesk/support/groups_services_stub.h"
#include "platform/registry/registry.h"
#include "platform/system/codepage.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFileInfo>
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

namespace candtest
{

using Fields = std::map<QString, QString>;

// What the task-table module is asked for: each call as text; the tables of a candidate are
// the test's answer (none unless set).
class FakeGroups final : public edk::groupstest::GroupServicesStub
{
  public:
    QStringList saved, deleted;
    std::function<QFileInfoList(const QString& part, const QString& period, const QString& name,
                                const QString& avnr)>
        tables;

    void candidateSaved(QWidget*, const CandidateTables& a, const CandidateTables& n) override
    {
        saved << a.name + "/" + a.avnr + " " + a.period1 + "," + a.period2 + " -> " + n.name + "/" +
                     n.avnr + " " + n.period1 + "," + n.period2;
    }
    void candidateDeleted(QWidget*, const CandidateTables& c) override
    {
        deleted << c.name + "/" + c.avnr + " " + c.period1 + " " + c.period2;
    }
    QFileInfoList candidateTables(const QString& part, const QString& period, const QString& name,
                                  const QString& avnr) override
    {
        return tables ? tables(part, period, name, avnr) : QFileInfoList();
    }
};

// The database tools and the personnel-number window: records what was opened.
class FakeTools final : public edk::candidates::ToolWindows
{
  public:
    int databaseTools = 0;
    std::vector<uint32_t> personnelNumbers;

    void openDatabaseTools(QWidget*) override { ++databaseTools; }
    void openPersonnelNumbers(QWidget*, uint32_t recordNumber) override
    {
        personnelNumbers.push_back(recordNumber);
    }
};

// The interface chooser: counts its openings.
class FakeEscape final : public edk::candidates::InterfaceChooser
{
  public:
    int interfaceChooser = 0;

    void openInterfaceChooser(QWidget*) override { ++interfaceChooser; }
};

class CandidatesTest : public ::testing::Test
{
  protected:
    testsupport::TempDir root;
    QString dp;
    ui::ScopedUi ui;
    std::unique_ptr<edk::ScopedJetzt> now;

    void SetUp() override
    {
        context().setUi(&ui.get());
        now = std::make_unique<edk::ScopedJetzt>(QDateTime(QDate(2024, 5, 2), QTime(10, 15, 30)));
        dp = root.path() + QStringLiteral("/DATEN/");
        QDir().mkpath(dp);
        tables::setDataPath(context(), dp);
        context().settings().Beruf = QStringLiteral("1");
        context().settings().InfoErwDaten = false;
        context().STANDARDTREIBER = QStringLiteral("DBFCDX");
        context().RECHTESTRING = QStringLiteral("J ");
        registry::setLocations(root.file(QStringLiteral("user.ini")),
                               root.file(QStringLiteral("machine.ini")));
        testsupport::context().runTables().BERUFSLISTE.clear();
        testsupport::context().runTables().BERUFSORDNER.clear();
        int code = 1;
        for (const tables::BuiltInBeruf& b : tables::builtInBerufe()) {
            testsupport::context().runTables().BERUFSLISTE << b.beruf;
            testsupport::context().runTables().BERUFSORDNER
                << QString::number(code++) + QLatin1Char('_') + b.kurz;
        }
        ASSERT_TRUE(tables::DAT_CREATE(context(), nullptr, dp + QStringLiteral("PRUEFUNG")));
        ASSERT_TRUE(tables::DAT_CREATE(context(), nullptr, dp + QStringLiteral("PRUEFER")));
    }
    void TearDown() override
    {
        tables::DATABASECLOSE(testsupport::context());
        registry::setLocations(QString(), QString());
    }

    static edk::RunContext& context() { return testsupport::context(); }
    // The candidate window's neighbours: the task-table module as a stand-in; no database tools
    // and no interface chooser (their buttons stay disabled).
    edk::candidates::Neighbours neighbours()
    {
        return {.groups = &groups, .merkwerte = &merkwerte};
    }

    FakeGroups groups;
    edk::shell::Merkwerte merkwerte;

    // Appends records to a table (field -> text; dates as yyyymmdd, logicals "T"/"F", "*" marks
    // the record deleted), then rebuilds the table's index files.
    void add(const QString& table, const std::vector<Fields>& records)
    {
        std::vector<uint32_t> deleted;
        {
            std::unique_ptr<tables::Db> db = context().engine().open(
                dp + table + QStringLiteral(".DBF"), tables::Share::Exclusive);
            ASSERT_TRUE(db && db->isOpen());
            for (const Fields& rec : records) {
                ASSERT_TRUE(db->appendBlank());
                for (const auto& [k, v] : rec) {
                    if (k == QLatin1String("*")) {
                        deleted.push_back(db->recno());
                        continue;
                    }
                    const tables::Structure s = db->structure();
                    const auto f =
                        std::find_if(s.begin(), s.end(),
                                     [&](const tables::StructField& x) { return x.name == k; });
                    ASSERT_NE(f, s.end()) << k.toStdString();
                    if (f->type == 'D')
                        EXPECT_TRUE(
                            db->putDate(k, QDate::fromString(v, QStringLiteral("yyyyMMdd"))));
                    else if (f->type == 'L')
                        EXPECT_TRUE(db->putLog(k, v == QLatin1String("T")));
                    else if (f->type == 'N')
                        EXPECT_TRUE(db->putNum(k, v.toDouble()));
                    else
                        ASSERT_TRUE(db->putStr(k, v)) << k.toStdString();
                }
            }
            EXPECT_TRUE(db->close());
        }
        reindex(table);
        // Deleted after the index build, which would otherwise pack them away.
        if (!deleted.empty()) {
            std::unique_ptr<tables::Db> db = context().engine().open(
                dp + table + QStringLiteral(".DBF"), tables::Share::Exclusive);
            for (uint32_t n : deleted)
                ASSERT_TRUE(db->goTo(n) && db->deleteRecord());
            EXPECT_TRUE(db->close());
        }
    }
    void reindex(const QString& table)
    {
        ASSERT_TRUE(tables::REINDEX(context(), nullptr, false, table, {}, false));
    }

    // A candidate of the current trade area with the usual fields filled.
    static Fields kandidat(const QString& avnr, const QString& name, const QString& jahr = "2024SO",
                           const QString& pnr = "01", const QString& jahrG = "2025WI",
                           const QString& pnrG = "01")
    {
        return {{"AVNR", avnr},
                {"NAME", name},
                {"JAHR", jahr},
                {"PNR", pnr},
                {"JAHR_G", jahrG},
                {"PNR_G", pnrG},
                {"BERUF", "1"},
                {"VERSION", "VO2021"},
                {"GEBDATUM", "20000101"},
                {"PERSNR", "A" + avnr + "_000"},
                {"TINDEX", "20240101_101010_00000" + QString::number(1) + "_00"}};
    }

    // The records of a DBF file as dbfread reads them (code page 850).
    QJsonArray dbfread(const QString& file, QJsonArray* fields = nullptr)
    {
        const QString script = QStringLiteral(
            "import sys, json, dbfread\n"
            "t = dbfread.DBF(sys.argv[1], encoding='cp850', char_decode_errors='strict', "
            "load=True, ignore_missing_memofile=False)\n"
            "out = []\n"
            "for r in t.records:\n"
            "    out.append({k: (v.isoformat() if hasattr(v, 'isoformat') else (v if v is not "
            "None else '')) for k, v in r.items()})\n"
            "print(json.dumps({'fields': t.field_names, 'records': out}))\n");
        QString output;
        const int rc = testsupport::runProgram(testsupport::systemPython(),
                                               {QStringLiteral("-c"), script, file}, &output);
        EXPECT_EQ(rc, 0) << output.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(output.toUtf8()).object();
        if (fields)
            *fields = o.value(QStringLiteral("fields")).toArray();
        return o.value(QStringLiteral("records")).toArray();
    }
    QJsonArray records(const QString& table = QStringLiteral("PRUEFUNG"))
    {
        return dbfread(dp + table + QStringLiteral(".DBF"));
    }
    static QString val(const QJsonArray& recs, int i, const char* field)
    {
        return recs.at(i).toObject().value(QLatin1String(field)).toVariant().toString().trimmed();
    }

    // Keys and record numbers of an index file in index order, read by Perl's XBase::Index.
    QStringList indexKeys(const QString& order)
    {
        QString out;
        const QString file = dp + order + QStringLiteral(".CDX");
        // The keys are code-page bytes: Perl writes each byte as one character, which is turned
        // back into its byte and read as code page 850.
        const int rc = testsupport::runProgram(
            QStringLiteral("perl"),
            {QStringLiteral("-e"),
             QStringLiteral("binmode(STDOUT, ':utf8'); my $s = shift @ARGV; do $s; die $@ if $@;"),
             QStringLiteral(EDK_SOURCE_DIR) +
                 QStringLiteral("/tests/common/tables/scripts/tables_index_dump.pl"),
             file, QStringLiteral("C"), order},
            &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        out = QString::fromStdString(
            sys::toUtf8(out.toLatin1().toStdString(), sys::CodePage::Oem850));
        QStringList lines;
        for (const QString& l : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << l.section(QLatin1Char('\t'), 0, 0).trimmed() + QLatin1Char('#') +
                         l.section(QLatin1Char('\t'), 1, 1).trimmed();
        return lines;
    }
    // The keys each index of PRUEFUNG should hold, computed from dbfread's records.
    void expectIndexesMatch()
    {
        const QJsonArray recs = records();
        struct O {
            const char* order;
            std::function<QString(const QJsonObject&)> key;
        };
        const O orders[] = {
            {"INAVNR", [](const QJsonObject& o) { return o["AVNR"].toString(); }},
            // Upper case letter by letter: a letter without a one-letter capital ("ß") stays.
            {"INNAME",
             [](const QJsonObject& o) {
                 QString u;
                 for (const QChar c : o["NAME"].toString())
                     u += QString(c).toUpper().size() == 1 ? QString(c).toUpper() : QString(c);
                 return u;
             }},
            {"INNR",
             [](const QJsonObject& o) { return o["JAHR"].toString() + o["PNR"].toString(); }},
            {"INNRG2",
             [](const QJsonObject& o) { return o["JAHR_G"].toString() + o["PNR_G"].toString(); }},
            {"INTIND", [](const QJsonObject& o) { return o["TINDEX"].toString(); }},
        };
        for (const O& o : orders) {
            QStringList expected;
            for (int i = 0; i < recs.size(); ++i)
                expected << o.key(recs[i].toObject()).trimmed() + QLatin1Char('#') +
                                QString::number(i + 1);
            QStringList actual = indexKeys(QLatin1String(o.order));
            expected.sort();
            actual.sort();
            EXPECT_EQ(actual, expected) << o.order;
        }
    }
};

} // namespace candtest
