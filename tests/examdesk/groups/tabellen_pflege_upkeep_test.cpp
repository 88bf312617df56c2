// The task tables of a candidate follow the record: erased with it, renamed with its name or
// AVNR, moved, erased or left with a changed period, on a temporary tree that also holds the
// tables of a candidate whose key begins with this one's, masters, another trade area's tables
// and a table of the older name form.
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/support/aufgabentabelle_fixture.h"
#include "support/run_context.h"

using namespace edk::groups;
using tasktest::kKey;
using tasktest::TaskTest;

namespace
{

// The tail of candidate A's table names: name, key sign and number. The period, trade area, part,
// group and task stand before it, as in 24SO1GP1_Planung_14_ followed by kA.
const QString kA = "Ab" + QString(kKey) + "12";
const QString kB = "Ab" + QString(kKey) + "123"; // begins with A's key
const QString kNeu = "Cd" + QString(kKey) + "12";

// Sorted by name, so a result can be compared with a sorted list. A folder that does not exist
// gives an empty list, just as an empty one does.
QStringList dateien(const QString& folder)
{
    return QDir(folder).entryList({"*.TAB"}, QDir::Files, QDir::Name);
}

} // namespace

class UpkeepTest : public TaskTest
{
  protected:
    QString t24, t23;
    QStringList fremde; // files that no operation on A may touch

    // Lays out A's two Teil 1 tables in 2024SO and the Teil 2 table in 2023WI, then the files that
    // must survive. Tests with several cases call it again in their loop, because the case before
    // has moved or erased A's tables.
    void SetUp() override
    {
        TaskTest::SetUp();
        ASSERT_TRUE(tables::createPeriodFolder(testsupport::context(), nullptr, "2023WI"));
        t24 = tabellen;
        t23 = dp + "2023WI/Tabellen/1_EnGeb/";
        // The first two digits of the name choose the folder, so a name added here with another
        // period than 24SO or 23WI would need its own folder.
        for (const QString& f : {"24SO1GP1_Planung_14_" + kA, "24SO1GP1_Montage_5_" + kA,
                                 "23WI1GP2_Kundenauftrag_1_" + kA})
            schreibe((f.startsWith("24") ? t24 : t23) + f + ".TAB", "T;a\r\n");
        // Each name misses A's by one trait: a longer number, a master, trade area 2, the older
        // form without key, and a longer name that merely ends like A's. A lookup that compares
        // only the beginning or only the end of the tail would catch one of them.
        fremde = QStringList{"24SO1GP1_Planung_14_" + kB + ".TAB", "24SO1GP1_Planung_14_LEER.TAB",
                             "24SO2GP1_Planung_14_" + kA + ".TAB", "24SO1GP1_Planung_14_Ab.TAB",
                             "24SO1GP1_Planung_14_X" + kA + ".TAB"};
        for (const QString& f : fremde)
            schreibe(t24 + f, "T;b\r\n");
    }
    // Teil 1 lies in jahr (2024SO) and Teil 2 in jahrG (2023WI), so a test can change the period
    // of one part alone.
    TabellenStand a() const { return {"Ab", "12", "2024SO", "2023WI"}; }
    void expectFremdeUnberuehrt()
    {
        for (const QString& f : fremde)
            EXPECT_TRUE(QFileInfo::exists(t24 + f)) << f.toStdString();
    }
};

