// The protected set-up (a sticky data folder, the candidate table the administrator's), with real
// other users (run as root): a reorganisation by a user who may not rename the table's files
// stops before it builds or removes anything (his earlier backup copies stay), and its box names
// the owner and what to do.
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Reorg.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "support/other_users.h"
#include "support/run_context.h"
#include "tables_test_env.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

} // namespace

TEST(TablesStickyReorg, ARefusedReorganisationRemovesNothingAndNamesTheOwner)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    testtables::DataPathEnv env;
    ui::ScopedUi ui;
    edk::RunContext& context = testsupport::context();
    // The protected set-up: a sticky data folder everyone writes; the candidate table is the
    // administrator's (the first other user's), the earlier backup copies the second user's.
    const QString data = env.dp;
    ASSERT_EQ(::chmod(enc(data).constData(), 01777), 0);
    ASSERT_TRUE(context.engine().create(data + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), false));
    {
        auto db = context.engine().open(data + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        ASSERT_TRUE(db->appendBlank());
        ASSERT_TRUE(db->putStr("NAME", "Meier, Anna"));
        ASSERT_TRUE(db->putStr("NOTIZ", "Notiz"));
        EXPECT_TRUE(db->close());
    }
    for (const char* f : {"PRUEFUNG.DBF", "PRUEFUNG.FPT"}) {
        ASSERT_EQ(::chown(enc(data + f).constData(), testsupport::kFirstOtherUser, 0), 0);
        ASSERT_EQ(::chmod(enc(data + f).constData(), 0666), 0);
        QFile bak(data + f + ".BAK");
        ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
        bak.write(QByteArray("earlier ") + f);
        bak.close();
        ASSERT_EQ(::chown(enc(data + f + ".BAK").constData(), testsupport::kSecondOtherUser, 0), 0);
    }
    const auto content = [&](const QString& f) {
        QFile file(data + f);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray dbf = content("PRUEFUNG.DBF");
    const QByteArray fpt = content("PRUEFUNG.FPT");
    const QStringList before = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const testsupport::PassableFor toData(data);

    bool done = true;
    {
        const testsupport::ActingAs other(testsupport::kSecondOtherUser,
                                          {testsupport::kSharedGroup});
        ASSERT_TRUE(other.ok());
        done = tables::REORG(context, nullptr, QStringLiteral("PRUEFUNG"));
    }
    tables::DATABASECLOSE(context);
    EXPECT_FALSE(done);
    EXPECT_EQ(content("PRUEFUNG.DBF"), dbf);
    EXPECT_EQ(content("PRUEFUNG.FPT"), fpt);
    EXPECT_EQ(content("PRUEFUNG.DBF.BAK"), QByteArray("earlier PRUEFUNG.DBF"));
    EXPECT_EQ(content("PRUEFUNG.FPT.BAK"), QByteArray("earlier PRUEFUNG.FPT"));
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    const QString shown = ui->log().join("\n");
    EXPECT_TRUE(shown.contains(data + "PRUEFUNG.DBF")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Eigentümer: nobody")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Was zu tun ist: Lassen Sie die Reorganisation vom Eigentümer "
                               "der Datei (nobody) ausführen."))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("Die ursprüngliche Datei ist unverändert erhalten."));
}
