// The xHandwerk result export against in-memory tables: golden files for both parts, the log's
// verdicts and counts, the run's failure paths, and the produced files checked by xmllint
// against a schema written from the file layout and read back with python3-lxml.
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/grading/fakes.h"
#include "examdesk/xhandwerk/XHW_Export.h"
#include "platform/ui/scripted_ui.h"

#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace edk;
using namespace edk::xhw;
using gradingtest::GroupDef;
using gradingtest::MemDb;
using gradingtest::Record;
using gradingtest::TableData;

namespace
{

const QString kGolden = QStringLiteral(EDK_FIXTURES "/xhandwerk/");

QStringList candidateFields()
{
    return {"NAME",  "AVNR", "BERUF", "ZU1",  "ZU2",   "VERSION", "PGRP", "PGRP_G",
            "PP100", "PP",   "PP_G",  "GGW",  "GGW_G", "G1",      "G2",   "G3",
            "G4",    "G5",   "G1_G",  "G2_G", "G3_G",  "G4_G",    "G5_G", "WH"};
}

// Weighted sums of 15 slots of seven characters.
QString ggw(const std::vector<double>& v)
{
    QString s;
    for (size_t i = 0; i < 15; ++i)
        s += i < v.size() ? formatFixed(v[i], 2, 7) : QString(7, QLatin1Char(' '));
    return s;
}

// A packed group record with points, flags and the weight text at 67 (Teil 1) or 92 (Teil 2).
QString group(const std::vector<int>& entries, bool oral, const QString& weight, bool teil2)
{
    QString s = gradingtest::packGroup(entries, oral, false);
    gradingtest::putAt(s, teil2 ? 92 : 67, weight);
    gradingtest::putAt(s, 100, QStringLiteral(" "));
    return s;
}

struct FakeWindow : ExportFenster {
    QStringList calls;
    QStringList opened;
    int written = 0;
    void SETCONTROLS(bool frei) override { calls << (frei ? "frei" : "gesperrt"); }
    void setLaeuft(bool a) override { calls << (a ? "laeuft" : "fertig"); }
    void zeigeGeschrieben(int n) override { written = n; }
    void protokollVorhanden() override { calls << "protokoll"; }
    void fokusOrt() override { calls << "fokus"; }
    void ereignisse() override {}
    void oeffnen(const QString& f) override { opened << f; }
    edk::CancelToken token;
    edk::CancelToken& abbruch() override { return token; }
};

class XhwExport : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        testsupport::context().setUi(&boxes);
        pinned = std::make_unique<ScopedJetzt>(QDateTime(QDate(2023, 4, 7), QTime(13, 18, 32)));
        settings.beruf = "1";
        settings.wichtungT1 = 30;
        settings.wichtungT2 = 70;
        auto w = std::make_shared<TableData>();
        w->fields = gradingtest::wichtungFields();
        w->records.push_back(gradingtest::wichtungRecord("1", "1",
                                                         {{"Planung", "20", {"100"}},
                                                          {"Montage", "40", {"50", "50"}},
                                                          {"Sicherheit", "20", {"100"}},
                                                          {"Fehlersuche", "10", {"100"}},
                                                          {"Übergabe", "10", {"100"}}}));
        w->records.push_back(
            gradingtest::wichtungRecord("2", "1",
                                        {{"Kundenauftrag", "36", {"40", "40"}},
                                         {"Systementwurf", "12", {"100"}},
                                         {"Funktions- und Systemanalyse", "12", {"100"}},
                                         {"Wirtschafts- und Sozialkunde", "10", {"100"}}},
                                        "20"));
        db.tables["2023SO/23SO_WICHTUNG"] = w;
        cand = std::make_shared<TableData>();
        cand->fields = candidateFields();
        db.tables["PRUEFUNG"] = cand;
        exportDir = tmp.path() + "/";
    }

    // A complete Teil-2 candidate; `change` adjusts it.
    // The fields every candidate carries.
    static Record base(const QString& name, const QString& avnr)
    {
        Record r;
        r["NAME"] = name;
        r["AVNR"] = avnr;
        r["BERUF"] = "1";
        r["ZU1"] = "F";
        r["ZU2"] = "F";
        r["VERSION"] = "VO2021";
        return r;
    }

    Record part2(const QString& name, const QString& avnr)
    {
        Record r = base(name, avnr);
        r["PGRP_G"] = " 3";
        r["PP100"] = "85,5";
        r["PP"] = "25,65";
        r["PP_G"] = "60,5";
        r["GGW_G"] = ggw({32, 34, 36, 0, 0, 0, 70, 72, 74, 60, 66, 72, 80, 90, 100});
        r["G1_G"] = group({80, 85, 90, 80, 85, 90, 75, 80, 85, -1, -1, -1, -1, -1, -1, 70, 80, 90},
                          false, "36,0000", true);
        r["G2_G"] = group({70, 72, 74}, false, "12,0000", true);
        r["G3_G"] = group({60, 66, 72, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 90, 90, 90},
                          true, "12,0000", true);
        r["G4_G"] = group({80, 90, 100}, false, "10,0000", true);
        r["G5_G"] = "0000";
        r["WH"] = "  ";
        return r;
    }

    Record part1(const QString& name, const QString& avnr)
    {
        Record r = base(name, avnr);
        r["PGRP"] = "3";
        r["PP100"] = "72,25";
        r["PP"] = "21,68";
        QString g;
        for (int i = 0; i < 5; ++i)
            g += ggw({i == 4 ? 0.0 : double(60 + i), double(70 + i), double(80 + i)}).left(21);
        r["GGW"] = g;
        r["G1"] = group({60, 70, 80}, false, "20", false);
        r["G2"] = group({60, 70, 80, 60, 70, 80}, true, "40", false);
        r["G3"] = group({60, 70, 80}, false, "20", false);
        r["G4"] = group({60, 70, 80}, false, "10", false);
        r["G5"] = group({0, 70, 80}, false, "10", false);
        r["WH"] = "1 ";
        return r;
    }

    ExportAuftrag auftrag(bool teil2)
    {
        ExportAuftrag a;
        a.teil2 = teil2;
        a.zeitraum = "2023SO";
        a.pruefTag = QDate(2023, 5, 31);
        a.pruefTagText = "31.05.2023";
        a.ort = QStringLiteral("Musterstadt & <Nord>");
        for (int i = 1; i <= int(cand->records.size()); ++i)
            a.liste.push_back(i);
        return a;
    }

    QString run(const ExportAuftrag& a, XHW_Export& e)
    {
        QString dir = exportDir;
        e.PSHOK(a, dir, tmp.path() + "/temp/");
        return dir;
    }

    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void expectGolden(const QString& produced, const QString& golden)
    {
        const QByteArray got = read(produced);
        ASSERT_FALSE(got.isEmpty()) << produced.toStdString();
        if (qEnvironmentVariableIsSet("EDK_UPDATE_GOLDEN")) {
            QDir().mkpath(kGolden);
            QFile f(kGolden + golden);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(got);
        }
        EXPECT_EQ(got, read(kGolden + golden)) << golden.toStdString();
    }

    void expectSchemaValid(const QString& file)
    {
        QString out;
        const int rc = testsupport::runProgram(
            "xmllint", {"--noout", "--schema", kGolden + "GPErgebnis.xsd", file}, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
    }

    testsupport::TempDir tmp;
    std::unique_ptr<ScopedJetzt> pinned;
    ui::ScriptedUi boxes;
    ui::ScriptedUi* ui = &boxes;
    MemDb db;
    GradingSettings settings;
    std::shared_ptr<TableData> cand;
    QString exportDir;
    FakeWindow win;
};

