// The points import: the file choice with its tests, the marking rules, and the run against a
// candidate table, on outsourced copies written by python3-dbf; PRUEFUNG read back with dbfread
// and the protocol compared byte for byte with files written from the rules.
#include "examdesk/imports/Punkteimport.h"
#include "examdesk/imports/Punkteimport_Lauf.h"
#include "examdesk/support/imports_fixture.h"
#include "support/bestandene_teile.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Globals.h"
#include "common/tables/Tabellenschluessel.h"
#include "platform/xbase/fault.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include <QProcess>
#include <cstdio>
#include <map>

#include "../../platform/xbase/disk_power_cut.h"

using namespace edk::imports;
using importstest::Satz;

namespace
{

const QString D = QString(QChar(127));

class ImportsPunkte : public importstest::ImportsTest
{
  protected:
    QString quelle; // the "_T1" copy
    QString tabellen, ziel;

    void SetUp() override
    {
        ImportsTest::SetUp();
        quelle = aus + QStringLiteral("AUS_2024SO_T1.DBF");
        pyDbf(quelle, QStringLiteral("fp"), quellSaetze());
        neueZielTabelle();
        tabellen = aus + QStringLiteral("2024SO_AUS_2024SO_T1/Tabellen/1_EnGeb/");
        ziel = dp + QStringLiteral("2024SO/Tabellen/1_EnGeb/");
        for (const QString& n :
             {"24SO1GP1_1_MusterMax" + D + "123.TAB", "24SO1GP1_1_MusterMax" + D + "1234.TAB",
              "24SO1GP1_1_WiederWilli" + D + "555.TAB", QStringLiteral("24SO1GP1_1_LEER.TAB"),
              "24SO1GP2_1_MusterMax" + D + "123.TAB"})
            importstest::writeAll(tabellen + n, ("T;" + n + "\r\nW;1;2;3\r\n").toUtf8());
    }

    // Three records of AVNR 123 (the first closed for Teil 1, the third a double of the second),
    // one of 1234, a repeat record of 555, and 777 with the period "../x".
    void neueZielTabelle()
    {
        const Satz muster{{"AVNR", "123"},  {"NAME", "Muster, Max"}, {"JAHR", "2024SO"},
                          {"PNR", "00001"}, {"JAHR_G", "2025WI"},    {"PNR_G", "00001"}};
        Satz geschlossen = muster, offen = muster;
        geschlossen["ZU1"] = "T";
        offen.insert({{"PP_G", "80"}, {"P1_G", "neu"}, {"OK", "F"}});
        makePruefung(
            {geschlossen,
             offen,
             muster,
             {{"AVNR", "1234"}, {"NAME", "Muster, Max"}, {"JAHR", "2024SO"}, {"PNR", "00002"}},
             {{"AVNR", "555"},
              {"NAME", "Wieder, Willi"},
              {"JAHR", "2024SO"},
              {"PNR", "00005"},
              {"WH", "11"},
              {"VERSION", "VO2021"}},
             {{"AVNR", "777"}, {"NAME", "Pfad, Paul"}, {"JAHR", "../x"}, {"PNR", "00007"}}});
    }

    static std::vector<Satz> quellSaetze()
    {
        return {
            {{"AVNR", "123"},
             {"NAME", "Muster, Max"},
             {"BERUF", "1"},
             {"JAHR", "2024SO"},
             {"PNR", "00001"},
             {"JAHR_G", "2025WI"},
             {"PNR_G", "00001"},
             {"P1", "Pruefer A"},
             {"G1", "090080070"},
             {"GGW", "100"},
             {"PP100", "45,00"},
             {"PP", "13,50"},
             {"PP_G", "49,00"},
             {"P1_G", "alt"},
             {"OK", "T"}},
            {{"AVNR", "12"},
             {"NAME", "Kurz, Karl"},
             {"JAHR", "2024SO"},
             {"PNR", "00009"},
             {"PP", "30"}},
            {{"AVNR", "999"}, {"NAME", "Niemand, Nina"}, {"PP", "10"}},
            {{"AVNR", "1234"},
             {"NAME", "Muster, Max"},
             {"BERUF", "8"},
             {"JAHR", "2024SO"},
             {"PNR", "00002"},
             {"PP", "0"}},
            {{"AVNR", "555"},
             {"NAME", "Wieder, Willi"},
             {"BERUF", "9"},
             {"JAHR", "2024SO"},
             {"PNR", "00005"},
             {"WH", "11"},
             {"PP", "15,00"},
             {"PP100", "50,00"}},
            {{"AVNR", "777"}, {"NAME", "Pfad, Paul"}, {"JAHR", "../x"}, {"PNR", "00007"}},
            {{"AVNR", "888"}, {"NAME", "Weg, Walter"}, {"*", ""}},
        };
    }

    QByteArray erwartet(const QString& fixture) const
    {
        QByteArray b = importstest::readAll(QStringLiteral(EDK_FIXTURES "/imports/") + fixture);
        EXPECT_FALSE(b.isEmpty()) << fixture.toStdString();
        return b.replace("@DATEI@", edk::toAnsi(quelle));
    }
    QByteArray protokoll() const
    {
        return importstest::readAll(temp + QLatin1String(kPunkteProtokoll));
    }

