// The backup model: folder names, the three modes checked with diff -r and sha256sum, the task
// tables of "_DBFTab", failures that must leave nothing behind, and the disk's own copies (on
// several threads) with many files and a pipe in the data path.
#include "admin_fixture.h"
#include "common/foundation/RunContext.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "support/file_tree.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <sys/stat.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace edk::admin;

namespace
{

class Backup : public admintest::AdminTest
{
};

TEST(BackupName, PiecesAndAddition)
{
    const QDateTime t(QDate(2024, 3, 1), QTime(9, 5, 7));
    const QString stamm = SICHERUNGSSTAMM(t, QStringLiteral("/x/Pruefung/DATEN_2013/"));
    EXPECT_EQ(stamm, QStringLiteral("VO21_20240301_090507_DATEN_2013"));
    EXPECT_EQ(SICHERUNGSNAME(stamm, SicherungsModus::Komplett, {}),
              QStringLiteral("VO21_20240301_090507_DATEN_2013_kpl"));
    EXPECT_EQ(SICHERUNGSNAME(stamm, SicherungsModus::DbfSolo, QStringLiteral(" Test ")),
              QStringLiteral("VO21_20240301_090507_DATEN_2013_DBFsolo_Test"));
    EXPECT_EQ(SICHERUNGSNAME(stamm, SicherungsModus::DbfTab, QStringLiteral("  ")),
              QStringLiteral("VO21_20240301_090507_DATEN_2013_DBFTab"));

    const std::pair<const char*, bool> cases[] = {
        {"", true},     {"vorPruefung", true}, {" x-1_y ", true}, {"a b", false}, {"../x", false},
        {"a/b", false}, {"Prüfung", false},    {"a\\b", false},   {"*", false},   {"a:b", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(zusatzZulaessig(QString::fromUtf8(text)), ok) << text;
}

TEST_F(Backup, CompleteCopyMatchesDataPathAndManifest)
{
    QString ordner;
    const SicherungsErgebnis r = sichern(SicherungsModus::Komplett, &ordner);
    ASSERT_TRUE(r.ok) << r.problem.toStdString() << r.grund.toStdString();
    QString out;
    EXPECT_TRUE(gleich(dp, ordner, {kManifest}, &out)) << out.toStdString();
    EXPECT_TRUE(manifestStimmt(ordner, &out)) << out.toStdString();
    EXPECT_TRUE(QFileInfo(ordner + QStringLiteral("Escape/leer")).isDir());
    EXPECT_EQ(eintraege(sich), QStringList{QFileInfo(ordner.chopped(1)).fileName()});

    // A second run of the same opening replaces the folder with the current state.
    schreibe(dp + QStringLiteral("neu.txt"), "neu");
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &ordner).ok);
    EXPECT_TRUE(gleich(dp, ordner, {kManifest}, &out)) << out.toStdString();
    EXPECT_TRUE(manifestStimmt(ordner));
    EXPECT_EQ(eintraege(sich).size(), 1);
}

TEST_F(Backup, TableModesCopyTablesAndOnlyTheCandidatesTaskTables)
{
    QString ordner;
    SicherungsErgebnis r = sichern(SicherungsModus::DbfTab, &ordner);
    ASSERT_TRUE(r.ok) << r.grund.toStdString();
    int da = 0;
    for (const char* f :
         {"PRUEFER.DBF", "PRUEFUNG.DBF", "PRUEFUNG.DBT", "PRUEFUNG.FPT", "VORLAGEN.DBF"})
        da += QFileInfo::exists(dp + QLatin1String(f));
    EXPECT_EQ(r.vorhanden, da);
    EXPECT_EQ(r.kopiert, r.vorhanden);
    EXPECT_EQ(r.tabellen, 3);
    QString out;
    EXPECT_TRUE(manifestStimmt(ordner, &out)) << out.toStdString();
    QStringList dateien;
    for (const QString& e : baumEintraege(ordner))
        if (!e.endsWith(QLatin1Char('/')))
            dateien << e;
    QStringList erwartet{kManifest, QStringLiteral("PRUEFER.DBF"), QStringLiteral("PRUEFUNG.DBF")};
    for (const QString& e : baumEintraege(dp))
        if (e.endsWith(QLatin1String(".TAB")) && !e.contains(QLatin1String("LEER")) &&
            !e.contains(QLatin1String("2_Auto")))
            erwartet << e;
    if (QFileInfo::exists(dp + QStringLiteral("PRUEFUNG.FPT")))
        erwartet << QStringLiteral("PRUEFUNG.FPT");
    erwartet.sort();
    EXPECT_EQ(dateien, erwartet);
    for (const QString& f : erwartet)
        if (f != kManifest) {
            EXPECT_EQ(sha256Datei(ordner + f), sha256Datei(dp + f)) << f.toStdString();
        }

    r = sichern(SicherungsModus::DbfSolo, &ordner, QStringLiteral("solo"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.tabellen, 0);
    EXPECT_TRUE(manifestStimmt(ordner));
    EXPECT_FALSE(QFileInfo::exists(ordner + QStringLiteral("2024SO")));
}

// A candidate's table written with the former separator (the character 127) is backed up with
// the others; one of a name no record carries is not.
TEST_F(Backup, TablesUnderTheFormerNameAreBackedUp)
{
    const auto alt = [this](const QString& name, const QString& avnr) {
        QString rel = tabelleVon("24SO", "GP1", name, avnr);
        QString neu = rel;
        rel.replace(QLatin1Char('@'), QChar(127));
        EXPECT_TRUE(QFile::rename(dp + neu, dp + rel));
        return rel;
    };
    const QString meier = alt("Meier, Anna", "A-1");
    const QString fremd = alt("Meier, Anna", "A-12");
    ASSERT_TRUE(QFileInfo::exists(dp + meier));
    QString ordner;
    const SicherungsErgebnis r = sichern(SicherungsModus::DbfTab, &ordner);
    ASSERT_TRUE(r.ok) << r.grund.toStdString();
    EXPECT_EQ(r.tabellen, 3); // the fixture's three, Meier's now under the former name
    EXPECT_EQ(sha256Datei(ordner + meier), sha256Datei(dp + meier));
    EXPECT_FALSE(QFileInfo::exists(ordner + fremd));
    QString out;
    EXPECT_TRUE(manifestStimmt(ordner, &out)) << out.toStdString();
}

// A copy that fails at the first, a middle or the last file, one that writes wrong bytes, a
// cancel, and a failing final rename: each leaves no folder of the run and the data path as it
// was, and names the file.
TEST_F(Backup, FailuresLeaveNothingBehind)
{
    const QStringList alle = baumEintraege(dp);
    const int gesamt = int(std::count_if(alle.cbegin(), alle.cend(),
                                         [](const QString& e) { return !e.endsWith('/'); }));
    ASSERT_GT(gesamt, 5);
    const QString snap = schnappschuss(dp);
    struct Fall {
        const char* was;
        int fehlerBei;  // n-th copy fails (1-based), 0 none
        bool falsch;    // the copy writes other bytes
        int abbruchBei; // cancel after n files
        bool umbenennen;
    };
    const Fall faelle[] = {
        {"erste", 1, false, 0, false},       {"mitte", gesamt / 2, false, 0, false},
        {"letzte", gesamt, false, 0, false}, {"falsche Bytes", gesamt / 3, true, 0, false},
        {"Abbruch", 0, false, 2, false},     {"Umbenennen", 0, false, 0, true}};
    for (const Fall& f : faelle) {
        int n = 0;
        files.copyWith = [&](const QString& von, const QString& nach) {
            ++n;
            if (n == f.fehlerBei && !f.falsch)
                return false;
            const bool ok = savedCopy(von, nach);
            if (n == f.fehlerBei && f.falsch) {
                QFile x(nach);
                x.open(QIODevice::Append);
                x.write("X");
            }
            if (f.abbruchBei && n == f.abbruchBei)
                abbruch.request();
            return ok;
        };
        files.renameWith = [&](const QString& a, const QString& b) {
            return f.umbenennen ? false : savedRename(a, b);
        };
        QString ordner;
        const SicherungsErgebnis r = sichern(SicherungsModus::Komplett, &ordner);
        abbruch.reset();
        EXPECT_FALSE(r.ok) << f.was;
        EXPECT_FALSE(r.problem.isEmpty()) << f.was;
        EXPECT_EQ(r.abgebrochen, f.abbruchBei != 0) << f.was;
        EXPECT_TRUE(eintraege(sich).isEmpty()) << f.was << eintraege(sich).join(',').toStdString();
        EXPECT_TRUE(gleich(snap, dp)) << f.was;
    }
}

// A backup into an existing folder killed between its two renames: the next backup into that
// folder first puts the older backup back, so that a failure of its own loses nothing; no
// hidden copy or swap record remains.
TEST_F(Backup, KilledBetweenItsRenamesTheOlderBackupComesBack)
{
    QString ordner;
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &ordner).ok);
    const QString snap = schnappschuss(ordner);
    const pid_t pid = fork();
    if (pid == 0) {
        int namen = 0;
        files.renameWith = [&](const QString& a, const QString& b) {
            if (++namen == 2)
                ::raise(SIGKILL);
            return savedRename(a, b);
        };
        QString o;
        _exit(sichern(SicherungsModus::Komplett, &o).ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(QFileInfo::exists(ordner));
    files.renameWith = [](const QString&, const QString&) { return false; };
    EXPECT_FALSE(sichern(SicherungsModus::Komplett, &ordner).ok);
    EXPECT_TRUE(gleich(snap, ordner));
    EXPECT_EQ(eintraege(sich), QStringList{QFileInfo(ordner.chopped(1)).fileName()});
}

// A swap record beside the backup folder that no backup wrote (a name outside the backup path, a
// second name that is a link to a folder elsewhere): the next backup into that folder stops with
// the record named as damaged, and neither the older backup nor anything else is touched.
TEST_F(Backup, DamagedSwapRecordBesideTheFolderStopsTheBackupAndTouchesNothing)
{
    QString ordner;
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &ordner).ok);
    const QString name = QFileInfo(ordner.chopped(1)).fileName();
    const QString aussen = root.path() + QStringLiteral("/aussen");
    schreibe(aussen + QStringLiteral("/privat.txt"), "privat");
    const QString text = QStringLiteral("S\n1\t%1\t.%1.tmp\t%2\n");
    const std::pair<const char*, QString> faelle[] = {
        {"second name outside", text.arg(name, QStringLiteral("../aussen"))},
        {"second name a link", text.arg(name, QStringLiteral(".%1.alt").arg(name))},
    };
    ASSERT_TRUE(QFile::link(aussen, sich + QLatin1Char('.') + name + QStringLiteral(".alt")));
    for (const auto& [was, inhalt] : faelle) {
        schreibe(sich + QStringLiteral("~SW_") + name, inhalt.toUtf8());
        const auto vorher = testsupport::treeOf(root.path().toStdString());
        const SicherungsErgebnis r = sichern(SicherungsModus::Komplett, &ordner);
        EXPECT_FALSE(r.ok) << was;
        EXPECT_TRUE(r.grund.contains(QStringLiteral("ist beschädigt"))) << r.grund.toStdString();
        EXPECT_EQ(testsupport::treeOf(root.path().toStdString()), vorher) << was;
    }
}