TEST_F(XhwExport, Teil2GoldenFileAndLog)
{
    cand->records.push_back(part2(QStringLiteral("Kühn, Jörg"), "A-100"));
    Record rep = part2(QStringLiteral("Wagner -- Ute"), "B-200");
    rep["WH"] = "21";
    rep["G5_G"] = "1010";
    cand->records.push_back(rep);
    Record wiso = part2(QStringLiteral("Lang, Eva"), "C-300");
    wiso["G4_G"] = QStringLiteral("F") + wiso["G4_G"].mid(1);
    cand->records.push_back(wiso);
    Record missing = part2("Null, Nora", "C-301");
    missing["PP100"] = "0";
    missing["PP"] = "20";
    cand->records.push_back(missing);
    Record other = part2("Fremd, Max", "D-400");
    other["BERUF"] = "2";
    cand->records.push_back(other);
    Record closed = part2("Zu, Udo", "E-500");
    closed["ZU1"] = "T";
    closed["ZU2"] = "T";
    cand->records.push_back(closed);
    Record old = part2("Alt, Ina", "F-600");
    old["VERSION"] = "VO2008";
    cand->records.push_back(old);
    Record nogroup = part2("Anders, Kai", "G-700");
    nogroup["PGRP_G"] = "4";
    cand->records.push_back(nogroup);

    ui->replies.push_back(ui::Reply::No); // do not open the result file
    ExportAuftrag a = auftrag(true);
    a.gruppe = "3";
    a.ergebnisZeigen = true;
    XHW_Export e(testsupport::context(), nullptr, db, settings, win);
    run(a, e);

    EXPECT_TRUE(e.CDATEI.endsWith("Muste_GPErgebnis_2023SO_Teil2_20230407_131832.XML"));
    EXPECT_TRUE(e.CPDATEI.endsWith("Exportprotokoll_2023SO_Teil2_20230407_131832.TXT"));
    expectGolden(e.CDATEI, "teil2.xml");
    expectGolden(e.CPDATEI, "teil2_protokoll.txt");
    expectSchemaValid(e.CDATEI);
    EXPECT_EQ(win.written, 3);
    EXPECT_TRUE(ui->shown("Fertig", "Ausgabe-Vorgang beendet"));
    EXPECT_EQ(win.opened, QStringList{e.CPDATEI});
    EXPECT_EQ(win.calls.first(), "gesperrt");
    EXPECT_EQ(win.calls.last(), "frei");
    EXPECT_FALSE(win.token.requested());
    // No temporary file is left.
    EXPECT_EQ(QDir(exportDir).entryList(QDir::Files).size(), 2);
}

