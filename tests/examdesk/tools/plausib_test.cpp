#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "support/run_context.h"
#include "tools_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/tools/Plausibilitaet.h"
#include "examdesk/tools/Window_PLAUSIB.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace edk::tools;
using toolstest::kandidat;
using toolstest::Satz;

namespace
{

class Plausib : public toolstest::ToolsTest
{
  protected:
    static Satz voll(Satz s)
    {
        for (int g = 1; g <= 5; ++g)
            s[QStringLiteral("G%1").arg(g)] = QStringLiteral("  5  5  5");
        for (const char* f : {"GGW", "PP", "PP100"})
            if (!s.count(f))
                s[f] = "50";
        s["VERSION"] = "VO2021";
        return s;
    }
    QString text(const PlausLauf& l) { return edk::fromAnsi(importstest::readAll(l.protokoll)); }
    // The protocol of a Teil-1 run over all of these records in record order.
    QString alleInSatzfolge(const std::vector<Satz>& records)
    {
        makeCandidates(records);
        PlausOptionen o;
        o.alle = true;
        o.teil2 = false;
        o.folge = Listfolge::Satzfolge;
        return text(plausibilitaet(testsupport::context(), nullptr, o, abbruch));
    }
    static QString zeile(const QString& head, const QString& rest)
    {
        return head.leftJustified(50, ' ', true) + "<" + rest + "\r\n";
    }
};

// The doubled exam number of Teil 1 names the first record that holds it and is not deleted (in
// the order of INNR, equal numbers in record order); the holder itself gets no line, another
// period's equal number does not count.
TEST_F(Plausib, DoubledExamNumberNamesTheFirstLiveHolder)
{
    makeWeights("2023WI");
    makeWeights("2024SO");
    makeCandidates({
        voll(kandidat("2024SO", "007", {{"NAME", "Geloescht"}, {"AVNR", "1001"}, {"*", ""}})),
        voll(kandidat("2024SO", "007", {{"NAME", "Berta"}, {"AVNR", "1002"}})),
        voll(kandidat("2024SO", "007", {{"NAME", "Carl"}, {"AVNR", "1003"}})),
        voll(kandidat("2023WI", "007", {{"NAME", "Dora"}, {"AVNR", "1004"}})),
        voll(kandidat("2024SO", "008", {{"NAME", "Ernst"}, {"AVNR", "1005"}})),
        voll(kandidat("2024SO", "007", {{"NAME", "Frida"}, {"AVNR", "1006"}})),
    });
    PlausOptionen o;
    o.alle = true;
    o.teil2 = false;
    o.folge = Listfolge::Satzfolge;
    const QString t = text(plausibilitaet(testsupport::context(), nullptr, o, abbruch));
    const struct {
        int satz;
        const char* andere; // the name the line gives, empty: no line
    } faelle[] = {{2, ""}, {3, "Berta"}, {4, ""}, {5, ""}, {6, "Berta"}};
    for (const auto& f : faelle) {
        const QString zeile = QStringLiteral(" *** Die Prüfnummer %1 ist in Teil1 %2 Satz %3 ")
                                  .arg(f.satz == 5 ? "008" : "007")
                                  .arg(f.satz == 4 ? "2023WI" : "2024SO")
                                  .arg(f.satz);
        if (*f.andere)
            EXPECT_TRUE(t.contains(zeile + f.andere + " doppelt vorhanden !!")) << f.satz << "\n"
                                                                                << t.toStdString();
        else
            EXPECT_FALSE(t.contains(zeile)) << f.satz << "\n" << t.toStdString();
    }
}

// A record counts as captured when each point its group definition asks for (three characters,
// three points per sub-area) holds more than blanks; a blank, a tab-only or a missing point leaves
// it open ("manuell erfasst" with its stored points).
TEST_F(Plausib, OpenCaptureIsABlankPointOfAGroup)
{
    makeWeights("2024SO");
    const struct {
        const char* g1;
        bool offen;
    } faelle[] = {{"  5  5  5", false},   {"  5     5", true},   {"  5  5", true},
                  {"  5\t\t\t  5", true}, {"  5 \t5  5", false}, {"", true},
                  {"  5  5  5  5", false}};
    std::vector<Satz> saetze;
    for (const auto& f : faelle) {
        Satz s = voll(kandidat("2024SO", "0" + QString::number(saetze.size() + 10),
                               {{"NAME", "N" + QString::number(saetze.size() + 1)},
                                {"AVNR", "A" + QString::number(saetze.size() + 1000)}}));
        s["G1"] = QString::fromLatin1(f.g1);
        saetze.push_back(s);
    }
    const QString t = alleInSatzfolge(saetze);
    for (size_t i = 0; i < std::size(faelle); ++i) {
        const qsizetype at = t.indexOf(QStringLiteral("Satz >%1<").arg(i + 1, 6));
        ASSERT_GE(at, 0) << i;
        const QString eintrag = t.mid(at, t.indexOf("\r\n", at) - at);
        EXPECT_EQ(eintrag.contains("(manuell erfasst 50)"), faelle[i].offen)
            << faelle[i].g1 << "\n"
            << eintrag.toStdString();
    }
}

// A chain pointer that names no other record of the table (past its end, or the record itself)
// is a fault of the entry, not a plain note.
TEST_F(Plausib, ChainPointerWithoutItsRecordIsAFault)
{
    makeWeights("2024SO");
    struct Fall {
        const char* vrecno;
        const char* fehler; // empty: a plain note
    } faelle[] = {{"9999", "Verweis auf vorherigen Satz > 9999 < gibt es nicht (3 Datensätze)"},
                  {"2", "Verweis auf vorherigen Satz > 2 < zeigt auf den Satz selbst"},
                  {"1", ""}};
    std::vector<Satz> saetze;
    for (const Fall& f : faelle)
        saetze.push_back(voll(kandidat("2024SO", "0" + QString::number(saetze.size() + 10),
                                       {{"NAME", "N" + QString::number(saetze.size() + 1)},
                                        {"AVNR", "A" + QString::number(saetze.size() + 1000)},
                                        {"VRECNO", f.vrecno}})));
    const QString t = alleInSatzfolge(saetze);
    for (size_t i = 0; i < std::size(faelle); ++i) {
        const qsizetype at = t.indexOf(QStringLiteral("Satz >%1<").arg(i + 1, 6));
        ASSERT_GE(at, 0) << i;
        const QString eintrag = t.mid(at, t.indexOf("\r\n", at) - at);
        EXPECT_TRUE(
            eintrag.contains(QStringLiteral(" - ** Folgesatz zu Satz > ") + faelle[i].vrecno))
            << eintrag.toStdString();
        const bool fehler = *faelle[i].fehler != 0;
        EXPECT_EQ(eintrag.contains(QStringLiteral(" ** Fehler: ") + faelle[i].fehler), fehler)
            << eintrag.toStdString();
        if (fehler) {
            EXPECT_FALSE(eintrag.contains(" - OK - ")) << eintrag.toStdString();
        }
    }
}

TEST_F(Plausib, RecordEntriesSectionsAndPersonNumbers)
{
    makeWeights("2024SO");
    makeCandidates({
        voll(kandidat("2024SO", "001",
                      {{"NAME", "Anna"}, {"AVNR", "1234"}, {"PERSNR", "P7_1"}, {"TINDEX", "A"}})),
        voll(kandidat("2024SO", "001",
                      {{"NAME", ""}, {"AVNR", "123"}, {"BERUF", "9"}, {"TINDEX", "B"}})),
        voll(kandidat("2024SO", "003",
                      {{"NAME", "Cleo"}, {"AVNR", "5555"}, {"WH", "3"}, {"TINDEX", "C"}})),
        kandidat(
            "2024SO", "004",
            {{"NAME", ""}, {"AVNR", "4444"}, {"ZU1", "T"}, {"ZU2", "T"}, {"VERSION", "VO2021"}}),
        kandidat("2023WI", "005",
                 {{"NAME", "Emil"}, {"AVNR", "9999"}, {"PERSNR", "P7_2"}, {"TINDEX", "E"}}),
        voll(kandidat(
            "2024SO", "006",
            {{"NAME", "Gerd"}, {"AVNR", "6666"}, {"GGW", ""}, {"PP", ""}, {"TINDEX", "G"}})),
    });
    PlausOptionen o;
    o.jahr = 2024;
    o.teil2 = false;
    o.folge = Listfolge::Satzfolge;
    const PlausLauf l = plausibilitaet(testsupport::context(), nullptr, o, abbruch);
    EXPECT_EQ(l.geprueft, 5);
    EXPECT_EQ(l.anzahl, 6);
    EXPECT_EQ(l.protokoll, temp + "Prot_Plaus_20240502_101530.TXT");
    const QString t = text(l);
    const QString lines[] = {
        "Protokoll zur Plausibilitätsprüfung der Prüflingsdatenbank\r\n02.05.2024 Zeit:10:15:30\r\n"
        "Modus: Satzfolge Ausgabe: bezogen auf Prüfungsteil  1 2024SO\r\n\r\n",
        zeile("Satz >     1< AVNr.>1234< >Anna", " (2024SO) -VO2021-- "
                                                 " - OK - "),
        "Satz >     5< AVNr.>9999< Prüfling >Emil        < - PersonalNr. >P7< ist bereits "
        "vorhanden.\r\n"
        // Two names on one personal number are two people: the chain repair leaves them apart.
        "** neue Ausb.Vertrags-Nummer ** - Satz >1< und Satz >5< tragen verschiedene Namen und "
        "werden nicht verknüpft. Bitte prüfen, ob die Personal-Nummer doppelt vergeben wurde! "
        "-\r\n",
        zeile(
            "Satz >     2< AVNr.>123< > * fehlender Name * ",
            " ( ! AVNR < 4 Zeichen)  * Feld BERUF enthält unzulässiges Zeichen (9) FATAL !! "
            "(2024SO) -VO2021-- "
            "\r\n *** Die Prüfnummer 001 ist in Teil1 2024SO Satz 2 Anna doppelt vorhanden !!\r\n"),
        zeile("Satz >     3< AVNr.>5555< >Cleo",
              " (2024SO) -VO2021--  ** Fehler im Wiederholer-Kennzeichen. Ziffer 2 (Anzahl der "
              "Wiederholung) "
              "kann nur 1 bis 3 enthalten. **  ** Wiederholer Teil 1+2 Folge   ** - OK - "),
        zeile("Satz >     4< AVNr.>4444< > * fehlender Name * ",
              " (2024SO) -VO2021--  (** abgeschlossen **)"),
        zeile("Satz >     6< AVNr.>6666< >Gerd",
              " (2024SO) -VO2021--  - Die Teil1-Ergebnisse im Feld GGW fehlen.  - 30% Punkte "
              "Ergebnis Teil1 "
              "fehlt.  - Datenerfassung komplett - Bitte T1-Dialog neu rechnen und abspeichern."),
        "\r\n\r\nes wurden 5 von 6 Datensätzen geprüft.\r\n",
        "Satz >   2< AVNr.>123< >< doppelt vorhandene Prüfnummer >001< in Satz >1< >1234< Anna\r\n"
        "\r\nes wurden 5 von 6 Datensätze im Teil 1 geprüft. 1 Fehler in der Prüfnummer "
        "Zuteilung.\r\n",
        "- Satz >4< mit Kennung auf vorherigen Satz >0< hat keinen Zeitindex(Folgemerkmal). Bitte "
        "prüfen! - \r\n"
        "\r\nes wurden 5 von 6 Datensätze geprüft. 1 Fehler in der TimeIndex Zuteilung.\r\n",
    };
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype found = t.indexOf(line, at);
        EXPECT_GE(found, at) << "missing in order:\n"
                             << line.toStdString() << "\n--- protocol:\n"
                             << t.toStdString();
        if (found >= 0)
            at = found + line.size();
    }
    EXPECT_FALSE(t.contains("Prüfung auf doppelte Ausbildungsvertragsnummern"));
}

