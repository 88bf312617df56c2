// The query run: the CSV read back with python csv (";" and cp1252) keeps its columns with ";",
// quotes and memo line breaks in the data; the count line, the text form, no match, a refused
// filter; the table stays open to other writers while it is queried; every byte of a character
// field, in tables of each code page, comes out as the field's text (feldText) in CP1252.
#include "examdesk/tools/Abfrage.h"

#include "common/foundation/CSV_Feld.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/system/codepage.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/table.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace edk::tools;

namespace
{

class TableQueryRun : public ::testing::Test
{
  protected:
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    std::string path;
    xbase::Table t;
    const QDateTime at{QDate(2024, 5, 2), QTime(10, 15, 30)};

    void SetUp() override
    {
        path = (dir.path() + "/Q.DBF").toStdString();
        xbase::Error err;
        ASSERT_TRUE(xbase::Table::create(path,
                                         {{"NAME", 'C', 20, 0},
                                          {"NOTIZ", 'M', 10, 0},
                                          {"PUNKTE", 'N', 6, 1},
                                          {"DATUM", 'D', 8, 0},
                                          {"OK", 'L', 1, 0}},
                                         xbase::TableFormat::FoxPro2, xbase::CodePage::Ansi1252,
                                         err))
            << err.message;
        xbase::Table w;
        ASSERT_TRUE(w.open(path, xbase::ShareMode::Exclusive, false, err));
        struct R {
            const char* name;
            const char* notiz;
            double punkte;
            const char* datum;
            bool ok;
        };
        const R rows[] = {{"Maier; Hans", "Zeile 1\r\nZeile 2", 12.5, "20200131", true},
                          {"Der \"Chef\"", "", 80, "", false},
                          {"Weiß", "ä;ö", 0, "20191231", true},
                          {"Gelöscht", "", 1, "", true}};
        for (const R& r : rows) {
            ASSERT_TRUE(w.appendBlank(err)) << err.message;
            ASSERT_TRUE(w.putString("NAME", r.name, err));
            ASSERT_TRUE(w.putString("NOTIZ", r.notiz, err)) << err.message;
            ASSERT_TRUE(w.putDouble("PUNKTE", r.punkte, err));
            ASSERT_TRUE(w.putDate("DATUM", r.datum, err));
            ASSERT_TRUE(w.putBool("OK", r.ok, err));
            ASSERT_TRUE(w.flush(err));
        }
        ASSERT_TRUE(w.deleteRecord(err));
        ASSERT_TRUE(w.flush(err));
        EXPECT_TRUE(w.close());
        // Queried as the window holds it: shared and read-only, deleted records hidden.
        ASSERT_TRUE(t.open(path, xbase::ShareMode::Shared, true, err)) << err.message;
        t.setHideDeleted(true);
    }
    QJsonArray csvRows(const QString& file)
    {
        QString out;
        EXPECT_EQ(
            testsupport::runProgram(testsupport::systemPython(),
                                    {"-c",
                                     "import sys, csv, json\n"
                                     "with open(sys.argv[1], encoding='cp1252', newline='') as f:\n"
                                     "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n",
                                     file},
                                    &out),
            0)
            << out.toStdString();
        return QJsonDocument::fromJson(out.toUtf8()).array();
    }
};

TEST_F(TableQueryRun, CsvKeepsItsColumns)
{
    const QString file = ergebnisDatei(dir.path(), true);
    const AbfrageLauf r = abfrageAusfuehren(testsupport::context(), nullptr, t,
                                            " OK .or. PUNKTE > 50 ", true, file, at);
    ASSERT_EQ(r.ende, AbfrageLauf::Ende::Fertig);
    EXPECT_EQ(r.anzahl, 3);
    const QByteArray raw = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_TRUE(raw.startsWith("Protokoll Datei-Recherche 02.05.2024 10:15:30\r\nSuche nach OK "
                               ".or. PUNKTE > 50\r\nNAME;NOTIZ;PUNKTE;DATUM;OK;\r\n"));
    EXPECT_TRUE(raw.endsWith("3 \xfc"
                             "bereinstimmende Merkmale gefunden.\r\n")); // cp1252
    const QJsonArray rows = csvRows(file);
    ASSERT_EQ(rows.size(), 7); // two head lines, names, three records, count
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(rows[i].toArray().size(), 6) << i; // five fields and the trailing ";"
    EXPECT_EQ(rows[3].toArray()[0].toString(), "Maier; Hans");
    EXPECT_EQ(rows[3].toArray()[1].toString(), "Zeile 1 Zeile 2");
    EXPECT_EQ(rows[3].toArray()[4].toString(), "True");
    EXPECT_EQ(rows[4].toArray()[0].toString(), "Der \"Chef\"");
    EXPECT_EQ(rows[5].toArray()[0].toString(), "Weiß");
    EXPECT_EQ(rows[5].toArray()[1].toString(), "ä;ö");
}

TEST_F(TableQueryRun, TextFormNoMatchAndRefusedFilter)
{
    const QString txt = ergebnisDatei(dir.path(), false);
    AbfrageLauf r =
        abfrageAusfuehren(testsupport::context(), nullptr, t, "PUNKTE > 50", false, txt, at);
    ASSERT_EQ(r.ende, AbfrageLauf::Ende::Fertig);
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(f.readAll()),
              "\r\nNAME:Der \"Chef\"\r\nNOTIZ:\r\nPUNKTE:80\r\nDATUM:.  .\r\nOK:False\r\n" +
                  QString(60, '*') + "\r\n");
    f.close();
    EXPECT_EQ(r.ergebnis, "1 übereinstimmende Merkmale gefunden.\r\n");

