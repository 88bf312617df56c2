// The browser's "append from another DBF" with "empty first" on the candidate table of the data
// path, as the other windows and workstations meet it: every index file agrees with the table
// once the run says it is done; a run cut off is put back by whichever open of the table comes
// first (the start's table check, the shared open of the program's tables, the browser), or the
// table is refused with its copies named; a put-back keeps the table held, so that no save made
// meanwhile is lost; and a power cut anywhere in the run leaves, after the next start, the old
// table or the whole new one with index files that agree, as the other xBase engine checks.
#include "browser_fixture.h"

#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/support/candidate_table_checks.h"
#include "examdesk/tools/Tabellenbrowser.h"
#include "platform/xbase/fault.h"

#include "../../platform/xbase/disk_power_cut.h"
#include "../../platform/xbase/peer_engine.h"

#include <QDir>
#include <cstdio>
#include <functional>
#include <string>

using namespace edk::tools;

namespace
{

using browsertest::Browser;

const QStringList kAlt{"Alt, Anna", "Alt, Bernd", "Alt, Carla"};
const QStringList kNeu{"Neu, Xaver", "Neu, Yvonne"};

class BrowserEmptying : public Browser
{
  protected:
    QString table, quelle;

    void SetUp() override
    {
        Browser::SetUp();
        makeCandidates({{{"JAHR", "2024SO"},
                         {"PNR", "1"},
                         {"NAME", kAlt[0]},
                         {"AVNR", "A1"},
                         {"NOTIZ", "Notiz von Anna"}},
                        {{"JAHR", "2024SO"}, {"PNR", "2"}, {"NAME", kAlt[1]}, {"AVNR", "A2"}},
                        {{"JAHR", "2024SO"}, {"PNR", "3"}, {"NAME", kAlt[2]}, {"AVNR", "A3"}}});
        makeExaminers({});
        ASSERT_TRUE(QDir().mkpath(dp + "2024SO"));
        // The data path as a start leaves it: every index file built.
        ASSERT_TRUE(tables::INDEX_PRUEF(context, nullptr)) << ui->log().join("\n").toStdString();
        tables::DATABASECLOSE(context);
        table = dp + "PRUEFUNG.DBF";
        quelle =
            fremd("NEU.DBF", "JAHR C(6); PNR C(5); NAME C(40); AVNR C(30); NOTIZ M", "fp", "cp850",
                  R"({"JAHR": "2025SO", "PNR": "7", "NAME": "Neu, Xaver", "AVNR": "N1",)"
                  R"( "NOTIZ": "Notiz von Xaver"},)"
                  R"({"JAHR": "2025SO", "PNR": "8", "NAME": "Neu, Yvonne", "AVNR": "N2"})");
        ui->boxes.clear();
    }

    QStringList kopien() const
    {
        return QDir(dp).entryList({"*.sich", "*.sich.tmp", "~BR_*"}, QDir::Files | QDir::Hidden);
    }

    // The table's names in its natural order, through the engine's shared open.
    QStringList namen()
    {
        QStringList out;
        auto t = context.engine().open(table, tables::Share::Shared, true);
        if (!t)
            return {"(nicht lesbar)"};
        for (uint32_t r = 1; r <= t->recordCount(); ++r)
            if (t->goTo(r) && !t->deleted())
                out << t->str("NAME").trimmed();
        t->closeUnchanged();
        return out;
    }

    // What is wrong with the index files of the candidate table ("" when nothing): one that
    // disagrees with the table, a key of the records that are to be there not found, a key of
    // another state found; with the other engine where it is installed.
    std::string indexFehler(const QStringList& erwartet)
    {
        const QStringList indexe = kandidatentest::kandidatenIndexe(dp);
        if (indexe.size() < 5)
            return "index files missing: " + indexe.join(",").toStdString();
        if (const std::string f = kandidatentest::indexFehler(context, dp, indexe, false, {});
            !f.empty())
            return f;
        auto t = context.engine().open(table, tables::Share::Shared, true);
        const int order = t ? t->attachIndex(dp + "INNAME.CDX") : 0;
        if (order <= 0 || !t->setOrder(order))
            return "INNAME cannot be used: " + (t ? t->lastError() : QString()).toStdString();
        for (const QString& n : kAlt + kNeu) {
            const bool gefunden =
                (t->seek(n.toUpper()), !t->eof()) && t->str("NAME").trimmed() == n;
            if (gefunden != erwartet.contains(n))
                return "the key of " + n.toStdString() + (gefunden ? " found" : " not found");
        }
        t->closeUnchanged();
        if (!QFile::exists(QString::fromStdString(peer_engine::kPeerDir + "/check")))
            return {};
        QStringList namen;
        for (const QString& i : indexe)
            namen << QFileInfo(i).fileName();
        std::string bericht;
        if (peer_engine::peerCheckTable(dp.chopped(1), "PRUEFUNG.DBF", "DBFCDX", namen, bericht) !=
            0)
            return "the other engine's check: " + bericht;
        return {};
    }

