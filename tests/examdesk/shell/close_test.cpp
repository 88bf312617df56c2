// The end of the program: the place of the window and the time stamps are stored on every end,
// the closing questions come only when the program does not end itself, the backup and copy
// offers only after saved changes, and the copy-back takes every table with its memo file and
// index files built for it, never replaces another data path's tables and never copies a folder
// onto itself.
#include "examdesk/support/shell_fixture.h"

#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "examdesk/shell/Datenuebernahme.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDirIterator>
#include <QPointer>
#include <QRegularExpression>
#include <functional>
#include <map>

using namespace edk::shell;
using shelltest::readFile;
using shelltest::ShellTest;
using shelltest::writeFile;

namespace
{
const QString kBackup = QStringLiteral("Haben Sie bereits eine zusätzliche Daten-Sicherung\r\n"
                                       "der von Ihnen geänderten Datenbanken erstellt ?\r\n\r\n"
                                       "Möchten Sie diese Datensicherung jetzt ausführen ?");
const QString kCopyStart = QStringLiteral("Der Nutzer-Datenpfad");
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

// A window in the client area with typed input asks, on every close, whether to drop it; "Nein"
// keeps the window open.
class TypedWindow : public QWidget
{
  public:
    bool typed = true;
    int asked = 0;

  protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (typed) {
            ++asked;
            if (!testsupport::context().ui().askAboutUnsavedInput(
                    this, QStringLiteral("Hinweis"),
                    QStringLiteral("Möchten Sie die Eingaben verwerfen ?"), ui::Reply::No)) {
                e->ignore();
                return;
            }
        }
        e->accept();
    }
};

