// The rights of what the program writes wherever the user points it (a backup, an export, a
// protocol, a folder for them): every file and folder takes the rights and group of the folder it
// is made in, whatever the umask, the setgid bit goes on to the folders below, the sticky bit never
// does; the temp folder and, outside the data path, a folder open to everyone with the sticky bit
// (as /tmp) keep it the user's own.
#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/ui/scripted_ui.h"
#include "support/other_users.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The permission bits as a listing shows them in octal ("2770"), for a readable failure.
std::string modeOf(const QString& path)
{
    struct stat st {
    };
    const mode_t m =
        ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    return QString::number(m, 8).toStdString();
}

std::string octal(mode_t m)
{
    return QString::number(m, 8).toStdString();
}

gid_t groupOf(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_gid : gid_t(-1);
}

TEST(OutputRights, EveryFileAndFolderTakesTheRightsOfItsFolderNeverTheStickyBit)
{
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    edk::RunContext& context = testsupport::context();
    const QString daten = dir.file(QStringLiteral("DATEN")) + QLatin1Char('/');
    const QString temp = dir.file(QStringLiteral("temp")) + QLatin1Char('/');
    struct Case {
        const char* what;
        QString folder;  // where the output goes
        mode_t mode;     // that folder's mode (its group is this user's)
        mode_t wantDir;  // a folder made in it, and one below that
        mode_t wantFile; // a file written into it
    } const cases[] = {
        {"a group's folder", dir.file(QStringLiteral("gruppe")) + "/", 02770, 02770, 0660},
        {"a group's folder with the sticky bit", dir.file(QStringLiteral("geschuetzt")) + "/",
         03770, 02770, 0660},
        {"a private folder", dir.file(QStringLiteral("privat")) + "/", 0700, 0700, 0600},
        {"a folder others only read", dir.file(QStringLiteral("lesbar")) + "/", 0755, 0755, 0600},
        {"a folder everyone writes, with the sticky bit (as /tmp)",
         dir.file(QStringLiteral("alle")) + "/", 01777, 0700, 0600},
        {"the data folder open to everyone, with the sticky bit", daten, 01777, 0777, 0666},
        {"the temp folder named in a group's folder", temp, 02770, 0700, 0600},
    };
    context.settings().UserPath = daten;
    context.setTempFolder(temp);
    const testsupport::Umask umask077(077);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(c.folder));
        ASSERT_EQ(::chown(QFile::encodeName(c.folder).constData(), uid_t(-1), ::getegid()), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), c.mode), 0);

        const QString ordner = c.folder + QStringLiteral("Sicherung/Teil");
        ASSERT_TRUE(edk::ausgabeOrdnerAnlegen(context, ordner));
        for (const QString& o : {c.folder + QStringLiteral("Sicherung"), ordner}) {
            EXPECT_EQ(modeOf(o), octal(c.wantDir)) << o.toStdString();
            EXPECT_EQ(groupOf(o), ::getegid());
        }
        const QString datei = c.folder + QStringLiteral("Ergebnis.TXT");
        ASSERT_TRUE(edk::WRITE_STREAM(context, nullptr, "1|2|3", datei, true, true));
        EXPECT_EQ(modeOf(datei), octal(c.wantFile));
        // A protocol kept open over a run, the same.
        const QString prot = c.folder + QStringLiteral("Exportprotokoll.TXT");
        {
            edk::Protokolldatei p(context, nullptr);
            ASSERT_TRUE(p.anlegen(prot, QStringLiteral("Protokoll")));
        }
        EXPECT_EQ(modeOf(prot), octal(c.wantFile));
        // The plain folder maker of the data path gives the same folders, but knows no temp
        // folder and no outside: it goes by the folder alone.
        const QString einfach = c.folder + QStringLiteral("Zeitraum");
        ASSERT_TRUE(edk::ordnerAnlegen(einfach));
        struct stat st {
        };
        ASSERT_EQ(::stat(QFile::encodeName(einfach).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 03000, c.mode & 02000) << modeOf(einfach);
    }
}

} // namespace
