// Task-table files without a window: the name key and the file names, the folder choice, the
// reader's edges, the computation, the weights of new tables and the written text, checked with
// iconv and python's csv and decimal modules, and what replacing a table loses.
#include "common/tables/Tabellenschluessel.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/support/aufgabentabelle_fixture.h"
#include "support/run_context.h"

using namespace edk::groups;
using tasktest::kKey;
using tasktest::TaskTest;

TEST_F(TaskTest, NameKeyAndFileNames)
{
    struct Case {
        QString name, avnr, key;
    } cases[] = {
        {"Müller-Lüdenscheidt, Jörg", "12.345", "MllerLdenscheidtJrg" + QString(kKey) + "12345"},
        {"  Weiß Anna ", " 77/1 ", "WeiAnna" + QString(kKey) + "771"},
        // Control characters (the separator 127 among them) never reach the name.
        {QString("Ab") + kKey + "c\td", "9" + QString(kKey) + "8", "Abcd" + QString(kKey) + "98"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TABELLENSCHLUESSEL(c.name, c.avnr), c.key) << c.name.toStdString();

    EXPECT_EQ(tabellenDateiname(testsupport::context(), "24SO", "GP1", "Planung", "5-9", "LEER"),
              "24SO1GP1_Planung_59_LEER.TAB");
    EXPECT_EQ(tabellenDateiname(testsupport::context(), "24WI", "GP2", "Fu/Sys-Analyse", "1.2",
                                "Ab" + QString(kKey) + "1"),
              "24WI1GP2_FuSysAnalyse_12_Ab" + QString(kKey) + "1.TAB");
    // The file a candidate's table is on the disk: the current name, else the one with the former
    // separator, else the one without AVNR; the current one when none is there.
    const QString ordner = dp + "formen/";
    const QString neu = ordner + "24SO1GP1_P_1_Ab@1.TAB";
    const QString del = ordner + "24SO1GP1_P_1_Ab" + QString(tasktest::kAlterKey) + "1.TAB";
    const QString ohne = ordner + "24SO1GP1_P_1_Ab.TAB";
    const struct {
        QStringList da;
        QString gefunden;
    } formen[] = {{{neu, del, ohne}, neu}, {{del, ohne}, del}, {{ohne}, ohne}, {{}, neu}};
    for (const auto& f : formen) {
        QDir(ordner).removeRecursively();
        QDir().mkpath(ordner);
        for (const QString& p : f.da)
            schreibe(p, "T;x\r\n");
        EXPECT_EQ(vorhandeneTabelle(neu), f.gefunden) << f.da.size();
        EXPECT_EQ(tables::formerTaskTable(neu), f.da.contains(del) ? del : QString())
            << f.da.size();
    }
    EXPECT_EQ(kurzZeitraumAusTitel("SOMMER 2024"), "24SO");
    EXPECT_EQ(kurzZeitraumAusTitel("WINTER 2023"), "23WI");
}

TEST_F(TaskTest, FolderChoiceFollowsTheMarker)
{
    const QString base = dp + "2025SO/Tabellen/";
    struct Case {
        const char* name;
        QString markerAt; // file created (relative to base), empty for none
        QString expected;
    } cases[] = {
        {"first folder", "1_EnGeb/Liesmich.Txt", base + "1_EnGeb/"},
        {"first folder, other case", "1_EnGeb/LIESMICH.TXT", base + "1_EnGeb/"},
        {"second folder", "EnGeb/liesmich.txt", base + "EnGeb/"},
        {"no marker", "", base},
    };
    for (const Case& c : cases) {
        QDir(dp + "2025SO").removeRecursively();
        QDir().mkpath(base + "1_EnGeb");
        QDir().mkpath(base + "EnGeb");
        if (!c.markerAt.isEmpty())
            schreibe(base + c.markerAt, "x");
        EXPECT_EQ(TABPATHCONTROL(testsupport::context(), "25SO"), c.expected) << c.name;
        EXPECT_EQ(testsupport::context().settings().TabPath, c.expected) << c.name;
    }
    for (const char* bad : {"25XX", "2SO", "../SO", ""})
        EXPECT_EQ(tabellenOrdner(testsupport::context(), bad), QString()) << bad;
}

TEST_F(TaskTest, ReaderEdges)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList texts;
        std::vector<QStringList> lines;
    } cases[] = {
        {"empty line after line 2 ends the reading",
         "T;a\r\nT;b\r\n\r\nW;1;;;;50;;;;;x\r\n",
         {"a", "b"},
         {}},
        {"lower-case w is ignored, T without ; loses two characters",
         "T;a\r\nTxyz\r\nw;1;;;;50;;;;;x\r\nW;1;;;;50;;;;;y\r\n",
         {"a", "yz"},
         {{"W", "1", "", "", "", "50", "", "", "", "", "y"}}},
        {"short line", "W;1;2\r\n", {}, {{"W", "1", "2"}}},
        {"end-of-file character",
         "W;;;;;50\r\n\x1a\r\nW;;;;;50\r\n",
         {},
         {{"W", "", "", "", "", "50"}}},
    };
    for (const Case& c : cases) {
        const QString f = root.file("t.TAB");
        schreibe(f, c.bytes);
        const auto t = TABELLELESEN(testsupport::context(), nullptr, f);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->texte, c.texts) << c.name;
        EXPECT_EQ(t->zeilen, c.lines) << c.name;
    }
    // Short lines give empty texts in the rows; the text column is guarded.
    const Zeilen z = zeilenAusDatei({{"W", "1", "80"}}, true);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0][P1], "80");
    EXPECT_EQ(z[0][PROZ], "");
    EXPECT_EQ(z[0][AUFG], "");
    // Without all data only weights and texts come over.
    const Zeilen w =
        zeilenAusDatei({{"W", "1", "80", "70", "60", "25", "1", "2", "3", "4", "T"}}, false);
    EXPECT_EQ(w[0][P1], "");
    EXPECT_EQ(w[0][SUMME], "");
    EXPECT_EQ(w[0][PROZ], "25");
    EXPECT_EQ(w[0][AUFG], "T");

    EXPECT_FALSE(TABELLELESEN(testsupport::context(), nullptr, root.file("missing.TAB")));
    EXPECT_TRUE(ui->log().join("\n").contains("Datei-Öffnungs-Fehler"));
}

