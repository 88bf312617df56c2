// The CSV result export read back with Python's csv module (";" and Windows-1252): header names
// after the weights, 44/41 fields, trimmed fields, umlauts, names that hold ";" or begin
// with "=", record order, deleted and foreign records skipped; the complex layout; a failed
// write leaves no file.
#include "common/foundation/RunContext.h"
#include "examdesk/printing/Ergebnis_CSV.h"
#include "examdesk/printing/Window_OUT_CSV.h"
#include "printing_fixture.h"
#include "support/run_context.h"

#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Seite.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

using namespace printingtest;
using edk::printing::ERGEB_WND;

namespace
{

class CsvTest : public PrintingTest
{
  protected:
    QString opened;

    // Runs the export through the window with the given boxes ticked; returns the file path.
    QString exportiere(bool teil2, bool komplex = false, bool rahmen = false)
    {
        ERGEB_WND w(testsupport::context(), nullptr);
        EXPECT_TRUE(w.SETUP());
        w.oeffnen = [this](QWidget*, const QString& f) { opened = f; };
        if (teil2)
            w.findChild<QCheckBox*>("ODCCHK4")->click();
        if (komplex)
            w.findChild<QCheckBox*>("ODCCHK5")->click();
        if (rahmen)
            w.findChild<QCheckBox*>("ODCCHK2")->click();
        w.PSHOK();
        return w.letzterLauf().datei;
    }

    // The file's rows as Python's csv module reads them.
    QJsonArray csvRows(const QString& file)
    {
        const QString out =
            python(QStringLiteral("import sys, csv, json\n"
                                  "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                                  "    rows = list(csv.reader(f, delimiter=';'))\n"
                                  "sys.stdout.buffer.write(json.dumps(rows).encode('utf-8'))\n"),
                   {file});
        return QJsonDocument::fromJson(out.toUtf8()).array();
    }
};

} // namespace

TEST_F(CsvTest, CompactTeil1InRecordOrderWithSafeTextFields)
{
    testsupport::context().settings().WichtungT1 = 25;
    // Record order: the second examination number first; a deleted and a foreign record between.
    const struct {
        const char *name, *pnr, *field, *value;
    } rows_[] = {{"Jürgen; Weiß", "9", "AVNR", " 777 "},
                 {"Gelöscht", "1", "*", ""},
                 {"Anderer Beruf", "2", "BERUF", "3"},
                 {"=SUMME(A1)", "1", "PGRP", "7 "}};
    for (const auto& r : rows_) {
        Fields f = teil1(QString::fromUtf8(r.name), QLatin1String(r.pnr));
        f[QLatin1String(r.field)] = QLatin1String(r.value);
        kandidat(f);
    }
    indizieren();

    const QString file = exportiere(false);
    EXPECT_EQ(QFileInfo(file).fileName(), "Ergebnis_2024SO_Teil1_20240502_101530_Torvex.CSV");
    EXPECT_EQ(opened, file);
    EXPECT_TRUE(ui->shown(QStringLiteral("Fertig"),
                          QStringLiteral("Ausgabe-Vorgang beendet\r\nSie finden die Datei "
                                         "Ergebnis_2024SO_Teil1_20240502_101530_Torvex.CSV im "
                                         "Verzeichnis\r\n") +
                              testsupport::context().tempFolder()))
        << log().toStdString();
    const QJsonArray rows = csvRows(file);
    ASSERT_EQ(rows.size(), 3);
    const QJsonArray head = rows[0].toArray();
    ASSERT_EQ(head.size(), 44);
    EXPECT_EQ(head[5].toString(), "G1_P1");
    EXPECT_EQ(head[39].toString(), "G5_WICHT");
    EXPECT_EQ(head[40].toString(), "PR_SU_300");
    EXPECT_EQ(head[43].toString(), "GP1_RES_25");
    const QJsonArray first = rows[1].toArray();
    const QJsonArray second = rows[2].toArray();
    ASSERT_EQ(first.size(), 44);
    ASSERT_EQ(second.size(), 44);
    // The field rule of both programs: AVNR and PGRP trimmed, nothing put before a number.
    EXPECT_EQ(first[0].toString(), "777");
    EXPECT_EQ(first[1].toString(), "Jürgen; Weiß");
    EXPECT_EQ(second[1].toString(), "'=SUMME(A1)");
    EXPECT_EQ(second[3].toString(), "7") << "PGRP without its padding";
    EXPECT_EQ(first[2].toString(), "2024SO");
    // Group 1: examiners 80 (task, factor 1) and 70 (talk phase); only "FF" flags here, so the
    // talk phase row carries no factor and the quotient is the task's.
    EXPECT_EQ(first[5].toString(), "80,00");
    EXPECT_EQ(first[11].toString(), "20") << "group weight as the cell stands";
    // The raw bytes: AVNR as it is, umlauts in Windows-1252, CR LF.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_TRUE(bytes.contains("\r\n777;\"J\xFCrgen; Wei\xDF\";2024SO;"));
    EXPECT_FALSE(bytes.contains("\x92"));
}

