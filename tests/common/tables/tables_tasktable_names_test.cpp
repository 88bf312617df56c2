// The name key of a candidate's task table and the reading of its file names: the current
// separator '@' and the character 127 of tables written before.
#include "common/tables/Tabellen_Wichtung.h"
#include "common/tables/Tabellenschluessel.h"

#include <gtest/gtest.h>

using namespace tables;

namespace
{

const QString D = QString(QChar(127));

// The key built from name and AVNR: printable, the separator never inside a part, whatever the
// record holds; the whole file name as the task-table window builds it keeps it the one '@'.
TEST(TaskTableNames, TheKeyJoinsTheCleanedPartsByOnePrintableSeparator)
{
    const struct {
        QString name, avnr, key;
    } cases[] = {
        {"Müller-Lüdenscheidt, Jörg", "12.345", "MllerLdenscheidtJrg@12345"},
        {"  Weiß Anna ", " 77/1 ", "WeiAnna@771"},
        {"an@na" + D + "x", "1@2" + D + "3", "annax@123"},
        {"O'Neil_Jr", "A-1", "ONeil_Jr@A1"},
        {"", "", "@"},
    };
    for (const auto& c : cases) {
        const QString key = taskTableKey(c.name, c.avnr);
        EXPECT_EQ(key, c.key) << c.name.toStdString();
        EXPECT_EQ(key.count(QLatin1Char('@')), 1) << c.name.toStdString();
        for (const QChar ch : key)
            EXPECT_TRUE(ch.isPrint()) << c.name.toStdString();
    }
    const QString datei =
        taskTableFileName("24SO", "1", "GP1", "Fu@Sys", "1@2", taskTableKey("An@na", "7@7"));
    EXPECT_EQ(datei, "24SO1GP1_FuSys_12_Anna@77.TAB");
    EXPECT_EQ(parseTaskTableName(datei)->avnr, "77");
}

// Every name form a folder may hold, read: the current and the former separator give the same
// key; masters, tables of the oldest form (no AVNR) and other files have none.
TEST(TaskTableNames, BothSeparatorsAreReadAndOnlyTheyAre)
{
    const struct {
        QString datei;
        bool hatSchluessel;
        QString head, avnr;
        bool alt;
        QString aktuell; // currentTaskTableName
    } cases[] = {
        {"24SO1GP1_P_1_Abel@AV1.TAB", true, "24SO1GP1_P_1_Abel", "AV1", false,
         "24SO1GP1_P_1_Abel@AV1.TAB"},
        {"24SO1GP1_P_1_Abel" + D + "AV1.TAB", true, "24SO1GP1_P_1_Abel", "AV1", true,
         "24SO1GP1_P_1_Abel@AV1.TAB"},
        {"24SO1GP1_P_1_Abel" + D + "AV1.tab", true, "24SO1GP1_P_1_Abel", "AV1", true,
         "24SO1GP1_P_1_Abel@AV1.TAB"},
        {"24SO1GP1_P_1_Ab_el@.TAB", true, "24SO1GP1_P_1_Ab_el", "", false,
         "24SO1GP1_P_1_Ab_el@.TAB"},
        {"24SO1GP1_P_1_LEER.TAB", false, "", "", false, "24SO1GP1_P_1_LEER.TAB"},
        {"24SO1GP1_P_1_Abel.TAB", false, "", "", false, "24SO1GP1_P_1_Abel.TAB"},
        {"24SO1GP1_P_1_Abel@AV1.TAB.kopie", false, "", "", false,
         "24SO1GP1_P_1_Abel@AV1.TAB.kopie"},
        {"Abel" + D + "AV1.TXT", false, "", "", false, "Abel" + D + "AV1.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.datei).replace(D, "<127>").toStdString());
        const std::optional<TaskTableName> n = parseTaskTableName(c.datei);
        ASSERT_EQ(n.has_value(), c.hatSchluessel);
        EXPECT_EQ(currentTaskTableName(c.datei), c.aktuell);
        if (!n)
            continue;
        EXPECT_EQ(n->head, c.head);
        EXPECT_EQ(n->avnr, c.avnr);
        EXPECT_EQ(n->oldSeparator, c.alt);
        EXPECT_EQ(n->current(), c.head + "@" + c.avnr + ".TAB");
        EXPECT_EQ(n->old(), c.head + D + c.avnr + ".TAB");
        EXPECT_EQ(n->withoutAvnr(), c.head + ".TAB");
    }
}

// A table belongs to a candidate when its name ends in "_" + key + ".TAB" in either form; a key
// that only ends another candidate's key, or begins it, does not match.
TEST(TaskTableNames, ATableIsTheCandidatesUnderEitherSeparator)
{
    const QString key = taskTableKey("Abel", "AV1");
    const struct {
        QString datei;
        bool seine;
        bool ohneGross; // case-insensitive
    } cases[] = {
        {"24SO1GP1_P_1_Abel@AV1.TAB", true, true},
        {"24SO1GP1_P_1_Abel" + D + "AV1.TAB", true, true},
        {"24SO1GP1_P_1_ABEL" + D + "av1.TAB", false, true},
        {"24SO1GP1_P_1_Abel@AV12.TAB", false, false},
        {"24SO1GP1_P_1_Abel" + D + "AV12.TAB", false, false},
        {"24SO1GP1_P_1_XAbel@AV1.TAB", false, false},
        {"24SO1GP1_P_1_Abel.TAB", false, false},
        {"24SO1GP1_P_1_LEER.TAB", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.datei).replace(D, "<127>").toStdString());
        EXPECT_EQ(isTaskTableOf(c.datei, key), c.seine);
        EXPECT_EQ(isTaskTableOf(c.datei, key, Qt::CaseInsensitive), c.ohneGross);
        // A key handed on in the former form matches the same files.
        EXPECT_EQ(isTaskTableOf(c.datei, "Abel" + D + "AV1"), c.seine);
    }
}

// The names a table may have on the disk, newest first; the folder stays as it is, an '@' in
// it included.
TEST(TaskTableNames, TheFormsOfAPathKeepItsFolder)
{
    EXPECT_EQ(
        taskTableNameForms("/d/a@b/24SO1GP1_P_1_Abel@AV1.TAB"),
        QStringList({"/d/a@b/24SO1GP1_P_1_Abel@AV1.TAB", "/d/a@b/24SO1GP1_P_1_Abel" + D + "AV1.TAB",
                     "/d/a@b/24SO1GP1_P_1_Abel.TAB"}));
    EXPECT_EQ(taskTableNameForms("/d/a@b/24SO1GP1_P_1_LEER.TAB"),
              QStringList({"/d/a@b/24SO1GP1_P_1_LEER.TAB"}));
}

} // namespace
