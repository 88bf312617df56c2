// The CSV import run driving the real preview: required links, what the preview keeps, new
// records, existing candidates, repeat rows and the protocol. Its writes and the engine's
// failures are in csv_lauf_writes_test.cpp.
#include "csv_lauf_fixture.h"

using namespace edk::imports;
using namespace importstest;
using namespace csvlauftest;

namespace
{

TEST_F(ImportsCsvLauf, MissingLinksStopBeforeThePreview)
{
    struct Fall {
        QStringList kopf;
        bool teil2, automatisch;
        const char* text;
    } faelle[] = {
        {{"AVNR", "X", "STRASSE", "PLZ", "Y"},
         false,
         true,
         "Das Datenbankfeld NAME wurde nicht verknüpft !\r\nOhne Name, Vorname ist keine Übernahme "
         "möglich."},
        {{"AVNR", "NAME", "STRASSE", "PLZ", "ORT"},
         true,
         false,
         "Das Datenbankfeld Prüfnummer PRN_G (für Teil 2) wurde nicht verknüpft\r\noder die "
         "automatische Prüfnummern-Übernahme nicht eingeschaltet !\r\nOhne Prüfnummer ist keine "
         "Übernahme möglich."},
    };
    makePruefung({});
    for (const Fall& f : faelle) {
        lesen(f.kopf, {{"1", "2", "3", "4", "5"}});
        m.teil2 = f.teil2;
        m.automatisch = f.automatisch;
        const CsvLaufErgebnis r = lauf();
        EXPECT_FALSE(r.gestartet);
        EXPECT_EQ(ui->log(), QStringList{"Fehler !|" + QString::fromUtf8(f.text)});
        EXPECT_TRUE(ui->dialogs.empty());
        EXPECT_FALSE(m.gesperrt);
    }
    EXPECT_TRUE(protokolle().isEmpty());
}

// Periods the rest of the program cannot use are refused before the preview, with the reason:
// a Teil-1 period not chosen, a Teil-2 period that does not lie after the Teil-1 period, and a
// period without its weighting table that the records need now: the imported part's, the Teil-1
// period of a Teil-2 import, and a Teil-2 period that has passed. A Teil-2 period still to come is
// laid down by a later start.
TEST_F(ImportsCsvLauf, PeriodsTheProgramCannotUseAreRefusedBeforeThePreview)
{
    QDir(dp + "2021SO").removeRecursively();
    const QString ohne = "Ohne gültigen Prüfzeitraum ist keine Übernahme möglich.";
    const auto ordner = [&](int teil, const QString& periode) {
        return "Für den Prüfzeitraum Teil " + QString::number(teil) + " (" + periode +
               ") gibt es im Datenpfad keinen Zeitraum-Ordner mit Wichtungstabelle " + dp +
               periode + "/" + periode.right(4) +
               "_WICHTUNG.DBF !\r\nLegen Sie den Zeitraum in der Gruppen-Konfiguration an oder "
               "wählen Sie einen anderen Zeitraum.\r\n" +
               ohne;
    };
    struct Fall {
        Zeitraeume z;
        bool teil2;
        QString text; // empty: imported
    };
    const Fall faelle[] = {
        // Teil 2 with its Teil-1 period not chosen yet.
        {{0, false, 2024, false},
         true,
         "Der Prüfzeitraum Teil 1 ist nicht gewählt !\r\n" + teil1WaehlenHinweis() + "\r\n" + ohne},
        {{2026, true, 2026, false},
         false,
         "Der Prüfzeitraum Teil 2 (2026SO) liegt nicht nach dem Prüfzeitraum Teil 1 (2026WI) "
         "!\r\nTeil 2 der Prüfung folgt auf Teil 1.\r\n" +
             ohne},
        {{2026, true, 2026, true},
         true,
         "Der Prüfzeitraum Teil 2 (2026WI) liegt nicht nach dem Prüfzeitraum Teil 1 (2026WI) "
         "!\r\nTeil 2 der Prüfung folgt auf Teil 1.\r\n" +
             ohne},
        {{2031, false, 2032, true}, false, ordner(1, "2031SO")},
        {{2029, true, 2031, false}, true, ordner(2, "2031SO")},
        {{2020, false, 2021, false}, false, ordner(2, "2021SO")}, // passed, not laid down
        {{2019, true, 2021, false}, true, ordner(1, "2019WI")},
        // The Teil-1 period of a Teil-2 import is written into the new records: without its
        // weighting every load of them would fail.
        {{2019, true, 2024, false}, true, ordner(1, "2019WI")},
        {{2020, true, 2021, false}, true, ordner(2, "2021SO")},
        {{2022, true, 2024, false}, true, {}},
        {{2026, true, 2031, false}, false, {}}, // Teil 2 still to come
    };
    makePruefung({});
    int avnr = 5000;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.z.periode1().toStdString() + " " + f.z.periode2().toStdString());
        const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
        lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"},
              {{QString::number(++avnr), "Neu", "Weg", "12345", "Ort"}});
        m.teil2 = f.teil2;
        m.zeitraeume = f.z;
        if (f.text.isEmpty()) {
            vorschau({0});
            EXPECT_TRUE(lauf().gestartet) << ui->log().join("\n").toStdString();
            const QJsonObject neu = dbfread(dp + "PRUEFUNG.DBF").last().toObject();
            EXPECT_EQ(neu["JAHR"].toString(), f.z.periode1());
            EXPECT_EQ(neu["JAHR_G"].toString(), f.z.periode2());
            continue;
        }
        const CsvLaufErgebnis r = lauf();
        EXPECT_FALSE(r.gestartet);
        EXPECT_EQ(ui->log(), QStringList{"Fehler !|" + f.text});
        EXPECT_TRUE(ui->dialogs.empty());
        EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
        EXPECT_TRUE(protokolle().isEmpty());
        EXPECT_FALSE(m.gesperrt);
    }
}