TEST_F(CsvTest, CompactTeil2HeadersFollowTheWeights)
{
    testsupport::context().settings().WichtungT2 = 75;
    testsupport::context().settings().WichtungT1 = 25;
    Fields f = teil2(QStringLiteral("Max"), QStringLiteral("7    "));
    kandidat(f);
    indizieren();
    const QJsonArray rows = csvRows(exportiere(true));
    ASSERT_EQ(rows.size(), 2);
    const QJsonArray head = rows[0].toArray();
    ASSERT_EQ(head.size(), 41);
    const QStringList tail{"PR_SU_75", "PR_PROZ", "PR_NOTE", "GP2_RES_75",
                           "T1_PU_25", "GG_PROZ", "GG_NOTE", "BESTANDEN"};
    for (int i = 0; i < tail.size(); ++i)
        EXPECT_EQ(head[33 + i].toString(), tail[i]);
    const QJsonArray line = rows[1].toArray();
    ASSERT_EQ(line.size(), 41);
    EXPECT_EQ(line[4].toString(), "7") << "PNR_G without its padding";
    EXPECT_EQ(line[40].toString(), "JA");
    // Area 2 without an oral row: its examiners' points and its task-row sum as they stand.
    EXPECT_EQ(line[12].toString(), "60,00");
    EXPECT_EQ(line[15].toString(), "180");
}

TEST_F(CsvTest, ComplexLayoutWithAndWithoutFrame)
{
    Fields f = teil1(QStringLiteral("Erika \"Eri\" Muster"), QStringLiteral("1"));
    f["WH"] = "21";
    kandidat(f);
    indizieren();
    for (bool rahmen : {false, true}) {
        SCOPED_TRACE(rahmen);
        const QJsonArray rows = csvRows(exportiere(false, true, rahmen));
        const int off = rahmen ? 1 : 0;
        ASSERT_GE(rows.size(), 2 + 11 + 2 * off);
        const QJsonArray heading = rows[0].toArray();
        EXPECT_EQ(heading[off + 0].toString(), "12345");
        EXPECT_EQ(heading[off + 1].toString(), "Erika \"Eri\" Muster");
        EXPECT_EQ(heading[off + 2].toString(), "2024SO");
        EXPECT_EQ(heading[off + 3].toString(), "VO2021");
        EXPECT_EQ(heading[off + 4].toString(), "1.Wiederholung T2");
        EXPECT_EQ(rows[1].toArray()[off].toString(), "Anforderung");
        const QJsonArray planung = rows[2 + off].toArray();
        EXPECT_EQ(planung[off].toString(), "Planung");
        if (rahmen) {
            EXPECT_EQ(rows[2].toArray()[1].toString(), "1");
            EXPECT_EQ(planung[0].toString(), "1");
            EXPECT_EQ(planung[17].toString(), "1");
        }
    }
    EXPECT_FALSE(ui->shown(QStringLiteral("Fehler")));
}

