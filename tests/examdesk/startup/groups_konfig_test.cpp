// The group configuration window driven offscreen: loading, editing, saving and reloading a
// definition (read back with dbfread as well), the weight checks, the default groups, a new
// period, and every choice of trade area, season, year and part loading what the save writes.
#include "common/tables/Tabellen_Pruefung.h"
#include "examdesk/groups/ConfigContext.h"
#include "examdesk/support/groups_fixture.h"
#include "examdesk/tools/Window_DATINFO.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using edk::groups::KONFIG_WND;
using namespace groupstest;

TEST_F(GroupsTest, LoadEditSaveReloadKeepsOtherRegulation)
{
    // An older regulation's record of the same part and trade area comes first in the table.
    std::vector<groupstest::Fields> recs{
        {{"VO", "VO2014"}, {"TEIL", "1"}, {"KZ", "1"}, {"GT1", "Alt"}, {"GW1", "99"}}};
    for (const auto& r : standardRecords())
        recs.push_back(r);
    makeTable(table("2024SO"), recs);

    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    EXPECT_EQ(field(w, 78), "Planung");
    EXPECT_EQ(field(w, 87), "10");
    EXPECT_EQ(field(w, 1), "1");
    EXPECT_EQ(field(w, 2), "Schriftlich");
    EXPECT_EQ(field(w, 76), "50");
    EXPECT_EQ(field(w, 100), "30");
    EXPECT_EQ(label(w, "TXT104"),
              QStringLiteral("2024SO * Teil 1 * VO2021 * Energie- und Gebäudetechnik"));
    EXPECT_EQ(label(w, "TXT101"), table("2024SO"));
    EXPECT_EQ(label(w, "TXT106"), "01.03.2024");
    // Teil 1: the Fachgespräch is off and empty, group 5 is on.
    EXPECT_FALSE(w.sle(90)->isEnabled());
    EXPECT_TRUE(w.sle(90)->text().isEmpty());
    EXPECT_TRUE(w.sle(61)->isEnabled());
    EXPECT_FALSE(button(w, "PSHSAVE")->isEnabled());
    EXPECT_TRUE(button(w, "PSHSTANDARD")->isEnabled());
    EXPECT_FALSE(w.changed());

    // Edit group 1: two sub-areas of 33,33 and 66,67 (an exact 100).
    w.sle(3)->setText(QStringLiteral("33,33"));
    w.sle(4)->setText(QStringLiteral("2-4"));
    w.sle(5)->setText(QStringLiteral("Praxis"));
    w.sle(6)->setText(QStringLiteral("66,67"));
    w.sle(78)->setText(QStringLiteral("Planung neu"));
    EXPECT_TRUE(w.changed());
    EXPECT_TRUE(button(w, "PSHSAVE")->isEnabled());

    ui->replies.push_back(ui::Reply::Yes);
    w.PSHSAVE();
    EXPECT_TRUE(ui->shown(QStringLiteral("Wichtung überschreiben"),
                          QStringLiteral("Eintrag überschreiben ?")))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Hinweis"),
                  QStringLiteral("Die Daten wurden in der Datei -WICHTUNG- gespeichert !")));
    EXPECT_FALSE(ui->shown(QStringLiteral("Fehler: Gruppe 1 ist ungleich 100%")));

    // The save reloads the window from the table.
    EXPECT_EQ(field(w, 3), "33,33");
    EXPECT_EQ(field(w, 4), "2-4");
    EXPECT_EQ(field(w, 78), "Planung neu");
    EXPECT_FALSE(w.changed());
    EXPECT_EQ(label(w, "TXT106"), "02.05.2024");

    const QJsonArray recsRead = dbfread(table("2024SO"));
    ASSERT_EQ(recsRead.size(), 17);
    const QJsonObject rec = findRecord(recsRead, "1", "1");
    EXPECT_EQ(rec.value("G11").toString().trimmed(), "33,33");
    EXPECT_EQ(rec.value("U12").toString().trimmed(), "2-4");
    EXPECT_EQ(rec.value("B12").toString().trimmed(), "Praxis");
    EXPECT_EQ(rec.value("GT1").toString().trimmed(), "Planung neu");
    EXPECT_EQ(rec.value("GT5").toString().trimmed(), QStringLiteral("Übergabe"));
    EXPECT_EQ(rec.value("WIG").toString().trimmed(), "30");
    EXPECT_EQ(rec.value("DATUM").toString(), "2024-05-02");
    // The older regulation's record is untouched.
    const QJsonObject old = findRecord(recsRead, "1", "1", "VO2014");
    EXPECT_EQ(old.value("GT1").toString().trimmed(), "Alt");
    EXPECT_EQ(old.value("GW1").toString().trimmed(), "99");
}

