// Trade areas: folder moves and removals on small period trees, the short-name checks, saving,
// appending up to nine areas and removing one (BERUFE read back with dbfread), the removals
// that must be refused because something uses the code or a later one, and a removal from the
// group configuration after a weighting was saved.
#include "examdesk/admin/Berufe_Pflege.h"
#include "examdesk/admin/Window_KONFIGBERUF.h"
#include "examdesk/admin/admin_fixture.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/startup/Startchecks.h"
#include "examdesk/support/schliess_fehler_engine.h"
#include "examdesk/support/stoer_engine.h"
#include "support/run_context.h"
#include "support/slot_reopening_ui.h"
#include "ui_KonfBeruf_wnd.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace edk::admin;

namespace
{

class TradeAreas : public admintest::AdminTest
{
  protected:
    QStringList kurz()
    {
        QStringList out;
        for (const QJsonValue& v : dbfread(dp + QStringLiteral("BERUFE.DBF")))
            out << v.toObject().value(QStringLiteral("KURZ")).toString().trimmed();
        return out;
    }
    QString ordner(const char* periode, const char* unter, const QString& name) const
    {
        return dp + QLatin1String(periode) + QLatin1Char('/') + QLatin1String(unter) +
               QLatin1Char('/') + name;
    }
};

TEST_F(TradeAreas, FoldersMoveByRenameAndNothingUnmovedIsErased)
{
    schreibe(ordner("2024SO", "Tabellen", "1_EnGeb/unter/x.TAB"), "x");
    // In 2023WI the new folder exists already and holds a file of the same name.
    schreibe(ordner("2023WI", "PDF", "1_Neu/Liesmich.Txt"), "schon da");
    const QByteArray alt = groupstest::readAll(ordner("2023WI", "PDF", "1_EnGeb/Liesmich.Txt"));
    EXPECT_FALSE(DIRRENAMESTRUC(testsupport::context(), nullptr, dp, QStringLiteral("EnGeb"),
                                QStringLiteral("Neu"), QStringLiteral("1")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Ordner umbenennen"), QStringLiteral("nicht entfernen.")));
    EXPECT_TRUE(QFileInfo::exists(ordner("2024SO", "Tabellen", "1_Neu/unter/x.TAB")));
    EXPECT_FALSE(QFileInfo::exists(ordner("2024SO", "Tabellen", "1_EnGeb")));
    EXPECT_EQ(groupstest::readAll(ordner("2023WI", "PDF", "1_EnGeb/Liesmich.Txt")), alt); // kept
    EXPECT_EQ(groupstest::readAll(ordner("2023WI", "PDF", "1_Neu/Liesmich.Txt")),
              QByteArray("schon da"));

    ui->boxes.clear();
    EXPECT_TRUE(DIRREMOVESTRUC(testsupport::context(), nullptr, dp, QStringLiteral("Masch"),
                               QStringLiteral("8")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Ordner entfernen")));
    for (const char* p : {"2023WI", "2024SO"})
        for (const char* u : {"Tabellen", "PDF"})
            EXPECT_FALSE(QFileInfo::exists(ordner(p, u, QStringLiteral("8_Masch")))) << p << u;
    // A folder that is missing in one period is a problem.
    EXPECT_FALSE(DIRREMOVESTRUC(testsupport::context(), nullptr, dp, QStringLiteral("Masch"),
                                QStringLiteral("8")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Ordner entfernen"), QStringLiteral("wechseln!")));
}

// The removal holds the trade-area table alone and packs it: its close is where what waited for
// it reaches the disk. A close that fails there is told, never "wurde entfernt".
TEST_F(TradeAreas, ARemovalWhoseCloseFailsIsNotToldAsDone)
{
    tables::setBeruf(testsupport::context(), QStringLiteral("1"));
    candtest::SchliessFehlerEngine schliessen;
    KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("8")));
    ui->replies = {ui::Reply::Yes};
    ui->boxes.clear();
    w.PSHDEL();
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Hinweis"), QStringLiteral("konnte nicht entfernt werden")))
        << ui->log().join('\n').toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("wurde entfernt")));
}

TEST_F(TradeAreas, ShortNamesThatCannotNameAFolderAreRefused)
{
    KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("1")));
    EXPECT_EQ(w.form().SLE2->text(), QStringLiteral("EnGeb"));
    EXPECT_FALSE(w.form().PSHSAVE->isEnabled());
    const QStringList vorher = kurz();
    for (const char* k : {"..", "a/b", "", "auto", "a\\b"}) {
        ui->boxes.clear();
        w.form().SLE2->setText(QString::fromUtf8(k));
        w.PSHSAVE();
        EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("nichts gespeichert")))
            << k;
        EXPECT_FALSE(ui->shown(QStringLiteral("Ordner umbenennen"))) << k;
    }
    EXPECT_EQ(kurz(), vorher);
}