TEST_F(ImportsCsvLauf, CancelledPreviewWritesNothing)
{
    makePruefung({{{"AVNR", "1"}, {"NAME", "Alt"}}});
    const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"}, {{"2", "Neu", "Weg", "12345", "Ort"}});
    vorschau({}, 0, true);
    EXPECT_FALSE(lauf().gestartet);
    EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
    EXPECT_TRUE(protokolle().isEmpty());
    EXPECT_FALSE(m.gesperrt);
}

// Four rows; the preview sorts by name and keeps three of them, the second of which is stored
// already: the new ones are appended in list order with the new-record rules.
TEST_F(ImportsCsvLauf, ImportsTheKeptRowsInListOrder)
{
    makePruefung({{{"AVNR", "200"},
                   {"NAME", "Berg"},
                   {"PERSNR", "C200_000"},
                   {"ORT", "Altort"},
                   {"TINDEX", "20200101_101010_000001_00"}}});
    lesen({"AVNR", "NAME", "VORNAME", "STRASSE", "PLZ", "ORT", "GEBDATUM", "PP100", "PERSNR"},
          {{"400", "Dorn", "Dora", "Weg 4", "44444", "D-Stadt", "2004-04-04T08:00", "80,00", "X"},
           {"100", "Adler", "Anna", "Weg 1", "11111", "A-Stadt", "01.01.89", "", ""},
           {"200", "Berg", "Bert", "Weg 2", "22222", "B-Stadt", "", "", ""},
           {"300", "Cramer", "Carl", "Weg 3", "33333", "C-Stadt", "03032003", "", ""}});
    m.sle1 = "5";
    m.sle5 = "3";
    m.zusatz = " Notiz ";
    m.namenFuegen = true;
    vorschau({0, 1, 3}, 2);               // sorted: Adler, Berg, Cramer, Dorn
    ui->replies.push_back(ui::Reply::No); // Berg's changed name and town are not taken over
    const CsvLaufErgebnis r = lauf();
    EXPECT_TRUE(r.gestartet);
    EXPECT_EQ(r.bearbeitet, 3);
    EXPECT_EQ(r.zugefuegt, 2);

    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 3);
    const QJsonObject adler = recs[1].toObject(), dorn = recs[2].toObject();
    EXPECT_EQ(adler["AVNR"].toString(), "100");
    EXPECT_EQ(adler["NAME"].toString(), "Adler, Anna");
    EXPECT_EQ(adler["PNR"].toString(), "005");
    EXPECT_EQ(adler["PERSNR"].toString(), "C100_000");
    EXPECT_EQ(adler["GEBDATUM"].toString(),
              "1989-01-01"); // a two-digit birth year lies in the past
    EXPECT_EQ(adler["JAHR"].toString(), "2024SO");
    EXPECT_EQ(adler["JAHR_G"].toString(), "2025WI");
    EXPECT_EQ(adler["ZUSATZ"].toString(), "Notiz");
    EXPECT_EQ(adler["BERUF"].toString(), "1");
    EXPECT_EQ(adler["VERSION"].toString(), "VO2021");
    EXPECT_EQ(adler["DATUM"].toString(), "2024-05-02");
    EXPECT_EQ(adler["TINDEX"].toString(), "20240502_101530_000001_00");
    EXPECT_EQ(adler["PP"].toString(), "");
    EXPECT_EQ(dorn["AVNR"].toString(), "400");
    EXPECT_EQ(dorn["PNR"].toString(), "007");
    EXPECT_EQ(dorn["PERSNR"].toString(), "C400_000"); // a linked PERSNR is replaced
    EXPECT_EQ(dorn["GEBDATUM"].toString(), "2004-04-04");
    EXPECT_EQ(dorn["PP100"].toString(), "80,00");
    EXPECT_EQ(dorn["PP"].toString(), "24,00");
    EXPECT_EQ(dorn["TINDEX"].toString(), "20240502_101530_000003_00");
    // The stored candidate got what it lacked, and no exam number.
    const QJsonObject berg = recs[0].toObject();
    EXPECT_EQ(berg["STRASSE"].toString(), "Weg 2");
    EXPECT_EQ(berg["NAME"].toString(), "Berg");
    EXPECT_EQ(berg["PNR"].toString(), "");

    EXPECT_EQ(m.cdatei, temp + "Prot_CSV_IMP_20240502_101530_T1.txt");
    const QStringList erwartet = {
        "Protokoll zum CSV-Import",
        "02.05.2024 Zeit:10:15:30",
        "Importierte Datei: " + aus + "Liste_T1.csv",
        "",
        "Prüfzeitraum Teil1:2024SO",
        "Prüfzeitraum Teil2:2025WI",
        "4 Prüflinge einlesebereit.",
        "",
        "Datensatz 1 - 100 Adler, Anna wurde zu Teil 1 übernommen.",
        // The fields the question named, apart and without the stored blanks.
        "Datensatz 2 Ein Datensatz mit der AVNR 200 (Berg) ist bereits vorhanden. Feld NAME > "
        "Berg, Bert ist ungleich > Berg; Feld ORT > B-Stadt ist ungleich > Altort",
        "Datensatz 3 - 400 Dorn, Dora wurde zu Teil 1 übernommen.",
        "",
        "Einlesevorgang beendet. Es wurden 2 von 3 Datensätze eingelesen.",
        "Die Prüflingsdatenbank enthält jetzt 3 Datensätze.",
        "Prüfen Sie die Plausibilität (Methode unter Menü 'Datenbanken') der eingelesenen "
        "Datensätze!",
        "",
    };
    EXPECT_EQ(protokoll(), erwartet);
    // The question names each changed field on a line of its own.
    EXPECT_TRUE(ui->shown("Anfrage", "\r\n\r\nFeld NAME > Berg, Bert ist ungleich > Berg\r\n"
                                     "Feld ORT > B-Stadt ist ungleich > Altort\r\n\r\n"));
    // The box counts what was done: Berg's record got the street it lacked.
    EXPECT_TRUE(ui->shown("FERTIG !", "Es wurden 2 von 3 Datensätzen eingelesen, 1 vorhandene "
                                      "ergänzt oder geändert. Siehe Protokoll."))
        << ui->log().join("\n").toStdString();
    // No working index is left behind.
    EXPECT_TRUE(QDir(temp).entryList({"INPERSNR*"}).isEmpty());
    EXPECT_FALSE(QFile::exists(dp + "INPERSNR.CDX"));
    EXPECT_FALSE(m.gesperrt);
}