    PunkteLaufErgebnis lauf(std::vector<uint32_t> saetze = {1, 2, 3, 4, 5, 6})
    {
        ui->dialogHandlers.push_back([](QDialog&) { return 0; }); // the protocol window
        return PUNKTEIMPORT_LAUF(
            context, nullptr, {quelle, teilText(QStringLiteral("AUS_2024SO_T1")), saetze}, gruppen);
    }
};

TEST_F(ImportsPunkte, ChoiceListsTheRowsAndEveryFailedChoiceLeavesNothingRunnable)
{
    // dBase III with its DBT memo, FoxPro whose memo is only a DBT, an unknown field, no part
    // marker, a table another program holds exclusively.
    const QString db3 = aus + QStringLiteral("DB3_T2.DBF");
    pyDbf(db3, QStringLiteral("db3"), {{{"AVNR", "4711"}, {"NAME", "Drei, Dora"}}});
    const QString fox = aus + QStringLiteral("FOX_T1.DBF");
    pyDbf(fox, QStringLiteral("fp"), {{{"AVNR", "4711"}}});
    QFile::rename(aus + QStringLiteral("FOX_T1.FPT"), aus + QStringLiteral("FOX_T1.DBT"));
    const QString fremd = aus + QStringLiteral("FREMD_T1.DBF");
    pyDbf(fremd, QStringLiteral("fp"), {{{"AVNR", "4711"}}}, QStringLiteral("XYZ C(5)"));
    const QString ohne = aus + QStringLiteral("AUS_2024SO.DBF");
    QFile::copy(quelle, ohne);
    QFile::copy(aus + QStringLiteral("AUS_2024SO_T1.FPT"), aus + QStringLiteral("AUS_2024SO.FPT"));
    const QString klein = aus + QStringLiteral("KLEIN_t1.DBF");
    QFile::copy(quelle, klein);
    QFile::copy(aus + QStringLiteral("AUS_2024SO_T1.FPT"), aus + QStringLiteral("KLEIN_t1.FPT"));
    const QString gehalten = aus + QStringLiteral("HALT_T1.DBF");
    QFile::copy(quelle, gehalten);
    QFile::copy(aus + QStringLiteral("AUS_2024SO_T1.FPT"), aus + QStringLiteral("HALT_T1.FPT"));
    std::unique_ptr<tables::Db> halter = context.engine().open(gehalten, tables::Share::Exclusive);
    ASSERT_TRUE(halter && halter->isOpen());

    struct Case {
        QString datei, caption, textTeil;
    };
    const Case faelle[] = {
        {fox, "gravierender Fehler", aus + "FOX_T1.FPT"},
        {fremd, "Hinweis", "entspricht nicht der Struktur der Stammdatei > PRUEFUNG"},
        {ohne, "Problem", "Dateiname muss _T1 oder _T2 enthalten."},
        {klein, "Problem", "Keine Datei zum Punkte-Import erkannt."},
        {gehalten, "", "Datei-Öffnungs-Fehler\r\n" + gehalten},
        {aus + "FEHLT_T1.DBF", "Fehler", "Datei-Öffnungs-Fehler !"},
    };
    for (const Case& c : faelle) {
        PunkteImport m{context};
        m.dateiWahl(nullptr, quelle);
        ASSERT_TRUE(m.okAktiv);
        ui->boxes.clear();
        m.dateiWahl(nullptr, c.datei);
        EXPECT_TRUE(ui->shown(c.caption, c.textTeil))
            << c.datei.toStdString() << " " << ui->log().join("#").toStdString();
        EXPECT_EQ(m.mle1, c.datei);
        EXPECT_TRUE(m.datei().isEmpty());
        EXPECT_TRUE(m.zeilen().empty());
        EXPECT_TRUE(m.markierteSaetze().empty());
        EXPECT_FALSE(m.okAktiv || m.rb1Aktiv || m.rb2Aktiv || m.listeAktiv);
        EXPECT_EQ(m.txt104, "");
    }

    // A wrong extension and a cancelled dialog leave the listed file as it was.
    PunkteImport m{context};
    m.dateiWahl(nullptr, quelle);
    m.dateiWahl(nullptr, aus + QStringLiteral("liste.txt"));
    EXPECT_TRUE(ui->shown("", "Falsche Datei " + aus + "liste.txt"));
    EXPECT_EQ(m.mle1, quelle);
    m.dateiWahl(nullptr, QString());
    EXPECT_EQ(m.mle1, "");
    EXPECT_EQ(m.datei(), quelle);
    EXPECT_TRUE(m.okAktiv);

    // A copy whose records are all deleted lists the single row "kein Eintrag".
    const QString leer = aus + QStringLiteral("LEER_T1.DBF");
    pyDbf(leer, QStringLiteral("fp"), {{{"AVNR", "4711"}, {"*", ""}}});
    m.dateiWahl(nullptr, leer);
    EXPECT_TRUE(m.keinEintrag);
    EXPECT_EQ(m.txt101, "1");
    EXPECT_EQ(m.txt102, "0");
    EXPECT_FALSE(m.okAktiv || m.listeAktiv || m.rb1Aktiv || m.rb2Aktiv);
    EXPECT_TRUE(m.datei().isEmpty());

    // The dBase III copy with a DBT memo is taken.
    m.dateiWahl(nullptr, db3);
    EXPECT_EQ(m.datei(), db3);
    EXPECT_EQ(m.txt104, "Punkte-Import aus Teil2 erkannt");
    EXPECT_EQ(m.zeilen().size(), 1u);
}

TEST_F(ImportsPunkte, RowsSortKeysAndMarks)
{
    PunkteImport m{context};
    m.dateiWahl(nullptr, quelle);
    EXPECT_EQ(m.txt104, "Punkte-Import aus Teil1 erkannt");
    EXPECT_EQ(m.txt103, "Einlese-Folge");
    EXPECT_EQ(m.txt101, "6"); // the deleted record is not listed
    EXPECT_EQ(m.txt102, "6");
    EXPECT_TRUE(m.rb1An && m.rb1Aktiv && !m.rb2An && m.rb2Aktiv && m.okAktiv);
    const PunkteZeile& z5 = m.zeilen()[4];
    EXPECT_EQ(z5.e[1], "555");
    EXPECT_EQ(z5.e[6], "1"); // repetition
    EXPECT_EQ(z5.e[7], "1"); // repeated part
    EXPECT_EQ(z5.e[8], "unbekannt");
    EXPECT_EQ(m.zeilen()[0].e[8], testsupport::context().runTables().BERUFSLISTE[0]);
    EXPECT_EQ(m.zeilen()[3].e[8], testsupport::context().runTables().BERUFSLISTE[7]);
    EXPECT_EQ(m.zeilen()[0].e[2], "2024SO");

    EXPECT_FALSE(m.spaltenKlick(7)); // WH: no sort
    EXPECT_EQ(m.txt103, "Einlese-Folge");
    EXPECT_TRUE(m.spaltenKlick(2));
    EXPECT_EQ(m.txt103, "Ausb.Vertrags-Nr.");
    QStringList avnr;
    for (const PunkteZeile& z : m.zeilen())
        avnr << z.e[1];
    EXPECT_EQ(avnr, (QStringList{"12", "123", "1234", "555", "777", "999"}));
    EXPECT_EQ(m.markierteSaetze().size(), 6u); // a sort keeps the marks, as the count says
    EXPECT_EQ(m.txt102, "6");

    EXPECT_TRUE(m.klick({false, true, false, false, false, true}));
    EXPECT_EQ(m.markierteSaetze(), (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(!m.rb1An && m.rb2An && m.okAktiv);
    EXPECT_TRUE(m.klick(std::vector<bool>(6, true)));
    EXPECT_TRUE(m.rb1An && !m.rb2Aktiv);
    EXPECT_FALSE(m.klick(std::vector<bool>(6, false)));
    EXPECT_FALSE(m.okAktiv);
    m.rb1();
    EXPECT_EQ(m.markierteSaetze().size(), 6u);
    EXPECT_TRUE(m.okAktiv);
    EXPECT_EQ(teilText("A_T1_T2"), "Punkte-Import aus Teil1Teil2 erkannt");
}

TEST_F(ImportsPunkte, RunTakesOverTeil1PointsAndTheCandidatesTables)
{
    const PunkteLaufErgebnis r = lauf();
    EXPECT_EQ(protokoll(), erwartet("Prot_Ausl_IMP_neu.txt"));
    EXPECT_EQ(r.geaendert, 2);
    EXPECT_EQ(ui->dialogs.size(), 1u); // the protocol window
    EXPECT_EQ(geoeffnet, QStringList{temp + "Prot_Ausl_IMP.txt"});

    const QJsonArray recs = dbfread(dp + QStringLiteral("PRUEFUNG.DBF"));
    ASSERT_EQ(recs.size(), 6);
    auto f = [&](int i, const char* k) { return recs[i].toObject().value(k).toString(); };
    EXPECT_EQ(f(0, "PP"), ""); // closed for Teil 1
    EXPECT_EQ(f(1, "PP"), "13,50");
    EXPECT_EQ(f(1, "PP100"), "45,00");
    EXPECT_EQ(f(1, "P1"), "Pruefer A");
    EXPECT_EQ(f(1, "G1"), "090080070");
    EXPECT_EQ(f(1, "GGW"), "100");
    EXPECT_EQ(f(1, "PP_G"), "80"); // Teil 2 of a Teil-1 copy is left alone
    EXPECT_EQ(f(1, "P1_G"), "neu");
    EXPECT_EQ(f(1, "OK"), "F");
    EXPECT_EQ(f(2, "PP"), ""); // the second matching record gets nothing
    EXPECT_EQ(f(4, "PP"), "15,00");

    // Tables written with the former separator come in under the current name.
    for (const QString& n :
         {"24SO1GP1_1_MusterMax" + D + "123.TAB", "24SO1GP1_1_MusterMax" + D + "1234.TAB",
          "24SO1GP1_1_WiederWilli" + D + "555.TAB"})
        EXPECT_EQ(importstest::readAll(ziel + tables::currentTaskTableName(n)),
                  importstest::readAll(tabellen + n));
    EXPECT_FALSE(QFileInfo::exists(ziel + "24SO1GP1_1_LEER.TAB"));
    EXPECT_FALSE(QFileInfo::exists(ziel + "24SO1GP2_1_MusterMax" + D + "123.TAB"));
    EXPECT_EQ(QDir(ziel).entryList(QDir::Files).size(), 3);
    // The period "../x" led nowhere outside the data path.
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/x"));
    EXPECT_FALSE(QFileInfo::exists(dp + "../x"));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"DATEN", "Sicherung", "temp"}));
}