TEST_F(TradeAreas, RenameAppendAndTheLimitOfNine)
{
    // The save box says what was done, and nothing about folders left to the user or to later.
    const auto gesagt = [this](const char* erste, const char* ordner) {
        return ui->shown(QStringLiteral("Hinweis"),
                         QString::fromUtf8(erste) +
                             QStringLiteral("\r\nDie Reihenfolge der Berufe vergibt das "
                                            "Programm.\r\nDie Ordner des Berufs werden jetzt ") +
                             QString::fromUtf8(ordner)) &&
               !ui->shown(QStringLiteral("Hinweis"), QStringLiteral("manuell")) &&
               !ui->shown(QStringLiteral("Hinweis"), QStringLiteral("späteren Version"));
    };
    {
        KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
        w.SETUP(QStringLiteral("3"));
        w.form().SLE2->setText(QStringLiteral("GebSysNeu"));
        EXPECT_TRUE(w.aenderung());
        w.PSHSAVE();
        EXPECT_TRUE(gesagt("Die geänderten Daten wurden gespeichert.",
                           "auf das neue Kurzzeichen umbenannt."));
        EXPECT_TRUE(w.form().SLE4->isReadOnly());
        EXPECT_EQ(kurz().value(2), QStringLiteral("GebSysNeu"));
        EXPECT_TRUE(
            QFileInfo::exists(ordner("2024SO", "PDF", QStringLiteral("3_GebSysNeu/Liesmich.Txt"))));
        EXPECT_FALSE(QFileInfo::exists(ordner("2024SO", "PDF", QStringLiteral("3_GebSys"))));
        EXPECT_EQ(testsupport::context().runTables().BERUFSORDNER.value(2),
                  QStringLiteral("3_GebSysNeu"));
    }
    {
        KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
        w.SETUP(QStringLiteral("1"));
        w.PSHNEU();
        w.form().SLE1->setText(QStringLiteral("Neuer Beruf"));
        w.form().SLE2->setText(QStringLiteral("Neu9"));
        ui->boxes.clear();
        w.PSHSAVE();
        EXPECT_TRUE(gesagt("Es wurde ein neuer Berufs-Datensatz angelegt.",
                           "in den Zeitraum-Ordnern angelegt."));
        EXPECT_EQ(kurz().size(), 9);
        EXPECT_EQ(dbfread(dp + QStringLiteral("BERUFE.DBF"))
                      .last()
                      .toObject()
                      .value("FOLGE")
                      .toString()
                      .trimmed(),
                  QStringLiteral("9"));
        EXPECT_TRUE(QFileInfo(ordner("2023WI", "Tabellen", QStringLiteral("9_Neu9"))).isDir());
        // Code 9 works where the installation's area is used.
        tables::setBeruf(testsupport::context(), QStringLiteral("9"));
        EXPECT_EQ(tables::TAB_BERUF(testsupport::context()), QStringLiteral("Neu9"));
        EXPECT_TRUE(edk::startup::PRUEFBERUF(testsupport::context(), nullptr, QStringLiteral("9")));
        EXPECT_FALSE(
            edk::startup::PRUEFBERUF(testsupport::context(), nullptr, QStringLiteral("10")));
        tables::setBeruf(testsupport::context(), QStringLiteral("3"));
        EXPECT_EQ(tables::TAB_BERUF(testsupport::context()), QStringLiteral("GebSysNeu"));
    }
    KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
    w.SETUP(QStringLiteral("1"));
    w.PSHNEU();
    w.form().SLE2->setText(QStringLiteral("Zehn"));
    w.PSHSAVE();
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("höchstens 9")));
    EXPECT_EQ(kurz().size(), 9);
}

