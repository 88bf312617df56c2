// The batch capture window keeps what was typed and what was loaded: "Tabelle löschen" and a new
// count drop typed points (in the rows or still in the fields) only on a "Ja", an emptied table
// is never offered as the master, a load that gets nothing (a folder at the master's name, a
// master without tasks) changes nothing and names a folder as such, and a table just loaded or
// saved is nothing to save: it clears and prints without a question.
#include "examdesk/startup/tasktables_window_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <functional>

namespace
{

bool gefragt(const ui::ScriptedUi& ui, const char* part)
{
    return std::any_of(ui.boxes.begin(), ui.boxes.end(), [&](const ui::ShownBox& b) {
        return b.buttons != ui::Buttons::Ok && b.text.contains(QString::fromUtf8(part));
    });
}

} // namespace

TEST_F(TasktablesWindow, TypedPointsGoOnlyOnAYes)
{
    const struct {
        const char* what;
        std::function<void(SLEGRP_WND&)> run;
        const char* question;
        size_t rowsAfterYes;
    } actions[] = {
        {"Tabelle löschen", [](SLEGRP_WND& w) { w.button("PSHRESET")->click(); },
         "die Tabelle löschen", 0},
        {"a new count", [](SLEGRP_WND& w) { tippe(w.sle(5), "6"); }, "6 Aufgaben", 6},
    };
    // Return and Escape keep the points; "Ja" drops them.
    const std::deque<ui::Reply> answers[] = {{}, {ui::kEscape, ui::Reply::No}, {ui::Reply::Yes}};
    for (const auto& a : actions)
        for (const std::deque<ui::Reply>& answer : answers) {
            SCOPED_TRACE(std::string(a.what) + " " + std::to_string(answer.size()));
            oeffne("SLE1", 2);
            tippe(w->sle(1), "80"); // still in its field: the row takes it with the last field
            ui->boxes.clear();
            ui->replies = answer;
            a.run(*w);
            pump();
            ASSERT_TRUE(gefragt(ui.get(), a.question)) << ui->log().join("\n").toStdString();
            EXPECT_EQ(ui->boxes.back().defaultReply, ui::Reply::No);
            if (answer.empty() || answer.front() != ui::Reply::Yes) {
                EXPECT_EQ(w->zeilen().size(), 2u);
                EXPECT_EQ(w->sle(1)->text(), "80");
                continue;
            }
            EXPECT_EQ(w->zeilen().size(), a.rowsAfterYes);
        }

    // Emptied after its "Ja", the window offers nothing to save: Escape closes it and no master
    // is written.
    oeffne("SLE1", 2);
    tippe(w->sle(1), "80");
    ui->replies = {ui::Reply::Yes};
    w->button("PSHRESET")->click();
    ui->boxes.clear();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible()) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(w->TABELLENNAME("LEER")));
}

