// A second data path made and left through the real windows: the first start lays down the
// user's own data path without naming it the installation's; the quick switch's "Wahl" of an
// empty folder lays down a new data path that the next start takes without a complaint; leaving
// it with a save and "Ja" to the copy offer leaves the first data path byte for byte as it was
// (whether the settings name it as the installation's data path or not), the offer names both
// paths and answers "Nein" by default; an installation's data path that is a copy of this one
// gets its tables with index files that agree with them.
#include "startup_fixture.h"

#include "common/foundation/MainWindowServices.h"
#include "common/foundation/Shell_Oeffnen.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/admin/Window_JAHRWAHL.h"
#include "examdesk/startup/Installation.h"
#include "support/run_context.h"
#include "ui_Jahrwahl_wnd.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

using startuptest::StartupTest;

namespace
{

// The desktop of the test: a successor that is "started" is only noted.
struct Starter : edk::shell::ShellOpener {
    QStringList programs;
    bool openUrl(const QUrl&) override { return true; }
    bool startDetached(const QString& program, const QStringList&, const QString&) override
    {
        programs << program;
        return true;
    }
};

tables::Engine& engine()
{
    return testsupport::context().engine();
}

class LeavingASwitchedPath : public StartupTest
{
  protected:
    Starter starter;

    void SetUp() override
    {
        StartupTest::SetUp();
        opener = &starter;
        set("StartInfo", QStringLiteral("FALSE"));
    }
    void TearDown() override
    {
        whileShown = {};
        tables::DATABASECLOSE(testsupport::context());
        StartupTest::TearDown();
    }

    // Every file below `folder` with the hash of its bytes.
    static std::map<QString, QByteArray> snapshot(const QString& folder)
    {
        std::map<QString, QByteArray> out;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            QFile file(f);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
            out[f.mid(folder.size())] =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        return out;
    }
    // Candidates appended as the program saves them: every index file kept current.
    static void addCandidates(const QString& path, const QStringList& avnrs)
    {
        std::unique_ptr<tables::Db> db =
            engine().open(path + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db) << engine().lastError().toStdString();
        for (const tables::IndexOrder& o : tables::indexOrders()) {
            if (o.table == QLatin1String("PRUEFUNG")) {
                ASSERT_GT(db->attachIndex(path + o.order + QStringLiteral(".CDX")), 0)
                    << o.order.toStdString();
            }
        }
        for (const QString& a : avnrs)
            ASSERT_TRUE(db->appendBlank() && db->putStr(QStringLiteral("AVNR"), a) &&
                        db->putStr(QStringLiteral("NAME"), QStringLiteral("Name ") + a) &&
                        db->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO")) &&
                        db->putStr(QStringLiteral("PNR"), a.right(3)) && db->flush())
                << db->lastError().toStdString();
        EXPECT_TRUE(db->close());
    }
    // A save of one candidate's fields as a workstation of the program makes it: under the
    // record lock, with every index file kept current.
    static void setFields(const QString& path, const QString& avnr,
                          const std::vector<std::pair<const char*, const char*>>& values)
    {
        std::unique_ptr<tables::Db> db =
            engine().open(path + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Shared);
        ASSERT_TRUE(db) << engine().lastError().toStdString();
        for (const tables::IndexOrder& o : tables::indexOrders()) {
            if (o.table == QLatin1String("PRUEFUNG")) {
                ASSERT_GT(db->attachIndex(path + o.order + QStringLiteral(".CDX")), 0);
            }
        }
        ASSERT_TRUE(db->setOrder(0));
        for (uint32_t r = 1; r <= db->recordCount(); ++r) {
            ASSERT_TRUE(db->goTo(r));
            if (db->str(QStringLiteral("AVNR")).trimmed() != avnr)
                continue;
            ASSERT_TRUE(db->lockRecord());
            for (const auto& [field, value] : values)
                ASSERT_TRUE(db->putStr(QString::fromLatin1(field), QString::fromLatin1(value)));
            ASSERT_TRUE(db->flush() && db->unlockAll());
            return;
        }
        FAIL() << avnr.toStdString() << " not found";
    }
    // The candidates of `path` by AVNR as python3-dbfread reads them (texts without the blanks
    // that fill them).
    static std::map<QString, QJsonObject> dbfread(const QString& path)
    {
        const QString script = QStringLiteral(
            "import sys, json, dbfread\n"
            "t = dbfread.DBF(sys.argv[1], encoding='cp850', char_decode_errors='strict')\n"
            "print(json.dumps([{k: v.rstrip() for k, v in r.items() if isinstance(v, str)} "
            "for r in t]))\n");
        QString out;
        EXPECT_EQ(testsupport::runProgram(
                      testsupport::systemPython(),
                      {QStringLiteral("-c"), script, path + QStringLiteral("PRUEFUNG.DBF")}, &out),
                  0)
            << out.toStdString();
        std::map<QString, QJsonObject> rows;
        for (const QJsonValue& v : QJsonDocument::fromJson(out.toUtf8()).array())
            rows[v.toObject()[QStringLiteral("AVNR")].toString()] = v.toObject();
        return rows;
    }
    static QStringList avnrs(const QString& path)
    {
        QStringList out;
        std::unique_ptr<tables::Db> db =
            engine().open(path + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Shared, true);
        for (uint32_t r = 1; db && r <= db->recordCount(); ++r)
            if (db->goTo(r) && !db->deleted())
                out << db->str(QStringLiteral("AVNR")).trimmed();
        return out;
    }
    // The program's index files of `path` that are missing or disagree with their table.
    static QStringList indexProblems(const QString& path)
    {
        QStringList out;
        for (const tables::IndexOrder& o : tables::indexOrders()) {
            const QString index = path + o.order + QStringLiteral(".CDX");
            if (!QFileInfo::exists(index) || engine().indexInterrupted(index) ||
                engine().indexDisagrees(path + o.table + QStringLiteral(".DBF"), index))
                out << o.order;
        }
        return out;
    }

