// The CSV import window's model: reading files, offered fields, presets, linking and mapping
// files.
#include "common/foundation/RunContext.h"
#include "csv_fixture.h"
#include "examdesk/imports/Csvimport.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace edk::imports;
using namespace importstest;

namespace
{

// Test fixture on top of ImportsCsvModell. The tests drive the model m directly and check its
// public state, the message boxes collected in ui and the files written under aus and dp.
class ImportsCsv : public ImportsCsvModell
{
  protected:
    // Header names in column order. An empty header stays in the list as an empty string, so its
    // length also checks the column count.
    QStringList namen() const
    {
        QStringList n;
        for (const CsvSpalte& s : m.spalten)
            n << s.name;
        return n;
    }
    // Gives the position in m.felder, which is what doppelklick takes, not the printed field
    // number: NAME has number 04 but index 3. An unknown name gives -1, the value doppelklick
    // treats as "no field selected".
    int feld(const char* name) const
    {
        for (size_t i = 0; i < m.felder.size(); ++i)
            if (m.felder[i].name == QLatin1String(name))
                return int(i);
        return -1;
    }
};

TEST_F(ImportsCsv, OffersThe38FieldsByContainmentInTheExclusionText)
{
    // Number, name and order go into one string, so a missing, added or swapped field shows up in
    // one comparison. The numbers matter beyond the display because mapping files store them:
    // "03;04" links column 3 to NAME.
    QStringList n;
    for (const CsvFeld& f : m.felder)
        n << f.nr + f.name;
    EXPECT_EQ(n.join(' '),
              "01PERSNR 02AVNR 03ANREDE 04NAME 05STRASSE 06PLZ 07ORT 08GEBDATUM 09LZ1DATUM "
              "10LZ2DATUM 11INNUNG 12ZUSATZ 13NOTIZ 14BETRNR 15FIRMA 16FIRMA2 17FINH 18FSTRASSE "
              "19FPLZ 20FORT 21FTEL 22PNR 23PGRP 24P1 25P2 26P3 27PP100 28PNR_G 29PGRP_G 30P1_G "
              "31P2_G 32P3_G 33VERSION 34ZULASS 35WH 36VRECNO 37TINDEX 38ANFORD");
}

// Files of many kinds, written by Python's csv module or as raw bytes.
TEST_F(ImportsCsv, ReadsFilesAndStopsAtTheFirstBadLine)
{
    // One file and the state expected after reading it. zeilen counts the data rows kept, without
    // the header; where a bad line stops the reading, the good rows before it still count.
    struct Fall {
        const char* name;
        std::function<void(const QString&)> schreiben;
        bool oem;
        QStringList spalten;
        int zeilen;
        QString ersteZelle; // row 1, column 2
        const char* box;    // a box text part, or nullptr for none
    };
    // One character over the 2000 limit by itself; with "3;" in front the record has 2003.
    const QString lang(2001, QLatin1Char('x'));
    const Fall faelle[] = {
        {"ansi.csv",
         [](const QString& f) {
             // The semicolon and the quotes make Python quote this cell and double its inner
             // quotes, so the reader must undo both to get the text back.
             pyCsv(f, {{"AVNR", "Name"}, {"1", "Müller; \"Jupp\""}, {"2", "Weiß"}});
         },
         false,
         {"AVNR", "NAME"},
         2,
         "Müller; \"Jupp\"",
         nullptr},
        {"oem.csv",
         [](const QString& f) {
             // In code page 850 "Ö" is the single byte 0x99, which stands for another character in
             // the Windows code page. The cell comes out right only if m.oem is honoured.
             pyCsv(f, {{"Avnr", "Ort"}, {"1", "Öhrweg"}}, "cp850");
         },
         true,
         {"AVNR", "ORT"},
         1,
         "Öhrweg",
         nullptr},
        {"bom.csv",
         [](const QString& f) {
             // "utf-8-sig" puts a byte order mark in front. "Ł" does not exist in the Western
             // Windows code page, so this passes only if the file is decoded as UTF-8, with oem
             // off and no mark left in the first header.
             pyCsv(f, {{"Avnr", "Name"}, {"1", "Łukasz"}}, "utf-8-sig");
         },
         false,
         {"AVNR", "NAME"},
         1,
         "Łukasz",
         nullptr},
        {"mehrzeilig.csv",
         [](const QString& f) {
             // The quoted line break makes one record span two physical lines, so two rows are
             // expected, not three.
             pyCsv(f, {{"A", "NOTIZ"}, {"1", "a\r\nb"}, {"2", "c"}});
         },
         false,
         {"A", "NOTIZ"},
         2,
         "a\r\nb",
         nullptr},
        {"leerspalte.csv",
         [](const QString& f) { writeAll(f, "A;B;C;\r\n1;2;3;\r\n"); },
         false,
         {"A", "B", "C", ""},
         1,
         "2",
         nullptr},
        {"nurkopf.csv",
         [](const QString& f) { writeAll(f, "A;B\r\n"); },
         false,
         {"A", "B"},
         0,
         {},
         "Keinen gültigen Datensatz in der CSV-Datei gefunden !"},
        {"kurz.csv",
         [](const QString& f) {
             // The third data row has three cells instead of four. Two rows are kept, and the
             // valid row after the bad one is not read.
             writeAll(f, "A;B;C;D\r\n1;2;3;4\r\n5;6;7;8\r\n9;10;11\r\n1;2;3;4\r\n");
         },
         false,
         {"A", "B", "C", "D"},
         2,
         "2",
         "Die Spaltenzahl des Headers (4) ist ungleich der der Datensätze (3) !\r\n"
         "Der Vorgang wird abgebrochen."},
        {"lang.csv",
         [lang](const QString& f) {
             writeAll(f, "A;B\r\n1;2\r\n3;" + lang.toLatin1() + "\r\n5;6\r\n");
         },
         false,
         {"A", "B"},
         1,
         "2",
         "Die Zeile 3 ist länger als 2000 Zeichen !"},
    };
    // The same model reads file after file, so a read must replace the columns and rows of the one
    // before: the header-only file has to end with 0 rows although its predecessor left one.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ui->boxes.clear();
        const QString pfad = aus + QString::fromLatin1(f.name);
        f.schreiben(pfad);
        // Must be set before dateiLesen, since the bytes are decoded during the read.
        m.oem = f.oem;
        const bool gelesen = m.dateiLesen(nullptr, pfad);
        EXPECT_EQ(namen(), f.spalten);
        EXPECT_EQ(int(m.zeilen.size()), f.zeilen);
        EXPECT_EQ(m.txt103, QString::number(f.zeilen));
        EXPECT_EQ(m.txt102, QString::number(f.spalten.size()));
        // A header-only file has no row 0 to index.
        if (f.zeilen > 0) {
            EXPECT_EQ(m.zeilen[0][1], f.ersteZelle);
        }
        // The result says whether there are rows, not whether the file was flawless: the files
        // with a short or an overlong row report an error and still return true.
        EXPECT_EQ(gelesen, f.zeilen > 0);
        EXPECT_TRUE(m.dateiZeigenAktiv);
        if (f.box)
            EXPECT_TRUE(ui->shown("CSV-Datei", QString::fromUtf8(f.box)))
                << ui->log().join('\n').toStdString();
        else
            EXPECT_TRUE(ui->boxes.empty()) << ui->log().join('\n').toStdString();
    }
    // Reading also stores the file's folder as the import path in the settings.
    EXPECT_EQ(context.settings().ImExportPath, aus);
}

