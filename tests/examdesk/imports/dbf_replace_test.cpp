// The whole-file DBF import as the user meets it: through the window, with the main window as
// owner, and as another workstation meets it while it replaces the candidate table; where the
// row-by-row road makes the same check (a note behind the end of a cut memo file), both roads.
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/tables/Abbruchreste.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "csv_fixture.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/imports/dbf/Dbfimport_Zieltausch.h"
#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/file_swap.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "ui_DBFIn_wnd.h"

#include "../../platform/xbase/peer_engine.h"
#include "../../platform/xbase/swap_power_cut.h"

using namespace edk::imports;
using namespace importstest;

namespace
{

class ImportsDbfReplace : public ImportsTest
{
  protected:
    QStringList protokoll(const QString& datei) const
    {
        return edk::fromAnsi(readAll(datei)).split("\r\n");
    }
};

} // namespace

// The whole file with "bestehende Prüflings-Datenbank löschen" and "alle Daten übernehmen"
// through the window, owned by the main window: a row whose group fields hold an examiner entry
// the capture refuses keeps the table as it was (read back with python3-dbfread) and the protocol
// names the row; a clean file replaces the table, and the question whether the task tables go
// too keeps them when it is answered by its default.
TEST_F(ImportsDbfReplace, WholeFileThroughTheWindowChecksGroupFieldsAndKeepsTaskTablesByDefault)
{
    struct Fall {
        const char* was;
        const char* g2;
        bool ersetzt;
    };
    const Fall faelle[] = {{"a refused examiner entry", "8a0 6x 58", false},
                           {"every entry allowed", "080060058", true}};
    const QString tabelle = dp + "2024SO/Tabellen/1_EnGeb/A1_0815.TAB";
    int n = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const QString kopie = aus + QString::number(++n) + "/KOPIE.DBF";
        pyDbf(
            kopie, "fp",
            {{{"AVNR", "A1"}, {"NAME", "Eins"}}, {{"AVNR", "B2"}, {"NAME", "Zwei"}, {"G2", f.g2}}});
        makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
        QDir().mkpath(QFileInfo(tabelle).absolutePath());
        QFile t(tabelle);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly) && t.write("x") == 1);
        t.close();
        const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
        for (const QString& p : QDir(temp).entryList({"Prot_Dat_IMP_*"}))
            QFile::remove(temp + p);

        edk::shell::STANDARDSHELLWINDOW hauptfenster(context);
        DBFIN_WND w(context, &hauptfenster, gruppen);
        ASSERT_TRUE(w.SETUP());
        ui->paths = {kopie};
        w.PSHDATEI();
        Ui::DBFIn_wnd& form = w.form();
        form.CHK1->click();
        form.RB1->click();
        ASSERT_TRUE(form.PSHOK->isEnabled());
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes}; // replace the table; every later box takes its default
        w.PSHOK();

        const QStringList protokolle = QDir(temp).entryList({"Prot_Dat_IMP_*"});
        ASSERT_EQ(protokolle.size(), 1);
        const QStringList p = protokoll(temp + protokolle[0]);
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        EXPECT_TRUE(QDir(dp).entryList({"PRUEFUNG_IMP*"}).isEmpty());
        if (!f.ersetzt) {
            EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
            ASSERT_EQ(recs.size(), 1);
            EXPECT_EQ(recs[0].toObject()["AVNR"].toString(), "ALT");
            EXPECT_TRUE(p.contains("Datensatz 2, AVNummer B2 ** Zwei: Feld G2 Prüferwert 1 Wert "
                                   ">8a0<, Feld G2 Prüferwert 2 Wert >6x< unzulässig, nicht "
                                   "zugefügt."))
                << p.join('\n').toStdString();
            EXPECT_TRUE(p.contains("Die Datei enthält unzulässige Punkte, die Datenbank "
                                   "PRUEFUNG.DBF bleibt unverändert."))
                << p.join('\n').toStdString();
            EXPECT_TRUE(ui->shown("Fehler", "Datensatz 2 enthält unzulässige Punkte, die "
                                            "Datenbank PRUEFUNG.DBF bleibt unverändert."))
                << ui->log().join('\n').toStdString();
            EXPECT_FALSE(ui->shown("Import beendet"));
            EXPECT_FALSE(ui->shown("Anfrage"));
        } else {
            ASSERT_EQ(recs.size(), 2);
            EXPECT_EQ(recs[1].toObject()["G2"].toString(), "080060058");
            const auto frage =
                std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
                    return b.text.contains("Möchten Sie diese Tabellen jetzt ebenfalls löschen ?");
                });
            ASSERT_NE(frage, ui->boxes.end()) << ui->log().join('\n').toStdString();
            EXPECT_EQ(frage->reply, ui::Reply::No);
        }
        EXPECT_TRUE(QFile::exists(tabelle));
    }
}

