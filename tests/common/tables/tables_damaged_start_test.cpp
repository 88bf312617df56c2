// The start's table check on a data path whose tables it cannot read right: a candidate table
// whose field list was cut, one whose version byte names another memo file, a pipe where the
// examiner table should be. The check names the file and the reason and changes nothing of the
// data path (no reorganisation, no index file removed, no table made), also where another table
// has an old layout; it never waits on the pipe. A table of an old layout is changed only after
// the question, which offers "Nein". A header that counts records the file lost is put right.
#include "real_tables_fixture.h"

#include "common/tables/DataPathChecks.h"
#include "support/temp_env.h"

#include <QDirIterator>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Every file below the data path with its digest.
std::map<QString, QByteArray> treeOf(const QString& dp)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(dp, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out[f.mid(dp.size())] = QFileInfo(f).isFile() ? digest(f) : QByteArray("special");
    }
    return out;
}

void patch(const QString& file, qint64 at, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size());
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int headerWord(const QString& file, qint64 at)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.seek(at));
    const QByteArray b = f.read(2);
    return uchar(b[0]) | uchar(b[1]) << 8;
}

} // namespace

TEST_F(RealTables, ADamagedTableIsNamedAndNothingOfTheDataPathChanges)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    DATABASECLOSE(testsupport::context());
    const QString candidates = dp + "PRUEFUNG.DBF", examiners = dp + "PRUEFER.DBF";
    const QByteArray candidateBytes = bytesOf(candidates);
    const QByteArray examinerBytes = bytesOf(examiners);
    const auto pipeAt = [](const QString& file) {
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    };
    struct Case {
        const char* what;
        QString file;       // the file the box names
        const char* reason; // a part of the reason it gives
        std::function<void()> damage;
    };
    const Case cases[] = {
        // Three bytes: the terminator moved behind the third field, the header length with it.
        {"the candidate table's field list cut", candidates, "die Felder ergeben",
         [&] {
             patch(candidates, 32 + 3 * 32, QByteArray(1, '\x0D'));
             const int length = 32 + 3 * 32 + 1;
             patch(candidates, 8, QByteArray{char(length & 0xFF), char(length >> 8)});
         }},
        {"a dBase IV version byte on the candidate table", candidates, "Memodatei",
         [&] { patch(candidates, 0, QByteArray(1, '\x8B')); }},
        {"a pipe at the candidate table's name", candidates, "keine gewöhnliche Datei",
         [&] { pipeAt(candidates); }},
        {"a pipe at the examiner table's name", examiners, "keine gewöhnliche Datei",
         [&] { pipeAt(examiners); }},
        {"the candidate table's field list cut, the examiner table of an old layout", candidates,
         "die Felder ergeben",
         [&] {
             patch(candidates, 32 + 3 * 32, QByteArray(1, '\x0D'));
             const int length = 32 + 3 * 32 + 1;
             patch(candidates, 8, QByteArray{char(length & 0xFF), char(length >> 8)});
             ASSERT_TRUE(testsupport::context().engine().create(examiners, {{"PRNAME", 'C', 40, 0}},
                                                                false));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        if (HasFatalFailure())
            return;
        const auto before = treeOf(dp);
        ui->boxes.clear();
        ui->replies.assign(4, ui::Reply::Yes); // a question would be answered "Ja"
        {
            // In the start's order: the driver, the table check, and only after a check that
            // read every table the other format's index files.
            const testsupport::PipeWatchdog watchdog(QFile::encodeName(c.file).toStdString(),
                                                     20000);
            useDataPathDriver(testsupport::context(), dp, OtherIndexFiles::Keep);
            EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr));
            EXPECT_FALSE(watchdog.fired()) << "the check waited on the pipe";
        }
        const QString log = ui->log().join("\n");
        EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", c.file)) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.reason))) << log.toStdString();
        EXPECT_FALSE(ui->shown("Datenbank-Strukturprüfung")) << log.toStdString();
        EXPECT_FALSE(ui->shown("Datenbank-Reorganisation")) << log.toStdString();
        EXPECT_EQ(treeOf(dp), before) << log.toStdString();
        ui->replies.clear();
        // Put right for the next case.
        QFile::remove(candidates);
        QFile::remove(examiners);
        QFile c1(candidates), c2(examiners);
        ASSERT_TRUE(c1.open(QIODevice::WriteOnly) && c1.write(candidateBytes) > 0);
        ASSERT_TRUE(c2.open(QIODevice::WriteOnly) && c2.write(examinerBytes) > 0);
    }
}

