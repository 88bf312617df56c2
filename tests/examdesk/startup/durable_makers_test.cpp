// What the program's folder makers and file writers report made is on the disk, under the rules a
// disk follows after a power cut (disk_tree_outcome.h): a folder's name once the folder above it
// was synced, a file's bytes once the file was synced and its name once its folder was. Every
// folder maker of both programs, and each writer that puts a whole file under its name (the
// working file of an export handed over, the backup's note file, the period folder's copies, a
// table put back from its kept copy), is run on a small tree and cut at every step: once it said
// it was done, what it made stands; before that, no file stands in part.
#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_Prozess.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/RunTables.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "examdesk/admin/Sicherung.h"
#include "examdesk/admin/Wichtungspaket.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include "../../platform/xbase/disk_tree_outcome.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <zip.h>

namespace
{

using Outcome = std::function<bool(const QString& top)>;

struct Case {
    const char* label;
    QStringList made; // below the test's folder
    Outcome run;
    bool whole = true; // puts its files in place whole (else adds to them)
};

class DurableMakers : public ::testing::Test
{
  protected:
    testsupport::TempDir root{testsupport::TempDir::Where::Memory};
    ui::ScopedUi ui;
    QString top, dp;

    void SetUp() override
    {
        top = root.path();
        dp = top + "/DATEN/";
        ASSERT_TRUE(QDir().mkpath(dp));
        testsupport::context().setUi(&ui.get());
        tables::setDataPath(testsupport::context(), dp);
        testsupport::context().runTables().BERUFSORDNER.clear();
    }
    void TearDown() override { tables::DATABASECLOSE(testsupport::context()); }

    static void schreiben(const QString& file, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Judges each case on a fresh set of its own names below the test's folder.
    void judgeAll(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            QStringList eigene;
            for (const QString& p : c.made)
                eigene << p.section('/', 0, 0);
            const std::string f = disk_tree_outcome::judge(
                top,
                [&](const std::string& n) { return eigene.contains(QString::fromStdString(n)); },
                c.made, [&] { return c.run(top); }, c.whole);
            EXPECT_EQ(f, "") << c.label;
        }
    }
};

// A zip archive at `file` with a folder and a file in it.
bool paket(const QString& file)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    static const char inhalt[] = "Wichtung";
    zip_source_t* s = zip_source_buffer(z, inhalt, sizeof inhalt - 1, 0);
    const bool ok = zip_dir_add(z, "ordner", ZIP_FL_ENC_UTF_8) >= 0 && s &&
                    zip_file_add(z, "ordner/a.txt", s, ZIP_FL_ENC_UTF_8) >= 0;
    return zip_close(z) == 0 && ok;
}

} // namespace

// Every maker of a folder that the program then puts its files into.
TEST_F(DurableMakers, EveryFolderAMakerReportsMadeIsOnTheDisk)
{
    edk::RunContext& c = testsupport::context();
    schreiben(top + "/Quelle/sub/f.txt", "Datei");
    ASSERT_TRUE(paket(top + "/paket.exa"));
    judgeAll({
        {"PFADPRUEF",
         {"Uebergabe", "Uebergabe/A", "Uebergabe/A/B"},
         [&](const QString& t) { return edk::PFADPRUEF(c, nullptr, t + "/Uebergabe/A/B/"); }},
        {"ordnerAnlegen",
         {"DATEN/X", "DATEN/X/Y"},
         [&](const QString&) { return edk::ordnerAnlegen(dp + "X/Y"); }},
        {"ausgabeOrdnerAnlegen",
         {"Ausgabe", "Ausgabe/Z"},
         [&](const QString& t) { return edk::ausgabeOrdnerAnlegen(c, t + "/Ausgabe/Z"); }},
        {"PFADGEN1",
         {"DATEN/2030SO"},
         [&](const QString&) { return tables::PFADGEN1(c, nullptr, dp + "2030SO"); }},
        {"ORDNERKOPIE",
         {"Kopie", "Kopie/Z", "Kopie/Z/sub", "Kopie/Z/sub/f.txt"},
         [&](const QString& t) {
             return edk::ORDNERKOPIE(c, nullptr, t + "/Quelle", t + "/Kopie/Z");
         }},
        {"paketEntpacken",
         {"Paket", "Paket/inhalt", "Paket/inhalt/ordner"},
         [&](const QString& t) {
             QString grund;
             return edk::admin::paketEntpacken(t + "/paket.exa", t + "/Paket/inhalt/", &grund);
         }},
    });
}

// The writers that put a whole file under its name: the export's working file handed over, the
// backup's note file, the copies of a new period folder, a table put back from its kept copy.
TEST_F(DurableMakers, EveryFileAWriterReportsWrittenIsOnTheDisk)
{
    edk::RunContext& c = testsupport::context();
    ASSERT_TRUE(QDir().mkpath(top + "/Aus"));
    ASSERT_TRUE(QDir().mkpath(top + "/SICH"));
    schreiben(dp + "2023WI/Liesmich.Txt", "Prüfungszeitraum 2023WI\r\n");
    schreiben(dp + "2023WI/23WI_WICHTUNG.DBF", "Wichtung");
    schreiben(dp + "PRUEFER.DBF.BAK", "Kopie der Tabelle");
    judgeAll({
        {"arbeitsdateiAbschliessen",
         {"Aus/EXPORT.TXT"},
         [&](const QString& t) {
             const QString ziel = t + "/Aus/EXPORT.TXT";
             QFile f(edk::arbeitsname(ziel));
             return f.open(QIODevice::WriteOnly) && f.write("Zeile 1\r\nZeile 2\r\n") > 0 &&
                    f.flush() && (f.close(), true) &&
                    edk::arbeitsdateiAbschliessen(edk::arbeitsname(ziel), ziel, true) == 0;
         }},
        {"SICHERUNGSHINWEIS",
         {"SICH/Sicherungshinweis.txt"},
         [&](const QString& t) {
             return edk::admin::SICHERUNGSHINWEIS(c, t + "/SICH/", t + "/SICH/20240502_Komplett");
         },
         false},
        {"PFADGENZEITRAUM",
         {"DATEN/2024SO", "DATEN/2024SO/Liesmich.Txt", "DATEN/2024SO/24SO_WICHTUNG.DBF"},
         [&](const QString&) {
             tables::PFADGENZEITRAUM(c, nullptr, "2023WI", "2024SO");
             return true;
         }},
        {"restoreCutOffSwap",
         {"DATEN/PRUEFER.DBF"},
         [&](const QString&) { return tables::restoreCutOffSwap(c, nullptr, dp + "PRUEFER.DBF"); }},
    });
}
