// The start's checks on the real table engine: blank records, index files that disagree with
// their table or were left in the middle of a change, leftovers of cut-off runs, and a table
// another workstation holds.

#include "real_tables_fixture.h"

#include <fcntl.h>

TEST_F(RealTables, StartupCheckWhileAnotherWorkstationHoldsATable)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    struct Case {
        const char* what;
        bool oldLayout;
        bool result;
    } cases[] = {
        {"current layout: nothing to do, the start goes on", false, true},
        {"old layout: the reorganisation cannot get the table", true, false},
    };
    for (const Case& c : cases) {
        if (c.oldLayout) {
            ASSERT_TRUE(testsupport::context().engine().create(dp + "PARAM.DBF",
                                                               {{"TEIL", 'C', 1, 0}}, false));
        }
        std::unique_ptr<Db> holder =
            testsupport::context().engine().open(dp + "PARAM.DBF", Share::Shared, false);
        ASSERT_TRUE(holder) << c.what;
        ui->boxes.clear();
        EXPECT_EQ(DAT_PRUEF(testsupport::context(), nullptr), c.result) << c.what;
        EXPECT_EQ(ui->shown("Datenbank-Strukturprüfung"), c.oldLayout) << c.what;
        EXPECT_TRUE(QFileInfo::exists(dp + "PARAM.DBF")) << c.what;
        EXPECT_TRUE(holder->close());
    }
}

// The start builds a missing INTIND too, and two missing files of one table in one run (one
// chain repair); a data path with every file in place is left alone.
TEST_F(RealTables, StartupIndexCheckBuildsMissingFilesInOneRunPerTable)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    auto chainRuns = [&] {
        return std::count_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
            return b.text.startsWith("Der jetzt folgende Vorgang");
        });
    };
    const QByteArray innrg2 = digest(dp + "INNRG2.CDX");
    ui->boxes.clear();
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_EQ(digest(dp + "INNRG2.CDX"), innrg2);

    QFile::remove(dp + "INTIND.CDX");
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_EQ(chainRuns(), 1);
    EXPECT_TRUE(QFileInfo::exists(dp + "INTIND.CDX"));

    ui->boxes.clear();
    QFile::remove(dp + "INNR.CDX");
    QFile::remove(dp + "INAVNR.CDX");
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_EQ(chainRuns(), 1); // one run for both, with one chain repair
    EXPECT_TRUE(QFileInfo::exists(dp + "INNR.CDX"));
    EXPECT_TRUE(QFileInfo::exists(dp + "INAVNR.CDX"));
}

// An index file that a writer left in the middle of a change (killed between its record and its
// keys) carries the mark of that change: the start-up check rebuilds the files of its table with
// the usual run, and every file agrees with the table afterwards.
TEST_F(RealTables, StartupIndexCheckRebuildsAFileLeftInTheMiddleOfAChange)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    constexpr qint64 kMark = 279; // the header byte of the mark
    const auto mark = [&](const QString& file) {
        QFile f(file);
        char c = 0;
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.seek(kMark) && f.getChar(&c));
        return int(c);
    };
    {
        QFile f(dp + "INNAME.CDX");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(kMark) && f.putChar(1));
    }
    const QByteArray innr = digest(dp + "INNR.CDX");
    ui->boxes.clear();
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    EXPECT_EQ(mark(dp + "INNAME.CDX"), 0);
    EXPECT_EQ(std::count_if(ui->boxes.begin(), ui->boxes.end(),
                            [](const ui::ShownBox& b) {
                                return b.text.startsWith("Der jetzt folgende Vorgang");
                            }),
              1);
    EXPECT_EQ(digest(dp + "INNR.CDX"), innr); // the same records give the same file
    DATABASECLOSE(testsupport::context());
    for (const char* order : {"INNR", "INNAME"})
        EXPECT_FALSE(testsupport::context().engine().indexDisagrees(
            dp + "PRUEFUNG.DBF", dp + QString::fromLatin1(order) + ".CDX"))
            << order;
}