    // The table as a run cut off after its append left it: the new records, the copies of the
    // old table and memo beside them.
    void abgebrochen()
    {
        const QStringList dateien{table, dp + "PRUEFUNG.FPT"};
        QList<QByteArray> alt;
        for (const QString& d : dateien)
            alt << importstest::readAll(d);
        {
            Tabellenbrowser b(context, nullptr, table, false);
            ASSERT_TRUE(b.appendDbf(quelle, true)) << ui->log().join("\n").toStdString();
        }
        ASSERT_EQ(namen(), kNeu);
        for (int i = 0; i < dateien.size(); ++i)
            importstest::writeAll(dateien[i] + ".sich", alt[i]);
        ui->boxes.clear();
    }
};

} // namespace

// Right after the run says it is done, with the browser still open: every index file of the
// table holds the keys of the new records and none of the removed ones.
TEST_F(BrowserEmptying, TheRunBuildsEveryIndexFileAnewBeforeItSaysDone)
{
    Tabellenbrowser b(context, nullptr, table, false);
    ASSERT_TRUE(b.appendDbf(quelle, true)) << ui->log().join("\n").toStdString();
    EXPECT_EQ(namen(), kNeu);
    EXPECT_EQ(indexFehler(kNeu), "");
    EXPECT_TRUE(kopien().isEmpty()) << kopien().join(",").toStdString();
}

// A run cut off leaves its copies beside the table: the first open of the table, whichever it
// is, puts the table back as it was with index files that agree, before anyone works on it; a
// table that another open holds is refused with its copies named and stays as it is.
TEST_F(BrowserEmptying, ACutOffRunIsPutBackByWhicheverOpenComesFirst)
{
    struct Fall {
        const char* name;
        std::function<bool()> oeffnen;
    };
    const Fall faelle[] = {
        {"the start's table check",
         [&] { return tables::DAT_PRUEF(context, nullptr, {"PRUEFUNG"}); }},
        {"the shared open of the program's tables",
         [&] {
             const bool ok = tables::OPENDB(context, "PRUEFUNG");
             tables::DATABASECLOSE(context);
             return ok;
         }},
        {"the browser",
         [&] {
             Tabellenbrowser b(context, nullptr, table, false);
             return b.isOpen() && b.rowCount() == 3;
         }},
    };
    for (const Fall& f : faelle) {
        for (const bool gehalten : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (gehalten ? ", the table held elsewhere" : ""));
            abgebrochen();
            std::unique_ptr<tables::Db> anderer;
            if (gehalten)
                anderer = context.engine().open(table, tables::Share::Shared, true);
            const bool offen = f.oeffnen();
            anderer.reset();
            const QString log = ui->log().join("\n");
            if (gehalten) {
                // Refused and named; the copies stay for the next open.
                EXPECT_FALSE(offen) << log.toStdString();
                EXPECT_TRUE(log.contains(QDir::toNativeSeparators(table + ".sich")))
                    << log.toStdString();
                EXPECT_EQ(namen(), kNeu);
                EXPECT_EQ(kopien().size(), 2) << kopien().join(",").toStdString();
            } else {
                EXPECT_TRUE(offen) << log.toStdString();
                EXPECT_TRUE(log.contains("Die Tabelle wurde wiederhergestellt."))
                    << log.toStdString();
                EXPECT_EQ(namen(), kAlt);
                EXPECT_EQ(indexFehler(kAlt), "");
                EXPECT_TRUE(kopien().isEmpty()) << kopien().join(",").toStdString();
                EXPECT_EQ(column("NOTIZ"), QStringList({"Notiz von Anna", "", ""}));
            }
            // Whatever stays is put back by the next open.
            {
                Tabellenbrowser b(context, nullptr, table, false);
            }
            ASSERT_EQ(namen(), kAlt);
            ui->boxes.clear();
        }
    }
}