// Automatic exam numbers never repeat a number that a record of the same period holds, nor one
// the run has written; other periods and deleted records do not count.
// A Teil-1 weight of 0 in the settings derives no Teil-1 points from the percentage: the row's
// PP100 is stored, PP stays empty instead of a share of a weight that is not set.
TEST_F(ImportsCsvLauf, NoTeil1WeightDerivesNoPoints)
{
    context.settings().WichtungT1 = 0;
    makePruefung({});
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT", "PP100"},
          {{"400", "Dorn", "Weg 4", "44444", "D-Stadt", "80,00"}});
    vorschau({0});
    const CsvLaufErgebnis r = lauf();
    EXPECT_EQ(r.zugefuegt, 1) << ui->log().join("\n").toStdString();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 1);
    EXPECT_EQ(recs[0].toObject()["PP100"].toString(), "80,00");
    EXPECT_EQ(recs[0].toObject()["PP"].toString(), "");
}

TEST_F(ImportsCsvLauf, AutomaticNumbersSkipNumbersTaken)
{
    struct Fall {
        const char* was;
        std::vector<Satz> gespeichert;
        QStringList eigene; // the rows' own exam numbers
        QStringList erwartet;
    } faelle[] = {
        {"01 and 02 taken",
         {{{"AVNR", "A"}, {"JAHR", "2024SO"}, {"PNR", "01"}},
          {{"AVNR", "B"}, {"JAHR", "2024SO"}, {"PNR", "2"}}},
         {"", "", ""},
         {"03", "04", "05"}},
        {"02 taken",
         {{{"AVNR", "B"}, {"JAHR", "2024SO"}, {"PNR", "02"}}},
         {"", "", ""},
         {"01", "03", "04"}},
        {"another period",
         {{{"AVNR", "A"}, {"JAHR", "2023SO"}, {"PNR", "01"}},
          {{"AVNR", "B"}, {"JAHR", "2023SO"}, {"PNR", "02"}}},
         {"", "", ""},
         {"01", "02", "03"}},
        {"deleted record",
         {{{"AVNR", "A"}, {"JAHR", "2024SO"}, {"PNR", "01"}, {"*", "1"}}},
         {"", "", ""},
         {"01", "02", "03"}},
        {"a row's own number", {}, {"02", "", ""}, {"02", "03", "04"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        makePruefung(f.gespeichert);
        lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT", "PNR"},
              {{"100", "Adler", "Weg 1", "11111", "A-Stadt", f.eigene[0]},
               {"200", "Berg", "Weg 2", "22222", "B-Stadt", f.eigene[1]},
               {"300", "Cramer", "Weg 3", "33333", "C-Stadt", f.eigene[2]}});
        m.sle1 = "1";
        m.sle5 = "2";
        vorschau({0, 1, 2});
        const CsvLaufErgebnis r = lauf();
        EXPECT_EQ(r.zugefuegt, 3);
        QStringList nummern;
        for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
            if (v.toObject()["AVNR"].toString().size() == 3)
                nummern << v.toObject()["PNR"].toString();
        EXPECT_EQ(nummern, f.erwartet);
        for (const QString& p : protokolle())
            QFile::remove(temp + p);
    }
}

TEST_F(ImportsCsvLauf, ChainPrefixes)
{
    const struct {
        const char* persnr;
        const char* text;
        bool praefix;
    } faelle[] = {
        {"C099_000", "C099_", true},   {" D0000000012_001 ", "D0000000012_", true},
        {"X1_2", "X1_2", false},       {"Z099_000", "Z099_000", false},
        {"C099000", "C099000", false}, {"", "", false},
    };
    for (const auto& f : faelle) {
        const Kette k = kettenPraefix(QString::fromLatin1(f.persnr));
        EXPECT_EQ(k.text, f.text) << f.persnr;
        EXPECT_EQ(k.praefix, f.praefix) << f.persnr;
    }
}

// Comparing a row with the stored candidate: a stored text that begins with the row's text (its
// own case) is unchanged, empty row values never count, empty stored values are filled at once,
// changes only after Yes.
TEST_F(ImportsCsvLauf, ExistingCandidateIsComparedAndUpdated)
{
    struct Fall {
        const char* gespeichert; // NAME
        const char* zeile;
        ui::Reply antwort;
        const char* name;    // NAME afterwards
        const char* ausgang; // protocol text after "ist bereits vorhanden. "
    } faelle[] = {
        {"Meyer  ", "  Meyer", ui::Reply::Yes, "Meyer",
         "Keine Übernahme. STRASSE (Weg 9)  ergänzt."},
        {"Meyer-Lued", "Meyer", ui::Reply::Yes, "Meyer-Lued",
         "Keine Übernahme. STRASSE (Weg 9)  ergänzt."},
        {"Größ, Änne", "Größ", ui::Reply::Yes, "Größ, Änne",
         "Keine Übernahme. STRASSE (Weg 9)  ergänzt."},
        {"Größ, Änne", "größ", ui::Reply::Yes, "größ",
         "Übernahme geänderter Wert. STRASSE (Weg 9)  ergänzt."},
        {"Meyer", "Meyer-Lued", ui::Reply::Yes, "Meyer-Lued",
         "Übernahme geänderter Wert. STRASSE (Weg 9)  ergänzt."},
        {"Meyer", "", ui::Reply::Yes, "Meyer", "Keine Übernahme. STRASSE (Weg 9)  ergänzt."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.gespeichert);
        makePruefung({{{"AVNR", "5"}, {"NAME", f.gespeichert}, {"PERSNR", "C5_000"}}});
        lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"}, {{"5", f.zeile, "Weg 9", "", ""}});
        vorschau({0});
        ui->replies.push_back(f.antwort);
        lauf();
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0].toObject()["NAME"].toString(), f.name);
        EXPECT_EQ(recs[0].toObject()["STRASSE"].toString(), "Weg 9");
        EXPECT_EQ(protokoll()[8], "Datensatz 1 Ein Datensatz mit der AVNR 5 (" + QString(f.name) +
                                      ") ist bereits vorhanden. " + QString::fromUtf8(f.ausgang));
    }
}