TEST_F(XhwExport, Teil1GoldenFileWithDisplayNull)
{
    cand->records.push_back(part1(QStringLiteral("Kühn, Jörg"), "A-100"));
    settings.displayNull = true;
    XHW_Export e(testsupport::context(), nullptr, db, settings, win);
    run(auftrag(false), e);
    expectGolden(e.CDATEI, "teil1.xml");
    expectSchemaValid(e.CDATEI);
    EXPECT_TRUE(ui->shown("", "Sie finden die Ergebnis-Export-Datei"));

    // Values read back by an independent XML reader.
    QString out;
    const QString script =
        QStringLiteral("import sys\nfrom lxml import etree\n"
                       "ns={'x':'http://www.xhandwerk.de/schema'}\n"
                       "t=etree.parse(sys.argv[1])\n"
                       "p=t.find('.//x:Prüfling',ns)\n"
                       "print(p.get('quellreferenz'), t.find('.//x:Ort',ns).text)\n"
                       "print([a.get('gewichtung') for a in t.iterfind('.//x:Teilaufgabe',ns)])\n"
                       "print([e.get('punkte') for e in t.iterfind('.//x:Ergebnis',ns)][12:15])\n");
    ASSERT_EQ(testsupport::runProgram(testsupport::systemPython(), {"-c", script, e.CDATEI}, &out),
              0)
        << out.toStdString();
    EXPECT_EQ(out,
              QStringLiteral("A-100 Musterstadt & <Nord>\n['0.2', '0.4', '0.2', '0.1', '0.1']\n"
                             "['0', '74.00', '84.00']\n"));
}