// Large and broken files: refused by their size, or read record by record across the read
// blocks with the same records that Python's csv reader finds.
TEST_F(ImportsCsv, LargeFilesAreRefusedAndBlocksJoinSeamlessly)
{
    // Rows that pass the 64 KiB read block, with a two-byte UTF-8 character across its edge.
    QByteArray utf8 = "\xEF\xBB\xBF"
                      "A;B\r\n";
    // A row is 1004 bytes: "1;", 1000 letters and the line end. Starting from 8 bytes (mark and
    // header), 65 rows give 65268, which leaves room below 65535 for the next row's filler.
    while (utf8.size() < 65536 - 1200)
        utf8 += "1;" + QByteArray(1000, 'x') + "\r\n";
    // Fills up to exactly 65535 bytes: 65268 + 3 for the opening "2;" and quote + 264 letters. The
    // first byte of "ü" is then the last of the 64 KiB block and its second byte opens the next
    // one. Without the mark everything moves forward by 3, and the edge falls right after the
    // quoted line break instead.
    utf8 += "2;\"" + QByteArray(65535 - utf8.size() - 3, 'y') + "\xC3\xBC\r\n;\"\r\n3;Ende\r\n";
    QByteArray gross = "A;B\r\n";
    const QByteArray zeile = "1;" + QByteArray(60, 'z') + "\r\n";
    // Rows of 64 bytes are added until the size has just passed the cap, so the file exceeds it by
    // 64 bytes at most.
    while (gross.size() <= CsvImport::kMaxDateiBytes)
        gross += zeile;
    struct Fall {
        const char* name;
        QByteArray bytes;
        bool gelesen;
        const char* box;
    };
    const Fall faelle[] = {
        {"utf8.csv", utf8, true, nullptr},
        {"utf8ohneMarke.csv", utf8.mid(3), true, nullptr},
        {"gross.csv", gross, false,
         "Die CSV-Datei ist größer als 10 MB und wird nicht eingelesen !\r\n"
         "Der Vorgang wird abgebrochen."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ui->boxes.clear();
        const QString pfad = aus + QString::fromLatin1(f.name);
        writeAll(pfad, f.bytes);
        EXPECT_EQ(m.dateiLesen(nullptr, pfad), f.gelesen);
        if (f.box) {
            EXPECT_TRUE(ui->shown("CSV-Datei", QString::fromUtf8(f.box)))
                << ui->log().join('\n').toStdString();
            // The two cases before filled the model, so this also checks that a file refused for
            // its size drops the old columns and rows.
            EXPECT_TRUE(m.spalten.empty());
            EXPECT_TRUE(m.zeilen.empty());
            // Python has no such size limit and would return rows, so there is nothing to compare
            // here.
            continue;
        }
        EXPECT_TRUE(ui->boxes.empty()) << ui->log().join('\n').toStdString();
        // The same rows as Python's csv reader, the quoted line break included.
        const QString script =
            QStringLiteral("import sys, csv, json\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                           "    print(json.dumps(list(csv.reader(f, delimiter=';'))[1:]))\n");
        QString out;
        // The script drops the header, since m.zeilen holds data rows only, and newline='' keeps
        // the quoted CR LF unchanged. "utf-8-sig" reads files with and without the mark.
        // json.dumps escapes non-ASCII characters, so "ü" does not depend on the encoding of the
        // output.
        ASSERT_EQ(testsupport::runProgram(testsupport::systemPython(),
                                          {QStringLiteral("-c"), script, pfad}, &out),
                  0);
        const QJsonArray rows = QJsonDocument::fromJson(out.toUtf8()).array();
        // Stops the test on a differing count, as the loop below indexes m.zeilen by Python's row
        // numbers.
        ASSERT_EQ(qsizetype(m.zeilen.size()), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QStringList erwartet;
            for (const QJsonValue& v : rows[i].toArray())
                erwartet << v.toString();
            EXPECT_EQ(m.zeilen[size_t(i)], erwartet) << i;
        }
    }
}

// A file that never ends (a pipe): the reading stops at the first record over its limit, long
// before the writer is done, and a stream past the size cap is refused.
TEST_F(ImportsCsv, ReadingStopsAtTheFirstOverlongRecord)
{
    struct Fall {
        const char* name;
        QByteArray kopf; // written once
        QByteArray rest; // then written again and again
        const char* box;
    };
    // The open quote makes the following bytes one growing record, which hits the data row limit
    // of 2000. The header has its own limit of 1000. In the last case no record is too long, so
    // only the running byte count can end the reading: a pipe reports no size beforehand.
    const Fall faelle[] = {
        {"offenes Anführungszeichen", "A;B\r\n1;\"offen\r\n", QByteArray(4096, 'x'),
         "Die Zeile 2 ist länger als 2000 Zeichen !"},
        {"lange Kopfzeile", "A;", QByteArray(4096, 'K'),
         "Die Zeile 1 ist länger als 1000 Zeichen !"},
        {"endlose gültige Zeilen", "A;B\r\n", QByteArray("1;2\r\n").repeated(800),
         "Die CSV-Datei ist größer als 10 MB und wird nicht eingelesen !"},
    };
    // 64 MiB, a bound for the writer: a reader that does not stop then fails the size check below
    // instead of hanging the test.
    const qint64 schreibGrenze = qint64(64) << 20;
    // Once the reader closes the pipe, the next write would kill the test process by SIGPIPE.
    // Ignored, it makes write fail, and the writer ends.
    const auto alterHandler = std::signal(SIGPIPE, SIG_IGN);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ui->boxes.clear();
        const QString pfad = aus + QStringLiteral("rohr.csv");
        // mkfifo fails if the path already exists, so a leftover is removed first.
        QFile::remove(pfad);
        QDir().mkpath(aus);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pfad).constData(), 0600), 0);
        std::atomic<qint64> geschrieben{0};
        // The writer needs its own thread: opening a pipe for writing blocks until someone opens
        // it for reading, and the reader waits in the same way.
        std::thread schreiber([&] {
            const int fd = ::open(QFile::encodeName(pfad).constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            const auto schreibe = [&](const QByteArray& b) {
                qsizetype von = 0;
                // A write to a pipe may take only part of the data, so the loop goes on from where
                // the last one ended.
                while (von < b.size()) {
                    const ssize_t n = ::write(fd, b.constData() + von, size_t(b.size() - von));
                    if (n <= 0)
                        return false;
                    von += n;
                    geschrieben += n;
                }
                return true;
            };
            // The loop's condition does the work: it writes until the bound is reached or a write
            // fails because the reader has gone.
            if (schreibe(f.kopf))
                while (geschrieben < schreibGrenze && schreibe(f.rest)) {
                }
            ::close(fd);
        });
        m.dateiLesen(nullptr, pfad);
        {
            // Lets a writer still waiting for a reader go on, should the file not have been read.
            const int fd =
                ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // The non-blocking open returns at once even without a writer. Closing it leaves the
            // pipe without a reader, so a writer released from its own open fails at a write and
            // ends.
            if (fd >= 0)
                ::close(fd);
        }
        // Has to come after the open above; a writer still blocked in its own open would keep join
        // waiting forever.
        schreiber.join();
        QFile::remove(pfad);
        // The writer may be ahead of the reader by what sits in the pipe and in read buffers; 4
        // MiB on top of the cap leaves room for that and is still far below the 64 MiB bound.
        EXPECT_LT(geschrieben.load(), CsvImport::kMaxDateiBytes + (qint64(4) << 20));
        EXPECT_TRUE(ui->shown("CSV-Datei", QString::fromUtf8(f.box)))
            << ui->log().join('\n').toStdString();
        // Holds for the endless valid rows too: what was read before the cap was reached is
        // dropped.
        EXPECT_TRUE(m.zeilen.empty());
    }
    std::signal(SIGPIPE, alterHandler);
}