TEST_F(ImportsPunkte, SecondRunAsksOnceAndTheAnswerHoldsForTheRun)
{
    lauf();
    EXPECT_FALSE(ui->shown("Achtung")); // nothing existed: no question
    // A changed target table is kept with No and replaced with Yes.
    // The target holds the table under the former name: it counts as there, and a copy over it
    // takes the current name and removes the former one.
    const QString n123 = "24SO1GP1_1_MusterMax" + D + "123.TAB";
    const QString neu123 = tables::currentTaskTableName(n123);
    QFile::remove(ziel + neu123);
    importstest::writeAll(ziel + n123, "T;neuer\r\n");
    ui->boxes.clear();
    ui->replies.push_back(ui::Reply::No);
    lauf();
    EXPECT_EQ(protokoll(), erwartet("Prot_Ausl_IMP_wiederholt.txt"));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Achtung");
    EXPECT_EQ(ui->boxes[0].text,
              "Die Prüflingstabelle\r\n" + n123 +
                  "\r\nist bereits auf dem Zielpfad vorhanden!\r\n"
                  "Sie haben die Wahl, alle vorhandenen Tabellen zu überschreiben (JA),\r\n"
                  "oder den Tabellen-Kopiervorgang mit (NEIN) abzubrechen.\r\n\r\n"
                  "Soll jede vorhandene Tabelle überschrieben werden ?");
    EXPECT_EQ(importstest::readAll(ziel + n123), "T;neuer\r\n");

    ui->boxes.clear();
    ui->replies.push_back(ui::Reply::Yes);
    const PunkteLaufErgebnis r = lauf();
    EXPECT_EQ(ui->boxes.size(), 1u); // asked once for three existing tables
    EXPECT_EQ(r.tabellenT1, 3);
    EXPECT_EQ(importstest::readAll(ziel + neu123), importstest::readAll(tabellen + n123));
    EXPECT_FALSE(QFileInfo::exists(ziel + n123));
    EXPECT_TRUE(QDir(ziel).entryList({"*.kopie"}, QDir::Files).isEmpty());
}

