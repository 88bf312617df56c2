// The batch capture window offscreen, on a stand-in capture window and page: captions and modes,
// a master of the configuration window loading, the walk from field to field in the entry
// modes 3, 2 and 1, the hand-over, the unsaved-changes question, saving, drops, the count
// field, the examiner boxes, the entry-mode dialog and the points field.
#include "common/foundation/RunContext.h"
#include "examdesk/groups/SLEMASKE.h"
#include "examdesk/groups/Window_ERFMOD.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/tasktables_window_fixture.h"
#include "examdesk/support/program_commands.h"
#include "examdesk/support/shell_context.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

TEST_F(TasktablesWindow, CaptionsAndModes)
{
    erf.seite->titel = "Montage";
    oeffne("SLE10");
    EXPECT_EQ(w->windowTitle(), "Stapelerfassung zu Zeile 4 aus Montage");
    EXPECT_TRUE(ui->shown("Hinweis", "gibt es nocht nicht !")) << "no master for row 4 yet";
    EXPECT_FALSE(w->chk(6)->isEnabled());
    EXPECT_FALSE(w->changed());

    testsupport::merkwerte().CHK6_MERKER = false;
    SLEGRP_WND menu(testsupport::context(), testsupport::merkwerte(), nullptr);
    ASSERT_TRUE(menu.SETUP(nullptr, "Test"));
    EXPECT_EQ(menu.windowTitle(),
              "Stapelerfassung zu unbekannter Anforderung aus unbekanntem Prüfungsteil");
    EXPECT_FALSE(menu.chk(5)->isChecked());
    EXPECT_FALSE(menu.chk(5)->isEnabled());
    EXPECT_TRUE(menu.chk(6)->isEnabled());
    EXPECT_FALSE(menu.chk(6)->isChecked());
    EXPECT_TRUE(menu.button("PSHDRUCKSERIE")->isEnabled());
    EXPECT_FALSE(menu.button("PSHLADE")->isEnabled());
    EXPECT_FALSE(menu.button("PSHERFMODUS")->isEnabled());
    EXPECT_FALSE(menu.WARNSAVE()) << "menu mode never asks";
    EXPECT_EQ(testsupport::context().settings().TabPath, tabellen) << "the current period's folder";
}

TEST_F(TasktablesWindow, MenuCommandOpensTheWindowAndTheFolderButtonShowsTheTableFolder)
{
    testsupport::ShellContext env(testsupport::context());
    env.programDir = root.path() + "/";
    env.data = dp;
    env.install = dp;
    env.temp = root.path() + "/";
    env.apply();
    edk::shell::STANDARDSHELLWINDOW shell(testsupport::context());
    shell.endWithoutQuestions();
    testsupport::wireProgramCommands(shell);
    shell.setAttribute(Qt::WA_DontShowOnScreen);
    ASSERT_TRUE(shell.hasHandler(28788));
    QStringList opened;
    const FolderOpener record = [&](QWidget*, const QString& folder) { opened << folder; };
    ui->dialogHandlers.push_back([&](QDialog& d) {
        auto& t = dynamic_cast<SLEGRP_WND&>(d);
        EXPECT_EQ(t.parent(), &shell);
        t.button("PSHEXPLORER")->click();
        return int(QDialog::Rejected);
    });
    for (const QString& rights : {QStringLiteral("J "), QStringLiteral("NNJ")}) {
        ui->dialogs.clear();
        testsupport::context().RECHTESTRING = rights;
        DRUCKTABELLE(testsupport::context(), testsupport::merkwerte(), &shell,
                     testsupport::context().RECHTESTRING, record);
        EXPECT_EQ(ui->dialogs.empty(), rights != "J ") << rights.toStdString();
    }
    EXPECT_EQ(opened, QStringList{tabellen});
}