// A run whose candidates are all passed over hands out no result file (no frame without a
// candidate, no working file); its log names why and counts, and one box says so.
TEST_F(XhwExport, NothingPassesLeavesNoResultFileAndSaysWhyOnce)
{
    Record r = part2("Leer, Tom", "H-800");
    r["G2_G"] = group({70, -1, 74}, false, "12,0000", true); // a point entry missing
    r["GGW_G"] = "";
    cand->records.push_back(r);
    XHW_Export e(testsupport::context(), nullptr, db, settings, win);
    ui->boxes.clear();
    run(auftrag(true), e);
    EXPECT_FALSE(QFileInfo::exists(e.CDATEI));
    EXPECT_EQ(QDir(exportDir).entryList(QDir::Files), QStringList{QFileInfo(e.CPDATEI).fileName()});
    EXPECT_FALSE(e.fertig);
    ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join('\n').toStdString();
    EXPECT_EQ(ui->boxes.front().caption, "Keine Ausgabe");
    EXPECT_TRUE(ui->boxes.front().text.contains(e.CPDATEI));
    const QString log = QString::fromLatin1(read(e.CPDATEI));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Leer, Tom | H-800 | nicht alle Felder ausgefüllt Teil 2 | "
                                    "fehlerhafte Ergebnisspeicherung (T2 neu berechnen) Teil 2| "
                                    "*** keine Übergabe, Berechnungswerte fehlen.| \r\n")));
    EXPECT_TRUE(log.contains("fehlende Punkte 1\r\nwurden bewertet 0\r\n"));
}

// Candidates exempt from WiSo, stored as the capture stores them (the WiSo record marked "F" and
// empty, its weight 0, its weighted sums blank), among candidates who are not: every one is
// handed over, the exempt with their note and no WiSo area; the file read back with lxml.
TEST_F(XhwExport, Teil2HandsOverTheWisoExempt)
{
    struct Fall {
        const char* name;
        const char* avnr;
        bool befreit;
    };
    const Fall faelle[] = {{"Alt, Ada", "W-1", false},
                           {"Bach, Ben", "W-2", true},
                           {"Cord, Cem", "W-3", false},
                           {"Dorn, Dia", "W-4", true}};
    for (const Fall& f : faelle) {
        Record r = part2(QString::fromUtf8(f.name), QString::fromLatin1(f.avnr));
        if (f.befreit) {
            r["G4_G"] = group({}, false, "0,0000", true);
            r["G4_G"][0] = QLatin1Char('F');
            r["GGW_G"] = ggw({32, 34, 36, 0, 0, 0, 70, 72, 74, 60, 66, 72});
        }
        cand->records.push_back(r);
    }
    XHW_Export e(testsupport::context(), nullptr, db, settings, win);
    run(auftrag(true), e);
    const QString log = QString::fromLatin1(read(e.CPDATEI));
    EXPECT_FALSE(log.contains("keine Übergabe")) << log.toStdString();
    for (const Fall& f : faelle)
        EXPECT_TRUE(log.contains(QString::fromUtf8(f.name) + " | " + f.avnr + " | " +
                                 (f.befreit ? "WISO befreit | " : "") + "\r\n"))
            << f.name << log.toStdString();
    EXPECT_EQ(log.count(" Übergabe - OK"), 4) << log.toStdString();
    EXPECT_EQ(win.written, 4);
    expectSchemaValid(e.CDATEI);

    // Per candidate: his number, the references of his areas, and the comments that say an
    // area has no value.
    QString out;
    const QString script = QStringLiteral(
        "import sys\nfrom lxml import etree\n"
        "ns={'x':'http://www.xhandwerk.de/schema'}\n"
        "t=etree.parse(sys.argv[1])\n"
        "for p in t.iterfind('.//x:Prüfling',ns):\n"
        "  refs=[a.get('referenz').rsplit('PR',1)[1] for a in p.iterfind('.//x:Teilablegung',ns)]\n"
        "  leer=[c.text.strip() for c in p.iter(etree.Comment) if 'Kein Wert' in c.text]\n"
        "  print(p.get('quellreferenz'), ' '.join(refs), '|', '; '.join(leer))\n");
    ASSERT_EQ(testsupport::runProgram(testsupport::systemPython(), {"-c", script, e.CDATEI}, &out),
              0)
        << out.toStdString();
    const QString alle = QStringLiteral("/1 /2/1 /2/2 /3 /4 /5 | \n");
    const QString ohneWiso = QStringLiteral(
        "/1 /2/1 /2/2 /3 /4 | Kein Wert > 0 im Wirtschafts- und Sozialkunde vorhanden\n");
    EXPECT_EQ(out, "W-1 " + alle + "W-2 " + ohneWiso + "W-3 " + alle + "W-4 " + ohneWiso);
}