// Another member saves into the table at every step of a put-back where the table lets him in:
// every save reported done is in the table afterwards, both for the put-back of a run that
// failed and for the one at the next open.
TEST_F(BrowserEmptying, NoSaveMadeWhileTheCopiesArePutBackIsLost)
{
    for (const bool amEnde : {false, true}) {
        SCOPED_TRACE(amEnde ? "the put-back at the next open" : "the put-back of a failed run");
        int gespeichert = 0, versucht = 0;
        bool drin = false;
        // At the steps of the copies and of the browser's own files (those of the put-back).
        const auto speichernWoMoeglich = [&](std::string_view schritt) {
            if (drin || !(schritt.starts_with("copy.") || schritt.starts_with("browser.")))
                return false;
            drin = true;
            ++versucht;
            auto t = context.engine().open(table, tables::Share::Shared);
            if (t && t->lockFile() && t->appendBlank() &&
                t->putStr("NAME", QString("Zwischen %1").arg(versucht)) && t->flush() &&
                t->unlockAll() && t->close())
                ++gespeichert;
            else if (t)
                t->closeUnchanged();
            drin = false;
            return false;
        };
        if (amEnde) {
            abgebrochen();
            table_test::ScopedFaultHook h(speichernWoMoeglich);
            Tabellenbrowser b(context, nullptr, table, false);
        } else {
            toolstest::FaultEngine engine;
            engine.faults.failAppendFrom = true;
            Tabellenbrowser b(context, nullptr, table, false);
            table_test::ScopedFaultHook h(speichernWoMoeglich);
            EXPECT_FALSE(b.appendDbf(quelle, true));
        }
        EXPECT_TRUE(ui->log().join("\n").contains("Die Tabelle wurde wiederhergestellt."))
            << ui->log().join("\n").toStdString();
        ASSERT_GT(versucht, 0);
        const QStringList jetzt = namen();
        EXPECT_EQ(jetzt.mid(0, 3), kAlt);
        EXPECT_EQ(jetzt.size(), 3 + gespeichert) << jetzt.join(",").toStdString();
        EXPECT_EQ(indexFehler(kAlt), "");
        // The next case starts from the old table again.
        {
            auto t = context.engine().open(table, tables::Share::Exclusive);
            ASSERT_TRUE(t);
            for (uint32_t r = 4; r <= t->recordCount(); ++r)
                ASSERT_TRUE(t->goTo(r) && t->deleteRecord());
            ASSERT_TRUE(t->pack());
            ASSERT_TRUE(t->close());
        }
        ASSERT_TRUE(tables::REINDEX(context, nullptr, false, "PRUEFUNG", {}, false));
        ui->boxes.clear();
    }
}

// The run under the rules a disk follows (disk_power_cut.h), cut by a power cut before any write
// that reached the data path, keeping any part of what no sync had brought there: the next start
// (its table check and its index check) finds the old table or the whole new one (the new one
// once the run said it was done), no copy beside it, every index file agreeing with it as the
// other xBase engine checks too, and the table takes a save whose key is found.
TEST_F(BrowserEmptying, ACutAnywhereLeavesTheOldOrTheWholeNewTableAfterTheNextStart)
{
    disk_power_cut::DiskLog log;
    bool done = false;
    log.record(dp.chopped(1).toStdString(), 512, [&] {
        {
            Tabellenbrowser b(context, nullptr, table, false);
            done = b.appendDbf(quelle, true);
        }
        log.done();
    });
    ASSERT_TRUE(done) << ui->log().join("\n").toStdString();
    const disk_power_cut::Sweep sweep =
        disk_power_cut::sweepCuts(log, [&](const disk_power_cut::State& cut) -> std::string {
            ui->boxes.clear();
            const bool gestartet = tables::DAT_PRUEF(context, nullptr, {"PRUEFUNG", "PRUEFER"}) &&
                                   tables::INDEX_PRUEF(context, nullptr);
            tables::DATABASECLOSE(context);
            if (!gestartet)
                return "the start refuses the data path: " + ui->log().join(" | ").toStdString();
            const QStringList jetzt = namen();
            if (jetzt != kAlt && jetzt != kNeu)
                return "neither the old nor the whole new table: " + jetzt.join(",").toStdString();
            if (log.reportedDone(0, cut) && jetzt != kNeu)
                return "the old table after the run said it was done";
            if (!kopien().isEmpty())
                return "left beside the table: " + kopien().join(",").toStdString();
            if (const std::string f = indexFehler(jetzt); !f.empty())
                return f;
            if (!kandidatentest::speichern(context, dp, [](tables::Db& r) {
                    return r.putStr("AVNR", "SPAET") && r.putStr("NAME", "Spaeter");
                }))
                return "the table takes no save after the start";
            if (const std::string f = kandidatentest::indexFehler(
                    context, dp, kandidatentest::kandidatenIndexe(dp), true, "SPAET");
                !f.empty())
                return "after a save: " + f;
            return {};
        });
    std::printf("[ browser empty-then-append, next start ] power cuts %d (and %d the same), "
                "wrong %d\n",
                sweep.states, sweep.same, sweep.wrong);
    EXPECT_GT(sweep.states, 1);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
}
