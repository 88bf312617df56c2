// The group configuration window and its files: a missing, outdated or foreign weighting table,
// a copy from a single group file, the file information and the trade-area window, and a
// rebuild that fails.
#include "common/tables/Tabellen_Pruefung.h"
#include "examdesk/support/groups_fixture.h"
#include "examdesk/tools/Window_DATINFO.h"
#include "support/forwarding_db.h"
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

namespace
{
// The trade-area window of the "Edit" button: records the codes it is opened for.
struct RecordTradeAreas final : edk::groups::TradeAreaWindow {
    QStringList codes;
    void openTradeAreas(QWidget*, const QString& code) override { codes << code; }
};
} // namespace

TEST_F(GroupsTest, MissingTableDeclinedRefusesLoad)
{
    KONFIG_WND w(testsupport::context(), nullptr);
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(w.SETUP(QStringLiteral("2023WI")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Die Gruppendatei ist nicht vorhanden"), table("2023WI")));
    EXPECT_FALSE(QDir(dp + QStringLiteral("2023WI")).exists());
}

TEST_F(GroupsTest, CopyFromSingleGroupFileKeepsItsTitlesAndWeights)
{
    makeTable(table("2024SO"), standardRecords());
    // An old single group file of period 2003SO, trade area 1, 32 records.
    const QString old = dp + QStringLiteral("G12003SO1A.DBF");
    ASSERT_TRUE(testsupport::context().engine().create(
        old, {{"UG", 'C', 5, 0}, {"BG", 'C', 25, 0}, {"GG", 'C', 6, 0}}, false));
    {
        std::unique_ptr<tables::Db> db =
            testsupport::context().engine().open(old, tables::Share::Exclusive);
        ASSERT_TRUE(db);
        for (int r = 1; r <= 32; ++r) {
            ASSERT_TRUE(db->appendBlank());
            if (r <= 25) {
                EXPECT_TRUE(db->putStr("UG", QString::number(r)));
                EXPECT_TRUE(db->putStr("BG", QStringLiteral("Bereich %1").arg(r)));
                EXPECT_TRUE(db->putStr("GG", QString::number(r)));
            } else if (r <= 27) {
                EXPECT_TRUE(db->putStr("GG", r == 26 ? "40" : "60"));
            } else {
                EXPECT_TRUE(db->putStr("BG", QStringLiteral("Alt-Gruppe %1").arg(r - 27)));
                EXPECT_TRUE(db->putStr("GG", QString::number(r - 7)));
            }
        }
        EXPECT_TRUE(db->close());
    }
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    w.PSHCLEAR();
    ui->paths.push_back(old);
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHKOPIE();
    EXPECT_FALSE(button(w, "PSHKOPIE")->isEnabled());
    ASSERT_TRUE(
        ui->shown(QStringLiteral("Anfrage zur Daten-Übernahme"),
                  QStringLiteral("Teil 1 Zeitraum 2003SO Beruf Energie- und Gebäudetechnik")))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(ui->shown(QStringLiteral("Anfrage zur Daten-Übernahme"),
                          QStringLiteral("1    |Bereich 1")));
    EXPECT_EQ(ui->tones.size(), 1u);
    EXPECT_EQ(field(w, 1), "1");
    EXPECT_EQ(field(w, 74), QStringLiteral("Bereich 25"));
    EXPECT_EQ(field(w, 75), "25");
    EXPECT_EQ(field(w, 76), "40");
    EXPECT_EQ(field(w, 77), "60");
    EXPECT_EQ(field(w, 78), QStringLiteral("Alt-Gruppe 1"));
    EXPECT_EQ(field(w, 79), "21");
    EXPECT_EQ(field(w, 86), QStringLiteral("Alt-Gruppe 5"));
    EXPECT_EQ(field(w, 87), "25");
    EXPECT_TRUE(button(w, "PSHSAVE")->isEnabled());

    // A file without the group fields is refused.
    const QString bad = dp + QStringLiteral("G12003SO9.DBF");
    ASSERT_TRUE(testsupport::context().engine().create(bad, {{"XX", 'C', 5, 0}}, false));
    ui->paths.push_back(bad);
    ui->boxes.clear();
    w.PSHKOPIE();
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_NE(ui->boxes[0].text.indexOf(QStringLiteral("keine Gruppen-Datei")), -1);
}

TEST_F(GroupsTest, OutdatedTableIsRebuiltWithItsRecords)
{
    // The layout of older programs: no Fachgespräch field.
    tables::Structure oldLayout = tables::DBSTRUC_WICHTUNG();
    oldLayout.pop_back();
    auto recs = standardRecords();
    recs.push_back({{"VO", "VO2021"}, {"TEIL", "1"}, {"KZ", "9"}, {"*", ""}});
    makeTable(table("2024SO"), recs, oldLayout);

    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Es wurde eine Datei-Reorganisation durchgeführt.\r\n") +
                              table("2024SO") + QStringLiteral("\r\n und korrekt beendet.\r\n")))
        << ui->log().join('\n').toStdString();
    const QJsonArray read = dbfread(table("2024SO"));
    EXPECT_EQ(read.size(), 16);
    EXPECT_EQ(lastFields.size(), 96);
    EXPECT_EQ(lastFields.last().toString(), "FG2");
    EXPECT_EQ(findRecord(read, "1", "1").value("GT1").toString().trimmed(), "Planung");
    // The old layout meant a Fachgespräch weight of 20 to every reader; the rebuild keeps it.
    for (const QJsonValue& v : read)
        EXPECT_EQ(v.toObject().value("FG2").toString().trimmed(), "20");
    // Only the table is left in the period folder.
    EXPECT_EQ(QDir(dp + QStringLiteral("2024SO")).entryList(QDir::Files),
              QStringList{QStringLiteral("24SO_WICHTUNG.DBF")});
    EXPECT_EQ(field(w, 78), "Planung");
    check(w, "CHK2")->setChecked(true);
    w.PSHHOLE();
    EXPECT_EQ(field(w, 90), "20");
}