    const QString csv = ergebnisDatei(dir.path(), true);
    r = abfrageAusfuehren(testsupport::context(), nullptr, t, "PUNKTE > 5000", true, csv, at);
    EXPECT_EQ(r.anzahl, 0);
    const QJsonArray rows = csvRows(csv);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].toArray()[0].toString(), "0 übereinstimmende Merkmale gefunden.");

    for (const char* bad :
         {"(PUNKTE > 1", "NAME = ", "KEINFELD = 1", "PUNKTE .and.", "Upper(PUNKTE) = \"A\""}) {
        r = abfrageAusfuehren(testsupport::context(), nullptr, t, bad, true, csv, at);
        EXPECT_EQ(r.ende, AbfrageLauf::Ende::FilterAbgelehnt) << bad;
        EXPECT_FALSE(r.meldung.isEmpty()) << bad;
    }
    // The table still answers after the refusals.
    EXPECT_EQ(abfrageAusfuehren(testsupport::context(), nullptr, t, "OK", true, csv, at).anzahl, 2);
}

TEST_F(TableQueryRun, OthersWriteWhileTheTableIsQueried)
{
    xbase::Error err;
    xbase::Table other;
    ASSERT_TRUE(other.open(path, xbase::ShareMode::Shared, false, err)) << err.message;
    ASSERT_TRUE(other.go(2, &err) && other.lockRecord(err)) << err.message;
    ASSERT_TRUE(other.putDouble("PUNKTE", 5, err));
    ASSERT_TRUE(other.flush(err));
    EXPECT_TRUE(other.unlockAll());
    EXPECT_TRUE(other.close());
    EXPECT_EQ(abfrageAusfuehren(testsupport::context(), nullptr, t, "PUNKTE > 50", true,
                                ergebnisDatei(dir.path(), true), at)
                  .anzahl,
              0);
}

