// The restore of a backup into the data path under the rules a disk follows (disk_tree_power_cut.h:
// a file's bytes reach the disk by its own sync, each folder's names by that folder's sync, all of
// it by a sync of the file system), followed by a save of a new candidate: whatever a power cut
// anywhere in the restore or the save leaves, the next start (its data path check, which follows
// or removes what a cut-off restore left, its table check and its index check) finds the old data
// path or the whole restored one, the restored one once the restore said it was done, and the
// save's record with its key once the save was done; every index file of the candidate table
// agrees with it, and nothing of the restore stays beside the data path.
#include "admin_fixture.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "examdesk/support/candidate_table_checks.h"

#include "../../platform/xbase/disk_tree_power_cut.h"
#include "../../platform/xbase/peer_engine.h"

#include <QRegularExpression>

using namespace edk::admin;

namespace
{

constexpr const char* kSpaeter = "SPAET1";
// The other program's table in the data path (LOAD with its three index files): its records in
// the backup, those it appended since, and those it appends after each start it is run on.
constexpr int kGesichert = 3, kDanach = 5, kNachStart = 2;
constexpr const char* kFremd = "DBFCDX";

class FolderSwapDiskCut : public admintest::WithBackup
{
  protected:
    // The sweeps lay the data path down and run a restore or backup on it for every state: on a
    // memory file system (the states and what each is judged by stay the same).
    FolderSwapDiskCut() : WithBackup(testsupport::TempDir::Where::Memory) {}

    // The notes in the trade areas' folders go: the tree keeps its depth with fewer files (each
    // one multiplies the power cuts of a copy).
    void wenigerDateien()
    {
        for (const QString& e : baumEintraege(dp))
            if (e.endsWith("/Liesmich.Txt") && e.contains("/Tabellen/")) {
                ASSERT_TRUE(QFile::remove(dp + e));
            }
    }
    // The folders and files of `ordner` with the files' bytes.
    static std::map<QString, QByteArray> inhalt(const QString& ordner)
    {
        std::map<QString, QByteArray> out;
        for (const QString& e : baumEintraege(ordner))
            out[e] =
                e.endsWith(QLatin1Char('/')) ? QByteArray() : table_test::fileBytes(ordner + e);
        return out;
    }
    // The candidate table's AVNR index built anew over its records.
    void avnrIndex()
    {
        QFile::remove(dp + "INAVNR.CDX");
        auto db =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        ASSERT_TRUE(db->createIndex(dp + "INAVNR.CDX", "AVNR", {}));
        EXPECT_TRUE(db->close());
    }
    // The AVNRs of the candidate table in the order of its records.
    QStringList avnrs()
    {
        QStringList out;
        auto t = testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
        for (uint32_t r = 1; t && t->isOpen() && r <= t->recordCount(); ++r)
            if (t->goTo(r) && !t->deleted())
                out << t->str("AVNR").trimmed();
        return out;
    }
    // The names beside the data path that belong to it or to a run on it.
    static bool desDatenpfads(const std::string& name)
    {
        return QString::fromStdString(name).contains(QRegularExpression("^(~SW_|\\.)?DATEN"));
    }
    // The folders and files of the data path with the files' bytes, its tables and their index,
    // journal and rest files aside (the start's checks write to them).
    std::map<QString, QByteArray> stand() const
    {
        static const QRegularExpression tabelle("\\.(DBF|FPT|CDX|JNL|REST\\d*)$",
                                                QRegularExpression::CaseInsensitiveOption);
        std::map<QString, QByteArray> out;
        for (const QString& e : baumEintraege(dp))
            if (e.endsWith(QLatin1Char('/')))
                out[e] = {};
            else if (!tabelle.match(e).hasMatch())
                out[e] = table_test::fileBytes(dp + e);
        return out;
    }