TEST_F(Plausib, AllRecordsDoubledContractNumbersAndChains)
{
    makeCandidates({
        kandidat("2024SO", "001", {{"NAME", "Anna"}, {"AVNR", "1234"}, {"ZU1", "T"}, {"ZU2", "T"}}),
        kandidat("2022SO", "002", {{"NAME", "Bert"}, {"AVNR", "1234"}, {"ZU1", "T"}, {"ZU2", "T"}}),
        kandidat("2022SO", "003",
                 {{"NAME", "Cleo"}, {"AVNR", "12345"}, {"ZU1", "T"}, {"ZU2", "T"}}),
        kandidat("2022SO", "004", {{"NAME", "Dora"}, {"ZU1", "T"}, {"ZU2", "T"}}),
    });
    PlausOptionen o;
    o.alle = true;
    o.jahr = 2024;
    o.doppelteAvnr = true;
    o.wiederholer = true;
    const PlausLauf l = plausibilitaet(testsupport::context(), nullptr, o, abbruch);
    const QString t = text(l);
    EXPECT_TRUE(t.contains("Ausgabe: alle Datensätze\r\n"));
    EXPECT_FALSE(t.contains("Prüfung auf doppelte Prüfnummern"));
    EXPECT_TRUE(t.contains("Prüfung auf fehlende TimeIndexe in allen Datensätzen\r\n"));
    const QString head = "Doppelte AVNR sind in folgenden Sätzen enthalten:\r\nSatzNr             "
                         "AVNR             Name\r\n";
    // The pair under one head, once.
    EXPECT_TRUE(t.contains(head + "   1 " + QString("1234").rightJustified(30) + " Anna\r\n" +
                           "   2 " + QString("1234").rightJustified(30) + " Bert\r\n"))
        << t.toStdString();
    EXPECT_EQ(t.count(head), 1);
    EXPECT_FALSE(t.contains(" Cleo\r\n" + QString("   ")));
    EXPECT_TRUE(t.contains("   4 keine AVNR ! (gravierender Fehler) Dora\r\n"));
    EXPECT_TRUE(
        t.contains("es wurden 4 von 4 Datensätze geprüft. 1 Fehler in der AVNR Zuteilung.\r\n"));
    EXPECT_TRUE(t.contains("Prüfung der Satzfolge bei Wiederholern:"));
}

