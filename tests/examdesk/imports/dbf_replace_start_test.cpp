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
#include "support/held_run.h"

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
// on.
class ImportProcess : public testsupport::HeldRun
{
  public:
    ImportProcess(edk::RunContext& context, GruppenDienste& gruppen, ui::ScriptedUi& ui,
                  const QString& datei, int stopAt)
        : HeldRun([steps = ImportSteps()](std::string_view at) mutable { return steps.counts(at); },
                  stopAt,
                  [&context, &gruppen, &ui, datei](const std::function<void()>& hold) {
                      DbfImport m{context};
                      m.dateiWahl(nullptr, datei);
                      m.rb1();
                      hold();
                      ui.replies = {ui::Reply::Yes, ui::Reply::No};
                      const DbfLaufErgebnis r = DBFIMPORT_LAUF(
                          context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen,
                          [](QWidget*) {});
                      if (!r.beendet)
                          std::fprintf(stderr, "import: %s\n",
                                       ui.log().join("\n").toUtf8().constData());
                      return r.beendet;
                  })
    {
    }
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
