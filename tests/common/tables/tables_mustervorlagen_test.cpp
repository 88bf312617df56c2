// Laying down the sample templates of the print program: whenever the template table is missing
// or holds no record, the samples that "Formular/" lacks are copied (never over a file there) and
// registered for every trade area; a board's own rows and an unreadable table stop it, and a
// failure leaves nothing half-made.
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

namespace
{

// Makes the table `datei` with `saetze` records, the first field of each numbered from 1 ("eigen
// 1", "eigen 2", ...); 0 leaves a table that exists but holds no record. A failed ASSERT leaves
// only this helper: the calling case goes on and shows its own failures after it.
void tabelle(const QString& datei, const tables::Structure& s, int saetze)
{
    ASSERT_TRUE(testsupport::context().engine().create(datei, s, false));
    auto db = testsupport::context().engine().open(datei, tables::Share::Exclusive);
    ASSERT_TRUE(db && db->isOpen());
    for (int i = 0; i < saetze; ++i) {
        ASSERT_TRUE(db->appendBlank());
        ASSERT_TRUE(db->putStr(s.front().name, QStringLiteral("eigen %1").arg(i + 1)));
    }
    ASSERT_TRUE(db->flush());
    EXPECT_TRUE(db->close());
}

// A file that is missing or can't be opened reads like an empty one, so comparing two results does
// not prove that the file exists.
QByteArray lies(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TablesMustervorlagen, LaidDownWhileTheTemplateTableHoldsNoRecord)
{
    // One starting state and its outcome. `vorher` alters the two folders before the call;
    // `ordner` and `bereiche` are read only when `angelegt` is true.
    struct Fall {
        const char* name;
        std::function<void(const QString& daten, const QString& programm)> vorher;
        bool angelegt;
        const char* ordner; // where the samples go
        // Multiplied by the number of samples this gives the expected record count. It is 8
        // wherever the case brings no BERUFE.DBF of its own.
        int bereiche;       // trade areas registered
    } faelle[] = {
        {"new data path", [](const QString&, const QString&) {}, true, "Formular", 8},
        {"empty Formular folder laid down by examdesk",
         [](const QString& d, const QString&) { QDir().mkpath(d + "Formular"); }, true, "Formular",
         8},
        {"empty folder in other letter case",
         [](const QString& d, const QString&) { QDir().mkpath(d + "formular"); }, true, "formular",
         8},
        {"empty template table of an earlier start",
         [](const QString& d, const QString&) {
             QDir().mkpath(d + "Formular");
             tabelle(d + "VORLAGEN.DBF", tables::DBSTRUC_VORLAGEN(), 0);
         },
         true, "Formular", 8},
        {"a board's own file is kept",
         [](const QString& d, const QString&) {
             QDir().mkpath(d + "Formular");
             // The text differs from the sample of the same name, so a copy over it would show in
             // the comparison at the end.
             QFile f(d + "Formular/Zeugnis.dotx");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("eigen");
         },
         true, "Formular", 8},
        {"nine trade areas",
         [](const QString& d, const QString&) {
             tabelle(d + "BERUFE.DBF", tables::DBSTRUC_BERUFE(), 9);
         },
         true, "Formular", 9},
        {"own template rows",
         [](const QString& d, const QString&) {
             tabelle(d + "VORLAGEN.DBF", tables::DBSTRUC_VORLAGEN(), 1);
         },
         false, "", 0},
        {"unreadable template table",
         [](const QString& d, const QString&) {
             QFile f(d + "VORLAGEN.DBF");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // Eight bytes are less than the 32 of a DBF file header, so there is no table to read
             // here.
             f.write("kein DBF");
         },
         false, "", 0},
        {"a sample missing in the program folder",
         [](const QString&, const QString& p) { QFile::remove(p + "Formular/Zeugnis_nb.dotx"); },
         false, "", 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // A new root for each case, so no case sees files of the one before.
        testsupport::TempDir root;
        const QString daten = root.path() + "/DATEN/";
        const QString programm = root.path() + "/programm/";
        QDir().mkpath(daten);
        QDir().mkpath(programm + "Formular");
        const QString quelle = QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/");
        for (const QString& d : QDir(quelle).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(quelle + d, programm + "Formular/" + d));
        // Comes after the samples are copied, since one case removes a sample again, and before
        // the state is recorded below, so that the case's own files count as already there.
        f.vorher(daten, programm);
        // Names of the top level only; the contents of the template table are compared separately.
        const QStringList eigen = QDir(daten).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QByteArray eigeneTabelle = lies(daten + "VORLAGEN.DBF");
        const QByteArray eigenesZeugnis = lies(daten + "Formular/Zeugnis.dotx");

        EXPECT_EQ(tables::MUSTERVORLAGEN_ANLEGEN(testsupport::context(), programm, daten),
                  f.angelegt);
        if (!f.angelegt) {
            // Nothing added, nothing of the board's touched.
            EXPECT_EQ(QDir(daten).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), eigen);
            // Without a table before the call both sides are empty; a newly made one is caught by
            // the list of names above.
            EXPECT_EQ(lies(daten + "VORLAGEN.DBF"), eigeneTabelle);
            continue;
        }
        const QString ordner = daten + QString::fromLatin1(f.ordner) + "/";
        for (const tables::Mustervorlage& v : tables::mustervorlagen())
            EXPECT_TRUE(QFileInfo::exists(ordner + v.datei)) << v.datei.toStdString();
        EXPECT_TRUE(QFileInfo::exists(ordner + "Start.dotm"));
        if (QString::fromLatin1(f.ordner) != "Formular") {
            // The folder in the other spelling has to be used, not joined by a second one. This
            // can only hold where file names are case-sensitive.
            EXPECT_FALSE(QFileInfo::exists(daten + "Formular"));
        }
        // Filled only in the case that wrote its own Zeugnis.dotx.
        if (!eigenesZeugnis.isEmpty()) {
            EXPECT_EQ(lies(ordner + "Zeugnis.dotx"), eigenesZeugnis);
        }
        auto db = testsupport::context().engine().open(daten + "VORLAGEN.DBF",
                                                       tables::Share::Shared, true);
        ASSERT_TRUE(db && db->isOpen());
        EXPECT_EQ(db->recordCount(), size_t(f.bereiche) * tables::mustervorlagen().size());
        // Records count from 1. The second still belongs to area 1 and has ART 12, which joined
        // gives "112".
        ASSERT_TRUE(db->goTo(2));
        EXPECT_EQ(db->str("FACHB").trimmed() + db->str("ART").trimmed(), "112");
        EXPECT_EQ(db->str("DATEI").trimmed(), "Zeugnis_T1.dotx");
        // The last record belongs to the last area with ART 23: "823" for eight areas, "923" for
        // nine.
        ASSERT_TRUE(db->goTo(db->recordCount()));
        EXPECT_EQ(db->str("FACHB").trimmed() + db->str("ART").trimmed(),
                  QString::number(f.bereiche) + "23");
    }
}
