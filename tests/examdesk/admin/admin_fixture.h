// Shared set-up of the administration tests: the task-table fixture's data path (period 2024SO
// with its folders, trade areas, PARAM) plus candidate, examiner and trade-area tables, an older
// period 2023WI, a template folder, task tables of two candidates, and a backup path beside the
// data path. Helpers compare trees with diff -r and check manifests with sha256sum.
#pragma once

#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/admin/Sicherung.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/support/aufgabentabelle_fixture.h"
#include "examdesk/support/group_services_fake.h"
#include "support/run_context.h"

#include <functional>

namespace admintest
{

struct Kandidat {
    const char* name;
    const char* avnr;
    const char* jahr;
    const char* jahrG;
};

// File operations a test can make fail: a copy or rename the test sets replaces the disk's.
class TestFiles final : public edk::admin::FileOperations
{
  public:
    std::function<bool(const QString&, const QString&)> copyWith, renameWith;
    bool copy(const QString& from, const QString& to) const override
    {
        return copyWith ? copyWith(from, to) : disk.copy(from, to);
    }
    bool rename(const QString& from, const QString& to) const override
    {
        return renameWith ? renameWith(from, to) : disk.rename(from, to);
    }
    bool copyHashed(const QString& from, const QString& to, QByteArray& hash,
                    qint64& size) const override
    {
        return copyWith ? FileOperations::copyHashed(from, to, hash, size)
                        : disk.copyHashed(from, to, hash, size);
    }
    edk::admin::DiskFiles disk;
};

class AdminTest : public tasktest::TaskTest
{
  protected:
    using TaskTest::TaskTest;
    QString sich; // the backup path, beside the data path
    TestFiles files;
    edk::CancelToken abbruch; // the cancel request of the runs a test starts
    edk::groupstest::FakeGroupServices groups;
    // The disk's copy and rename, for a test's replacement to hand on to.
    const std::function<bool(const QString&, const QString&)> savedCopy = [](const QString& from,
                                                                             const QString& to) {
        return edk::admin::DiskFiles().copy(from, to);
    };
    const std::function<bool(const QString&, const QString&)> savedRename = [](const QString& from,
                                                                               const QString& to) {
        return edk::admin::DiskFiles().rename(from, to);
    };

    void SetUp() override
    {
        TaskTest::SetUp();
        sich = root.path() + QStringLiteral("/Sicherung/");
        QDir().mkpath(sich);
        for (const char* t : {"PRUEFUNG", "PRUEFER", "BERUFE"})
            ASSERT_TRUE(tables::DAT_CREATE(testsupport::context(), nullptr, dp + QLatin1String(t)));
        tables::HOLEBERUFE(testsupport::context(), nullptr);
        ASSERT_TRUE(
            tables::createPeriodFolder(testsupport::context(), nullptr, QStringLiteral("2023WI")));
        schreibe(dp + QStringLiteral("Formular/Vorlage.dotx"), "Vorlage");
        schreibe(dp + QStringLiteral(".versteckt"), "hidden");
        QDir().mkpath(dp + QStringLiteral("Escape/leer"));
        kandidaten(
            {{"Meier, Anna", "A-1", "2024SO", ""}, {"Otto, Ben", "B 2", "2023WI", "2024SO"}});
        // Task tables: one of each candidate, a master and one of another area.
        tabelleVon("24SO", "GP1", "Meier, Anna", "A-1");
        tabelleVon("23WI", "GP1", "Otto, Ben", "B 2");
        tabelleVon("24SO", "GP2", "Otto, Ben", "B 2");
        schreibe(tabellen + QStringLiteral("24SO1GP1_Planung_1_LEER.TAB"), "leer");
        schreibe(dp + QStringLiteral("2024SO/Tabellen/2_Auto/24SO2GP1_Planung_1_MeierAnna") +
                     tasktest::kKey + QStringLiteral("A1.TAB"),
                 "anderer Bereich");
        ui->boxes.clear();
    }
    void TearDown() override
    {
        tables::DATABASECLOSE(testsupport::context());
        TaskTest::TearDown();
    }

