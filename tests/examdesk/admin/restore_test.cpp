// The restore model: a complete backup comes back (diff -r, dbfread), the current period and the
// other folders of the data path are kept, incomplete or damaged backups are refused untouched,
// and failures before the swap leave the data path byte-identical without a staging folder.
#include "admin_fixture.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Datenpfad.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/table.h"
#include "support/run_context.h"

#include <QRegularExpression>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace edk::admin;

namespace
{

class Restore : public admintest::WithBackup
{
  protected:
    // Staging and side folders beside the data path (there must be none after a run).
    QStringList nebenDaten() const
    {
        return eintraege(root.path()).filter(QRegularExpression("^\\."));
    }
    QStringList erwartetNeben() const { return {}; }
    QJsonArray namen(const QString& dbf)
    {
        QJsonArray out;
        for (const QJsonValue& v : dbfread(dbf))
            out.append(v.toObject().value(QStringLiteral("NAME")).toString().trimmed());
        return out;
    }
};

TEST_F(Restore, CompleteBackupReplacesPeriodsAndTablesKeepsOtherFolders)
{
    // After the backup: a period disappears, a candidate is added, a root file and a template
    // appear, and the current period gets a file of its own.
    ASSERT_TRUE(baumEntfernen(dp + QStringLiteral("2023WI")));
    kandidaten({{"Neu, Nina", "N9", "2024SO", ""}});
    schreibe(dp + QStringLiteral("spaeter.txt"), "x");
    schreibe(dp + QStringLiteral(".versteckt"), "geaendert");
    schreibe(dp + QStringLiteral("Formular/Neu.dotx"), "neu");
    schreibe(dp + QStringLiteral("2024SO/aktuell.txt"), "aktuell");

    const WiederherstellungsErgebnis r = WIEDERHERSTELLUNG(
        testsupport::context(), nullptr, dp, backup, QStringLiteral("2024SO"), false, {}, files);
    ASSERT_TRUE(r.ok) << r.grund.toStdString();
    QString out;
    EXPECT_TRUE(gleich(backup + QStringLiteral("2023WI"), dp + QStringLiteral("2023WI"), {}, &out))
        << out.toStdString();
    EXPECT_TRUE(
        gleich(dp + QStringLiteral("PRUEFUNG.DBF"), backup + QStringLiteral("PRUEFUNG.DBF")));
    EXPECT_EQ(namen(dp + QStringLiteral("PRUEFUNG.DBF")),
              (QJsonArray{QStringLiteral("Meier, Anna"), QStringLiteral("Otto, Ben")}));
    EXPECT_FALSE(QFileInfo::exists(dp + QStringLiteral("spaeter.txt")));
    EXPECT_TRUE(gleich(backup + QStringLiteral(".versteckt"), dp + QStringLiteral(".versteckt")));
    EXPECT_TRUE(QFileInfo::exists(dp + QStringLiteral("Formular/Neu.dotx")));  // kept
    EXPECT_TRUE(QFileInfo::exists(dp + QStringLiteral("2024SO/aktuell.txt"))); // excepted
    EXPECT_TRUE(QFileInfo::exists(dp + QStringLiteral("2024SO/Liesmich.Txt")));
    EXPECT_FALSE(QFileInfo::exists(dp + kManifest));
    EXPECT_EQ(nebenDaten(), erwartetNeben());
}

TEST_F(Restore, KeepingTheDataPathMergesAndOverwrites)
{
    schreibe(dp + QStringLiteral("spaeter.txt"), "x");
    schreibe(dp + QStringLiteral("2023WI/Liesmich.Txt"), "geaendert");
    const WiederherstellungsErgebnis r =
        WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, backup, {}, true, {}, files);
    ASSERT_TRUE(r.ok) << r.grund.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dp + QStringLiteral("spaeter.txt")));
    EXPECT_TRUE(gleich(backup + QStringLiteral("2023WI"), dp + QStringLiteral("2023WI")));
    EXPECT_TRUE(gleich(backup + QStringLiteral("2024SO"), dp + QStringLiteral("2024SO")));
    EXPECT_EQ(nebenDaten(), erwartetNeben());
}