// A candidate's records gathered by AVNR and by the chain of personal numbers: the one of the
// latest Teil 2 period is updated, the list is shown and noted.
TEST_F(ImportsCsvLauf, ChainOfRecordsChoosesTheLatestPeriod)
{
    makePruefung({{{"AVNR", "100"}, {"PERSNR", "C099_000"}, {"JAHR_G", "2023SO"}, {"NAME", "Alt"}},
                  {{"AVNR", "777"}, {"PERSNR", "C099_001"}, {"JAHR_G", "2024WI"}, {"NAME", "Neu"}},
                  {{"AVNR", "888"}, {"PERSNR", "C0990_000"}, {"JAHR_G", "2025SO"}},
                  {{"AVNR", "200"}, {"PERSNR", "KEIN"}, {"JAHR_G", "2022SO"}},
                  {{"AVNR", "201"}, {"PERSNR", "KEINER"}, {"JAHR_G", "2023SO"}}});
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"},
          {{"100", "", "Kettenweg", "", ""}, {"200", "", "Einzelweg", "", ""}});
    vorschau({0, 1});
    ui->replies.push_back(ui::Reply::No); // the chained record keeps its own AVNR
    lauf();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    EXPECT_EQ(recs[0].toObject()["STRASSE"].toString(), "");
    EXPECT_EQ(recs[1].toObject()["STRASSE"].toString(), "Kettenweg");
    EXPECT_EQ(recs[2].toObject()["STRASSE"].toString(), "");
    EXPECT_EQ(recs[3].toObject()["STRASSE"].toString(), "Einzelweg"); // KEINER is not its chain
    EXPECT_TRUE(ui->shown("1", "C099_000;100;2023SO;1;\r\nC099_001;777;2024WI;2;\r\n"));
    EXPECT_FALSE(ui->shown("2"));
    const QStringList p = protokoll();
    EXPECT_EQ(p.mid(8, 4),
              (QStringList{"HINWEIS - Datensatz 1 > Prüfling >Alt< es sind 2 Einträge gespeichert.",
                           "1 Personal-Nummer >C099_000< AV-Nummer >100<",
                           "2 Personal-Nummer >C099_001< AV-Nummer >777<", ""}));
    EXPECT_TRUE(p[12].startsWith("Datensatz 1 Ein Datensatz mit der AVNR 777 (Neu)"))
        << p.join("|").toStdString();
}