TEST_F(TasktablesWindow, MasterOfTheConfigurationWindowLoads)
{
    makeTable(table("2024SO"), standardRecords());
    {
        KONFIG_WND k(testsupport::context(), nullptr);
        ASSERT_TRUE(k.SETUP("2024SO"));
        k.sle(1)->setText("1-4");
        k.sle(2)->setText("Schaltplan");
        ui->replies.push_back(ui::Reply::Yes);
        k.TABELLESCHREIBENLEER(k.sle(1));
    }
    ASSERT_TRUE(QFileInfo::exists(tabellen + "24SO1GP1_Planung_Schaltplan_LEER.TAB"));
    oeffne("SLE1");
    EXPECT_EQ(w->datei(), tabellen + "24SO1GP1_Planung_Schaltplan_LEER.TAB");
    EXPECT_EQ(spalte(w->zeilen(), PROZ), QStringList({"25", "25", "25", "25"}));
    EXPECT_EQ(spalte(w->zeilen(), AUFG),
              QStringList({"Aufgabe 1", "Aufgabe 2", "Aufgabe 3", "Aufgabe 4"}));
    EXPECT_EQ(w->txt(4)->text(), "100,000");
    EXPECT_EQ(w->nItem(), 1);
    EXPECT_TRUE(w->chk(5)->isChecked()) << "the master is read without points, the window "
                                           "opens to capture all data";
    EXPECT_FALSE(w->changed());
    EXPECT_EQ(w->texte().size(), 4);
}

TEST_F(TasktablesWindow, WalkInEntryModes)
{
    struct Case {
        const char* mode;
        QString csle;
        std::vector<std::pair<int, QString>> typed; // field, text, in order
        QStringList row1;                           // P1, P2, P3 stored
    } cases[] = {
        {"3", "123", {{1, "80"}, {2, "70"}, {3, "60"}}, {"80", "70", "60"}},
        {"2", "13", {{1, "80"}, {3, "60"}}, {"80", "80", "60"}},
        {"1", "1", {{1, "70"}}, {"70", "70", "70"}},
    };
    for (const Case& c : cases) {
        testsupport::context().settings().ErfassModus = c.mode;
        oeffne("SLE1", 3);
        EXPECT_EQ(w->csle(), c.csle) << c.mode;
        EXPECT_EQ(w->sle(2)->isEnabled(), QString(c.mode) == "3") << c.mode;
        for (const auto& [f, t] : c.typed) {
            EXPECT_EQ(w->nItem(), 1) << c.mode;
            tippe(w->sle(f), t, QString(c.mode) == "2" ? Qt::Key_Return : Qt::Key_Tab);
        }
        EXPECT_EQ(w->nItem(), 2) << c.mode << ": the last open field moves on";
        const Zeile& z = w->zeilen()[0];
        EXPECT_EQ(QStringList({z[P1], z[P2], z[P3]}), c.row1) << c.mode;
        EXPECT_TRUE(w->changed());
        EXPECT_EQ(testsupport::merkwerte().LETZTER_WERT, c.typed.back().second);
    }
    // Mode 1: leaving the only field unchanged stays on the row.
    tippe(w->sle(1), "");
    EXPECT_EQ(w->nItem(), 2);
    // Points above 100 are refused and the field keeps the focus.
    tippe(w->sle(1), "101");
    EXPECT_TRUE(ui->shown("Fehler", "Sie haben mehr als 100 Punkte vergeben"));
    EXPECT_EQ(w->sle(1)->text(), "");
    EXPECT_EQ(w->nItem(), 2);
}