// A candidate whose Teil-1 points are all zero: the results were computed as zero and stored
// blank, so the candidate is handed over with them instead of being logged as a faulty save.
TEST_F(XhwExport, ZeroResultsAreComputedResults)
{
    Record r = part1("Null, Olaf", "N-100");
    r["G1"] = group({0, 0, 0}, false, "20", false);
    r["G2"] = group({0, 0, 0, 0, 0, 0}, true, "40", false);
    r["G3"] = group({0, 0, 0}, false, "20", false);
    r["G4"] = group({0, 0, 0}, false, "10", false);
    r["G5"] = group({0, 0, 0}, false, "10", false);
    r["GGW"] = "";
    r["PP"] = "";
    r["PP100"] = "";
    cand->records.push_back(r);
    XHW_Export e(testsupport::context(), nullptr, db, settings, win);
    run(auftrag(false), e);
    const QString log = QString::fromLatin1(read(e.CPDATEI));
    EXPECT_FALSE(log.contains("keine Übergabe")) << log.toStdString();
    EXPECT_FALSE(log.contains("fehlerhafte Ergebnisspeicherung")) << log.toStdString();
    EXPECT_FALSE(log.contains("kein 100% Punkteeintrag")) << log.toStdString();
    EXPECT_EQ(win.written, 1);
    EXPECT_TRUE(read(e.CDATEI).contains("N-100"));
    expectSchemaValid(e.CDATEI);
}

TEST_F(XhwExport, WeightFaultRefusesTheRunAndWritesNothing)
{
    // Group 1's sub-areas make 100 - FG: passes. The same sum in group 2 is a weighting that
    // never produces a result: the run is refused before any file is made.
    auto w = db.tables["2023SO/23SO_WICHTUNG"];
    w->records[1]["G21"] = "80";
    cand->records.push_back(part2("Falsch, Gabi", "I-900"));
    XHW_Export e(testsupport::context(), nullptr, db, settings, win);
    run(auftrag(true), e);
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler: Gruppe 2 ist ungleich 100%"),
                          QStringLiteral("Gruppe 2 (Systementwurf) sind 80 %")));
    EXPECT_TRUE(QDir(exportDir).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(e.CDATEI.isEmpty() || !QFileInfo::exists(e.CDATEI));
}