// A copy over a table under the former name whose bytes cannot be brought to the disk leaves
// the former file in place and says so: it may still be the only whole copy.
TEST_F(ImportsPunkte, AFormerNameStaysWhenTheCopyCannotReachTheDisk)
{
    lauf();
    const QString n123 = "24SO1GP1_1_MusterMax" + D + "123.TAB";
    const QString neu123 = tables::currentTaskTableName(n123);
    QFile::remove(ziel + neu123);
    importstest::writeAll(ziel + n123, "T;neuer\r\n");
    ui->replies.push_back(ui::Reply::Yes);
    xbase::setFaultHook([](std::string_view s) { return s.substr(0, 14) == "tasktable.sync"; });
    const PunkteLaufErgebnis r = lauf();
    xbase::setFaultHook({});
    EXPECT_EQ(importstest::readAll(ziel + neu123), importstest::readAll(tabellen + n123));
    EXPECT_EQ(importstest::readAll(ziel + n123), "T;neuer\r\n");
    EXPECT_TRUE(r.protokoll.contains("Die Tabelle " + n123 +
                                     " mit dem früheren Namen konnte nicht entfernt werden."))
        << r.protokoll.toStdString();
}

// The copies over the task tables under the rules a disk follows (disk_power_cut.h), cut by a
// power cut before any write that reached the folder, keeping any part of what no sync had
// brought there: every candidate's table stands whole at least once (the old one, under either
// form of its name, or the new one), no table is a half, and once the import said it was done
// every table is the new one under its current name. A repeat of the import then leaves every
// table new, under its current name alone.
TEST_F(ImportsPunkte, ACutAnywhereInTheTableCopiesLeavesEveryTableWholeAndARepeatPutsItRight)
{
    lauf();
    const QString n123 = "24SO1GP1_1_MusterMax" + D + "123.TAB";
    const QString neu123 = tables::currentTaskTableName(n123);
    std::map<QString, QByteArray> neu, alt;
    for (const QString& n : QDir(ziel).entryList({"*.TAB"}, QDir::Files)) {
        neu[n] = importstest::readAll(ziel + n);
        alt[n] = "T;alt " + n.toUtf8() + "\r\n";
        importstest::writeAll(ziel + n, alt[n]);
    }
    ASSERT_TRUE(neu.count(neu123));
    ASSERT_GE(neu.size(), 2u);
    // The candidate's table under the former name.
    ASSERT_TRUE(QFile::rename(ziel + neu123, ziel + n123));
    const auto former = [&](const QString& n) { return n == neu123 ? n123 : QString(); };

    disk_power_cut::DiskLog log;
    log.record(ziel.chopped(1).toStdString(), 512, [&] {
        ui->replies.push_back(ui::Reply::Yes);
        lauf();
        log.done();
    });
    ASSERT_EQ(importstest::readAll(ziel + neu123), neu[neu123]);
    const disk_power_cut::Sweep sweep =
        disk_power_cut::sweepCuts(log, [&](const disk_power_cut::State& cut) -> std::string {
            const bool done = log.reportedDone(0, cut);
            for (const auto& [n, bytes] : neu) {
                const QString f = former(n);
                const bool da = QFileInfo::exists(ziel + n);
                const QByteArray jetzt = da ? importstest::readAll(ziel + n) : QByteArray();
                if (da && jetzt != bytes && jetzt != alt[n])
                    return (n + " is neither the old nor the whole new table").toStdString();
                if (!da && (f.isEmpty() || importstest::readAll(ziel + f) != alt[n]))
                    return (n + " is lost").toStdString();
                if (done && (jetzt != bytes || (!f.isEmpty() && QFileInfo::exists(ziel + f))))
                    return (n + " is not the new table alone after the import said it was done")
                        .toStdString();
            }
            ui->boxes.clear();
            ui->replies.clear();
            ui->replies.push_back(ui::Reply::Yes);
            lauf();
            for (const auto& [n, bytes] : neu)
                if (importstest::readAll(ziel + n) != bytes ||
                    (!former(n).isEmpty() && QFileInfo::exists(ziel + former(n))))
                    return (n + " is not the new table alone after a repeat").toStdString();
            return {};
        });
    std::printf("[ points import table copies ] power cuts %d (and %d the same), wrong %d\n",
                sweep.states, sweep.same, sweep.wrong);
    EXPECT_GT(sweep.states, 1);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
}