TEST_F(ImportsCsv, ReadOnlyFileIsReadAndWrongExtensionRefused)
{
    // The mixed-case extension must be accepted.
    const QString pfad = aus + "Liste.Csv";
    pyCsv(pfad, {kKopf, {"1", "A", "B", "C", "12345", "D", "01.02.2000"}});
    // Without write permission, an open that also asks for writing would fail for an ordinary
    // user.
    QFile::setPermissions(pfad, QFile::ReadOwner);
    EXPECT_TRUE(m.dateiLesen(nullptr, pfad));
    EXPECT_EQ(m.zeilen.size(), 1u);

    const std::vector<CsvSpalte> vorher = m.spalten;
    // The file does not exist, so the message comes from its extension. This refusal leaves the
    // loaded columns in place, unlike the one for size, which empties them.
    EXPECT_FALSE(m.dateiLesen(nullptr, aus + "daten.txt"));
    EXPECT_TRUE(ui->shown("Fehler", "Falsche Datei " + aus + "daten.txt"));
    EXPECT_EQ(m.spalten.size(), vorher.size());
}

TEST_F(ImportsCsv, PeriodPresets)
{
    // Without teil2 the given period becomes period 1, and period 2 follows from it: a summer
    // leads to the winter of the next year, a winter to the summer two years on. With teil2 the
    // given period is period 2 and period 1 stays empty.
    struct Fall {
        const char* zeitraum;
        bool teil2;
        const char* p1;
        const char* p2;
    } faelle[] = {
        {"2024SO", false, "2024SO", "2025WI"},
        {"2024WI", false, "2024WI", "2026SO"},
        {"2024SO", true, "", "2024SO"},
        {"2024WI", true, "", "2024WI"},
        {"", false, "2024SO", "2025WI"}, // the pinned day 2 May 2024
        {"", true, "", "2024SO"},        // Teil 2: the Teil-1 period is the user's to choose
    };
    for (const Fall& f : faelle) {
        const Zeitraeume z = VORGABEZEITRAUM(QString::fromLatin1(f.zeitraum), f.teil2);
        EXPECT_EQ(z.periode1(), f.p1) << f.zeitraum << f.teil2;
        EXPECT_EQ(z.periode2(), f.p2) << f.zeitraum << f.teil2;
    }

    // Presets from the file name.
    struct Name {
        const char* datei;
        bool teil2;
        const char* p1;
        const char* p2;
    } namen[] = {
        {"Pruefung_2024WI_T2.csv", true, "", "2024WI"},
        {"Liste_T1.csv", false, "2024SO", "2025WI"},
        {"KAMMER_2023WI.csv", false, "2023WI", "2025SO"},
    };
    // "_T2" in the name switches to Teil 2. "Liste_T1.csv" carries no period, so its presets come
    // from the pinned day.
    for (const Name& n : namen) {
        const QString pfad = aus + QString::fromLatin1(n.datei);
        writeAll(pfad, "A\r\n1\r\n");
        // Undoes the Teil 2 set by the first file, so the value checked below comes from the file
        // just read.
        m.teil2 = false;
        m.dateiLesen(nullptr, pfad);
        EXPECT_EQ(m.teil2, n.teil2) << n.datei;
        EXPECT_EQ(m.zeitraeume.periode1(), n.p1) << n.datei;
        EXPECT_EQ(m.zeitraeume.periode2(), n.p2) << n.datei;
    }

    // A switch to Teil 2 keeps the Teil-1 period the user chose, else leaves it open with one
    // note when it opens; a switch to Teil 1 presets it as the import's own period.
    m.setTeil2(false);
    ui->boxes.clear();
    m.setTeil2(true);
    EXPECT_TRUE(m.zeitraeume.teil1Offen());
    // Called twice on purpose: the log compared below must hold a single entry.
    m.teil1Hinweis(nullptr);
    m.teil1Hinweis(nullptr);
    EXPECT_EQ(ui->log(), QStringList{"Prüfzeitraum Teil 1|Für den Import von Teil 2 ist der "
                                     "Prüfzeitraum Teil 1 noch nicht gewählt.\r\n" +
                                     teil1WaehlenHinweis()});
    ui->boxes.clear();
    // A new preset for Teil 2 does not fill in the Teil 1 period, and the note already given is
    // not repeated.
    m.vorgabeZeitraum("2025WI");
    EXPECT_TRUE(m.zeitraeume.teil1Offen());
    m.teil1Hinweis(nullptr);
    EXPECT_FALSE(ui->shown("Prüfzeitraum Teil 1"));
    // Stands in for the user's choice. The flag teil1Gewaehlt is set along with year and season,
    // and the next preset then changes period 2 alone.
    m.zeitraeume.jahr1 = 2023;
    m.zeitraeume.winter1 = true;
    m.teil1Gewaehlt = true;
    m.vorgabeZeitraum("2025WI");
    EXPECT_EQ(m.zeitraeume.periode1(), "2023WI");
    EXPECT_EQ(m.zeitraeume.periode2(), "2025WI");
    // Back in Teil 1 the period comes from the pinned day, not from the 2025WI set before, and the
    // user's choice is forgotten.
    m.setTeil2(false);
    EXPECT_EQ(m.zeitraeume.periode1(), "2024SO");
    EXPECT_FALSE(m.teil1Gewaehlt);
}