TEST_F(XhwExport, FailuresEndInOrder)
{
    cand->records.push_back(part2("Kühn, Jörg", "A-100"));
    {
        // An empty place refuses the run.
        ExportAuftrag a = auftrag(true);
        a.ort.clear();
        XHW_Export e(testsupport::context(), nullptr, db, settings, win);
        run(a, e);
        EXPECT_TRUE(ui->shown("Fehler", "Kein Ort der Prüfung eingetragen !"));
        EXPECT_TRUE(win.calls.contains("fokus"));
        EXPECT_TRUE(QDir(exportDir).entryList(QDir::Files).isEmpty());
    }
    {
        // An existing result file is kept when the overwrite question is answered No.
        XHW_Export e(testsupport::context(), nullptr, db, settings, win);
        const QString target = exportDir + e.ergebnisName(auftrag(true), jetzt());
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        ui->replies.push_back(ui::Reply::No);
        run(auftrag(true), e);
        EXPECT_TRUE(ui->shown("Anfrage", "Möchten Sie die Datei überschreiben ?"));
        EXPECT_EQ(read(target), "old");
        EXPECT_EQ(QDir(exportDir).entryList(QDir::Files).size(), 1); // no log either
        QFile::remove(target);
    }
    {
        // A cancel before the first candidate leaves no result file and says so.
        struct Cancel : FakeWindow {
            void ereignisse() override { token.request(); }
        } c;
        XHW_Export e(testsupport::context(), nullptr, db, settings, c);
        run(auftrag(true), e);
        EXPECT_TRUE(ui->shown("Abbruch", "Ausgabe-Vorgang abgebrochen"));
        EXPECT_EQ(QDir(exportDir).entryList(QDir::Files),
                  QStringList{QFileInfo(e.CPDATEI).fileName()});
        EXPECT_TRUE(QString::fromLatin1(read(e.CPDATEI))
                        .contains(QStringLiteral("bearbeitete Datensätze: 0 von 1")));
        EXPECT_FALSE(c.token.requested());
    }
    {
        // A cancel after the first candidate keeps a framed file with what was written.
        cand->records.push_back(part2("Zweit, Zoe", "B-200"));
        struct CancelLater : FakeWindow {
            int runden = 0;
            void ereignisse() override
            {
                if (++runden == 2)
                    token.request();
            }
        } c;
        XHW_Export e(testsupport::context(), nullptr, db, settings, c);
        run(auftrag(true), e);
        EXPECT_TRUE(ui->shown("Abbruch", "Ausgabe-Vorgang abgebrochen"));
        const QByteArray xml = read(e.CDATEI);
        EXPECT_TRUE(xml.contains("A-100"));
        EXPECT_FALSE(xml.contains("B-200"));
        EXPECT_TRUE(xml.endsWith("</xhwk:Gesellenprüfungen>\r\n"));
    }
}

TEST_F(XhwExport, UnwritableFolderSwitchesToTempAndWriteFailureRemovesFile)
{
    cand->records.push_back(part2("Kühn, Jörg", "A-100"));
    // The log goes first into the export folder: when that cannot be created, nothing is written.
    {
        ExportAuftrag a = auftrag(true);
        QString dir = tmp.path() + "/missing/deeper/";
        XHW_Export e(testsupport::context(), nullptr, db, settings, win);
        const auto vorher = ui->boxes.size();
        e.PSHOK(a, dir, tmp.path() + "/");
        // One box for the one fact: the write's own, naming the protocol file.
        ASSERT_EQ(ui->boxes.size(), vorher + 1);
        EXPECT_EQ(ui->boxes.back().caption, "Fehler");
        EXPECT_TRUE(ui->boxes.back().text.contains("missing/deeper"))
            << ui->boxes.back().text.toStdString();
    }
    // A result file that cannot be completed is removed and never reported as done.
    {
        XHW_Export e(testsupport::context(), nullptr, db, settings, win);
        QString dir = exportDir;
        const QString name = e.ergebnisName(auftrag(true), jetzt());
        QDir().mkpath(exportDir + "~" + name + ".tmp"); // a folder where the file should go
        const auto vorher = ui->boxes.size();
        e.PSHOK(auftrag(true), dir, tmp.path() + "/");
        // One box for the one fact: the write's own, naming the working file.
        ASSERT_EQ(ui->boxes.size(), vorher + 1) << ui->log().join('\n').toStdString();
        EXPECT_EQ(ui->boxes.back().caption, "Fehler");
        EXPECT_TRUE(ui->boxes.back().text.contains(exportDir + "~" + name + ".tmp"))
            << ui->boxes.back().text.toStdString();
        EXPECT_FALSE(ui->shown("", "Sie finden die Ergebnis-Export-Datei"));
        EXPECT_FALSE(QFileInfo::exists(exportDir + name));
    }
}

