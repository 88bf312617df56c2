// The empty task-table masters, the configuration list and the line reader: file contents byte
// for byte (Windows-1252, CR LF), the task ranges of UG texts and the weights of the tasks.
#include "examdesk/groups/STRING_LES.h"
#include "examdesk/support/groups_fixture.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QLabel>

using edk::groups::KONFIG_WND;
using groupstest::GroupsTest;

namespace
{

// Fills up with blanks on the right but never cuts: "Planung" at width 25 gets 18 blanks, while a
// text longer than the width stays whole.
QString pad(const QString& s, int width)
{
    return s.leftJustified(width, QLatin1Char(' '));
}

// Turns each character below 256 into the byte of the same value, so Ü (U+00DC) becomes 0xDC;
// anything higher becomes a question mark. Expected texts must therefore keep to Latin-1, where
// the umlauts have the same bytes in Windows-1252.
QByteArray cp1252(const QString& s)
{
    QByteArray out;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        out.append(u < 256 ? char(u) : '?');
    }
    return out;
}

// Creates the folders above the file as needed and writes without text translation, so CR LF and
// lone line ends reach the disk exactly as given. A failed open ends only this helper, not the
// calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Records what the window hands to the desktop.
struct RecordOpen {
    QStringList files;
    explicit RecordOpen(KONFIG_WND& window)
    {
        edk::groups::GroupsShell shell;
        // The function keeps the recorder's address, so the recorder must not be copied or moved,
        // and the window must open nothing once it is gone.
        shell.open = [this](QWidget*, const QString& f) { files << f; };
        window.setShell(shell);
    }
};

} // namespace

TEST_F(GroupsTest, MasterFileByteForByte)
{
    auto recs = standardRecords();
    recs[0]["GT5"] = QStringLiteral("Übergabe");
    makeTable(table("2024SO"), recs);
    const QString folder = dp + QStringLiteral("2024SO/Tabellen/1_EnGeb/");
    // Neither makeTable nor SETUP creates the task-table folder, so the test has to.
    QDir().mkpath(folder);
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));

    // Fields 61 and 62 belong together: the task range and the title of one sub-area. The slash
    // and the hyphen in the title test what becomes of such signs: they vanish from the file name
    // but stay in the file's third line.
    w.sle(61)->setText(QStringLiteral("5-9"));
    w.sle(62)->setText(QStringLiteral("Fu/Sys-Analyse"));
    // The reply has to be queued before the call, since the question is answered from this queue
    // while the call runs.
    ui->replies.push_back(ui::Reply::Yes);
    w.TABELLESCHREIBENLEER(w.sle(61));
    // the umlaut of the group title written out, never dropped
    const QString file = folder + QStringLiteral("24SO1GP1_Uebergabe_FuSysAnalyse_LEER.TAB");
    // The five tasks come from the range with both ends counted: 9 - 5 + 1 = 5.
    ASSERT_TRUE(ui->shown(QStringLiteral("Anfrage zu UG-Eintrag >5-9"),
                          QStringLiteral("Sie haben einen Doppelklick zur Erstellung einer Tabelle "
                                         "mit 5 Einzelaufgaben ausgeführt.\r\n") +
                              file))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(ui->shown(QStringLiteral("Tabelle schreiben"),
                          QStringLiteral("die Grunddaten der Tabelle wurden geschrieben !")));
    // The four header lines carry the run's date and time as fixed text, so the comparison holds
    // only while the test run's clock stands at this moment.
    QByteArray expected = cp1252(QStringLiteral("T;02.05.2024 10:15:30\r\n"
                                                "T;GP1;Energie- und Gebäudetechnik;SOMMER 2024\r\n"
                                                "T;Übergabe Zeile: Fu/Sys-Analyse\r\n"
                                                "T;Nr;P1;P2;P3;%;Summe;P1%;P2%;P3%;Aufgabe\r\n"));
    // Five tasks divide 100 evenly into 20 each, so the last row needs no remainder here.
    for (int i = 1; i <= 5; ++i)
        expected += "W;;;;;20;;;;;Aufgabe 5." + QByteArray::number(i) + "\r\n";
    EXPECT_EQ(groupstest::readAll(file), expected);

    // Twelve tasks: two-digit labels, weights 8,33 with the remainder in the last row.
    w.sle(4)->setText(QStringLiteral("1-12"));
    w.sle(5)->setText(QStringLiteral("Praxis"));
    ui->replies.push_back(ui::Reply::Yes);
    w.TABELLESCHREIBENLEER(w.sle(4));
    const QList<QByteArray> lines =
        groupstest::readAll(folder + QStringLiteral("24SO1GP1_Planung_Praxis_LEER.TAB"))
            .split('\n');
    // Four header lines, twelve tasks and the empty piece that split leaves after the last line
    // feed. The carriage returns stay on the pieces, hence the \r in the checks below.
    ASSERT_EQ(lines.size(), 4 + 12 + 1);
    EXPECT_EQ(lines[4], "W;;;;;8,33;;;;;Aufgabe 01\r");
    // Eleven rows of 8,33 make 91,63, so the last one takes 8,37 to bring the sum to 100.
    EXPECT_EQ(lines[15], "W;;;;;8,37;;;;;Aufgabe 12\r");
    EXPECT_TRUE(lines[16].isEmpty());

    // An existing master is never rewritten; Yes hands it to the desktop.
    RecordOpen open(w);
    const QByteArray before = groupstest::readAll(file);
    ui->replies.push_back(ui::Reply::Yes);
    w.TABELLESCHREIBENLEER(w.sle(61));
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Anfrage"),
                  QStringLiteral("Eine Tabelle für diese Augabenstellung ist bereits vorhanden.")));
    EXPECT_EQ(open.files, QStringList{file});
    EXPECT_EQ(groupstest::readAll(file), before);
}