// A candidate table whose version byte names a dBase IV memo file: the data path's driver is
// taken as the header says, but none of the program's index files goes on its word.
TEST_F(RealTables, NoIndexFileGoesOnTheWordOfATableThatDoesNotOpen)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    DATABASECLOSE(testsupport::context());
    patch(dp + "PRUEFUNG.DBF", 0, QByteArray(1, '\x8B'));
    const auto before = treeOf(dp);
    ASSERT_GE(QDir(dp).entryList({"*.CDX"}, QDir::Files).size(), 6);
    useDataPathDriver(testsupport::context(), dp, OtherIndexFiles::Erase);
    EXPECT_EQ(testsupport::context().STANDARDTREIBER, "DBFNTX");
    EXPECT_EQ(treeOf(dp), before);
}

// A candidate table whose version byte disagrees with the memo files beside it (a dBase III byte
// over a FoxPro table with a stray DBT file, a FoxPro byte with a DBT file beside its FPT): the
// start's check names the table, the memo kind its byte names and the files found, and nothing
// is removed or built, in the start's order up to the erasure of the other format's files.
TEST_F(RealTables, AVersionByteThatDisagreesWithTheFilesBesideItIsRefused)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    DATABASECLOSE(testsupport::context());
    ASSERT_TRUE(QFileInfo::exists(dp + "PRUEFUNG.FPT"));
    const QByteArray table = bytesOf(dp + "PRUEFUNG.DBF");
    const struct Case {
        char version;
        const char* kind;
    } cases[] = {{'\x83', "DBT"}, {'\xF5', "FPT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        {
            QFile stray(dp + "PRUEFUNG.DBT");
            ASSERT_TRUE(stray.open(QIODevice::WriteOnly) &&
                        stray.write(QByteArray(512, '\0')) == 512);
        }
        patch(dp + "PRUEFUNG.DBF", 0, QByteArray(1, c.version));
        const auto before = treeOf(dp);
        ui->boxes.clear();
        useDataPathDriver(testsupport::context(), dp, OtherIndexFiles::Keep);
        EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr));
        useDataPathDriver(testsupport::context(), dp, OtherIndexFiles::Erase);
        const QString log = ui->log().join("\n");
        EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", dp + "PRUEFUNG.DBF")) << log.toStdString();
        for (const char* named : {"PRUEFUNG.DBT", "PRUEFUNG.FPT", "INNR.CDX"})
            EXPECT_TRUE(log.contains(QString::fromLatin1(named))) << named;
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.kind))) << log.toStdString();
        EXPECT_EQ(treeOf(dp), before) << log.toStdString();
        EXPECT_TRUE(QDir(dp).entryList({"*.NTX"}, QDir::Files).isEmpty());
        // Without the stray file the table is the data path's again.
        QFile::remove(dp + "PRUEFUNG.DBT");
        patch(dp + "PRUEFUNG.DBF", 0, table.left(1));
    }
    ui->boxes.clear();
    EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr)) << ui->log().join("\n").toStdString();
}