// The chain check of the plausibility run writes nothing unasked: it lists the repair and asks
// once. Two names on one contract number stay two people whatever the answer, and are listed
// in the section of doubled contract numbers.
TEST_F(Plausib, ChainCheckAsksOnceAndKeepsTwoNamesOnOneNumberApart)
{
    for (const ui::Reply answer : {ui::Reply::No, ui::Reply::Yes}) {
        SCOPED_TRACE(int(answer));
        auto person = [](const char* jahr, const char* pnr, const char* name, const char* avnr,
                         const char* persnr, int rec, const char* wh) {
            return kandidat(
                jahr, pnr,
                {{"NAME", name},
                 {"AVNR", avnr},
                 {"PERSNR", persnr},
                 {"JAHR_G", jahr},
                 {"WH", wh},
                 {"TINDEX", QString("20240101_101010_%1_00").arg(rec, 6, 10, QChar('0'))}});
        };
        makeCandidates({
            person("2024SO", "049", "Müller, Kandidat050", "X10050", "X10050_000", 1, ""),
            person("2024SO", "050", "Schäfer, Kandidat051", "X10050", "X10051_000", 2, ""),
            person("2023SO", "051", "Wolf, Kandidat052", "X10052", "X10052_000", 3, ""),
            person("2024SO", "052", "Wolf, Kandidat052", "X10052", "X10052_001", 4, "21"),
        });
        testsupport::context().mainWindow().forgetDataSaved();
        ui->boxes.clear();
        ui->replies = {answer};
        PlausOptionen o;
        o.alle = true;
        o.jahr = 2024;
        o.doppelteAvnr = true;
        o.wiederholer = true;
        const QString t = text(plausibilitaet(testsupport::context(), nullptr, o, abbruch));
        EXPECT_EQ(std::count_if(ui->boxes.begin(), ui->boxes.end(),
                                [](const ui::ShownBox& b) { return b.kind == ui::Kind::Question; }),
                  1);
        EXPECT_TRUE(ui->shown("Satzfolge korrigieren",
                              "Satz >3<  ZU1 >F< -> >T<  ZU2 >F< -> >T<\r\nSatz >4<  VRECNO >0< "
                              "-> >3<"));
        EXPECT_FALSE(ui->shown("Hinweis", "gesperrt"));
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 4);
        for (int i : {0, 1}) {
            const QJsonObject r = recs[i].toObject();
            EXPECT_EQ(r["PERSNR"].toString(), i == 0 ? "X10050_000" : "X10051_000");
            EXPECT_EQ(r["VRECNO"].toString().toInt(), 0); // blank or 0
            EXPECT_NE(r["ZU1"].toString(), "T");
            EXPECT_NE(r["ZU2"].toString(), "T");
        }
        const bool yes = answer == ui::Reply::Yes;
        EXPECT_EQ(testsupport::context().mainWindow().dataSaved(), yes) << "the backup offer";
        EXPECT_EQ(recs[3].toObject()["VRECNO"].toString().toInt(), yes ? 3 : 0);
        EXPECT_EQ(recs[2].toObject()["ZU1"].toString() == "T", yes);
        EXPECT_TRUE(t.contains("Korrekturen der Satzfolge:\r\nSatz >3<  ZU1 >F< -> >T<"))
            << t.toStdString();
        EXPECT_TRUE(t.contains(yes ? "Die Korrekturen wurden geschrieben.\r\n"
                                   : "Die Korrekturen wurden nicht geschrieben.\r\n"));
        EXPECT_TRUE(t.contains("   2 " + QString("X10050").rightJustified(30) +
                               " Schäfer, Kandidat051\r\n"))
            << t.toStdString();
        // The section says what the repair did, its chain listing shows what the file holds
        // (record 4: number, predecessor, time index), and the two people it left apart.
        EXPECT_TRUE(t.contains(yes ? "Die Satzfolge wurde korrigiert: die Listen zeigen die "
                                     "geschriebenen Werte.\r\n"
                                   : "Die Satzfolge wurde NICHT korrigiert: die Hinweise nennen, "
                                     "was eine Korrektur schreiben würde; die Listen zeigen die "
                                     "gespeicherten Werte.\r\n"))
            << t.toStdString();
        EXPECT_TRUE(t.contains(yes ? "\r\n4\r\n3\r\n20240101_101010_000003_01\r\n"
                                   : "\r\n4\r\n0\r\n20240101_101010_000004_00\r\n"))
            << t.toStdString();
        EXPECT_TRUE(t.contains("Nicht verknüpft:\r\nDoppelte AVNR >X10050< in Satz >1< "
                               ">Müller, Kandidat050< und Satz >2< >Schäfer, Kandidat051<: "
                               "verschiedene Namen - nicht verknüpft, bitte prüfen.\r\n"))
            << t.toStdString();
    }
}

