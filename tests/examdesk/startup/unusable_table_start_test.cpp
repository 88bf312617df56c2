// Starts of examdesk whose main tables cannot be used: the real start sequence, offscreen, on a
// data path that a first start laid down and that was then damaged. The start ends at the table
// checks with one box that names the file, the reason and what to do; it never takes the damage
// for an old layout, never reorganises, never removes an index file (the other format's files go
// only after every table was read right), never waits on a pipe in a table's place, and a swap
// record beside one table never removes or replaces another table's files.
#include "startup_fixture.h"

#include "support/file_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <sys/stat.h>

using startuptest::StartupTest;
using startuptest::touch;

namespace
{

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(StartupTest, AMainTableThatCannotBeUsedEndsTheStartWithItsFileReasonAndWhatToDo)
{
    const QString data = dir(QStringLiteral("DATEN"));
    QDir().mkpath(data);
    installed(data);
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    const QString fpt = data + QStringLiteral("PRUEFUNG.FPT");
    const QByteArray memo = bytesOf(fpt);
    const QString candidates = data + QStringLiteral("PRUEFUNG.DBF");
    const QString examinerTable = data + QStringLiteral("PRUEFER.DBF");
    const QByteArray candidateBytes = bytesOf(candidates);
    const QByteArray examiners = bytesOf(examinerTable);
    ASSERT_FALSE(memo.isEmpty());
    // The index files the first start laid down, with their bytes.
    const auto indexFiles = [&] {
        std::map<QString, QByteArray> out;
        for (const QString& f : QDir(data).entryList({QStringLiteral("*.CDX")}, QDir::Files))
            out[f] = bytesOf(data + f);
        return out;
    };
    const std::map<QString, QByteArray> indexes = indexFiles();
    ASSERT_GE(indexes.size(), 6u);
    const auto patch = [&](qint64 at, const QByteArray& bytes) {
        QFile f(candidates);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size());
    };

    struct Case {
        const char* label;
        const char* file;   // the file the box names
        const char* reason; // a part of the reason it gives
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"memo file of the candidate table missing", "PRUEFUNG.DBF", "Memo",
         [&] { ASSERT_TRUE(QFile::remove(fpt)); }},
        {"damaged swap record beside the candidate table", "~SW_PRUEFUNG.DBF", "beschädigt",
         [&] { touch(data + QStringLiteral("~SW_PRUEFUNG.DBF"), "X\nkaputt\n"); }},
        {"record beside one table naming another table's memo file", "~SW_BERUFE.DBF", "beschädigt",
         [&] {
             touch(data + QStringLiteral("~SW_BERUFE.DBF"),
                   "B\n1\tBERUFE.DBF\tPRUEFUNG.FPT\t~PK1_0_0.BAK\n");
         }},
        {"record beside one table replacing the examiner table by a planted file", "~SW_PARAM.DBF",
         "beschädigt",
         [&] {
             touch(data + QStringLiteral("~PLANT.BAK"), "planted");
             touch(data + QStringLiteral("~SW_PARAM.DBF"),
                   "S\n1\tPRUEFER.DBF\t~PK1_0_T.DBF\t~PLANT.BAK\n");
         }},
        // Three bytes: the field list's terminator moved behind the third field, the header
        // length with it.
        {"candidate table's field list cut", "PRUEFUNG.DBF", "die Felder ergeben",
         [&] {
             patch(32 + 3 * 32, QByteArray(1, '\x0D'));
             patch(8, QByteArray{char(32 + 3 * 32 + 1), 0});
         }},
        {"candidate table with a dBase IV version byte", "PRUEFUNG.DBF", "Memodatei",
         [&] { patch(0, QByteArray(1, '\x8B')); }},
        {"a pipe at the examiner table's name", "PRUEFER.DBF", "keine gewöhnliche Datei",
         [&] {
             ASSERT_TRUE(QFile::remove(examinerTable));
             ASSERT_EQ(::mkfifo(QFile::encodeName(examinerTable).constData(), 0600), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.damage();
        if (HasFatalFailure())
            return;
        ui->boxes.clear();
        {
            const testsupport::PipeWatchdog watchdog(QFile::encodeName(examinerTable).toStdString(),
                                                     30000);
            EXPECT_EQ(start(), 19) << boxes().toStdString();
            EXPECT_FALSE(watchdog.fired()) << "the start waited on the pipe";
        }
        EXPECT_FALSE(shown);
        EXPECT_EQ(indexFiles(), indexes) << "no index file removed or changed";
        const QString log = boxes();
        EXPECT_TRUE(ui->shown(QStringLiteral("Datenbank-Überprüfung"), QString::fromLatin1(c.file)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.reason))) << log.toStdString();
        EXPECT_TRUE(
            ui->shown(QStringLiteral("Datenbank-Überprüfung"), QStringLiteral("Was zu tun ist:")))
            << log.toStdString();
        EXPECT_FALSE(ui->shown(QStringLiteral("Datenbank-Reorganisation"))) << log.toStdString();
        EXPECT_FALSE(ui->shown(QStringLiteral("Datenbank-Strukturprüfung"))) << log.toStdString();
        // The other tables' files are as they were; the damage is left for the user to see.
        if (QFileInfo::exists(fpt)) {
            EXPECT_EQ(bytesOf(fpt), memo);
        }
        if (QFileInfo(examinerTable).isFile()) {
            EXPECT_EQ(bytesOf(examinerTable), examiners);
        }
        // Put right for the next case.
        for (const char* f : {"~SW_PRUEFUNG.DBF", "~SW_BERUFE.DBF", "~SW_PARAM.DBF", "~PLANT.BAK"})
            QFile::remove(data + QString::fromLatin1(f));
        for (const auto& [file, bytes] :
             {std::pair{candidates, candidateBytes}, std::pair{examinerTable, examiners}}) {
            QFile::remove(file);
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        }
        if (!QFileInfo::exists(fpt)) {
            QFile out(fpt);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(memo);
        }
    }
    ui->boxes.clear();
    EXPECT_EQ(start(), 0) << boxes().toStdString();
}