TEST_F(GroupsTest, Teil2LoadEmptiesTeil1FieldsAndKeepsGroupFiveOnSave)
{
    makeTable(table("2024SO"), standardRecords());
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    EXPECT_EQ(field(w, 76), "50");
    w.show();
    // With an edit pending, every click asks whether to drop it; kept, the box stays on Teil 1.
    w.sle(2)->setText(QStringLiteral("Neu"));
    for (int click = 1; click <= 2; ++click) {
        ui->boxes.clear();
        QTest::mouseClick(check(w, "CHK2"), Qt::LeftButton);
        EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                              QStringLiteral("Möchten Sie die Eingaben verwerfen und die "
                                             "Wichtungen von 2024SO Teil 2 für Energie- und "
                                             "Gebäudetechnik laden ?")))
            << click;
        EXPECT_FALSE(check(w, "CHK2")->isChecked());
        EXPECT_EQ(check(w, "CHK2")->text(), QStringLiteral("Gesellenprüfung Teil 1  [2]"));
        EXPECT_EQ(field(w, 2), "Neu");
    }
    // Dropped, the click loads the part it names.
    ui->replies = {ui::Reply::Yes};
    QTest::mouseClick(check(w, "CHK2"), Qt::LeftButton);
    EXPECT_EQ(check(w, "CHK2")->text(), QStringLiteral("Gesellenprüfung Teil 2  [1]"));
    EXPECT_EQ(field(w, 78), "Kundenauftrag");
    EXPECT_EQ(field(w, 90), "20");
    EXPECT_EQ(field(w, 100), "70");
    for (int n : {61, 75, 76, 77, 86, 87}) {
        EXPECT_FALSE(w.sle(n)->isEnabled()) << n;
        EXPECT_TRUE(w.sle(n)->text().isEmpty()) << n;
    }
    EXPECT_TRUE(w.sle(90)->isEnabled());
    EXPECT_EQ(label(w, "TXT105"), "2");

    w.sle(3)->setText(QStringLiteral("70"));
    w.sle(90)->setText(QStringLiteral("30"));
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHSAVE();
    EXPECT_FALSE(ui->shown(QStringLiteral("Fehler: Gruppen sind ungleich 100%")));
    EXPECT_FALSE(ui->shown(QStringLiteral("Fehler: Gruppe 1 ist ungleich 100%")));
    const QJsonObject rec = findRecord(dbfread(table("2024SO")), "2", "1");
    EXPECT_EQ(rec.value("G11").toString().trimmed(), "70");
    EXPECT_EQ(rec.value("FG2").toString().trimmed(), "30");
    EXPECT_TRUE(rec.value("GT5").toString().trimmed().isEmpty());
    EXPECT_TRUE(rec.value("SG1").toString().trimmed().isEmpty());
}

// A Fachgespräch weight outside the range the capture and the result list take (20-30) is
// refused at the save with the range named, whatever the sum of its group; the table keeps its
// record.
TEST_F(GroupsTest, FachgespraechWeightOutsideItsRangeIsRefusedAtTheSave)
{
    struct Fall {
        const char* schriftlich;
        const char* fachgespraech;
        bool gespeichert;
    };
    const Fall faelle[] = {{"65", "35", false},
                           {"85", "15", false},
                           {"70", "30", true},
                           {"80", "20", true},
                           {"75,5", "24,5", true}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.fachgespraech);
        makeTable(table("2024SO"), standardRecords());
        KONFIG_WND w(testsupport::context(), nullptr);
        check(w, "CHK2")->setChecked(true);
        ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
        w.sle(3)->setText(QString::fromLatin1(f.schriftlich));
        w.sle(90)->setText(QString::fromLatin1(f.fachgespraech));
        ui->boxes.clear();
        ui->replies.push_back(ui::Reply::Yes);
        w.PSHSAVE();
        const QJsonObject rec = findRecord(dbfread(table("2024SO")), "2", "1");
        if (f.gespeichert) {
            EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("gespeichert !")))
                << ui->log().join('\n').toStdString();
            EXPECT_EQ(rec.value("FG2").toString().trimmed(), QString::fromLatin1(f.fachgespraech));
            continue;
        }
        ui->replies.clear();
        EXPECT_EQ(ui->log(),
                  QStringList{QStringLiteral("Fehler: Wichtung Fachgespräch|Die Wichtung "
                                             "für das Fachgespräch ") +
                              QString::fromLatin1(f.fachgespraech) +
                              QStringLiteral(" ist nicht im Bereich 20-30.\r\nDie "
                                             "Daten wurden nicht gespeichert !")});
        EXPECT_EQ(rec.value("FG2").toString().trimmed(), "20");
    }
}

