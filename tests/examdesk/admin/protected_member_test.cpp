// A member of the data folder's group backs up and restores in the README's set-ups, the
// data path laid down by the first member, with real other users (run as root): the backup works
// and is the group's; a restore works where the member may remove the old data path whole, and is
// refused before anything changes where a folder with the sticky bit keeps him from it, naming the
// file, its owner, the missing right and who is to run it.
#include "admin_fixture.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "support/other_users.h"
#include "support/run_context.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace edk::admin;
using testsupport::kFirstOtherUser;
using testsupport::kSecondOtherUser;
using testsupport::kSharedGroup;

namespace
{

class ProtectedMember : public admintest::AdminTest
{
  protected:
    // The tree as the first member laid it down: his, the group's to read and write; folders
    // with the setgid bit.
    static void vomErsten(const QString& ordner, mode_t oben)
    {
        ASSERT_EQ(::chown(QFile::encodeName(ordner).constData(), kFirstOtherUser, kSharedGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(ordner).constData(), oben), 0);
        QDirIterator it(ordner, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), kFirstOtherUser, kSharedGroup), 0);
            ASSERT_EQ(
                ::chmod(QFile::encodeName(p).constData(), it.fileInfo().isDir() ? 02770 : 0660), 0);
        }
    }
    // The folder of the group: root's, the group's to write, with `mode`.
    static void derGruppe(const QString& ordner, mode_t mode)
    {
        ASSERT_EQ(::chown(QFile::encodeName(ordner).constData(), 0, kSharedGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(ordner).constData(), mode), 0);
    }
};

// Each set-up of the README: the member's backup works; his restore works where he may remove
// the old data path whole, and is refused before anything changes where he may not.
TEST_F(ProtectedMember, BacksUpAndRestoresOnlyWhereHeMayRemoveTheOldDataPath)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    struct Setup {
        const char* what;
        mode_t eltern, daten;
        const char* tag;
        const char* grund; // empty: the restore works
    } const setups[] = {
        {"a folder the group shares (setgid)", 02770, 02770, "G", ""},
        {"the protected data folder (setgid and sticky bit)", 02770, 03770, "P",
         "ist geschützt (Sticky-Bit): "},
        {"the data path in a folder with the sticky bit", 03770, 02770, "S",
         "darf darin nur sein Eigentümer oder der des Ordners umbenennen"},
    };
    tables::DATABASECLOSE(testsupport::context());
    derGruppe(sich, 02770);
    QString backup;
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &backup, QStringLiteral("A")).ok);
    vomErsten(backup, 02770);
    const testsupport::PassableFor hin(dp);
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.what);
        derGruppe(root.path(), s.eltern);
        vomErsten(dp, s.daten);
        const QString snap = schnappschuss(dp);
        const QStringList neben = eintraege(root.path());

        SicherungsErgebnis sicherung;
        WiederherstellungsErgebnis w;
        QString eigene;
        {
            const testsupport::Umask umask077(077);
            const testsupport::ActingAs b(kSecondOtherUser, {kSharedGroup});
            ASSERT_TRUE(b.ok());
            sicherung = sichern(SicherungsModus::Komplett, &eigene, QLatin1String(s.tag));
            w = WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, backup, {}, false, {},
                                  files);
        }
        EXPECT_TRUE(sicherung.ok) << sicherung.problem.toStdString() << ": "
                                  << sicherung.grund.toStdString();
        EXPECT_TRUE(testsupport::notTheGroups(eigene, kSharedGroup).isEmpty())
            << testsupport::notTheGroups(eigene, kSharedGroup).join('\n').toStdString();
        EXPECT_EQ(eintraege(root.path()), neben); // nothing beside the data path stays
        QString out;
        if (*s.grund == '\0') {
            EXPECT_TRUE(w.ok) << w.problem.toStdString() << ": " << w.grund.toStdString();
            EXPECT_TRUE(gleich(dp, backup, {kManifest}, &out)) << out.toStdString();
        } else {
            EXPECT_FALSE(w.ok);
            for (const QString& teil :
                 {QString::fromUtf8(s.grund), QStringLiteral("Eigentümer: nobody"),
                  QStringLiteral("Eigentümer oder der des Ordners"),
                  QStringLiteral("Was zu tun ist: Lassen Sie die Wiederherstellung vo")})
                EXPECT_TRUE(w.grund.contains(teil)) << w.grund.toStdString();
            EXPECT_TRUE(gleich(dp, snap, {}, &out)) << out.toStdString();
        }
        baumEntfernen(snap);
        baumEntfernen(eigene);
    }
}

// A backup under the name of another member's backup in a backup path with the sticky bit, which
// it may not replace: refused before anything is copied, naming the folder, its owner and who is
// to run it; the other member's backup stays as it was and nothing is left beside it.
TEST_F(ProtectedMember, ABackupThatMayNotReplaceAnotherMembersFolderSaysSoFirst)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    tables::DATABASECLOSE(testsupport::context());
    derGruppe(sich, 03770);
    QString backup;
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &backup).ok);
    vomErsten(backup, 02770);
    vomErsten(dp, 02770);
    const testsupport::PassableFor hin(dp);
    const QString snap = schnappschuss(backup);
    const QStringList vorher = eintraege(sich);
    int kopiert = 0;
    files.copyWith = [&](const QString& a, const QString& b) {
        ++kopiert;
        return savedCopy(a, b);
    };
    SicherungsErgebnis r;
    {
        const testsupport::ActingAs b(kSecondOtherUser, {kSharedGroup});
        ASSERT_TRUE(b.ok());
        QString gleicherName;
        r = sichern(SicherungsModus::Komplett, &gleicherName);
        EXPECT_EQ(gleicherName, backup);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(kopiert, 0);
    for (const QString& teil :
         {QStringLiteral("Der Ordner"), ohneSlash(backup), QStringLiteral("Sticky-Bit"),
          QStringLiteral("Eigentümer: nobody"),
          QStringLiteral("Was zu tun ist: Lassen Sie die Datensicherung vom Eigentümer des "
                         "Ordners")})
        EXPECT_TRUE(r.grund.contains(teil)) << r.grund.toStdString();
    EXPECT_EQ(eintraege(sich), vorher);
    QString out;
    EXPECT_TRUE(gleich(backup, snap, {}, &out)) << out.toStdString();
    baumEntfernen(snap);
}

} // namespace