// Teil 2: only WH 21 is a repeat code; a found repeater is queued for the repeat window, a
// missing one is refused with its own line.
TEST_F(ImportsCsvLauf, RepeatRowsGoToTheRepeatWindow)
{
    makePruefung({{{"AVNR", "1"}, {"PERSNR", "C1_000"}, {"PNR_G", "042"}, {"NAME", "Eins"}},
                  {{"AVNR", "2"}, {"PERSNR", "C2_000"}, {"NAME", "Zwei"}}});
    const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT", "WH"},
          {{"1", "Eins", "", "", "", "21"}, {"9", "Neun", "", "", "", "21"}}, "Liste_T2.csv");
    std::vector<QStringList> aufrufe;
    edk::candidatestest::FakeCandidateServices wiederholung;
    wiederholung.answer = [&](const edk::candidatestest::RepeatDialogCall& c) {
        aufrufe.push_back({c.recno, c.examNumber, c.reference, QString::number(c.mode)});
        return 1;
    };
    dienste = &wiederholung;
    vorschau({0, 1});
    const CsvLaufErgebnis r = lauf();
    EXPECT_EQ(aufrufe, (std::vector<QStringList>{{"1", "042", "C1_000", "2"}}));
    EXPECT_EQ(r.wiederholer, 1);
    EXPECT_EQ(r.zugefuegt, 0);
    const QStringList p = protokoll();
    EXPECT_EQ(p[8], "Datensatz 1 Ein Datensatz mit der AVNR 1 (Eins) hat ein "
                    "Wiederholer-Kennzeichen(21). Die Wiederholung muss manuell angelegt werden.");
    EXPECT_EQ(p[9], "Datensatz 2 (Neun) hat ein Wiederholer-Kennzeichen(21). Der vorherige "
                    "Datensatz ist nicht vorhanden. Die Daten konnten nicht übernommen werden !");
    EXPECT_TRUE(p.contains("Dialog zu Wiederholer-Datensatz von Prüfling 1 aufgerufen."));
    EXPECT_TRUE(p.contains("Daten von 1 Wiederholern importiert."));
    EXPECT_TRUE(ui->shown("FERTIG !",
                          "1 Wiederholer-Datensätze gelesen,\r\n1 Prüflings-Datensätze zugefügt"));
    EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF").size(), vorher.size());

    for (const auto& [wh, code] :
         {std::pair{"21", "21"}, {"2", ""}, {"41", ""}, {"00", ""}, {"13", "13"}}) {
        EXPECT_EQ(wiederholerKennung(QString(wh), true), code) << wh;
        EXPECT_EQ(wiederholerKennung(QString(wh), false), "") << wh;
    }
}