// A record appended but never filled (an import cut off between the two) is deleted by the
// next start's table check, which says so; the other records stay.
TEST_F(RealTables, TheStartDeletesRecordsBlankInEveryFieldAndSaysSo)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    {
        std::unique_ptr<Db> db =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db && db->appendBlank() && db->flush());
        EXPECT_TRUE(db->close());
    }
    DATABASECLOSE(testsupport::context());
    ui->boxes.clear();
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", "wurden 1 leere Datensätze"))
        << ui->log().join("\n").toStdString();
    const QJsonObject t = readDbf(dp + "PRUEFUNG.DBF");
    EXPECT_EQ(t["deleted"].toInt(), 2); // the blank one and the sample's deleted one
    EXPECT_EQ(t["records"].toArray().size(), 4);
    ui->boxes.clear();
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    EXPECT_TRUE(ui->boxes.empty());
}

// An index file whose keys no longer agree with the records (a name changed while the file was
// not attached) is rebuilt by the start's index check, with a box that names it; one that agrees
// is left alone.
TEST_F(RealTables, TheStartRebuildsAnIndexFileThatDisagreesWithItsTable)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false));
    DATABASECLOSE(testsupport::context());
    ASSERT_TRUE(QFileInfo::exists(dp + "INNAME.CDX"));
    EXPECT_FALSE(
        testsupport::context().engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INNAME.CDX"));
    {
        std::unique_ptr<Db> db =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db && db->goTo(1) && db->putStr("NAME", "Umbenannt, Neu") && db->flush());
        EXPECT_TRUE(db->close());
    }
    EXPECT_TRUE(
        testsupport::context().engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INNAME.CDX"));
    ui->boxes.clear();
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    DATABASECLOSE(testsupport::context());
    EXPECT_TRUE(ui->shown("Datenbank-Reorganisation", "INNAME.CDX"))
        << ui->log().join("\n").toStdString();
    EXPECT_FALSE(ui->shown("Datenbank-Reorganisation", "INAVNR.CDX"));
    EXPECT_FALSE(
        testsupport::context().engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INNAME.CDX"));

    // A file cut off while it was built does not open at all: it disagrees as well.
    ASSERT_TRUE(QFile::resize(dp + "INNAME.CDX", 100));
    EXPECT_TRUE(
        testsupport::context().engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INNAME.CDX"));
    ui->boxes.clear();
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    DATABASECLOSE(testsupport::context());
    EXPECT_TRUE(ui->shown("Datenbank-Reorganisation", "INNAME.CDX"));
    EXPECT_FALSE(
        testsupport::context().engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INNAME.CDX"));
}

// What cut-off packs and whole-file imports left beside the tables goes with the next start:
// in the data path, in its period folders and (working index files) in the temp folder. A run's
// files stay while a process holds one of them, while a swap record names them, or while its swap
// stopped halfway (an old file lives only under its second name and a new one has not reached its
// place); files of other names and links stay too.
TEST_F(RealTables, TheStartRemovesWhatCutOffRunsLeftButNoHeldOrForeignFile)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    DATABASECLOSE(testsupport::context());
    auto& engine = testsupport::context().engine();
    const auto put = [](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("x") == 1) << file.toStdString();
    };
    QDir().mkpath(dp + "2024SO");
    QDir().mkpath(env.dir.path() + "/outside");
    put(env.dir.path() + "/outside/data.txt");
    const QStringList gone{"~PK4242_0_PRUEFUNG.DBF",
                           "~PK4242_0_PRUEFUNG.FPT",
                           "~PK4242_0_I_INNR.CDX",
                           "~PK4242_0_PRUEFUNG.DBF.BAK",
                           "~PK4242_0_PRUEFUNG.FPT.BAK",
                           "PRUEFUNG_IMP999.DBF",
                           "PRUEFUNG_IMP999.FPT",
                           "PRUEFUNG_IMP999_X.CDX",
                           "PRUEFER_IMP5.DBF",
                           "2024SO/~pk77_3_i_innr.ntx",
                           "~RX_INNR.CDX",
                           "2024SO/~rx_x.ntx"};
    for (const QString& f : gone)
        if (!f.endsWith(".BAK"))
            put(dp + f);
    // A run killed before its swap: the second names of the old files are links to them.
    for (const char* ext : {".DBF", ".FPT"})
        ASSERT_EQ(::link(QFile::encodeName(dp + "PRUEFUNG" + ext).constData(),
                         QFile::encodeName(dp + "~PK4242_0_PRUEFUNG" + ext + ".BAK").constData()),
                  0);
    const QStringList kept{"~PK5151_0_T.DBF",
                           "~PK5151_0_T.FPT", // held by another process
                           "~PK6161_0_ANDERE.DBF",
                           "~SW_ANDERE.DBF", // named by a swap record
                           "~PK7_0_T.DBF.BAK",
                           "~PK7_0_T.FPT", // stopped inside the swap
                           "~PKnotizen.txt",       "PRUEFUNG_IMPORT.DBF", "~PK12_0_T.DBF.orig",
                           "~PK1_2_T.DOC",         "PRUEFUNG.DBF.BAK",
                           "~RX_INAVNR.CDX", // built by a rebuild that is still going
                           "~RX_notiz.txt"};
    ASSERT_TRUE(engine.create(dp + "~PK5151_0_T.DBF", DBSTRUC_PRUEFUNG(), false));
    for (const QString& f : kept)
        if (!QFileInfo::exists(dp + f))
            put(dp + f);
    {
        QFile record(dp + "~SW_ANDERE.DBF");
        ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
        record.write("B\n1\tANDERE.DBF\t~PK6161_0_ANDERE.DBF\t~PK6161_0_ANDERE.DBF.BAK\n");
    }
    ASSERT_TRUE(QFile::link(env.dir.path() + "/outside/data.txt", dp + "~PK8_0_T.DBF"));
    // Working index files of imports in the program's temp folder: one of a process that has
    // ended, one of this one.
    const QString temp = env.dir.path() + "/temp/";
    QDir().mkpath(temp);
    testsupport::context().setTempFolder(temp);
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const QString endedIndex = temp + QString("INPERSNR_%1_1_AVNR.CDX").arg(ended);
    const QStringList tempKept{"INPERSNR.CDX", QString("INPERSNR_%1_2.CDX").arg(::getpid())};
    put(endedIndex);
    for (const QString& f : tempKept)
        put(temp + f);

    // Another process holds the new table of a pack that is still going.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        std::unique_ptr<Db> held = engine.open(dp + "~PK5151_0_T.DBF", Share::Exclusive);
        // A rebuild holds the first byte of the file it builds beside the old one.
        const int building = ::open(QFile::encodeName(dp + "~RX_INAVNR.CDX").constData(), O_RDWR);
        struct flock fl {
        };
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 1;
        const char ok =
            held && held->isOpen() && building >= 0 && ::fcntl(building, F_OFD_SETLK, &fl) == 0
                ? '1'
                : '0';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        _exit(0);
    }
    const testsupport::EndsChild endChild(pid, {ready[0], ready[1], release[0], release[1]});
    char ok = '0';
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');

    ui->boxes.clear();
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr)) << ui->log().join("\n").toStdString();
    for (const QString& f : gone)
        EXPECT_FALSE(QFileInfo::exists(dp + f)) << f.toStdString();
    for (const QString& f : kept)
        EXPECT_TRUE(QFileInfo::exists(dp + f)) << f.toStdString();
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), tempKept);
    EXPECT_TRUE(QFileInfo(dp + "~PK8_0_T.DBF").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(env.dir.path() + "/outside/data.txt"));
    EXPECT_EQ(readDbf(dp + "PRUEFUNG.DBF")["records"].toArray().size(), 4);
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
}
