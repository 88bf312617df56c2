// A data path that a group of users shares, with real other users (run as root): in the group's
// folder with the setgid bit, every folder and file the program lays down (the quick switch's
// new data path with its period folders, templates and markers, a folder made for an export or
// import, a protocol written there) carries the group and its write bit, with the usual umask
// 022, so that every other member writes and replaces it.
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "support/other_users.h"
#include "support/run_context.h"
#include "tables_test_env.h"

#include <QDirIterator>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct Umask {
    mode_t saved = ::umask(022);
    ~Umask() { ::umask(saved); }
};

QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

} // namespace

TEST(TablesGroupUsers, WhatOneMemberLaysDownInTheGroupsFolderIsTheGroupsToWrite)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as another user";
    testtables::DataPathEnv env;
    ui::ScopedUi ui;
    edk::RunContext& context = testsupport::context();
    // The program folder with the print program's sample templates, readable by everyone.
    const QString formular = env.prog() + QStringLiteral("Formular/");
    QDir().mkpath(formular);
    const QString quelle = QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/");
    for (const QString& d : QDir(quelle).entryList(QDir::Files)) {
        ASSERT_TRUE(QFile::copy(quelle + d, formular + d));
        ::chmod(enc(formular + d).constData(), 0644);
    }
    ::chmod(enc(env.prog()).constData(), 0755);
    ::chmod(enc(formular).constData(), 0755);
    // The group's data folder: root's, the group's with the setgid bit.
    const QString srv = env.dir.path() + QStringLiteral("/srv/");
    const QString data = srv + QStringLiteral("DATEN/");
    QDir().mkpath(data);
    ASSERT_EQ(::chown(enc(data).constData(), 0, testsupport::kSharedGroup), 0);
    ASSERT_EQ(::chmod(enc(data).constData(), 02770), 0);
    const testsupport::PassableFor toData(data);
    const testsupport::PassableFor toTemplates(formular);
    const Umask umask022;

    struct Maker {
        const char* what;
        std::function<bool()> make;
    };
    const Maker makers[] = {
        {"the quick switch lays down a new data path",
         [&] { return tables::DATENPFADANLEGEN(context, nullptr, data); }},
        {"a folder made for an export or import",
         [&] {
             tables::setDataPath(context, data);
             return edk::PFADPRUEF(context, nullptr, data + QStringLiteral("Export/Teil/"));
         }},
        {"a protocol written into the data path",
         [&] {
             tables::setDataPath(context, data);
             return edk::WRITE_STREAM(context, nullptr, "Protokoll",
                                      data + QStringLiteral("Export/Protokoll.txt"), true, true);
         }},
    };
    for (const Maker& m : makers) {
        SCOPED_TRACE(m.what);
        bool made = false;
        {
            const testsupport::ActingAs member(testsupport::kFirstOtherUser,
                                               {testsupport::kSharedGroup});
            ASSERT_TRUE(member.ok());
            made = m.make();
        }
        tables::DATABASECLOSE(context);
        ASSERT_TRUE(made) << ui->log().join("\n").toStdString();
    }
    // What the quick switch lays down: the tables, the period folders with their trade folders,
    // documents and markers, the templates.
    for (const char* f :
         {"PRUEFUNG.DBF", "2024SO/Liesmich.Txt", "2024SO/Dokumente/Leer.doc", "2024SO/PDF",
          "2024SO/Tabellen", "Formular/Start.dotm", "Formular", "Export/Protokoll.txt"})
        EXPECT_TRUE(QFileInfo::exists(data + f)) << f;
    const QStringList wrong = testsupport::notTheGroups(data, testsupport::kSharedGroup);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " not the group's to write:\n"
                                 << wrong.join("\n").toStdString();
}