TEST_F(TaskTest, ComputationExamples)
{
    Zeilen vier = neueTabelle(4);
    const char* punkte[] = {"80", "60", "100", "40"};
    for (int i = 0; i < 4; ++i)
        vier[i][P1] = punkte[i];
    Summen s = RECHNE(vier);
    EXPECT_EQ(vier[0][PROZ], "25,000");
    QStringList p1;
    for (const Zeile& z : vier)
        p1 << z[P1PROZ];
    EXPECT_EQ(p1, QStringList({"20,000", "15,000", "25,000", "10,000"}));
    EXPECT_EQ(s.t1, "70,000");
    EXPECT_EQ(s.w, "100,000");
    EXPECT_TRUE(s.uebergabe());
    EXPECT_EQ(uebergabeWerte(s), QStringList({"70", "0", "0"}));

    Zeilen eine(1);
    eine[0][PROZ] = "12,5";
    eine[0][P1] = "45";
    eine[0][P2] = "50";
    eine[0][P3] = "55";
    s = RECHNE(eine);
    EXPECT_EQ(eine[0][P1PROZ], "5,625");
    EXPECT_EQ(eine[0][P2PROZ], "6,250");
    EXPECT_EQ(eine[0][P3PROZ], "6,875");
    EXPECT_EQ(eine[0][SUMME], "18,750");
    EXPECT_FALSE(s.band);
    EXPECT_EQ(uebergabeWerte(s), QStringList({"6", "6", "7"})) << "rounded commercially";

    // P1 missing: totals computed, no hand-over.
    Zeilen zwei = neueTabelle(2);
    zwei[0][P1] = "50";
    zwei[1][P2] = "40";
    s = RECHNE(zwei);
    EXPECT_FALSE(s.lok);
    EXPECT_EQ(s.t2, "20,000");
    EXPECT_FALSE(s.uebergabe());

    struct Band {
        double sum;
        bool in;
    } bands[] = {{99.99, true}, {100.009, true}, {99.98, false}, {100.01, false}, {100, true}};
    for (const Band& b : bands)
        EXPECT_EQ(imWichtungsband(b.sum), b.in) << b.sum;
    EXPECT_EQ(uebergabeWerte(Summen{}), QStringList({"", "", ""}));
}