TEST_F(GroupsTest, RebuildThatCannotHaveTheTableLeavesItAlone)
{
    tables::Structure oldLayout = tables::DBSTRUC_WICHTUNG();
    oldLayout.pop_back();
    makeTable(table("2024SO"), standardRecords(), oldLayout);
    const QByteArray before = groupstest::readAll(table("2024SO"));
    // Another open holds the table: the rebuild must not touch it.
    std::unique_ptr<tables::Db> other =
        testsupport::context().engine().open(table("2024SO"), tables::Share::Shared);
    ASSERT_TRUE(other && other->isOpen());
    KONFIG_WND w(testsupport::context(), nullptr);
    w.REORG(table("2024SO"));
    EXPECT_TRUE(
        ui->shown(QString(), QStringLiteral("konnte zur Reorganisation nicht umbenannt werden !")));
    EXPECT_TRUE(other->close());
    EXPECT_EQ(groupstest::readAll(table("2024SO")), before);
    EXPECT_EQ(QDir(dp + QStringLiteral("2024SO")).entryList(QDir::Files).size(), 1);
}

TEST_F(GroupsTest, PeriodFolderThatCannotBeMadeStopsTheLoad)
{
    // A file stands where the period folder would go.
    QFile blocker(dp + QStringLiteral("2023SO"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KONFIG_WND w(testsupport::context(), nullptr);
    ui->replies = {ui::Reply::Yes};
    EXPECT_FALSE(w.SETUP(QStringLiteral("2023SO")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Abbruch"),
                          QStringLiteral("Der neue Pfad konnte nicht generiert werden !")))
        << ui->log().join('\n').toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Info")));
}

TEST_F(GroupsTest, FileInfoShowsTheStructureOfTheShownTable)
{
    makeTable(table("2024SO"), standardRecords());
    // The structure viewer is the one the start-up connects.
    struct Tools final : edk::groups::TableStructureViewer {
        void showFileStructure(QWidget* owner, const QString& file) override
        {
            edk::tools::dateiInfoZeigen(testsupport::context(), owner, file);
        }
    } tools;
    edk::groups::GroupsShell services;
    services.tools = &tools;
    KONFIG_WND w(testsupport::context(), nullptr);
    w.setShell(services);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    QString path, fields;
    ui->dialogHandlers.push_back([&](QDialog& d) {
        path = d.findChild<QLineEdit*>(QStringLiteral("SLE1"))->text();
        fields = d.findChild<QLabel*>(QStringLiteral("TXT4"))->text();
        return int(QDialog::Rejected);
    });
    w.PSHINFO();
    ASSERT_EQ(ui->dialogs.size(), 1u);
    EXPECT_EQ(ui->dialogs[0], QStringLiteral("Datei-Struktur-Info"));
    EXPECT_EQ(path, table("2024SO"));
    EXPECT_EQ(fields, QStringLiteral("96"));
}

// The trade-area and file-info buttons open the windows of the areas handed in; without them
// the trade-area button does nothing and the file info is the window's own short list.
TEST_F(GroupsTest, TradeAreaAndFileInfoButtonsGoThroughTheHandedInAreas)
{
    makeTable(table("2024SO"), standardRecords());
    RecordTradeAreas admin;
    struct Tools final : edk::groups::TableStructureViewer {
        QStringList files;
        void showFileStructure(QWidget*, const QString& file) override { files << file; }
    } tools;
    for (const bool handedIn : {true, false}) {
        ui->boxes.clear();
        admin.codes.clear();
        tools.files.clear();
        edk::groups::GroupsShell services;
        if (handedIn) {
            services.admin = &admin;
            services.tools = &tools;
        }
        KONFIG_WND w(testsupport::context(), nullptr);
        w.setShell(services);
        ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
        ui->boxes.clear();
        w.PSHBERUF();
        w.PSHINFO();
        EXPECT_EQ(admin.codes, handedIn ? QStringList{"1"} : QStringList{}) << handedIn;
        EXPECT_EQ(tools.files, handedIn ? QStringList{table("2024SO")} : QStringList{}) << handedIn;
        EXPECT_EQ(ui->shown(QStringLiteral("Datei-Info"), QStringLiteral("Anzahl Felder: 96")),
                  !handedIn)
            << ui->log().join('\n').toStdString();
    }
}

// "Edit" (the trade-area window, which sets this window up again after a change) asks about
// typed input first: "Nein" keeps it and opens nothing; "Ja" shows the stored definition again
// and opens the window.
TEST_F(GroupsTest, TradeAreaWindowAsksAboutTypedInputFirst)
{
    makeTable(table("2024SO"), standardRecords());
    RecordTradeAreas admin;
    edk::groups::GroupsShell services;
    services.admin = &admin;
    for (const ui::Reply antwort : {ui::Reply::No, ui::Reply::Yes}) {
        SCOPED_TRACE(antwort == ui::Reply::No ? "Nein" : "Ja");
        admin.codes.clear();
        KONFIG_WND w(testsupport::context(), nullptr);
        w.setShell(services);
        ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
        w.sle(78)->setText(QStringLiteral("Getippt"));
        ui->boxes.clear();
        ui->replies = {antwort};
        QTest::mouseClick(button(w, "PSHBERUF"), Qt::LeftButton);
        EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                              QStringLiteral("Möchten Sie die Eingaben verwerfen und die Berufe "
                                             "bearbeiten ?")));
        EXPECT_EQ(admin.codes, antwort == ui::Reply::Yes ? QStringList{"1"} : QStringList{});
        EXPECT_EQ(field(w, 78), antwort == ui::Reply::Yes ? "Planung" : "Getippt");
        EXPECT_EQ(w.changed(), antwort == ui::Reply::No);
    }
}

