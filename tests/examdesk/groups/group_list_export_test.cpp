// The configuration list without the window: the moment handed in names the file and heads the
// list, and a declined question, a missing task-table folder or a weighting table that cannot be
// had write nothing and say so.
#include "examdesk/groups/GroupListExport.h"
#include "examdesk/support/groups_fixture.h"
#include "support/run_context.h"

using edk::groups::ConfigContext;
using edk::groups::GroupListExport;
using groupstest::GroupsTest;

namespace
{

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

QStringList listFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("ListeGruppen_*")}, QDir::Files);
}

} // namespace

TEST_F(GroupsTest, GroupListExportOutcomes)
{
    const QDateTime when(QDate(2023, 11, 7), QTime(8, 9, 10));
    const ConfigContext ctx{testsupport::context(), nullptr, ui.get(),
                            testsupport::context().engine(), dp};
    const GroupListExport list(ctx);
    EXPECT_EQ(list.listFile(QStringLiteral("2023WI"), when),
              dp + QStringLiteral("2023WI/ListeGruppen_2023WI_20231107_080910_Torvex.CSV"));

    struct Case {
        const char* what;
        const char* period;
        bool table;
        bool taskFolder;
        ui::Reply answer;
        const char* caption; // of the box that tells the outcome; null: none after the question
        bool written;
        bool blocked = false; // a folder holds the list file's name
    };
    const std::vector<Case> cases = {
        {"declined", "2023WI", true, true, ui::Reply::No, nullptr, false},
        {"no task-table folder", "2022WI", true, false, ui::Reply::Yes, "", false},
        {"no weighting table", "2021WI", false, true, ui::Reply::Yes, "Gruppenliste schreiben",
         false},
        {"cannot be written", "2023WI", true, true, ui::Reply::Yes, "Fehler", false, true},
        {"written", "2023WI", true, true, ui::Reply::Yes, "Tabelle schreiben", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString period = QLatin1String(c.period);
        if (c.table)
            makeTable(table(period), standardRecords());
        if (c.taskFolder)
            touch(dp + period + QStringLiteral("/Tabellen/1_EnGeb/Liesmich.Txt"));
        if (c.blocked) {
            ASSERT_TRUE(QDir().mkpath(list.listFile(period, when)));
        }
        ui->boxes.clear();
        ui->replies = {c.answer};
        const QString got = list.run(period, when);
        if (c.blocked) {
            // The write's own box names the file; nothing else speaks of it.
            EXPECT_TRUE(ui->boxes.back().text.contains(list.listFile(period, when)));
            QDir(list.listFile(period, when)).removeRecursively();
        }
        ASSERT_FALSE(ui->boxes.empty());
        EXPECT_EQ(ui->boxes.front().caption, QStringLiteral("Anfrage"));
        if (c.caption) {
            ASSERT_EQ(ui->boxes.size(), 2u) << ui->log().join('\n').toStdString();
            EXPECT_EQ(ui->boxes.back().caption, QString::fromUtf8(c.caption));
        } else {
            EXPECT_EQ(ui->boxes.size(), 1u);
        }
        EXPECT_EQ(got.isEmpty(), !c.written);
        EXPECT_EQ(listFiles(dp + period).size(), c.written ? 1 : 0);
        if (c.written) {
            EXPECT_EQ(got, list.listFile(period, when));
            EXPECT_TRUE(groupstest::readAll(got).startsWith(
                "Zeitraum;Druck-Datum;;;;gew\xe4hltes Tabellen-Stammverzeichnis\r\n2023WI;"
                "07.11.2023-08:09:10 Uhr;;;;"));
        }
    }
}