// Sums add the exact shares and are rounded once, commercially, as results are: three rounded
// shares must not turn 80 points into 79,999.
TEST_F(TaskTest, SumsAreRoundedOnceFromTheExactShares)
{
    const struct {
        std::vector<std::pair<const char*, const char*>> zeilen; // weight, points of examiner 1
        const char* t1;
        const char* anteil1; // the first row's share of examiner 1, rounded where it is shown
    } faelle[] = {
        {{{"33,333", "80"}, {"33,333", "80"}, {"33,334", "80"}}, "80,000", "26,666"},
        {{{"33,333", "10"}, {"66,666", "70"}}, "50,000", "3,333"},
    };
    for (const auto& f : faelle) {
        Zeilen z;
        for (const auto& [gewicht, punkte] : f.zeilen) {
            Zeile r;
            r[PROZ] = gewicht;
            r[P1] = punkte;
            r[P2] = punkte;
            z.push_back(r);
        }
        const Summen s = RECHNE(z);
        EXPECT_EQ(s.t1, f.t1) << f.zeilen.size();
        EXPECT_EQ(s.t2, f.t1) << f.zeilen.size();
        EXPECT_EQ(z[0][P1PROZ], QString(f.anteil1)) << f.zeilen.size();
    }
}

TEST_F(TaskTest, NewTablesWeighExactlyHundredAndAreWrittenAsAnsiCrLf)
{
    // Numbering: up to nine tasks without a leading zero.
    EXPECT_EQ(neueTabelle(9)[8][NR], "9");
    EXPECT_EQ(neueTabelle(10)[0][NR], "01");
    EXPECT_EQ(neueTabelle(10)[9][NR], "10");
    EXPECT_EQ(neueTabelle(8)[0][PROZ], "12,500");

    QStringList files;
    for (int n = 1; n <= 99; ++n) {
        Zeilen z = neueTabelle(n);
        ASSERT_EQ(static_cast<int>(z.size()), n);
        EXPECT_TRUE(RECHNE(z).band) << n;
        z[0][AUFG] = "Prüfung ß";
        const QString f = root.file(QString("n%1.TAB").arg(n));
        ASSERT_TRUE(tabelleSchreiben(testsupport::context(), nullptr, f,
                                     tabellenText({"Kopf ä"}, z, true)));
        files << f;
    }
    // Outside our reader: the weights add up to exactly 100, every W line has eleven fields, every
    // line ends in CR LF, and the text is Windows-1252.
    const QString script = R"(
import csv, sys
from decimal import Decimal
bad = []
for f in sys.argv[1:]:
    data = open(f, 'rb').read()
    if not data.endswith(b'\r\n') or data.count(b'\n') != data.count(b'\r\n'):
        bad.append(f + ' line ends')
    rows = list(csv.reader(data.decode('cp1252').splitlines(), delimiter=';'))
    w = [r for r in rows if r[0] == 'W']
    if any(len(r) != 11 for r in w):
        bad.append(f + ' fields')
    if sum(Decimal(r[5].replace(',', '.')) for r in w) != Decimal(100):
        bad.append(f + ' sum')
    if w[0][10] != 'Prüfung ß' or rows[0][1] != 'Kopf ä':
        bad.append(f + ' text')
print('ok' if not bad else bad)
)";
    EXPECT_EQ(python(script, files), "ok");
    QString out;
    EXPECT_EQ(
        testsupport::runProgram("iconv", {"-f", "CP1252", "-t", "UTF-8", files.first()}, &out), 0);
    EXPECT_TRUE(out.contains("Prüfung ß"));
}

TEST_F(TaskTest, WrittenTextKeepsOnlyWeightsAndTextsWithoutAllData)
{
    Zeilen z = neueTabelle(2);
    z[0][P1] = "80";
    z[0][AUFG] = "Eins";
    RECHNE(z);
    EXPECT_EQ(tabellenText({"a"}, z, false), "T;a\r\nT;Nr;P1;P2;P3;%;Summe;P1%;P2%;P3%;Aufgabe\r\n"
                                             "W;;;;;50,000;;;;;Eins\r\nW;;;;;50,000;;;;;\r\n");
    EXPECT_TRUE(
        tabellenText({}, z, true).contains("W;1;80;;;50,000;40,000;40,000;0,000;0,000;Eins"));
}

