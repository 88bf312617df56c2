// The program's runs that replace a table by renaming complete new files over it while they hold
// it (the reorganisation, the DBF import that replaces the whole candidate table, the restore of
// a backup into the data path, the copy of a switched data path's tables back into the
// installation's), each coming in between a workstation's open of the candidate table and that
// open's lock: the workstation goes on and saves a candidate. A save reported done is in the
// table the name leads to afterwards, once; an open refused while the run went is tried again
// after it, as a user tries again, and that save is there.
#include "examdesk/admin/Wiederherstellung.h"
#include "examdesk/admin/admin_fixture.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/shell/Datenuebernahme.h"

#include "common/tables/Tabellen_Reorg.h"
#include "platform/xbase/fault.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace
{

constexpr const char* kMitglied = "M-9"; // the AVNR the workstation saves

class OpenRaceRuns : public admintest::WithBackup
{
  protected:
    void SetUp() override
    {
        WithBackup::SetUp();
        // The program's own temp folder, where the import writes its protocol.
        testsupport::context().setTempFolder(root.path() + QStringLiteral("/temp/"));
        QDir().mkpath(testsupport::context().tempFolder());
    }

    // The copy-back's target: the installation's data path beside the data path.
    QString install() const { return root.path() + QStringLiteral("/INSTALL/"); }

    // The workstation's save of a candidate into the candidate table `datei`; false when the
    // open or a write was refused.
    static bool speichern(const QString& datei)
    {
        auto& engine = testsupport::context().engine();
        std::unique_ptr<tables::Db> t = engine.open(datei, tables::Share::Shared);
        if (!t || !t->isOpen())
            return false;
        const bool ok = t->appendBlank() && t->putStr(QStringLiteral("AVNR"), kMitglied) &&
                        t->putStr(QStringLiteral("NAME"), QStringLiteral("Mitglied, Max")) &&
                        t->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO"));
        const bool frei = t->unlockAll();
        return t->close() && ok && frei;
    }

    // How often the candidate table `datei` holds the workstation's record (-1: it cannot be
    // read).
    static int gespeichert(const QString& datei)
    {
        auto& engine = testsupport::context().engine();
        std::unique_ptr<tables::Db> t = engine.open(datei, tables::Share::Shared, true);
        if (!t || !t->isOpen())
            return -1;
        int n = 0;
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            if (!t->goTo(r))
                return -1;
            if (!t->deleted() && t->str(QStringLiteral("AVNR")).trimmed() == kMitglied)
                ++n;
        }
        t->closeUnchanged();
        return n;
    }

    // The whole-file DBF import of a copy of the candidate table, replacing the table.
    bool dbfGanz()
    {
        const QString quelle = root.path() + QStringLiteral("/Quelle/");
        QDir().mkpath(quelle);
        for (const char* f : {"PRUEFUNG.DBF", "PRUEFUNG.FPT"})
            if (!QFile::copy(backup + QLatin1String(f), quelle + QLatin1String(f)))
                return false;
        edk::imports::DbfImport m{testsupport::context()};
        m.dateiWahl(nullptr, quelle + QStringLiteral("PRUEFUNG.DBF"));
        m.rb1();
        ui->replies = {ui::Reply::Yes, ui::Reply::Yes, ui::Reply::Yes};
        const bool ok = edk::imports::DBFIMPORT_LAUF(testsupport::context(), nullptr,
                                                     {m.datei, true, true, true, m.gewaehlt()},
                                                     groups, [](QWidget*) {})
                            .beendet;
        tables::DATABASECLOSE(testsupport::context());
        return ok;
    }
};

TEST_F(OpenRaceRuns, ASaveOpenedWhileARunRenamesOverTheTableIsInTheTableUnderItsName)
{
    struct Case {
        const char* name;
        bool kopieZiel; // the table is the copy-back's target, else the data path's own
        std::function<bool()> lauf;
    };
    const Case cases[] = {
        {"the reorganisation", false,
         [] { return tables::REORG(testsupport::context(), nullptr, QStringLiteral("PRUEFUNG")); }},
        {"the DBF import replacing the whole table", false, [this] { return dbfGanz(); }},
        {"the restore of a complete backup", false,
         [this] {
             const edk::admin::WiederherstellungsErgebnis r = edk::admin::WIEDERHERSTELLUNG(
                 testsupport::context(), nullptr, dp, backup, {}, false, {}, files);
             EXPECT_TRUE(r.ok) << r.grund.toStdString();
             return r.ok;
         }},
        {"the copy of the tables back into the installation's data path", true,
         [this] {
             const edk::shell::Datenuebernahme u =
                 edk::shell::copyTablesBack(testsupport::context(), dp, install());
             EXPECT_TRUE(u.fehler.isEmpty()) << u.fehler.join("\n").toStdString();
             return u.uebernommen.contains(QStringLiteral("PRUEFUNG.DBF"));
         }},
    };
    // Each case starts from the fixture's data path as it was made.
    tables::DATABASECLOSE(testsupport::context());
    const QString stand = schnappschuss(dp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edk::admin::baumEntfernen(dp));
        ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), stand, QDir::cleanPath(dp)}), 0);
        QDir(install()).removeRecursively();
        if (c.kopieZiel) {
            QDir().mkpath(install());
            ASSERT_TRUE(testsupport::context().engine().create(
                install() + QStringLiteral("PRUEFUNG.DBF"), tables::DBSTRUC_PRUEFUNG(), false));
        }
        const QString datei = (c.kopieZiel ? install() : dp) + QStringLiteral("PRUEFUNG.DBF");
        const std::string schritt = "open.mark:" + QFile::encodeName(datei).toStdString();
        ui->boxes.clear();

        bool gelaufen = false, laufOk = false;
        // The hook goes on every way out of the case, a failed assertion included.
        const struct HookWeg {
            ~HookWeg() { xbase::setFaultHook({}); }
        } hookWeg;
        xbase::setFaultHook([&](std::string_view step) {
            if (!gelaufen && step == schritt) {
                gelaufen = true;
                laufOk = c.lauf();
            }
            return false;
        });
        const bool zuerst = speichern(datei);
        xbase::setFaultHook({});
        tables::DATABASECLOSE(testsupport::context());
        ASSERT_TRUE(gelaufen) << "the save's open never reached " << schritt;
        ASSERT_TRUE(laufOk) << ui->log().join("\n").toStdString();
        std::printf("[ %s ] the save opened during the run: %s\n", c.name,
                    zuerst ? "done" : "refused, tried again");
        // Refused while the run went: tried again, as a user tries again.
        const bool gesichert = zuerst || speichern(datei);
        EXPECT_TRUE(gesichert);
        EXPECT_EQ(gespeichert(datei), 1)
            << (zuerst ? "the save reported done is lost" : "the save after the refusal is lost");
        tables::DATABASECLOSE(testsupport::context());
    }
    QDir(install()).removeRecursively();
    edk::admin::baumEntfernen(stand);
}

} // namespace
