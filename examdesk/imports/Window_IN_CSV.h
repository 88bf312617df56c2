// CSVIN_WND "CSV-Datei einlesen": choose a ";"-separated candidate file, link its columns to the
// fields of PRUEFUNG (by hand, automatically or by a mapping file), set Teil, periods and exam
// numbers, and run the import (Csvimport_Lauf.h) through the preview. The rules live in
// CsvImport (Csvimport.h); this class mirrors them onto the form "CSVIn_wnd".
#pragma once

#include "examdesk/imports/Csvimport.h"
#include "examdesk/imports/Window_IMPORT.h"

#include "common/foundation/dialogs/RunWindow.h"

#include <QDialog>
#include <memory>

class QTreeWidgetItem;

namespace edk::candidates
{
class Services;
}

namespace Ui
{
class CSVIn_wnd;
}

namespace edk::imports
{

struct Importfelder;

// `dienste` opens the repeat-examination dialog for the repeaters of a run (none: they are
// skipped); it outlives the window.
class CSVIN_WND : public RunWindow, public CsvDatenEmpfaenger
{
    Q_OBJECT
  public:
    explicit CSVIN_WND(RunContext& context, QWidget* owner,
                       candidates::Services* dienste = nullptr);
    ~CSVIN_WND() override;

    bool SETUP();
    void PSHDATEI();
    void PSHOPENDATEI();
    void PSHFELDER();
    void PSHDELETE();
    void PSHOPENSTRUC(const QString& vorschlag = {});
    void PSHSAVESTRUC();
    void PSHPROT();
    void PSHOK();
    void PSHCANCEL() override;
    void CONTROLSET(bool an);
    // The preview hands back the rows it kept.
    void CSVDATEN(const CsvZeilen& zeilen) override { adatendb_ = zeilen; }

    const CsvImport& modell() const { return m_; }
    CsvImport& modell() { return m_; }
    const CsvZeilen& datenDb() const { return adatendb_; }
    Ui::CSVIn_wnd& form() { return *ui_; }

  protected:
    bool eventFilter(QObject* obj, QEvent* e) override; // double-clicks on the two lists

  private:
    void doppelklick(bool links);
    // One step of the user: what the controls show goes into the model first (so a step never
    // puts back what the user changed there), then `f`, then the model is shown.
    template <class F> void schritt(F&& f)
    {
        formNachModell();
        f();
        anzeigen();
    }
    void anzeigen();
    void formNachModell();
    Importfelder felder() const; // boxes and edits the user may have changed

    std::unique_ptr<Ui::CSVIn_wnd> ui_;
    candidates::Services* dienste_;
    CsvImport m_;
    CsvZeilen adatendb_;
};

// The menu command 28775 (and the interface chooser's road): checks the right, opens the window
// with `owner` as owner.
void CSVIMPORT(RunContext& context, QWidget* owner, candidates::Services& dienste);

} // namespace edk::imports
