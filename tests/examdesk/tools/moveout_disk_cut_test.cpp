// The move-out under the rules a disk follows (disk_tree_power_cut.h: a file's bytes reach the disk
// by its own sync, each folder's names by that folder's sync), followed by a save of a new
// candidate into the candidate table: whatever a power cut anywhere in the move-out or the save
// leaves, the next start (its clean-up of cut-off runs, its data path, table and index checks)
// finds every record and every task table once in the data path or whole in the move-out folder,
// never in neither place, never in both, and never half-written; before that start every index
// file of the candidate table that is not marked agrees with it, and once the move-out said it
// was done its protocol holds the summary and every moved record and table stands in the move-out
// folder alone; the saved record with its key once the save was done; every index file of the
// candidate table agreeing with it, and the table taking a record. On a sample of the cuts the
// independent xBase engine reads the move-out folder's table.
#include "examdesk/support/moveout_cut.h"

#include "common/foundation/Funktionen_Low_Datei.h"

#include <QDirIterator>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

class MoveOutDiskCut : public toolstest::MoveOutCutTest
{
  protected:
    static constexpr const char* kProtokoll = "Prot_TorvexAuslagern_Bestanden.txt";

    // A task table of the fixture, with where it belongs after a move-out.
    struct Tab {
        QString name;
        bool zieht;      // moves out with its record
        bool abgelegt{}; // set aside beside its name by a move-out cut off before this one
    };

    // Of the fixture's candidates (standard()) Anna's group (her passed record with both parts'
    // tables and a note, and her earlier attempt) and Fritz move out (ziehtAus); Carl (a later
    // period), Dora (no time index) and Anna's other contract (not passed, with its table) stay.
    std::vector<Tab> tabellen()
    {
        return {{tab("1", "Anna", "123"), true, true},
                {tab("2", "Anna", "123"), true},
                {tab("2", "Anna", "1234"), false}};
    }

    // The records of the table `file` not marked as deleted, as "PNR|NAME|note"; nothing when the
    // table does not open or a record cannot be read.
    std::optional<std::multiset<QString>> datensaetze(const QString& file)
    {
        return testsupport::lebendeSaetze(context.engine(), file, {"PNR", "NAME"});
    }

    // What is wrong with the task tables as a power cut and the next start left them: each
    // whole in the data path (under its name, or set aside beside it by a cut-off move-out) or
    // whole in the move-out folder, a staying one only in the data path, a moved one only in the
    // move-out folder once the move-out said it was done; no file under their names half
    // written.
    std::string tabellenFehler(bool fertig)
    {
        for (const Tab& t : tabellen()) {
            const QString daheim = tabDir + t.name, beiseite = daheim + ".AUS~",
                          kopie = ziel() + rel() + t.name;
            int stellen = 0;
            for (const QString& f : {daheim, beiseite, kopie}) {
                if (!QFileInfo::exists(f))
                    continue;
                if (importstest::readAll(f) != inhalt(t.name))
                    return "half written: " + f.toStdString();
                ++stellen;
            }
            const bool imDatenpfad = QFileInfo::exists(daheim) || QFileInfo::exists(beiseite);
            if (stellen == 0)
                return "the table is lost: " + t.name.toStdString();
            if (stellen > 1)
                return "the table stands in two places: " + t.name.toStdString();
            if (QFileInfo::exists(daheim) && QFileInfo::exists(beiseite))
                return "the table stands twice in the data path: " + t.name.toStdString();
            if (!t.zieht && (!QFileInfo::exists(daheim) || stellen != 1))
                return "a staying table was moved: " + t.name.toStdString();
            if (t.zieht && fertig && imDatenpfad)
                return "a moved table is in the data path after the move-out said it was done: " +
                       t.name.toStdString();
        }
        return {};
    }