// A save whose write fails says so, keeps the input and changes neither table nor folders.
TEST_F(TradeAreas, SaveThatCannotBeWrittenKeepsTheInput)
{
    for (const bool neu : {false, true}) {
        const QStringList vorher = kurz();
        importstest::StoerEngine e(testsupport::context().engine());
        e.s.feld = QStringLiteral("KURZ");
        testsupport::context().setEngine(&e);
        ui->boxes.clear();
        KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
        w.SETUP(QStringLiteral("3"));
        if (neu) {
            w.PSHNEU();
            w.form().SLE1->setText(QStringLiteral("Neuer Beruf"));
        }
        w.form().SLE2->setText(QStringLiteral("Anders"));
        w.PSHSAVE();
        testsupport::context().setEngine(nullptr);
        EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"),
                              QStringLiteral("Die Berufsdaten wurden nicht gespeichert !")))
            << neu;
        EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("gespeichert."))) << neu;
        EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("angelegt."))) << neu;
        EXPECT_EQ(w.form().SLE2->text(), QStringLiteral("Anders")) << neu;
        EXPECT_EQ(kurz(), vorher) << neu;
        EXPECT_FALSE(QFileInfo::exists(ordner("2024SO", "PDF", QStringLiteral("3_Anders")))) << neu;
    }
}

// While a box of a trade-area write waits, another window opens and closes the tables' shared
// slots: the built-in areas are stored and read, and a refused save ends on its own table and
// leaves nothing locked.
TEST_F(TradeAreas, WritesKeepTheirTableWhileAnotherWindowReopensTheSlots)
{
    const struct Case {
        const char* caption; // of the box during which the slots are reopened
        bool leer;           // BERUFE starts without a record
        bool stoerung;       // the write of KURZ fails
        std::function<void()> run;
    } cases[] = {
        {"Berufe-Datenbank", true, false,
         [] { tables::HOLEBERUFE(testsupport::context(), nullptr); }},
        {"Fehler", false, true,
         [] {
             KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
             w.SETUP(QStringLiteral("3"));
             w.form().SLE2->setText(QStringLiteral("Anders"));
             w.PSHSAVE();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        if (c.leer) {
            ASSERT_TRUE(
                tables::DAT_CREATE(testsupport::context(), nullptr, dp + QStringLiteral("BERUFE")));
        }
        const QStringList vorher = kurz();
        importstest::StoerEngine e(testsupport::context().engine());
        if (c.stoerung) {
            e.s.feld = QStringLiteral("KURZ");
            testsupport::context().setEngine(&e);
        }
        {
            testsupport::SlotReopeningUi andere(QString::fromUtf8(c.caption), ui.get());
            c.run();
            EXPECT_EQ(andere.reopened, 1) << andere.log().join("\n").toStdString();
        }
        testsupport::context().setEngine(nullptr);
        if (c.leer) {
            EXPECT_EQ(kurz().size(), 8);
            EXPECT_EQ(testsupport::context().runTables().BERUFSORDNER.size(), 8);
        } else {
            EXPECT_EQ(kurz(), vorher);
        }
        // Nothing is left open or locked: a save of area 3 goes through.
        KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
        w.SETUP(QStringLiteral("3"));
        w.form().SLE3->setText(QStringLiteral("Langtext"));
        ui->boxes.clear();
        w.PSHSAVE();
        EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("gespeichert.")))
            << ui->log().join("\n").toStdString();
    }
}