// "Nein" or Escape to the question whether the table is replaced leaves the table as it was and no
// protocol behind, and "Ausführen" stays available: the next click replaces the table without the
// file chosen again.
TEST_F(ImportsDbfReplace, DeclinedReplacementLeavesNothingAndTheRunCanStartAgain)
{
    const QString kopie = aus + "KOPIE.DBF";
    pyDbf(kopie, "fp", {{{"AVNR", "A1"}, {"NAME", "Eins"}}});
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
    const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
    edk::shell::STANDARDSHELLWINDOW hauptfenster(context);
    DBFIN_WND w(context, &hauptfenster, gruppen);
    ASSERT_TRUE(w.SETUP());
    ui->paths = {kopie};
    w.PSHDATEI();
    w.form().CHK1->click();
    w.form().RB1->click();
    for (const ui::Reply antwort : {ui::Reply::No, ui::Reply::Cancel}) {
        SCOPED_TRACE(antwort == ui::Reply::No ? "Nein" : "Escape");
        ui->replies = {antwort};
        w.PSHOK();
        EXPECT_TRUE(ui->shown("Achtung !!!", "wird durch den Inhalt der Datei ersetzt"));
        EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
        EXPECT_TRUE(QDir(temp).entryList({"Prot_Dat_IMP_*"}).isEmpty());
        EXPECT_TRUE(w.form().PSHOK->isEnabled());
    }
    ui->replies = {ui::Reply::Yes};
    w.PSHOK();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 1);
    const QString avnr = recs[0].toObject()["AVNR"].toString();
    EXPECT_TRUE(avnr == "ALT" || avnr == "A1") << avnr.toStdString();
}

// A file taken through the window whose memo file was cut short, on both roads (the file taken
// over whole, and its rows taken one by one into the shared table): a record whose note lies
// behind the memo file's end is held back and the protocol names the record and the note's field;
// the other records go in with their notes as written, and the table's records stay. The file is
// written by python3-dbf and its memo file cut here; the table is read back with python3-dbfread.
TEST_F(ImportsDbfReplace, ARecordWhoseNoteLiesBehindTheCutOfTheMemoFileIsHeldBack)
{
    const QString eins = "Notiz eins";
    const QString zwei = "Notiz zwei, die hinter dem Schnitt liegt";
    const QString ersterSatz = "Datensatz 1, AVNummer A1 ** Eins";
    const QString zweiterSatz = "Datensatz 2, AVNummer B2 ** Zwei";
    struct Fall {
        const char* was;
        QString schnittVor;      // the note whose block the memo file's end cuts off; "": none
        QStringList gespeichert; // AVNR|NOTIZ of the file's records in the table afterwards
        QStringList zurueck;     // the records the protocol names
    };
    const Fall faelle[] = {
        {"the second note behind the end", zwei, {"A1|" + eins, "C3|"}, {zweiterSatz}},
        {"both notes behind the end", eins, {"C3|"}, {ersterSatz, zweiterSatz}},
        {"the memo file whole", {}, {"A1|" + eins, "B2|" + zwei, "C3|"}, {}},
    };
    int n = 0;
    for (const bool ganz : {true, false})
        for (const Fall& f : faelle) {
            SCOPED_TRACE(f.was);
            SCOPED_TRACE(ganz ? "the file whole" : "row by row into the shared table");
            const QString ordner = aus + QString::number(++n) + "/";
            pyDbf(ordner + "KOPIE.DBF", "fp",
                  {{{"AVNR", "A1"}, {"NAME", "Eins"}, {"NOTIZ", eins}},
                   {{"AVNR", "B2"}, {"NAME", "Zwei"}, {"NOTIZ", zwei}},
                   {{"AVNR", "C3"}, {"NAME", "Drei"}}});
            const QStringList memo = QDir(ordner).entryList({"KOPIE.FPT"}, QDir::Files);
            ASSERT_EQ(memo.size(), 1) << QDir(ordner).entryList().join(' ').toStdString();
            if (!f.schnittVor.isEmpty()) {
                QFile fpt(ordner + memo[0]);
                ASSERT_TRUE(fpt.open(QIODevice::ReadWrite));
                const qsizetype at = fpt.readAll().indexOf(f.schnittVor.toLatin1());
                ASSERT_GT(at, 8);
                ASSERT_TRUE(fpt.resize(at - 8)); // the block's header goes with it
            }
            makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
            for (const QString& p : QDir(temp).entryList({"Prot_Dat_IMP_*"}))
                QFile::remove(temp + p);

            edk::shell::STANDARDSHELLWINDOW hauptfenster(context);
            DBFIN_WND w(context, &hauptfenster, gruppen);
            ASSERT_TRUE(w.SETUP());
            ui->paths = {ordner + "KOPIE.DBF"};
            w.PSHDATEI();
            if (ganz)
                w.form().CHK1->click();
            w.form().RB1->click();
            ASSERT_TRUE(w.form().PSHOK->isEnabled());
            ui->boxes.clear();
            // The whole file replaces the table; every other box takes its default.
            ui->replies = ganz ? std::deque<ui::Reply>{ui::Reply::Yes} : std::deque<ui::Reply>{};
            w.PSHOK();

            QStringList gespeichert;
            for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
                gespeichert << v.toObject()["AVNR"].toString() + "|" +
                                   v.toObject()["NOTIZ"].toString();
            EXPECT_EQ(gespeichert, ganz ? f.gespeichert : QStringList{"ALT|"} + f.gespeichert)
                << ui->log().join('\n').toStdString();
            if (ganz) {
                EXPECT_TRUE(ui->shown("Hinweis", "Die Prüflings-Datei hat " +
                                                     QString::number(f.gespeichert.size()) +
                                                     " Datensätze."))
                    << ui->log().join('\n').toStdString();
            } else {
                EXPECT_TRUE(ui->shown("Import beendet")) << ui->log().join('\n').toStdString();
            }
            const QStringList protokolle = QDir(temp).entryList({"Prot_Dat_IMP_*"});
            ASSERT_EQ(protokolle.size(), 1);
            const QStringList p = protokoll(temp + protokolle[0]);
            EXPECT_EQ(p.filter(" nicht zugefügt").size(), f.zurueck.size())
                << p.join('\n').toStdString();
            for (const QString& wer : f.zurueck)
                EXPECT_EQ(p.filter(QRegularExpression(
                                       "^" + QRegularExpression::escape(wer) +
                                       " nicht zugefügt: Feld NOTIZ: Notiz nicht lesbar \\(.+\\)$"))
                              .size(),
                          1)
                    << p.join('\n').toStdString();
            if (!ganz) {
                EXPECT_TRUE(p.contains("Davon wurden " + QString::number(f.gespeichert.size()) +
                                       " Datensätze importiert."))
                    << p.join('\n').toStdString();
            }
        }
}

