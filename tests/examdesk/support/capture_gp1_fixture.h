// Shared set-up of the Teil-1 capture tests: a data path in a temporary folder with a candidate
// table, an examiner table, their index files and the weighting table of 2024SO, settings pinned
// for the run, and helpers that add candidates, pack stored points and read tables back with
// Debian's dbfread.
#pragma once

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/support/candidate_services_fake.h"
#include "examdesk/support/group_services_fake.h"
#include "examdesk/support/shell_context.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/qstring_print.h"
#include "support/run_context.h"
#include "support/temp_env.h"
#ifdef EDK_TEST_WHOLE_PROGRAM
#include "examdesk/support/program_commands.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>

namespace capturetest
{

using testsupport::context;

using Fields = std::map<QString, QString>;

// Entries of a packed group record (21 texts, three characters each) with the two flags.
inline QString packed(const QStringList& entries, bool f1 = false, bool f2 = false)
{
    QString r;
    for (int i = 0; i < 21; ++i)
        r += (i < entries.size() ? entries[i] : QString()).rightJustified(3, QLatin1Char(' '));
    return r + (f1 ? "T" : "F") + (f2 ? "T" : "F");
}

// A box whose modal loop lets the focus leave another field of the page, as a real message box
// does to the field that had the focus: `waehrendBox` runs once, while the next box is open.
class FokusUi : public ui::ScriptedUi
{
  public:
    std::function<void()> waehrendBox;
    ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                  ui::Buttons buttons, ui::Reply defaultReply) override
    {
        if (waehrendBox) {
            auto f = std::move(waehrendBox);
            waehrendBox = nullptr;
            f();
        }
        return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
    }
};

class CaptureTest : public ::testing::Test
{
  protected:
    testsupport::TempDir root;
    QString dp;
    ui::ScopedUi ui;
    // What the capture windows use of the neighbouring areas.
    edk::groupstest::FakeGroupServices groups;
    edk::candidatestest::FakeCandidateServices candidateServices;
    std::unique_ptr<edk::ScopedJetzt> now;

    // Teil 1 of trade area 1 in 2024SO: groups weighing 20/40/20/10/10; groups 1-4 have three
    // sub-areas (40/30/30), group 5 one (100); talk phases 10 and 10.
    static Fields teil1Definition()
    {
        Fields f{{"VO", "VO2021"},      {"TEIL", "1"},   {"KZ", "1"},   {"BERUF", "Beruf Eins"},
                 {"DATUM", "20240301"}, {"WIG", "30"},   {"SG1", "10"}, {"SGT1", "Ges1"},
                 {"SG2", "10"},         {"SGT2", "Ges2"}};
        const char* titles[] = {"Planung", "Montage", "Sicherheit", "Fehlersuche", "Übergabe"};
        const char* weights[] = {"20", "40", "20", "10", "10"};
        for (int g = 1; g <= 5; ++g) {
            f[QStringLiteral("GT%1").arg(g)] = QString::fromUtf8(titles[g - 1]);
            f[QStringLiteral("GW%1").arg(g)] = QString::fromLatin1(weights[g - 1]);
            const QStringList sub = g == 5 ? QStringList{"100"} : QStringList{"40", "30", "30"};
            for (int k = 1; k <= sub.size(); ++k) {
                f[QStringLiteral("U%1%2").arg(g).arg(k)] = QString::number(k);
                f[QStringLiteral("B%1%2").arg(g).arg(k)] = QStringLiteral("Teil %1").arg(k);
                f[QStringLiteral("G%1%2").arg(g).arg(k)] = sub[k - 1];
            }
        }
        return f;
    }