// A FoxPro candidate table whose memo file was moved away, with a dBase III byte in its header and
// a memo file of that kind put under its name that does not hold its notes: the format of the
// data path is not switched on that word. The start names the table and its memo file, and no
// index file is removed or built.
TEST_F(RealTables, AMemoFileThatDoesNotHoldTheNotesSwitchesNoFormat)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    DATABASECLOSE(testsupport::context());
    testsupport::TempDir aside;
    ASSERT_TRUE(QFile::rename(dp + "PRUEFUNG.FPT", aside.path() + "/PRUEFUNG.FPT"));
    {
        // An empty dBase III memo file: its next free block is 1.
        QFile dbt(dp + "PRUEFUNG.DBT");
        QByteArray head(512, '\0');
        head[0] = 1;
        ASSERT_TRUE(dbt.open(QIODevice::WriteOnly) && dbt.write(head) == 512);
    }
    patch(dp + "PRUEFUNG.DBF", 0, QByteArray(1, '\x83'));
    const auto before = treeOf(dp);
    ASSERT_GE(QDir(dp).entryList({"*.CDX"}, QDir::Files).size(), 6);

    useDataPathDriver(testsupport::context(), dp, OtherIndexFiles::Keep);
    EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr));
    useDataPathDriver(testsupport::context(), dp, OtherIndexFiles::Erase);
    const QString log = ui->log().join("\n");
    EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", dp + "PRUEFUNG.DBF")) << log.toStdString();
    EXPECT_TRUE(log.contains("Die Memodatei " + dp +
                             "PRUEFUNG.DBT enthält die Notizen der "
                             "Tabelle nicht (Satz 1"))
        << log.toStdString();
    EXPECT_EQ(treeOf(dp), before) << log.toStdString();
    EXPECT_TRUE(QDir(dp).entryList({"*.NTX"}, QDir::Files).isEmpty());

    // With its own memo file back (and its byte), the table is the data path's again.
    QFile::remove(dp + "PRUEFUNG.DBT");
    ASSERT_TRUE(QFile::rename(aside.path() + "/PRUEFUNG.FPT", dp + "PRUEFUNG.FPT"));
    patch(dp + "PRUEFUNG.DBF", 0, QByteArray(1, '\xF5'));
    ui->boxes.clear();
    useDataPathDriver(testsupport::context(), dp, OtherIndexFiles::Keep);
    EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr)) << ui->log().join("\n").toStdString();
}

// Two spellings of a name that link to each other (a member of the group folder made them): at a
// table the start has to make (PARAM.DBF) the start names the link and that it leads in a circle
// and ends, the links stay; at the name of the start's write probe (TEST.DAT) the probe takes a
// name of its own beside them and the check passes, leaving the links and nothing else.
TEST_F(RealTables, TwoSpellingsLinkedToEachOtherEndNoStart)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    DATABASECLOSE(testsupport::context());
    const auto linkBoth = [&](const QString& upper, const QString& lower) {
        ASSERT_EQ(::symlink(QFile::encodeName(lower).constData(),
                            QFile::encodeName(dp + upper).constData()),
                  0);
        ASSERT_EQ(::symlink(QFile::encodeName(upper).constData(),
                            QFile::encodeName(dp + lower).constData()),
                  0);
    };
    const auto stillLinks = [&](const QStringList& names) {
        for (const QString& n : names)
            EXPECT_TRUE(QFileInfo(dp + n).isSymLink()) << n.toStdString();
    };

    linkBoth("TEST.DAT", "test.dat");
    const auto before = treeOf(dp);
    EXPECT_TRUE(PRUEFDATENPFAD(testsupport::context(), nullptr, dp, "PRUEFUNG.DBF"))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(treeOf(dp), before);
    stillLinks({"TEST.DAT", "test.dat"});

    ASSERT_TRUE(QFile::remove(dp + "PARAM.DBF"));
    linkBoth("PARAM.DBF", "param.dbf");
    ui->boxes.clear();
    EXPECT_FALSE(DAT_PRUEF(testsupport::context(), nullptr));
    const QString log = ui->log().join("\n");
    EXPECT_TRUE(log.contains(dp + "PARAM.DBF")) << log.toStdString();
    EXPECT_TRUE(log.contains("Verknüpfung auf param.dbf, diese wieder auf PARAM.DBF"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("im Kreis")) << log.toStdString();
    stillLinks({"PARAM.DBF", "param.dbf"});
}