TEST_F(GroupsTest, TableOpenElsewhereLoadsWithoutRebuild)
{
    makeTable(table("2024SO"), standardRecords());
    std::unique_ptr<tables::Db> other =
        testsupport::context().engine().open(table("2024SO"), tables::Share::Shared);
    ASSERT_TRUE(other && other->isOpen());
    KONFIG_WND w(testsupport::context(), nullptr);
    EXPECT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"))) << ui->log().join('\n').toStdString();
    EXPECT_FALSE(ui->shown(QString(), QStringLiteral("Reorganisation")));
    EXPECT_TRUE(other->close());
}

namespace
{
// The real engine, except that taking the records over fails.
class FailingAppendEngine : public testsupport::ForwardingEngine
{
  public:
    using ForwardingEngine::appendFrom;
    using ForwardingEngine::ForwardingEngine;
    long long appendFrom(tables::Db&, const QString&, const QStringList&) override { return -1; }
    QString lastError() const override { return QStringLiteral("append refused"); }
};
} // namespace

TEST_F(GroupsTest, FailedRebuildKeepsTheOldTable)
{
    tables::Structure oldLayout = tables::DBSTRUC_WICHTUNG();
    oldLayout.pop_back();
    makeTable(table("2024SO"), standardRecords(), oldLayout);
    const QByteArray before = groupstest::readAll(table("2024SO"));
    FailingAppendEngine failing(testsupport::context().engine());
    testsupport::context().setEngine(&failing);
    KONFIG_WND w(testsupport::context(), nullptr);
    w.REORG(table("2024SO"));
    testsupport::context().setEngine(nullptr);
    EXPECT_TRUE(ui->shown(
        QStringLiteral("Hinweis"),
        QStringLiteral(", leider fehlerhaft.\r\nTemp-Datei konnte nicht übernommen werden")))
        << ui->log().join('\n').toStdString();
    EXPECT_EQ(groupstest::readAll(table("2024SO")), before);
    EXPECT_EQ(QDir(dp + QStringLiteral("2024SO")).entryList(QDir::Files),
              QStringList{QStringLiteral("24SO_WICHTUNG.DBF")});
}