TEST_F(CsvTest, WindowCountsAndSwitchesTheFrameOption)
{
    kandidat(teil1(QStringLiteral("A"), QStringLiteral("1")));
    indizieren();
    ERGEB_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_EQ(w.findChild<QLabel*>("ODCTXT102")->text(), "1");
    EXPECT_TRUE(w.findChild<QPushButton*>("OCCPSHOK")->isEnabled());
    EXPECT_TRUE(w.findChild<QCheckBox*>("ODCCHK1")->isChecked());
    QCheckBox* frame = w.findChild<QCheckBox*>("ODCCHK2");
    QCheckBox* complex = w.findChild<QCheckBox*>("ODCCHK5");
    complex->click();
    frame->click();
    EXPECT_TRUE(frame->isChecked());
    complex->click();
    EXPECT_FALSE(frame->isChecked());
    EXPECT_FALSE(frame->isEnabled());
    w.findChild<QCheckBox*>("ODCCHK4")->click();
    EXPECT_EQ(w.findChild<QLabel*>("ODCTXT102")->text(), "0");
    EXPECT_FALSE(w.findChild<QPushButton*>("OCCPSHOK")->isEnabled());
}

TEST_F(CsvTest, FailedWriteLeavesNoFileAndClaimsNoSuccess)
{
    kandidat(teil1(QStringLiteral("A"), QStringLiteral("1")));
    kandidat(teil1(QStringLiteral("B"), QStringLiteral("2")));
    indizieren();
    ERGEB_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.oeffnen = [this](QWidget*, const QString& f) { opened = f; };
    // The file's name leads to a full device: its first write (the head and the first
    // candidates) fails.
    ASSERT_TRUE(QFile::link(
        QStringLiteral("/dev/full"),
        testsupport::context().tempFolder() +
            edk::printing::csvDateiname(QStringLiteral("2024SO"), false, edk::jetzt())));
    const auto vorher = ui->boxes.size();
    w.PSHOK();
    // One box for the one fact: the write's own, naming the file.
    int fehler = 0;
    for (auto i = vorher; i < ui->boxes.size(); ++i)
        if (ui->boxes[i].caption == QStringLiteral("Fehler")) {
            ++fehler;
            EXPECT_TRUE(ui->boxes[i].text.contains(testsupport::context().tempFolder()))
                << ui->boxes[i].text.toStdString();
        }
    EXPECT_EQ(fehler, 1) << log().toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Fertig")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(
        QDir(testsupport::context().tempFolder()).entryList(QDir::Files | QDir::System).isEmpty());

    // A temp folder that cannot take the file: the header fails, nothing is left either. One
    // box names the result file and why; none speaks of a protocol that did not fail.
    ui->boxes.clear();
    testsupport::context().setTempFolder(root.path() + QStringLiteral("/missing/"));
    w.zwischen = {};
    w.PSHOK();
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"), root.path() + QStringLiteral("/missing/")))
        << log().toStdString();
    for (const ui::ShownBox& b : ui->boxes)
        EXPECT_FALSE(b.text.contains(QStringLiteral("Protokoll"))) << b.text.toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Fertig")));
}

// The export scans the table under its file lock when no other workstation holds a record of it
// (the engine then reads the records in blocks) and record by record when one does: the same
// file either way, and the lock is gone when the export ends.
TEST_F(CsvTest, TheScanUnderTheFileLockWritesTheSameFile)
{
    kandidat(teil1(QStringLiteral("Jürgen; Weiß"), QStringLiteral("9")));
    kandidat(teil1(QStringLiteral("=Anna"), QStringLiteral("1")));
    indizieren();
    std::unique_ptr<tables::Db> andere = testsupport::context().engine().open(
        tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
        tables::Share::Shared);
    ASSERT_TRUE(andere && andere->goTo(2));
    QByteArray dateien[2];
    for (const bool satzGesperrt : {false, true}) {
        SCOPED_TRACE(satzGesperrt ? "another workstation holds a record" : "the table is free");
        if (satzGesperrt) {
            ASSERT_TRUE(andere->lockRecord());
        }
        ERGEB_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.oeffnen = [](QWidget*, const QString&) {};
        bool dateiGesperrt = false; // the other workstation found the table locked
        w.zwischen = [&](int rec) {
            if (rec != 1 || satzGesperrt)
                return;
            dateiGesperrt = !andere->lockFile();
            if (!dateiGesperrt) {
                EXPECT_TRUE(andere->unlockAll());
            }
        };
        w.PSHOK();
        EXPECT_EQ(dateiGesperrt, !satzGesperrt);
        ASSERT_TRUE(w.letzterLauf().ok) << log().toStdString();
        QFile f(w.letzterLauf().datei);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        dateien[satzGesperrt] = f.readAll();
        EXPECT_TRUE(andere->unlockAll());
        EXPECT_TRUE(andere->lockFile());
        EXPECT_TRUE(andere->unlockAll());
    }
    EXPECT_EQ(dateien[0].count("\r\n"), 3);
    EXPECT_EQ(dateien[0], dateien[1]);
}