// The end of the program closes the open windows first, each with its own question: a window
// that keeps its typed input keeps the program running, before any closing question is asked.
TEST_F(ShellTest, TheEndClosesTheWindowsFirstAndAWindowKeptOpenKeepsTheProgram)
{
    struct Case {
        const char* name;
        bool inClientArea; // else a window of its own that the main window knows
        bool typed;
        std::vector<ui::Reply> replies;
        QStringList questions;
        bool closes;
    };
    const QString drop = QStringLiteral("Möchten Sie die Eingaben verwerfen ?");
    const std::vector<Case> cases = {
        {"kept", true, true, {ui::Reply::No}, {drop}, false},
        {"dropped", true, true, {ui::Reply::Yes, ui::Reply::Yes}, {drop, kFinal}, true},
        {"nothing typed", true, false, {ui::Reply::Yes}, {kFinal}, true},
        {"kept, own window", false, true, {ui::Reply::No}, {drop}, false},
        {"dropped, own window",
         false,
         true,
         {ui::Reply::Yes, ui::Reply::Yes},
         {drop, kFinal},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->boxes.clear();
        makeShell();
        shell->show();
        auto* window = new TypedWindow;
        window->typed = c.typed;
        QPointer<TypedWindow> alive(window);
        if (c.inClientArea) {
            ASSERT_TRUE(shell->addMdiChild(window, 1));
        } else {
            window->setParent(shell.get(), Qt::Dialog);
            window->setAttribute(Qt::WA_DeleteOnClose);
            shell->REGISTERCHILD(window);
            window->show();
        }
        ui->replies.assign(c.replies.begin(), c.replies.end());
        EXPECT_EQ(shell->close(), c.closes);
        EXPECT_EQ(texts(ui.get()), c.questions);
        EXPECT_EQ(shell->isVisible(), !c.closes);
        EXPECT_EQ(!alive.isNull() && alive->isVisible(), !c.closes);
        if (alive)
            alive->typed = false;
        shell->endWithoutQuestions();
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

namespace
{

tables::Engine& engine()
{
    return testsupport::context().engine();
}

// A table of `structure` in `folder` with one record per row of field values.
void table(const QString& file, const tables::Structure& structure,
           const std::vector<std::vector<std::pair<QString, QString>>>& rows)
{
    ASSERT_TRUE(engine().create(file, structure, false)) << engine().lastError().toStdString();
    std::unique_ptr<tables::Db> db = engine().open(file, tables::Share::Exclusive);
    ASSERT_TRUE(db);
    for (const auto& row : rows) {
        ASSERT_TRUE(db->appendBlank());
        for (const auto& [field, value] : row)
            ASSERT_TRUE(db->putStr(field, value)) << field.toStdString();
    }
    ASSERT_TRUE(db->flush());
}

// The values of `field` in the table, records marked as deleted left out.
QStringList column(const QString& file, const QString& field)
{
    QStringList out;
    std::unique_ptr<tables::Db> db = engine().open(file, tables::Share::Shared, true);
    for (uint32_t r = 1; db && r <= db->recordCount(); ++r)
        if (db->goTo(r) && !db->deleted())
            out << db->str(field).trimmed();
    return out;
}

// The bytes of every file below `folder`.
std::map<QString, QByteArray> files(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out[f.mid(folder.size())] = readFile(f);
    }
    return out;
}

} // namespace

// "Ja" to the copy offer, with both drivers: every table of the data path comes with its memo
// file (a memo text read back through the engine) under the name the installation spells it,
// the index files of the candidate and examiner tables are built anew and agree with the copied
// records, the imports' INPERSNR goes; index files of the data path, other files and the period
// folders are not copied, and nothing of the run is left.
TEST_F(ShellTest, CopyBackTakesTablesWithMemoAndBuildsTheirIndexFiles)
{
    for (const bool ntx : {false, true}) {
        SCOPED_TRACE(ntx);
        testsupport::TempDir data;
        testsupport::TempDir install;
        env->data = data.path() + QLatin1Char('/');
        env->install = install.path() + QLatin1Char('/');
        env->ntx = ntx;
        env->apply();
        const QString d = env->data, i = env->install;
        const QString memo = ntx ? QStringLiteral(".DBT") : QStringLiteral(".FPT");
        const QString index = ntx ? QStringLiteral(".NTX") : QStringLiteral(".CDX");
        table(d + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(),
              {{{"AVNR", "A-1"}, {"NAME", "Erster"}, {"NOTIZ", "Notiz eins"}},
               {{"AVNR", "A-2"}, {"NAME", "Zweiter"}}});
        table(d + "PRUEFER.DBF", tables::DBSTRUC_PRUEFER(), {{{"PRNAME", "Weber, Otto"}}});
        for (const char* f : {"notes.txt", "ORPHAN.FPT", "FREMD.CDX", "INNR.CDX", "INNR.NTX"})
            writeFile(d + f);
        writeFile(d + "2024SO/Liesmich.Txt");
        // The installation: an older copy of this data path (it lacks the second candidate),
        // the candidates' table spelt in another case, with an INPERSNR of the imports.
        table(i + "Pruefung.DBF", tables::DBSTRUC_PRUEFUNG(),
              {{{"AVNR", "A-1"}, {"NAME", "Erster"}, {"NOTIZ", "Notiz eins"}}});
        writeFile(i + "INPERSNR" + index);

        makeShell();
        shell->noteDataSaved();
        ui->boxes.clear();
        ui->replies = {ui::Reply::No, ui::Reply::Yes, ui::Reply::No};
        shell->close();
        EXPECT_EQ(ui->boxes.size(), 3u) << ui->log().join("\n").toStdString(); // no report
        EXPECT_FALSE(QFile::exists(i + "PRUEFUNG.DBF"));
        EXPECT_EQ(column(i + "Pruefung.DBF", "AVNR"), (QStringList{"A-1", "A-2"}));
        EXPECT_EQ(column(i + "Pruefung.DBF", "NOTIZ").first(), "Notiz eins");
        EXPECT_EQ(column(i + "PRUEFER.DBF", "PRNAME"), QStringList{"Weber, Otto"});
        // The memo file takes the base name of the table it belongs to.
        EXPECT_TRUE(QFile::exists(i + "Pruefung" + memo));
        for (const tables::IndexOrder& o : tables::indexOrders()) {
            const QString f = i + o.order + index;
            EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
            EXPECT_FALSE(engine().indexDisagrees(
                o.table == "PRUEFUNG" ? i + "Pruefung.DBF" : i + o.table + ".DBF", f))
                << f.toStdString();
        }
        EXPECT_EQ(QDir(i).entryList({"*.txt", "ORPHAN*", "FREMD*", "INPERSNR*", "~*", "2024SO"},
                                    QDir::AllEntries | QDir::Hidden),
                  QStringList());
        shell->endWithoutQuestions();
        shell->close();
    }
}

// The installation's data path is another data path (a candidate of its own, or an examiner
// table where this one brings none of its examiners), its table is held by another program,
// or it has no candidates' table: it is left byte for byte as it was, with a box that says why.
TEST_F(ShellTest, CopyBackNeverReplacesAnotherDataPathAndChangesNothingOnAFailure)
{
    table(env->data + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), {{{"AVNR", "A-1"}}});
    table(env->data + "PRUEFER.DBF", tables::DBSTRUC_PRUEFER(), {});
    struct Case {
        const char* what;
        std::function<void(const QString&)> installation;
        const char* caption;
        const char* text;
        bool held = false;
    };
    const Case cases[] = {
        {"a candidate of its own",
         [](const QString& i) {
             table(i + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(),
                   {{{"AVNR", "A-1"}}, {{"AVNR", "X-9"}}});
         },
         "Transfer", "eigenen Daten"},
        {"examiners of its own",
         [](const QString& i) {
             table(i + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), {});
             table(i + "PRUEFER.DBF", tables::DBSTRUC_PRUEFER(), {{{"PRNAME", "Anders"}}});
         },
         "Transfer", "PRUEFER.DBF enthält 1 Datensätze"},
        {"held by another program",
         [](const QString& i) { table(i + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), {}); },
         "Transfer", "nichts geändert", true},
        {"no candidates' table", [](const QString& i) { writeFile(i + "PARAM.DBF", "alt"); },
         "Transfer", "nicht erkennen"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->install = dir(QStringLiteral("DATEN_inst%1").arg(n++));
        QDir().mkpath(env->install);
        env->apply();
        c.installation(env->install);
        const auto before = files(env->install);
        std::unique_ptr<tables::Db> other;
        if (c.held)
            other = engine().open(env->install + "PRUEFUNG.DBF", tables::Share::Shared);
        makeShell();
        shell->noteDataSaved();
        ui->boxes.clear();
        ui->replies = {ui::Reply::No, ui::Reply::Yes, ui::Reply::No};
        shell->close();
        EXPECT_TRUE(ui->shown(c.caption, c.text)) << ui->log().join("\n").toStdString();
        other.reset();
        EXPECT_TRUE(files(env->install) == before) << "the installation's data path changed";
        shell->endWithoutQuestions();
        shell->close();
    }
}