// Backups that are not complete, or damaged: refused with a message naming the fault, the data
// path untouched.
TEST_F(Restore, IncompleteOrDamagedBackupsAreRefused)
{
    QString tabFolder;
    ASSERT_TRUE(sichern(SicherungsModus::DbfTab, &tabFolder).ok);
    const QString fremd = root.path() + QStringLiteral("/Fremd/");
    QDir().mkpath(fremd + QStringLiteral("2020SO"));
    QDir().mkpath(fremd + QStringLiteral("2021WI"));
    const QString alt = root.path() + QStringLiteral("/Sicherung/VO21_alt_DATEN_kpl/");
    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), backup, alt}), 0);
    QFile::remove(alt + kManifest);

    struct Fall {
        const char* was;
        std::function<QString()> vorbereiten; // returns the folder to restore
        const char* meldung;
    };
    const QString tab = backup + QStringLiteral("2023WI/Tabellen/1_EnGeb/");
    const Fall faelle[] = {
        {"gekuerzte PRUEFUNG.DBF",
         [&] {
             QFile f(backup + QStringLiteral("PRUEFUNG.DBF"));
             f.resize(f.size() - 10);
             return backup;
         },
         "PRUEFUNG.DBF"},
        {"gekippter Byte in einer Aufgabentabelle",
         [&] {
             const QString f = tab + QDir(tab).entryList({QStringLiteral("*.TAB")}).first();
             QByteArray b = groupstest::readAll(f);
             b[3] = char(b[3] ^ 1);
             tasktest::TaskTest::schreibe(f, b);
             return backup;
         },
         "Prüfsumme"},
        {"_DBFTab", [&] { return tabFolder; }, "BERUFE.DBF"},
        {"fremde Zeitraumordner", [&] { return fremd; }, "_kpl"},
        {"alte _kpl ohne Marker",
         [&] {
             QFile::remove(alt + QStringLiteral("2023WI/Liesmich.Txt"));
             return alt;
         },
         "Liesmich.Txt"},
        {"Datensicherung im Datenpfad",
         [&] {
             run(QStringLiteral("cp"),
                 {QStringLiteral("-a"), backup, dp + QStringLiteral("innen_kpl")});
             return dp + QStringLiteral("innen_kpl/");
         },
         "nicht im Datenpfad"},
    };
    for (const Fall& f : faelle) {
        const QString ordner = f.vorbereiten();
        const QString snap = schnappschuss(dp);
        const WiederherstellungsErgebnis r =
            WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, ordner, {}, false, {}, files);
        EXPECT_FALSE(r.ok) << f.was;
        EXPECT_TRUE(r.grund.contains(QString::fromUtf8(f.meldung)))
            << f.was << r.grund.toStdString();
        EXPECT_TRUE(gleich(snap, dp)) << f.was;
        run(QStringLiteral("rm"), {QStringLiteral("-rf"), snap});
        EXPECT_EQ(nebenDaten(), erwartetNeben()) << f.was;
    }
    // The untouched old backup passes by its name.
    EXPECT_TRUE(SICHERUNGVOLLSTAENDIG(backup).contains(QLatin1String("PRUEFUNG")));
}

// A failing copy (first, middle, last), a cancel, and a failing swap rename (either of the two):
// the data path stays byte-identical and no staging or side folder remains.
TEST_F(Restore, FailuresBeforeTheSwapLeaveTheDataPathAsItWas)
{
    schreibe(dp + QStringLiteral("spaeter.txt"), "x");
    // One good run counts the copies; the data path is then put back from its snapshot.
    const QString snap = schnappschuss(dp);
    int gesamt = 0;
    files.copyWith = [&](const QString& a, const QString& b) { return ++gesamt, savedCopy(a, b); };
    ASSERT_TRUE(
        WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, backup, {}, false, {}, files).ok);
    ASSERT_TRUE(baumEntfernen(dp));
    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), snap, dp}), 0);
    struct Fall {
        const char* was;
        int kopieFehler;
        int abbruch;
        int umbenennenFehler; // n-th rename fails
    };
    const Fall faelle[] = {{"erste", 1, 0, 0},         {"mitte", gesamt / 2, 0, 0},
                           {"letzte", gesamt, 0, 0},   {"Abbruch", 0, 3, 0},
                           {"Datenpfad weg", 0, 0, 1}, {"neuer Pfad hin", 0, 0, 2}};
    for (const Fall& f : faelle) {
        int kopien = 0, namen = 0;
        files.copyWith = [&](const QString& a, const QString& b) {
            if (++kopien == f.kopieFehler)
                return false;
            if (kopien == f.abbruch)
                abbruch.request();
            return savedCopy(a, b);
        };
        files.renameWith = [&](const QString& a, const QString& b) {
            return ++namen == f.umbenennenFehler ? false : savedRename(a, b);
        };
        const WiederherstellungsErgebnis r = WIEDERHERSTELLUNG(
            testsupport::context(), nullptr, dp, backup, {}, false, {}, files, abbruch);
        abbruch.reset();
        EXPECT_FALSE(r.ok) << f.was;
        EXPECT_EQ(r.abgebrochen, f.abbruch != 0) << f.was;
        EXPECT_TRUE(gleich(snap, dp)) << f.was;
        EXPECT_EQ(nebenDaten(), erwartetNeben()) << f.was;
    }
}