TEST_F(UpkeepTest, LookupFindsExactlyTheCandidatesTables)
{
    QStringList names;
    // The blanks around the name are deliberate: the lookup has to find the tables all the same.
    for (const QFileInfo& fi :
         TABELLENDESPRUEFLINGS(testsupport::context(), "1", "2024SO", " Ab ", "12"))
        names << fi.fileName();
    // Montage comes before Planung although SetUp writes Planung first, so the lookup must return
    // the tables ordered by name.
    EXPECT_EQ(names, QStringList({"24SO1GP1_Montage_5_" + kA + ".TAB",
                                  "24SO1GP1_Planung_14_" + kA + ".TAB"}));
    EXPECT_EQ(TABELLENDESPRUEFLINGS(testsupport::context(), "2", "2023WI", "Ab", "12").size(), 1);
    EXPECT_TRUE(TABELLENDESPRUEFLINGS(testsupport::context(), "1", "2099SO", "Ab", "12").isEmpty())
        << "no folder";
    EXPECT_TRUE(TABELLENDESPRUEFLINGS(testsupport::context(), "1", "../..", "Ab", "12").isEmpty())
        << "no period";
}

TEST_F(UpkeepTest, DeletionErasesBothParts)
{
    QStringList bleiben = fremde;
    // dateien returns its names sorted, while fremde stands in the order it was written down. The
    // comparison also demands that nothing else is left in the folder.
    bleiben.sort();
    for (const bool liste : {false, true}) {
        SetUp();
        if (liste) // the list deletion, with a candidate that has no tables
            TABELLENNACHLOESCHEN(testsupport::context(), nullptr,
                                 std::vector<TabellenStand>{{"Zz", "1", "2024SO", ""}, a()});
        else
            TABELLENNACHLOESCHEN(testsupport::context(), nullptr, a());
        EXPECT_EQ(dateien(t24), bleiben) << liste;
        EXPECT_TRUE(dateien(t23).isEmpty()) << liste;
        EXPECT_TRUE(ui->boxes.empty()) << liste;
    }
}

TEST_F(UpkeepTest, NameChangeRenamesInBothParts)
{
    TabellenStand neu = a();
    neu.name = "Cd";
    TABELLENNACHSPEICHERN(testsupport::context(), nullptr, a(), neu);
    EXPECT_TRUE(QFileInfo::exists(t24 + "24SO1GP1_Planung_14_" + kNeu + ".TAB"));
    EXPECT_TRUE(QFileInfo::exists(t24 + "24SO1GP1_Montage_5_" + kNeu + ".TAB"));
    EXPECT_TRUE(QFileInfo::exists(t23 + "23WI1GP2_Kundenauftrag_1_" + kNeu + ".TAB"));
    // The renamed files must not stay behind as copies under the old name.
    EXPECT_TRUE(TABELLENDESPRUEFLINGS(testsupport::context(), "1", "2024SO", "Ab", "12").isEmpty());
    expectFremdeUnberuehrt();
    EXPECT_TRUE(ui->tones.empty()) << "no period changed";
}