    void SetUp() override
    {
        context().setUi(&ui.get());
        now = std::make_unique<edk::ScopedJetzt>(QDateTime(QDate(2024, 5, 2), QTime(10, 0)));
        dp = root.path() + QStringLiteral("/DATEN/");
        QDir().mkpath(dp);
        tables::setDataPath(context(), dp);
        registry::setLocations(root.file(QStringLiteral("user.ini")),
                               root.file(QStringLiteral("machine.ini")));
        context().settings().Beruf = QStringLiteral("1");
        context().settings().ZeitGP1 = QStringLiteral("2020SO");
        context().settings().ErfassModus = QStringLiteral("3");
        context().settings().DisplayNull = false;
        context().settings().WichtungT1 = 30;
        context().settings().WichtungT2 = 70;
        context().STANDARDTREIBER = QStringLiteral("DBFCDX");
        context().settings().WarnGrDat = false;
        context().RECHTESTRING = QStringLiteral("J ");
        testsupport::context().runTables().BERUFSLISTE =
            QStringList{QStringLiteral("Beruf Eins"), QStringLiteral("Beruf Zwei")};
        testsupport::context().runTables().BERUFSORDNER =
            QStringList{QStringLiteral("1_EnGeb"), QStringLiteral("2_Auto")};
        makeTable(dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF"), tables::DBSTRUC_WICHTUNG(),
                  {teil1Definition()});
        makeTable(dp + QStringLiteral("PRUEFUNG.DBF"), tables::DBSTRUC_PRUEFUNG(), {});
        makeTable(dp + QStringLiteral("PRUEFER.DBF"), tables::DBSTRUC_PRUEFER(), {});
    }
    void TearDown() override { registry::setLocations(QString(), QString()); }

    // Types 150 into field 1 of page `s` and leaves it; while the refusal box is open the focus
    // leaves field 2, which computes the page. True when the refusal box was shown.
    template <class Seite> bool zuVielePunkte(Seite& s)
    {
        FokusUi fokus;
        context().setUi(&fokus);
        fokus.waehrendBox = [&] { s.feldVerlassen(2); };
        s.feldBetreten(1);
        s.getippt(1, QStringLiteral("150"));
        s.feldVerlassen(1);
        context().setUi(&ui.get());
        return fokus.shown(QStringLiteral("Fehler"),
                           QStringLiteral("Sie haben mehr als 100 Punkte vergeben"));
    }