TEST_F(TradeAreas, RemovalOnlyWhenNothingUsesTheCodeOrALaterOne)
{
    auto loeschen = [&](const char* code) {
        KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
        w.SETUP(QLatin1String(code));
        ui->replies = {ui::Reply::Yes};
        w.PSHDEL();
    };
    // A candidate of area 3 blocks the removal of 2 and 3, not of 8.
    kandidaten({{"Drei, Dora", "D3", "2024SO", ""}});
    {
        auto db = testsupport::context().engine().open(dp + QStringLiteral("PRUEFUNG.DBF"),
                                                       tables::Share::Exclusive);
        db->goTo(db->recordCount());
        EXPECT_TRUE(db->putStr(QStringLiteral("BERUF"), QStringLiteral("3")));
        EXPECT_TRUE(db->close());
    }
    tables::setBeruf(testsupport::context(), QStringLiteral("1"));
    ui->boxes.clear();
    loeschen("2");
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("Prüflinge benutzen")));
    // The refusal comes first: nobody is asked to confirm a removal that cannot happen.
    EXPECT_FALSE(ui->shown(QStringLiteral("Anfrage"), QStringLiteral("wirklich löschen")))
        << ui->log().join('\n').toStdString();
    EXPECT_EQ(kurz().size(), 8);
    EXPECT_TRUE(QFileInfo(ordner("2024SO", "PDF", QStringLiteral("2_Auto"))).isDir());

    // The installation's area 8 may go; the setting becomes "1".
    tables::setBeruf(testsupport::context(), QStringLiteral("8"));
    loeschen("8");
    EXPECT_EQ(kurz().size(), 7);
    EXPECT_EQ(edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                     QStringLiteral("Beruf"), false),
              QStringLiteral("1"));
    EXPECT_EQ(tables::beruf(testsupport::context()), QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(ordner("2023WI", "Tabellen", QStringLiteral("8_Masch"))));

    // A later installation area blocks; so does a weighting of a later area.
    tables::setBeruf(testsupport::context(), QStringLiteral("7"));
    EXPECT_FALSE(loeschSperre(dp, 6, QStringLiteral("7")).isEmpty());
    EXPECT_TRUE(loeschSperre(dp, 7, QStringLiteral("7")).isEmpty());
    QFile::remove(dp + QStringLiteral("2023WI/23WI_WICHTUNG.DBF"));
    makeTable(dp + QStringLiteral("2023WI/23WI_WICHTUNG.DBF"),
              {{{"KZ", "7"}, {"TEIL", "1"}, {"GT1", "Planung"}}});
    EXPECT_TRUE(loeschSperre(dp, 7, QStringLiteral("1")).contains(QLatin1String("2023WI")));

    // A weighting table that cannot be read blocks the removal: nobody can tell which areas it
    // uses. The box names the table; the area and its folders stay.
    {
        QFile kaputt(dp + QStringLiteral("2023WI/23WI_WICHTUNG.DBF"));
        ASSERT_TRUE(kaputt.open(QIODevice::WriteOnly | QIODevice::Truncate));
        kaputt.write("kein dBase");
    }
    ui->boxes.clear();
    loeschen("7");
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("23WI_WICHTUNG.DBF")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("kann nicht gelesen werden")));
    EXPECT_EQ(kurz().size(), 7);
}

