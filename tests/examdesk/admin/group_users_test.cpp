// Another member of the data folder's group backs up and restores: a file he may not read stops
// the backup with the missing right, the file's owner and what to do; a restore needs the right
// to write the folder that holds the data path, and one without it says which right, why, and
// what to do, and leaves everything as it was. Run as root, acting as other users.
#include "admin_fixture.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "support/other_users.h"
#include "support/run_context.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace edk::admin;

namespace
{

class GroupUsers : public admintest::AdminTest
{
  protected:
    // Opens a tree to every user, as a data folder several users share.
    static void allenOffen(const QString& ordner)
    {
        ::chmod(QFile::encodeName(ordner).constData(), 0777);
        QDirIterator it(ordner, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            ::chmod(QFile::encodeName(p).constData(), it.fileInfo().isDir() ? 0777 : 0666);
        }
    }
};

TEST_F(GroupUsers, ABackupNamesTheFileTheUserMayNotReadWithItsOwner)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    allenOffen(dp);
    allenOffen(sich);
    const QString geheim = dp + QStringLiteral("Formular/Vorlage.dotx");
    ASSERT_EQ(::chown(QFile::encodeName(geheim).constData(), testsupport::kFirstOtherUser,
                      testsupport::kFirstOtherUser),
              0);
    ASSERT_EQ(::chmod(QFile::encodeName(geheim).constData(), 0600), 0);
    const testsupport::PassableFor zumDatenpfad(dp);
    const testsupport::PassableFor zurSicherung(sich);

    SicherungsErgebnis r;
    QString ordner;
    {
        const testsupport::ActingAs anderer(testsupport::kSecondOtherUser,
                                            {testsupport::kSharedGroup});
        ASSERT_TRUE(anderer.ok());
        r = sichern(SicherungsModus::Komplett, &ordner);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.grund.contains(QStringLiteral("das Leserecht für die Datei")))
        << r.grund.toStdString();
    EXPECT_TRUE(r.grund.contains(geheim)) << r.grund.toStdString();
    EXPECT_TRUE(r.grund.contains(QStringLiteral("Eigentümer: nobody"))) << r.grund.toStdString();
    EXPECT_TRUE(r.grund.contains(QStringLiteral("Was zu tun ist:"))) << r.grund.toStdString();
    EXPECT_FALSE(r.grund.contains(QStringLiteral("stimmt nicht mit der Quelle")))
        << r.grund.toStdString();
    EXPECT_EQ(eintraege(sich), QStringList{}); // nothing half-made stays
}

TEST_F(GroupUsers, ARestoreWithoutTheRightToWriteBesideTheDataPathSaysWhichRightAndWhy)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    QString backup;
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &backup).ok);
    allenOffen(dp);
    allenOffen(backup);
    // The folder holding the data path is root's and stays closed to writes of others.
    const testsupport::PassableFor zumDatenpfad(dp);
    const testsupport::PassableFor zurSicherung(backup);
    const QStringList neben = eintraege(root.path());
    QString vorher;
    ASSERT_TRUE(gleich(dp, backup, {kManifest}, &vorher)) << vorher.toStdString();

    WiederherstellungsErgebnis r;
    {
        const testsupport::ActingAs anderer(testsupport::kSecondOtherUser,
                                            {testsupport::kSharedGroup});
        ASSERT_TRUE(anderer.ok());
        r = WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, backup, {}, false, {}, files);
    }
    EXPECT_FALSE(r.ok);
    const QString eltern = QDir::cleanPath(root.path());
    EXPECT_TRUE(r.grund.contains(QStringLiteral("Schreibrecht im Ordner\r\n") + eltern))
        << r.grund.toStdString();
    EXPECT_TRUE(r.grund.contains(QStringLiteral("durch Umbenennen"))) << r.grund.toStdString();
    EXPECT_TRUE(r.grund.contains(QStringLiteral("Was zu tun ist:"))) << r.grund.toStdString();
    EXPECT_EQ(eintraege(root.path()), neben);
    QString out;
    EXPECT_TRUE(gleich(dp, backup, {kManifest}, &out)) << out.toStdString();
}

} // namespace