// The result file begins with the place's first five characters: umlauts and ß are spelt out,
// characters no file name should hold are dropped.
TEST_F(XhwExport, ResultFileNameSpellsOutThePlacesUmlauts)
{
    XHW_Export e(testsupport::context(), nullptr, db, settings, win);
    const struct {
        const char* ort;
        const char* begins;
    } cases[] = {
        {"München", "Muench_GPErgebnis_"},     {"Öhringen", "Oehrin_GPErgebnis_"},
        {"Groß-Umstadt", "Gross_GPErgebnis_"}, {"Musterstadt", "Muste_GPErgebnis_"},
        {"A/b:c", "Abc_GPErgebnis_"},
    };
    for (const auto& c : cases) {
        ExportAuftrag a = auftrag(true);
        a.ort = QString::fromUtf8(c.ort);
        EXPECT_EQ(e.ergebnisName(a, jetzt()).section(QLatin1String("_GPErgebnis_"), 0, 0) +
                      QStringLiteral("_GPErgebnis_"),
                  QString::fromUtf8(c.begins))
            << c.ort;
    }
}

TEST(XhwExportDates, ProposedExaminationDay)
{
    const struct {
        int year;
        bool winter;
        QDate day;
    } cases[] = {
        {2024, false, QDate(2024, 5, 30)}, {2024, true, QDate(2025, 1, 6)},
        {2025, false, QDate(2025, 6, 2)},  {2026, false, QDate(2026, 6, 1)},
        {2023, true, QDate(2024, 1, 8)},   {2023, false, QDate(2023, 5, 31)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(datumsVorschlag(c.year, c.winter), c.day) << c.year << c.winter;
}

TEST(XhwExportGroups, WeightsOnTheHundredScale)
{
    MemDb db;
    auto w = std::make_shared<TableData>();
    w->fields = gradingtest::wichtungFields();
    w->records.push_back(gradingtest::wichtungRecord(
        "2", "1",
        {{"A", "36", {"100"}}, {"B", "12", {"100"}}, {"C", "12", {"100"}}, {"D", "10", {"100"}}}));
    w->records.push_back(gradingtest::wichtungRecord("1", "1",
                                                     {{"P", "20", {"100"}},
                                                      {"M", "40", {"100"}},
                                                      {"S", "20", {"100"}},
                                                      {"F", "10", {"100"}},
                                                      {"U", "10", {"100"}}}));
    db.tables["2024SO/24SO_WICHTUNG"] = w;
    GradingSettings s;
    s.beruf = "1";
    bool abbruch = false;
    Gruppenliste g;
    ASSERT_TRUE(WECHSLEGRUPPE(testsupport::context(), db, s, "2024SO", true, g, abbruch));
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0][0], "A");
    EXPECT_EQ(g[0][1], "51,42857");
    EXPECT_EQ(g[1][1], "17,14286");
    EXPECT_EQ(g[3][1], "14,28571");
    ASSERT_TRUE(WECHSLEGRUPPE(testsupport::context(), db, s, "2024SO", false, g, abbruch));
    EXPECT_EQ(g[1][1], "40,00000");
    ui::ScriptedUi boxes;
    testsupport::context().setUi(&boxes);
    EXPECT_FALSE(WECHSLEGRUPPE(testsupport::context(), db, s, "2025SO", false, g, abbruch));
    EXPECT_TRUE(abbruch);
    EXPECT_EQ(g.size(), 5u);
}

} // namespace

