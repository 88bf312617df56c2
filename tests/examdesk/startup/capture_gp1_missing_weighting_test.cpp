// A period whose weighting of Teil 1 holds no group weights yet (the record the group
// configuration makes for every trade area before one is set): the Teil-1 capture opens after
// one box that names the missing groups and where the weighting is set.
#include "examdesk/support/capture_gp1_fixture.h"

#include "examdesk/capture_gp1/Window_ERFGP1.h"

#include <QPointer>

using namespace capturetest;

namespace
{
class MissingWeightingTest : public ShellCaptureTest
{
};
} // namespace

TEST_F(MissingWeightingTest, OneBoxNamesTheMissingGroupsAndWhereToSetThem)
{
    makeTable(dp + "2024SO/24SO_WICHTUNG.DBF", tables::DBSTRUC_WICHTUNG(),
              {{{"VO", "VO2021"},
                {"TEIL", "1"},
                {"KZ", "1"},
                {"BERUF", "Beruf Eins"},
                {"DATUM", "20240301"},
                {"WIG", "30"}}});
    ui->boxes.clear();
    main->runCommand(28752);
    ASSERT_EQ(main->childWindows().size(), 1) << ui->log().join('\n').toStdString();
    QPointer<QWidget> w = main->childWindows().first();
    ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join('\n').toStdString();
    EXPECT_EQ(ui->boxes[0].caption, "Fehlende Wichtung");
    EXPECT_EQ(ui->boxes[0].text,
              "In der Gruppendatei des Zeitraums 2024SO fehlt die Wichtung der Gesellenprüfung "
              "Teil 1 für Beruf Eins:\r\n"
              "Gruppe 1 (Planung), Gruppe 2 (Montage), Gruppe 3 (Sicherheit), Gruppe 4 "
              "(Fehlersuche), Gruppe 5 (Übergabe)\r\n"
              "Ohne sie werden die Punkte dieser Gruppen nicht richtig berechnet.\r\n\r\n"
              "Tragen Sie die Wichtung im Menü Optionen - Gruppenkonfiguration (F3) ein, z.B. "
              "mit 'Gruppen-Standard' und 'Speichern'."
              "\r\nFür den Zeitraum 2024SO gilt nur eine Wichtung, die am oder nach dem Stichtag "
              "01.01.2024 gespeichert wurde; eine vorher gespeicherte Wichtung gilt für diesen "
              "Zeitraum nicht. Speichern Sie die Wichtung deshalb ab dem 01.01.2024 (erneut) mit "
              "'Speichern'.");
    delete w.data();
}

// A group file without any record (as a fresh data path holds it): the group check says so, and
// the weightings missing for that reason get no second box.
TEST_F(MissingWeightingTest, AnEmptyGroupFileGetsOneBox)
{
    makeTable(dp + "2024SO/24SO_WICHTUNG.DBF", tables::DBSTRUC_WICHTUNG(), {});
    testsupport::context().settings().WarnGrDat = true; // the group file's checks run
    ui->boxes.clear();
    main->runCommand(28752);
    ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join('\n').toStdString();
    EXPECT_EQ(ui->boxes[0].text, "Die Gruppen-Datei für die Bewertung enthält keine Datensätze.");
    for (QWidget* w : main->childWindows())
        delete w;
}
