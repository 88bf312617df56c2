// The start's index check after a workstation died in the middle of a save: an index file whose
// journal names the unfinished change is put right as any writer puts it right, with no rebuild
// and no box; only a file without such a journal is rebuilt.
#include "tables_test_env.h"

#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/table.h"
#include "support/mid_save_kill.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tables;

namespace
{

int markOf(const QString& file)
{
    QFile f(file);
    char c = 0;
    return f.open(QIODevice::ReadOnly) && f.seek(279) && f.getChar(&c) ? int(c) : -1;
}

// A workstation that saves a new candidate and dies between writing the record and the pages
// of the name index.
void diesMidSave(const QString& dp)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        xbase::Table t;
        xbase::Error e;
        if (!t.open((dp + "PRUEFUNG.DBF").toStdString(), xbase::ShareMode::Shared, false, e))
            _exit(1);
        // Every index file of the candidates, as the program keeps them.
        for (const QString& f : QDir(dp).entryList({"IN*.CDX"}, QDir::Files))
            if (f != "INPRNAME.CDX" && !t.openIndex((dp + f).toStdString(), e))
                _exit(1);
        if (!t.appendBlank(e) || !t.putString("NAME", "Zuletzt, Gekommen", e))
            _exit(1);
        testsupport::dieBetweenRecordAndIndexPages();
        _exit(t.unlockAll(&e) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the workstation was not killed mid-save";
}

} // namespace

// With the journal beside it the index is put right without a rebuild and without a box;
// without it (lost with a copy of the data path) the index is rebuilt. Either way it holds the
// key of the record the workstation saved last.
TEST(StartJournal, TheStartPutsRightAnIndexLeftMarkedByADeadWorkstation)
{
    const struct {
        const char* label;
        bool journalKept;
    } cases[] = {{"journal beside the index", true}, {"journal lost", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testtables::DataPathEnv env;
        ui::ScopedUi ui;
        ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        diesMidSave(env.dp);
        ASSERT_EQ(markOf(env.dp + "INNAME.CDX"), 1);
        if (!c.journalKept) {
            for (const QString& j : QDir(env.dp).entryList({"*.JNL"}, QDir::Files))
                ASSERT_TRUE(QFile::remove(env.dp + j));
        }

        ui->boxes.clear();
        EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
        if (c.journalKept) {
            EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
        }
        EXPECT_EQ(markOf(env.dp + "INNAME.CDX"), 0);
        EXPECT_FALSE(testsupport::context().engine().indexDisagrees(env.dp + "PRUEFUNG.DBF",
                                                                    env.dp + "INNAME.CDX"));
        DATABASECLOSE(testsupport::context());
    }
}