TEST_F(TasktablesWindow, HandOverAndClosing)
{
    oeffne("SLE4", 2);
    EXPECT_FALSE(w->okButton()->isEnabled());
    for (int r = 0; r < 2; ++r) {
        tippe(w->sle(1), r ? "45" : "80");
        tippe(w->sle(2), "50");
        tippe(w->sle(3), "55");
    }
    EXPECT_EQ(ui->tones, (std::vector<std::pair<int, int>>{{400, 111}})) << "end of the table";
    EXPECT_EQ(w->txt(1)->text(), "62,500");
    ASSERT_TRUE(w->okButton()->isEnabled());

    // Cancel in the question: the values are handed over, the window stays.
    ui->replies = {ui::Reply::Cancel};
    w->PSHOK();
    ASSERT_EQ(erf.seite->updates.size(), 1u);
    EXPECT_EQ(erf.seite->updates[0].first, "SLE4");
    EXPECT_EQ(erf.seite->updates[0].second, QStringList({"63", "50", "55"}));
    EXPECT_TRUE(w->isVisible());
    // No: closes and the changes count as dropped.
    ui->replies = {ui::Reply::No};
    w->PSHOK();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(TasktablesWindow, UnsavedQuestionAndSaving)
{
    oeffne("SLE1", 2);
    for (int r = 0; r < 2; ++r) {
        tippe(w->sle(1), "80");
        tippe(w->sle(2), "80");
        tippe(w->sle(3), "90");
    }
    const QString ziel = w->TABELLENNAME("NAME");
    EXPECT_EQ(ziel,
              tabellen + "24SO1GP1_Planung_14_MllerLdenscheidtJrg" + QString(kKey) + "12345.TAB");

    struct Case {
        const char* name;
        std::deque<ui::Reply> replies;
        std::deque<QString> paths;
        bool staysOpen;
        bool changedAfter;
    } cases[] = {
        {"cancel", {ui::Reply::Cancel}, {}, true, true},
        {"yes, save dialog cancelled", {ui::Reply::Yes}, {""}, true, true},
        {"yes, write fails", {ui::Reply::Yes}, {root.file("nix/da.TAB")}, true, true},
        {"yes, saved", {ui::Reply::Yes}, {ziel}, false, false},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        ui->replies = c.replies;
        ui->paths = c.paths;
        EXPECT_EQ(w->WARNSAVE(), c.staysOpen) << c.name;
        EXPECT_EQ(w->changed(), c.changedAfter) << c.name;
    }
    EXPECT_TRUE(ui->shown("Tabelle schreiben", "die Tabelle wurde geschrieben !"));
    // The file outside our reader: CP1252, CR LF, line 4 with the candidate and examiners.
    const QString script = R"(
import csv, sys
data = open(sys.argv[1], 'rb').read()
assert data.count(b'\n') == data.count(b'\r\n') and data.endswith(b'\r\n')
rows = list(csv.reader(data.decode('cp1252').splitlines(), delimiter=';'))
print('|'.join(rows[3]), '|'.join(rows[5]), len(rows[6]))
)";
    EXPECT_EQ(python(script, {ziel}),
              "T|Müller-Lüdenscheidt, Jörg|0815|Prüfer Eins|Prüfer Zwei|Prüfer Drei "
              "W|1|80|80|90|50,000|125,000|40,000|40,000|45,000| 11");

    // A failed write said so and kept the unsaved state.
    w->sle(1)->setFocus();
    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes};
    ui->paths = {root.file("nix/da.TAB")};
    w->PSHRECHNE();
    EXPECT_TRUE(w->WARNSAVE());
    // (told once, by the writer's box naming the file)
    EXPECT_TRUE(ui->shown("Fehler", QDir::toNativeSeparators(root.file("nix/da.TAB"))))
        << ui->log().join('\n').toStdString();
    EXPECT_FALSE(ui->shown("Tabelle erzeugen"));
    EXPECT_TRUE(w->changed());

    // Reopened: the candidate's table is found and loaded with its points.
    ui->replies.clear();
    ui->paths.clear();
    oeffne("SLE1");
    EXPECT_EQ(w->datei(), ziel);
    EXPECT_EQ(spalte(w->zeilen(), P3), QStringList({"90", "90"}));
    EXPECT_TRUE(w->chk(5)->isChecked());
}

// "Tabelle des Prüflings laden", "leere Tabelle laden" and a file dropped onto the list replace
// the rows on show: unsaved rows only after the question every close asks. "Abbrechen" keeps rows
// and file, "Nein" drops them for the loaded table.
TEST_F(TasktablesWindow, LoadButtonsAndDropsAskBeforeReplacingUnsavedRows)
{
    oeffne("SLE1");
    const QString master = tabellen + "24SO1GP1_Planung_14_LEER.TAB";
    const QString eigene = w->TABELLENNAME("NAME");
    schreibe(master, tabelle({{{"", "", "", "100", "Leer"}}}));
    schreibe(eigene, tabelle({{{"10", "20", "30", "100", "Eigene"}}}));
    const QString gezogen = root.file("gezogen.TAB");
    schreibe(gezogen, tabelle({{{"1", "2", "3", "100", "Gezogen"}}}));
    const struct {
        const char* button; // nullptr: the file is dropped onto the list
        ui::Reply reply;
        QString task; // the first row's text afterwards; empty: the rows typed are kept
    } cases[] = {
        {"PSHLADE", ui::Reply::Cancel, ""},   {"PSHLADELEER", ui::Reply::Cancel, ""},
        {nullptr, ui::Reply::Cancel, ""},     {nullptr, ui::kEscape, ""},
        {"PSHLADE", ui::Reply::No, "Eigene"}, {"PSHLADELEER", ui::Reply::No, "Leer"},
        {nullptr, ui::Reply::No, "Gezogen"},
    };
    for (const auto& c : cases) {
        oeffne("SLE1", 2);
        tippe(w->sle(1), "80");
        ASSERT_TRUE(w->changed());
        const QString datei = w->datei();
        ui->boxes.clear();
        ui->replies = {c.reply};
        const char* wie = c.button ? c.button : "drop";
        if (c.button)
            w->button(c.button)->click();
        else
            dropFiles(w->liste()->viewport(), {gezogen});
        EXPECT_TRUE(ui->shown("Wichtige Warnung !", "seit letztem Aufruf nicht erneut gespeichert"))
            << wie;
        EXPECT_TRUE(ui->replies.empty()) << wie;
        ASSERT_FALSE(w->zeilen().empty()) << wie;
        if (!c.task.isEmpty()) {
            EXPECT_EQ(w->zeilen().front()[AUFG], c.task) << wie;
        } else {
            EXPECT_EQ(w->zeilen().size(), 2u) << wie;
            EXPECT_EQ(w->sle(1)->text(), "80") << wie;
            EXPECT_EQ(w->datei(), datei) << wie;
            EXPECT_TRUE(w->changed()) << wie;
        }
    }
}

