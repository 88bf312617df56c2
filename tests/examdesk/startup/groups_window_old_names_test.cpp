// The batch capture window with a candidate's table under a name that tables written before
// carry: the character 127 between name and AVNR (shown as a box by file dialogs), or no AVNR at
// all. The window finds and loads it; a save writes the current name, which the save dialog is
// offered, and removes the file of the former name only once the new one is on the disk.
#include "examdesk/startup/tasktables_window_fixture.h"

#include "platform/xbase/fault.h"

#include <QFile>
#include <QFileInfo>
#include <string>

namespace
{

// The fault hook of the test, removed on every exit path: the steps that begin with `schritt`
// fail, but for the first `auslassen` of them.
struct Fehlerhaken {
    explicit Fehlerhaken(std::string schritt, int auslassen)
    {
        xbase::setFaultHook([schritt, auslassen](std::string_view s) mutable {
            return s.substr(0, schritt.size()) == schritt && auslassen-- <= 0;
        });
    }
    ~Fehlerhaken() { xbase::setFaultHook({}); }
};

} // namespace

TEST_F(TasktablesWindow, ATableUnderAFormerNameIsLoadedAndSavedUnderTheCurrentName)
{
    oeffne("SLE1");
    const QString ziel = w->TABELLENNAME("NAME");
    ASSERT_EQ(ziel, tabellen + "24SO1GP1_Planung_14_MllerLdenscheidtJrg@12345.TAB");
    w->hide();
    const QString mitDel = tabellen + "24SO1GP1_Planung_14_MllerLdenscheidtJrg" +
                           QString(tasktest::kAlterKey) + "12345.TAB";
    const QString ohneAvnr = tabellen + "24SO1GP1_Planung_14_MllerLdenscheidtJrg.TAB";
    const struct {
        const char* name;
        QString alt;
        const char* fehler; // fault step of the save, nullptr for none
        int auslassen;      // the first steps of that name that pass
        bool altBleibt;
    } cases[] = {
        {"character 127", mitDel, nullptr, 0, false},
        // The new file could not be brought to the disk: the old one stays, and a box says so.
        {"character 127, sync fails", mitDel, "tasktable.sync", 0, true},
        // The save's own folder sync passes (the table is saved); the one before the former
        // name goes fails.
        {"character 127, folder sync fails", mitDel, "swap.sync", 1, true},
        // The oldest form may be another candidate's of the same name: it stays.
        {"without AVNR", ohneAvnr, nullptr, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : {ziel, mitDel, ohneAvnr})
            QFile::remove(f);
        schreibe(c.alt,
                 tabelle({{{"10", "20", "30", "50", "Alt1"}}, {{"40", "50", "60", "50", "Alt2"}}}));

        // Opened on the row: the table is found under its former name and loaded with its points.
        ui->boxes.clear();
        oeffne("SLE1");
        EXPECT_EQ(w->datei(), c.alt);
        ASSERT_EQ(w->zeilen().size(), 2u) << ui->log().join('\n').toStdString();
        EXPECT_EQ(spalte(w->zeilen(), P3), QStringList({"30", "60"}));

        // A change and "Speichern": the dialog is offered the current name, which the user keeps.
        // (the row takes the points with its last field)
        tippe(w->sle(1), "11");
        tippe(w->sle(2), "20");
        tippe(w->sle(3), "30");
        ASSERT_TRUE(w->changed()) << ui->log().join('\n').toStdString();
        ui->boxes.clear();
        ui->dialogFolders.clear();
        ui->replies.clear();
        ui->paths = {ziel};
        {
            std::optional<Fehlerhaken> haken;
            if (c.fehler)
                haken.emplace(c.fehler, c.auslassen);
            w->PSHSAVE();
        }
        ASSERT_EQ(ui->dialogFolders.size(), 1u);
        EXPECT_EQ(ui->dialogFolders.front(), ziel);
        for (const QChar ch : QFileInfo(ui->dialogFolders.front()).fileName())
            EXPECT_TRUE(ch.isPrint()) << "the dialog shows no box";
        EXPECT_TRUE(ui->shown("Tabelle schreiben", "die Tabelle wurde geschrieben !"))
            << ui->log().join('\n').toStdString();
        EXPECT_FALSE(w->changed());
        EXPECT_EQ(w->datei(), ziel);
        // The file outside our reader: the P1 column of its task lines.
        EXPECT_EQ(python("import csv, sys\n"
                         "rows = csv.reader(open(sys.argv[1], encoding='cp1252'), delimiter=';')\n"
                         "print(' '.join(r[2] for r in rows if r and r[0] == 'W'))\n",
                         {ziel}),
                  "11 40");
        EXPECT_EQ(QFileInfo::exists(c.alt), c.altBleibt);
        EXPECT_EQ(ui->shown("Tabelle schreiben", "mit dem früheren Namen der Tabelle"),
                  c.altBleibt && c.alt == mitDel)
            << ui->log().join('\n').toStdString();

        // Opened again: the table under the current name is the one loaded.
        oeffne("SLE1");
        EXPECT_EQ(w->datei(), ziel);
        EXPECT_EQ(spalte(w->zeilen(), P1), QStringList({"11", "40"}));
        w->hide();
    }
}

// A save that would write the table under the current name without the points its file of the
// former name holds asks first, as for a file of the same name: "Nein" writes nothing and keeps
// the old file with its points.
TEST_F(TasktablesWindow, ASaveThatWouldDropThePointsOfTheFormerNameAsksFirst)
{
    oeffne("SLE1");
    const QString ziel = w->TABELLENNAME("NAME");
    w->hide();
    const QString alt = QString(ziel).replace(QLatin1Char('@'), tasktest::kAlterKey);
    const QByteArray inhalt =
        tabelle({{{"10", "20", "30", "50", "Alt1"}}, {{"40", "50", "60", "50", "Alt2"}}});
    schreibe(alt, inhalt);
    oeffne("SLE1");
    ASSERT_EQ(w->datei(), alt);
    // Only numbers, weights and texts are to be saved.
    w->chk(5)->setChecked(false);
    ui->boxes.clear();
    ui->replies = {ui::Reply::No};
    ui->paths = {ziel};
    w->PSHSAVE();
    EXPECT_TRUE(ui->shown("Wichtiger Hinweis !", "Soll die Datei trotzdem ersetzt werden ?"))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(ui->shown("Wichtiger Hinweis !", alt));
    EXPECT_FALSE(QFileInfo::exists(ziel));
    EXPECT_EQ(groupstest::readAll(alt), inhalt);
}

// After a save, "geladene Tabelle" names the file saved, not the former name it was loaded from
// (which the save removes).
TEST_F(TasktablesWindow, AfterASaveTheWindowNamesTheFileSavedNotTheFormerName)
{
    oeffne("SLE1");
    const QString ziel = w->TABELLENNAME("NAME");
    w->hide();
    const QString alt = QString(ziel).replace(QLatin1Char('@'), tasktest::kAlterKey);
    schreibe(alt, tabelle({{{"10", "20", "30", "100", "Alt1"}}}));
    oeffne("SLE1");
    ASSERT_EQ(w->datei(), alt);
    ASSERT_EQ(w->txt(5)->text(), pfadAnzeige(alt));
    ui->paths = {ziel};
    w->PSHSAVE();
    ASSERT_TRUE(QFileInfo(ziel).isFile()) << ui->log().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(alt));
    EXPECT_EQ(w->txt(5)->text(), pfadAnzeige(ziel));
    EXPECT_FALSE(w->changed());
}