// A weight is a number: typed, a word never reaches a weight field; standing in one all the same
// (set by the program), the save refuses it by name instead of counting it as 0.
TEST_F(GroupsTest, AWordIsNoWeightTypedOrSaved)
{
    makeTable(table("2024SO"), standardRecords());
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    for (const int n : {6, 79, 76, 100}) {
        SCOPED_TRACE(n);
        w.sle(n)->clear();
        w.sle(n)->setFocus();
        QTest::keyClicks(w.sle(n), QStringLiteral("elf"));
        EXPECT_TRUE(w.sle(n)->text().isEmpty());
    }
    makeTable(table("2024SO"), standardRecords());
    KONFIG_WND w2(testsupport::context(), nullptr);
    ASSERT_TRUE(w2.SETUP(QStringLiteral("2024SO")));
    w2.sle(6)->setText(QStringLiteral("zwölf")); // group 1 still adds up to 100 without it
    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes};
    w2.PSHSAVE();
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler: Wichtung ist keine Zahl"),
                          QStringLiteral("Das Feld G12 enthält keine Zahl >zwölf<.")))
        << ui->log().join('\n').toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("gespeichert !")));
    EXPECT_NE(findRecord(dbfread(table("2024SO")), "1", "1").value("G12").toString().trimmed(),
              QStringLiteral("zwölf"));
}

struct SumCase {
    const char* name;
    bool part2;
    QStringList groupWeights; // SLE79.. (groups 1..5)
    QString partWeight;
    QStringList group3; // sub-area weights of group 3 (empty: unchanged)
    QString totalBox;   // expected text of the total box, empty: none
    bool saved;
    QString extraCaption; // another box that must be shown
};

void PrintTo(const SumCase& c, std::ostream* os)
{
    *os << c.name;
}

class GroupsSumTest : public GroupsTest, public ::testing::WithParamInterface<SumCase>
{
};

