// Shared set-up of the group configuration tests: a data path, settings files and a pinned
// "today" in a temporary folder, the built-in trade areas, an empty default-group table, and
// helpers that build weighting tables and read them back with Debian's dbfread.
#pragma once

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/qstring_print.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>

namespace groupstest
{

using Fields = std::map<QString, QString>;

// A regular file's bytes; empty for anything else (a folder or a device a test put in a file's
// place reads as nothing, not endlessly).
inline QByteArray readAll(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty one, so a test that must
    // tell the two apart has to check for the file itself.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A control of the window by its object name.

inline QPushButton* button(edk::groups::KONFIG_WND& w, const char* name)
{
    // findChild searches the nested children too and gives null when no button has that name, so a
    // test should assert the pointer before using it.
    return w.findChild<QPushButton*>(QLatin1String(name));
}
inline QCheckBox* check(edk::groups::KONFIG_WND& w, const char* name)
{
    return w.findChild<QCheckBox*>(QLatin1String(name));
}
inline QString label(edk::groups::KONFIG_WND& w, const char* name)
{
    // The label must exist in the window, because the search result is dereferenced at once.
    return w.findChild<QLabel*>(QLatin1String(name))->text();
}

class GroupsTest : public ::testing::Test
{
  protected:
    // Declaring the constructor below suppresses the implicit default one, which TEST_F needs for
    // fixtures that don't choose a place for their folder.
    GroupsTest() = default;
    // A fixture whose folders lie on a memory file system (TempDir::Where).
    explicit GroupsTest(testsupport::TempDir::Where where) : root(where) {}

    // Declared first and so destroyed last: the folder outlives the scripted UI and the pinned
    // clock.
    testsupport::TempDir root;
    // Ends with a slash, so that file and period names can be appended directly.
    QString dp;
    ui::ScopedUi ui;
    std::unique_ptr<edk::ScopedJetzt> now;

    void SetUp() override
    {
        testsupport::context().setUi(&ui.get());
        now = std::make_unique<edk::ScopedJetzt>(QDateTime(QDate(2024, 5, 2), QTime(10, 15, 30)));
        dp = root.path() + QStringLiteral("/DATEN/");
        QDir().mkpath(dp);
        tables::setDataPath(testsupport::context(), dp);
        testsupport::context().settings().Beruf = QStringLiteral("1");
        testsupport::context().settings().ZeitGP1 = QStringLiteral("2020SO");
        testsupport::context().STANDARDTREIBER = QStringLiteral("DBFCDX");
        testsupport::context().settings().WarnGrDat = false;
        // The locations must be set before the two SAVEREG_EINZELWERT calls, so that the settings
        // they write go with this test's folder.
        registry::setLocations(root.file(QStringLiteral("user.ini")),
                               root.file(QStringLiteral("machine.ini")));
        // The weights 30 and 70 match the WIG values that standardRecords() gives Teil 1 and Teil
        // 2.
        edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), QString(),
                                QStringLiteral("WichtungT1"), QStringLiteral("30"));
        edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), QString(),
                                QStringLiteral("WichtungT2"), QStringLiteral("70"));
        // The lists belong to the shared context and are filled by appending, so without clearing
        // them they would grow with every test.
        testsupport::context().runTables().BERUFSLISTE.clear();
        testsupport::context().runTables().BERUFSORDNER.clear();
        int code = 1;
        // Both lists are filled in step: position 0 holds the first trade area and its folder,
        // whose name starts with "1_", so the number is the position plus one.
        for (const tables::BuiltInBeruf& b : tables::builtInBerufe()) {
            testsupport::context().runTables().BERUFSLISTE << b.beruf;
            testsupport::context().runTables().BERUFSORDNER
                << QString::number(code++) + QLatin1Char('_') + b.kurz;
        }
        // A fatal failure here keeps the test body from running; TearDown still runs.
        ASSERT_TRUE(
            tables::DAT_CREATE(testsupport::context(), nullptr, dp + QStringLiteral("PARAM")));
    }
    void TearDown() override { registry::setLocations(QString(), QString()); }

    // For the period "2020SO" the last four characters are "20SO", which gives
    // 2020SO/20SO_WICHTUNG.DBF below the data path.
    QString table(const QString& period) const
    {
        return dp + period + QLatin1Char('/') + period.right(4) + QStringLiteral("_WICHTUNG.DBF");
    }

    // A weighting table with the given records (field -> text; DATUM as yyyymmdd).
    void makeTable(const QString& file, const std::vector<Fields>& records,
                   tables::Structure structure = tables::DBSTRUC_WICHTUNG())
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        // A failing ASSERT leaves only this helper, not the calling test, which goes on with a
        // missing or partly filled table.
        ASSERT_TRUE(testsupport::context().engine().create(file, structure, false));
        std::unique_ptr<tables::Db> db =
            testsupport::context().engine().open(file, tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (const Fields& rec : records) {
            ASSERT_TRUE(db->appendBlank());
            // The map is ordered by key and "*" sorts before letters, so a record is marked as
            // deleted first and its fields are filled afterwards.
            for (const auto& [k, v] : rec) {
                // Fields the given structure lacks are skipped, so the same records can fill a
                // table with fewer fields; "*" is no field and must pass this check.
                if (k != QLatin1String("*") && !db->hasField(k))
                    continue;
                if (k == QLatin1String("DATUM"))
                    EXPECT_TRUE(db->putDate(k, QDate::fromString(v, QStringLiteral("yyyyMMdd"))));
                else if (k == QLatin1String("*"))
                    EXPECT_TRUE(db->deleteRecord());
                else
                    ASSERT_TRUE(db->putStr(k, v)) << k.toStdString();
            }
        }
        // The table was opened exclusively, so it is closed here before a window or dbfread reads
        // it.
        EXPECT_TRUE(db->close());
    }

    // The records of every trade area and part, Teil 1 of area 1 with a full definition.
    std::vector<Fields> standardRecords() const
    {
        // Gives 16 records, Teil 1 before Teil 2 for each area: area 3, Teil 2 is at position 5.
        // SetUp must have filled BERUFSLISTE with at least eight entries.
        std::vector<Fields> out;
        for (int i = 1; i <= 8; ++i) {
            for (const char* teil : {"1", "2"}) {
                Fields f{{"VO", "VO2021"},
                         {"TEIL", teil},
                         {"KZ", QString::number(i)},
                         {"BERUF", testsupport::context().runTables().BERUFSLISTE.at(i - 1)},
                         {"DATUM", "20240301"},
                         {"WIG", QLatin1String(teil) == QLatin1String("1") ? "30" : "70"}};
                const QStringList titles =
                    QLatin1String(teil) == QLatin1String("1")
                        ? QStringList{"Planung", "Montage", "Sicherheit", "Fehlersuche", "Übergabe"}
                        : QStringList{"Kundenauftrag", "Systementwurf", "Fu/Sys-Analyse", "WiSo"};
                // Must have as many entries as the titles, since the loop below indexes both by
                // the title count. Teil 1 adds up to 100, Teil 2 to 70.
                const QStringList weights = QLatin1String(teil) == QLatin1String("1")
                                                ? QStringList{"20", "40", "20", "10", "10"}
                                                : QStringList{"36", "12", "12", "10"};
                for (int g = 1; g <= titles.size(); ++g) {
                    f[QStringLiteral("GT%1").arg(g)] = titles.at(g - 1);
                    f[QStringLiteral("GW%1").arg(g)] = weights.at(g - 1);
                    // The group number and a fixed 1 run together in the name: group 3 fills U31,
                    // B31 and G31.
                    f[QStringLiteral("U%1").arg(g) + QLatin1Char('1')] = QStringLiteral("1");
                    f[QStringLiteral("B%1").arg(g) + QLatin1Char('1')] =
                        QStringLiteral("Schriftlich");
                    // Only the first group of Teil 2 gets 80; the other groups get 100.
                    f[QStringLiteral("G%1").arg(g) + QLatin1Char('1')] =
                        QLatin1String(teil) == QLatin1String("2") && g == 1 ? "80" : "100";
                }
                if (QLatin1String(teil) == QLatin1String("1")) {
                    f["SG1"] = "50";
                    f["SG2"] = "50";
                } else {
                    f["FG2"] = "20";
                }
                out.push_back(f);
            }
        }
        return out;
    }

    // The records of a DBF file as dbfread reads them (code page 850), field values stripped.
    QJsonArray dbfread(const QString& file)
    {
        // Strict decoding makes the script fail on a byte it can't decode instead of hiding it.
        // Dates come back in ISO form, so DATUM "20240301" reads as "2024-03-01", and empty values
        // as "". Records marked as deleted are not in t.records. json.dumps escapes umlauts, so
        // the console's encoding doesn't matter.
        const QString script =
            QStringLiteral("import sys, json, dbfread\n"
                           "t = dbfread.DBF(sys.argv[1], encoding='cp850', "
                           "char_decode_errors='strict', load=True)\n"
                           "out = []\n"
                           "for r in t.records:\n"
                           "    out.append({k: (v.isoformat() if hasattr(v, 'isoformat') else (v "
                           "if v is not None else '')) for k, v in r.items()})\n"
                           "print(json.dumps({'fields': t.field_names, 'records': out}))\n");
        QString output;
        const int rc = testsupport::runProgram(testsupport::systemPython(),
                                               {QStringLiteral("-c"), script, file}, &output);
        // ASSERT can't be used in a function that returns a value. After a failed run the output
        // is no valid JSON, so the caller gets an empty array.
        EXPECT_EQ(rc, 0) << output.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(output.toUtf8()).object();
        lastFields = o.value(QStringLiteral("fields")).toArray();
        return o.value(QStringLiteral("records")).toArray();
    }
    // The field names of the table read last; each dbfread() call replaces them.
    QJsonArray lastFields;

    // Returns the first match, or an empty object when there is none, so check isEmpty() before
    // comparing fields.
    static QJsonObject findRecord(const QJsonArray& recs, const QString& teil, const QString& kz,
                                  const QString& vo = QStringLiteral("VO2021"))
    {
        for (const QJsonValue& v : recs) {
            const QJsonObject o = v.toObject();
            // toString() gives an empty string for a JSON number, so the three fields must have
            // been read as text. KZ and VO are trimmed, TEIL must match exactly.
            if (o.value("TEIL").toString() == teil && o.value("KZ").toString().trimmed() == kz &&
                o.value("VO").toString().trimmed() == vo)
                return o;
        }
        return {};
    }

    static QString field(edk::groups::KONFIG_WND& w, int n) { return w.sle(n)->text(); }
};

} // namespace groupstest
