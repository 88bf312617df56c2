// The task table's first save in a period whose table folder is not there yet: "Ja" to the
// print's unsaved-changes question makes the folder and opens the save dialog in it, the table
// goes where the dialog's title says and "Tabelle des Prüflings laden" finds it there. A table
// saved into another folder is told as lying there, not as the candidate's table; a folder that
// cannot be made saves nothing and says so.
#include "examdesk/startup/tasktables_window_fixture.h"

#include <QDir>
#include <QPushButton>

TEST_F(TasktablesWindow, TheFirstSaveMakesThePeriodsTableFolderAndOpensInIt)
{
    ASSERT_TRUE(QDir(dp + "2024SO/Tabellen").removeRecursively());
    oeffne("SLE1", 2);
    for (int r = 0; r < 2; ++r) {
        tippe(w->sle(1), "80");
        tippe(w->sle(2), "80");
        tippe(w->sle(3), "90");
    }
    const QString ziel = w->TABELLENNAME("NAME");
    const QString ordner = dp + "2024SO/Tabellen/";
    ASSERT_TRUE(ziel.startsWith(ordner)) << ziel.toStdString();
    ASSERT_FALSE(QFileInfo::exists(ordner));

    ui->boxes.clear();
    ui->dialogFolders.clear();
    ui->replies = {ui::Reply::Yes}; // the print's question: save first
    ui->paths = {ziel};             // the dialog's name taken as it is proposed
    w->button("PSHDRUCK")->click(); // the print dialog afterwards is cancelled
    pump();
    ASSERT_FALSE(ui->dialogFolders.empty());
    EXPECT_EQ(ui->dialogFolders.front(), ziel) << "the save dialog opens in the period's folder";
    EXPECT_TRUE(QFileInfo(ziel).isFile()) << ui->log().join('\n').toStdString();
    EXPECT_TRUE(ui->shown("Tabelle schreiben", "die Tabelle wurde geschrieben !"));
    EXPECT_FALSE(ui->shown("Tabelle schreiben", "Sie liegt in"));

    // The candidate's table is found where it was saved.
    oeffne("SLE1");
    EXPECT_EQ(w->datei(), ziel);
    EXPECT_EQ(spalte(w->zeilen(), P3), QStringList({"90", "90"}));
}

TEST_F(TasktablesWindow, ASaveElsewhereIsToldAsLyingThere)
{
    oeffne("SLE1", 2);
    for (int r = 0; r < 2; ++r) {
        tippe(w->sle(1), "80");
        tippe(w->sle(2), "80");
        tippe(w->sle(3), "90");
    }
    ASSERT_TRUE(QDir().mkpath(root.file("anderswo")));
    const QString anderswo = root.file("anderswo/meine.TAB");
    ui->boxes.clear();
    ui->paths = {anderswo};
    w->PSHSAVE();
    ASSERT_TRUE(QFileInfo(anderswo).isFile());
    EXPECT_TRUE(ui->shown("Tabelle schreiben", "Sie liegt in\r\n" + anderswo +
                                                   "\r\nund nicht unter dem Namen des Prüflings"))
        << ui->log().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(w->TABELLENNAME("NAME")));
}

TEST_F(TasktablesWindow, AFolderThatCannotBeMadeSavesNothing)
{
    ASSERT_TRUE(QDir(dp + "2024SO/Tabellen").removeRecursively());
    // A file where the table folder should be: no folder can be made there.
    schreibe(dp + "2024SO/Tabellen", "kein Ordner");
    oeffne("SLE1", 2);
    tippe(w->sle(1), "80");
    const QString ziel = w->TABELLENNAME("NAME");
    ASSERT_FALSE(ziel.isEmpty());
    ui->boxes.clear();
    ui->dialogFolders.clear();
    ui->paths = {ziel};
    EXPECT_FALSE(w->PSHSAVE());
    EXPECT_TRUE(ui->dialogFolders.empty()) << "no dialog in a folder that is not there";
    EXPECT_TRUE(ui->shown("Tabelle schreiben", "konnte nicht angelegt werden"))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(w->changed());
    EXPECT_EQ(ui->paths.size(), 1u);
}