// The hidden copy of a backup killed while it copied (under another name) goes with the next
// backup into the same backup path; the copy of a backup that is still going stays, and so do
// hidden folders of other names.
TEST_F(Backup, TheNextBackupRemovesTheHiddenCopyOfAKilledOne)
{
    // Runs a backup in a child process that calls `beimKopieren` before it copies the first
    // file of a subfolder (after the tables, whose file locks it has given back by then).
    const auto imKind = [&](const QString& zusatz, const std::function<void()>& beimKopieren) {
        const pid_t pid = fork();
        if (pid == 0) {
            files.copyWith = [&](const QString& a, const QString& b) {
                if (a.mid(dp.size()).contains('/'))
                    beimKopieren();
                return savedCopy(a, b);
            };
            QString o;
            _exit(sichern(SicherungsModus::Komplett, &o, zusatz).ok ? 0 : 1);
        }
        return pid;
    };
    // One backup stops inside its copies until the test ends it; another one is killed there.
    int bereit[2], weiter[2];
    ASSERT_EQ(::pipe(bereit), 0);
    ASSERT_EQ(::pipe(weiter), 0);
    const pid_t laeuft = imKind("zweiter", [&] {
        (void)!::write(bereit[1], "1", 1);
        char c;
        (void)!::read(weiter[0], &c, 1);
    });
    const testsupport::EndsChild ende(laeuft, {bereit[0], bereit[1], weiter[0], weiter[1]});
    char c = 0;
    ASSERT_EQ(::read(bereit[0], &c, 1), 1);
    int status = 0;
    const pid_t getoetet = imKind("erster", [] { ::raise(SIGKILL); });
    waitpid(getoetet, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const QString stamm =
        "." + SICHERUNGSSTAMM(QDateTime(QDate(2024, 5, 2), QTime(10, 15, 30)), dp);
    ASSERT_TRUE(QFileInfo(sich + stamm + "_kpl_erster.tmp").isDir());
    QDir().mkpath(sich + ".VO21_eigenes.tmp");
    QDir().mkpath(sich + ".andere.tmp");
    QString ordner;
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &ordner).ok);
    EXPECT_EQ(eintraege(sich),
              (QStringList{stamm + "_kpl_zweiter.tmp", ".VO21_eigenes.tmp", ".andere.tmp",
                           QFileInfo(ordner.chopped(1)).fileName()}));
}