// A first configuration as a newcomer meets it: a new data path (whose check makes the default
// groups' table), a new period opened, "Gruppen-Standard" of Teil 2 and its first save, a second
// save, "Hole Wichtungen" for another new period. No notice is titled "Fehler", none sends the
// user to the window he is in, and the overwrite question comes only where a stored weighting of
// the part would be replaced.
TEST_F(GroupsTest, FirstConfigurationAsksOnlyWhereAWeightingIsOverwritten)
{
    ASSERT_TRUE(QFile::remove(dp + QStringLiteral("PARAM.DBF")));
    ASSERT_TRUE(
        tables::DAT_PRUEF(testsupport::context(), nullptr, {QStringLiteral("PARAM")}, false));
    KONFIG_WND w(testsupport::context(), nullptr);
    const struct Schritt {
        const char* was;
        std::deque<ui::Reply> antworten;
        std::function<void()> tun;
        bool frage; // the overwrite question is asked
    } schritte[] = {
        {"a new period",
         {ui::Reply::Yes},
         [&] { ASSERT_TRUE(w.SETUP(QStringLiteral("2025WI"))); },
         false},
        {"Gruppen-Standard of Teil 2 and its first save",
         {},
         [&] {
             check(w, "CHK2")->setChecked(true);
             w.PSHSTANDARD();
             w.PSHSAVE();
         },
         false},
        {"a second save of Teil 2",
         {ui::Reply::Yes},
         [&] {
             w.sle(80)->setText(QStringLiteral("Entwurf"));
             w.PSHSAVE();
         },
         true},
        {"Hole Wichtungen for another new period",
         {ui::Reply::No /* the year: the weighting on show is not taken along */,
          ui::Reply::Yes /* "Hole Wichtungen": create the table */},
         [&] {
             w.findChild<QDateEdit*>(QStringLiteral("DTP1"))->setDate(QDate(2026, 1, 1));
             w.PSHHOLE();
         },
         false},
    };
    for (const Schritt& s : schritte) {
        SCOPED_TRACE(s.was);
        ui->boxes.clear();
        ui->replies = s.antworten;
        s.tun();
        const QString log = ui->log().join('\n');
        bool gefragt = false;
        for (const ui::ShownBox& b : ui->boxes) {
            gefragt = gefragt || b.text.contains(QStringLiteral("überschrieben werden"));
            EXPECT_NE(b.caption, QStringLiteral("Fehler")) << log.toStdString();
            EXPECT_FALSE(b.text.contains(QStringLiteral("OPTIONEN-Gruppenkonfiguration")))
                << log.toStdString();
        }
        EXPECT_EQ(gefragt, s.frage) << log.toStdString();
        EXPECT_TRUE(ui->replies.empty()) << "every answer was asked for: " << log.toStdString();
        EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"),
                               QStringLiteral("Die Daten wurden nicht gespeichert !")))
            << log.toStdString();
    }
    const QJsonObject teil2 = findRecord(dbfread(table("2025WI")), "2", "1");
    EXPECT_EQ(teil2.value("GT1").toString().trimmed(), "Kundenauftrag");
    EXPECT_EQ(teil2.value("GT2").toString().trimmed(), "Entwurf");
    EXPECT_TRUE(QFileInfo::exists(table("2026WI")));
}

