// The end of the program: the place of the window and the time stamps are stored on every end,
// the closing questions come only when the program does not end itself, the backup and copy
// offers only after saved changes, and the copy-back takes every table with its memo and index
// files and never copies a folder onto itself.
#include "examdesk/support/shell_fixture.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QRegularExpression>

using namespace edk::shell;
using shelltest::readFile;
using shelltest::ShellTest;
using shelltest::writeFile;

namespace
{
const QString kBackup = QStringLiteral("Haben Sie bereits eine zusätzliche Daten-Sicherung\r\n"
                                       "der von Ihnen geänderten Datenbanken erstellt ?\r\n\r\n"
                                       "Möchten Sie diese Datensicherung jetzt ausführen ?");
const QString kCopyStart =
    QStringLiteral("Der Nutzer-Datenpfad ist nicht der Standard-Daten-Installationspfad.");
const QString kFinal = QStringLiteral("Möchten Sie die Anwendung wirklich beenden ?");

QStringList texts(const ui::ScriptedUi& u)
{
    QStringList out;
    for (const auto& b : u.boxes)
        out << b.text.section(QStringLiteral("\r\n"), 0, 0);
    return out;
}
} // namespace

TEST_F(ShellTest, ClosingQuestionsDependOnSavedChangesAndDataPaths)
{
    struct Case {
        const char* name;
        bool changed;
        bool otherDataPath;
        std::vector<ui::Reply> replies;
        QStringList questions; // first line of every box, in order
        bool closes;
        int backups;
    };
    const QString backupFirst = kBackup.section(QStringLiteral("\r\n"), 0, 0);
    const std::vector<Case> cases = {
        {"nothing saved", false, true, {ui::Reply::Yes}, {kFinal}, true, 0},
        {"nothing saved, No", false, false, {ui::Reply::No}, {kFinal}, false, 0},
        {"saved, same path",
         true,
         false,
         {ui::Reply::Yes, ui::Reply::Yes},
         {backupFirst, kFinal},
         true,
         1},
        {"saved, other path",
         true,
         true,
         {ui::Reply::No, ui::Reply::No, ui::Reply::Yes},
         {backupFirst, kCopyStart, kFinal},
         true,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->boxes.clear();
        env->install = c.otherDataPath ? dir(QStringLiteral("DATEN_inst")) : env->data;
        makeShell();
        if (c.changed)
            shell->noteDataSaved();
        int backups = 0;
        shell->setHandler(28767, [&backups] { ++backups; });
        shell->show();
        ui->replies.assign(c.replies.begin(), c.replies.end());
        const bool closed = shell->close();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(shell->isVisible(), !c.closes);
        EXPECT_EQ(texts(ui.get()), c.questions);
        for (const auto& b : ui->boxes)
            EXPECT_EQ(b.caption, QStringLiteral("Programm-Ende"));
        EXPECT_EQ(backups, c.backups);
        shell->endWithoutQuestions(); // let the fixture's window go without questions
        shell->close();
    }
}

TEST_F(ShellTest, EveryEndStoresPlaceAndTimeStamps)
{
    writeFile(env->data + QStringLiteral("PRUEFUNG.DBF"));
    const QDateTime stamp(QDate(2024, 3, 15), QTime(10, 15, 30));
    QFile table(env->data + QStringLiteral("PRUEFUNG.DBF"));
    ASSERT_TRUE(table.open(QIODevice::ReadWrite));
    ASSERT_TRUE(table.setFileTime(stamp, QFileDevice::FileModificationTime));
    table.close();

    for (bool ownEnd : {true, false}) {
        SCOPED_TRACE(ownEnd);
        ui->boxes.clear();
        makeShell();
        if (ownEnd)
            shell->endWithoutQuestions();
        shell->resize(900, 600);
        shell->move(40, 30);
        ui->replies = {ui::Reply::No}; // the user keeps the program running
        shell->close();
        EXPECT_EQ(ui->boxes.size(), ownEnd ? 0u : 1u);
        EXPECT_EQ(setting(QStringLiteral("UserDate")), QStringLiteral("20240315 10:15:30"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"))
                        .match(setting(QStringLiteral("LastSession")))
                        .hasMatch());
        EXPECT_EQ(setting(QStringLiteral("OriginX")), QString::number(shell->x()));
        EXPECT_EQ(setting(QStringLiteral("OriginY")), QString::number(shell->y()));
        EXPECT_EQ(setting(QStringLiteral("Breite")), QStringLiteral("900"));
        EXPECT_EQ(setting(QStringLiteral("Hoehe")), QStringLiteral("600"));
        shell->endWithoutQuestions();
    }

    QFile::remove(env->data + QStringLiteral("PRUEFUNG.DBF"));
    makeShell();
    shell->close();
    EXPECT_EQ(setting(QStringLiteral("UserDate")), QString());
}

TEST_F(ShellTest, ClosingErasesTheUpdateLeftOversInTheTempPathOnly)
{
    env->writeSetting(QStringLiteral("DateiVersion"), QStringLiteral("../outside.ini"));
    writeFile(env->temp + QStringLiteral("outside.ini"));
    writeFile(env->temp + QStringLiteral("Response.txt"));
    writeFile(root.file(QStringLiteral("outside.ini")));
    makeShell();
    ui->replies = {ui::Reply::No};
    shell->close();
    EXPECT_FALSE(QFile::exists(env->temp + QStringLiteral("outside.ini")));
    EXPECT_FALSE(QFile::exists(env->temp + QStringLiteral("Response.txt")));
    EXPECT_TRUE(QFile::exists(root.file(QStringLiteral("outside.ini"))));
    shell->endWithoutQuestions();
}

TEST_F(ShellTest, CopyBackTakesTablesWithMemoAndIndexFilesOfTheDriverInUse)
{
    struct Case {
        bool ntx;
        QStringList copied;
        QStringList notCopied;
    };
    const Case cases[] = {
        {false,
         {"PRUEFUNG.DBF", "PRUEFUNG.FPT", "PRUEFUNG.CDX", "PRUEFER.DBF", "PRUEFER.CDX"},
         {"PRUEFUNG.DBT", "PRUEFUNG.NTX", "notes.txt", "ORPHAN.FPT"}},
        {true,
         {"PRUEFUNG.DBF", "PRUEFUNG.DBT", "PRUEFUNG.NTX", "PRUEFER.DBF", "NAME.NTX"},
         {"PRUEFUNG.FPT", "PRUEFUNG.CDX", "notes.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ntx);
        testsupport::TempDir data;
        testsupport::TempDir install;
        const QStringList all = {"PRUEFUNG.DBF", "PRUEFUNG.FPT", "PRUEFUNG.DBT", "PRUEFUNG.CDX",
                                 "PRUEFUNG.NTX", "PRUEFER.DBF",  "PRUEFER.CDX",  "NAME.NTX",
                                 "notes.txt",    "ORPHAN.FPT"};
        for (const QString& name : all)
            writeFile(data.file(name), "new " + name.toLatin1());
        writeFile(data.file(QStringLiteral("2024SO/Liesmich.Txt")));
        // The installation spells the candidates' table in another case: it is overwritten.
        writeFile(install.file(QStringLiteral("Pruefung.DBF")), "old");
        env->data = data.path() + QLatin1Char('/');
        env->install = install.path() + QLatin1Char('/');
        env->ntx = c.ntx;
        makeShell();
        shell->noteDataSaved();
        ui->boxes.clear();
        ui->replies = {ui::Reply::No, ui::Reply::Yes, ui::Reply::No};
        shell->close();
        for (const QString& name : c.copied) {
            QString target = install.file(name);
            if (name == QLatin1String("PRUEFUNG.DBF"))
                target = install.file(QStringLiteral("Pruefung.DBF"));
            EXPECT_EQ(readFile(target), "new " + name.toLatin1()) << name.toStdString();
        }
        EXPECT_FALSE(QFile::exists(install.file(QStringLiteral("PRUEFUNG.DBF"))) &&
                     QFile::exists(install.file(QStringLiteral("Pruefung.DBF"))));
        for (const QString& name : c.notCopied)
            EXPECT_FALSE(QFile::exists(install.file(name))) << name.toStdString();
        EXPECT_FALSE(QFile::exists(install.file(QStringLiteral("2024SO"))));
        EXPECT_EQ(ui->boxes.size(), 3u); // no failure report
        shell->endWithoutQuestions();
        shell->close();
    }
}

TEST_F(ShellTest, CopyBackReportsFailedCopiesAndMissingInstallationTable)
{
    writeFile(env->data + QStringLiteral("PRUEFUNG.DBF"));
    writeFile(env->data + QStringLiteral("PRUEFER.CDX"));
    env->install = dir(QStringLiteral("DATEN_inst"));

    // No candidates' table in the installation path: nothing is copied.
    makeShell();
    shell->noteDataSaved();
    ui->replies = {ui::Reply::No, ui::Reply::Yes, ui::Reply::No};
    shell->close();
    ASSERT_EQ(ui->boxes.size(), 4u);
    EXPECT_EQ(ui->boxes[2].caption, QStringLiteral("Transfer"));
    EXPECT_EQ(ui->boxes[2].text,
              QStringLiteral(
                  "Kann den Standard-Daten-Installationspfad für die Daten-Kopie nicht erkennen!"));
    EXPECT_FALSE(QFile::exists(env->install + QStringLiteral("PRUEFER.CDX")));

    // A target that cannot be written (a folder in the way) is reported, the others are copied.
    writeFile(env->install + QStringLiteral("PRUEFUNG.DBF"), "old");
    QDir().mkpath(env->install + QStringLiteral("PRUEFER.CDX"));
    writeFile(env->install + QStringLiteral("PRUEFER.CDX/keep"));
    ui->boxes.clear();
    ui->replies = {ui::Reply::No, ui::Reply::Yes, ui::Reply::No};
    shell->close();
    ASSERT_EQ(ui->boxes.size(), 4u);
    EXPECT_EQ(ui->boxes[2].caption, QStringLiteral("Transfer"));
    EXPECT_EQ(ui->boxes[2].kind, ui::Kind::Error);
    EXPECT_TRUE(ui->boxes[2].text.contains(QStringLiteral("PRUEFER.CDX")));
    EXPECT_FALSE(ui->boxes[2].text.contains(QStringLiteral("PRUEFUNG.DBF")));
    EXPECT_EQ(readFile(env->install + QStringLiteral("PRUEFUNG.DBF")), "x");
    shell->endWithoutQuestions();
}

TEST_F(ShellTest, DataPathsAreComparedAsPaths)
{
    writeFile(env->data + QStringLiteral("PRUEFUNG.DBF"), "data");
    // The same folder written another way: no copy offer, and a direct copy refuses to run.
    env->install = root.path() + QStringLiteral("/temp/../DATEN");
    makeShell();
    shell->noteDataSaved();
    ui->replies = {ui::Reply::No, ui::Reply::No};
    shell->close();
    ASSERT_EQ(ui->boxes.size(), 2u);
    EXPECT_EQ(ui->boxes[1].text, kFinal);
    EXPECT_TRUE(shell->copyTablesBack(env->data, env->install).isEmpty());
    EXPECT_EQ(readFile(env->data + QStringLiteral("PRUEFUNG.DBF")), "data");
    shell->endWithoutQuestions();
}