TEST_F(TasktablesWindow, ALoadThatGetsNothingChangesNothing)
{
    const struct {
        const char* what;
        std::function<void(const QString& master)> make;
    } cases[] = {
        {"a folder at the master's name", [](const QString& m) { QDir().mkpath(m); }},
        {"a master without tasks", [](const QString& m) { schreibe(m, tabelle({})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        oeffne("SLE1", 2);
        const QString master = w->TABELLENNAME("LEER");
        c.make(master);
        tippe(w->sle(1), "80");
        tippe(w->sle(2), "70");
        tippe(w->sle(3), "60");
        ASSERT_EQ(w->zeilen()[0][P1], "80");
        ASSERT_TRUE(w->chk(5)->isChecked());
        const QString datei = w->datei();
        const QString gezeigt = w->txt(5)->text();
        ui->boxes.clear();
        ui->replies = {ui::Reply::No}; // the rows may go for the load
        w->button("PSHLADELEER")->click();
        pump();
        EXPECT_TRUE(w->chk(5)->isChecked());
        EXPECT_EQ(w->datei(), datei);
        EXPECT_EQ(w->txt(5)->text(), gezeigt);
        EXPECT_EQ(w->zeilen()[0][P1], "80");
        EXPECT_TRUE(w->changed()) << ui->log().join("\n").toStdString();
        QDir(master).removeRecursively();
        QFile::remove(master);
    }
}

TEST_F(TasktablesWindow, ATableJustLoadedIsNothingToSave)
{
    oeffne("SLE1");
    schreibe(w->TABELLENNAME("NAME"), tabelle({{{"10", "20", "30", "100", "Eigene"}}}));
    oeffne("SLE1");
    ASSERT_EQ(w->zeilen().front()[AUFG], "Eigene");
    for (int i = 0; i < 2; ++i) {
        ui->boxes.clear();
        w->button("PSHLADE")->click();
        pump();
        EXPECT_FALSE(gefragt(ui.get(), "nicht erneut gespeichert")) << i;
        EXPECT_FALSE(w->changed()) << i;
        EXPECT_EQ(w->zeilen().front()[P1], "10") << i;
    }
}

// The window knows whether anything changed since the last load or save: a table just saved
// prints without the unsaved-changes question, and "Ja" to that question saves and then prints.
TEST_F(TasktablesWindow, APrintAfterASaveAsksNothingAndJaSavesAndPrints)
{
    const struct {
        const char* what;
        bool vorherGespeichert;
        std::deque<ui::Reply> antworten;
    } cases[] = {
        {"saved before the print", true, {}},
        {"Ja to the question", false, {ui::Reply::Yes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        oeffne("SLE1", 2);
        const QString master = w->TABELLENNAME("LEER");
        QFile::remove(master);
        w->button("PSHAUTO")->click(); // task texts: something to save
        ASSERT_TRUE(w->changed());
        if (c.vorherGespeichert) {
            ui->paths = {master};
            w->PSHSAVE();
            ASSERT_TRUE(QFileInfo(master).isFile()) << ui->log().join("\n").toStdString();
            EXPECT_FALSE(w->changed());
        }
        ui->boxes.clear();
        ui->dialogs.clear();
        ui->replies = c.antworten;
        ui->paths = {master};
        w->button("PSHDRUCK")->click();
        pump();
        EXPECT_EQ(gefragt(ui.get(), "nicht erneut gespeichert"), !c.vorherGespeichert);
        EXPECT_TRUE(QFileInfo(master).isFile());
        EXPECT_FALSE(w->changed());
        // The print went on to the printer's dialog.
        EXPECT_FALSE(ui->dialogs.empty()) << ui->log().join("\n").toStdString();
        QFile::remove(master);
    }
}

// "Tabelle löschen" right after a load drops nothing the file does not hold: no question.
TEST_F(TasktablesWindow, ClearingATableJustLoadedAsksNothing)
{
    oeffne("SLE1");
    schreibe(w->TABELLENNAME("NAME"), tabelle({{{"10", "20", "30", "100", "Eigene"}}}));
    oeffne("SLE1");
    ASSERT_EQ(w->zeilen().front()[P1], "10");
    ui->boxes.clear();
    ui->replies = {ui::Reply::No}; // would keep the rows if it asked
    w->button("PSHRESET")->click();
    pump();
    EXPECT_FALSE(gefragt(ui.get(), "Änderungen")) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(w->zeilen().empty());
}

// A folder where the master's file should be is named as a folder, on a load and on a save,
// never as a file the user may not open.
TEST_F(TasktablesWindow, AFolderAtTheMastersNameIsNamedAsAFolder)
{
    oeffne("SLE1", 2);
    const QString master = w->TABELLENNAME("LEER");
    ASSERT_TRUE(QDir().mkpath(master));
    const auto cleanup = qScopeGuard([&] { QDir(master).removeRecursively(); });
    const struct {
        const char* what;
        std::function<void()> run;
    } actions[] = {
        {"load",
         [&] {
             ui->replies = {ui::Reply::No}; // the new rows may go for the load
             w->button("PSHLADELEER")->click();
         }},
        {"save",
         [&] {
             ui->paths = {master};
             w->PSHSAVE();
         }},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.what);
        ui->boxes.clear();
        a.run();
        pump();
        const QString log = ui->log().join("\n");
        EXPECT_TRUE(log.contains("liegt ein Ordner, keine Tabellen-Datei.")) << log.toStdString();
        EXPECT_FALSE(log.contains("verweigert")) << log.toStdString();
        EXPECT_TRUE(QFileInfo(master).isDir());
    }
}