// A restore killed before either of its two renames: the next start finds the data path as it
// was, says so, and no staging, side folder or swap record remains. Killed after both, before
// its record says so: the restored data path stands (other workstations may have written to it
// since), the next start finishes the run and only the old data path's copy goes.
TEST_F(Restore, KilledAtAnyRenameIsUndoneOrFinishedByTheNextStart)
{
    schreibe(dp + QStringLiteral("spaeter.txt"), "nach der Sicherung");
    const QString snap = schnappschuss(dp);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("killed before rename " + std::to_string(n));
        const pid_t pid = fork();
        if (pid == 0) {
            int namen = 0;
            files.renameWith = [&](const QString& a, const QString& b) {
                if (++namen == n)
                    ::raise(SIGKILL);
                return savedRename(a, b);
            };
            // After both renames: at the first step of marking the swap done.
            xbase::setFaultHook([&](std::string_view step) {
                if (namen == 2 && step.starts_with("swap."))
                    ::raise(SIGKILL);
                return false;
            });
            _exit(
                WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, backup, {}, false, {}, files)
                        .ok
                    ? 0
                    : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(QFileInfo::exists(dp), n != 2);
        ui->boxes.clear();
        EXPECT_TRUE(tables::PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF"))
            << ui->log().join("\n").toStdString();
        // The start says which way it followed the run's record: undone before the second
        // rename, finished after it.
        EXPECT_EQ(ui->shown("Datenbank-Überprüfung", "wurde rückgängig gemacht"), n < 3);
        EXPECT_EQ(ui->shown("Datenbank-Überprüfung", "wurde zu Ende geführt"), n == 3);
        if (n < 3) {
            EXPECT_TRUE(gleich(snap, dp));
        } else {
            EXPECT_FALSE(QFileInfo::exists(dp + QStringLiteral("spaeter.txt")));
            EXPECT_TRUE(gleich(backup + QStringLiteral("PRUEFUNG.DBF"),
                               dp + QStringLiteral("PRUEFUNG.DBF")));
        }
        EXPECT_EQ(nebenDaten(), erwartetNeben());
        EXPECT_TRUE(eintraege(root.path()).filter(QRegularExpression("^~SW_")).isEmpty());
    }
}

TEST_F(Restore, RefusedWhileAnotherProgramHoldsTheCandidates)
{
    xbase::Table andere;
    xbase::Error err;
    ASSERT_TRUE(andere.open((dp + QStringLiteral("PRUEFUNG.DBF")).toStdString(),
                            xbase::ShareMode::Shared, true, err));
    const QString snap = schnappschuss(dp);
    const WiederherstellungsErgebnis r =
        WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, backup, {}, false, {}, files);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.grund.contains(QStringLiteral("geöffnet"))) << r.grund.toStdString();
    EXPECT_TRUE(andere.close());
    EXPECT_TRUE(gleich(snap, dp));
}

// The start offers a restore when the data path is not there: the restore lays it down from the
// backup. Where a plain file stands in its way the restore is refused with that reason, not with
// a right the user lacks. No staging folder or swap record stays behind either way.
TEST_F(Restore, AMissingDataPathIsLaidDownAndOneUnderAFileIsRefusedWithTheReason)
{
    struct Fall {
        const char* was;
        QString datenpfad;
        bool ok;
        const char* grund; // part of the reason of a refusal
    };
    schreibe(root.path() + QStringLiteral("/Datei"), "kein Ordner");
    QDir().mkpath(root.path() + QStringLiteral("/da"));
    const Fall faelle[] = {
        {"fehlt in seinem Ordner", root.path() + QStringLiteral("/da/DATEN/"), true, ""},
        {"fehlt mit seinem Ordner", root.path() + QStringLiteral("/neu/DATEN/"), true, ""},
        {"unter einer Datei", root.path() + QStringLiteral("/Datei/DATEN/"), false,
         "ist eine Datei und kein Ordner"},
    };
    for (const Fall& f : faelle) {
        const WiederherstellungsErgebnis r = WIEDERHERSTELLUNG(
            testsupport::context(), nullptr, f.datenpfad, backup, {}, false, {}, files);
        EXPECT_EQ(r.ok, f.ok) << f.was << ": " << r.grund.toStdString();
        EXPECT_FALSE(r.grund.contains(QStringLiteral("Sticky"))) << f.was;
        EXPECT_TRUE(r.grund.contains(QString::fromUtf8(f.grund)))
            << f.was << ": " << r.grund.toStdString();
        if (f.ok) {
            EXPECT_TRUE(gleich(f.datenpfad + QStringLiteral("PRUEFUNG.DBF"),
                               backup + QStringLiteral("PRUEFUNG.DBF")));
            EXPECT_TRUE(QFileInfo::exists(f.datenpfad + QStringLiteral("2023WI/Liesmich.Txt")));
        }
    }
    EXPECT_EQ(nebenDaten(), erwartetNeben());
    for (const char* ordner : {"/da", "/neu"})
        EXPECT_EQ(eintraege(root.path() + QLatin1String(ordner)), QStringList{"DATEN"}) << ordner;
}

} // namespace