// Cells that a spreadsheet would take for a formula, through the real export: texts, a number
// field and a memo follow the rule of both programs' tables (an apostrophe before "=", "+", "-"
// or "@" unless the cell is a number, quotes around ";" and '"'), with every decimal kept.
TEST_F(TableQueryRun, CsvCellsThatOpenLikeAFormulaAreGuarded)
{
    struct Fall {
        const char* name;
        const char* notiz;
        double zahl;
        const char* nameCsv; // as a CSV reader gives the cells back
        const char* notizCsv;
        const char* zahlCsv;
    };
    const Fall faelle[] = {
        {"=x", "=A1;\"B\"", -12.5, "'=x", "'=A1;\"B\"", "-12,5"},
        {"+1", "", 12.5, "+1", "", "12,5"}, // a signed number stays a number
        {"-12.5", "-Leer", -0.5, "'-12.5", "'-Leer", "-0,5"},
        {"@a", "@SUMME(A1)", 0, "'@a", "'@SUMME(A1)", "0"},
        {"-12,5", "43,7142861", -1.2345, "-12,5", "43,7142861", "-1,2345"}, // nothing rounded
    };
    const std::string fpath = (dir.path() + "/F.DBF").toStdString();
    xbase::Error err;
    ASSERT_TRUE(xbase::Table::create(
        fpath, {{"NAME", 'C', 20, 0}, {"NOTIZ", 'M', 10, 0}, {"ZAHL", 'N', 10, 4}},
        xbase::TableFormat::FoxPro2, xbase::CodePage::Ansi1252, err))
        << err.message;
    {
        xbase::Table w;
        ASSERT_TRUE(w.open(fpath, xbase::ShareMode::Exclusive, false, err)) << err.message;
        for (const Fall& f : faelle) {
            ASSERT_TRUE(w.appendBlank(err)) << err.message;
            ASSERT_TRUE(w.putString("NAME", f.name, err));
            ASSERT_TRUE(w.putString("NOTIZ", f.notiz, err)) << err.message;
            ASSERT_TRUE(w.putDouble("ZAHL", f.zahl, err));
            ASSERT_TRUE(w.flush(err));
        }
    }
    xbase::Table q;
    ASSERT_TRUE(q.open(fpath, xbase::ShareMode::Shared, true, err)) << err.message;
    const QString file = ergebnisDatei(dir.path(), true);
    const AbfrageLauf r =
        abfrageAusfuehren(testsupport::context(), nullptr, q, ".T.", true, file, at);
    ASSERT_EQ(r.ende, AbfrageLauf::Ende::Fertig);
    const QJsonArray rows = csvRows(file);
    ASSERT_EQ(rows.size(), int(std::size(faelle)) + 4);
    for (size_t i = 0; i < std::size(faelle); ++i) {
        const Fall& f = faelle[i];
        const QJsonArray z = rows[int(i) + 3].toArray();
        ASSERT_EQ(z.size(), 4) << f.name; // three fields and the trailing ";"
        EXPECT_EQ(z[0].toString().toStdString(), f.nameCsv);
        EXPECT_EQ(z[1].toString().toStdString(), f.notizCsv);
        EXPECT_EQ(z[2].toString().toStdString(), f.zahlCsv) << f.name;
    }
}