TEST_F(GroupsTest, MasterRefusedForUnusableRange)
{
    makeTable(table("2024SO"), standardRecords());
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    // The counts are last minus first plus one: 31 is too many, and 9-5 gives 5 - 9 + 1 = -3. The
    // range with a fraction counts as 0.
    for (const auto& [ug, count] :
         std::vector<std::pair<QString, QString>>{{"1-31", "31"}, {"9-5", "-3"}, {"1-2.5", "0"}}) {
        ui->boxes.clear();
        w.sle(1)->setText(ug);
        w.TABELLESCHREIBENLEER(w.sle(1));
        // No reply is queued, and one box is all that may appear: the refusal is a hint and asks
        // nothing.
        ASSERT_EQ(ui->boxes.size(), 1u) << ug.toStdString();
        EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Hinweis zur Erstellung der Tabellen"));
        // The text before the number and the line end after it fix the whole number, so 0 could
        // not be found inside 30.
        EXPECT_NE(ui->boxes[0].text.indexOf(QStringLiteral("< ergibt den Rechenwert ") + count +
                                            QStringLiteral("\r\n")),
                  -1)
            << ui->boxes[0].text.toStdString();
    }
    // The refusal must come before anything is created on the disk.
    EXPECT_FALSE(QDir(dp + QStringLiteral("2024SO/Tabellen")).exists());
}