// A candidate's points, complete or not, are never proposed as the sub-area's master (the table
// every other candidate loads): each way to a save proposes the candidate's table, the question
// says what "Ja" writes, and a cancelled save dialog leaves the "all data" box as it was. (With
// no master, "leere Tabelle laden" says so before it asks anything: see
// EveryLoadPathKeepsTheCandidatesPoints.)
TEST_F(TasktablesWindow, PointsAreNeverProposedAsTheMaster)
{
    const struct {
        const char* weg;
        std::function<void(SLEGRP_WND&)> tun;
    } wege[] = {
        {"Tabelle speichern", [](SLEGRP_WND& f) { f.button("PSHSAVE")->click(); }},
        {"Tabelle des Prüflings laden", [](SLEGRP_WND& f) { f.button("PSHLADE")->click(); }},
        {"Ende", [](SLEGRP_WND& f) { f.PSHCANCEL(); }},
    };
    for (const auto& weg : wege) {
        SCOPED_TRACE(weg.weg);
        oeffne("SLE1", 3); // no master yet: nothing is loaded
        const QString master = w->TABELLENNAME("LEER");
        ASSERT_FALSE(QFileInfo::exists(master));
        ASSERT_TRUE(w->datei().isEmpty());
        // The first task only: the table is not complete.
        tippe(w->sle(1), "80");
        tippe(w->sle(2), "70");
        tippe(w->sle(3), "90");
        ASSERT_EQ(w->zeilen()[0][P1], "80");
        ASSERT_TRUE(w->changed());
        const QString eigene = w->TABELLENNAME("NAME");
        ui->boxes.clear();
        ui->dialogFolders.clear();
        ui->replies = {ui::Reply::Yes};
        ui->paths = {""}; // the save dialog is cancelled
        weg.tun(*w);
        ASSERT_EQ(ui->dialogFolders.size(), 1u) << ui->log().join('\n').toStdString();
        EXPECT_EQ(ui->dialogFolders.front(), eigene);
        EXPECT_TRUE(w->chk(5)->isChecked());
        EXPECT_TRUE(w->changed());
        EXPECT_FALSE(QFileInfo::exists(master));
        for (const ui::ShownBox& b : ui->boxes) {
            EXPECT_FALSE(b.text.contains(master)) << b.text.toStdString();
            if (b.caption == "Wichtige Warnung !") {
                EXPECT_TRUE(b.text.contains("Ja: Tabelle speichern unter\r\n" + eigene))
                    << b.text.toStdString();
            }
        }
    }
    // Saved: the candidate's table holds the points, no master was written.
    ui->paths = {w->TABELLENNAME("NAME")};
    EXPECT_TRUE(w->PSHSAVE());
    EXPECT_FALSE(w->changed());
    EXPECT_TRUE(groupstest::readAll(w->TABELLENNAME("NAME")).contains("W;1;80;"));
    EXPECT_FALSE(QFileInfo::exists(w->TABELLENNAME("LEER")));
    // A master name typed into the save dialog gets the tasks without the points, and the
    // points stay unsaved input.
    tippe(w->sle(1), "70");
    tippe(w->sle(2), "60");
    tippe(w->sle(3), "50");
    ui->paths = {w->TABELLENNAME("LEER")};
    EXPECT_FALSE(w->PSHSAVE());
    EXPECT_TRUE(w->changed());
    EXPECT_TRUE(w->chk(5)->isChecked());
    EXPECT_TRUE(groupstest::readAll(w->TABELLENNAME("LEER")).contains("W;;;;;33,333;;;;;"));
}

