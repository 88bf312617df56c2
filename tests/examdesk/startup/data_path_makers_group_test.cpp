// Every run and window that makes files or folders in a data path a group of users shares, run
// by one member of the group (real other uid, run as root) in the group's folder with the setgid
// bit and a restrictive umask 077: what each makes carries the group, the group's read and write
// bits and, for a folder, the setgid bit and the group's search bit, as the data path's helper
// gives them. Makers that may also write elsewhere (a folder the user picks, a PDF file) are
// tried with their target inside the data path.
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_Prozess.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print_sample.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/tables_test_env.h"
#include "examdesk/candidates/Pruefling_Export.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/support/groups_services_stub.h"
#include "examdesk/tools/Window_STD_DTA.h"
#include "platform/ui/scripted_ui.h"
#include "support/other_users.h"
#include "support/run_context.h"

#include <QDirIterator>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

// The task-table lookup of the group area, answering with the one table of the test.
class OneTaskTable final : public edk::groupstest::GroupServicesStub
{
  public:
    QString table;
    QFileInfoList candidateTables(const QString& part, const QString&, const QString&,
                                  const QString&) override
    {
        return part == QLatin1String("1") ? QFileInfoList{QFileInfo(table)} : QFileInfoList{};
    }
};

} // namespace

TEST(DataPathMakersGroup, WhatEveryMakerLeavesInTheGroupsFolderIsTheGroupsToWrite)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as another user";
    testtables::DataPathEnv env;
    ui::ScopedUi ui;
    edk::RunContext& context = testsupport::context();
    const QString data = env.dir.path() + QStringLiteral("/srv/DATEN/");
    QDir().mkpath(data);
    ASSERT_EQ(::chown(enc(data).constData(), 0, testsupport::kSharedGroup), 0);
    ASSERT_EQ(::chmod(enc(data).constData(), 02770), 0);
    const testsupport::PassableFor toData(data);
    // A folder of the program that a copy takes into the data path, readable by everyone.
    const QString vorlage = env.prog() + QStringLiteral("Vorlage/");
    QDir().mkpath(vorlage + QStringLiteral("Unterordner"));
    {
        QFile f(vorlage + QStringLiteral("Unterordner/Liesmich.Txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Vorlage\r\n");
    }
    for (const QString& p : {env.prog(), vorlage, vorlage + QStringLiteral("Unterordner"),
                             vorlage + QStringLiteral("Unterordner/Liesmich.Txt")})
        ::chmod(enc(p).constData(), QFileInfo(p).isDir() ? 0755 : 0644);
    const testsupport::PassableFor toProgram(vorlage);

    tables::setDataPath(context, data);
    // A member lays the data path down and enters one candidate with one task table of Teil 1.
    OneTaskTable groups;
    {
        const testsupport::ActingAs member(testsupport::kFirstOtherUser,
                                           {testsupport::kSharedGroup});
        ASSERT_TRUE(member.ok());
        ASSERT_TRUE(tables::DATENPFADANLEGEN(context, nullptr, data))
            << ui->log().join("\n").toStdString();
        std::unique_ptr<tables::Db> db =
            context.engine().open(data + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        ASSERT_TRUE(db->appendBlank());
        ASSERT_TRUE(db->putStr(QStringLiteral("AVNR"), QStringLiteral("4711")));
        ASSERT_TRUE(db->putStr(QStringLiteral("NAME"), QStringLiteral("Muster, Max")));
        ASSERT_TRUE(db->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO")));
        ASSERT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
        const QString folder = data + QStringLiteral("2024SO/Tabellen/1_Test/");
        ASSERT_TRUE(edk::PFADPRUEF(context, nullptr, folder));
        groups.table = folder + QStringLiteral("24SO1GP1_Planung_1_MusterMax4711.TAB");
        ASSERT_TRUE(edk::WRITE_STREAM(context, nullptr, "Aufgaben", groups.table, true, true));
        // A table an earlier program left readable only for the group: its copy goes by the
        // folder it comes into, not by the table.
        ASSERT_EQ(::chmod(enc(groups.table).constData(), 0640), 0);
    }
    tables::DATABASECLOSE(context);

    const QString logo = printtest::makeLogo(env.dir);
    const testsupport::Umask umask077(077);
    struct Maker {
        const char* what;
        // Makes its files and folders; returns the path to look at (empty: it failed).
        std::function<QString()> make;
    };
    const Maker makers[] = {
        {"the candidate export into a folder of the data path",
         [&]() -> QString {
             if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
                 return {};
             tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
             std::vector<edk::candidates::ListenZeile> rows;
             if (db.goTo(1))
                 rows.push_back(edk::candidates::listenZeile(context, db, false));
             EXPECT_TRUE(db.close());
             ui->replies = {ui::Reply::Yes};
             const auto r = edk::candidates::auslagern(
                 context, &groups, nullptr, rows, QStringLiteral("AUS_ALLE_T1"),
                 data + QStringLiteral("Export"), QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
             return r.vollstaendig() && r.teil1 == 1 ? r.ordner : QString();
         }},
        {"the table tool's print into a PDF file",
         [&]() -> QString {
             const QString pdf = data + QStringLiteral("Tabelle.pdf");
             edk::tools::STDDATAWINDOW w(context, nullptr, data + QStringLiteral("PRUEFUNG.DBF"),
                                         true);
             ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
             const bool ok = w.FILEPRINT();
             w.close();
             return ok ? pdf : QString();
         }},
        {"a list printed into a file from the print dialog",
         [&]() -> QString {
             const QString pdf = data + QStringLiteral("2024SO/PDF/Liste.pdf");
             ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
             auto doc = std::make_shared<edk::AUSGABE>(context, QStringLiteral("Liste"));
             if (!doc->DOC_DRUCKER_DIALOG(nullptr, 1023, nullptr) || !doc->DOC_DRUCKEN_TRUE())
                 return {};
             edk::PrintSettings s;
             s.SName = QStringLiteral("Arial");
             printtest::buildSample(*doc, s, logo, 1);
             return doc->DOC_VERARBEITEN() ? pdf : QString();
         }},
        {"a folder copied into the data path",
         [&]() -> QString {
             const QString ziel = data + QStringLiteral("Kopie");
             return edk::ORDNERKOPIE(context, nullptr, vorlage, ziel) ? ziel : QString();
         }},
        {"a folder and a protocol for an export or import",
         [&]() -> QString {
             const QString ordner = data + QStringLiteral("Austausch/Teil/");
             return edk::PFADPRUEF(context, nullptr, ordner) &&
                            edk::WRITE_STREAM(context, nullptr, "Protokoll",
                                              ordner + QStringLiteral("Protokoll.txt"), true, true)
                        ? data + QStringLiteral("Austausch")
                        : QString();
         }},
    };
    for (const Maker& m : makers) {
        SCOPED_TRACE(m.what);
        ui->boxes.clear();
        QString made;
        {
            const testsupport::ActingAs member(testsupport::kFirstOtherUser,
                                               {testsupport::kSharedGroup});
            ASSERT_TRUE(member.ok());
            made = m.make();
        }
        tables::DATABASECLOSE(context);
        ASSERT_FALSE(made.isEmpty()) << ui->log().join("\n").toStdString();
        const QStringList wrong = testsupport::notTheGroups(made, testsupport::kSharedGroup);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " not the group's to write:\n"
                                     << wrong.join("\n").toStdString();
    }
}