TEST_F(ImportsCsv, StartNumberAndDigits)
{
    const QString pfad = aus + "z.csv";
    QByteArray text = "A\r\n";
    for (int i = 0; i < 20; ++i)
        text += QByteArray::number(i) + "\r\n";
    writeAll(pfad, text);
    // Set before the read, which adjusts it to the row count: twenty numbers from 99990 would run
    // to 100009 and need a sixth digit.
    m.sle1 = "99990";
    m.dateiLesen(nullptr, pfad);
    EXPECT_EQ(m.sle1, "99970");
    EXPECT_EQ(m.sle5, "5");
    // The same 99990 gives 99979 when entered and 99970 when a file is read. Either way the twenty
    // numbers stay within five digits.
    m.startNummerGeaendert("99990");
    EXPECT_EQ(m.sle1, "99979");
    m.startNummerGeaendert("5");
    // The digits follow the end of the range, not its start: from 5, twenty rows run to 24, which
    // takes two.
    EXPECT_EQ(m.sle5, "2");
    m.setAutomatisch(false);
    EXPECT_EQ(m.sle1, "");
    m.setAutomatisch(true);
    // Switching back on starts again at 1; the 5 entered before is not restored.
    EXPECT_EQ(m.sle1, "1");
}

TEST_F(ImportsCsv, MappingFileNames)
{
    const struct {
        const char* csv;
        const char* stu;
    } faelle[] = {
        {"Pruefung_2024SO_T1.csv", "StrukturCSV_Pruefung_T1.STU"},
        {"Kammer_Nord_2025WI_T2.CSV", "StrukturCSV_Kammer_Nord_T2.STU"},
        {"2024SO_T2.csv", "StrukturCSV_T2.STU"},
        {"/a/b.c/Pruefung_T1.csv", ""},
        {"Pruefung_2024SO.csv", ""},
    };
    // The period is left out of the result, so files of different periods share one mapping name,
    // while the Teil suffix is kept. The last two names, one with no period and one with no Teil
    // suffix, give an empty string.
    for (const auto& f : faelle)
        EXPECT_EQ(STRUKDATEINAME(QString::fromLatin1(f.csv)), f.stu) << f.csv;
}