// One contract number under two names and one personal number (as an import makes it): the
// record section says the two are left apart, not that they must be linked, and the doubled
// number is listed once, as a pair.
TEST_F(Plausib, TwoPeopleOnOneNumberAreLeftApartAndListedAsOnePair)
{
    makeWeights("2024SO");
    makeCandidates({
        voll(kandidat("2024SO", "050",
                      {{"NAME", "Müller, Jan"},
                       {"AVNR", "X10050"},
                       {"PERSNR", "CX10050_000"},
                       {"TINDEX", "20240101_101010_000001_00"}})),
        voll(kandidat("2024SO", "051",
                      {{"NAME", "Schäfer, Tom"},
                       {"AVNR", "X10050"},
                       {"PERSNR", "CX10050_000"},
                       {"TINDEX", "20240101_101010_000002_00"}})),
    });
    PlausOptionen o;
    o.jahr = 2024;
    o.teil2 = false;
    o.folge = Listfolge::Satzfolge;
    o.doppelteAvnr = true;
    o.wiederholer = true;
    const QString t = text(plausibilitaet(testsupport::context(), nullptr, o, abbruch));
    EXPECT_FALSE(t.contains("muss mit Satz")) << t.toStdString();
    for (const char* paar : {"- Satz >1< und Satz >2< tragen", "- Satz >2< und Satz >1< tragen"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(paar) +
                               " verschiedene Namen und werden nicht verknüpft. Bitte prüfen, ob "
                               "die Personal-Nummer doppelt vergeben wurde! -\r\n"))
            << paar << "\n"
            << t.toStdString();
    const QString head = "Doppelte AVNR sind in folgenden Sätzen enthalten:\r\nSatzNr             "
                         "AVNR             Name\r\n";
    EXPECT_EQ(t.count(head), 1) << t.toStdString();
    EXPECT_TRUE(t.contains(head + "   1 " + QString("X10050").rightJustified(30) +
                           " Müller, Jan\r\n   2 " + QString("X10050").rightJustified(30) +
                           " Schäfer, Tom\r\n"));
    EXPECT_TRUE(
        t.contains("es wurden 2 von 2 Datensätze geprüft. 1 Fehler in der AVNR Zuteilung.\r\n"));
    EXPECT_TRUE(t.contains("Nicht verknüpft:\r\nDoppelte AVNR >X10050< in Satz >1<"));
}

