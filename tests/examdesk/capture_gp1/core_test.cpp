// The Teil-1 capture window's model on a real data path: search and load, the save with its
// packed fields read back by dbfread, repeaters' pass flag, examiner adoption, the unsaved-input
// rules and the period choice.
#include "examdesk/capture_gp1/core_fixture.h"
#include "support/slot_reopening_ui.h"

TEST_F(CoreTest, SetupLocksTheMenuAndShowsThePeriod)
{
    candidates({candidate("1", "Abel")});
    open();
    EXPECT_EQ(calls, QStringList({"anmelden 1", "menue 0"}));
    EXPECT_EQ(w->z().text("FENSTERTITEL"),
              "Gesellenprüfung-Teil1-Erfassungsfenster Fachrichtung: Beruf Eins");
    EXPECT_EQ(w->ZEITRAUM(), "SOMMER 2024");
    EXPECT_EQ(w->z().text("CHK2"), "SOMMER [W]");
    EXPECT_EQ(w->z().text("TXT26"), "1");
    EXPECT_EQ(w->z().text("TXT52"), "30");
    EXPECT_EQ(w->z().text("TXT102"), "Planung");
    EXPECT_FALSE(w->z().aktiv("CBEX1"));
    EXPECT_EQ(w->jahrMin(), 2020);
    EXPECT_EQ(w->jahrMax(), 2034);
    EXPECT_EQ(w->FENSTER(), "GP1");
    EXPECT_TRUE(w->PSHCANCEL());
    EXPECT_EQ(calls.mid(2), QStringList({"anmelden 0", "menue 1", "schliessen"}));
}

TEST_F(CoreTest, SearchByNumberNameAndList)
{
    candidates({candidate("120", "Abel"), candidate("7", "Mayer"), candidate("7", "Mayerhofer"),
                candidate("07", "Zander"), candidate("8", "Mayr", "2023WI")});
    open();
    struct Case {
        const char* field;
        const char* text;
        int loaded;      // record number, 0 = none
        const char* box; // caption|text part of the box shown, "" = none
        int listed;      // rows offered in the list
    } cases[] = {
        {"SLE2", "120", 1, "", 0},
        {"SLE2", "12", 0,
         "Suche|Editierbaren Datensatz mit Suchbegriff >2024SO12< im Zeitraum "
         "2024SO nicht gefunden !",
         0},
        {"SLE2", "9", 0, "Suche|Datensatz mit Suchbegriff >2024SO9< nicht gefunden !", 0},
        {"SLE2", "7", 3, "", 2}, // same number twice: Esc picks the last row
        {"SLE1", "abe", 1, "", 0},
        {"SLE1", "mayr", 0, "Suche|Editierbaren Datensatz mit Suchbegriff >MAYR<", 0},
        {"SLE1", "MAYER", 3, "", 2},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        listed.clear();
        w->PSHCLEAR();
        w->EDITCHANGE(c.field, c.text);
        w->taste_Enter();
        EXPECT_EQ(w->SATZNUMMER(), c.loaded) << c.text;
        EXPECT_EQ(listed.size(), c.listed) << c.text;
        if (*c.box) {
            const QStringList parts = QString::fromUtf8(c.box).split('|');
            EXPECT_TRUE(ui->shown(parts[0], parts[1]))
                << c.text << ui->log().join("\n").toStdString();
            EXPECT_EQ(w->z().text("SLE1") + w->z().text("SLE2"), "");
        } else {
            EXPECT_TRUE(ui->boxes.empty()) << c.text << ui->log().join("\n").toStdString();
            EXPECT_EQ(w->z().text("TXT300"), "Daten: Erfassen/Drucken");
            EXPECT_TRUE(w->z().aktiv("PSHDRUCK"));
            EXPECT_TRUE(w->z().aktiv("CBEX1"));
        }
    }
}