TEST_F(ImportsCsv, LinkingByHandAutomaticallyAndReset)
{
    const QString pfad = aus + "l.csv";
    // The columns count from 0 in the calls below: X is 0, the two Name columns are 1 and 4,
    // Vorname is 2 and AVNR is 3.
    writeAll(pfad, "X;Name;Vorname;AVNR;Name\r\n1;2;3;4;5\r\n");
    ASSERT_TRUE(m.dateiLesen(nullptr, pfad));
    m.nachStrukturAngebot(nullptr);
    EXPECT_TRUE(m.felderAktiv); // three columns carry field names (NAME twice)
    const int name = feld("NAME"), avnr = feld("AVNR");

    m.doppelklick(nullptr, true, 1, name);
    EXPECT_EQ(m.spalten[1].feldName, "NAME");
    EXPECT_EQ(m.spalten[1].feldNr, "04");
    EXPECT_TRUE(m.okAktiv);
    EXPECT_FALSE(m.deleteAktiv);     // one link
    EXPECT_TRUE(m.namenFuegenAktiv); // VORNAME right after NAME
    EXPECT_TRUE(m.geaendert);

    m.doppelklick(nullptr, true, 4, name); // NAME taken already
    EXPECT_TRUE(ui->shown("Hinweis", "Das Feld 04 NAME der XBase-Tabelle ist bereits verknüpft !"));
    EXPECT_FALSE(m.spalten[4].verknuepft());

    m.doppelklick(nullptr, false, 3, avnr);
    // Deleting all links is offered from the second link on; with one link it was still off.
    EXPECT_TRUE(m.deleteAktiv);
    EXPECT_EQ(m.txt105, "2");

    m.doppelklick(nullptr, true, 1, avnr); // a linked column is unlinked whatever is selected
    EXPECT_FALSE(m.spalten[1].verknuepft());
    // The Vorname column is still there, but the join also needs the column before it to be linked
    // to NAME.
    EXPECT_FALSE(m.namenFuegenAktiv);

    // Cleared by hand so that the check below shows whether the refused click set it again.
    m.geaendert = false;
    m.doppelklick(nullptr, true, 0, -1); // no field selected: the mark stays as it was
    EXPECT_TRUE(
        ui->shown("Hinweis", "Bitte erst im rechten ListView ein XBase-Feld selektieren !"));
    EXPECT_FALSE(m.geaendert);
    // Neither a column nor a field is given, and the message about the empty place is the one
    // shown.
    m.doppelklick(nullptr, true, -1, -1);
    EXPECT_TRUE(ui->shown("Hinweis", "Warum klicken Sie in ein leeres Feld ?"));

    // Automatic linking: both NAME columns get the field; links it makes are unsaved input as
    // much as links made by hand, and so is dropping them all.
    ui->replies.push_back(ui::Reply::Yes);
    // The reply is queued beforehand because the call asks for confirmation. A field taken twice
    // is refused by hand but allowed here, so nZahl counts linked columns: three, for two
    // different fields.
    m.PSHFELDER(nullptr);
    EXPECT_EQ(m.spalten[1].feldName, "NAME");
    EXPECT_EQ(m.spalten[4].feldName, "NAME");
    EXPECT_EQ(m.spalten[3].feldName, "AVNR");
    EXPECT_FALSE(m.spalten[0].verknuepft());
    EXPECT_EQ(m.nZahl, 3);
    EXPECT_TRUE(m.geaendert);

    m.geaendert = false;
    // Answering No keeps the three links and sets no unsaved mark.
    ui->replies.push_back(ui::Reply::No);
    m.PSHDELETE(nullptr);
    EXPECT_EQ(m.nZahl, 3);
    EXPECT_FALSE(m.deleteAktiv);
    EXPECT_FALSE(m.geaendert);
    ui->replies.push_back(ui::Reply::Yes);
    m.PSHDELETE(nullptr);
    EXPECT_EQ(m.nZahl, 0);
    EXPECT_FALSE(m.okAktiv);
    // With no links left the count is shown as empty text, not as "0".
    EXPECT_EQ(m.txt105, "");
    EXPECT_TRUE(m.geaendert);
}