// The requirement check writes nothing unasked: the counts it would fill and the repeat codes it
// would clear are listed in the protocol (record, field, old -> new), asked for once (default
// "Nein") and written only on "Ja". A candidate whose Teil-1 results were computed as zero (its
// weighted sums and credits stored blank) counts as computed.
TEST_F(Plausib, RequirementChangesAreAskedForAndZeroResultsCountAsComputed)
{
    makeWeights("2024SO");
    Satz null = kandidat("2024SO", "003", {{"NAME", "Cleo"}, {"AVNR", "3333"}, {"TINDEX", "C"}});
    for (int g = 1; g <= 5; ++g)
        null[QStringLiteral("G%1").arg(g)] = QStringLiteral("  0  0  0");
    null["VERSION"] = "VO2021";
    for (const ui::Reply answer : {ui::Reply::No, ui::Reply::Yes}) {
        SCOPED_TRACE(int(answer));
        const bool yes = answer == ui::Reply::Yes;
        makeCandidates({
            voll(kandidat("2024SO", "001",
                          {{"NAME", "Anna"}, {"AVNR", "1111"}, {"WH", "14"}, {"TINDEX", "A"}})),
            voll(kandidat("2024SO", "002", {{"NAME", "Bert"}, {"AVNR", "2222"}, {"TINDEX", "B"}})),
            null,
        });
        testsupport::context().mainWindow().forgetDataSaved();
        ui->boxes.clear();
        ui->replies = {answer};
        PlausOptionen o;
        o.jahr = 2024;
        o.teil2 = false;
        o.folge = Listfolge::Satzfolge;
        const QString t = text(plausibilitaet(testsupport::context(), nullptr, o, abbruch));
        const QString liste = "Satz >1<  WH >14< -> ><  ANFORD >         < -> >11111    <\r\n"
                              "Satz >2<  ANFORD >         < -> >11111    <\r\n"
                              "Satz >3<  ANFORD >         < -> >11111    <\r\n";
        EXPECT_EQ(std::count_if(ui->boxes.begin(), ui->boxes.end(),
                                [](const ui::ShownBox& b) { return b.kind == ui::Kind::Question; }),
                  1);
        EXPECT_TRUE(
            ui->shown("Anforderungen korrigieren",
                      "Die Prüfung der Anforderungen würde 3 Datensätze ändern:\r\n\r\n" + liste))
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(t.contains("Änderungen der Prüfung der Anforderungen (leere Anzahl ergänzen, "
                               "ungültiges Wiederholer-Kennzeichen WH leeren):\r\n" +
                               liste +
                               (yes ? "Die Änderungen wurden geschrieben.\r\n"
                                    : "Die Änderungen wurden nicht geschrieben.\r\n")))
            << t.toStdString();
        EXPECT_EQ(column("WH"), (QStringList{yes ? "" : "14", "", ""}));
        // written corrections are saved data: the end of the program offers a backup
        EXPECT_EQ(testsupport::context().mainWindow().dataSaved(), yes);
        EXPECT_EQ(column("ANFORD"),
                  (yes ? QStringList{"11111", "11111", "11111"} : QStringList{"", "", ""}));
        EXPECT_TRUE(
            t.contains(zeile("Satz >     3< AVNr.>3333< >Cleo", " (2024SO) -VO2021--  - OK - ")))
            << t.toStdString();
        EXPECT_FALSE(t.contains("Ergebnisse im Feld GGW fehlen")) << t.toStdString();
    }
}

