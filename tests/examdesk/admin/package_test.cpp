// The unpacking of a weighting package against hostile archives built here with Python's
// zipfile: entries and packages beyond the size limits, too many entries, names that occur twice
// (also in another letter case, or as file and folder), and sizes the archive declares too small.
// Each is refused with a German reason before anything lands outside the target folder.
#include "examdesk/admin/Wichtungspaket.h"
#include "examdesk/support/groups_fixture.h"
#include "support/temp_env.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace edk::admin;

namespace
{

// Builds a zip archive with Python's zipfile from a small program text that fills `z` (an open
// ZipFile); `luege` > 0 then rewrites every entry's declared uncompressed size to that value.
QString paket(const QString& ordner, const char* fuellen, int luege = 0)
{
    const QString datei = ordner + QStringLiteral("/paket.zip");
    const QString script =
        QStringLiteral("import sys, struct, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n") +
        QString::fromUtf8(fuellen) +
        QStringLiteral("\nz.close()\n"
                       "luege = int(sys.argv[2])\n"
                       "if luege:\n"
                       "    b = bytearray(open(sys.argv[1], 'rb').read())\n"
                       "    for sig, off in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
                       "        i = b.find(sig)\n"
                       "        while i >= 0:\n"
                       "            b[i + off:i + off + 4] = struct.pack('<I', luege)\n"
                       "            i = b.find(sig, i + 4)\n"
                       "    open(sys.argv[1], 'wb').write(b)\n");
    EXPECT_EQ(testsupport::runProgram(testsupport::systemPython(), {QStringLiteral("-c"), script,
                                                                    datei, QString::number(luege)}),
              0);
    return datei;
}

TEST(WeightingPackage, HostileArchivesAreRefused)
{
    struct Fall {
        const char* was;
        const char* fuellen; // Python filling the ZipFile z
        int luege;
        PaketGrenzen grenzen;
        const char* grund;
    };
    const PaketGrenzen normal;
    const PaketGrenzen klein{1000, 3000, 100};
    const Fall faelle[] = {
        {"Eintrag über 64 MB",
         "z.writestr('2024WI/a.txt', b'x')\n"
         "z.writestr('2024WI/gross.txt', bytes(64 * 2**20 + 1))",
         0, normal, "2024WI/gross.txt ist entpackt größer als 64 MB"},
        {"Summe über 256 MB",
         "for i in range(5):\n    z.writestr('2024WI/t%d.txt' % i, bytes(60 * 2**20))", 0, normal,
         "Paket ist entpackt größer als 256 MB"},
        {"über 10000 Einträge", "for i in range(10001):\n    z.writestr('2024WI/%d.txt' % i, b'')",
         0, normal, "mehr als 10000 Einträge"},
        {"doppelter Name",
         "z.writestr('2024WI/a.txt', b'erst')\nz.writestr('2024WI/a.txt', b'zweit')", 0, normal,
         "2024WI/a.txt mehrfach"},
        {"doppelt in anderer Schreibweise",
         "z.writestr('2024WI/a.txt', b'erst')\nz.writestr('2024wi/A.TXT', b'zweit')", 0, normal,
         "2024wi/A.TXT mehrfach"},
        {"Datei und Ordner gleichen Namens",
         "z.writestr('2024WI/x', b'datei')\nz.writestr('2024WI/x/', b'')", 0, normal,
         "2024WI/x/ mehrfach"},
        {"gleicher Pfad über ./",
         "z.writestr('2024WI/a.txt', b'erst')\nz.writestr('2024WI/./a.txt', b'zweit')", 0, normal,
         "mehrfach"},
        {"zu klein angegebener Eintrag", "z.writestr('2024WI/a.txt', bytes(5000))", 10, klein,
         "2024WI/a.txt ist entpackt größer als"},
    };
    for (const Fall& f : faelle) {
        QTemporaryDir tmp;
        const QString archiv = paket(tmp.path(), f.fuellen, f.luege);
        const QString ziel = tmp.path() + QStringLiteral("/ziel/");
        QString grund;
        EXPECT_FALSE(paketEntpacken(archiv, ziel, &grund, f.grenzen)) << f.was;
        EXPECT_TRUE(grund.contains(QString::fromUtf8(f.grund)))
            << f.was << ": " << grund.toStdString();
        // Refused by the directory before anything is written; the lying size stops within the
        // limit.
        qint64 geschrieben = 0;
        for (const QFileInfo& fi : QDir(ziel + QStringLiteral("2024WI")).entryInfoList(QDir::Files))
            geschrieben += fi.size();
        EXPECT_LE(geschrieben, f.luege ? f.grenzen.eintrag : 0) << f.was;
    }
}

TEST(WeightingPackage, PackageWithinTheLimitsIsUnpacked)
{
    QTemporaryDir tmp;
    const QString archiv = paket(tmp.path(), "z.writestr('2024WI/', b'')\n"
                                             "z.writestr('2024WI/a.txt', b'Gewichte')\n"
                                             "z.writestr('2024WI/Tabellen/b.txt', bytes(1000))");
    QString grund;
    ASSERT_TRUE(paketEntpacken(archiv, tmp.path() + QStringLiteral("/ziel"), &grund,
                               PaketGrenzen{1000, 1008, 3}))
        << grund.toStdString();
    EXPECT_EQ(groupstest::readAll(tmp.path() + QStringLiteral("/ziel/2024WI/a.txt")),
              QByteArray("Gewichte"));
    EXPECT_EQ(QFileInfo(tmp.path() + QStringLiteral("/ziel/2024WI/Tabellen/b.txt")).size(), 1000);
}

} // namespace