// Another workstation saves while a whole-file import replaces the candidate table: the open
// that every save makes is refused with a box that names the import, while the import fills its
// new table, between its last write and the swap, and while it swaps it in. A table held for itself
// by a re-index (beside the left-over table of an import that was cut off) is still named as
// re-indexed.
TEST_F(ImportsDbfReplace, ASaveWhileAnImportReplacesTheTableNamesTheImport)
{
    const QString import = "durch einen Import ersetzt.";
    const QString reindex = "neu indiziert oder reorganisiert.";
    pyDbf(aus + "KOPIE.DBF", "fp", {{{"AVNR", "A1"}, {"NAME", "Eins"}}});
    struct Fall {
        const char* was;
        std::vector<std::string_view> schritte; // the import's steps at the first of which the
                                                // other workstation saves
        const QString& text;
    };
    const Fall faelle[] = {{"the new table is filled",
                            {"batch.records", "append.record", "append.header", "record.write"},
                            import},
                           {"the new table is complete", {"import.swap"}, import},
                           {"the new table is swapped in", {"import.rename"}, import}};
    // The other workstation: the open of its save, in a process of its own; 1 when its box
    // names `text`, 2 for any other box, 3 when the table opened.
    const auto andererPlatz = [&](const QString& text) {
        const pid_t pid = fork();
        if (pid == 0) {
            ui->boxes.clear();
            if (tables::OPENDB(context, "PRUEFUNG"))
                _exit(3);
            _exit(ui->shown("Tabelle öffnen", text) ? 1 : 2);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
        DbfImport m{context};
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        int andere = -1;
        xbase::setFaultHook([&](std::string_view at) {
            if (andere < 0 &&
                std::find(f.schritte.begin(), f.schritte.end(), at) != f.schritte.end()) {
                andere = 0; // the other workstation's own steps pass the hook by
                andere = andererPlatz(f.text);
            }
            return false;
        });
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        const DbfLaufErgebnis r = DBFIMPORT_LAUF(
            context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen, [](QWidget*) {});
        xbase::setFaultHook({});
        EXPECT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
        EXPECT_EQ(andere, 1);
        tables::DATABASECLOSE(context);
    }

    SCOPED_TRACE("a re-index beside a left-over import table");
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
    ASSERT_TRUE(
        context.engine().create(dp + "PRUEFUNG_IMP1.DBF", tables::DBSTRUC_PRUEFUNG(), false));
    {
        std::unique_ptr<tables::Db> allein =
            context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(allein && allein->isOpen());
        EXPECT_EQ(andererPlatz(reindex), 1);
    }
    QFile::remove(dp + "PRUEFUNG_IMP1.DBF");
}

// A whole-file import killed at each step of its swap (each rename, each write and sync of its
// swap record): the next start finds the old table or the new one whole, with the
// memo file that belongs to it, and no working file of the import's is left beside it.
TEST_F(ImportsDbfReplace, AnImportKilledAtAnyStepOfItsSwapLeavesTheOldOrTheNewTable)
{
    pyDbf(aus + "KOPIE.DBF", "fp", {{{"AVNR", "A1"}, {"NAME", "Eins"}}});
    int n = 1, neu = 0;
    for (;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        ASSERT_LT(n, 40) << "the import never got through";
        makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
        tables::DATABASECLOSE(context);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            DbfImport m{context};
            m.dateiWahl(nullptr, aus + "KOPIE.DBF");
            m.rb1();
            int schritte = 0;
            bool tauscht = false;
            xbase::setFaultHook([&](std::string_view at) {
                tauscht = tauscht || at == "import.swap";
                if (tauscht &&
                    (at == "import.rename" || at == "import.swapped" || at.starts_with("swap.")) &&
                    ++schritte == n)
                    ::raise(SIGKILL);
                return false;
            });
            ui->replies = {ui::Reply::Yes, ui::Reply::No};
            _exit(DBFIMPORT_LAUF(
                      context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen,
                      [](QWidget*) {
                      }).beendet
                      ? 0
                      : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        {
            // The next start: the open follows the swap record, the leftovers of runs cut off
            // before it stood go.
            tables::removeCutOffLeftovers(dp);
            std::unique_ptr<tables::Db> t =
                context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
            ASSERT_TRUE(t && t->isOpen()) << ui->log().join("\n").toStdString();
            EXPECT_TRUE(t->close());
        }
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1);
        const QString avnr = recs[0].toObject()["AVNR"].toString();
        EXPECT_TRUE(avnr == "ALT" || avnr == "A1") << avnr.toStdString();
        neu += avnr == "A1" ? 1 : 0;
        EXPECT_TRUE(
            QDir(dp).entryList({"~SW_*", "PRUEFUNG_IMP*"}, QDir::Files | QDir::Hidden).isEmpty())
            << QDir(dp).entryList(QDir::Files | QDir::Hidden).join(",").toStdString();
        if (WIFEXITED(status) || HasFailure())
            break;
    }
    std::printf("[ whole-file import ] kill points: %d, the new table stands after %d\n", n - 1,
                neu);
    EXPECT_GT(neu, 1); // a kill after the new table took its name, and the run itself
    EXPECT_TRUE(QFileInfo::exists(dp + "PRUEFUNG.DBF.BAK")) << "the user's copy of the old table";
}

// The new names of a whole-file import reach the disk before it says it is done: when the folder
// cannot be synced once the swap runs (its record's "done" stage and the folder's own sync both
// fail), the import says that the file was not read in, and the next open leaves the old table
// or the whole new one.
TEST_F(ImportsDbfReplace, AnImportWhoseNamesCannotReachTheDiskIsNotReportedDone)
{
    pyDbf(aus + "KOPIE.DBF", "fp", {{{"AVNR", "A1"}, {"NAME", "Eins"}}});
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
    tables::DATABASECLOSE(context);
    DbfImport m{context};
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    int failed = 0;
    xbase::setFaultHook([&](std::string_view step) {
        return swap_power_cut::folderSyncWhileSwapping(step, dp + "~SW_PRUEFUNG.DBF", failed);
    });
    ui->replies = {ui::Reply::Yes, ui::Reply::No};
    const bool done = DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, true, m.gewaehlt()},
                                     gruppen, [](QWidget*) {})
                          .beendet;
    xbase::setFaultHook({});
    EXPECT_GT(failed, 0);
    EXPECT_FALSE(done) << "the import reported success without its names on the disk";
    std::unique_ptr<tables::Db> t =
        context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
    ASSERT_TRUE(t && t->isOpen()) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(t->close());
    EXPECT_FALSE(xbase::swapPending((dp + "PRUEFUNG.DBF").toStdString()));
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 1);
    const QString avnr = recs[0].toObject()["AVNR"].toString();
    EXPECT_TRUE(avnr == "ALT" || avnr == "A1") << avnr.toStdString();
}