// The closing box names the folder the file went to in full, also when the temp folder was
// given relative to the working folder.
TEST_F(CsvTest, ClosingBoxNamesTheFullFolderOfTheFile)
{
    kandidat(teil1(QStringLiteral("A"), QStringLiteral("1")));
    indizieren();
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    const QString full = QDir(root.path()).absoluteFilePath(QStringLiteral("Temp")) + '/';
    ASSERT_TRUE(QDir().mkpath(full));
    for (const QString& temp : {full, QStringLiteral("Temp/")}) {
        SCOPED_TRACE(temp.toStdString());
        testsupport::context().setTempFolder(temp);
        ui->boxes.clear();
        const QString file = exportiere(false);
        EXPECT_TRUE(
            ui->shown(QStringLiteral("Fertig"), QStringLiteral(" im Verzeichnis\r\n") + full))
            << log().toStdString();
        QFile::remove(file);
    }
    EXPECT_TRUE(QDir::setCurrent(oldCurrent));
}

TEST_F(CsvTest, ComplexLayoutShowsTheCapturedResultsWithDifferingTalkPhaseWeights)
{
    // The talk phases of Teil 1 weigh 10 and 30; every group has both held.
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->goTo(1) && db->putStr("SG2", "30"));
        EXPECT_TRUE(db->close());
    }
    const Fields f =
        teil1(QStringLiteral("Erika Muster"), QStringLiteral("1"), {"TT", "TT", "TT", "TT", "TT"});
    kandidat(f);
    indizieren();
    const QJsonArray rows = csvRows(exportiere(false, true));
    ASSERT_GE(rows.size(), 2 + 11);
    edk::Tabellenadapter adapter(testsupport::context());
    edk::GradingSettings gs;
    gs.beruf = QStringLiteral("1");
    for (int g = 1; g <= 5; ++g) {
        bool abbruch = false;
        edk::GruppenAbfrage a;
        a.gruppe = QString::number(g);
        a.zeitraum = QStringLiteral("2024SO");
        const edk::Textzeilen p = edk::HOLEGRUPPE(testsupport::context(), adapter, gs, abbruch, a);
        ASSERT_FALSE(p.empty()) << g;
        // what the capture page computes and stores for the group: its percentage
        const edk::Seitenergebnis e =
            edk::RECHNEARRAY(edk::LIESDATEN(f.at(QStringLiteral("G%1").arg(g))), p);
        const QJsonArray talk = rows[1 + 2 * g].toArray();
        EXPECT_EQ(talk[0].toString(), "sit.GesprPhase") << g;
        EXPECT_NEAR(edk::toDouble(talk[11].toString()), e(49), 0.01) << g;
    }
}

// The complex layout writes the calculation matrix as it stands, so that it can be followed by
// hand: the Kundenauftrag's share of Teil 2 (36 of 70) keeps its eight decimals, and its credit
// is that share times its percentage, as the next cell says.
TEST_F(CsvTest, ComplexLayoutWritesTheMatrixCellsAsTheyStand)
{
    kandidat(teil2(QStringLiteral("Erika Muster"), QStringLiteral("1")));
    indizieren();
    const QJsonArray rows = csvRows(exportiere(true, true));
    QJsonArray ka;
    for (const QJsonValue& r : rows)
        if (r.toArray().at(0).toString() == QLatin1String("Kundenauftrag"))
            ka = r.toArray();
    ASSERT_GE(ka.size(), 16) << QJsonDocument(rows).toJson().toStdString();
    EXPECT_EQ(ka[1].toString(), "0,51428571");
    const double anteil = edk::toDouble(ka[1].toString());
    const double prozent = edk::toDouble(ka[11].toString());
    EXPECT_NEAR(edk::toDouble(ka[2].toString()), prozent * anteil, 1e-7)
        << ka[2].toString().toStdString();
}