    static void makeTable(const QString& file, const tables::Structure& s,
                          const std::vector<Fields>& records)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(context().engine().create(file, s, false));
        if (!records.empty())
            append(file, records);
    }

    static void append(const QString& file, const std::vector<Fields>& records)
    {
        std::unique_ptr<tables::Db> db = context().engine().open(file, tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (const Fields& rec : records) {
            ASSERT_TRUE(db->appendBlank());
            for (const auto& [k, v] : rec) {
                if (k == QLatin1String("DATUM"))
                    EXPECT_TRUE(db->putDate(k, QDate::fromString(v, QStringLiteral("yyyyMMdd"))));
                else if (k == QLatin1String("OK") || k == QLatin1String("ZU1") ||
                         k == QLatin1String("ZU2"))
                    EXPECT_TRUE(db->putLog(k, v == QLatin1String("T")));
                else
                    ASSERT_TRUE(db->putStr(k, v)) << k.toStdString();
            }
        }
        EXPECT_TRUE(db->close());
    }

    void candidates(const std::vector<Fields>& records)
    {
        append(dp + QStringLiteral("PRUEFUNG.DBF"), records);
        indexes();
    }
    void examiners(const std::vector<Fields>& records)
    {
        append(dp + QStringLiteral("PRUEFER.DBF"), records);
        indexes();
    }
    // Builds the index files the capture windows and the repeat window use.
    void indexes()
    {
        struct Ix {
            const char* table;
            const char* name;
            const char* expr;
        } const list[] = {{"PRUEFUNG", "INNR", "JAHR+PNR"},
                          {"PRUEFUNG", "INNRG2", "JAHR_G+PNR_G"},
                          {"PRUEFUNG", "INNAME", "Upper(NAME)"},
                          {"PRUEFUNG", "INAVNR", "AVNR"},
                          {"PRUEFER", "INPRNAME", "UPPER(PRNAME)"}};
        for (const Ix& ix : list) {
            std::unique_ptr<tables::Db> db =
                context().engine().open(dp + QString::fromLatin1(ix.table) + QStringLiteral(".DBF"),
                                        tables::Share::Exclusive);
            ASSERT_TRUE(db && db->isOpen());
            ASSERT_TRUE(db->createIndex(dp + QString::fromLatin1(ix.name) + QStringLiteral(".CDX"),
                                        QString::fromLatin1(ix.expr), {}));
            EXPECT_TRUE(db->close());
        }
    }

    // The records of a table as dbfread reads them (code page 850), values right-stripped by
    // dbfread for character fields, logical fields as true/false.
    QJsonArray dbfread(const QString& table)
    {
        const QString script = QStringLiteral(
            "import sys, json, dbfread\n"
            "t = dbfread.DBF(sys.argv[1], encoding='cp850', char_decode_errors='strict',"
            " raw=True, load=True)\n"
            "print(json.dumps([{k: v.decode('cp850') for k, v in r.items() if k != 'NOTIZ'} for r "
            "in t.records]))\n");
        QString out;
        const int rc = testsupport::runProgram(
            testsupport::systemPython(),
            {QStringLiteral("-c"), script, dp + table + QStringLiteral(".DBF")}, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return QJsonDocument::fromJson(out.toUtf8()).array();
    }

    // The same fields of record `n` as python3-dbf reads them (texts without trailing blanks,
    // logical fields "T"/"F").
    QJsonObject dbfRecord(const QString& table, int n, const QStringList& fields)
    {
        const QString script = QStringLiteral(
            "import sys, json, dbf\n"
            "t = dbf.Table(sys.argv[1], codepage='cp850')\n"
            "t.open(dbf.READ_ONLY)\n"
            "r = t[int(sys.argv[2]) - 1]\n"
            "out = {}\n"
            "for f in sys.argv[3:]:\n"
            "    v = r[f.lower()]\n"
            "    out[f] = ('T' if v else 'F') if isinstance(v, (bool, type(dbf.Logical(True))))"
            " else str(v).rstrip()\n"
            "print(json.dumps(out))\n");
        QString out;
        QStringList args{QStringLiteral("-c"), script, dp + table + QStringLiteral(".DBF"),
                         QString::number(n)};
        args << fields;
        const int rc = testsupport::runProgram(testsupport::systemPython(), args, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return QJsonDocument::fromJson(out.toUtf8()).object();
    }

    // Adds the stored `fields` of each record to its case, runs the grading's exact-decimal
    // script on the cases and expects every saved record to agree.
    void recompute(QJsonArray cases, const std::vector<const char*>& fields)
    {
        const QJsonArray stored = dbfread(QStringLiteral("PRUEFUNG"));
        ASSERT_EQ(stored.size(), cases.size());
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QJsonObject c = cases[i].toObject();
            QJsonObject f;
            for (const char* name : fields)
                f[name] = stored[i].toObject()[name];
            c["fields"] = f;
            cases[i] = c;
        }
        const QString data = root.file(QStringLiteral("saved.json"));
        QFile out(data);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(cases).toJson());
        out.close();
        QString report;
        const int rc = testsupport::runProgram(
            testsupport::systemPython(),
            {QStringLiteral(EDK_SOURCE_DIR "/tests/common/grading/recompute.py"), data}, &report);
        EXPECT_EQ(rc, 0) << report.toStdString();
        EXPECT_TRUE(
            report.contains(QStringLiteral("%1 saved records, 0 differences").arg(cases.size())))
            << report.toStdString();
    }

    QJsonObject record(int n) { return dbfread(QStringLiteral("PRUEFUNG")).at(n - 1).toObject(); }

  private:
};

// The capture tests with a main window (offscreen) whose commands open the capture windows.
struct NoOpener : edk::shell::ShellOpener {
    QStringList opened;
    bool openUrl(const QUrl& url) override
    {
        opened << url.toString();
        return true;
    }
    bool startDetached(const QString& program, const QStringList&, const QString&) override
    {
        opened << program;
        return true;
    }
};

class ShellCaptureTest : public CaptureTest
{
  protected:
    std::unique_ptr<testsupport::ShellContext> env;
    NoOpener opener;
    std::unique_ptr<edk::shell::STANDARDSHELLWINDOW> main;

    void SetUp() override
    {
        CaptureTest::SetUp();
        indexes(); // the data path as the start leaves it: every index file there
        env = std::make_unique<testsupport::ShellContext>(testsupport::context());
        env->programDir = root.path() + "/";
        env->data = dp;
        env->install = dp;
        env->temp = root.path() + "/";
        env->apply();
        main = std::make_unique<edk::shell::STANDARDSHELLWINDOW>(testsupport::context(), &opener);
        main->endWithoutQuestions();
#ifdef EDK_TEST_WHOLE_PROGRAM
        testsupport::wireProgramCommands(*main);
#endif
        main->setAttribute(Qt::WA_DontShowOnScreen);
    }
    void TearDown() override
    {
        main.reset();
        CaptureTest::TearDown();
    }
};

} // namespace capturetest