// A rename of the swap that fails: every file the swap had moved goes back, so the installation
// is as it was, and the box names the file.
TEST_F(ShellTest, ACopyBackWhoseSwapFailsPutsEverythingBack)
{
    table(env->data + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), {{{"AVNR", "A-1"}}});
    table(env->data + "PRUEFER.DBF", tables::DBSTRUC_PRUEFER(), {{{"PRNAME", "Weber"}}});
    env->install = dir(QStringLiteral("DATEN_inst"));
    QDir().mkpath(env->install);
    env->apply();
    table(env->install + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), {});
    table(env->install + "PRUEFER.DBF", tables::DBSTRUC_PRUEFER(), {});
    const auto before = files(env->install);
    const auto rename = testsupport::context().renameFile;
    int renames = 0;
    testsupport::context().renameFile = [&](const QString& a, const QString& b) {
        return ++renames == 5 ? false : rename(a, b);
    };
    makeShell();
    shell->noteDataSaved();
    ui->replies = {ui::Reply::No, ui::Reply::Yes, ui::Reply::No};
    shell->close();
    testsupport::context().renameFile = rename;
    EXPECT_TRUE(ui->shown("Transfer", "konnte nicht ersetzt werden"))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(files(env->install) == before);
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
    EXPECT_TRUE(
        copyTablesBack(testsupport::context(), env->data, env->install).uebernommen.isEmpty());
    EXPECT_EQ(readFile(env->data + QStringLiteral("PRUEFUNG.DBF")), "data");
    shell->endWithoutQuestions();
}

// The copy back checks the candidates' and examiners' values as every import does: a record of
// this data path with a control character, a line break in a one-line field or an exam number
// that is not one is named in the box with its field and value, and its table stays in the
// installation as it was; the other tables are taken.
TEST_F(ShellTest, CopyBackNamesARecordWithAValueNoImportTakesAndLeavesItsTable)
{
    env->install = dir(QStringLiteral("DATEN_inst"));
    QDir().mkpath(env->install);
    env->apply();
    table(env->data + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(),
          {{{"AVNR", "A-1"}, {"NAME", "Gut, Anna"}},
           {{"AVNR", "A-2"}, {"NAME", QStringLiteral("Steuer, Stella") + QChar(0x01)}},
           {{"AVNR", "A-3"}, {"STRASSE", "Hof 2\r\nHinterhaus"}, {"PNR", "9 1"}}});
    table(env->data + "PRUEFER.DBF", tables::DBSTRUC_PRUEFER(), {{{"PRNAME", "Weber, Otto"}}});
    table(env->install + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), {});
    makeShell();
    shell->noteDataSaved();
    ui->boxes.clear();
    ui->replies = {ui::Reply::No, ui::Reply::Yes, ui::Reply::No};
    shell->close();
    for (const char* teil :
         {"PRUEFUNG.DBF, Satz 2 (AVNR A-2, Steuer, Stella[0x01]): Feld NAME: Steuerzeichen "
          "(Zeichen 0x01) >Steuer, Stella[0x01]<",
          "PRUEFUNG.DBF, Satz 3 (AVNR A-3, ): Feld STRASSE: Zeilenumbruch (Zeichen 0x0D) in einem "
          "einzeiligen Feld >Hof 2[0x0D][0x0A]Hinterhaus<; Feld PNR: Prüfnummer >9 1< ist keine "
          "Nummer",
          "Übernommen: PRUEFER.DBF"})
        EXPECT_TRUE(ui->shown("Transfer", QString::fromUtf8(teil)))
            << teil << "\n"
            << ui->log().join("\n").toStdString();
    EXPECT_TRUE(column(env->install + "PRUEFUNG.DBF", "AVNR").isEmpty());
    EXPECT_EQ(column(env->install + "PRUEFER.DBF", "PRNAME"), QStringList{"Weber, Otto"});
    shell->endWithoutQuestions();
    shell->close();
}