// A stored text with a control character (a line break in a one-line field among them) never
// goes into the file another program reads: the candidate is left out and the closing box names
// it with its field and the character's code; the other candidates are written.
TEST_F(CsvTest, AStoredControlCharacterIsNamedNotWritten)
{
    kandidat(teil1(QStringLiteral("Gut, Anna"), QStringLiteral("1")));
    Fields steuer = teil1(QStringLiteral("Steuer, Stella") + QChar(0x01), QStringLiteral("2"));
    kandidat(steuer);
    Fields umbruch = teil1(QStringLiteral("Falsch, Fritz"), QStringLiteral("3"));
    umbruch[QStringLiteral("AVNR")] = QStringLiteral("12\r\n34");
    kandidat(umbruch);
    indizieren();
    const QString file = exportiere(false);
    for (const char* befund :
         {"Satz 2 (Steuer, Stella[0x01]): Feld NAME: Steuerzeichen (Zeichen 0x01) im "
          "gespeicherten Wert >Steuer, Stella[0x01]<",
          "Satz 3 (Falsch, Fritz): Feld AVNR: Zeilenumbruch (Zeichen 0x0D) im gespeicherten Wert "
          ">12[0x0D][0x0A]34<"})
        EXPECT_TRUE(ui->shown(QStringLiteral("Fertig"), QString::fromUtf8(befund)))
            << befund << "\n"
            << log().toStdString();
    const QJsonArray rows = csvRows(file);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].toArray()[1].toString(), "Gut, Anna");
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_FALSE(bytes.contains('\x01'));
    EXPECT_FALSE(bytes.contains("12\r\n34"));
}

// When every candidate with results is left out for a stored control character, no file is
// handed out and the one box names them instead of claiming that nobody had results.
TEST_F(CsvTest, EveryCandidateLeftOutForAControlCharacterGivesNoFileAndNamesThem)
{
    kandidat(teil1(QStringLiteral("Steuer, Stella") + QChar(0x01), QStringLiteral("1")));
    indizieren();
    const QString file = exportiere(false);
    EXPECT_TRUE(file.isEmpty()) << file.toStdString();
    EXPECT_TRUE(ui->shown(QStringLiteral("Keine Ausgabe"),
                          QStringLiteral("Satz 1 (Steuer, Stella[0x01]): Feld NAME: Steuerzeichen "
                                         "(Zeichen 0x01)")))
        << log().toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Keine Ausgabe"), QStringLiteral("Ergebnisse für Teil")))
        << log().toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Fertig")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(
        QDir(testsupport::context().tempFolder()).entryList(QDir::Files | QDir::System).isEmpty());
}

// A box never grows with the data: of many candidates left out for a stored control character,
// the closing box names the first few and counts the others, and a protocol lists them all; at
// the end of a run that wrote nothing as of one that wrote a file.
TEST_F(CsvTest, ManyLeftOutCandidatesAreCountedInTheBoxAndListedInAProtocol)
{
    for (int i = 1; i <= 12; ++i)
        kandidat(
            teil1(QStringLiteral("Steuer%1, Stella").arg(i) + QChar(0x01), QString::number(i)));
    indizieren();
    const auto kasten = [&](const QString& caption) {
        SCOPED_TRACE(caption.toStdString());
        QString text;
        for (const ui::ShownBox& b : ui->boxes)
            if (b.caption == caption)
                text = b.text;
        ASSERT_FALSE(text.isEmpty()) << log().toStdString();
        EXPECT_LE(text.count(QStringLiteral("\r\n")), 20) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Steuer1, Stella[0x01]"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Steuer12, Stella"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("... und 2 weitere (siehe Protokoll)")))
            << text.toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Protokoll: ([^\r\n]+)")).match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        QFile protokoll(m.captured(1));
        ASSERT_TRUE(protokoll.open(QIODevice::ReadOnly)) << m.captured(1).toStdString();
        EXPECT_TRUE(protokoll.readAll().contains("Steuer12, Stella[0x01]"));
        protokoll.close();
        QFile::remove(m.captured(1));
    };
    EXPECT_TRUE(exportiere(false).isEmpty());
    kasten(QStringLiteral("Keine Ausgabe"));
    kandidat(teil1(QStringLiteral("Gut, Anna"), QStringLiteral("13")));
    indizieren();
    ui->boxes.clear();
    EXPECT_FALSE(exportiere(false).isEmpty());
    kasten(QStringLiteral("Fertig"));
}