TEST_F(GroupsTest, ConfigurationListContent)
{
    auto recs = standardRecords();
    // The first sub-areas of groups 1 to 3 get ranges of 3, 3 and 5 tasks, against which the list
    // checks the masters' rows.
    recs[0]["U11"] = "1-3";
    recs[0]["U21"] = "1-3";
    recs[0]["U31"] = "5-9";
    makeTable(table("2024SO"), recs);
    const QString folder = dp + QStringLiteral("2024SO/Tabellen/1_EnGeb/");
    writeBytes(folder + QStringLiteral("Liesmich.Txt"), "x");
    // Group 2's master holds 3 x 33,33, group 3's four tasks of 22,5 for a range of five.
    const QByteArray headerLines =
        "T;a\r\nT;b\r\nT;c\r\nT;Nr;P1;P2;P3;%;Summe;P1%;P2%;P3%;Aufgabe\r\n";
    writeBytes(folder + QStringLiteral("24SO1GP1_Montage_Schriftlich_LEER.TAB"),
               headerLines +
                   "W;;;;;33,33;;;;;A 1\r\nW;;;;;33,33;;;;;A 2\r\nW;;;;;33,33;;;;;A 3\r\n");
    // The row after the empty line is a trap: read along, it would make five tasks and 90 + 10 =
    // 100, and the mismatch the list must report would vanish. Reading has to end at the empty
    // line.
    writeBytes(folder + QStringLiteral("24SO1GP1_Sicherheit_Schriftlich_LEER.TAB"),
               headerLines +
                   "W;;;;;22,5;;;;;A 1\r\nW;;;;;22,5;;;;;A 2\r\nW;;;;;22,5;;;;;A "
                   "3\r\nW;;;;;22,5;;;;;A 4\r\n\r\nW;;;;;10;;;;;after the empty line\r\n");

    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    ui->replies.push_back(ui::Reply::Yes);
    w.TABELLESCHREIBENLEER(w.sle(1)); // group 1's master, written by the window
    RecordOpen open(w);
    // Drops the boxes from writing the master, so the checks below see only those of the list.
    ui->boxes.clear();
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHKONFIGLISTE();
    const QString listFile =
        dp + QStringLiteral("2024SO/ListeGruppen_2024SO_20240502_101530_Torvex.CSV");
    ASSERT_TRUE(ui->shown(QStringLiteral("Anfrage"),
                          QStringLiteral("Soll die Datei jetzt generiert werden ?")));
    ASSERT_TRUE(ui->shown(QStringLiteral("Tabelle schreiben"), listFile))
        << ui->log().join('\n').toStdString();
    EXPECT_EQ(open.files, QStringList{listFile});

    const QByteArray bytes = groupstest::readAll(listFile);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("\r\r")) << "every line ends in CR LF";
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    // Compares one line after sending the expected text through the same bytes as the file. A
    // missing line ends only this call, so the remaining lines are still checked.
    auto expect = [&](int i, const QString& text) {
        ASSERT_LT(i, lines.size());
        EXPECT_EQ(lines.at(i), QString::fromLatin1(cp1252(text))) << "line " << i;
    };
    expect(0, QStringLiteral("Zeitraum;Druck-Datum;;;;gewähltes Tabellen-Stammverzeichnis"));
    expect(1, QStringLiteral("2024SO;02.05.2024-10:15:30 Uhr;;;;") + dp +
                  QStringLiteral("2024SO/Tabellen/"));
    expect(2, QString());
    expect(3, QStringLiteral(
                  "Datenbank;Letze "
                  "Bearbeitung;Gruppe;Anforderung;Wichtung;Tabellen-Fachbereich-Verzeichnis"));
    expect(4, QString());
    expect(5, QStringLiteral("Teil 1;01.03.2024;VO2021;FACHBEREICH:") +
                  pad(QStringLiteral("Energie- und Gebäudetechnik"), 50));
    expect(6, QStringLiteral(";;GR1;") + pad(QStringLiteral("Planung"), 25) +
                  QStringLiteral(";20   "));
    expect(
        7,
        QStringLiteral(";;# 1-3  ;") + pad(QStringLiteral("Schriftlich"), 25) +
            QStringLiteral(
                ";100  ;1_EnGeb\\24SO1GP1_Planung_Schriftlich_LEER.TAB;33,33;33,33;33,34;[100];3 "
                "Aufg."));
    expect(8, QStringLiteral(";;GR2;") + pad(QStringLiteral("Montage"), 25) +
                  QStringLiteral(";40   "));
    // The sum of 99,99 is shown as it is but draws no error mark: three rows fit the range of
    // three, and the missing hundredth is tolerated.
    expect(
        9,
        QStringLiteral(";;# 1-3  ;") + pad(QStringLiteral("Schriftlich"), 25) +
            QStringLiteral(
                ";100  ;1_EnGeb\\24SO1GP1_Montage_Schriftlich_LEER.TAB;33,33;33,33;33,33;[99,99];3 "
                "Aufg."));
    // Here both checks fail: the sum of 90 gets the X, and the four rows found stand before the
    // five that the range 5-9 demands in angle brackets.
    expect(
        11,
        QStringLiteral(";;# 5-9  ;") + pad(QStringLiteral("Schriftlich"), 25) +
            QStringLiteral(
                ";100  ;1_EnGeb\\24SO1GP1_Sicherheit_Schriftlich_LEER.TAB;22,5;22,5;22,5;22,5;[90] "
                "X;4 Aufg.<5>; !! FEHLER !!"));
    // A sub-area without a master ends after its weight.
    expect(13, QStringLiteral(";;# 1    ;") + pad(QStringLiteral("Schriftlich"), 25) +
                   QStringLiteral(";100  "));
    expect(16, QString());
    expect(17, QString());
    // A Teil-2 record lists four groups.
    expect(18, QStringLiteral("Teil 2;01.03.2024;VO2021;FACHBEREICH:") +
                   pad(QStringLiteral("Energie- und Gebäudetechnik"), 50));
    EXPECT_TRUE(lines.at(29).startsWith(QStringLiteral("Teil 1;"))) << lines.at(29).toStdString();
    expect(lines.size() - 2, QString());
    // With one sub-area per group, 72 is the sum of eight records of five groups and eight of
    // four: 40 + 32.
    expect(lines.size() - 1, QStringLiteral(";16 Datensätze;;72 Anforderungen"));
}