TEST_P(GroupsSumTest, WeightChecks)
{
    const SumCase& c = GetParam();
    makeTable(table("2024SO"), standardRecords());
    KONFIG_WND w(testsupport::context(), nullptr);
    if (c.part2)
        check(w, "CHK2")->setChecked(true);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    for (int g = 1; g <= c.groupWeights.size(); ++g)
        w.sle(77 + 2 * g)->setText(c.groupWeights.at(g - 1));
    w.sle(100)->setText(c.partWeight);
    for (int k = 1; k <= c.group3.size(); ++k)
        w.sle(30 + 3 * k)->setText(c.group3.at(k - 1));
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHSAVE();
    if (c.totalBox.isEmpty())
        EXPECT_FALSE(ui->shown(QStringLiteral("Fehler: Gruppen sind ungleich 100%")))
            << ui->log().join('\n').toStdString();
    else
        EXPECT_TRUE(ui->shown(QStringLiteral("Fehler: Gruppen sind ungleich 100%"), c.totalBox))
            << ui->log().join('\n').toStdString();
    EXPECT_EQ(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("gespeichert !")), c.saved)
        << ui->log().join('\n').toStdString();
    if (!c.extraCaption.isEmpty()) {
        EXPECT_TRUE(ui->shown(c.extraCaption)) << ui->log().join('\n').toStdString();
    }
    if (!c.saved) {
        EXPECT_FALSE(button(w, "PSHSAVE")->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupsSumTest,
    ::testing::Values(
        SumCase{"teil1_99",
                false,
                {"20", "40", "20", "10", "9"},
                "30",
                {},
                "Die Gewichtungs-Werte aller Gruppen sind 99 %",
                false,
                {}},
        SumCase{"teil1_exact_decimals",
                false,
                {"33,33", "33,33", "33,34", "", ""},
                "30",
                {},
                {},
                true,
                {}},
        SumCase{"teil1_tenths", false, {"0,1", "0,2", "99,7", "", ""}, "30", {}, {}, true, {}},
        SumCase{"teil1_group3_90",
                false,
                {"20", "40", "20", "10", "10"},
                "30",
                {"90"},
                {},
                false,
                "Fehler: Gruppe 3 ist ungleich 100%"},
        SumCase{"teil2_scaled", true, {"36", "12", "12", "10"}, "70", {}, {}, true, {}},
        SumCase{"teil2_shares", true, {"51,43", "17,14", "17,14", "14,29"}, "70", {}, {}, true, {}},
        SumCase{"teil2_off_refused",
                true,
                {"36", "12", "12", "5"},
                "70",
                {},
                "Die Gewichtungs-Werte aller Gruppen sind 65 %",
                false,
                {}},
        SumCase{"teil2_one_digit_share_of_exam",
                true,
                {"36", "12", "14,5", "7,5"},
                "70",
                {},
                {},
                true,
                {}},
        SumCase{"teil2_zero_part_weight",
                true,
                {"36", "12", "12", "10"},
                "0",
                {},
                {},
                false,
                "Fehler: Wichtung des Prüfungsteils"}),
    [](const ::testing::TestParamInfo<SumCase>& i) { return std::string(i.param.name); });

TEST_F(GroupsTest, NoToOverwriteSavesNothing)
{
    makeTable(table("2024SO"), standardRecords());
    const QByteArray before = groupstest::readAll(table("2024SO"));
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    w.sle(78)->setText(QStringLiteral("Anders"));
    ui->replies.push_back(ui::Reply::No);
    w.PSHSAVE();
    // The file as it is spelt: on this file system an upper-cased path names another file.
    ASSERT_NE(table("2024SO"), table("2024SO").toUpper());
    ASSERT_FALSE(ui->boxes.empty());
    EXPECT_EQ(ui->boxes.front().caption, "Wichtung überschreiben");
    EXPECT_EQ(ui->boxes.front().text,
              QStringLiteral("Die bestehenden Einträge in der Gruppen-Datei\r\n") +
                  table("2024SO") +
                  QStringLiteral("\r\nsoll überschrieben werden !\r\n\r\nEintrag überschreiben ?"));
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Die Daten wurden nicht gespeichert !")));
    EXPECT_EQ(groupstest::readAll(table("2024SO")), before);
    // The change stands, and "Speichern" stays ready for it.
    EXPECT_EQ(w.sle(78)->text(), QStringLiteral("Anders"));
    EXPECT_TRUE(w.changed());
    EXPECT_TRUE(button(w, "PSHSAVE")->isEnabled());
}

TEST_F(GroupsTest, LoadingClearsEveryField)
{
    // Area 2 has fewer sub-areas than what the window showed before: nothing of area 1 stays.
    auto recs = standardRecords();
    recs[0]["U12"] = "2";
    recs[0]["B12"] = "Zusatz";
    recs[0]["G12"] = "0";
    makeTable(table("2024SO"), recs);
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    EXPECT_EQ(field(w, 5), "Zusatz");
    w.setBERUF(QStringLiteral("2"));
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    EXPECT_TRUE(field(w, 4).isEmpty());
    EXPECT_TRUE(field(w, 5).isEmpty());
    EXPECT_TRUE(label(w, "TXT104").endsWith(QStringLiteral("Automatisierungs- und Systemtechnik")));
}

TEST_F(GroupsTest, PendingChangesAreAskedAboutBeforeLeavingAndChoosingAnotherArea)
{
    makeTable(table("2024SO"), standardRecords());
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    int finished = 0;
    QObject::connect(&w, &QDialog::finished, [&] { ++finished; });

    w.sle(2)->setText(QStringLiteral("Neu"));
    w.PSHCANCEL();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Möchten Sie die Eingaben verwerfen und das Fenster "
                                         "ohne Speichern schließen ?")));
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(button(w, "PSHSAVE")->isEnabled());

    // A new trade area while changes are pending is not taken over, however often it is chosen;
    // the list goes back to the area the fields show.
    w.sle(2)->setText(QStringLiteral("Neuer"));
    auto* cb = w.findChild<QComboBox*>(QStringLiteral("CB1"));
    for (int i = 0; i < 2; ++i) {
        cb->setCurrentIndex(2);
        emit cb->activated(2);
        EXPECT_EQ(w.BERUF(), "1");
        EXPECT_EQ(cb->currentIndex(), 0);
        EXPECT_EQ(field(w, 2), "Neuer");
    }
    // Dropped, the choice is taken over and the fields show that area's definition.
    ui->replies = {ui::Reply::Yes};
    cb->setCurrentIndex(2);
    emit cb->activated(2);
    EXPECT_EQ(w.BERUF(), "3");
    EXPECT_EQ(field(w, 2), "Schriftlich");
    EXPECT_FALSE(w.changed());

    w.PSHCANCEL();
    EXPECT_EQ(finished, 1);
}