    void kandidaten(const std::vector<Kandidat>& liste)
    {
        auto db = testsupport::context().engine().open(dp + QStringLiteral("PRUEFUNG.DBF"),
                                                       tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (const Kandidat& k : liste) {
            ASSERT_TRUE(db->appendBlank());
            EXPECT_TRUE(db->putStr(QStringLiteral("NAME"), QString::fromUtf8(k.name)));
            EXPECT_TRUE(db->putStr(QStringLiteral("AVNR"), QString::fromUtf8(k.avnr)));
            EXPECT_TRUE(db->putStr(QStringLiteral("JAHR"), QString::fromUtf8(k.jahr)));
            EXPECT_TRUE(db->putStr(QStringLiteral("JAHR_G"), QString::fromUtf8(k.jahrG)));
        }
        EXPECT_TRUE(db->close());
    }

    // Writes a task table of a candidate in the folder of its period; returns its path relative
    // to the data path.
    QString tabelleVon(const QString& kurz, const QString& teil, const QString& name,
                       const QString& avnr)
    {
        const QString ordner = edk::groups::tabellenOrdner(testsupport::context(), kurz);
        const QString datei = edk::groups::tabellenDateiname(
            testsupport::context(), kurz, teil, QStringLiteral("Planung"), QStringLiteral("1"),
            edk::groups::TABELLENSCHLUESSEL(name, avnr));
        schreibe(ordner + datei, "T;" + datei.toUtf8() + "\r\n");
        return QDir(dp).relativeFilePath(ordner + datei);
    }

    static int run(const QString& program, const QStringList& args, QString* out = nullptr,
                   const QString& cwd = {})
    {
        if (cwd.isEmpty())
            return testsupport::runProgram(program, args, out);
        return testsupport::runProgram(QStringLiteral("/bin/sh"),
                                       QStringList{QStringLiteral("-c"),
                                                   QStringLiteral("cd \"$0\" && exec \"$@\""), cwd,
                                                   program} +
                                           args,
                                       out);
    }
    // diff -r of two trees (excluding names given); true when equal.
    static bool gleich(const QString& a, const QString& b, const QStringList& ohne = {},
                       QString* out = nullptr)
    {
        QStringList args{QStringLiteral("-r")};
        for (const QString& x : ohne)
            args << QStringLiteral("-x") << x;
        return run(QStringLiteral("diff"), args << a << b, out) == 0;
    }
    // sha256sum -c of the manifest inside `ordner`.
    static bool manifestStimmt(const QString& ordner, QString* out = nullptr)
    {
        return run(QStringLiteral("sha256sum"),
                   {QStringLiteral("--strict"), QStringLiteral("-c"), edk::admin::kManifest}, out,
                   ordner) == 0;
    }
    // A byte-exact snapshot of a tree (cp -a), to compare after a failed run.
    QString schnappschuss(const QString& tree)
    {
        const QString snap = root.path() + QStringLiteral("/snap");
        run(QStringLiteral("rm"), {QStringLiteral("-rf"), snap});
        EXPECT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), tree, snap}), 0);
        return snap;
    }
    static QStringList eintraege(const QString& ordner)
    {
        return QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
    edk::admin::SicherungsErgebnis sichern(edk::admin::SicherungsModus modus, QString* ordner,
                                           const QString& zusatz = {})
    {
        *ordner =
            sich +
            edk::admin::SICHERUNGSNAME(
                edk::admin::SICHERUNGSSTAMM(QDateTime(QDate(2024, 5, 2), QTime(10, 15, 30)), dp),
                modus, zusatz) +
            QLatin1Char('/');
        return edk::admin::SICHERUNG(testsupport::context(), groups, nullptr, dp, *ordner, modus,
                                     {}, files, abbruch);
    }
};

// The administration tests that start from a complete backup of the data path.
class WithBackup : public AdminTest
{
  protected:
    using AdminTest::AdminTest;
    QString backup; // made in SetUp
    void SetUp() override
    {
        AdminTest::SetUp();
        ASSERT_TRUE(sichern(edk::admin::SicherungsModus::Komplett, &backup).ok);
    }
};

} // namespace admintest