// The swap of a whole-file import cut by a power cut right after any of its steps (each rename,
// each write and sync of its swap record), the disk keeping the folder's names as of any point
// since their last sync and of every file not synced since its last write its new bytes or not:
// the next start finds the old table or the whole new one, each with its own notes, never one
// emptied or cut short, and no working file of the import's beside it.
TEST_F(ImportsDbfReplace, AnImportSwapCutByAPowerCutAfterAnyStepLeavesTheOldOrTheWholeNewTable)
{
    const auto records = notierteSaetze;
    makePruefung(records("ALT", 20));
    tables::DATABASECLOSE(context);
    // What the table holds: each record's AVNR with its note.
    const auto held = [&] {
        QStringList out;
        std::unique_ptr<tables::Db> t =
            context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        EXPECT_TRUE(t && t->isOpen()) << ui->log().join("\n").toStdString();
        for (uint32_t r = 1; t && t->isOpen() && r <= t->recordCount(); ++r) {
            QString note;
            EXPECT_TRUE(t->goTo(r) && t->memo("NOTIZ", note));
            out << t->str("AVNR").trimmed() + "=" + note;
        }
        return out;
    };
    const QStringList old = held();
    tables::DATABASECLOSE(context);
    const auto want = avnrMitNotiz;
    ASSERT_EQ(old, want(records("ALT", 20)));

    swap_power_cut::RecordedRun run;
    bool swapping = false;
    ASSERT_TRUE(run.record(
        root.str() + "/DATEN",
        [&](std::string_view step) {
            swapping = swapping || step == "import.swap";
            return swapping && (step == "import.rename" || step == "import.swapped" ||
                                step.starts_with("swap."));
        },
        [&] {
            Zieltausch tausch(context, nullptr, true, dp + "PRUEFUNG.DBF");
            if (!tausch.neuesZiel())
                return false;
            std::unique_ptr<tables::Db> t =
                context.engine().open(tausch.temporaer() + ".DBF", tables::Share::Exclusive);
            for (const Satz& r : records("NEU", 25))
                if (!t || !t->appendBlank() || !t->putStr("AVNR", r.at("AVNR")) ||
                    !t->putStr("NAME", r.at("NAME")) || !t->putStr("NOTIZ", r.at("NOTIZ")))
                    return false;
            return tausch.tauschen(std::move(t));
        }));
    int states = 0, fresh = 0;
    // Once the run has said it is done, a power cut keeps the new table.
    const std::string afterDone = "cut after step " + std::to_string(run.shots.size() - 1) + ",";
    swap_power_cut::forEachPowerCut(run, root.path() + "/DATEN", [&](const std::string& label) {
        SCOPED_TRACE(label);
        ++states;
        // The next start: the open follows the swap record, the leftovers of runs cut off
        // before it stood go.
        tables::removeCutOffLeftovers(dp);
        const QStringList now = held();
        tables::DATABASECLOSE(context);
        EXPECT_TRUE(now == old || now == want(records("NEU", 25))) << now.join(",").toStdString();
        if (label.starts_with(afterDone)) {
            EXPECT_EQ(now, want(records("NEU", 25)));
        }
        fresh += now == old ? 0 : 1;
        // The index file stands with the old table, and with the new one not at all (the
        // closing re-index builds it) or agreeing: never with keys of the records that went.
        EXPECT_EQ(QFileInfo::exists(dp + "INAVNR.CDX"), now == old);
        EXPECT_FALSE(QFileInfo::exists(dp + "INAVNR.CDX") &&
                     context.engine().indexDisagrees(dp + "PRUEFUNG.DBF", dp + "INAVNR.CDX"));
        EXPECT_TRUE(
            QDir(dp)
                .entryList({"~SW_*", "PRUEFUNG_IMP*", "*.CDX.BAK"}, QDir::Files | QDir::Hidden)
                .isEmpty())
            << QDir(dp).entryList(QDir::Files | QDir::Hidden).join(",").toStdString();
        return !HasFailure();
    });
    std::printf("[ whole-file import ] power-cut states: %d of %zu steps, the new table: %d\n",
                states, run.shots.size(), fresh);
    EXPECT_GT(fresh, 0);
}