TEST_F(UpkeepTest, PeriodChangeAsksAndMovesErasesOrLeaves)
{
    // The replies are the script for the boxes, and their number is also the number of boxes
    // expected: one for Yes and Cancel, two for No, since a deletion is confirmed once more. inOld
    // and inNew tell where the Teil 2 table lies afterwards.
    struct Case {
        const char* name;
        std::deque<ui::Reply> replies;
        bool inOld, inNew;
    } cases[] = {
        {"yes moves", {ui::Reply::Yes}, false, true},
        {"no, then yes to the deletion, erases", {ui::Reply::No, ui::Reply::Yes}, false, false},
        {"no, then no to the deletion, leaves", {ui::Reply::No, ui::Reply::No}, true, false},
        {"cancel leaves", {ui::Reply::Cancel}, true, false},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(tables::createPeriodFolder(testsupport::context(), nullptr, "2024WI"));
        const QString t24wi = dp + "2024WI/Tabellen/1_EnGeb/";
        // Clears the target folder, so inNew can only become true through the move made in this
        // case.
        for (const QString& f : dateien(t24wi))
            QFile::remove(t24wi + f);
        ui->boxes.clear();
        ui->tones.clear();
        ui->replies = {c.replies.begin(), c.replies.end()};
        TabellenStand neu = a();
        // Only Teil 2 changes its period, so the question counts 1 table and leaves A's two Teil 1
        // tables out.
        neu.jahrG = "2024WI";
        TABELLENNACHSPEICHERN(testsupport::context(), nullptr, a(), neu);
        // Stops here on a wrong count, because the checks below index into the boxes.
        ASSERT_EQ(ui->boxes.size(), c.replies.size()) << c.name;
        EXPECT_EQ(ui->boxes[0].caption, "Hinweis und Anfrage");
        EXPECT_EQ(ui->boxes[0].text,
                  "Es sind 1 Teil2-Tabellen des Prüflings : Ab vorhanden !\r\n\r\n"
                  "JA = Verschieben der Tabellen\r\nNEIN = Löschen der Tabellen\r\n"
                  "ABBRUCH = Tabellen ignorieren");
        if (c.replies.size() > 1) {
            EXPECT_EQ(ui->boxes[1].text,
                      "Sollen die 1 Teil2-Tabellen des Prüflings : Ab wirklich gelöscht werden ?");
        }
        EXPECT_TRUE(ui->tones.empty()) << "Teil 2 sounds no tone";
        EXPECT_EQ(QFileInfo::exists(t23 + "23WI1GP2_Kundenauftrag_1_" + kA + ".TAB"), c.inOld)
            << c.name;
        // A move also rewrites the period in the file name: 23WI1GP2 becomes 24WI1GP2.
        EXPECT_EQ(QFileInfo::exists(t24wi + "24WI1GP2_Kundenauftrag_1_" + kA + ".TAB"), c.inNew)
            << c.name;
    }
}

TEST_F(UpkeepTest, NameAndPeriodTogetherEndUnderTheNewKeyInTheNewFolder)
{
    // One reply is enough: both parts get the new name, but only Teil 1 changes its period and
    // therefore asks.
    ui->replies = {ui::Reply::Yes};
    const TabellenStand alt = {"Ab", "12", "2023WI", "2023WI"};
    // SetUp puts only a Teil 2 table into 2023WI; this adds the Teil 1 table that has to move.
    schreibe(t23 + "23WI1GP1_Sicherheit_3_" + kA + ".TAB", "T;c\r\n");
    const TabellenStand neu = {"Cd", "12", "2024SO", "2023WI"};
    TABELLENNACHSPEICHERN(testsupport::context(), nullptr, alt, neu);
    EXPECT_EQ(ui->tones, (std::vector<std::pair<int, int>>{{300, 100}}));
    EXPECT_TRUE(QFileInfo::exists(t24 + "24SO1GP1_Sicherheit_3_" + kNeu + ".TAB"));
    EXPECT_FALSE(QFileInfo::exists(t23 + "23WI1GP1_Sicherheit_3_" + kA + ".TAB"));
    // Teil 2 kept its period: renamed where it lies.
    EXPECT_TRUE(QFileInfo::exists(t23 + "23WI1GP2_Kundenauftrag_1_" + kNeu + ".TAB"));
}

TEST_F(UpkeepTest, FailedCopyKeepsTheSourceAndTellsSo)
{
    ui->replies = {ui::Reply::Yes};
    // The new period has no table folder at all.
    const TabellenStand alt = {"Ab", "12", "2024SO", "2023WI"};
    TabellenStand neu = alt;
    neu.jahr = "2026SO";
    TABELLENNACHSPEICHERN(testsupport::context(), nullptr, alt, neu);
    EXPECT_EQ(ui->tones.size(), 1u);
    // 3 is one question plus one error box for each of the two Teil 1 tables, so the first failure
    // must not stop the second attempt.
    EXPECT_EQ(ui->boxes.size(), 3u) << "the question and one box per table";
    EXPECT_TRUE(ui->shown("Fehler", "kopiert werden !"));
    // Both tables are still found under the old period: a source may go only after its copy has
    // succeeded.
    EXPECT_EQ(TABELLENDESPRUEFLINGS(testsupport::context(), "1", "2024SO", "Ab", "12").size(), 2);
}