// What replacing a table loses: the file on disk as the reader reads it against the text a save
// would write. Points are lost only when the file holds some and the new text none; the name and
// the examiners are named with them when the new text lacks its header line.
TEST_F(TaskTest, WhatReplacingATableLoses)
{
    Zeilen mitPunkten = neueTabelle(3);
    mitPunkten[0][P1] = "80";
    mitPunkten[2][P3] = "90"; // only examiner 3 gave points here
    RECHNE(mitPunkten);
    const Zeilen ohnePunkte = neueTabelle(3);
    const QStringList kopf = {"01.05.2024 10:00:00", "GP1;Beruf;SOMMER 2024",
                              "Planung Zeile 1: Schaltplan"};
    const QStringList mitName = kopf + QStringList{"Weiß, Anna;0815;Eins;Zwei;Drei"};
    const struct Fall {
        const char* name;
        QString datei, neu;
        QString verloren;
    } faelle[] = {
        {"points and name, replaced by weights only", tabellenText(mitName, mitPunkten, true),
         tabellenText(kopf, mitPunkten, false),
         "die Punkte von 2 Aufgaben sowie Name und Prüfer (Weiß, Anna)"},
        {"points and name, replaced by all data without points",
         tabellenText(mitName, mitPunkten, true), tabellenText(mitName, ohnePunkte, true),
         "die Punkte von 2 Aufgaben"},
        {"one row of points", tabellenText(kopf, {mitPunkten[0]}, true),
         tabellenText(kopf, {ohnePunkte[0]}, false), "die Punkte einer Aufgabe"},
        {"points replaced by points", tabellenText(mitName, mitPunkten, true),
         tabellenText(mitName, mitPunkten, true), ""},
        {"points replaced by other points", tabellenText(mitName, mitPunkten, true),
         tabellenText(mitName, {mitPunkten[2]}, true), ""},
        {"a master", tabellenText(kopf, ohnePunkte, false), tabellenText(kopf, ohnePunkte, false),
         ""},
        {"a name without points", tabellenText(mitName, ohnePunkte, true),
         tabellenText(kopf, ohnePunkte, false), ""},
        {"points not written", tabellenText(mitName, mitPunkten, false),
         tabellenText(kopf, ohnePunkte, false), ""},
    };
    const QString datei = root.file("alt.TAB");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(tabelleSchreiben(testsupport::context(), nullptr, datei, f.datei));
        const std::optional<GeleseneTabelle> gelesen =
            TABELLELESEN(testsupport::context(), nullptr, datei);
        ASSERT_TRUE(gelesen);
        EXPECT_EQ(
            verlorenBeimErsetzen(prueflingsdaten(*gelesen), prueflingsdaten(tabelleAusText(f.neu))),
            f.verloren);
    }
}

TEST_F(TaskTest, WriterReplacesWholeFilesOnly)
{
    const QString f = root.file("alt.TAB");
    schreibe(f, "T;alt\r\n");
    EXPECT_FALSE(
        tabelleSchreiben(testsupport::context(), nullptr, root.file("missing/x.TAB"), "T;neu\r\n"));
    EXPECT_TRUE(tabelleSchreiben(testsupport::context(), nullptr, f, "T;neu\r\n"));
    EXPECT_EQ(groupstest::readAll(f), "T;neu\r\n");
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files).filter("alt").size(), 1)
        << "no temporary file is left beside it";
}

TEST_F(TaskTest, DisplayRules)
{
    const QString lang = "/" + QString(119, 'a');
    EXPECT_EQ(pfadAnzeige(lang), "..." + lang.right(100));
    EXPECT_EQ(pfadAnzeige("/kurz"), "/kurz");
    EXPECT_EQ(ordnerHinweis("D:/Pruefung/DATEN/2024SO/Tabellen/1_EnGeb/"),
              "../2024SO/Tabellen/1_EnGeb/");
    EXPECT_EQ(ordnerHinweis("D:\\Pruefung\\daten\\2024SO\\"), "..\\2024SO\\");
    EXPECT_EQ(ordnerHinweis("/home/x/"), "");
}
