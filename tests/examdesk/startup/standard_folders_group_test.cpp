// The folders every start lays down in the data path (exchange, mapping files, templates,
// temporary files), made by one member of the group in the group's folder with the setgid bit
// and the usual umask 022: each carries the group, its write bit and the setgid bit, so that
// every other member saves into it. Run as root, acting as another user.
#include "examdesk/startup/Installation.h"
#include "support/other_users.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(StandardFoldersGroup, MadeByOneMemberAreTheGroupsToWrite)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as another user";
    testsupport::TempDir dir;
    const QString data = dir.path() + QStringLiteral("/srv/DATEN/");
    QDir().mkpath(data);
    ASSERT_EQ(::chown(QFile::encodeName(data).constData(), 0, testsupport::kSharedGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 02770), 0);
    const testsupport::PassableFor toData(data);
    bool made = false;
    {
        struct Umask {
            mode_t saved = ::umask(022);
            ~Umask() { ::umask(saved); }
        } umask022;
        const testsupport::ActingAs member(testsupport::kFirstOtherUser,
                                           {testsupport::kSharedGroup});
        ASSERT_TRUE(member.ok());
        made = edk::startup::layDownStandardFolders(data);
    }
    ASSERT_TRUE(made);
    for (const QString& name : edk::startup::standardFolders()) {
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(data + name).constData(), &st), 0) << name.toStdString();
        EXPECT_EQ(st.st_gid, testsupport::kSharedGroup) << name.toStdString();
        EXPECT_EQ(st.st_mode & 02070, 02070u) << name.toStdString();
    }
}