// A weighting record uses its trade area only when it holds a weighting: the records a save
// seeds for every area (and the Fachgespräch weight a rebuild puts into each) use nothing.
TEST_F(TradeAreas, OnlyRecordsHoldingAWeightingBlockTheRemoval)
{
    const QString datei = dp + QStringLiteral("2023WI/23WI_WICHTUNG.DBF");
    const struct Fall {
        const char* name;
        groupstest::Fields felder; // beside those every seeded record has
        bool sperrt;
    } faelle[] = {
        {"seeded only", {}, false},
        {"rebuilt: Fachgespräch only", {{"FG2", "20"}}, false},
        {"a group title", {{"GT1", "Planung"}}, true},
        {"a group weight", {{"GW5", "10"}}, true},
        {"a UG entry", {{"U34", "1-4"}}, true},
        {"a designation", {{"B52", "Praxis"}}, true},
        {"a sub-area weight", {{"G15", "20"}}, true},
        {"a talk phase", {{"SG2", "50"}}, true},
        {"deleted, with a title", {{"GT1", "Planung"}, {"*", ""}}, false},
        {"another regulation, with a title", {{"VO", "VO2014"}, {"GT1", "Alt"}}, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        groupstest::Fields satz{{"VO", "VO2021"},    {"TEIL", "1"},         {"KZ", "7"},
                                {"BERUF", "Sieben"}, {"DATUM", "20240301"}, {"WIG", "30"}};
        for (const auto& [k, v] : f.felder)
            satz[k] = v;
        QFile::remove(datei);
        makeTable(datei, {satz});
        EXPECT_EQ(loeschSperre(dp, 7, QStringLiteral("1")).contains(QLatin1String("2023WI")),
                  f.sperrt);
        EXPECT_EQ(loeschSperre(dp, 6, QStringLiteral("1")).isEmpty(), !f.sperrt);
        EXPECT_TRUE(loeschSperre(dp, 8, QStringLiteral("1")).isEmpty());
    }
}

// As a user meets it: a weighting of area 1 is saved in the group configuration (which fills the
// period's table with a record for every area), the last area is chosen there, "Edit" opens the
// trade-area window and "Löschen" removes it. An area whose weighting was saved stays.
TEST_F(TradeAreas, AnAreaNothingUsesCanBeRemovedAfterAWeightingIsSaved)
{
    struct Berufe final : edk::groups::TradeAreaWindow {
        edk::groupstest::FakeGroupServices& groups;
        explicit Berufe(edk::groupstest::FakeGroupServices& g) : groups(g) {}
        void openTradeAreas(QWidget* owner, const QString& code) override
        {
            berufeKonfigurieren(testsupport::context(), groups, owner, code);
        }
    } berufe(groups);
    edk::groups::GroupsShell shell;
    shell.admin = &berufe;
    tables::setBeruf(testsupport::context(), QStringLiteral("1"));
    // A period without a weighting table: the window creates it and stores area 1's defaults.
    ASSERT_TRUE(QFile::remove(dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF")));
    edk::groups::KONFIG_WND w(testsupport::context(), nullptr);
    w.setShell(shell);
    ui->replies = {ui::Reply::Yes};
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    ASSERT_EQ(dbfread(dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF")).size(), 16);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // `gefragt`: the removal is not refused, so the question is asked (a refusal comes first).
    const auto entfernen = [&](int code, bool gefragt) {
        auto* cb = w.findChild<QComboBox*>(QStringLiteral("CB1"));
        cb->setFocus();
        QTest::keyClick(cb, Qt::Key_End);
        EXPECT_EQ(w.BERUF(), QString::number(code));
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes}; // "Wollen Sie den Beruf wirklich löschen ?"
        ui->dialogHandlers.push_back([](QDialog& d) {
            QTest::mouseClick(dynamic_cast<KONFBERUF_WND&>(d).form().PSHDEL, Qt::LeftButton);
            return d.result();
        });
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("PSHBERUF")), Qt::LeftButton);
        EXPECT_EQ(ui->replies.empty(), gefragt);
    };
    entfernen(8, true);
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("wurde entfernt")))
        << ui->log().join('\n').toStdString();
    EXPECT_EQ(kurz().size(), 7);
    EXPECT_FALSE(QFileInfo::exists(ordner("2024SO", "Tabellen", QStringLiteral("8_Masch"))));

    // The trade-area window asked the group configuration to set itself up again, as the
    // program's group services do it. The area it showed is gone: it now shows the
    // installation's area and that area's weighting, not an empty choice that "Speichern" could
    // not write.
    ASSERT_EQ(groups.reloads.size(), 1u);
    EXPECT_EQ(groups.reloads[0].window, &w);
    if (!groups.reloads[0].tradeArea.isEmpty())
        w.setBERUF(groups.reloads[0].tradeArea);
    ASSERT_TRUE(w.SETUP());
    auto* cb = w.findChild<QComboBox*>(QStringLiteral("CB1"));
    EXPECT_EQ(w.BERUF(), "1");
    EXPECT_EQ(cb->currentIndex(), 0);
    EXPECT_EQ(cb->currentText(), testsupport::context().runTables().BERUFSLISTE.value(0));

    // Area 7 gets a weighting of its own: then it stays.
    ASSERT_EQ(cb->count(), 7);
    cb->setFocus();
    QTest::keyClick(cb, Qt::Key_End);
    ASSERT_EQ(w.BERUF(), "7");
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("PSHSTANDARD")), Qt::LeftButton);
    ui->replies = {};
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("PSHSAVE")), Qt::LeftButton);
    ASSERT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Die Daten wurden in der Datei -WICHTUNG- gespeichert !")))
        << ui->log().join('\n').toStdString();
    entfernen(7, false);
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Gewichtungen des Zeitraums 2024SO benutzen")))
        << ui->log().join('\n').toStdString();
    EXPECT_EQ(kurz().size(), 7);
    w.hide();
}