// After the repeaters, the candidate window that opened the import is reloaded in the imported
// part, but only while the main window holds it.
TEST_F(ImportsCsvLauf, AfterTheRepeatersTheOpenCandidateWindowIsReloaded)
{
    edk::shell::STANDARDSHELLWINDOW hauptfenster(testsupport::context());
    QWidget kandidaten(&hauptfenster);
    kandidaten.setObjectName(QStringLiteral("Such_wnd"));
    fenster.setParent(&kandidaten);
    edk::candidatestest::FakeCandidateServices kandidatenDienste;
    dienste = &kandidatenDienste;
    makePruefung({{{"AVNR", "1"}, {"PERSNR", "C1_000"}, {"PNR_G", "042"}, {"NAME", "Eins"}}});
    for (const bool offen : {false, true}) {
        SCOPED_TRACE(offen);
        if (offen)
            hauptfenster.REGISTERCHILD(&kandidaten);
        kandidatenDienste.reloadedLists.clear();
        lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT", "WH"}, {{"1", "Eins", "", "", "", "21"}},
              "Liste_T2.csv");
        vorschau({0});
        lauf();
        EXPECT_EQ(kandidatenDienste.calls.size(), offen ? 2u : 1u);
        using Neuladen = std::vector<std::pair<QWidget*, bool>>;
        const Neuladen erwartet = offen ? Neuladen{{&kandidaten, true}} : Neuladen{};
        EXPECT_EQ(kandidatenDienste.reloadedLists, erwartet);
    }
    fenster.setParent(nullptr);
}