TEST_F(Plausib, MissingWeightingStopsAfterTheRecord)
{
    makeCandidates({
        kandidat("2024SO", "001", {{"NAME", "Anna"}, {"AVNR", "1111"}, {"VERSION", "VO2021"}}),
        kandidat("2024SO", "002", {{"NAME", "Bert"}, {"AVNR", "2222"}, {"VERSION", "VO2021"}}),
    });
    PlausOptionen o;
    o.jahr = 2024;
    o.teil2 = false;
    o.folge = Listfolge::Satzfolge;
    const PlausLauf l = plausibilitaet(testsupport::context(), nullptr, o, abbruch);
    EXPECT_EQ(l.geprueft, 1);
    const QString t = text(l);
    EXPECT_TRUE(t.contains(" - Wichtungen 2024SO für Teil 1 fehlen - \r\n"));
    EXPECT_TRUE(t.contains("es wurden 1 von 2 Datensätzen geprüft.\r\nAbbruch der Prüfung wegen "
                           "eines gravierenden Fehlers.\r\n"));
}

// A user interface that presses "Ende" while the run lets window events in.
class EndeDuringRun : public ui::ScriptedUi
{
  public:
    PLAUS_WND* window = nullptr;
    void processEvents() override
    {
        ScriptedUi::processEvents();
        if (window && window->laeuft())
            window->PSHCANCEL();
    }
};

TEST_F(Plausib, WindowOptionsAndEndDuringRun)
{
    makeWeights("2024SO");
    makeCandidates({kandidat("2024SO", "001", {{"NAME", "Anna"}, {"AVNR", "1111"}}),
                    kandidat("2024SO", "002", {{"NAME", "Bert"}, {"AVNR", "2222"}})});
    PLAUS_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    auto* rdb5 = w.findChild<QRadioButton*>("RDB5");
    EXPECT_FALSE(rdb5->isEnabled());
    w.findChild<QRadioButton*>("RDB2")->click();
    EXPECT_TRUE(rdb5->isEnabled());
    EXPECT_FALSE(w.findChild<QDateEdit*>("DTP1")->isEnabled());
    rdb5->click();
    w.findChild<QCheckBox*>("CHK1")->setChecked(false);
    EXPECT_EQ(w.optionen().folge, Listfolge::Zeitraum);
    w.findChild<QCheckBox*>("CHK1")->setChecked(true);
    w.findChild<QRadioButton*>("RDB1")->click();
    EXPECT_FALSE(rdb5->isEnabled());
    EXPECT_TRUE(w.findChild<QRadioButton*>("RDB3")->isChecked());

    // A full run shows "Fertig" and opens its protocol once; "Protokoll" then asks for a file.
    w.PSHOK();
    EXPECT_TRUE(ui->shown(
        "Fertig", "Es wurden 2 von 2 Datensätzen geprüft.\r\nWerten Sie das Protokoll aus ! "))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(geoeffnet.size(), 1);
    w.PSHPROT();
    EXPECT_EQ(geoeffnet.size(), 1); // the file dialog was cancelled

    EndeDuringRun ende;
    ende.window = &w;
    testsupport::context().setUi(&ende);
    w.PSHOK();
    testsupport::context().setUi(&ui.get());
    EXPECT_EQ(w.result(), 2);
    EXPECT_FALSE(w.abbruch().requested());
    const QString t = edk::fromAnsi(importstest::readAll(temp + "Prot_Plaus_20240502_101530.TXT"));
    EXPECT_TRUE(t.contains("es wurden 1 von 2 Datensätzen geprüft.\r\nAbbruch der Prüfung"))
        << t.toStdString();
}

} // namespace