    // The first start on a fresh machine, then a few candidates saved there.
    QString firstStart()
    {
        EXPECT_EQ(start(), 0) << boxes().toStdString();
        const QString first = edk::startup::defaultDataPath();
        EXPECT_EQ(get("UserPath"), first);
        addCandidates(first,
                      {QStringLiteral("A-101"), QStringLiteral("A-102"), QStringLiteral("A-103")});
        return first;
    }
    // A start on the data path in use whose user switches with "Wahl" to the empty folder
    // `folder`, answering the offer to lay down a new data path with Yes.
    void switchToNewFolder(const QString& folder)
    {
        QDir().mkpath(folder);
        whileShown = [&](edk::shell::STANDARDSHELLWINDOW& shell) {
            edk::admin::JAHRWAHL_WND w(testsupport::context(), &shell);
            ASSERT_TRUE(w.SETUP());
            ui->paths = {folder};
            ui->replies = {ui::Reply::Yes};
            w.PSHWAHL();
        };
        const size_t started = size_t(starter.programs.size());
        EXPECT_EQ(start(), 0) << boxes().toStdString();
        whileShown = {};
        EXPECT_EQ(size_t(starter.programs.size()), started + 1) << boxes().toStdString();
        EXPECT_EQ(get("UserPath"), folder);
    }
};

TEST_F(LeavingASwitchedPath, TheFirstDataPathStaysByteForByte)
{
    struct Case {
        const char* what;
        bool installPathNamesFirst; // the settings an older first start wrote
        std::deque<ui::Reply> replies;
        bool offered;
    };
    const Case cases[] = {
        {"the first start's settings: no copy offer",
         false,
         {ui::Reply::No, ui::Reply::Yes, ui::Reply::Yes},
         false},
        {"the first path named as the installation's: Ja",
         true,
         {ui::Reply::No, ui::Reply::Yes, ui::Reply::Yes},
         true},
        {"the first path named as the installation's: the default", true, {ui::Reply::No}, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh machine each round.
        registry::setLocations(root.file(QStringLiteral("user%1.ini").arg(round)),
                               root.file(QStringLiteral("machine%1.ini").arg(round)));
        qputenv("XDG_DATA_HOME", root.file(QStringLiteral("userdata%1").arg(round)).toLocal8Bit());
        set("StartInfo", QStringLiteral("FALSE"));
        ++round;
        ui->boxes.clear();
        const QString first = firstStart();
        EXPECT_TRUE(get("InstallPath").isEmpty());
        if (c.installPathNamesFirst)
            set("InstallPath", first);

        const QString second = QFileInfo(first + QStringLiteral("..")).canonicalFilePath() +
                               QStringLiteral("/DATEN_B/");
        switchToNewFolder(second);
        const auto before = snapshot(first);
        ASSERT_FALSE(before.empty());

        // The successor on the new data path: it starts without a complaint, the user saves and
        // ends.
        ui->boxes.clear();
        whileShown = [&](edk::shell::STANDARDSHELLWINDOW& shell) {
            addCandidates(second, {QStringLiteral("B-201"), QStringLiteral("B-202")});
            shell.noteDataSaved();
            ui->replies = c.replies;
            shell.close();
        };
        ASSERT_EQ(start(), 0) << boxes().toStdString();
        whileShown = {};
        for (const char* caption : {"Fehler", "Datenbank-Überprüfung", "Datenbank-Reorganisation",
                                    "Indexprüfung beim Programmstart", "Benutzer-Datenpfad"})
            EXPECT_FALSE(ui->shown(QString::fromUtf8(caption))) << caption;
        const auto offer =
            std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
                return b.text.contains(QStringLiteral("Datenübernahme"));
            });
        ASSERT_EQ(offer != ui->boxes.end(), c.offered) << boxes().toStdString();
        if (c.offered) {
            EXPECT_TRUE(offer->text.contains(second)) << offer->text.toStdString();
            EXPECT_TRUE(offer->text.contains(first)) << offer->text.toStdString();
            EXPECT_EQ(offer->reply, c.replies.size() > 1 ? ui::Reply::Yes : ui::Reply::No);
            EXPECT_EQ(ui->shown(QStringLiteral("Transfer"), QStringLiteral("eigenen Daten")),
                      offer->reply == ui::Reply::Yes);
        }
        EXPECT_TRUE(snapshot(first) == before) << "the first data path was changed";
        EXPECT_EQ(avnrs(first), (QStringList{"A-101", "A-102", "A-103"}));
        EXPECT_EQ(avnrs(second), (QStringList{"B-201", "B-202"}));
        EXPECT_EQ(indexProblems(second), QStringList());
    }
}