// A save sets the owning group configuration up again with its area; a removal hands it the
// installation's area ("1" when the installation's own area was removed).
TEST_F(TradeAreas, ChangesSetTheOwningGroupConfigurationUpAgain)
{
    QWidget owner;
    {
        KONFBERUF_WND w(testsupport::context(), &groups, &owner);
        w.SETUP(QStringLiteral("3"));
        w.form().SLE2->setText(QStringLiteral("GebSysNeu"));
        w.PSHSAVE();
    }
    ASSERT_EQ(groups.reloads.size(), 1u);
    EXPECT_EQ(groups.reloads[0].window, &owner);
    EXPECT_TRUE(groups.reloads[0].tradeArea.isEmpty());

    tables::setBeruf(testsupport::context(), QStringLiteral("8"));
    {
        KONFBERUF_WND w(testsupport::context(), &groups, &owner);
        w.SETUP(QStringLiteral("8"));
        ui->replies = {ui::Reply::Yes};
        w.PSHDEL();
    }
    ASSERT_EQ(groups.reloads.size(), 2u);
    EXPECT_EQ(groups.reloads[1].window, &owner);
    EXPECT_EQ(groups.reloads[1].tradeArea, QStringLiteral("1"));

    // Removing another area (the one the group configuration showed) hands it the
    // installation's area, which stays where it is.
    tables::setBeruf(testsupport::context(), QStringLiteral("2"));
    {
        KONFBERUF_WND w(testsupport::context(), &groups, &owner);
        w.SETUP(QStringLiteral("7"));
        ui->replies = {ui::Reply::Yes};
        w.PSHDEL();
    }
    ASSERT_EQ(groups.reloads.size(), 3u) << ui->log().join('\n').toStdString();
    EXPECT_EQ(groups.reloads[2].window, &owner);
    EXPECT_EQ(groups.reloads[2].tradeArea, QStringLiteral("2"));
    EXPECT_EQ(tables::beruf(testsupport::context()).trimmed(), QStringLiteral("2"));
}

} // namespace