TEST_F(ImportsPunkte, RecordLockedByAnotherProcessIsReportedAndNotCounted)
{
    // A second process holds the record lock of record 2 at the offset the FoxPro drivers use.
    const QString script = QStringLiteral("import sys, fcntl, struct\n"
                                          "f = open(sys.argv[1], 'rb+')\n"
                                          "h = f.read(12)\n"
                                          "hl, rl = struct.unpack('<HH', h[8:12])\n"
                                          "fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, "
                                          "0x40000000 + hl + (int(sys.argv[2]) - 1) * rl, 0)\n"
                                          "print('locked', flush=True)\n"
                                          "sys.stdin.read()\n");
    QProcess halter;
    halter.start(testsupport::systemPython(),
                 {QStringLiteral("-c"), script, dp + QStringLiteral("PRUEFUNG.DBF"), "2"});
    ASSERT_TRUE(halter.waitForReadyRead(10000));
    ASSERT_TRUE(halter.readAll().startsWith("locked"));
    ui->replies.push_back(ui::Reply::No);
    const PunkteLaufErgebnis r = lauf({1});
    halter.closeWriteChannel();
    halter.waitForFinished(10000);
    EXPECT_TRUE(
        ui->shown("Satz-Verriegelung", "Der Satz konnte zur Speicherung nicht verriegelt werden"));
    EXPECT_EQ(r.geaendert, 0);
    EXPECT_EQ(r.eintraegeT1, 0);
    EXPECT_TRUE(r.protokoll.contains(
        "AVNummer 123 ** Muster, Max gefunden, keine Punkte an die Zieldatei übergeben."
        "(T1 Satz gesperrt, nicht übernommen)(T2 nicht übernommen, Datei für Teil1)\r\n"));
    EXPECT_EQ(dbfread(dp + QStringLiteral("PRUEFUNG.DBF"))[1].toObject().value("PP").toString(),
              "");
}

TEST_F(ImportsPunkte, TeilFlagsChooseTheTargetAndTheFieldsTakenOver)
{
    const Satz teil2{{"AVNR", "123"},       {"NAME", "Muster, Max"}, {"JAHR", "2024SO"},
                     {"PNR", "00001"},      {"JAHR_G", "2025WI"},    {"PNR_G", "00001"},
                     {"PP", "27,00"},       {"PP_G", "52,50"},       {"GGW_G", "200"},
                     {"G1_G", "060065070"}, {"P1_G", "Pruefer B"},   {"OK", "T"}};
    struct Case {
        QString datei; // the part markers decide the flags
        int ziel;      // record that receives the points (0-based)
        // What it holds afterwards; the flag is what the parts decide (their areas hold no
        // results), not the file's "T".
        QString pp, ppG, ok;
        QString note;
    };
    const Case cases[] = {
        // Teil 2 only: ZU1 does not count, so the first record is the target; Teil 1 is left.
        {"DB3_T2.DBF", 0, "", "52,50", "F",
         "gefunden, (T1 nicht übernommen, Datei für Teil2)T2-Eintrag [52,50] Punkte an die "
         "Zieldatei übergeben."},
        // Teil 1 and 2: the record closed for Teil 1 is passed over.
        {"BEIDE_T1_T2.DBF", 1, "27,00", "52,50", "F",
         "gefunden, T1-Eintrag [27,00] T2-Eintrag [52,50] Punkte an die Zieldatei übergeben."},
    };
    for (const Case& c : cases) {
        neueZielTabelle();
        const QString datei = aus + c.datei;
        pyDbf(datei, QStringLiteral("db3"), {teil2});
        ui->dialogHandlers.push_back([](QDialog&) { return 0; });
        const PunkteLaufEingabe in{datei, teilText(edk::DELEXPRESSION(c.datei)), {1}};
        const PunkteLaufErgebnis r = PUNKTEIMPORT_LAUF(context, nullptr, in, gruppen);
        EXPECT_TRUE(r.protokoll.contains("AVNummer 123 ** Muster, Max " + c.note))
            << r.protokoll.toStdString();
        const QJsonArray recs = dbfread(dp + QStringLiteral("PRUEFUNG.DBF"));
        for (int i = 0; i < 3; ++i) {
            const QJsonObject o = recs[i].toObject();
            const bool ziel = i == c.ziel;
            EXPECT_EQ(o.value("PP").toString(), ziel ? c.pp : "") << i;
            EXPECT_EQ(o.value("PP_G").toString(), ziel ? c.ppG : i == 1 ? "80" : "") << i;
            EXPECT_EQ(o.value("G1_G").toString(), ziel ? "060065070" : "") << i;
            if (ziel) {
                EXPECT_EQ(o.value("OK").toString(), c.ok);
            }
        }
    }
}