// A whole-file import into a table that another xBase program shares (the independent engine's
// table under the candidate table's names, with three of its index files), killed at each step
// of its swap; then the other program, which knows no swap record, appends to the table where it
// finds one and its index files; then the next start opens it and builds the index files it
// finds missing. Nothing either wrote is lost or doubled, the old table or the new one with what
// the other program appended, and every index agrees with the table in both engines' checks.
TEST_F(ImportsDbfReplace, AnImportKilledAtAnyStepOfItsSwapThenAnotherProgramAppendsLosesNothing)
{
    using namespace peer_engine;
    if (!QFile::exists(QString::fromStdString(kPeerDir + "/hload")))
        GTEST_SKIP() << "no independent xBase engine at " << kPeerDir;
    constexpr int kOld = 30, kNew = 20, kPeer = 12;
    const std::string folder = root.str() + "/DATEN";
    const char* const indexNames[] = {"INNR", "INNAME", "INAVNR"};
    for (const Format& format : kPeerFormats) {
        SCOPED_TRACE(format.driver);
        context.STANDARDTREIBER = QString::fromLatin1(format.driver);
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(dp + f);
        // The other engine's table and index files under this program's names; the other
        // engine finds them by its own names, links to whatever stands under them.
        testsupport::TempDir made;
        ASSERT_TRUE(makePeerTable(made, format, false));
        std::vector<std::pair<std::string, std::string>> names{
            {"load.dbf", "PRUEFUNG.DBF"},
            {QString(format.memoExt).toLower().prepend("load").toStdString(),
             std::string("PRUEFUNG") + format.memoExt}};
        xbase::OpenOptions options;
        std::vector<std::string> indexes;
        for (size_t i = 0; i < std::size(indexNames); ++i) {
            const std::string name = std::string(indexNames[i]) + format.indexExt;
            names.emplace_back(QString(kIndexNames[i]).toLower().toStdString() +
                                   QString(format.indexExt).toLower().toStdString(),
                               name);
            indexes.push_back(folder + "/" + name);
            options.indexFiles.push_back(name);
        }
        for (const auto& [peerName, ownName] : names) {
            ASSERT_TRUE(QFile::copy(made.file(QString::fromStdString(peerName)),
                                    dp + QString::fromStdString(ownName)));
            ASSERT_EQ(::symlink(ownName.c_str(), (folder + "/" + peerName).c_str()), 0);
        }
        const std::string table = folder + "/PRUEFUNG.DBF";
        const auto openTable = [&](xbase::Table& t, xbase::ShareMode mode, xbase::Error& err) {
            return table_test::openWithIndexes(t, table, mode, indexes, err, options);
        };
        {
            xbase::Table t;
            xbase::Error err;
            ASSERT_TRUE(openTable(t, xbase::ShareMode::Exclusive, err)) << err.message;
            ASSERT_TRUE(appendOwnRecords(t, kOld, err)) << err.message;
            ASSERT_TRUE(t.close(&err)) << err.message;
        }
        const auto regularFiles = [&] {
            std::map<QString, QByteArray> out;
            for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden))
                if (!QFileInfo(dp + f).isSymLink())
                    out[f] = readAll(dp + f);
            return out;
        };
        const auto before = regularFiles();
        int n = 1, fresh = 0, refused = 0;
        for (;; ++n) {
            SCOPED_TRACE("killed at step " + std::to_string(n));
            ASSERT_LT(n, 40) << "the import never got through";
            const int rc = table_test::inChild([&] {
                Zieltausch tausch(context, nullptr, true, dp + "PRUEFUNG.DBF");
                const QString neu = tausch.temporaer() + ".DBF";
                if (!context.engine().create(neu,
                                             {{"W", 'C', 3, 0},
                                              {"I", 'N', 7, 0},
                                              {"NAME", 'C', 30, 0},
                                              {"NOTIZ", 'M', 10, 0}},
                                             false))
                    return 1;
                {
                    xbase::Table t;
                    xbase::Error err;
                    if (!t.open(neu.toStdString(), xbase::ShareMode::Exclusive, false, err) ||
                        !appendOwnRecords(t, kNew, err) || !t.close(&err))
                        return 1;
                }
                std::unique_ptr<tables::Db> t =
                    context.engine().open(neu, tables::Share::Exclusive);
                int steps = 0;
                bool swapping = false;
                xbase::setFaultHook([&](std::string_view at) {
                    swapping = swapping || at == "import.swap";
                    if (swapping &&
                        (at == "import.rename" || at == "import.swapped" ||
                         at.starts_with("swap.")) &&
                        ++steps == n)
                        ::raise(SIGKILL);
                    return false;
                });
                return t && tausch.tauschen(std::move(t)) ? 0 : 1;
            });
            ASSERT_TRUE(rc == 0 || rc == -1) << "the swap failed instead of being killed";
            // The other engine is refused only while the table or its index files are away.
            bool whole = true;
            for (const auto& [peerName, ownName] : names)
                whole = whole && QFileInfo::exists(dp + QString::fromStdString(ownName));
            std::string report;
            const int status = peerAppend(folder, format.driver, kPeer, report);
            ASSERT_NE(status, -1) << "the other engine hung";
            EXPECT_TRUE(status == 0 || !whole) << report;
            refused += status == 0 ? 0 : 1;
            {
                // The next start: the open follows the swap record, the index files it finds
                // missing are built, those left in the middle of a change rebuilt.
                xbase::Table t;
                xbase::Error err;
                ASSERT_TRUE(t.open(table, xbase::ShareMode::Exclusive, false, err, options))
                    << err.message;
                tables::removeCutOffLeftovers(dp);
                const char* keys[] = {"W+STR(I,7)", "UPPER(NAME)", "STR(I,7)"};
                for (size_t i = 0; i < indexes.size(); ++i)
                    if (!QFileInfo::exists(QString::fromStdString(indexes[i]))) {
                        xbase::IndexOptions o;
                        o.keyExpr = keys[i];
                        ASSERT_TRUE(t.createIndex(indexes[i],
                                                  format.indexExt == std::string(".CDX")
                                                      ? xbase::IndexFormat::CDX
                                                      : xbase::IndexFormat::NTX,
                                                  o, {}, err))
                            << err.message;
                    }
            }
            table_test::rebuildInterrupted(table, indexes);
            {
                xbase::Table t;
                xbase::Error err;
                ASSERT_TRUE(openTable(t, xbase::ShareMode::Shared, err)) << err.message;
                const auto got = keptRecords(t);
                const int peer = status == 0 ? kPeer : 0;
                EXPECT_TRUE(got == recordsWritten(kOld, peer) || got == recordsWritten(kNew, peer))
                    << "records lost or doubled";
                fresh += got == recordsWritten(kNew, peer) ? 1 : 0;
                EXPECT_TRUE(t.check(err)) << err.message;
            }
            EXPECT_EQ(peerCheck(folder, format.driver, report), 0) << report;
            EXPECT_TRUE(QDir(dp)
                            .entryList({"~SW_*", "PRUEFUNG_IMP*", "*.CDX.BAK", "*.NTX.BAK"},
                                       QDir::Files | QDir::Hidden)
                            .isEmpty())
                << QDir(dp).entryList(QDir::Files | QDir::Hidden).join(",").toStdString();
            for (const auto& [f, bytes] : regularFiles())
                QFile::remove(dp + f);
            for (const auto& [f, bytes] : before)
                writeAll(dp + f, bytes);
            if (rc == 0 || HasFailure())
                break;
        }
        std::printf("[ whole-file import, %s ] kill points: %d, the new table: %d, the other "
                    "engine refused: %d\n",
                    format.driver, n - 1, fresh, refused);
        if (HasFailure())
            break;
    }
}