// Every way a table comes into the window (the two load buttons, a dropped candidate's table or
// master, the opening), with the sub-area's master there or not and the "all data" box ticked
// or not before: a load that finds nothing changes nothing, and whichever file the rows then
// came from, a save ("Tabelle speichern" or "Ja" to the close question) never replaces the
// candidate's table holding points by one without them unasked. The question says what is lost,
// "Nein" is its default, and the candidate's points stay.
TEST_F(TasktablesWindow, EveryLoadPathKeepsTheCandidatesPoints)
{
    enum class Laden { Pruefling, Leer, ZiehenEigene, ZiehenMaster, Oeffnen };
    enum class Datei { Eigene, Master, Keine };
    const struct Fall {
        Laden laden;
        bool master;   // the sub-area's master is there
        bool angehakt; // the "all data" box before the load
        bool hakenDanach;
        bool punkteDanach; // the rows on show hold points after the load
        Datei datei;       // the file the rows are said to come from
        bool offen;        // the load left unsaved rows (the close asks)
        bool hinweis;      // the load told that the master is not there
    } faelle[] = {
        // The candidate's table loaded is what its file holds: nothing to save.
        {Laden::Pruefling, true, true, true, true, Datei::Eigene, false, false},
        {Laden::Pruefling, true, false, true, true, Datei::Eigene, false, false},
        {Laden::Pruefling, false, true, true, true, Datei::Eigene, false, false},
        {Laden::Pruefling, false, false, true, true, Datei::Eigene, false, false},
        {Laden::Leer, true, true, false, false, Datei::Master, false, false},
        {Laden::Leer, true, false, false, false, Datei::Master, false, false},
        {Laden::Leer, false, true, true, true, Datei::Eigene, false, true},
        {Laden::Leer, false, false, false, true, Datei::Eigene, false, true},
        {Laden::ZiehenEigene, true, true, true, true, Datei::Eigene, true, false},
        {Laden::ZiehenEigene, true, false, false, false, Datei::Eigene, true, false},
        {Laden::ZiehenEigene, false, true, true, true, Datei::Eigene, true, false},
        {Laden::ZiehenEigene, false, false, false, false, Datei::Eigene, true, false},
        {Laden::ZiehenMaster, true, true, true, false, Datei::Master, true, false},
        {Laden::ZiehenMaster, true, false, false, false, Datei::Master, true, false},
        {Laden::Oeffnen, true, true, true, true, Datei::Eigene, false, false},
        {Laden::Oeffnen, false, true, true, true, Datei::Eigene, false, false},
    };
    const char* namen[] = {"Tabelle des Prüflings laden", "leere Tabelle laden",
                           "candidate's table dropped", "master dropped", "opening"};
    const QString master = tabellen + "24SO1GP1_Planung_14_LEER.TAB";
    const QByteArray kopf = QString("T;01.05.2024 10:00:00\r\nT;GP1;Beruf;SOMMER 2024\r\n"
                                    "T;Planung Zeile 1: Schaltplan\r\nT;Müller-Lüdenscheidt, "
                                    "Jörg;0815;Prüfer Eins;Prüfer Zwei;Prüfer Drei\r\n")
                                .toLatin1();
    // The task lines of the file that hold points of any examiner.
    const auto punkteIn = [](const QString& datei) {
        const auto t = edk::groups::TABELLELESEN(testsupport::context(), nullptr, datei);
        if (!t)
            return -1;
        int n = 0;
        for (const QStringList& l : t->zeilen)
            n += l.mid(P1 + 1, 3).join(QString()).trimmed().isEmpty() ? 0 : 1;
        return n;
    };
    for (const Fall& f : faelle)
        for (const bool mitEnde : {false, true}) {
            SCOPED_TRACE(std::string(namen[int(f.laden)]) +
                         (f.master ? ", master" : ", no master") +
                         (f.angehakt ? ", ticked" : ", unticked") +
                         (mitEnde ? ", saved by the close" : ", saved by the button"));
            oeffne("SLE1");
            const QString eigene = w->TABELLENNAME("NAME");
            QFile::remove(master);
            schreibe(eigene, tabelle({{{"80", "70", "90", "33,333", "Eins"}},
                                      {{"80", "70", "90", "33,333", "Zwei"}},
                                      {{"80", "70", "90", "33,334", "Drei"}}},
                                     kopf));
            if (f.master)
                schreibe(master,
                         tabelle({{{"", "", "", "50", "Leer 1"}}, {{"", "", "", "50", "Leer 2"}}}));
            oeffne("SLE1"); // the candidate's table is there: the window opens with it
            ASSERT_TRUE(w->chk(5)->isChecked());
            if (!f.angehakt)
                w->chk(5)->click();
            ui->boxes.clear();
            switch (f.laden) {
            case Laden::Pruefling:
                w->button("PSHLADE")->click();
                break;
            case Laden::Leer:
                w->button("PSHLADELEER")->click();
                break;
            case Laden::ZiehenEigene:
                dropFiles(w->liste()->viewport(), {eigene});
                break;
            case Laden::ZiehenMaster:
                dropFiles(w->liste()->viewport(), {master});
                break;
            case Laden::Oeffnen:
                break;
            }
            EXPECT_EQ(w->chk(5)->isChecked(), f.hakenDanach);
            EXPECT_EQ(hatPunkte(w->zeilen()), f.punkteDanach);
            EXPECT_EQ(w->datei(), f.datei == Datei::Eigene ? eigene : master);
            EXPECT_EQ(w->changed(), f.offen);
            EXPECT_EQ(ui->shown("Hinweis", "gibt es nocht nicht !"), f.hinweis)
                << ui->log().join('\n').toStdString();
            EXPECT_EQ(ui->shown("Wichtige Warnung !"), false) << "nothing unsaved was replaced";

            // The user takes the candidate's table as the file to save and leaves every
            // question at its default.
            ui->boxes.clear();
            ui->replies.clear();
            ui->paths = {eigene};
            if (mitEnde)
                w->PSHCANCEL();
            else
                w->button("PSHSAVE")->click();
            const bool gespeichert = !mitEnde || f.offen;
            // A table that cannot be saved under the candidate's name asks first whether the
            // existing empty master is to be written again; Return ("Nein") ends the save there.
            const ui::ShownBox* erneut = nullptr;
            const ui::ShownBox* frage = nullptr;
            for (const ui::ShownBox& b : ui->boxes) {
                if (b.text.contains("Soll die leere Datei erneut gespeichert werden ?"))
                    erneut = &b;
                if (b.text.contains("Wird sie ersetzt, gehen"))
                    frage = &b;
            }
            if (erneut) {
                EXPECT_EQ(erneut->defaultReply, ui::Reply::No);
                EXPECT_EQ(erneut->reply, ui::Reply::No);
            }
            const bool gefragt = gespeichert && !(f.hakenDanach && f.punkteDanach) && !erneut;
            EXPECT_EQ(frage != nullptr, gefragt) << ui->log().join('\n').toStdString();
            if (frage) {
                EXPECT_EQ(frage->caption, "Wichtiger Hinweis !");
                EXPECT_EQ(frage->reply, ui::Reply::No) << "\"Nein\" is the default";
                // (a save of all data writes the name and the examiners again)
                const QString verloren =
                    QString("die Punkte von 3 Aufgaben") +
                    (f.hakenDanach ? "" : " sowie Name und Prüfer (Müller-Lüdenscheidt, Jörg)");
                EXPECT_TRUE(frage->text.contains("Die Datei\r\n" + eigene + "\r\nenthält " +
                                                 verloren + ".\r\n"))
                    << frage->text.toStdString();
                EXPECT_TRUE(
                    frage->text.contains("Wird sie ersetzt, gehen " + verloren + " verloren."))
                    << frage->text.toStdString();
                EXPECT_FALSE(ui->shown("Tabelle schreiben"));
                EXPECT_EQ(w->datei(), f.datei == Datei::Eigene ? eigene : master)
                    << "nothing was saved";
            }
            EXPECT_EQ(punkteIn(eigene), 3);
        }

    // "Ja" is the user's own decision: the table is replaced by the tasks without points.
    oeffne("SLE1");
    const QString eigene = w->TABELLENNAME("NAME");
    w->chk(5)->click();
    ui->replies = {ui::Reply::Yes};
    ui->paths = {eigene};
    w->button("PSHSAVE")->click();
    EXPECT_TRUE(ui->replies.empty());
    EXPECT_EQ(punkteIn(eigene), 0);
}