// The pass flag is decided from the record as the imported points leave it, both ways, whatever
// flag the file holds.
TEST_F(ImportsPunkte, ThePassFlagFollowsTheImportedPartsNotTheFile)
{
    const Satz kopf{{"AVNR", "123"},       {"NAME", "Muster, Max"}, {"JAHR", "2024SO"},
                    {"PNR", "00001"},      {"JAHR_G", "2025WI"},    {"PNR_G", "00001"},
                    {"PP", "20"},          {"G1_G", "070070070"},   {"G2_G", "070070070"},
                    {"G3_G", "070070070"}, {"G4_G", "070070070"}};
    Satz bestanden = kopf;
    testsupport::alsBestandenGespeichert(bestanden);
    Satz durchgefallen = kopf;
    durchgefallen.insert({{"PP_G", "30"}, {"G1_G", "060065070"}, {"OK", "F"}});
    Satz bestandenFalsch = bestanden, durchgefallenWahr = durchgefallen;
    bestandenFalsch["OK"] = "F";
    durchgefallenWahr["OK"] = "T";
    const struct {
        const char* name;
        Satz ziel, datei;
        const char* ok;
    } faelle[] = {
        {"pass taken away", bestanden, durchgefallenWahr, "F"},
        {"pass given", durchgefallen, bestandenFalsch, "T"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        makePruefung({f.ziel});
        const QString datei = aus + QStringLiteral("DB3_T2.DBF");
        pyDbf(datei, QStringLiteral("db3"), {f.datei});
        ui->dialogHandlers.push_back([](QDialog&) { return 0; });
        const PunkteLaufEingabe in{datei, teilText(edk::DELEXPRESSION("DB3_T2.DBF")), {1}};
        const PunkteLaufErgebnis r = PUNKTEIMPORT_LAUF(context, nullptr, in, gruppen);
        EXPECT_EQ(r.eintraegeT2, 1) << r.protokoll.toStdString();
        const QJsonObject o = dbfread(dp + QStringLiteral("PRUEFUNG.DBF"))[0].toObject();
        EXPECT_EQ(o.value("PP_G").toString(), f.datei.at("PP_G"));
        EXPECT_EQ(o.value("OK").toString(), QLatin1String(f.ok));
    }
}

TEST_F(ImportsPunkte, RunEndsEarlyOrWithoutTarget)
{
    // No memo file: the box, nothing opened, no protocol.
    QFile::rename(aus + "AUS_2024SO_T1.FPT", aus + "AUS_2024SO_T1.BAK");
    PUNKTEIMPORT_LAUF(context, nullptr, {quelle, "Punkte-Import aus Teil1 erkannt", {1}}, gruppen);
    EXPECT_TRUE(ui->shown("Fehler", "Zur Import-Datei AUS_2024SO_T1.DBF fehlt die gleichnamige "
                                    "MEMO-Datei mit der Erweiterung (.DBT oder .FTP), Abbruch !"));
    EXPECT_FALSE(QFileInfo::exists(temp + kPunkteProtokoll));
    QFile::rename(aus + "AUS_2024SO_T1.BAK", aus + "AUS_2024SO_T1.FPT");

    // The candidate table is missing: the protocol holds head, summary and hint.
    QFile::rename(dp + "PRUEFUNG.DBF", dp + "PRUEFUNG.BAK");
    const PunkteLaufErgebnis r = lauf({1});
    EXPECT_TRUE(ui->shown("Tabelle fehlt", "ist nicht vorhanden !"));
    EXPECT_TRUE(r.geschrieben);
    EXPECT_EQ(protokoll(), erwartet("Prot_Ausl_IMP_ohne_Ziel.txt"));

    // The protocol cannot be written (a folder holds its name): the box says so.
    QFile::remove(temp + kPunkteProtokoll);
    QDir().mkpath(temp + kPunkteProtokoll);
    ui->boxes.clear();
    geoeffnet.clear();
    const PunkteLaufErgebnis ohne = lauf({1});
    EXPECT_FALSE(ohne.geschrieben);
    // One box for the one fact: the write's own, naming the protocol and why (the missing
    // table has its own).
    QStringList fehler;
    for (const ui::ShownBox& b : ui->boxes)
        if (b.caption != "Tabelle fehlt")
            fehler << b.caption + '|' + b.text;
    ASSERT_EQ(fehler.size(), 1) << ui->log().join('\n').toStdString();
    EXPECT_TRUE(fehler[0].startsWith("Fehler|")) << fehler[0].toStdString();
    EXPECT_TRUE(fehler[0].contains(temp + kPunkteProtokoll)) << fehler[0].toStdString();
    EXPECT_TRUE(geoeffnet.isEmpty());
}

TEST_F(ImportsPunkte, RowWithValuesTheCaptureRefusesIsNamedAndNothingOfItTaken)
{
    // Row 1 holds a percentage above 100, a part result above the part weight of 30 and an
    // examiner entry of 150; row 2 values a board could hold.
    Satz falsch = quellSaetze()[0];
    falsch["PP100"] = "105,00";
    falsch["PP"] = "31,50";
    falsch["G1"] = QStringLiteral("090150080").leftJustified(100);
    Satz gut = quellSaetze()[4];
    const QString datei = aus + QStringLiteral("WERTE_T1.DBF");
    pyDbf(datei, QStringLiteral("fp"), {falsch, gut});
    const QString von = aus + QStringLiteral("2024SO_WERTE_T1/Tabellen/1_EnGeb/");
    const QString n123 = "24SO1GP1_1_MusterMax" + D + "123.TAB";
    importstest::writeAll(von + n123, "T;falsch\r\n");
    ui->dialogHandlers.push_back([](QDialog&) { return 0; });
    const PunkteLaufErgebnis r = PUNKTEIMPORT_LAUF(
        context, nullptr, {datei, "Punkte-Import aus Teil1 erkannt", {1, 2}}, gruppen);

    EXPECT_EQ(r.abgelehnt, 1);
    EXPECT_EQ(r.geaendert, 1);
    EXPECT_TRUE(r.protokoll.contains(
        "Satz 1, AVNummer 123 ** Muster, Max: Feld PP100 Wert >105,00<, Feld PP Wert >31,50<, "
        "Feld G1 Prüferwert 2 Wert >150< unzulässig, keine Daten an die Zieldatei übergeben.\r\n"))
        << r.protokoll.toStdString();
    EXPECT_TRUE(r.protokoll.contains(
        "Es wurden 1 Datensätze mit unzulässigen Werten nicht übernommen.\r\n"));
    EXPECT_TRUE(r.protokoll.contains("Davon wurden 1 Ziel-Datensätze bearbeitet.\r\n"));
    EXPECT_EQ(protokoll(), edk::toAnsi(r.protokoll));
    const QJsonArray recs = dbfread(dp + QStringLiteral("PRUEFUNG.DBF"));
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(recs[i].toObject().value("PP").toString(), "") << i;
        EXPECT_EQ(recs[i].toObject().value("G1").toString(), "") << i;
    }
    EXPECT_EQ(recs[4].toObject().value("PP").toString(), "15,00");
    EXPECT_FALSE(QFileInfo::exists(ziel + n123));

    // A Teil-2 file: the Teil-2 credit above its weight of 70 and an examiner entry of 101.
    neueZielTabelle();
    const QString datei2 = aus + QStringLiteral("WERTE_T2.DBF");
    Satz teil2 = quellSaetze()[0];
    teil2["PP_G"] = "70,50";
    teil2["G2_G"] = QStringLiteral("101").leftJustified(100);
    pyDbf(datei2, QStringLiteral("fp"), {teil2});
    ui->dialogHandlers.push_back([](QDialog&) { return 0; });
    const PunkteLaufErgebnis r2 = PUNKTEIMPORT_LAUF(
        context, nullptr, {datei2, "Punkte-Import aus Teil2 erkannt", {1}}, gruppen);
    EXPECT_EQ(r2.abgelehnt, 1);
    EXPECT_TRUE(r2.protokoll.contains("Feld PP_G Wert >70,50<, Feld G2_G Prüferwert 1 Wert >101<"))
        << r2.protokoll.toStdString();
    EXPECT_EQ(dbfread(dp + QStringLiteral("PRUEFUNG.DBF"))[0].toObject().value("PP_G").toString(),
              "");
}