// The person comparison: a record without repeat code and predecessor names every other record
// of its personal-number stem, linked to it or still to be linked; records with either are not
// compared themselves.
TEST_F(Plausib, PersonNumbersLinkedAndToBeLinked)
{
    makeWeights("2024SO");
    makeCandidates({
        voll(kandidat("2024SO", "001", {{"AVNR", "1111"}, {"PERSNR", "P7_1"}, {"TINDEX", "A"}})),
        voll(kandidat("2024SO", "002",
                      {{"AVNR", "1111"}, {"PERSNR", "P7_2"}, {"VRECNO", "1"}, {"TINDEX", "B"}})),
        voll(kandidat("2024SO", "003",
                      {{"NAME", "Berg, Ida"},
                       {"AVNR", "3333"},
                       {"PERSNR", "P8_1"},
                       {"WH", "11"},
                       {"TINDEX", "C"}})),
        voll(kandidat(
            "2024SO", "004",
            {{"NAME", "Berg, Ida"}, {"AVNR", "4444"}, {"PERSNR", "P8_2"}, {"TINDEX", "D"}})),
    });
    PlausOptionen o;
    o.jahr = 2024;
    o.teil2 = false;
    o.folge = Listfolge::Satzfolge;
    const QString t = text(plausibilitaet(testsupport::context(), nullptr, o, abbruch));
    EXPECT_TRUE(
        t.contains("Satz >     2< AVNr.>1111< Prüfling >Name 002    < - PersonalNr. >P7< "
                   "ist bereits vorhanden.\r\n- Satz >1< ist mit Satz >2< verknüpft. -\r\n"))
        << t.toStdString();
    EXPECT_TRUE(t.contains("Satz >     3< AVNr.>3333< Prüfling >Berg, Ida   < - PersonalNr. >P8< "
                           "ist bereits vorhanden.\r\n** neue Ausb.Vertrags-Nummer ** - Satz >4< "
                           "muss mit Satz >3< verknüpft werden. Bitte prüfen! -\r\n"))
        << t.toStdString();
    EXPECT_FALSE(t.contains("Satz >     1< AVNr.>1111< Prüfling"));
    EXPECT_FALSE(t.contains("Satz >     4< AVNr.>4444< Prüfling"));
}

// A protocol far longer than one appended piece keeps every entry once and in order.
TEST_F(Plausib, LongProtocolKeepsEveryEntryInOrder)
{
    makeWeights("2024SO");
    constexpr int kAnzahl = 3000;
    std::vector<Satz> records;
    for (int i = 1; i <= kAnzahl; ++i)
        records.push_back(voll(kandidat(
            "2024SO", QString::number(i).rightJustified(5, '0'),
            {{"AVNR", QString::number(10000 + i)}, {"TINDEX", QStringLiteral("T%1").arg(i)}})));
    const QString t = alleInSatzfolge(records);
    ASSERT_GT(t.size(), 256 * 1024);
    qsizetype at = 0;
    for (int i = 1; i <= kAnzahl; ++i) {
        const QString head = "Satz >" + QString::number(i).rightJustified(6, ' ') + "< AVNr.>" +
                             QString::number(10000 + i) + "< >";
        const qsizetype found = t.indexOf(head, at);
        ASSERT_GE(found, at) << i;
        at = found + head.size();
    }
    EXPECT_EQ(t.count("< AVNr.>"), kAnzahl);
    EXPECT_GT(t.indexOf("es wurden 3000 von 3000 Datensätzen geprüft.\r\n", at), at);
}