// A first-name column right after the column linked to NAME enables "Name, Vorname
// zusammenfügen", however the file spells its header.
TEST_F(ImportsCsv, FirstNameHeaderInAnySpellingEnablesTheJoin)
{
    // Case, outer spaces and quotes do not matter, but the whole header must match: "Vornamen"
    // does not count.
    for (const auto& [kopf, aktiv] : {std::pair{"Vorname", true},
                                      {"vorname", true},
                                      {" VorName ", true},
                                      {"\"Vorname \"", true},
                                      {"Vornamen", false}}) {
        const QString pfad = aus + "v.csv";
        writeAll(pfad, "Nachname;" + QByteArray(kopf) + ";AVNR\r\nA;B;1\r\n");
        ASSERT_TRUE(m.dateiLesen(nullptr, pfad));
        m.nachStrukturAngebot(nullptr);
        // The first column is headed "Nachname", so the join depends on its link to NAME, not on
        // its header.
        m.doppelklick(nullptr, true, 0, feld("NAME"));
        EXPECT_EQ(m.namenFuegenAktiv, aktiv) << kopf;
    }
}

TEST_F(ImportsCsv, EqualNamesHintFromThreeUp)
{
    // "Vorname" is not among the fields, so the first header has three matches: Name, Strasse and
    // PLZ. The second has two, Name and Ort, which stays below the threshold.
    for (const auto& [kopf, n] : {std::pair{"Name;Vorname;Strasse;PLZ", 3}, {"Name;Ort;X", 2}}) {
        const QString pfad = aus + "g.csv";
        // The data row gets as many semicolons as the header, "x;;;" for four columns, since a
        // differing cell count would be reported as an error.
        writeAll(pfad, QByteArray(kopf) + "\r\nx" +
                           QByteArray(";").repeated(QByteArray(kopf).count(';')) + "\r\n");
        ui->boxes.clear();
        ASSERT_TRUE(m.dateiLesen(nullptr, pfad));
        m.nachStrukturAngebot(nullptr);
        EXPECT_EQ(m.felderAktiv, n > 2);
        EXPECT_EQ(ui->shown("Gleichnamige Spalten",
                            QStringLiteral("sind %1 Spalten gleichnamig.").arg(n)),
                  n > 2);
    }
}