TEST_F(Backup, NoteFileGetsOneLinePerBackup)
{
    ASSERT_TRUE(SICHERUNGSHINWEIS(testsupport::context(), sich, sich + QStringLiteral("A")));
    ASSERT_TRUE(SICHERUNGSHINWEIS(testsupport::context(), sich, sich + QStringLiteral("B/")));
    EXPECT_EQ(groupstest::readAll(sich + kHinweisDatei),
              (sich + QStringLiteral("A/\r\n") + sich + QStringLiteral("B/\r\n")).toLocal8Bit());
}

// The disk's copies, as the program runs them: many files, checked by sha256sum and diff -r, the
// restore from that backup gives the tree back, a damaged copy is named; a pipe in the data path
// (first, among or after the files) ends the backup with its name, without waiting for it, and
// leaves nothing behind.
TEST_F(Backup, DiskCopiesManyFilesAndRefusesAPipe)
{
    for (int i = 0; i < 300; ++i)
        schreibe(dp + QStringLiteral("2024SO/Viele/D%1.TAB").arg(i, 3, 10, QLatin1Char('0')),
                 QByteArray("T;Tabelle\r\n").repeated(1 + i % 7));
    const edk::admin::DiskFiles disk;
    const QString ordner = sich + QStringLiteral("VO21_20240502_101530_DATEN_kpl/");
    SicherungsErgebnis r = SICHERUNG(testsupport::context(), groups, nullptr, dp, ordner,
                                     SicherungsModus::Komplett, {}, disk);
    ASSERT_TRUE(r.ok) << r.problem.toStdString() << r.grund.toStdString();
    QString out;
    EXPECT_TRUE(manifestStimmt(ordner, &out)) << out.toStdString();
    EXPECT_TRUE(gleich(dp, ordner, {kManifest}, &out)) << out.toStdString();

    const QString snap = schnappschuss(dp);
    schreibe(dp + QStringLiteral("2024SO/Viele/D000.TAB"), "geändert");
    const WiederherstellungsErgebnis w =
        WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, ordner, {}, true, {}, disk);
    ASSERT_TRUE(w.ok) << w.problem.toStdString() << w.grund.toStdString();
    EXPECT_TRUE(gleich(snap, dp, {}, &out)) << out.toStdString();
    // Two damaged copies: the check (on several threads) names the first in the manifest.
    schreibe(ordner + QStringLiteral("2024SO/Viele/D250.TAB"), "kaputt");
    schreibe(ordner + QStringLiteral("2024SO/Viele/D100.TAB"), "kaputt");
    EXPECT_TRUE(SICHERUNGVOLLSTAENDIG(ordner).contains(QStringLiteral(">2024SO/Viele/D100.TAB<")))
        << SICHERUNGVOLLSTAENDIG(ordner).toStdString();
    ASSERT_TRUE(baumEntfernen(ordner));

    const char* rohre[] = {"0_Rohr", "2024SO/Viele/D150_Rohr", "zz_Rohr"};
    for (const char* rohr : rohre) {
        const QString pfad = dp + QString::fromLatin1(rohr);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pfad).constData(), 0600), 0) << rohr;
        const QString vorher = schnappschuss(dp);
        r = SICHERUNG(testsupport::context(), groups, nullptr, dp, ordner,
                      SicherungsModus::Komplett, {}, disk);
        EXPECT_FALSE(r.ok) << rohr;
        EXPECT_EQ(r.problem, QString::fromLatin1(rohr));
        EXPECT_TRUE(eintraege(sich).isEmpty()) << rohr << eintraege(sich).join(',').toStdString();
        // diff cannot compare two pipes; the pipe is left out of the comparison.
        EXPECT_TRUE(gleich(vorher, dp, {QFileInfo(pfad).fileName()})) << rohr;
        ASSERT_TRUE(QFile::remove(pfad)) << rohr;
    }
}