// An examiner entry counts as the capture's points field takes it: up to three digits of at most
// 100, in every column of every row. Letters read as their leading digits would pass a test of the
// leading number alone.
TEST_F(ImportsPunkte, ExaminerEntryWithLettersRefusesTheRowInEveryColumn)
{
    const auto satz = [](const char* avnr, const char* name, const char* pnr,
                         std::map<QString, QString> gruppen) {
        Satz s{{"AVNR", avnr}, {"NAME", name},  {"JAHR", "2026WI"}, {"PNR", pnr},
               {"PP", "21"},   {"PP100", "70"}, {"GGW", "  70,00"}};
        for (const auto& [feld, wert] : gruppen)
            s[feld] = wert;
        return s;
    };
    const std::vector<Satz> quelle = {
        satz("4711_1", "Muster, Max", "01", {{"G2", "8a0 6x 58"}}),
        satz("4712_1", "Dritte, Dora", "02", {{"G1", "090080070"}, {"G3", "090080 7x"}}),
        satz("4713_1", "Gut, Gerd", "03", {{"G1", "100100100"}, {"G4", "005010"}}),
    };
    std::vector<Satz> ziel;
    for (const Satz& q : quelle)
        ziel.push_back({{"AVNR", q.at("AVNR")},
                        {"NAME", q.at("NAME")},
                        {"JAHR", "2026WI"},
                        {"PNR", q.at("PNR")}});
    makePruefung(ziel);
    const QString datei = aus + QStringLiteral("AUS_2026WI_T1.DBF");
    pyDbf(datei, QStringLiteral("fp"), quelle);
    ui->dialogHandlers.push_back([](QDialog&) { return 0; });
    const PunkteLaufErgebnis r = PUNKTEIMPORT_LAUF(
        context, nullptr, {datei, teilText(QStringLiteral("AUS_2026WI_T1")), {1, 2, 3}}, gruppen);

    EXPECT_EQ(r.abgelehnt, 2);
    EXPECT_EQ(r.geaendert, 1);
    for (const char* zeile :
         {"Satz 1, AVNummer 4711_1 ** Muster, Max: Feld G2 Prüferwert 1 Wert >8a0<, Feld G2 "
          "Prüferwert 2 Wert >6x< unzulässig, keine Daten an die Zieldatei übergeben.\r\n",
          "Satz 2, AVNummer 4712_1 ** Dritte, Dora: Feld G3 Prüferwert 3 Wert >7x< unzulässig, "
          "keine Daten an die Zieldatei übergeben.\r\n",
          "AVNummer 4713_1 ** Gut, Gerd gefunden, T1-Eintrag [21] (T2 nicht übernommen, Datei für "
          "Teil1) Punkte an die Zieldatei übergeben.\r\n",
          "Es wurden 2 Datensätze mit unzulässigen Werten nicht übernommen.\r\n"})
        EXPECT_TRUE(r.protokoll.contains(QString::fromUtf8(zeile))) << zeile;
    EXPECT_FALSE(r.protokoll.contains("T1-Eintrag [21] (T2 nicht übernommen, Datei für Teil1)P"));

    const QJsonArray recs = dbfread(dp + QStringLiteral("PRUEFUNG.DBF"));
    ASSERT_EQ(recs.size(), 3);
    for (int i : {0, 1})
        for (const char* feld : {"G1", "G2", "G3", "PP", "PP100", "GGW"})
            EXPECT_EQ(recs[i].toObject().value(feld).toString(), "") << i << feld;
    EXPECT_EQ(recs[2].toObject().value("G1").toString(), "100100100");
    EXPECT_EQ(recs[2].toObject().value("G4").toString(), "005010");
    EXPECT_EQ(recs[2].toObject().value("PP").toString(), "21");
}