    // The next start on the data path as a power cut left it, and what it finds wrong ("" when
    // nothing). `alt`, `neu`: the data path before and after the restore (tables aside),
    // `altAvnrs`, `neuAvnrs` their candidates; `fertig`, `gespeichert`: whether the restore and
    // the save had said they were done; with `fremd`, the other program then appends to its table
    // and checks it. `refused` counts the starts that stop with a box.
    std::string naechsterStart(const std::map<QString, QByteArray>& alt,
                               const std::map<QString, QByteArray>& neu,
                               const QStringList& altAvnrs, const QStringList& neuAvnrs,
                               bool fertig, bool gespeichert, bool fremd, int& refused)
    {
        edk::RunContext& context = testsupport::context();
        ui->boxes.clear();
        const bool ok = tables::PRUEFDATENPFAD(context, nullptr, dp, "PRUEFUNG.DBF") &&
                        tables::DAT_PRUEF(context, nullptr, {"PRUEFUNG", "PRUEFER", "BERUFE"}) &&
                        tables::INDEX_PRUEF(context, nullptr);
        tables::DATABASECLOSE(context);
        if (!ok) {
            ++refused;
            return fertig ? "refused after the restore said it was done: " +
                                ui->log().join(" | ").toStdString()
                          : std::string();
        }
        const std::map<QString, QByteArray> jetztStand = stand();
        const bool istAlt = jetztStand == alt, istNeu = jetztStand == neu;
        if (!istAlt && !istNeu)
            return "neither the old nor the whole restored data path";
        if (fertig && !istNeu)
            return "the old data path after the restore said it was done";
        QStringList jetzt = avnrs();
        const bool spaeter = jetzt.removeAll(kSpaeter) == 1;
        if (jetzt != (istNeu ? neuAvnrs : altAvnrs))
            return "the candidates of the other data path or lost ones: " +
                   jetzt.join(",").toStdString();
        if (gespeichert && !spaeter)
            return "the saved record is lost";
        const QStringList indexe = kandidatentest::kandidatenIndexe(dp);
        if (!indexe.contains(dp + "INAVNR.CDX"))
            return "the start left the table without its INAVNR index";
        if (const std::string f =
                kandidatentest::indexFehler(context, dp, indexe, spaeter, kSpaeter);
            !f.empty())
            return f;
        const QStringList neben =
            eintraege(root.path()).filter(QRegularExpression("^(~SW_|\\.)DATEN"));
        if (!neben.isEmpty())
            return "left beside the data path: " + neben.join(",").toStdString();
        if (!fremd)
            return {};
        std::string bericht;
        if (peer_engine::peerAppend(dp.toStdString(), kFremd, kNachStart, bericht) != 0)
            return "the other program could not append: " + bericht;
        if (peer_engine::peerCheck(dp.toStdString(), kFremd, bericht) != 0)
            return "the other program's check: " + bericht;
        const QRegularExpressionMatch m =
            QRegularExpression("records\\s+(\\d+)").match(QString::fromStdString(bericht));
        const int soll = kGesichert + (istNeu ? 0 : kDanach) + kNachStart;
        if (!m.hasMatch() || m.captured(1).toInt() != soll)
            return "the other program's table holds other records than " + std::to_string(soll) +
                   ": " + bericht;
        return {};
    }
};

} // namespace

