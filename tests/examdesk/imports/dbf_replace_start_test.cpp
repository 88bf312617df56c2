// A start (the table check) of one workstation while another workstation's whole-file DBF import
// holds the candidate table: the real run, in a process of its own, stopped at each of its
// steps from the hold of the target through the fill of its new table, the swap and the closing
// re-index. The start waits for the run or says that the table is used or replaced by another
// workstation; it never calls the table damaged or missing, never advises to restore it from a
// backup or to remove it, and never puts a copy back. Once the run is over the table holds the
// file's records.
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "csv_fixture.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"

#include <QJsonObject>

#include <string_view>

#include <sys/wait.h>
#include <unistd.h>

using namespace edk::imports;
using namespace importstest;

namespace
{

// The steps of the import at which its process is stopped: the first record of the fill, each
// step of its own and of its swap record, and the first steps of the closing re-index.
class ImportSteps
{
  public:
    bool counts(std::string_view at)
    {
        if (at.starts_with("swap.wait") || at.starts_with("swap.lock"))
            return false;
        if (at.starts_with("import."))
            swapped_ = swapped_ || at == "import.swapped";
        if (!filled_ && (at == "append.record" || at == "batch.records"))
            return filled_ = true;
        if (swapped_ && at.starts_with("index.") && indexSteps_ < 2)
            return ++indexSteps_, true;
        return at.starts_with("import.") || (!swapped_ && at.starts_with("swap."));
    }

  private:
    bool filled_ = false, swapped_ = false;
    int indexSteps_ = 0;
};

// The other workstation's import, stopped at its `stopAt`-th step until the parent lets it go
// on. It says 'P' when it stopped, then 'E' (the run ended) or 'F' (it failed).
class ImportProcess
{
  public:
    ImportProcess(edk::RunContext& context, GruppenDienste& gruppen, ui::ScriptedUi& ui,
                  const QString& datei, int stopAt)
    {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            DbfImport m{context};
            m.dateiWahl(nullptr, datei);
            m.rb1();
            ImportSteps steps;
            int seen = 0;
            xbase::setFaultHook([&](std::string_view at) {
                if (steps.counts(at) && ++seen == stopAt) {
                    // 'P', then the step's name behind its length.
                    const std::string name(at.substr(0, 255));
                    const std::string said = "P" + std::string(1, char(name.size())) + name;
                    (void)!::write(up[1], said.data(), said.size());
                    char c = 0;
                    (void)!::read(down[0], &c, 1);
                }
                return false;
            });
            ui.replies = {ui::Reply::Yes, ui::Reply::No};
            const DbfLaufErgebnis r =
                DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen,
                               [](QWidget*) {});
            if (!r.beendet)
                std::fprintf(stderr, "import: %s\n", ui.log().join("\n").toUtf8().constData());
            char c = r.beendet ? 'E' : 'F';
            (void)!::write(up[1], &c, 1);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        from_ = up[0];
        to_ = down[1];
        char c = 0;
        if (::read(from_, &c, 1) == 1)
            state_ = c;
        unsigned char n = 0;
        if (state_ == 'P' && ::read(from_, &n, 1) == 1) {
            step_.resize(n);
            for (size_t got = 0; got < n;) {
                const ssize_t r = ::read(from_, step_.data() + got, n - got);
                if (r <= 0)
                    break;
                got += size_t(r);
            }
        }
    }
    // The step the run stopped at.
    const std::string& step() const { return step_; }
    ~ImportProcess() { finish(); }
    bool stopped() const { return state_ == 'P'; }
    bool endedWell() const { return state_ == 'E'; }
    // Lets the run go on and waits for its end; true when it ended well.
    bool finish()
    {
        if (pid_ <= 0)
            return state_ == 'E';
        if (state_ == 'P') {
            char c = 'C';
            (void)!::write(to_, &c, 1);
            c = 0;
            state_ = ::read(from_, &c, 1) == 1 ? c : 'F';
        }
        ::close(from_);
        ::close(to_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return state_ == 'E';
    }

  private:
    pid_t pid_ = -1;
    int from_ = -1, to_ = -1;
    char state_ = 0;
    std::string step_;
};

class ImportsDbfReplaceStart : public ImportsTest
{
  protected:
    void TearDown() override
    {
        xbase::setFaultHook({});
        xbase::setUpdateLockWaitMs(0);
        ImportsTest::TearDown();
    }
};

} // namespace

// The start at each step of the import, its wait either seeing the run end or giving up.
TEST_F(ImportsDbfReplaceStart, AStartDuringAnotherWorkstationsWholeFileImportWaitsOrSaysSo)
{
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}}, {{"AVNR", "B2"}, {"NAME", "Zwei"}}});
    int stopAt = 1;
    for (;; ++stopAt) {
        ASSERT_LT(stopAt, 60) << "the import never got through";
        bool reached = false;
        for (const bool waitEnds : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(stopAt) +
                         (waitEnds ? ", the run ends in the start's wait" : ", the wait gives up"));
            makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
            QFile::remove(dp + "PRUEFUNG.DBF.BAK");
            QFile::remove(dp + "PRUEFUNG.FPT.BAK");
            tables::DATABASECLOSE(context);
            ui->boxes.clear();
            ui->replies.clear();
            xbase::setUpdateLockWaitMs(1);
            ImportProcess other(context, gruppen, ui.get(), aus + "KOPIE.DBF", stopAt);
            if (!other.stopped()) {
                EXPECT_TRUE(other.endedWell());
                break;
            }
            reached = true;
            const std::string step = other.step();
            SCOPED_TRACE("the import stopped at " + step);
            xbase::setFaultHook([&](std::string_view at) {
                if (!at.starts_with("swap.wait") && !at.starts_with("lock.wait"))
                    return false;
                if (!waitEnds)
                    return true;
                other.finish();
                return false;
            });
            const bool started = tables::DAT_PRUEF(context, nullptr, {"PRUEFUNG"}, false);
            xbase::setFaultHook({});
            tables::DATABASECLOSE(context);
            const QStringList said = ui->log();
            EXPECT_TRUE(other.finish())
                << "the import failed; the start said " << said.join("\n").toStdString();
            for (const QString& l : said)
                for (const char* never :
                     {"Datensicherung", "zu löschen", "neu angelegt", "wiederhergestellt",
                      "nicht vorhanden", "ist beschädigt", "nicht gefunden"})
                    EXPECT_FALSE(l.contains(QString::fromUtf8(never))) << l.toStdString();
            // A start that could not go on says that another workstation has the table; while
            // the import fills its new table or holds it complete, that it replaces it.
            const QString all = said.join("\n");
            if (!started) {
                EXPECT_TRUE(all.contains("anderen Arbeitsplatz")) << all.toStdString();
            }
            if (!started && (step == "append.record" || step == "import.swap")) {
                EXPECT_TRUE(all.contains("durch einen Import ersetzt")) << all.toStdString();
            }
            QStringList gelesen;
            for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
                gelesen << v.toObject()["AVNR"].toString();
            EXPECT_EQ(gelesen, (QStringList{"A1", "B2"}));
            if (HasFailure())
                return;
        }
        if (!reached)
            break;
    }
    EXPECT_GT(stopAt, 5) << "the import stopped at too few steps";
}