TEST_F(CoreTest, SaveWritesThePackedFieldsAndReloads)
{
    examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
               {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
               {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    Fields c = candidate("1", "Abel");
    c["ANFORD"] = " 5";
    c["OK"] = "T";
    candidates({c});
    open();
    byNumber("1");
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_FALSE(w->z().aktiv("PSHSAVE"));
    typeAll("90");
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_EQ(w->z().text("TXT7"), "27");
    ASSERT_TRUE(w->PSHSAVE());
    EXPECT_EQ(calls.last(), "Speichern|Geänderte Daten wurden gespeichert !");
    EXPECT_FALSE(w->eingabe().pending());
    EXPECT_TRUE(context().mainWindow().dataSaved());
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString(); // all examiners known

    const QJsonObject r = record(1);
    const QString rows3 = QStringLiteral(" 90 90 90").repeated(3);
    const QString g1 = rows3 + QString(36, ' ') + "FF 20,0  54,0000  60,0000 2" + QString(10, ' ');
    EXPECT_EQ(r["G1"].toString(), g1);
    EXPECT_EQ(r["G5"].toString().left(9), " 90 90 90");
    EXPECT_EQ(r["G5"].toString().mid(63), "FF 10,0  27,0000  30,0000 2" + QString(10, ' '));
    EXPECT_EQ(r["GGW"].toString(), QStringLiteral("  90,00").repeated(15));
    EXPECT_EQ(r["ANFORD"].toString(), "35331    "); // the stored 5 stays
    EXPECT_EQ(r["PP100"].toString(), "90,000 ");
    EXPECT_EQ(r["PP"].toString(), "27    ");
    EXPECT_EQ(r["G5_G"].toString(), QString(65, ' ') + " 30  27,002" + QString(24, ' '));
    EXPECT_EQ(r["P1"].toString(), QStringLiteral("Lehrer").leftJustified(20));
    EXPECT_EQ(r["OK"].toString(), "F"); // without a Teil-2 result the flag stored goes
    // a second reader sees the same texts
    const QStringList fields = {"G1", "G5", "GGW", "ANFORD", "PP100", "PP", "G5_G", "P1", "OK"};
    const QJsonObject other = dbfRecord("PRUEFUNG", 1, fields);
    for (const QString& f : fields) {
        QString mine = r[f].toString();
        while (mine.endsWith(' '))
            mine.chop(1);
        EXPECT_EQ(other[f].toString(), mine) << f.toStdString();
    }
    // reloaded from the table: what is stored is shown, nothing to save
    EXPECT_EQ(w->SATZNUMMER(), 1);
    EXPECT_EQ(w->seite(1).z().text("SLE1"), " 90"); // as stored, leading blank kept
    EXPECT_FALSE(w->z().aktiv("PSHSAVE"));
}

// The stored weighted sums do not depend on whether zeros are shown: a zero sum is stored blank
// either way (as the Teil-2 capture stores its zero sums).
TEST_F(CoreTest, StoredSumsDoNotDependOnTheZeroDisplay)
{
    candidates({candidate("1", "Abel"), candidate("2", "Bach")});
    open();
    for (const char* pnr : {"1", "2"}) {
        context().settings().DisplayNull = QLatin1String(pnr) == QLatin1String("2");
        byNumber(pnr);
        typeAll("0");
        ASSERT_TRUE(w->PSHSAVE()) << pnr;
    }
    EXPECT_EQ(record(1)["GGW"].toString(), QString(105, ' '));
    EXPECT_EQ(record(2)["GGW"].toString(), record(1)["GGW"].toString());
}

TEST_F(CoreTest, RepeatersPassFlagUsesTheStoredTeil2)
{
    // Teil 2 stored: Kundenauftrag 150 of 150 (grade 1), areas 2-4 full marks, PP_G 21; the
    // candidate is exempt from WiSo, so Teil 1's credit counts divided by 0.9
    auto area = [](const char* pts, const char* max, const char* grade) {
        return QString(71, ' ') + QString::fromLatin1(pts).rightJustified(8) + " " +
               QString::fromLatin1(max).rightJustified(8) + " " + grade + QString(10, ' ');
    };
    Fields base = candidate("1", "Abel");
    base["WH"] = "11";
    base["G1_G"] = area("150,0000", "150,0000", "1");
    base["G2_G"] = area("36,0000", "36,0000", "1");
    base["G3_G"] = area("36,0000", "36,0000", "1");
    base["G4_G"] = "F" + area("0,0000", "30,0000", "x").mid(1);
    base["PP_G"] = "21"; // passes only with Teil 1 counted as 27 / 0.9 = 30
    base["OK"] = "F";
    Fields empty = candidate("2", "Bebel");
    empty["WH"] = "11";
    empty["OK"] = "T";
    Fields first = candidate("3", "Cebel");
    first["WH"] = "01";
    first["OK"] = "T";
    // A first attempt passed in both parts whose group 5 is then typed 0/0/0.
    Fields passed = candidate("4", "Debel");
    passed["OK"] = "T";
    passed["PP"] = "27";
    Fields kept = candidate("5", "Ebel");
    kept["OK"] = "T";
    kept["PP"] = "27";
    // A first attempt whose Teil 2 is stored and whose pass went with a Teil 1 saved without a
    // result: Teil 1 typed again with its result.
    Fields regained = base;
    regained["PNR"] = "6";
    regained["NAME"] = "Fiebel";
    regained["AVNR"] = "AV-6";
    regained["WH"] = "";
    regained["OK"] = "F";
    // A first attempt passed with its stored Teil 2, whose Teil 1 is then typed lower: 30 % of
    // 30 is 9, counted 10 beside the 21 of Teil 2.
    Fields taken = regained;
    taken["PNR"] = "7";
    taken["NAME"] = "Gebel";
    taken["AVNR"] = "AV-7";
    taken["OK"] = "T";
    candidates({base, empty, first, passed, kept, regained, taken});
    open();
    // Every save decides the flag from the parts as it leaves them, both ways: Teil 1 without a
    // result, or no Teil 2 stored beside it, leaves no pass stored, for a first attempt as for a
    // repeater; Teil 1 typed so that the total passes or fails beside a stored Teil 2 gives or
    // takes the pass.
    struct Case {
        const char* pnr;
        const char* points;
        const char* group5; // typed into group 5 instead, when set
        const char* ok;
    } cases[] = {{"1", "90", nullptr, "T"}, {"2", "", nullptr, "F"},   {"3", "", nullptr, "F"},
                 {"4", "90", "0", "F"},     {"5", "90", nullptr, "F"}, {"6", "90", nullptr, "T"},
                 {"7", "30", nullptr, "F"}};
    for (const Case& c : cases) {
        byNumber(c.pnr);
        typeAll(c.points);
        if (c.group5)
            typeAll(c.group5, 5);
        w->eingabe().mark();
        ASSERT_TRUE(w->PSHSAVE()) << c.pnr;
        EXPECT_EQ(record(QString(c.pnr).toInt())["OK"].toString(), c.ok) << c.pnr;
        w->PSHCLEAR();
    }
}

// While the question about an examiner the table does not know waits, another window opens and
// closes the tables' shared slots: the adoption goes on with its own examiner table.
TEST_F(CoreTest, AdoptionKeepsItsTableWhileAnotherWindowReopensTheSlots)
{
    examiners({{{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    candidates({candidate("1", "Abel")});
    open();
    byNumber("1");
    w->EDITCHANGE("CBEX1", "Lehrer");
    w->z().setText("CBEX2", "Meier");
    bool gespeichert = false;
    {
        testsupport::SlotReopeningUi andere(QStringLiteral("Anfrage"), ui.get());
        andere.replies = {ui::Reply::Yes, ui::Reply::Yes};
        gespeichert = w->PSHSAVE();
        EXPECT_EQ(andere.reopened, 2) << andere.log().join("\n").toStdString();
    }
    EXPECT_TRUE(gespeichert);
    const QJsonArray pr = dbfread("PRUEFER");
    ASSERT_EQ(pr.size(), 3);
    EXPECT_EQ(pr[1].toObject()["PRNAME"].toString().trimmed(), "Lehrer");
    EXPECT_EQ(pr[2].toObject()["PRNAME"].toString().trimmed(), "Meier");
    EXPECT_EQ(pr[2].toObject()["GRUPPE"].toString(), "2");
}

TEST_F(CoreTest, AdoptionComparesExactlyAndWritesUnderTheFileLock)
{
    examiners(
        {{{"PRNAME", "MEIERHOFER"}, {"GRUPPE", "2"}}, {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    candidates({candidate("1", "Abel")});
    open();
    byNumber("1");
    w->EDITCHANGE("CBEX1", "Lehrer");
    w->z().setText("CBEX2", "Meier");
    w->z().setText("CBEX3", "geselle");
    ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
    ASSERT_TRUE(w->PSHSAVE());
    QStringList asked;
    for (const ui::ShownBox& b : ui->boxes)
        if (b.caption == "Anfrage")
            asked << b.text.section("\r\n", 1, 1);
    EXPECT_EQ(asked, QStringList({"LEHRER", "MEIER"})); // "geselle" is known, "MEIER" is not
    const QJsonArray pr = dbfread("PRUEFER");
    ASSERT_EQ(pr.size(), 4);
    EXPECT_EQ(pr[2].toObject()["PRNAME"].toString().trimmed(), "Lehrer"); // as typed
    EXPECT_EQ(pr[2].toObject()["GRUPPE"].toString(), "1");
    EXPECT_EQ(pr[3].toObject()["PRNAME"].toString().trimmed(), "Meier");
    EXPECT_EQ(pr[3].toObject()["GRUPPE"].toString(), "2");
    EXPECT_TRUE(w->z().liste("CBEX1").contains("Lehrer")); // lists read again

    // the examiner index knows the new names (read by Perl's XBase::Index)
    QString out;
    ASSERT_EQ(testsupport::runProgram("perl",
                                      {EDK_SOURCE_DIR "/tests/platform/xbase/scripts/index_dump.pl",
                                       dp + "INPRNAME.CDX", "C", "INPRNAME"},
                                      &out),
              0)
        << out.toStdString();
    const QStringList keys = out.split('\n', Qt::SkipEmptyParts);
    QStringList trimmedKeys;
    for (const QString& k : keys)
        if (!k.startsWith('#'))
            trimmedKeys << k.section('\t', 0, 0).trimmed();
    EXPECT_EQ(trimmedKeys, QStringList({"GESELLE", "LEHRER", "MEIER", "MEIERHOFER"}));
}

TEST_F(CoreTest, LockHeldElsewhereKeepsTheInput)
{
    candidates({candidate("1", "Abel")});
    open();
    byNumber("1");
    typeAll("80");
    std::unique_ptr<tables::Db> other =
        context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    ASSERT_TRUE(other && other->goTo(1) && other->lockRecord());
    ui->replies = {ui::Reply::No}; // give up after ten tries
    EXPECT_FALSE(w->PSHSAVE());
    EXPECT_TRUE(ui->shown("Satz-Verriegelung"));
    // Told as the candidate window tells it: who holds the record, and that nothing was stored.
    EXPECT_TRUE(ui->shown("Problem", "Der Datensatz ist an einem anderen Arbeitsplatz gesperrt.\r\n"
                                     "Die Daten wurden NICHT gespeichert."))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_FALSE(context().mainWindow().dataSaved()); // nothing was saved
    EXPECT_EQ(w->seite(1).z().text("SLE1"), "80");
    EXPECT_EQ(record(1)["G1"].toString().trimmed(), "");
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(w->PSHSAVE());
    EXPECT_EQ(record(1)["G1"].toString().left(3), " 80");
}

TEST_F(CoreTest, ASaveElsewhereSinceTheLoadIsNotOverwritten)
{
    candidates({candidate("1", "Abel")});
    open();
    std::unique_ptr<ErfassungGP1> a = std::move(w);
    open();
    ErfassungGP1& b = *w;
    a->EDITCHANGE("SLE2", "1");
    a->taste_Enter();
    byNumber("1");
    ASSERT_EQ(a->SATZNUMMER(), 1);
    ASSERT_EQ(b.SATZNUMMER(), 1);
    // A saves group 1; B, loaded before that save, types group 2 and saves
    typeAll("90", 1, a.get());
    ASSERT_TRUE(a->PSHSAVE());
    const QJsonObject savedByA = record(1);
    const QString g1 = savedByA["G1"].toString();
    ASSERT_TRUE(g1.startsWith(" 90 90 90"));
    ui->boxes.clear();
    calls.clear();
    typeAll("50", 2, &b);
    EXPECT_FALSE(b.PSHSAVE());
    EXPECT_TRUE(ui->shown("Problem", "Der Datensatz wurde inzwischen an einem anderen "
                                     "Arbeitsplatz geändert"))
        << ui->log().join("\n").toStdString();
    EXPECT_FALSE(calls.contains("Speichern|Geänderte Daten wurden gespeichert !"));
    // nothing of B's stale state was written; B keeps its input and its save button
    EXPECT_EQ(record(1), savedByA);
    EXPECT_EQ(b.seite(2).z().text("SLE1"), "50");
    EXPECT_TRUE(b.eingabe().pending());
    EXPECT_TRUE(b.z().aktiv("PSHSAVE"));
    // reloaded (the input dropped), B's next save keeps A's group 1
    ui->replies = {ui::Reply::No};
    b.PSHCLEAR();
    byNumber("1");
    ASSERT_EQ(b.SATZNUMMER(), 1);
    typeAll("50", 2, &b);
    ASSERT_TRUE(b.PSHSAVE());
    EXPECT_EQ(record(1)["G1"].toString(), g1);
    EXPECT_TRUE(record(1)["G2"].toString().startsWith(" 50 50 50"));
    // B's own save refreshed what it compares with: a second save of B goes through, A's is
    // refused now
    typeAll("60", 3, &b);
    EXPECT_TRUE(b.PSHSAVE(false));
    const QJsonObject savedByB = record(1);
    EXPECT_TRUE(savedByB["G3"].toString().startsWith(" 60 60 60"));
    typeAll("70", 4, a.get());
    EXPECT_FALSE(a->PSHSAVE());
    EXPECT_EQ(record(1), savedByB);
}

TEST_F(CoreTest, UnsavedInputRules)
{
    candidates({candidate("1", "Abel"), candidate("2", "Bebel")});
    open();
    byNumber("1");
    typeAll("70");
    // "Rechne" keeps the flag as it was: the next "Ende" still warns
    w->PSHRECHNE();
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_EQ(ui->tones.back(), std::make_pair(1000, 50));
    EXPECT_FALSE(w->PSHCANCEL());
    EXPECT_TRUE(ui->shown("Hinweis", "Es wurden Änderungen in den Eingabefeldern durchgeführt !"));
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    // the input stays unsaved: a second "Ende" asks again and keeps it
    EXPECT_TRUE(w->eingabe().pending());
    ui->boxes.clear();
    EXPECT_FALSE(w->PSHCANCEL());
    EXPECT_TRUE(ui->shown("Hinweis", "Möchten Sie die Eingaben verwerfen"));
    EXPECT_TRUE(w->eingabe().pending());

    // Enter on another number with unsaved input, answered Yes: stored without loading the old
    // candidate again, then the typed candidate is loaded
    typeAll("60");
    w->EDITCHANGE("SLE2", "2");
    ui->replies = {ui::Reply::Yes};
    w->taste_Enter();
    EXPECT_EQ(record(1)["G1"].toString().left(9), " 60 60 60");
    EXPECT_EQ(w->SATZNUMMER(), 2);
    EXPECT_EQ(w->z().text("SLE1"), "Bebel");

    // an examiner set that finds nobody never drops the marking of typed points
    typeAll("50");
    ui->replies.clear();
    w->UPDATESET({});
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_TRUE(ui->shown("Hinweis", "keine Prüfer mit dieser SET-Kennung gefunden !"));
    EXPECT_EQ(w->z().text("CBEX1"), "");

    // "Felder leeren" whose save stops at the examiner check empties nothing
    ui->replies = {ui::Reply::Yes};
    w->PSHCLEAR();
    EXPECT_TRUE(ui->shown("Prüfer", "Es müssen 3 Prüfer erfasst sein !"));
    EXPECT_EQ(w->SATZNUMMER(), 2);
    EXPECT_EQ(w->seite(1).z().text("SLE1"), "50");
    // answered No: input dropped, everything locked, search fields empty
    ui->replies = {ui::Reply::No};
    w->PSHCLEAR();
    EXPECT_EQ(w->SATZNUMMER(), 0);
    EXPECT_FALSE(w->eingabe().pending());
    EXPECT_EQ(w->seite(1).z().text("SLE1"), "");
    EXPECT_FALSE(w->seite(1).z().aktiv("SLE1"));
    EXPECT_FALSE(w->z().aktiv("CBEX1"));
    EXPECT_EQ(w->z().text("SLE2"), "");
    EXPECT_EQ(w->z().text("TXT300"), "Prüfling auswählen");
}

TEST_F(CoreTest, RefusedLoadsLeaveNoCandidate)
{
    Fields other = candidate("1", "Abel");
    other["BERUF"] = "2";
    Fields closed = candidate("2", "Bebel");
    closed["ZU1"] = "T";
    candidates({other, closed, candidate("3", "Cebel")});
    open();
    byNumber("3");
    typeAll("40");
    w->eingabe().clear();
    byNumber("1");
    EXPECT_TRUE(ui->shown("Fehler", "Der Ausbildungsberuf des Prüflings passt nicht zum gewählten "
                                    "Fachbereich !"));
    EXPECT_EQ(w->SATZNUMMER(), 0);
    EXPECT_FALSE(w->z().aktiv("PSHSAVE"));
    // the pages still show candidate 3: no save may write them into record 1
    w->eingabe().mark();
    EXPECT_FALSE(w->PSHSAVE());
    EXPECT_FALSE(w->z().aktiv("PSHSAVE"));
    EXPECT_EQ(record(1)["G1"].toString().trimmed(), "");

    // a closed Teil 1 refuses the save and shows the stored data again
    ui->boxes.clear();
    ui->replies = {ui::Reply::No};
    byNumber("2");
    ASSERT_EQ(w->SATZNUMMER(), 2);
    typeAll("40");
    EXPECT_FALSE(w->PSHSAVE());
    EXPECT_TRUE(ui->shown("Prüfungsabschluss", "Die Prüfung ist abgeschlossen !"));
    EXPECT_FALSE(w->eingabe().pending());
    EXPECT_EQ(w->seite(1).z().text("SLE1"), "");
    EXPECT_EQ(record(2)["G1"].toString().trimmed(), "");
}

TEST_F(CoreTest, PeriodChoice)
{
    // a second period whose weighting table is missing
    candidates({candidate("1", "Abel")});
    open();
    w->saisonGeklickt(true);
    EXPECT_EQ(w->z().text("CHK2"), "WINTER [S]");
    EXPECT_TRUE(w->z().aktiv("PSHJAHR"));
    EXPECT_EQ(w->gewaehlterZeitraum(), "2024WI");
    calls.clear();
    w->PSHJAHR();
    // set up again on the period in force: registered, menu locked, window open
    EXPECT_TRUE(ui->shown("Fehlende Wichtungs-Parameter-Datei"));
    EXPECT_EQ(w->ZEITRAUM(), "SOMMER 2024");
    EXPECT_EQ(calls.last(), "menue 0");
    EXPECT_FALSE(calls.contains("schliessen"));
    EXPECT_TRUE(w->z().haken("CHK1"));

    // UPDATEZEIT from a pick shows the period; the pages stay set up when its table is missing
    w->UPDATEZEIT("2023WI");
    EXPECT_EQ(w->ZEITRAUM(), "WINTER 2023");
    EXPECT_TRUE(w->z().haken("CHK2"));
    EXPECT_EQ(w->z().text("DTP2"), "2023");
    EXPECT_EQ(w->seite(1).titel(), "Planung");

    // an empty lower bound is reported once and replaced for the run
    context().settings().ZeitGP1.clear();
    ui->boxes.clear();
    ASSERT_TRUE(w->SETUP("2024SO"));
    EXPECT_TRUE(ui->shown("Zeitraum GP1", "Startjahr der ersten GP1"));
    EXPECT_EQ(context().settings().ZeitGP1, "2024SO");
    EXPECT_EQ(w->jahrMin(), 2024);
}

TEST_F(CoreTest, TaskTablesAreCountedByTheNameKey)
{
    const QString folder = dp + "2024SO/Tabellen/1_EnGeb/";
    QDir().mkpath(folder);
    const QString key = QStringLiteral("Abel@AV1");
    // The key of tables written before: the character 127 in place of '@'.
    const QString alt = QStringLiteral("Abel") + QChar(127) + "AV1";
    // Names as the task-table window writes them: part, group, sub-area, then the name key.
    for (const QString& name :
         {"24SO1GP1_Planung_1_" + key + ".TAB", "24SO1GP1_Planung_2_" + alt + ".TAB",
          QStringLiteral("24SO1GP1_LEER.TAB"), "24SO1GP2_Kundenauftrag_1_" + key + ".TAB",
          QStringLiteral("24SO1GP1_Planung_1_Abel@AV12.TAB"),
          "24SO1GP1_Planung_1_Abel" + QString(QChar(127)) + "AV12.TAB",
          "24SO1GP1_Planung_1_Bebel" + QString(QChar(127)) + "AV2.TAB"}) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Fields bad = candidate("2", "Abel", "20..SO");
    candidates({candidate("1", "Abel"), bad});
    open();
    byNumber("1");
    EXPECT_EQ(w->z().text("TXT51"), "2");
    // a record whose period names no valid folder counts none
    w->PSHCLEAR();
    w->UPDATESLE2("2");
    w->PSHSUCH(2);
    ASSERT_EQ(w->SATZNUMMER(), 2);
    EXPECT_EQ(w->z().text("TXT51"), "0");
}

TEST_F(CoreTest, SaveNeedsTheCaptureRight)
{
    candidates({candidate("1", "Abel")});
    open();
    byNumber("1");
    typeAll("80");
    context().RECHTESTRING = QStringLiteral("NNNN");
    EXPECT_FALSE(w->PSHSAVE());
    EXPECT_FALSE(ui->boxes.empty());
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_EQ(record(1)["G1"].toString().trimmed(), "");
    context().RECHTESTRING = QStringLiteral("NJ");
    EXPECT_TRUE(w->PSHSAVE());
}

TEST_F(CoreTest, ExaminerChecksAndSaveButton)
{
    candidates({candidate("1", "Abel")});
    open();
    struct Case {
        const char* p1;
        const char* p2;
        const char* p3;
        QStringList boxes;
    } cases[] = {
        {"A", "", "C", {"Es müssen 3 Prüfer erfasst sein !"}},
        {"X",
         "X",
         "X",
         {"Prüfernamen 1 und 2 sind identisch !", "Prüfernamen 2 und 3 sind identisch !",
          "Prüfernamen 1 und 3 sind identisch !"}},
        // one examiner whatever the letter case and the blanks around the name
        {"meier",
         "MEIER",
         " Meier ",
         {"Prüfernamen 1 und 2 sind identisch !", "Prüfernamen 2 und 3 sind identisch !",
          "Prüfernamen 1 und 3 sind identisch !"}},
        {"Meier", "Meierhofer", "Meyer", {}},
        {"Meier", "   ", "Meyer", {"Es müssen 3 Prüfer erfasst sein !"}},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        w->z().setText("CBEX1", c.p1);
        w->z().setText("CBEX2", c.p2);
        w->z().setText("CBEX3", c.p3);
        EXPECT_EQ(w->PRUEFCBEX(), !c.boxes.isEmpty()) << c.p1;
        QStringList shown;
        for (const ui::ShownBox& b : ui->boxes)
            shown << b.text;
        EXPECT_EQ(shown, c.boxes) << c.p1;
    }
    // the save button: unsaved input, a loaded candidate, a search text and three examiners
    byNumber("1");
    w->EDITCHANGE("CBEX2", "Neu");
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    w->EDITCHANGE("CBEX2", "");
    EXPECT_TRUE(w->z().aktiv("PSHSAVE")); // a box emptied with input pending leaves it
    w->eingabe().clear();
    w->PRUEFCHANGE();
    EXPECT_FALSE(w->z().aktiv("PSHSAVE"));
    // an examiner set fills the boxes by group, a later member of a group wins
    examiners({{{"PRNAME", "L1"}, {"GRUPPE", "1"}, {"SET", "|A|"}},
               {{"PRNAME", "L2"}, {"GRUPPE", "1"}, {"SET", "|A|B|"}},
               {{"PRNAME", "G1"}, {"GRUPPE", "3"}, {"SET", "|A|"}}});
    w->EDITCHANGE("SLE3", "A");
    EXPECT_TRUE(w->z().aktiv("PSHSET"));
    w->taste_Enter();
    EXPECT_EQ(w->z().text("CBEX1"), "L2");
    EXPECT_EQ(w->z().text("CBEX2"), "");
    EXPECT_EQ(w->z().text("CBEX3"), "G1");
    EXPECT_TRUE(w->eingabe().pending());
}

TEST_F(CoreTest, StoredEndValueAndSearchFieldTyping)
{
    Fields c = candidate("1", "Abel");
    for (int g = 1; g <= 5; ++g)
        c[QStringLiteral("G%1").arg(g)] =
            packed(QString("90 ").repeated(9).split(' ', Qt::SkipEmptyParts));
    c["PP"] = "26,5";
    Fields same = c;
    same["PNR"] = "2";
    same["PP"] = "27";
    candidates({c, same, candidate("3", "Cebel")});
    open();
    byNumber("1");
    EXPECT_TRUE(
        ui->shown("Wichtiger Hinweis",
                  "Der aktuell errechnete Punkte-Endwert 27\r\nstimmt nicht mit dem bereits "
                  "gespeicherten Wert 26,5   überein !\r\nVergleichen Sie Ihre vorhandenen "
                  "Dokumentationen zu diesem Prüfling.\r\nSpeichern Sie ggf. den aktuellen "
                  "Wert !"))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_FALSE(w->eingabe().pending());
    ui->boxes.clear();
    byNumber("2"); // agrees: no notice, nothing to save; no question before it either
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
    EXPECT_FALSE(w->z().aktiv("PSHSAVE"));
    byNumber("3"); // nothing computed: never a notice
    EXPECT_TRUE(ui->boxes.empty());

    // the first character typed into one search field empties the other
    w->EDITCHANGE("SLE1", "C");
    EXPECT_EQ(w->z().text("SLE2"), "");
    EXPECT_EQ(w->wahl(), 1);
    w->z().setText("SLE1", "Cebel");
    w->EDITCHANGE("SLE2", "3");
    EXPECT_EQ(w->z().text("SLE1"), "");
    EXPECT_EQ(w->wahl(), 2);
}

TEST_F(CoreTest, MissingGroupWeightIsReported)
{
    Fields def = teil1Definition();
    def["GW3"] = "";
    makeTable(dp + "2024SO/24SO_WICHTUNG.DBF", tables::DBSTRUC_WICHTUNG(), {def});
    open();
    EXPECT_TRUE(
        ui->shown("Fehlende Wichtung", "Teil 1 für Beruf Eins:\r\nGruppe 3 (Sicherheit)\r\n"))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(w->seite(3).z().text("TXT100"), "");
    EXPECT_EQ(w->seite(3).SCHREIBSATZ().mid(65), "  0,0 ");
}

TEST_F(CoreTest, AdoptionGivenUpLeavesNoBlankExaminer)
{
    examiners({{{"PRNAME", "Meister"}, {"GRUPPE", "2"}}, {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    candidates({candidate("1", "Abel")});
    open();
    byNumber("1");
    w->eingabe().mark();
    std::unique_ptr<tables::Db> other =
        context().engine().open(dp + "PRUEFER.DBF", tables::Share::Shared);
    ASSERT_TRUE(other && other->lockFile());
    ui->replies = {ui::Reply::Yes, ui::Reply::No}; // adopt "Lehrer", then give up the file lock
    ASSERT_TRUE(w->PSHSAVE());
    EXPECT_TRUE(ui->shown("Datei-Verriegelung"));
    EXPECT_TRUE(other->unlockAll());
    EXPECT_EQ(dbfread("PRUEFER").size(), 2);
}

TEST_F(CoreTest, TableThatDoesNotOpenKeepsTheInput)
{
    candidates({candidate("1", "Abel"), candidate("2", "Bebel")});
    open();
    byNumber("1");
    typeAll("80");
    ASSERT_TRUE(QFile::rename(dp + "PRUEFUNG.DBF", dp + "PRUEFUNG.OFF"));
    EXPECT_FALSE(w->PSHSAVE());
    ASSERT_FALSE(ui->boxes.empty());
    EXPECT_TRUE(ui->boxes.back().text.endsWith("ist nicht vorhanden !"))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_FALSE(context().mainWindow().dataSaved());
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_EQ(w->seite(1).z().text("SLE1"), "80");
    ASSERT_TRUE(QFile::rename(dp + "PRUEFUNG.OFF", dp + "PRUEFUNG.DBF"));

    // choosing another candidate asks first, with the question's own text
    ui->boxes.clear();
    ui->replies = {ui::Reply::No};
    w->PSHCLEAR();
    ASSERT_FALSE(ui->boxes.empty());
    EXPECT_EQ(ui->boxes[0].caption, "Anfrage");
    EXPECT_EQ(ui->boxes[0].text, "Sie haben Daten erfasst bzw. geändert !\r\n\r\nMöchten Sie die "
                                 "Daten vor der Wahl eines anderen Prüflings speichern ?");
}

TEST_F(CoreTest, FailedFlushIsNotReportedAsSavedAndKeepsTheInput)
{
    candidates({candidate("1", "Abel")});
    open();
    byNumber("1");
    typeAll("80");
    importstest::StoerEngine stoer(context().engine());
    stoer.s.flushes = 1;
    context().setEngine(&stoer);
    const bool saved = w->PSHSAVE();
    context().setEngine(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(calls.contains("Speichern|Geänderte Daten wurden gespeichert !"));
    EXPECT_TRUE(ui->shown("Fehler beim Speichern",
                          "Die geänderten Daten konnten NICHT gespeichert werden !"));
    EXPECT_TRUE(w->eingabe().pending());
    EXPECT_FALSE(context().mainWindow().dataSaved());
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_EQ(w->seite(1).z().text("SLE1"), "80");
    // the record keeps what it held: the values written before the failed flush were taken back
    EXPECT_EQ(record(1)["G1"].toString().trimmed(), "");
    EXPECT_EQ(record(1)["PP"].toString().trimmed(), "");
    // the next save stores it
    EXPECT_TRUE(w->PSHSAVE());
    EXPECT_EQ(record(1)["G1"].toString().left(3), " 80");
}

// A group without points leaves Teil 1 without a result: the save stores no credit and says
// which group keeps it from one; with points in every group the result is formed and nothing
// more is said.
TEST_F(CoreTest, ASaveWithAGroupWithoutPointsNamesTheGroup)
{
    candidates({candidate("1", "Abel"), candidate("2", "Bach")});
    open();
    byNumber("1");
    for (int g = 1; g <= 4; ++g)
        typeAll("90", g);
    typeAll("0", 5);
    ui->boxes.clear();
    ASSERT_TRUE(w->PSHSAVE());
    EXPECT_EQ(record(1)["PP"].toString().trimmed(), "");
    EXPECT_TRUE(ui->shown("Hinweis", "In der Gruppe 5 sind keine Punkte erfasst.\r\nTeil 1 hat "
                                     "daher kein Ergebnis"))
        << ui->log().join("\n").toStdString();

    w->PSHCLEAR();
    byNumber("2");
    typeAll("90");
    ui->boxes.clear();
    ASSERT_TRUE(w->PSHSAVE());
    EXPECT_EQ(record(2)["PP"].toString().trimmed(), "27");
    EXPECT_FALSE(ui->shown("Hinweis", "kein Ergebnis")) << ui->log().join("\n").toStdString();
}