// Another workstation opens the candidate table at every step of the engine from the swap of a
// run that replaces the table (the whole file, or the marked rows into the emptied table) to the
// end of its closing re-index's index files, under the table's name and under the new table's
// temporary name: every open is refused, also between the new table's last write and its hold
// under its temporary name, between that hold and the one under the table's name, and between
// the run's end of its hold and the re-index's own open; after the run the table holds the
// file's records with every index file agreeing, and another workstation opens it.
TEST_F(ImportsDbfReplace, ATableReplacedStaysHeldAloneFromItsSwapToItsBuiltIndexFiles)
{
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}}, {{"AVNR", "B2"}, {"NAME", "Zwei"}}});
    const QString tabelle = dp + "PRUEFUNG.DBF";
    const QString temporaer =
        tables::importTabelle(dp + "PRUEFUNG", QCoreApplication::applicationPid()) + ".DBF";
    QStringList indexe;
    for (const tables::IndexOrder& o : tables::indexOrders())
        if (o.table == "PRUEFUNG")
            indexe << dp + o.order + ".CDX";
    // The other workstation, a process of its own: 1 when it opened the table under either name.
    const auto andererPlatz = [&] {
        const pid_t pid = fork();
        if (pid == 0) {
            xbase::setFaultHook({}); // its own steps are not the run's
            // A workstation that finds the table being replaced waits for the run (as long as
            // for a lock); the run stands still here, so the look is made with the shortest wait.
            xbase::setUpdateLockWaitMs(1);
            for (const QString& name : {tabelle, temporaer})
                if (std::unique_ptr<tables::Db> db =
                        context.engine().open(name, tables::Share::Shared, true);
                    db && db->isOpen())
                    _exit(1);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    };
    struct Fall {
        const char* was;
        bool alle; // the whole file, else the marked rows (all of them) row by row
    };
    for (const Fall f :
         {Fall{"the whole file", true}, Fall{"the marked rows, row by row", false}}) {
        SCOPED_TRACE(f.was);
        makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
        DbfImport m{context};
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        // From the swap on, each step of the engine with the other workstation's open; the gap
        // ends once every index file of the table stands and the steps that build them are
        // over.
        bool imGange = false, vorbei = false;
        QStringList geoeffnet, schritte;
        xbase::setFaultHook([&](std::string_view at) {
            const QString schritt = QString::fromUtf8(at.data(), qsizetype(at.size()));
            imGange = imGange || schritt == "import.swap";
            vorbei = vorbei || (imGange && !schritt.startsWith("index.") &&
                                !schritt.startsWith("swap.sync") &&
                                std::all_of(indexe.begin(), indexe.end(),
                                            [](const QString& i) { return QFileInfo::exists(i); }));
            if (imGange && !vorbei) {
                schritte << schritt;
                if (andererPlatz() != 0)
                    geoeffnet << schritt;
            }
            return false;
        });
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        const DbfLaufErgebnis r =
            DBFIMPORT_LAUF(context, nullptr, {m.datei, true, f.alle, true, m.gewaehlt()}, gruppen,
                           [](QWidget*) {});
        xbase::setFaultHook({});
        EXPECT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
        EXPECT_TRUE(vorbei) << schritte.join(", ").toStdString();
        EXPECT_TRUE(geoeffnet.isEmpty()) << "opened at: " << geoeffnet.join(", ").toStdString();
        QStringList gelesen;
        for (const QJsonValue& v : dbfread(tabelle))
            gelesen << v.toObject()["AVNR"].toString();
        EXPECT_EQ(gelesen, (QStringList{"A1", "B2"}));
        EXPECT_EQ(context.engine().indexesDisagreeing(tabelle, indexe), QStringList());
        EXPECT_EQ(andererPlatz(), 1);
        tables::DATABASECLOSE(context);
    }
}