TEST_F(GroupsTest, ConfigurationListNeedsTheTaskTableFolder)
{
    makeTable(table("2024SO"), standardRecords());
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    // The question comes before the folder is checked, so a Yes is needed to reach the refusal.
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHKONFIGLISTE();
    EXPECT_TRUE(ui->shown(
        QString(),
        QStringLiteral("Der Tabellen-Pfad im gewählten Zeitraum ist nicht vorhanden ! Annruch.")));
    // The refusal must not leave an empty or begun list file behind.
    EXPECT_TRUE(QDir(dp + QStringLiteral("2024SO"))
                    .entryList({QStringLiteral("ListeGruppen_*")}, QDir::Files)
                    .isEmpty());
}

// Reads each content to its end and compares all pieces. The maximum counts text without the line
// end: "abcd" with CR LF at a maximum of 4 gives no extra empty piece, while "abcdef" is split
// into "abcd" and "ef". The byte 0x1A gives an empty line when it stands alone but stays in the
// text when it follows other characters.
TEST(GroupsLineReader, Lines)
{
    struct Case {
        const char* name;
        QByteArray content;
        int maxLength;
        bool oem;
        QStringList expected; // the results of successive calls up to the end of the file
    } cases[] = {
        {"three_lines", "a\r\nbb\r\nccc\r\n", 100, false, {"a", "bb", "ccc"}},
        {"last_without_crlf", "a\r\nlast", 100, false, {"a", "last"}},
        {"eof_mark_line", "a\r\n\x1a", 100, false, {"a", ""}},
        {"eof_mark_after_text", "a\x1a", 100, false, {"a\x1a"}},
        {"empty_line_inside", "a\r\n\r\nb\r\n", 100, false, {"a", "", "b"}},
        {"longer_than_max", "abcdef\r\n", 4, false, {"abcd", "ef"}},
        {"exactly_max", "abcd\r\nef\r\n", 4, false, {"abcd", "ef"}},
        {"exactly_max_lone_lf", "abcd\nef", 4, false, {"abcd", "ef"}},
        {"lone_lf_and_cr", "a\nb\rc", 100, false, {"a", "b", "c"}},
        {"oem_umlauts", "\x84\x94\x81", 100, true, {QStringLiteral("äöü")}},
        {"ansi_umlauts", "\xe4\xf6\xfc", 100, false, {QStringLiteral("äöü")}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("f.txt"));
        writeBytes(path, c.content);
        QFile f(path);
        // Opened without text mode, so the reader gets the carriage returns and has to deal with
        // them itself.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList got;
        // The loop ends only if each call moves the file on. A line end at the very end of the
        // file must be consumed with its line, or an extra empty piece would appear.
        while (!f.atEnd())
            got << edk::STRING_LES(testsupport::context(), nullptr, f, c.maxLength, f.size(),
                                   c.oem);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(GroupsTest, APartWeightMissingInTheSettingsFileShowsTheRunsValueWithoutABox)
{
    makeTable(table("2024SO"), standardRecords());
    // a settings file written by hand holds no part weights: the run took its defaults
    ASSERT_TRUE(edk::DELREG_SCHLUESSEL(testsupport::context(), nullptr, QStringLiteral("HKCU"),
                                       QString(), QStringLiteral("WichtungT1")));
    // The settings belong to the whole run and outlive this test, so the old value is kept and put
    // back once SETUP has read the 30.
    const double alt = testsupport::context().settings().WichtungT1;
    testsupport::context().settings().WichtungT1 = 30;
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    testsupport::context().settings().WichtungT1 = alt;
    // The 30 was set for WichtungT1 alone, so the window must stand on part 1 before the weight
    // field can be judged.
    ASSERT_EQ(w.findChild<QLabel*>(QStringLiteral("TXT105"))->text(), QStringLiteral("1"));
    EXPECT_EQ(w.sle(100)->text(), QStringLiteral("30"));
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join('\n').toStdString();
}