// The installation's data path holds an older copy of this data path (nothing of its own): the
// copy replaces its tables and builds their index files in the same swap, also the time index
// that this data path lacks at the moment (its old file in the installation would disagree with
// the new table).
TEST_F(LeavingASwitchedPath, AnInstallationThatCopiesThisPathGetsItsTablesAndIndexFiles)
{
    const QString first = firstStart();
    const QString install = QFileInfo(first + QStringLiteral("..")).canonicalFilePath() +
                            QStringLiteral("/DATEN_INST/");
    QDir().mkpath(install);
    for (const QString& f : QDir(first).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(first + f, install + f));
    set("InstallPath", install);

    ui->boxes.clear();
    whileShown = [&](edk::shell::STANDARDSHELLWINDOW& shell) {
        addCandidates(first, {QStringLiteral("A-104")});
        QFile::remove(first + QStringLiteral("INTIND.CDX"));
        shell.noteDataSaved();
        ui->replies = {ui::Reply::No, ui::Reply::Yes, ui::Reply::Yes};
        shell.close();
    };
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    whileShown = {};
    EXPECT_FALSE(ui->shown(QStringLiteral("Transfer"))) << boxes().toStdString();
    EXPECT_EQ(avnrs(install), (QStringList{"A-101", "A-102", "A-103", "A-104"}));
    EXPECT_EQ(indexProblems(install), QStringList());
    EXPECT_EQ(QDir(install).entryList({QStringLiteral("~*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

// A switch to a copy of the installation's data path, then another workstation saves Teil-1
// points of a candidate there while this one works on the copy and changes another candidate;
// "Ja" to the copy offer at the end. What the other workstation saved stays (read back with
// python3-dbfread), the box names the record with both versions of its differing fields, and
// the candidates' table is not taken; without that save the changed candidate arrives.
TEST_F(LeavingASwitchedPath, ACopyBackKeepsWhatAnotherWorkstationSavedSinceTheSwitch)
{
    struct Case {
        const char* what;
        bool otherSaves;
        const char* firstA102Name; // in the installation's data path afterwards
    };
    const Case cases[] = {
        {"another workstation saved points of A-101", true, "Name A-102"},
        {"nothing saved there since the switch", false, "Geaendert"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry::setLocations(root.file(QStringLiteral("user%1.ini").arg(round)),
                               root.file(QStringLiteral("machine%1.ini").arg(round)));
        qputenv("XDG_DATA_HOME", root.file(QStringLiteral("userdata%1").arg(round)).toLocal8Bit());
        set("StartInfo", QStringLiteral("FALSE"));
        ++round;
        const QString first = firstStart();
        set("InstallPath", first);
        const QString second = QFileInfo(first + QStringLiteral("..")).canonicalFilePath() +
                               QStringLiteral("/DATEN_B/");
        QDirIterator it(first, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString to = second + f.mid(first.size());
            QDir().mkpath(QFileInfo(to).absolutePath());
            ASSERT_TRUE(QFile::copy(f, to)) << f.toStdString();
        }
        // "Wahl" of the copy: it holds the tables, so the switch asks nothing.
        whileShown = [&](edk::shell::STANDARDSHELLWINDOW& shell) {
            edk::admin::JAHRWAHL_WND w(testsupport::context(), &shell);
            ASSERT_TRUE(w.SETUP());
            ui->paths = {second};
            w.PSHWAHL();
        };
        ASSERT_EQ(start(), 0) << boxes().toStdString();
        ASSERT_EQ(get("UserPath"), second) << boxes().toStdString();

        if (c.otherSaves)
            setFields(first, QStringLiteral("A-101"),
                      {{"P1", "058"}, {"G1", "090080"}, {"GGW", "55,00"}, {"ANFORD", "11"}});
        ui->boxes.clear();
        whileShown = [&](edk::shell::STANDARDSHELLWINDOW& shell) {
            setFields(second, QStringLiteral("A-102"), {{"NAME", "Geaendert"}});
            shell.noteDataSaved();
            ui->replies = {ui::Reply::No, ui::Reply::Yes, ui::Reply::Yes};
            shell.close();
        };
        ASSERT_EQ(start(), 0) << boxes().toStdString();
        whileShown = {};

        const std::map<QString, QJsonObject> rows = dbfread(first);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows.at("A-101")["P1"].toString(), c.otherSaves ? "058" : "");
        EXPECT_EQ(rows.at("A-101")["G1"].toString(), c.otherSaves ? "090080" : "");
        EXPECT_EQ(rows.at("A-101")["ANFORD"].toString(), c.otherSaves ? "11" : "");
        EXPECT_EQ(rows.at("A-102")["NAME"].toString(), c.firstA102Name);
        const auto box = std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const auto& b) {
            return b.caption == QStringLiteral("Transfer");
        });
        ASSERT_EQ(box != ui->boxes.end(), c.otherSaves) << boxes().toStdString();
        if (c.otherSaves) {
            for (const char* part : {"PRUEFUNG.DBF, Satz 1 (AVNR A-101",
                                     "P1 hier \"058\", im "
                                     "Nutzer-Datenpfad \"\"",
                                     "G1 hier \"090080\""})
                EXPECT_TRUE(box->text.contains(QString::fromUtf8(part))) << part << "\n"
                                                                         << box->text.toStdString();
            EXPECT_FALSE(box->text.contains(QStringLiteral("A-102"))) << box->text.toStdString();
        }
        EXPECT_EQ(indexProblems(first), QStringList());
    }
}

} // namespace