// A stored name or number with a control character never goes into the chamber's file: the
// candidate is named in the log with the field and the character's code, the others are written.
TEST_F(XhwExport, AStoredControlCharacterIsNamedNotWritten)
{
    cand->records.push_back(part1("Gut, Anna", "G-100"));
    cand->records.push_back(part1(QStringLiteral("Steuer, Stella") + QChar(0x01), "S-100"));
    XHW_Export e(testsupport::context(), nullptr, db, settings, win);
    run(auftrag(false), e);
    const QByteArray xml = read(e.CDATEI);
    EXPECT_TRUE(xml.contains("G-100"));
    EXPECT_FALSE(xml.contains("S-100"));
    EXPECT_FALSE(xml.contains('\x01'));
    expectSchemaValid(e.CDATEI);
    const QString log = QString::fromLatin1(read(e.CPDATEI));
    EXPECT_TRUE(log.contains("Steuer, Stella[0x01] | S-100 | *** keine Übergabe, Feld NAME: "
                             "Steuerzeichen (Zeichen 0x01) im gespeicherten Wert >Steuer, "
                             "Stella[0x01]<| "))
        << log.toStdString();
    EXPECT_EQ(win.written, 1);
}

// A letter of a stored name that the log's code page cannot hold is written as its code point
// ("Y[U+0131]lmaz"), never as "?", in every line of the log that names a candidate: handed over,
// passed over for another trade, a closed record, the older regulation, or values missing.
TEST_F(XhwExport, ALetterTheLogCannotHoldIsWrittenAsItsCodePoint)
{
    struct Fall {
        const char* was;
        const char* avnr;
        std::function<void(Record&)> aendern;
        const char* zeile; // what the candidate's entry says after the name and number
    };
    const Fall faelle[] = {
        {"handed over", "Y-1", [](Record&) {}, "Übergabe - OK"},
        {"another trade", "Y-2", [](Record& r) { r["BERUF"] = "2"; },
         "*** keine Übergabe, falscher Ausbildungsberuf.| "},
        {"a closed record", "Y-3",
         [](Record& r) {
             r["ZU1"] = "T";
             r["ZU2"] = "T";
         },
         "*** keine Übergabe, geschlossener Datensatz"},
        {"the older regulation", "Y-4", [](Record& r) { r["VERSION"] = "VO2008"; },
         "*** keine Übergabe, VO2008 Prüfling.| "},
        {"values missing", "Y-5",
         [](Record& r) {
             r["G2_G"] = group({70, -1, 74}, false, "12,0000", true);
             r["GGW_G"] = "";
         },
         "*** keine Übergabe, Berechnungswerte fehlen."},
    };
    const QString gespeichert = QStringLiteral("Yılmaz, Ayşe");
    for (const Fall& f : faelle) {
        Record r = part2(gespeichert, QString::fromLatin1(f.avnr));
        f.aendern(r);
        cand->records.push_back(r);
    }
    XHW_Export e(testsupport::context(), nullptr, db, settings, win);
    run(auftrag(true), e);
    const QString log = fromAnsi(read(e.CPDATEI));
    EXPECT_FALSE(log.contains(QLatin1Char('?'))) << log.toStdString();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const QString geschrieben = QStringLiteral("Y[U+0131]lmaz, Ay[U+015F]e | ");
        const qsizetype at = log.indexOf(geschrieben + QString::fromLatin1(f.avnr) + " | ");
        ASSERT_GE(at, 0) << log.toStdString();
        // The candidate's entry runs up to the next candidate's.
        const QString eintrag = log.mid(at, log.indexOf(geschrieben, at + 1) - at);
        EXPECT_TRUE(eintrag.contains(QString::fromUtf8(f.zeile))) << eintrag.toStdString();
    }
    EXPECT_EQ(win.written, 1);
}