// "Neu" over typed changes asks first: "Nein" keeps the typed text and the record shown, "Ja"
// drops it and begins an empty new area; without changes it begins at once.
TEST_F(TradeAreas, NewAreaOverTypedChangesAsksFirst)
{
    struct Fall {
        const char* name;
        const char* getippt;
        std::deque<ui::Reply> antworten;
        bool neu;
    };
    const Fall faelle[] = {
        {"nothing typed", "", {}, true},
        {"typed, Nein", " neu", {ui::Reply::No}, false},
        {"typed, Ja", " neu", {ui::Reply::Yes}, true},
    };
    for (const Fall& c : faelle) {
        SCOPED_TRACE(c.name);
        const QStringList vorher = kurz();
        KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
        ASSERT_TRUE(w.SETUP(QStringLiteral("1")));
        w.setAttribute(Qt::WA_DontShowOnScreen);
        w.show();
        const QString geladen = w.form().SLE3->text();
        w.form().SLE3->setFocus();
        w.form().SLE3->end(false);
        QTest::keyClicks(w.form().SLE3, QString::fromUtf8(c.getippt));
        ui->boxes.clear();
        ui->replies = c.antworten;
        QTest::mouseClick(w.form().PSHNEU, Qt::LeftButton);
        EXPECT_TRUE(ui->replies.empty()) << "the question was not asked";
        EXPECT_EQ(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("einen neuen Beruf anlegen")),
                  !c.antworten.empty());
        EXPECT_EQ(w.neuerSatz(), c.neu);
        EXPECT_EQ(w.form().SLE3->text(),
                  c.neu ? QString() : geladen + QString::fromUtf8(c.getippt));
        EXPECT_EQ(w.aenderung(), !c.neu);
        EXPECT_EQ(kurz(), vorher);
        ui->replies.clear();
    }
}

// A text longer than its field is kept whole where it is typed or pasted, said at the field
// without a box that would take the keys away, and not saved: a cut title would print cut in
// every head, minutes and certificate.
TEST_F(TradeAreas, TextsLongerThanTheirFieldsAreNamedAndNotSaved)
{
    const auto readAll = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString titel60 =
        QStringLiteral("Elektroniker/-in für Maschinen- und Antriebstechnik (neu) X");
    const struct {
        const char* name;
        int feld; // 0 title, 1 short name, 2 long text
        QString text;
        const char* gesagt;
    } faelle[] = {
        {"title of 60", 0, titel60, "Die Berufs-Bezeichnung fasst höchstens 50 Zeichen"},
        {"short name of 16", 1, QStringLiteral("KurzzeichenLang1"),
         "Das Berufs-Kurzzeichen fasst höchstens 15 Zeichen"},
        {"long text of 101", 2, QString(101, QLatin1Char('L')),
         "Der Langtext für Niederschrift/Zeugnis fasst höchstens 100 Zeichen"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const QByteArray vorher = readAll(dp + QStringLiteral("BERUFE.DBF"));
        ui->boxes.clear();
        KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
        w.SETUP(QStringLiteral("1"));
        QLineEdit* felder[3] = {w.form().SLE1, w.form().SLE2, w.form().SLE3};
        felder[f.feld]->setText(f.text);
        EXPECT_EQ(felder[f.feld]->text(), f.text) << "the field keeps what was pasted";
        EXPECT_TRUE(felder[f.feld]->toolTip().startsWith(QString::fromUtf8(f.gesagt)))
            << felder[f.feld]->toolTip().toStdString();
        EXPECT_TRUE(ui->boxes.empty()) << "a box while the field is typed";
        EXPECT_FALSE(w.form().PSHSAVE->isEnabled());
        // The save refuses and names it in a box.
        w.PSHSAVE();
        EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QString::fromUtf8(f.gesagt)));
        EXPECT_TRUE(
            ui->shown(QStringLiteral("Hinweis"), QStringLiteral("Es wurde nichts gespeichert.")));
        EXPECT_EQ(readAll(dp + QStringLiteral("BERUFE.DBF")), vorher);
        // Cut back to the field's width, it can be saved.
        felder[f.feld]->setText(f.text.left(f.feld == 0 ? 50 : f.feld == 1 ? 15 : 100));
        EXPECT_TRUE(w.form().PSHSAVE->isEnabled());
        EXPECT_TRUE(felder[f.feld]->toolTip().isEmpty());
    }
}