// A period whose weighting table is older than its reference date warns once when the window
// loads it; reloading the same period (the part box, "Hole Wichtungen") does not warn again, and
// "Ende" closes the window, after the question on pending edits when there are any.
TEST_F(GroupsTest, OutdatedPeriodWarnsOnceAndEndCloses)
{
    makeTable(table("2024SO"), standardRecords());
    {
        // The table's header date: 30.11.2023, before the period's reference date 01.01.2024.
        QFile f(table("2024SO"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(1));
        ASSERT_EQ(f.write(QByteArray("\x7b\x0b\x1e", 3)), 3);
    }
    edk::RunContext& context = testsupport::context();
    context.settings().WarnGrDat = true;
    // The installation's data path is this one, so that the warning offers no copy.
    struct KeepInstallPath {
        edk::RunContext& c;
        const QString before = c.settings().InstallPath;
        ~KeepInstallPath() { c.settings().InstallPath = before; }
    } keep{context};
    context.settings().InstallPath = dp;
    const auto warnings = [this] {
        int n = 0;
        for (const ui::ShownBox& b : ui->boxes)
            n += b.caption.contains(QStringLiteral("ist zu alt !")) ? 1 : 0;
        return n;
    };

    KONFIG_WND w(context, nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    EXPECT_EQ(warnings(), 1);
    int finished = 0;
    QObject::connect(&w, &QDialog::finished, [&] { ++finished; });
    w.show();
    QTest::mouseClick(check(w, "CHK2"), Qt::LeftButton);
    EXPECT_EQ(field(w, 90), "20") << "the part box loads Teil 2";
    QTest::mouseClick(check(w, "CHK2"), Qt::LeftButton);
    QTest::mouseClick(button(w, "PSHHOLE"), Qt::LeftButton);
    EXPECT_EQ(warnings(), 1) << ui->log().join('\n').toStdString();

    w.sle(2)->setText(QStringLiteral("Neu"));
    QTest::mouseClick(button(w, "PSHCANCEL"), Qt::LeftButton);
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Es wurden Änderungen in den Eingabefeldern")));
    EXPECT_EQ(finished, 0);
    ui->replies = {ui::Reply::Yes}; // drop the edit
    QTest::mouseClick(button(w, "PSHCANCEL"), Qt::LeftButton);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(warnings(), 1);
}

TEST_F(GroupsTest, ClearEnablesCopyAndKeepsFachgespraechAndPartWeight)
{
    makeTable(table("2024SO"), standardRecords());
    KONFIG_WND w(testsupport::context(), nullptr);
    check(w, "CHK2")->setChecked(true);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    EXPECT_FALSE(button(w, "PSHKOPIE")->isEnabled());
    w.PSHCLEAR();
    EXPECT_TRUE(button(w, "PSHKOPIE")->isEnabled());
    EXPECT_TRUE(button(w, "PSHSAVE")->isEnabled());
    EXPECT_TRUE(field(w, 1).isEmpty());
    EXPECT_TRUE(field(w, 78).isEmpty());
    EXPECT_EQ(field(w, 90), "20");
    EXPECT_EQ(field(w, 100), "70");
}

TEST_F(GroupsTest, DefaultGroupsFromParam)
{
    makeTable(table("2024SO"), standardRecords());
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    w.sle(78)->setText(QStringLiteral("x"));
    w.sle(2)->setText(QStringLiteral("Anders"));
    w.sle(6)->setText(QStringLiteral("40"));
    w.PSHSTANDARD();
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Parameter-Datenbank"),
                  QStringLiteral("Es bestehen keine Einträge in der Parameter-Datenbank !")));
    const QStringList titles{"Planung", "Montage", "Sicherheit", "Fehlersuche",
                             QStringLiteral("Übergabe")};
    const QStringList weights{"20", "40", "20", "10", "10"};
    for (int g = 1; g <= 5; ++g) {
        EXPECT_EQ(field(w, 76 + 2 * g), titles.at(g - 1));
        EXPECT_EQ(field(w, 77 + 2 * g), weights.at(g - 1));
    }
    // The whole default weighting of the part: the first sub-area of every group, the rest of
    // the groups emptied.
    EXPECT_EQ(field(w, 2), "Schriftlich");
    EXPECT_EQ(field(w, 3), "100");
    EXPECT_TRUE(field(w, 6).isEmpty());
    EXPECT_EQ(field(w, 100), "30");

    const QJsonArray param = dbfread(dp + QStringLiteral("PARAM.DBF"));
    ASSERT_EQ(param.size(), 9);
    EXPECT_EQ(param.at(4).toObject().value("BEZ").toString().trimmed(), QStringLiteral("Übergabe"));
    EXPECT_EQ(param.at(5).toObject().value("BEZ").toString().trimmed(), "Kundenauftrag");

    // Second press: no box; Teil 2 leaves group 5 as it was.
    ui->boxes.clear();
    check(w, "CHK2")->setChecked(true);
    w.sle(86)->setText(QStringLiteral("G5"));
    w.PSHSTANDARD();
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_EQ(field(w, 78), "Kundenauftrag");
    EXPECT_EQ(field(w, 84), "WiSo");
    EXPECT_EQ(field(w, 85), "10");
    EXPECT_EQ(field(w, 86), "G5");
}

