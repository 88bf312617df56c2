// The CSV import run's tests: a window that takes the rows the preview keeps, and the fixture
// that runs the import over a CSV file into the fixture's data path.
#pragma once

#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "csv_fixture.h"
#include "examdesk/imports/Csvimport.h"
#include "examdesk/imports/Csvimport_Lauf.h"
#include "examdesk/imports/Window_IMPORT.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/support/candidate_services_fake.h"
#include "examdesk/support/stoer_engine.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/io_count.h"

#include <QDirIterator>
#include <QHeaderView>
#include <QTreeWidget>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_context.h"
#include "ui_Import_wnd.h"

namespace csvlauftest
{

using namespace edk::imports;
using namespace importstest;

class Empfaenger : public QWidget, public CsvDatenEmpfaenger
{
  public:
    CsvZeilen daten;
    void CSVDATEN(const CsvZeilen& z) override { daten = z; }
};

class ImportsCsvLauf : public ImportsTest
{
  protected:
    CsvImport m{context};
    Empfaenger fenster;

    void SetUp() override
    {
        ImportsTest::SetUp();
        m.pruefVerzoegerung = 0;
        context.settings().WichtungT1 = 30;
        zeitraumOrdner(dp);
    }
    void TearDown() override
    {
        context.setEngine(nullptr);
        ImportsTest::TearDown();
    }

    // Reads `rows` under `kopf` and links every column whose name is a field name.
    void lesen(const QStringList& kopf, const std::vector<QStringList>& rows,
               const QString& name = QStringLiteral("Liste_T1.csv"))
    {
        std::vector<QStringList> alle{kopf};
        alle.insert(alle.end(), rows.begin(), rows.end());
        pyCsv(aus + name, alle);
        m.setup();
        ASSERT_TRUE(m.dateiLesen(nullptr, aus + name));
        if (m.zeitraeume.teil1Offen()) {
            // Teil 2 leaves the Teil-1 period to the user, who chooses 2022 WINTER.
            m.zeitraeume.jahr1 = 2022;
            m.zeitraeume.winter1 = true;
        }
        ui->replies.push_back(ui::Reply::Yes);
        m.PSHFELDER(nullptr);
        ui->boxes.clear();
    }

    // The preview keeps the rows at these list positions (0-based), after sorting by the
    // column `sortiere` (0: no sort); an empty `behalte` cancels.
    void vorschau(std::vector<int> behalte, int sortiere = 0, bool abbrechen = false)
    {
        dynamic_cast<ui::ScriptedUi&>(context.ui()).dialogHandlers.push_back([=](QDialog& d) {
            auto& w = static_cast<IMPORT_WND&>(d);
            w.timerTick();
            if (abbrechen) {
                w.PSHCANCEL();
                return w.result();
            }
            QTreeWidget* lv = w.form().LISTVIEW1;
            if (sortiere)
                emit lv->header()->sectionClicked(sortiere - 1);
            lv->clearSelection();
            for (int i : behalte)
                lv->topLevelItem(i)->setSelected(true);
            w.PSHOK();
            return w.result();
        });
    }

    CsvLaufErgebnis lauf()
    {
        return CSVIMPORT_LAUF(context, &fenster, m, fenster.daten, {}, dienste);
    }
    // The repeat dialog handed to the run (none unless a test sets one).
    edk::candidates::Services* dienste = nullptr;

    QStringList protokoll() const { return edk::fromAnsi(readAll(m.cdatei)).split("\r\n"); }
    QStringList protokolle() const { return QDir(temp).entryList({"Prot_CSV_IMP_*"}, QDir::Files); }
};

} // namespace csvlauftest