TEST_F(TasktablesWindow, IncompleteTablesSaveOnlyAsMaster)
{
    oeffne("SLE1", 2);
    const QString master = tabellen + "24SO1GP1_Planung_14_LEER.TAB";
    ui->paths = {master};
    EXPECT_FALSE(w->PSHSAVE()) << "no points were saved";
    EXPECT_FALSE(ui->shown("Wichtiger Hinweis")) << "weights in the band: no warning";
    EXPECT_TRUE(w->chk(5)->isChecked()) << "the box keeps the user's choice";
    EXPECT_FALSE(w->changed()) << "the master holds all the rows hold";
    EXPECT_EQ(groupstest::readAll(master).split('\n').at(4), "W;;;;;50,000;;;;;\r");

    // Weights out of the band: the warning; the master exists: No writes nothing.
    w->chk(4)->click();
    tippe(w->sle(4), "20");
    ui->replies = {ui::Reply::No};
    ui->paths = {master};
    const QByteArray before = groupstest::readAll(master);
    EXPECT_FALSE(w->PSHSAVE());
    EXPECT_TRUE(ui->shown("Wichtiger Hinweis", "99.99 bis 100.009"));
    EXPECT_TRUE(ui->shown("Wichtiger Hinweis !", "Die leere Master-Tabelle ist bereits vorhanden"));
    EXPECT_EQ(ui->paths.size(), 1u) << "no save dialog";
    EXPECT_EQ(groupstest::readAll(master), before);
}