TEST_F(GroupsTest, NewPeriodIsCreatedFilledAndStored)
{
    KONFIG_WND w(testsupport::context(), nullptr);
    ui->replies = {ui::Reply::Yes /* create; nothing is there to overwrite */};
    ASSERT_TRUE(w.SETUP(QStringLiteral("2025WI")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Info"), table("2025WI")));
    EXPECT_FALSE(QFileInfo::exists(dp + QStringLiteral("2025WI/Liesmich.Txt")));
    EXPECT_TRUE(w.newTable());
    for (int g = 1; g <= 5; ++g) {
        const int n = 15 * (g - 1) + 1;
        EXPECT_EQ(field(w, n), "1");
        EXPECT_EQ(field(w, n + 1), "Schriftlich");
        EXPECT_EQ(field(w, n + 2), "100");
    }
    EXPECT_EQ(field(w, 78), "Planung");
    EXPECT_EQ(field(w, 100), "30");
    EXPECT_TRUE(button(w, "PSHKOPIE")->isEnabled());
    EXPECT_FALSE(button(w, "PSHSAVE")->isEnabled());
    EXPECT_TRUE(check(w, "CHK1")->isChecked());
    EXPECT_EQ(check(w, "CHK1")->text(), "WINTER [S]");

    const QJsonArray recs = dbfread(table("2025WI"));
    ASSERT_EQ(recs.size(), 16);
    for (int i = 0; i < 16; ++i) {
        const QJsonObject o = recs.at(i).toObject();
        EXPECT_EQ(o.value("KZ").toString().trimmed(), QString::number(i / 2 + 1));
        EXPECT_EQ(o.value("TEIL").toString(), i % 2 ? "2" : "1");
        EXPECT_EQ(o.value("WIG").toString().trimmed(), i % 2 ? "70" : "30");
        EXPECT_EQ(o.value("VO").toString(), "VO2021");
    }
    EXPECT_EQ(recs.at(0).toObject().value("GT5").toString().trimmed(), QStringLiteral("Übergabe"));
}

// Every control that chooses what "Speichern" writes (trade area, season, year, part) loads that
// definition at once, through the real window: without typed input at once; with typed input
// after the unsaved-input question, whose "Nein" (the default) keeps the input and puts the
// control back. A period without a weighting table shows empty fields and says so. Afterwards
// the labels name the file and the choice, the fields hold what is stored there, and "Speichern"
// writes into exactly that record.
TEST_F(GroupsTest, EveryChoiceLoadsWhatTheSaveWrites)
{
    enum class Eingabe { Keine, Nein, Ja };
    const struct Wahl {
        const char* name;
        std::function<void(KONFIG_WND&)> tun;
        const char* zeitraum;
        const char* teil;
        const char* beruf;
        const char* titel; // group 1's title stored there; empty: no weighting table
    } wahlen[] = {
        {"the last trade area in the list",
         [](KONFIG_WND& w) {
             auto* cb = w.findChild<QComboBox*>(QStringLiteral("CB1"));
             cb->setFocus();
             QTest::keyClick(cb, Qt::Key_End);
         },
         "2024SO", "1", "8", "Acht"},
        {"WINTER ticked",
         [](KONFIG_WND& w) { QTest::mouseClick(check(w, "CHK1"), Qt::LeftButton); }, "2024WI", "1",
         "1", "Winter"},
        {"year 2025 by the arrow key",
         [](KONFIG_WND& w) {
             auto* d = w.findChild<QDateEdit*>(QStringLiteral("DTP1"));
             d->setFocus();
             QTest::keyClick(d, Qt::Key_Up);
         },
         "2025SO", "1", "1", ""},
        {"Teil 2 ticked",
         [](KONFIG_WND& w) { QTest::mouseClick(check(w, "CHK2"), Qt::LeftButton); }, "2024SO", "2",
         "1", "Kundenauftrag"},
    };
    auto sommer = standardRecords();
    sommer[14]["GT1"] = "Acht"; // Teil 1 of trade area 8
    makeTable(table("2024SO"), sommer);
    auto winter = standardRecords();
    winter[0]["GT1"] = "Winter";
    makeTable(table("2024WI"), winter);

    for (const Wahl& c : wahlen)
        for (const Eingabe e : {Eingabe::Keine, Eingabe::Nein, Eingabe::Ja}) {
            SCOPED_TRACE(std::string(c.name) + (e == Eingabe::Keine  ? ", nothing typed"
                                                : e == Eingabe::Nein ? ", typed, Nein"
                                                                     : ", typed, Ja"));
            KONFIG_WND w(testsupport::context(), nullptr);
            ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            if (e != Eingabe::Keine) {
                w.sle(2)->setFocus();
                QTest::keyClicks(w.sle(2), QStringLiteral(" getippt"));
            }
            ui->boxes.clear();
            ui->replies.clear();
            if (e == Eingabe::Ja)
                ui->replies = {ui::Reply::Yes};
            c.tun(w);
            const QString log = ui->log().join('\n');
            EXPECT_EQ(ui->shown(QStringLiteral("Hinweis"),
                                QStringLiteral("Möchten Sie die Eingaben verwerfen und die "
                                               "Wichtungen von ") +
                                    QLatin1String(c.zeitraum) + QStringLiteral(" Teil ") +
                                    QLatin1String(c.teil) + QStringLiteral(" für ") +
                                    edk::groups::berufName(testsupport::context(),
                                                           QLatin1String(c.beruf)) +
                                    QStringLiteral(" laden ?")),
                      e != Eingabe::Keine)
                << log.toStdString();
            EXPECT_TRUE(ui->replies.empty());
            if (e == Eingabe::Nein) {
                // Nothing changed: the controls name what the fields hold, the input stays.
                EXPECT_EQ(w.periodOfControls(), "2024SO");
                EXPECT_EQ(w.partDigit(), "1");
                EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("CB1"))->currentIndex(), 0);
                EXPECT_EQ(check(w, "CHK1")->text(), "SOMMER [W]");
                EXPECT_EQ(check(w, "CHK2")->text(), QStringLiteral("Gesellenprüfung Teil 1  [2]"));
                EXPECT_EQ(field(w, 2), QStringLiteral("Schriftlich getippt"));
                EXPECT_TRUE(w.changed());
                EXPECT_TRUE(button(w, "PSHSAVE")->isEnabled());
                EXPECT_EQ(label(w, "TXT101"), table("2024SO"));
                w.hide();
                continue;
            }
            const QString zeitraum = QLatin1String(c.zeitraum);
            const bool datei = *c.titel != 0;
            EXPECT_EQ(w.periodOfControls(), zeitraum);
            EXPECT_EQ(label(w, "TXT101"), table(zeitraum));
            EXPECT_EQ(label(w, "TXT104"),
                      zeitraum + QStringLiteral(" * Teil ") + QLatin1String(c.teil) +
                          QStringLiteral(" * VO2021 * ") +
                          edk::groups::berufName(testsupport::context(), QLatin1String(c.beruf)));
            EXPECT_EQ(label(w, "TXT105"), QLatin1String(c.teil));
            EXPECT_EQ(field(w, 100), QLatin1String(c.teil) == QLatin1String("1") ? "30" : "70");
            EXPECT_EQ(field(w, 78), QLatin1String(c.titel));
            EXPECT_EQ(field(w, 2), datei ? QStringLiteral("Schriftlich") : QString());
            EXPECT_FALSE(w.changed());
            EXPECT_FALSE(button(w, "PSHSAVE")->isEnabled());
            EXPECT_TRUE(button(w, "PSHSTANDARD")->isEnabled());
            // Without a file: the stored weighting on show may be taken along ("Nein", the
            // default, leaves the fields empty); dropped input is never offered, a notice says
            // why the fields are empty.
            EXPECT_EQ(ui->shown(QStringLiteral("Wichtung übernehmen"),
                                QStringLiteral("Sollen die Eingabefelder die Wichtung von 2024SO "
                                               "Teil 1 für Energie- und Gebäudetechnik als "
                                               "Vorschlag behalten ?")),
                      !datei && e == Eingabe::Keine)
                << log.toStdString();
            EXPECT_EQ(ui->shown(QStringLiteral("Hinweis"),
                                QStringLiteral("Der Zeitraum ") + zeitraum +
                                    QStringLiteral(" hat für Teil 1, Energie- und "
                                                   "Gebäudetechnik noch keine Wichtung.\r\nEs "
                                                   "gibt noch keine Gruppen-Datei:\r\n") +
                                    table(zeitraum)),
                      !datei && e == Eingabe::Ja)
                << log.toStdString();
            if (e == Eingabe::Ja)
                continue;

            // "Speichern" writes what the window shows into the record it names.
            ui->boxes.clear();
            if (datei) {
                w.sle(78)->setFocus();
                QTest::keyClicks(w.sle(78), QStringLiteral(" 2"));
                ui->replies = {ui::Reply::Yes}; // overwrite the stored weighting
            } else {
                QTest::mouseClick(button(w, "PSHSTANDARD"), Qt::LeftButton);
                ui->replies = {ui::Reply::Yes}; // create the period's table
            }
            ASSERT_TRUE(button(w, "PSHSAVE")->isEnabled());
            QTest::mouseClick(button(w, "PSHSAVE"), Qt::LeftButton);
            EXPECT_TRUE(ui->replies.empty()) << ui->log().join('\n').toStdString();
            EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                                  QStringLiteral("Die Daten wurden in der Datei -WICHTUNG- "
                                                 "gespeichert !")))
                << ui->log().join('\n').toStdString();
            const QJsonArray recs = dbfread(table(zeitraum));
            EXPECT_EQ(findRecord(recs, QLatin1String(c.teil), QLatin1String(c.beruf))
                          .value("GT1")
                          .toString()
                          .trimmed(),
                      datei ? QLatin1String(c.titel) + QStringLiteral(" 2")
                      : QLatin1String(c.teil) == QLatin1String("1")
                          ? QStringLiteral("Planung")
                          : QStringLiteral("Kundenauftrag"));
            // Every other record is as it was: the record of the former choice above all.
            int geaendert = 0;
            for (const QJsonValue& v : recs)
                geaendert += v.toObject().value("DATUM").toString() == "2024-05-02" ? 1 : 0;
            EXPECT_EQ(geaendert, datei ? 1 : 16);
            EXPECT_EQ(field(w, 78), datei ? QLatin1String(c.titel) + QStringLiteral(" 2")
                                          : QStringLiteral("Planung"));
            EXPECT_FALSE(w.changed());
            w.hide();
            // Back to the tables the next case starts from.
            ASSERT_TRUE(QDir(dp + QStringLiteral("2025SO")).removeRecursively());
            for (const char* z : {"2024SO", "2024WI"})
                ASSERT_TRUE(QFile::remove(table(QLatin1String(z))));
            makeTable(table("2024SO"), sommer);
            makeTable(table("2024WI"), winter);
        }
}