// The restore through its whole run, then a save of a new candidate through the table's slot with
// its index, recorded step by step and cut by a power cut before any write that reached the
// tree, keeping any part of what no sync had brought to the disk.
TEST_F(FolderSwapDiskCut, ARestoreAndASaveAfterItCutByAPowerCutUnderTheDisksRulesLeaveNothingWrong)
{
    edk::RunContext& context = testsupport::context();
    // The backup holds the candidate table with its AVNR index; the data path has changed since.
    wenigerDateien();
    avnrIndex();
    const bool fremd = QFile::exists(QString::fromStdString(peer_engine::kPeerDir + "/hload"));
    std::string bericht;
    if (fremd) {
        int code = 0;
        table_test::runCapture(QString::fromStdString(peer_engine::kPeerDir + "/hmk"),
                               {dp, QString::fromLatin1(kFremd)}, code);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(peer_engine::peerAppend(dp.toStdString(), kFremd, kGesichert, bericht), 0)
            << bericht;
    }
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &backup).ok);
    const QStringList neuAvnrs = avnrs();
    if (fremd) {
        ASSERT_EQ(peer_engine::peerAppend(dp.toStdString(), kFremd, kDanach, bericht), 0)
            << bericht;
    }
    schreibe(dp + "spaeter.txt", "nach der Sicherung");
    kandidaten({{"Neu, Nina", "N9", "2024SO", ""}});
    avnrIndex();
    const QStringList altAvnrs = avnrs();
    ASSERT_NE(altAvnrs, neuAvnrs);
    const std::map<QString, QByteArray> vorher = stand();

    disk_tree_power_cut::TreeDiskLog log;
    bool fertig = false, gespeichert = false;
    std::map<QString, QByteArray> nachher;
    log.record(root.str(), desDatenpfads, 4096, [&] {
        fertig = WIEDERHERSTELLUNG(context, nullptr, dp, backup, {}, false, {}, files).ok;
        log.done();
        if (!fertig)
            return;
        nachher = stand();
        gespeichert = kandidatentest::speichern(context, dp, [](tables::Db& r) {
            return r.putStr("AVNR", kSpaeter) && r.putStr("NAME", "Spaeter, Gespeichert");
        });
        log.done();
    });
    ASSERT_TRUE(fertig) << ui->log().join("\n").toStdString();
    ASSERT_TRUE(gespeichert) << ui->log().join("\n").toStdString();
    ASSERT_NE(vorher, nachher);

    int refused = 0;
    const disk_power_cut::Sweep sweep = disk_power_cut::sweepCuts(
        log,
        [&](const disk_power_cut::State& cut) {
            // The other program appends after a sample of the states where every unsynced unit
            // was lost, and after the whole run (it takes a tenth of a second a state).
            const bool peer = fremd &&
                              cut.label.find("every unsynced unit lost") != std::string::npos &&
                              (cut.issued % 8 == 0 || cut.issued == log.units.size());
            return naechsterStart(vorher, nachher, altAvnrs, neuAvnrs, log.reportedDone(0, cut),
                                  log.reportedDone(1, cut), peer, refused);
        },
        {&refused});
    std::printf("[ restore ] power cuts %d (and %d the same), refused %d, wrong %d\n", sweep.states,
                sweep.same, refused, sweep.wrong);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
    EXPECT_GT(sweep.states, 20);
}

// A backup into the folder of an older one (the same swap of a whole folder as the restore's),
// then the next backup into the backup path, which follows what a cut-off one left: the older
// backup or the whole new one, the new one once the backup said it was done, and nothing of the
// cut-off run beside it.
TEST_F(FolderSwapDiskCut, ABackupIntoAnOlderOnesFolderCutByAPowerCutUnderTheDisksRulesLeavesNoMix)
{
    wenigerDateien();
    ASSERT_TRUE(sichern(SicherungsModus::Komplett, &backup).ok);
    const QString name = QFileInfo(backup.chopped(1)).fileName();
    const QRegularExpression desLaufs("^(~SW_|\\.)?" + QRegularExpression::escape(name) +
                                      "(\\.(tmp|alt|neu))?$");
    const std::map<QString, QByteArray> aelter = inhalt(backup);
    kandidaten({{"Neu, Nina", "N9", "2024SO", ""}});

    disk_tree_power_cut::TreeDiskLog log;
    bool fertig = false;
    std::map<QString, QByteArray> neuer;
    log.record(
        sich.chopped(1).toStdString(),
        [&](const std::string& n) { return desLaufs.match(QString::fromStdString(n)).hasMatch(); },
        4096,
        [&] {
            QString ordner;
            fertig = sichern(SicherungsModus::Komplett, &ordner).ok;
            log.done();
            neuer = inhalt(backup);
        });
    ASSERT_TRUE(fertig) << ui->log().join("\n").toStdString();
    ASSERT_NE(aelter, neuer);

    const disk_power_cut::Sweep sweep =
        disk_power_cut::sweepCuts(log, [&](const disk_power_cut::State& cut) -> std::string {
            QString naechster;
            const bool ok = sichern(SicherungsModus::Komplett, &naechster, "danach").ok;
            if (!baumEntfernen(naechster) || !ok)
                return "the next backup failed: " + ui->log().join(" | ").toStdString();
            const std::map<QString, QByteArray> jetzt = inhalt(backup);
            if (jetzt != aelter && jetzt != neuer)
                return "neither the older nor the whole new backup";
            if (log.reportedDone(0, cut) && jetzt != neuer)
                return "the older backup after the backup said it was done";
            const QStringList neben =
                eintraege(sich).filter(desLaufs).filter(QRegularExpression("^(~SW_|\\.)"));
            if (!neben.isEmpty())
                return "left beside the backup: " + neben.join(",").toStdString();
            return {};
        });
    std::printf("[ backup into an older one's folder ] power cuts %d (and %d the same), wrong %d\n",
                sweep.states, sweep.same, sweep.wrong);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
    EXPECT_GT(sweep.states, 20);
}