TEST_F(TasktablesWindow, DroppedFilesAndTexts)
{
    oeffne("SLE1");
    const QString a = root.file("a.TAB"), b = root.file("b.TAB"), c = root.file("c.TAB");
    schreibe(a, tabelle({{{"10", "20", "30", "40", "Eins"}}, {{"", "", "", "60", "Zwei"}}}));
    schreibe(b, tabelle({{{"1", "1", "1", "100", "B"}}}));
    schreibe(c, "T;kein Inhalt\r\n");
    dropFiles(w->sle(6), {b});
    EXPECT_TRUE(w->zeilen().empty()) << "only the list and the loaded-table field take drops";
    w->chk(5)->setChecked(true); // the drop keeps the box as it is
    dropFiles(w->liste()->viewport(), {a, b, c});
    EXPECT_EQ(w->datei(), a);
    EXPECT_EQ(w->txt(5)->text(), a);
    EXPECT_EQ(spalte(w->zeilen(), AUFG), QStringList({"Eins", "Zwei"}));
    EXPECT_EQ(spalte(w->zeilen(), P1), QStringList({"10", ""})) << "all data box ticked";
    EXPECT_FALSE(w->sle(5)->isEnabled());
    EXPECT_TRUE(w->changed());

    // Automatic texts and one text; the text field refuses the separator.
    w->sle(6)->clear();
    w->PSHAUTO();
    EXPECT_EQ(spalte(w->zeilen(), AUFG), QStringList({"Aufgabe 01", "Aufgabe 02"}));
    w->sle(6)->setFocus();
    QTest::keyClicks(w->sle(6), "a;b");
    EXPECT_EQ(w->sle(6)->text(), "ab");

    // The texts are not saved: the drop asks first, and after "Nein" it takes the file; a file
    // that is no table changes nothing, and the texts are still unsaved.
    ui->replies = {ui::Reply::No};
    dropFiles(w->txt(5), {c});
    EXPECT_TRUE(ui->shown("Wichtige Warnung !", "seit letztem Aufruf nicht erneut gespeichert"));
    EXPECT_TRUE(ui->replies.empty());
    EXPECT_TRUE(ui->shown("Fehler", "Keine gültige Tabelle !"));
    EXPECT_EQ(spalte(w->zeilen(), AUFG), QStringList({"Aufgabe 01", "Aufgabe 02"}));
    EXPECT_TRUE(w->changed());
}