// A period that has no weighting for the part and trade area on show (no table yet, an empty
// table, a record without a weighting) may take the stored one along when the year or season
// changes: "Ja" keeps it in the fields as what "Speichern" writes there, "Nein" (the default)
// leaves them empty. Nothing is written until "Speichern".
TEST_F(GroupsTest, APeriodWithoutAWeightingMayTakeTheShownOneAlong)
{
    enum class Ziel { OhneDatei, LeereDatei, SatzOhneWichtung };
    auto ohneWichtung = standardRecords();
    for (auto& r : ohneWichtung)
        r = {{"VO", r["VO"]},       {"TEIL", r["TEIL"]},   {"KZ", r["KZ"]},
             {"BERUF", r["BERUF"]}, {"DATUM", r["DATUM"]}, {"WIG", r["WIG"]}};
    for (const Ziel z : {Ziel::OhneDatei, Ziel::LeereDatei, Ziel::SatzOhneWichtung})
        for (const bool ja : {false, true}) {
            SCOPED_TRACE(std::to_string(int(z)) + (ja ? " Ja" : " Nein"));
            QDir(dp + QStringLiteral("2025SO")).removeRecursively();
            QFile::remove(table("2024SO"));
            makeTable(table("2024SO"), standardRecords());
            if (z != Ziel::OhneDatei)
                makeTable(table("2025SO"),
                          z == Ziel::LeereDatei ? std::vector<Fields>{} : ohneWichtung);
            const QByteArray vorher = groupstest::readAll(table("2025SO"));
            KONFIG_WND w(testsupport::context(), nullptr);
            ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
            w.show();
            auto* d = w.findChild<QDateEdit*>(QStringLiteral("DTP1"));
            d->setFocus();
            ui->boxes.clear();
            ui->replies = {ja ? ui::Reply::Yes : ui::Reply::No};
            QTest::keyClick(d, Qt::Key_Up);
            EXPECT_TRUE(ui->replies.empty());
            EXPECT_EQ(ui->shown(QStringLiteral("Wichtung übernehmen"),
                                QStringLiteral("Es gibt noch keine Gruppen-Datei:\r\n") +
                                    table("2025SO")),
                      z == Ziel::OhneDatei)
                << ui->log().join('\n').toStdString();
            EXPECT_EQ(label(w, "TXT101"), table("2025SO"));
            EXPECT_EQ(field(w, 78), ja ? QStringLiteral("Planung") : QString());
            EXPECT_EQ(field(w, 76), ja ? QStringLiteral("50") : QString());
            EXPECT_EQ(button(w, "PSHSAVE")->isEnabled(), ja);
            EXPECT_FALSE(w.changed()) << "nothing was typed";
            EXPECT_EQ(groupstest::readAll(table("2025SO")), vorher) << "nothing written yet";
            if (ja) {
                if (z == Ziel::OhneDatei)
                    ui->replies = {ui::Reply::Yes}; // create the table
                QTest::mouseClick(button(w, "PSHSAVE"), Qt::LeftButton);
                const QJsonObject rec = findRecord(dbfread(table("2025SO")), "1", "1");
                EXPECT_EQ(rec.value("GT1").toString().trimmed(), "Planung");
                EXPECT_EQ(rec.value("B11").toString().trimmed(), "Schriftlich");
                EXPECT_EQ(rec.value("SG1").toString().trimmed(), "50");
                EXPECT_FALSE(ui->shown(QStringLiteral("Wichtung überschreiben")))
                    << "there was nothing to overwrite";
                EXPECT_EQ(field(w, 78), "Planung") << "the window shows what it stored";
            }
            w.hide();
        }
}