// Every byte value, blanks and line ends at the edges and inside, ";" and quotes, numbers, dates,
// logicals and memos: the result lines are exactly the fields' texts (feldText, as CSV fields by
// csvFeldWieEsSteht, or the text form) in CP1252, whatever the table's code page.
TEST(TableQueryFieldBytes, ResultIsTheFieldTextsInAnsi)
{
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    const QDateTime at{QDate(2024, 5, 2), QTime(10, 15, 30)};
    std::vector<std::string> werte = {
        "  links und rechts  ",
        "Zeile 1\r\nZeile 2\rZeile 3\nZeile 4\r\n",
        "\r\n\t Rand \x0b\x0c",
        "a;b \"c\" d",
        "\"",
        "",
        std::string(40, ' '),
        "\xa0 Rand \xa0",
        "\xff Rand \xff",
        "\x85 Rand \x85",
        "ende\r",
        "\n",
        // Cells that open like a formula, and numbers that do not.
        " =a;\"b\" ",
        "+1",
        "-12.5",
        "-12,5",
        "@a",
        "\xa0=x\xa0",
        "-",
        "-1,23456",
    };
    // The byte values 1 to 255 in runs of 40.
    for (int b = 1; b < 256; b += 40) {
        std::string v;
        for (int c = b; c < b + 40 && c < 256; ++c)
            v += char(c);
        werte.push_back(v);
    }
    // Code pages and formats: FoxPro and dBase memo pointers are digits, Visual FoxPro's binary.
    const struct {
        xbase::CodePage cp;
        xbase::TableFormat format;
        const char* name;
    } seiten[] = {{xbase::CodePage::Ansi1252, xbase::TableFormat::FoxPro2, "1252"},
                  {xbase::CodePage::Oem850, xbase::TableFormat::FoxPro2, "850"},
                  {xbase::CodePage::Oem437, xbase::TableFormat::DBase3Memo, "437"},
                  {xbase::CodePage::Ansi1252, xbase::TableFormat::VisualFoxPro, "VFP"}};
    for (const auto& seite : seiten) {
        SCOPED_TRACE(seite.name);
        const std::string path = (dir.path() + "/B" + seite.name + ".DBF").toStdString();
        xbase::Error err;
        ASSERT_TRUE(xbase::Table::create(path,
                                         {{"TEXT", 'C', 40, 0},
                                          {"ZAHL", 'N', 8, 2},
                                          {"DATUM", 'D', 8, 0},
                                          {"OK", 'L', 1, 0},
                                          {"NOTIZ", 'M', 10, 0},
                                          {"KURZ", 'C', 3, 0}},
                                         seite.format, seite.cp, err))
            << err.message;
        {
            xbase::Table w;
            ASSERT_TRUE(w.open(path, xbase::ShareMode::Exclusive, false, err)) << err.message;
            int n = 0;
            for (const std::string& v : werte) {
                const std::string utf8 = sys::toUtf8(v, seite.cp);
                ASSERT_TRUE(w.appendBlank(err)) << err.message;
                ASSERT_TRUE(w.putString("TEXT", utf8, err)) << err.message;
                ASSERT_TRUE(w.putDouble("ZAHL", n % 3 == 0 ? 0.0 : -12.5 * n, err));
                ASSERT_TRUE(w.putDate("DATUM", n % 2 ? "20240229" : "", err));
                ASSERT_TRUE(w.putBool("OK", n % 2 == 0, err));
                ASSERT_TRUE(w.putString("NOTIZ", n % 4 ? utf8 : std::string(), err));
                ASSERT_TRUE(w.putString("KURZ", sys::toUtf8(v.substr(0, 3), seite.cp), err));
                ++n;
            }
            ASSERT_TRUE(w.flush(err));
            EXPECT_TRUE(w.close());
        }
        xbase::Table t;
        ASSERT_TRUE(t.open(path, xbase::ShareMode::Shared, true, err)) << err.message;
        for (const bool csv : {true, false}) {
            // The expected body, field by field through the QString texts.
            QString rumpf;
            for (bool ok = t.goTop(&err); ok && !t.eof(); ok = t.skip(1, &err)) {
                for (int i = 0; i < t.fieldCount(); ++i)
                    rumpf += csv ? edk::csvFeldWieEsSteht(feldText(t, i)) + ';'
                                 : QString::fromStdString(t.fields()[size_t(i)].name) + ':' +
                                       feldText(t, i) + "\r\n";
                rumpf += (csv ? QString() : QString(60, '*')) + "\r\n";
            }
            const QString file = ergebnisDatei(dir.path(), csv);
            const AbfrageLauf r =
                abfrageAusfuehren(testsupport::context(), nullptr, t, ".T.", csv, file, at);
            ASSERT_EQ(r.ende, AbfrageLauf::Ende::Fertig);
            ASSERT_EQ(r.anzahl, long(werte.size()));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QByteArray raw = f.readAll();
            if (csv) {
                // Past the head's three lines; the count line ends the file.
                for (int z = 0; z < 3; ++z)
                    raw = raw.mid(raw.indexOf("\r\n") + 2);
                rumpf += r.ergebnis;
            } else {
                raw = raw.mid(2); // the empty head line
            }
            EXPECT_EQ(raw.toStdString(), edk::toAnsi(rumpf).toStdString()) << (csv ? "CSV" : "TXT");
        }
    }
}

} // namespace