// A table of an old layout is reorganised only when the user says "Ja"; the question offers
// "Nein", which leaves the table as it was and ends the check with false.
TEST_F(RealTables, AnOldLayoutIsChangedOnlyAfterTheQuestion)
{
    ASSERT_TRUE(DAT_PRUEF(testsupport::context(), nullptr, {}, false));
    ASSERT_TRUE(
        testsupport::context().engine().create(dp + "PRUEFUNG.DBF", oldCandidateLayout(), false));
    fill(dp + "PRUEFUNG.DBF", sampleCandidates());
    DATABASECLOSE(testsupport::context());
    const auto before = treeOf(dp);
    struct Case {
        const char* what;
        std::deque<ui::Reply> replies;
        bool changed;
    };
    const Case cases[] = {
        {"the default answer", {}, false},
        {"Escape", {ui::kEscape}, false},
        {"Nein", {ui::Reply::No}, false},
        {"Ja", {ui::Reply::Yes}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->boxes.clear();
        ui->replies = c.replies;
        EXPECT_EQ(DAT_PRUEF(testsupport::context(), nullptr), c.changed)
            << ui->log().join("\n").toStdString();
        const auto question = std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const auto& b) {
            return b.caption == "Datenbank-Strukturprüfung";
        });
        ASSERT_NE(question, ui->boxes.end());
        EXPECT_EQ(question->kind, ui::Kind::Question);
        EXPECT_TRUE(question->text.contains(dp + "PRUEFUNG.DBF"));
        EXPECT_TRUE(question->text.contains("Neue oder geänderte Felder: TINDEX, ANFORD."))
            << question->text.toStdString();
        if (!c.changed) {
            EXPECT_EQ(question->reply, ui::Reply::No);
            EXPECT_EQ(treeOf(dp), before);
        }
    }
    EXPECT_TRUE(PRUEFDB_STRUC(testsupport::context(), nullptr, dp, "PRUEFUNG"));
    EXPECT_EQ(readDbf(dp + "PRUEFUNG.DBF")["records"].toArray().size(), 4);
}

// A power cut kept the examiner table's count but not its last records: the start sets the count
// to the records on file, keeps the cut record aside, says so, and goes on.
TEST_F(RealTables, TheStartPutsRightACountBeyondTheRecords)
{
    ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr));
    const QString examiners = dp + "PRUEFER.DBF";
    {
        std::unique_ptr<Db> db = testsupport::context().engine().open(examiners, Share::Exclusive);
        ASSERT_TRUE(db);
        for (int i = 1; i <= 6; ++i)
            ASSERT_TRUE(db->appendBlank() && db->putStr("PRNAME", QString("Prüfer %1").arg(i)) &&
                        db->flush());
        EXPECT_TRUE(db->close());
    }
    DATABASECLOSE(testsupport::context());
    const qint64 headerLength = headerWord(examiners, 8), recordLength = headerWord(examiners, 10);
    {
        QFile f(examiners);
        ASSERT_TRUE(f.resize(headerLength + 4 * recordLength + 7));
    }
    ui->boxes.clear();
    EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr)) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", "nannte 6 Datensätze, die Datei enthält nur 4"))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", examiners + ".REST"))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(QFileInfo(examiners + ".REST").size(), 7);
    EXPECT_EQ(readDbf(examiners)["records"].toArray().size(), 4);
    std::unique_ptr<Db> shared = testsupport::context().engine().open(examiners, Share::Shared);
    ASSERT_TRUE(shared) << testsupport::context().engine().lastError().toStdString();
    EXPECT_EQ(shared->recordCount(), 4u);
}
