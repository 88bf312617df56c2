// Starts of examdesk whose main tables cannot be used: the real start sequence, offscreen, on a
// data path that a first start laid down and that was then damaged. The start ends at the table
// checks with one box that names the file, the reason and what to do; it never takes the damage
// for an old layout, never reorganises, and a swap record beside one table never removes or
// replaces another table's files.
#include "startup_fixture.h"

#include "support/file_tree.h"

#include <QFile>
#include <QFileInfo>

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
    const QByteArray examiners = bytesOf(data + QStringLiteral("PRUEFER.DBF"));
    ASSERT_FALSE(memo.isEmpty());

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.damage();
        ui->boxes.clear();
        EXPECT_EQ(start(), 19) << boxes().toStdString();
        EXPECT_FALSE(shown);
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
        EXPECT_EQ(bytesOf(data + QStringLiteral("PRUEFER.DBF")), examiners);
        // Put right for the next case.
        for (const char* f : {"~SW_PRUEFUNG.DBF", "~SW_BERUFE.DBF", "~SW_PARAM.DBF", "~PLANT.BAK"})
            QFile::remove(data + QString::fromLatin1(f));
        if (!QFileInfo::exists(fpt)) {
            QFile out(fpt);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(memo);
        }
    }
    ui->boxes.clear();
    EXPECT_EQ(start(), 0) << boxes().toStdString();
}
