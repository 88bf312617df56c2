// Laying down the sample templates of the print program: only into a data path that has neither
// a "Formular/" folder nor a template table, and nothing half-made on a failure.
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Mustervorlagen.h"
#include "common/tables/Tabellen_Engine.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

TEST(TablesMustervorlagen, OnlyIntoANewDataPath)
{
    struct Fall {
        const char* name;
        std::function<void(const QString& daten, const QString& programm)> vorher;
        bool angelegt;
    } faelle[] = {
        {"new data path", [](const QString&, const QString&) {}, true},
        {"own Formular folder",
         [](const QString& d, const QString&) { QDir().mkpath(d + "Formular"); }, false},
        {"own folder in other letter case",
         [](const QString& d, const QString&) { QDir().mkpath(d + "formular"); }, false},
        {"own template table",
         [](const QString& d, const QString&) {
             ASSERT_TRUE(testsupport::context().engine().create(d + "VORLAGEN.DBF",
                                                                tables::DBSTRUC_VORLAGEN(), false));
         },
         false},
        {"a sample missing in the program folder",
         [](const QString&, const QString& p) { QFile::remove(p + "Formular/Zeugnis_nb.dotx"); },
         false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        testsupport::TempDir root;
        const QString daten = root.path() + "/DATEN/";
        const QString programm = root.path() + "/programm/";
        QDir().mkpath(daten);
        QDir().mkpath(programm + "Formular");
        const QString quelle = QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/");
        for (const QString& d : QDir(quelle).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(quelle + d, programm + "Formular/" + d));
        const QStringList vorher = QDir(daten).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        f.vorher(daten, programm);
        const QStringList eigen = QDir(daten).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        EXPECT_EQ(tables::MUSTERVORLAGEN_ANLEGEN(testsupport::context(), programm, daten),
                  f.angelegt);
        if (!f.angelegt) {
            // Nothing added, nothing of the board's touched.
            EXPECT_EQ(QDir(daten).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), eigen);
            if (eigen.contains("Formular")) {
                EXPECT_TRUE(QDir(daten + "Formular").isEmpty());
            }
            continue;
        }
        EXPECT_TRUE(vorher.isEmpty());
        for (const tables::Mustervorlage& v : tables::mustervorlagen())
            EXPECT_TRUE(QFileInfo::exists(daten + "Formular/" + v.datei)) << v.datei.toStdString();
        auto db = testsupport::context().engine().open(daten + "VORLAGEN.DBF",
                                                       tables::Share::Shared, true);
        ASSERT_TRUE(db && db->isOpen());
        EXPECT_EQ(db->recordCount(), 8u * tables::mustervorlagen().size());
        ASSERT_TRUE(db->goTo(2));
        EXPECT_EQ(db->str("FACHB").trimmed() + db->str("ART").trimmed(), "112");
        EXPECT_EQ(db->str("DATEI").trimmed(), "Zeugnis_T1.dotx");
    }
}