// A pipe at the name of a file that a backup or a restore opens (a table, its memo file, the note
// file, a backup's manifest or a file it lists) is refused at once, naming the file and that it
// is no regular file; nothing is changed, and the run never waits on the pipe (a watchdog frees
// an open that would and fails the case).
TEST_F(Backup, APipeAtAFileItOpensIsRefusedWithoutWaiting)
{
    QString fertig;
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &fertig, QStringLiteral("fertig")).ok);
    const QString pipe = QStringLiteral("keine gewöhnliche Datei");
    struct Fall {
        const char* was;
        QString rohr;                  // where the pipe takes a file's place
        std::function<QString()> lauf; // the run; its reason, empty when it succeeded
        const char* genannt;           // what the reason names
    };
    const auto sicherung = [this] {
        QString ordner;
        const SicherungsErgebnis r = sichern(SicherungsModus::Komplett, &ordner);
        EXPECT_TRUE(eintraege(sich).size() == 1) << eintraege(sich).join(',').toStdString();
        return r.ok ? QString() : r.problem + QStringLiteral(": ") + r.grund;
    };
    const auto vollstaendig = [&] { return SICHERUNGVOLLSTAENDIG(fertig); };
    const auto wiederherstellung = [&] {
        const WiederherstellungsErgebnis r =
            WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, fertig, {}, false, {}, files);
        return r.ok ? QString() : r.problem + QStringLiteral(": ") + r.grund;
    };
    const Fall faelle[] = {
        {"the backup: a table", dp + "BERUFE.DBF", sicherung, "BERUFE.DBF"},
        {"the backup: the candidates' memo file", dp + "PRUEFUNG.FPT", sicherung, "PRUEFUNG.FPT"},
        {"the backup: the candidate table", dp + "PRUEFUNG.DBF", sicherung, "PRUEFUNG.DBF"},
        {"the backup's note file", sich + kHinweisDatei,
         [&] {
             return SICHERUNGSHINWEIS(testsupport::context(), sich, fertig) ? QString()
                                                                            : pipe + "?";
         },
         "?"},
        {"the restore's check: the manifest", fertig + kManifest, vollstaendig, "Sicherung.sha256"},
        {"the restore: the manifest", fertig + kManifest, wiederherstellung, "Sicherung.sha256"},
        // (named as a file the backup lacks: it is not the regular file the manifest lists)
        {"the restore's check: a listed table", fertig + "BERUFE.DBF", vollstaendig,
         ">BERUFE.DBF< der Datensicherung fehlt"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const QString gerettet = root.path() + QStringLiteral("/gerettet");
        ASSERT_TRUE(!QFileInfo::exists(f.rohr) || QFile::rename(f.rohr, gerettet));
        ASSERT_EQ(::mkfifo(QFile::encodeName(f.rohr).constData(), 0600), 0);
        const QString vorher = schnappschuss(dp);
        QString grund;
        {
            const testsupport::PipeWatchdog wache(QFile::encodeName(f.rohr).toStdString());
            grund = f.lauf();
            EXPECT_FALSE(wache.fired());
        }
        EXPECT_TRUE(grund.contains(QStringLiteral("fehlt")) || grund.contains(pipe))
            << grund.toStdString();
        EXPECT_EQ(grund.contains(pipe), !QByteArray(f.genannt).contains("fehlt"))
            << grund.toStdString();
        EXPECT_TRUE(grund.contains(QLatin1String(f.genannt))) << grund.toStdString();
        EXPECT_TRUE(gleich(vorher, dp, {QFileInfo(f.rohr).fileName()}));
        ASSERT_TRUE(QFile::remove(f.rohr));
        ASSERT_TRUE(!QFileInfo::exists(gerettet) || QFile::rename(gerettet, f.rohr));
        baumEntfernen(vorher);
    }
}

} // namespace