    // The next start on the data path as a power cut left it, then a save, and what they find
    // wrong ("" when nothing). `fertig`, `gespeichert`: whether the move-out and the save had
    // said they were done; with `fremd`, the other engine checks the move-out folder's table
    // where a record is kept there alone.
    std::string naechsterStart(const std::multiset<QString>& vorher, bool fertig, bool gespeichert,
                               bool fremd, int& peerChecks)
    {
        // Before any start: another workstation opens the table (which puts a cut-off swap of
        // its files right) and reads an index file that is not marked as in the middle of a
        // change as it stands.
        if (auto t = context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared, true))
            t->closeUnchanged();
        QStringList unmarkiert;
        for (const QString& f : kandidatentest::kandidatenIndexe(dp))
            if (!context.engine().indexInterrupted(f))
                unmarkiert << f;
        if (const QStringList falsch =
                context.engine().indexesDisagreeing(dp + "PRUEFUNG.DBF", unmarkiert);
            !falsch.isEmpty())
            return "index files stale and unmarked before the next start: " +
                   falsch.join(",").toStdString();
        if (fertig && !edk::fromAnsi(importstest::readAll(ziel() + kProtokoll))
                           .contains("Es wurden 3 Prüflings-Datensätze ausgelagert."))
            return "the protocol lacks its summary after the move-out said it was done";
        if (const std::string f = startFehler(); !f.empty())
            return f;
        std::optional<std::multiset<QString>> daheim = datensaetze(dp + "PRUEFUNG.DBF");
        if (!daheim)
            return "the candidate table cannot be read after the start";
        const std::optional<std::multiset<QString>> draussen = datensaetze(ziel() + "PRUEFUNG.DBF");
        const bool spaeter = daheim->erase("900|Spaeter, Gespeichert|") == 1;
        if (gespeichert && !spaeter)
            return "the saved record is lost";
        bool alleinDraussen = false;
        for (const QString& s : vorher) {
            const size_t d = daheim->count(s), z = draussen ? draussen->count(s) : 0;
            const std::string satz = s.left(s.indexOf('|')).toStdString();
            if (d > 1 || z > 1)
                return "record " + satz + " doubled";
            if (d + z == 0)
                return "record " + satz + " is lost";
            if (d + z > 1)
                return "record " + satz + " stands in the data path and in the move-out folder";
            if (!ziehtAus(s.left(3)) && (d != 1 || z != 0))
                return "record " + satz + " of those that stay was moved";
            if (fertig && ziehtAus(s.left(3)) && (d != 0 || z != 1))
                return "record " + satz + " is not moved out after the move-out said it was done";
            alleinDraussen = alleinDraussen || d == 0;
        }
        for (const QString& s : *daheim)
            if (!vorher.count(s))
                return "a record half written or of no one: " + s.toStdString();
        // A record the cut caught while it was copied may stand half in the move-out folder's
        // table as long as its original is in the data path; once the move-out said it was
        // done, that table holds the moved records alone.
        for (const QString& s : draussen.value_or(std::multiset<QString>{}))
            if (!vorher.count(s) && fertig)
                return "a record half written or of no one in the move-out folder: " +
                       s.toStdString();
        if (const std::string t = tabellenFehler(fertig); !t.empty())
            return t;
        if (QDirIterator beiseite(dp, {"*.AUS~"}, QDir::Files, QDirIterator::Subdirectories);
            beiseite.hasNext())
            return "a table left set aside after the next start: " + beiseite.next().toStdString();
        if (QFile::exists(dp + "AUSLAGERUNG.LAUF"))
            return "the move-out's record is left after the next start";
        const QStringList indexe = kandidatentest::kandidatenIndexe(dp);
        if (const std::string f =
                kandidatentest::indexFehler(context, dp, indexe, spaeter, kSpaeter);
            !f.empty())
            return f;
        if (const std::string f = speichernNachDemStart(indexe); !f.empty())
            return f;
        if (!fremd || !(alleinDraussen || fertig))
            return {};
        ++peerChecks;
        std::string bericht;
        if (peer_engine::peerCheckTable(ziel().chopped(1), "PRUEFUNG.DBF", "DBFCDX", {}, bericht) !=
            0)
            return "the other engine's check of the move-out folder's table: " + bericht;
        return {};
    }
};

} // namespace

// The move-out through its whole run (the time index built, a table that an earlier cut-off run
// left set aside put back, the copies, the new table, the originals set aside and removed, the
// candidate table packed and its indexes rebuilt), then a save of a new candidate through the
// table's slot with its indexes, recorded step by step and cut by a power cut before any write
// that reached the data path or the move-out folder, keeping any part of what no sync had brought
// to the disk.
TEST_F(MoveOutDiskCut, AMoveOutAndASaveAfterItCutByAPowerCutUnderTheDisksRulesLoseNothing)
{
    // The start looks for the current period's folder in the data path.
    ASSERT_TRUE(QDir().mkpath(dp + "2024SO"));
    makeCandidates(standard());
    for (const Tab& t : tabellen())
        importstest::writeAll(tabDir + t.name + (t.abgelegt ? ".AUS~" : ""), inhalt(t.name));
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    // The data path as a start leaves it: every index file built.
    ASSERT_TRUE(tables::INDEX_PRUEF(context, nullptr)) << ui->log().join("\n").toStdString();
    tables::DATABASECLOSE(context);
    const std::optional<std::multiset<QString>> vorher = datensaetze(dp + "PRUEFUNG.DBF");
    ASSERT_TRUE(vorher && vorher->size() == 6);

    laufUndSpeichernSchneiden(
        [&] {
            return run() && ui->shown("Fertig", "Es wurden 3 Prüflings-Datensätze ausgelagert.");
        },
        "move-out", "the move-out table",
        [&](bool fertig, bool gespeichert, bool fremd, int& peerChecks) {
            return naechsterStart(*vorher, fertig, gespeichert, fremd, peerChecks);
        });
}
