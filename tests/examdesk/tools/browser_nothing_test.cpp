// The browser's append of a file that has nothing (or not everything) to give: a file without
// records, one whose header counts fewer records than it holds, one whose notes lie behind the
// end of a cut memo file, and blank dates of another type. Nothing is emptied or appended
// unseen: each case changes the table only by what it says in its box, and the closing re-index
// names only its own failures. The files are written by python3-dbf.
#include "browser_fixture.h"

#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/tools/Tabellenbrowser.h"

#include <QFile>
#include <functional>

using namespace edk::tools;

namespace
{

using browsertest::Browser;

class BrowserNothing : public Browser
{
  protected:
    QString table;
    void SetUp() override
    {
        Browser::SetUp();
        fresh();
    }
    // The candidate table with two records, the examiner table, nothing open.
    void fresh()
    {
        makeCandidates({{{"JAHR", "2024SO"}, {"PNR", "1"}, {"NAME", "Alt, Anna"}, {"AVNR", "A1"}},
                        {{"JAHR", "2024SO"}, {"PNR", "2"}, {"NAME", "Alt, Bernd"}}});
        makeExaminers({});
        tables::DATABASECLOSE(testsupport::context());
        table = dp + "PRUEFUNG.DBF";
        ui->boxes.clear();
    }
    // The header of `file` counts `n` records.
    static void setCount(const QString& file, uint32_t n)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(4));
        const char b[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF),
                           char(n >> 24)};
        ASSERT_EQ(f.write(b, 4), 4);
    }
    // The memo file of `file` cut where the note that begins with `text` is stored.
    static void cutMemoBefore(const QString& file, const QByteArray& text)
    {
        const QString memo = file.left(file.size() - 3) + "FPT";
        QFile f(memo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray all = f.readAll();
        const qsizetype at = all.indexOf(text);
        ASSERT_GT(at, 8);
        ASSERT_TRUE(f.resize(at - 8)); // the block's header goes with it
    }
};

struct NothingCase {
    const char* name;
    bool leeren;                     // "Sollen die vorhandenen Datensätze gelöscht werden ?"
    std::function<QString()> quelle; // makes the file
    QStringList namen;               // the table's names afterwards
    QString caption, box;            // the box expected
};

TEST_F(BrowserNothing, AppendChangesOnlyWhatItNames)
{
    const QStringList alt{"Alt, Anna", "Alt, Bernd"};
    const auto leer = [this] {
        return fremd("LEER.DBF", "NAME C(40); AVNR C(30)", "db3", "cp1252", "");
    };
    const auto kurz = [this] {
        const QString f = fremd("KURZ.DBF", "NAME C(40)", "db3", "cp1252",
                                R"({"NAME": "Neu, Eins"}, {"NAME": "Neu, Zwei"},)"
                                R"({"NAME": "Neu, Drei"})");
        setCount(f, 1);
        return f;
    };
    const auto notiz = [this] {
        const QString f =
            fremd("NOTIZ.DBF", "NAME C(40); NOTIZ M", "fp", "cp1252",
                  R"({"NAME": "Neu, Eins", "NOTIZ": "Notiz eins"},)"
                  R"({"NAME": "Neu, Zwei", "NOTIZ": "Notiz zwei, die hinter dem Ende liegt"})");
        cutMemoBefore(f, "Notiz zwei");
        return f;
    };
    const QString keine = " enthält keine Datensätze. Es wurde nichts angehängt oder gelöscht.";
    const QString hinten = "Der Kopf der Datei zählt 1 Datensätze, dahinter stehen noch 2 weitere.";
    const std::vector<NothingCase> faelle{
        {"no records, emptied first", true, leer, alt, "Hinweis", keine},
        {"no records", false, leer, alt, "Hinweis", keine},
        {"records behind the count, emptied first", true, kurz, alt, "Fehler", hinten},
        {"records behind the count", false, kurz, alt, "Fehler", hinten},
        {"a note behind the memo file's end", false, notiz, alt + QStringList{"Neu, Eins"},
         "Hinweis", "- Satz >2<: Feld NOTIZ: Notiz nicht lesbar ("},
        {"a note behind the memo file's end, emptied first",
         true,
         notiz,
         {"Neu, Eins"},
         "Hinweis",
         "- Satz >2<: Feld NOTIZ: Notiz nicht lesbar ("},
    };
    for (const NothingCase& c : faelle) {
        SCOPED_TRACE(c.name);
        fresh();
        const QString quelle = c.quelle();
        const QByteArray vorher = importstest::readAll(table);
        {
            STDDATAWINDOW w(testsupport::context(), nullptr, table, false);
            ui->boxes.clear();
            ui->replies = {ui::Reply::Yes, c.leeren ? ui::Reply::Yes : ui::Reply::No};
            ui->paths = {quelle};
            w.APPEND_DBF();
            EXPECT_TRUE(ui->shown(c.caption, c.box)) << ui->log().join('\n').toStdString();
            EXPECT_EQ(w.browser().rowCount(), c.namen.size());
            w.close();
        }
        EXPECT_EQ(column("NAME"), c.namen);
        if (c.namen == alt) {
            EXPECT_EQ(importstest::readAll(table), vorher);
        }
    }
}

// A blank date of the file arrives blank in a field of another type (a logical, a number, a
// text); a date in a logical field still holds its record back, named.
TEST_F(BrowserNothing, BlankDateOfAnotherTypeStaysBlank)
{
    const QString file = standard();
    const QString other = fremd("DATUM.DBF", "NAME C(10); JA D; ZAHL D", "db3", "cp1252",
                                R"({"NAME": "Leer1", "JA": "", "ZAHL": ""},)"
                                R"({"NAME": "Leer2"},)"
                                R"({"NAME": "Datum", "JA": "20240101"})");
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        ui->paths = {other};
        w.APPEND_DBF();
        EXPECT_TRUE(ui->shown("Hinweis", " wurden 2 Datensätze angehängt.\r\n\r\n1 Datensatz "
                                         "wurde nicht übernommen:\r\n- Satz >3<: Feld JA: Wert "))
            << ui->log().join('\n').toStdString();
        w.close();
    }
    EXPECT_EQ(column("NAME", file).mid(3), QStringList({"Leer1", "Leer2"}));
    EXPECT_EQ(column("JA", file).mid(3), QStringList({"", ""}));
    EXPECT_EQ(column("ZAHL", file).mid(3), QStringList({"0", "0"}));
}

// The re-index when the browser closes names its own failures, not the error of an append the
// browser refused before (the engine's last error of another call).
TEST_F(BrowserNothing, ClosingReindexNamesItsOwnFailure)
{
    const QString kaputt = dp + "KAPUTT.DBF";
    importstest::writeAll(kaputt, "keine Tabelle, nur Text");
    ASSERT_TRUE(QFile::remove(dp + "PRUEFER.DBF"));
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, table, false);
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        ui->paths = {kaputt};
        w.APPEND_DBF();
        const QStringList fehler = ui->log().filter("konnten nicht angehängt werden");
        ASSERT_EQ(fehler.size(), 1) << ui->log().join('\n').toStdString();
        const QString grund = fehler[0].section("\r\n", 1).trimmed();
        ASSERT_FALSE(grund.isEmpty());
        ui->boxes.clear();
        w.close();
        for (const QString& box : ui->log())
            EXPECT_FALSE(box.contains(grund)) << box.toStdString();
    }
}

} // namespace