TEST_F(ImportsCsv, MappingFilesSaveAndOpen)
{
    const QString csv = aus + "Pruefung_2024WI_T2.csv";
    writeAll(csv, "AVNR;B;NAME\r\n1;2;3\r\n");
    ASSERT_TRUE(m.dateiLesen(nullptr, csv));
    m.doppelklick(nullptr, true, 0, feld("AVNR"));
    m.doppelklick(nullptr, true, 2, feld("NAME"));
    EXPECT_EQ(m.strukturVorschlag(), "StrukturCSV_Pruefung_T2.STU");

    // Saving into the missing folder "Struktur/" creates it.
    const QString stu = dp + "Struktur/StrukturCSV_Pruefung_T2.STU";
    m.strukturSpeichern(nullptr, stu);
    // One line per linked column: the column counted from 1, then the field number, both with two
    // digits. The unlinked column B is left out.
    EXPECT_EQ(readAll(stu), "01;02\r\n03;04\r\n");
    EXPECT_FALSE(m.geaendert);
    EXPECT_TRUE(ui->shown("Struktur schreiben", "die Strukturdatei wurde geschrieben !"));

    // A failed write keeps the unsaved mark.
    m.geaendert = true;
    QDir().mkpath(dp + "Struktur/Ordner.STU"); // a folder cannot be written as a file
    // Counted rather than cleared, so that the check below proves exactly one new box.
    const auto vorher = ui->boxes.size();
    m.strukturSpeichern(nullptr, dp + "Struktur/Ordner.STU");
    // One box for the one fact: the write's own, naming the file.
    ASSERT_EQ(ui->boxes.size(), vorher + 1);
    EXPECT_TRUE(ui->boxes.back().text.contains("Ordner.STU"))
        << ui->boxes.back().text.toStdString();
    EXPECT_TRUE(m.geaendert);

    // Numbers without a leading zero are accepted. Field numbers 00 and 99 lie outside 01 to 38,
    // and their lines are skipped. An empty line ends the reading, so "01;02" after it makes no
    // link. Column 5 does not exist in a file of three columns, which is an error; an empty
    // mapping file is not.
    struct Fall {
        QByteArray inhalt;
        int links;
        QString spalte3;
        bool fehler;
    } faelle[] = {
        {"1;4\r\n", 1, "", false},
        {"01;00\r\n01;99\r\n03;02\r\n", 1, "AVNR", false},
        {"03;04\r\n\r\n01;02\r\n", 1, "NAME", false},
        {"05;04\r\n", 0, "", true},
        {"", 0, "", false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.inhalt.toStdString());
        // Read again for each case, because the error case empties the columns and the others
        // leave their links behind.
        ASSERT_TRUE(m.dateiLesen(nullptr, csv));
        ui->boxes.clear();
        const QString datei = dp + "Struktur/A_T1.stu";
        writeAll(datei, f.inhalt);
        // Set against the file name, so that the check below proves "_T1" in the mapping file's
        // name switches it back.
        m.teil2 = true;
        m.strukturOeffnen(nullptr, datei);
        EXPECT_EQ(m.txt104, "A_T1.stu");
        EXPECT_FALSE(m.teil2);
        EXPECT_EQ(m.nZahl, f.links);
        EXPECT_EQ(ui->shown("Fehler", "Die Struktur (Spaltenzahl) passt nicht zu den CSV-Daten!"),
                  f.fehler);
        // After the error there are no columns left, so the third one may be indexed only in the
        // other cases.
        if (f.fehler)
            EXPECT_TRUE(m.spalten.empty());
        else
            EXPECT_EQ(m.spalten[2].feldName, f.spalte3);
    }
    m.strukturOeffnen(nullptr, aus + "x.txt");
    EXPECT_TRUE(ui->shown("Fehler", "Falsche Datei " + aus + "x.txt"));
}

} // namespace