TEST_F(TasktablesWindow, CountFieldResetAndExaminerBoxes)
{
    oeffne("SLE1");
    tippe(w->sle(5), "4");
    ASSERT_EQ(w->zeilen().size(), 4u);
    tippe(w->sle(1), "80");
    tippe(w->sle(2), "70");
    tippe(w->sle(3), "60");
    tippe(w->sle(1), "50");
    ASSERT_EQ(w->nItem(), 2);

    // The same count again keeps the rows; another count asks first.
    tippe(w->sle(5), "4");
    EXPECT_EQ(w->zeilen()[0][P1], "80");
    ui->replies = {ui::Reply::No};
    tippe(w->sle(5), "6");
    EXPECT_TRUE(ui->shown("Hinweis", "bereits erfasste Punkte"));
    EXPECT_EQ(w->zeilen().size(), 4u);
    EXPECT_EQ(w->sle(5)->text(), "4");

    // Unticking examiner 3 on row 2 shows row 1 with its own values.
    w->chk(3)->click();
    pump();
    EXPECT_EQ(w->nItem(), 1);
    EXPECT_EQ(w->csle(), "12");
    EXPECT_EQ(w->sle(1)->text(), "80");
    EXPECT_FALSE(w->sle(3)->isEnabled());
    tippe(w->sle(1), "80");
    tippe(w->sle(2), "70");
    EXPECT_EQ(w->zeilen()[0][P1], "80") << "row 1 keeps its values";
    EXPECT_EQ(w->zeilen()[0][P3], "60");

    // Reset, after a "Ja" to the question about the typed points: no table, no totals, no
    // hand-over.
    ui->replies = {ui::Reply::Yes};
    w->PSHRESET();
    EXPECT_TRUE(ui->shown("Hinweis", "die Tabelle löschen"));
    EXPECT_TRUE(w->zeilen().empty());
    EXPECT_FALSE(w->okButton()->isEnabled());
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(w->txt(i)->text(), "") << i;
    EXPECT_EQ(w->liste()->rowCount(), 0);
}

TEST_F(TasktablesWindow, EntryModeDialogStoresTheSetting)
{
    testsupport::context().settings().ErfassModus = "2";
    ERFMOD_WND d(testsupport::context(), nullptr);
    ASSERT_TRUE(d.SETUP());
    EXPECT_TRUE(d.findChild<QRadioButton*>("RB2")->isChecked());
    d.findChild<QRadioButton*>("RB1")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(testsupport::context().settings().ErfassModus, "1");
    EXPECT_EQ(edk::GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(),
                                     "ErfassModus", false),
              "1");

    testsupport::context().settings().ErfassModus = "7";
    ERFMOD_WND e(testsupport::context(), nullptr);
    e.SETUP();
    EXPECT_EQ(testsupport::context().settings().ErfassModus, "3");
    e.PSHCANCEL();
    EXPECT_EQ(edk::GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(),
                                     "ErfassModus", false),
              "1")
        << "cancel leaves the stored mode";

    // From the task-table window: the capture window is told.
    oeffne("SLE1", 2);
    ui->dialogHandlers.push_back([](QDialog& dlg) {
        dlg.findChild<QRadioButton*>("RB2")->click();
        return dlg.result();
    });
    w->PSHERFMODUS();
    EXPECT_EQ(w->txt(50)->text(), "2");
    EXPECT_EQ(erf.modeUpdates, 1);
    EXPECT_EQ(w->csle(), "13");
    EXPECT_FALSE(w->sle(2)->isEnabled());
}

TEST_F(TasktablesWindow, PointsFieldPlusAndDoubleClick)
{
    auto* page = erf.seite;
    std::vector<SLEMASKE*> felder;
    for (int n : {1, 2, 4, 5}) {
        auto* f = new SLEMASKE(page);
        f->setObjectName(QString("SLE%1").arg(n));
        f->setBesitzer(page, testsupport::context(), testsupport::merkwerte());
        felder.push_back(f);
    }
    erf.show();
    erf.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&erf));

    testsupport::merkwerte().LETZTER_WERT = " 7 ";
    felder[0]->setFocus();
    QTest::keyClick(felder[0], Qt::Key_Plus);
    EXPECT_EQ(felder[0]->text(), "7");
    EXPECT_FALSE(felder[0]->hasFocus());

    struct Case {
        int field;
        bool checkFails;
        bool opens;
        QString title;
    } cases[] = {
        {0, true, false, ""},
        {2, false, true, "Stapelerfassung zu Zeile 2 aus Planung"},
        {3, false, false, ""},
    };
    for (const Case& c : cases) {
        ui->dialogs.clear();
        ui->boxes.clear();
        erf.checks = 0;
        erf.checkFails = c.checkFails;
        QTest::mouseDClick(felder[c.field], Qt::LeftButton);
        EXPECT_EQ(erf.checks, 1) << c.field;
        EXPECT_EQ(!ui->dialogs.empty(), c.opens) << c.field;
        if (c.opens) {
            EXPECT_EQ(ui->dialogs.front(), c.title);
        }
        EXPECT_EQ(ui->shown("Prüfer", "Es müssen 3 Prüfer erfasst sein !"), c.checkFails);
    }
}