namespace
{

// A repeater keeps the exam number of the part it does not repeat, which its closed first
// attempt holds too: a closed record of the same chain (linked through VRECNO or by the
// personal-number stem under one name) is no double, in the record's entry and in the section
// on doubled exam numbers; a closed record of another person still is.
TEST_F(Plausib, AClosedAttemptOfTheSameChainIsNoDouble)
{
    makeWeights("2024SO");
    const Satz zu{{"ZU1", "T"}, {"ZU2", "T"}};
    auto mit = [](Satz s, const Satz& extra) {
        for (const auto& [k, v] : extra)
            s[k] = v;
        return s;
    };
    makeCandidates({
        // 1, 2: Anna's closed first attempt and her repeat of Teil 2, linked through VRECNO
        voll(mit(kandidat("2024SO", "007", {{"NAME", "Anna"}, {"AVNR", "1001"}}), zu)),
        voll(kandidat("2024SO", "007",
                      {{"NAME", "Anna"}, {"AVNR", "1001"}, {"WH", "21"}, {"VRECNO", "1"}})),
        // 3, 4: Carl's closed record and Dora's open one share a number: a double
        voll(mit(kandidat("2024SO", "008",
                          {{"NAME", "Carl"}, {"AVNR", "1003"}, {"PERSNR", "A1003_000"}}),
                 zu)),
        voll(kandidat("2024SO", "008",
                      {{"NAME", "Dora"}, {"AVNR", "1004"}, {"PERSNR", "A1004_000"}})),
        // 5, 6: Emil's repeat stands before his closed first attempt (one stem, one name)
        voll(kandidat("2024SO", "009",
                      {{"NAME", "Emil"}, {"AVNR", "1005"}, {"PERSNR", "A1005_001"}, {"WH", "21"}})),
        voll(mit(kandidat("2024SO", "009",
                          {{"NAME", "Emil"}, {"AVNR", "1005"}, {"PERSNR", "A1005_000"}}),
                 zu)),
    });
    PLAUS_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.findChild<QCheckBox*>("CHK2")->setChecked(false);
    ASSERT_TRUE(w.findChild<QRadioButton*>("RDB1")->isChecked()); // "nur Zeitraum" 2024SO
    w.findChild<QRadioButton*>("RDB6")->click();
    w.PSHOK();
    ASSERT_EQ(geoeffnet.size(), 1);
    const QString t = edk::fromAnsi(importstest::readAll(geoeffnet.back()));
    const struct {
        const char* zeile;
        bool da;
    } faelle[] = {
        {" *** Die Prüfnummer 007 ist in Teil1 2024SO Satz 2 ", false},
        {" *** Die Prüfnummer 008 ist in Teil1 2024SO Satz 4 Carl doppelt vorhanden !!", true},
        {" *** Die Prüfnummer 009 ist in Teil1 2024SO Satz 5 ", false},
        {"doppelt vorhandene Prüfnummer >009<", false},
        {"doppelt vorhandene Prüfnummer >008<", false}, // Carl is closed: never a reference
        {" 0 Fehler in der Prüfnummer Zuteilung.", true},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(t.contains(QString::fromUtf8(f.zeile)), f.da) << f.zeile << "\n"
                                                                << t.toStdString();
}

} // namespace

// A record stored by an older program can hold OK set while Teil 1 has no result: the check
// states no verdict for it and names the stored flag as contradicting; with a result of Teil 1
// the verdict check stays as it was.
TEST_F(Plausib, AStoredPassWithoutAResultOfTeil1IsNamedNotConfirmed)
{
    makeWeights("2024SO");
    const struct {
        const char *pnr, *pp;
        bool ohneTeil1;
    } faelle[] = {{"001", "50", false}, {"002", "", true}, {"003", "  ", true}};
    std::vector<Satz> records;
    for (const auto& f : faelle) {
        Satz s = voll(kandidat("2024SO", f.pnr, {{"PP", f.pp}, {"TINDEX", f.pnr}}));
        s["JAHR_G"] = "2024SO";
        s["PNR_G"] = f.pnr;
        for (int g = 1; g <= 5; ++g)
            s[QStringLiteral("G%1_G").arg(g)] = QStringLiteral("  5  5  5");
        s["PP_G"] = "50";
        s["GGW_G"] = "50";
        s["OK"] = "T";
        records.push_back(s);
    }
    makeCandidates(records);
    PlausOptionen o;
    o.alle = true;
    o.teil1 = false;
    o.folge = Listfolge::Satzfolge;
    const QString t = text(plausibilitaet(testsupport::context(), nullptr, o, abbruch));
    const QStringList zeilen = t.split(QStringLiteral("\r\n"));
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.pnr);
        const auto it = std::find_if(zeilen.begin(), zeilen.end(), [&f](const QString& z) {
            return z.startsWith(QStringLiteral("Satz >     %1<").arg(QString(f.pnr).toInt()));
        });
        ASSERT_NE(it, zeilen.end()) << t.toStdString();
        EXPECT_EQ(it->contains(" - Ohne Ergebnis aus Teil 1 wird kein Gesamtergebnis gebildet. "
                               "Das Datenbank-Feld ist gegensätzlich."),
                  f.ohneTeil1)
            << it->toStdString();
        EXPECT_EQ(it->contains("BESTANDEN"), !f.ohneTeil1) << it->toStdString();
    }
}

// A Teil 1 without a result is advised as it can be mended: a group typed without points is
// named with what gives the result (saving the capture again changes nothing); with points in
// every group the capture window's recomputation and save fill the missing results.
TEST_F(Plausib, TheAdviceForATeil1WithoutAResultNamesTheGroup)
{
    makeWeights("2024SO");
    const struct {
        const char* pnr;
        std::vector<int> ohnePunkte; // groups typed 0/0/0
        const char* rat;
    } faelle[] = {
        {"001", {}, " - Datenerfassung komplett - Bitte T1-Dialog neu rechnen und abspeichern."},
        {"002",
         {5},
         " - In der GP1 hat die Gruppe 5 keine Punkte. Bitte die Punkte im Erfassungsfenster der "
         "Gesellenprüfung Teil 1 eintragen und abspeichern."},
        {"003",
         {2, 4},
         " - In der GP1 haben die Gruppen 2, 4 keine Punkte. Bitte die Punkte im "
         "Erfassungsfenster der Gesellenprüfung Teil 1 eintragen und abspeichern."},
    };
    std::vector<Satz> records;
    for (const auto& f : faelle) {
        Satz s = voll(kandidat("2024SO", f.pnr, {{"PP", ""}, {"TINDEX", f.pnr}}));
        for (int g : f.ohnePunkte)
            s[QStringLiteral("G%1").arg(g)] = QStringLiteral("  0  0  0");
        records.push_back(s);
    }
    const QString t = alleInSatzfolge(records);
    const QStringList zeilen = t.split(QStringLiteral("\r\n"));
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.pnr);
        const auto it = std::find_if(zeilen.begin(), zeilen.end(), [&f](const QString& z) {
            return z.startsWith(QStringLiteral("Satz >     %1<").arg(QString(f.pnr).toInt()));
        });
        ASSERT_NE(it, zeilen.end()) << t.toStdString();
        EXPECT_TRUE(it->contains(QString::fromUtf8(f.rat))) << it->toStdString();
    }
}