TEST_F(ImportsPunkte, WiderSourceFieldIsRefusedWhole)
{
    const QString breit = aus + QStringLiteral("BREIT_T1.DBF");
    Satz s = quellSaetze()[0];
    // Examiner entries the capture takes, and a character past the candidate table's 100 in a
    // G1 one and a half times as wide.
    s["G1"] = QStringLiteral("090080070").leftJustified(119) + QLatin1Char('x');
    pyDbf(breit, QStringLiteral("fp"), {s}, {}, {{"G1", 150}});
    ui->dialogHandlers.push_back([](QDialog&) { return 0; });
    const PunkteLaufErgebnis r = PUNKTEIMPORT_LAUF(
        context, nullptr, {breit, "Punkte-Import aus Teil1 erkannt", {1}}, gruppen);
    EXPECT_EQ(r.geaendert, 0);
    EXPECT_TRUE(
        r.protokoll.contains("(T1 Feld G1: Wert mit 120 Zeichen, das Feld fasst 100 >090080070"))
        << r.protokoll.toStdString();
    const QJsonObject rec = dbfread(dp + QStringLiteral("PRUEFUNG.DBF"))[1].toObject();
    EXPECT_EQ(rec.value("PP").toString(), "");
    EXPECT_EQ(rec.value("P1").toString(), "");
}

// The run takes the records that were listed and checked: a copy written over the listed one is
// refused whole and named, and no points are taken. A copy without a code-page mark (as DOS tools
// leave it) whose examiner name fits ANSI and OEM equally ("Weiß" is "Weiá" in ANSI) holds that
// row back with both readings named. Copies written by Python's dbf module.
TEST_F(ImportsPunkte, TheRunTakesWhatWasListedAndWeighsAnUnmarkedCopy)
{
    PunkteImport m(context);
    m.dateiWahl(nullptr, quelle);
    ASSERT_EQ(m.zeilen().size(), 6u);
    std::vector<Satz> saetze = quellSaetze();
    saetze[0]["PP"] = "99,00";
    pyDbf(quelle, QStringLiteral("fp"), saetze);
    const PunkteLaufErgebnis r = PUNKTEIMPORT_LAUF(
        context, nullptr,
        {m.datei(), m.teil(), m.markierteSaetze(), m.zeichensatz(), m.markierteStaende()}, gruppen);
    EXPECT_TRUE(ui->shown("Fehler", "Die Datei " + quelle +
                                        " wurde geändert, seit ihre Datensätze aufgelistet wurden "
                                        "(Satz >1< ist nicht mehr der aufgelistete)"))
        << ui->log().join('\n').toStdString();
    EXPECT_EQ(r.geaendert, 0);
    EXPECT_EQ(dbfread(dp + QStringLiteral("PRUEFUNG.DBF"))[1].toObject().value("PP").toString(),
              "");

    // An unmarked OEM copy: its mark cleared after the writer set it.
    saetze = quellSaetze();
    saetze[0]["P1"] = "Weiß";
    pyDbf(quelle, QStringLiteral("fp"), saetze); // OEM (CP850), then unmarked
    {
        QFile kopf(quelle);
        ASSERT_TRUE(kopf.open(QIODevice::ReadWrite) && kopf.seek(29) &&
                    kopf.write(QByteArray(1, '\0')) == 1);
    }
    ui->boxes.clear();
    m.dateiWahl(nullptr, quelle);
    ASSERT_EQ(m.zeilen().size(), 6u);
    ui->dialogHandlers.push_back([](QDialog&) { return 0; }); // the protocol window
    const PunkteLaufErgebnis w = PUNKTEIMPORT_LAUF(
        context, nullptr,
        {m.datei(), m.teil(), m.markierteSaetze(), m.zeichensatz(), m.markierteStaende()}, gruppen);
    EXPECT_TRUE(w.protokoll.contains(
        "Feld P1: Der Text passt zu den Zeichensätzen ANSI (CP1252) und OEM (CP850) gleich gut "
        "und die Datei nennt ihren Zeichensatz nicht: als ANSI (CP1252) gelesen >Weiá<, als OEM "
        "(CP850) gelesen >Weiß<"))
        << w.protokoll.toStdString();
    EXPECT_NE(dbfread(dp + QStringLiteral("PRUEFUNG.DBF"))[1].toObject().value("P1").toString(),
              QStringLiteral("Weiá"));
}

} // namespace