// The closing re-index of a run that replaced the table fails at a step of its own (the index
// files' writes, the pack's write, an index file's sync): the run says that it is not finished,
// the table keeps the file's records and is given free at the run's end as before, and the next
// re-index builds its index files so that they agree.
TEST_F(ImportsDbfReplace, AFailedReindexAfterTheSwapLeavesTheRecordsForTheNextReindex)
{
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}}, {{"AVNR", "B2"}, {"NAME", "Zwei"}}});
    const QString tabelle = dp + "PRUEFUNG.DBF";
    QStringList indexe;
    for (const tables::IndexOrder& o : tables::indexOrders())
        if (o.table == "PRUEFUNG")
            indexe << dp + o.order + ".CDX";
    const std::string innr = ("index.sync:" + dp + "INNR.CDX").toStdString();
    for (const std::string_view schritt :
         {std::string_view("index.write"), std::string_view("pack.write"),
          std::string_view(innr)}) {
        SCOPED_TRACE(std::string(schritt));
        makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
        DbfImport m{context};
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        bool getauscht = false;
        int fehler = 0;
        xbase::setFaultHook([&](std::string_view at) {
            getauscht = getauscht || at == "import.swapped";
            const bool jetzt = getauscht && at == schritt;
            fehler += jetzt;
            return jetzt;
        });
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        const DbfLaufErgebnis r = DBFIMPORT_LAUF(
            context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen, [](QWidget*) {});
        xbase::setFaultHook({});
        EXPECT_GT(fehler, 0);
        EXPECT_FALSE(r.beendet);
        EXPECT_TRUE(ui->shown("Fehler", "Die Indexdateien konnten nach dem Import nicht neu "
                                        "erstellt werden."))
            << ui->log().join("\n").toStdString();
        QStringList gelesen;
        for (const QJsonValue& v : dbfread(tabelle))
            gelesen << v.toObject()["AVNR"].toString();
        EXPECT_EQ(gelesen, (QStringList{"A1", "B2"}));
        {
            std::unique_ptr<tables::Db> frei =
                context.engine().open(tabelle, tables::Share::Exclusive);
            EXPECT_TRUE(frei && frei->isOpen()) << "the table is still held";
        }
        ui->replies = {ui::Reply::No};
        EXPECT_TRUE(tables::REINDEX(context, nullptr, false, "PRUEFUNG", {}, false))
            << ui->log().join("\n").toStdString();
        EXPECT_EQ(context.engine().indexesDisagreeing(tabelle, indexe), QStringList());
        tables::DATABASECLOSE(context);
    }
}