// Failures injected through the engine leave no blank or half-filled record and are noted.

} // namespace

// A row whose exam number is taken in its period stays out, named with the holder: a stored
// candidate, or an earlier row of the file ("7" is "07"); the stored candidate a row updates
// keeps its own number, and another period does not count.
TEST_F(ImportsCsvLauf, RowsWithAnExamNumberTakenInTheirPeriodAreHeldBack)
{
    makePruefung({{{"AVNR", "900"},
                   {"NAME", "Alt"},
                   {"JAHR", "2024SO"},
                   {"PNR", "01"},
                   {"PERSNR", "C900_000"}},
                  {{"AVNR", "901"}, {"NAME", "Frueher"}, {"JAHR", "2023SO"}, {"PNR", "08"}}});
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT", "PNR"},
          {{"100", "Adler", "Weg 1", "11111", "A-Stadt", "1"},
           {"200", "Berg", "Weg 2", "22222", "B-Stadt", "07"},
           {"300", "Cramer", "Weg 3", "33333", "C-Stadt", "7"},
           {"900", "Alt", "Weg 9", "99999", "Z-Stadt", "01"},
           {"400", "Dorn", "Weg 4", "44444", "D-Stadt", "08"}});
    m.automatisch = false;
    vorschau({0, 1, 2, 3, 4});
    const CsvLaufErgebnis r = lauf();
    EXPECT_EQ(r.zugefuegt, 2) << ui->log().join("\n").toStdString();
    EXPECT_EQ(r.doppelteNummern, 2);
    QStringList namen;
    for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
        namen << v.toObject()["NAME"].toString() + "/" + v.toObject()["PNR"].toString();
    EXPECT_EQ(namen, (QStringList{"Alt/01", "Frueher/08", "Berg/07", "Dorn/08"}));
    const QStringList p = protokoll();
    EXPECT_TRUE(p.contains("Datensatz 1 (Adler) nicht übernommen: Prüfnummer Teil 1 >1< ist im "
                           "Zeitraum 2024SO schon vergeben an Satz 1 (Alt)."))
        << p.join("\n").toStdString();
    EXPECT_TRUE(p.contains("Datensatz 3 (Cramer) nicht übernommen: Prüfnummer Teil 1 >7< ist im "
                           "Zeitraum 2024SO schon vergeben an Satz 3 (Berg)."))
        << p.join("\n").toStdString();
    // The closing box names both rows held back and where the protocol lies.
    EXPECT_TRUE(
        ui->shown("FERTIG !", "\r\n\r\n2 Datensätze wurden nicht übernommen:\r\n- Datensatz 1 "
                              "(Adler): Prüfnummer im Zeitraum schon vergeben\r\n- Datensatz 3 "
                              "(Cramer): Prüfnummer im Zeitraum schon vergeben\r\nDas Protokoll "
                              "nennt alle mit ihrem Grund:\r\n" +
                                  m.cdatei))
        << ui->log().join("\n").toStdString();
}