// A value of a single group file that would not arrive as written (a control character or a line
// break in a one-line field, a title longer than the configuration keeps) is not taken over: the
// question names it with its record, field and reason, its field keeps its entry, and the save
// stores the others.
TEST_F(GroupsTest, CopyFromSingleGroupFileHoldsBackWhatWouldNotArriveAsWritten)
{
    makeTable(table("2024SO"), standardRecords());
    const QString old = dp + QStringLiteral("G12003SO1.DBF");
    ASSERT_TRUE(testsupport::context().engine().create(
        old, {{"UG", 'C', 5, 0}, {"BG", 'C', 25, 0}, {"GG", 'C', 6, 0}}, false));
    {
        std::unique_ptr<tables::Db> db =
            testsupport::context().engine().open(old, tables::Share::Exclusive);
        ASSERT_TRUE(db);
        const std::map<int, QString> bg{{2, QStringLiteral("Lö\x01ten")},
                                        {3, QStringLiteral("Hof\r\nHaus")},
                                        {29, QStringLiteral("Ein viel zu langer Titel")}};
        for (int r = 1; r <= 32; ++r) {
            ASSERT_TRUE(db->appendBlank());
            const auto b = bg.find(r);
            if (r <= 25) {
                EXPECT_TRUE(db->putStr("UG", QString::number(r)));
                EXPECT_TRUE(db->putStr("BG", b != bg.end() ? b->second
                                                           : QStringLiteral("Bereich %1").arg(r)));
                EXPECT_TRUE(db->putStr("GG", "20"));
            } else if (r <= 27) {
                EXPECT_TRUE(db->putStr("GG", "50"));
            } else {
                EXPECT_TRUE(db->putStr(
                    "BG", b != bg.end() ? b->second : QStringLiteral("Alt-Gruppe %1").arg(r - 27)));
                EXPECT_TRUE(db->putStr("GG", "20"));
            }
        }
        EXPECT_TRUE(db->close());
    }
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    w.PSHCLEAR();
    const QString vorher5 = field(w, 5), vorher8 = field(w, 8);
    ui->paths.push_back(old);
    ui->replies.push_back(ui::Reply::Yes);
    button(w, "PSHKOPIE")->click();
    EXPECT_TRUE(ui->shown(
        QStringLiteral("Anfrage zur Daten-Übernahme"),
        QStringLiteral("Diese Werte der Datei werden nicht übernommen, ihr Feld behält seinen "
                       "Eintrag:\r\n"
                       "- Satz >2<, Feld BG: Steuerzeichen (Zeichen 0x01) >Lö[0x01]ten<\r\n"
                       "- Satz >3<, Feld BG: Zeilenumbruch (Zeichen 0x0D) in einem einzeiligen "
                       "Feld >Hof[0x0D][0x0A]Haus<\r\n"
                       "- Satz >29<, Feld BG: Wert mit 24 Zeichen, das Feld fasst 15 >Ein viel "
                       "zu lan...<\r\n\r\nMöchten Sie")))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(ui->shown(QStringLiteral("Anfrage zur Daten-Übernahme"),
                          QStringLiteral("2    |Lö[0x01]ten")));
    EXPECT_EQ(field(w, 2), QStringLiteral("Bereich 1"));
    EXPECT_EQ(field(w, 5), vorher5);
    EXPECT_EQ(field(w, 8), vorher8);
    // A title held back stays as the take-over leaves every title the file lacks: the stored one.
    EXPECT_EQ(field(w, 80), QStringLiteral("Montage"));
    EXPECT_EQ(field(w, 78), QStringLiteral("Alt-Gruppe 1"));

    ui->replies.push_back(ui::Reply::Yes); // overwrite the stored weighting
    ui->boxes.clear();
    w.PSHSAVE();
    ASSERT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Die Daten wurden in der Datei -WICHTUNG- gespeichert !")))
        << ui->log().join('\n').toStdString();
    const QJsonObject rec = findRecord(dbfread(table("2024SO")), "1", "1");
    EXPECT_EQ(rec.value("B11").toString().trimmed(), "Bereich 1");
    EXPECT_EQ(rec.value("B12").toString().trimmed(), vorher5);
    EXPECT_EQ(rec.value("B13").toString().trimmed(), vorher8);
    EXPECT_EQ(rec.value("GT1").toString().trimmed(), "Alt-Gruppe 1");
    EXPECT_EQ(rec.value("GT2").toString().trimmed(), "Montage");
    EXPECT_EQ(rec.value("B14").toString().trimmed(), "Bereich 4");
}
