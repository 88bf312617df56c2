// IMPORT_WND: the preview of the CSV candidate import. The import run hands it the converted
// rows before it writes anything; the window shows them, runs the pre-check once about a second
// after it opened, lets the user sort, select and check, and hands the selected rows back to its
// owner through the owner's CSVDATEN (result 1) or nothing (result 2, cancel or Esc).
//
// The rules live in ImportVorschau (Import_Vorschau.h); this class mirrors them onto the form
// "Import_wnd".
#pragma once

#include "common/foundation/CancelToken.h"
#include "examdesk/imports/Import_Vorschau.h"

#include <QDialog>
#include <memory>

class QTimer;

namespace edk
{
class RunContext;
}
namespace Ui
{
class Import_wnd;
}

namespace edk::imports
{

// What the owner of the preview must offer: it receives the selected rows, in list order.
class CsvDatenEmpfaenger
{
  public:
    virtual ~CsvDatenEmpfaenger() = default;
    virtual void CSVDATEN(const CsvZeilen& zeilen) = 0;
};

class IMPORT_WND : public QDialog
{
    Q_OBJECT
  public:
    // Result codes.
    enum { Ausfuehren = 1, Abbrechen = 2 };

    // `pruefVerzoegerung`: the delay of the pre-check after opening, in ms. `abbruch`: the cancel
    // request of the run that shows the preview (may be null); the preview takes it back when it
    // opens and when it is cancelled.
    IMPORT_WND(RunContext& context, QWidget* owner, int pruefVerzoegerung = kPruefVerzoegerungMs,
               CancelToken* abbruch = nullptr);
    ~IMPORT_WND() override;

    // Shows the "Hinweis" box, takes the columns (field names), the caller's rows (reordered in
    // place by sorting), the part text, the check of the table the rows go into and the file
    // line of each row (named in the findings), fills the list and starts the one-shot timer of
    // the pre-check. Returns true.
    bool SETUP(const QStringList& spalten, CsvZeilen& zeilen, const QString& teil,
               const tables::Importwerte& tabelle, std::vector<int> dateiZeilen = {});

    void PSHOK();
    void PSHCANCEL();
    void PSHSELEKT();
    // The timer's tick: stops the timer and runs the pre-check.
    void timerTick();
    // The pre-check run by the tick or by a sort; true when it found nothing.
    bool PRUEFDATEN();

    const ImportVorschau& modell() const { return m_; }
    Ui::Import_wnd& form() { return *ui_; }
    QTimer& timer() { return *timer_; }

  protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
    void reject() override; // Esc and the close box

  private:
    void FILLLISTVIEW();
    void LISTVIEWCOLUMNCLICK(int spalte);
    void LISTVIEWMOUSEBUTTONDOWN();
    void anzeigen();
    std::vector<bool> auswahl() const;

    RunContext& context_;
    const int pruefVerzoegerung_;
    CancelToken* abbruch_;
    std::unique_ptr<Ui::Import_wnd> ui_;
    QTimer* timer_ = nullptr;
    ImportVorschau m_;
};

// Opens the preview modally with `owner` as owner (which should offer CSVDATEN) and returns its
// result: 1 after "Aus&führen" (the rows have been handed to the owner), 2 after cancelling.
// The CSV import run calls this between converting the lines and writing them. After
// "Aus&führen", `zurueckgehalten` (when given) receives the finding lines of the rows the
// pre-check held back, for the run's protocol, and `liste` (when given) the same rows for the
// run's closing box.
int CSVVORSCHAU(RunContext& context, QWidget* owner, const QStringList& spalten, CsvZeilen& zeilen,
                const QString& teil, const tables::Importwerte& tabelle,
                int pruefVerzoegerung = kPruefVerzoegerungMs, CancelToken* abbruch = nullptr,
                QString* zurueckgehalten = nullptr, Zurueckgehaltene* liste = nullptr,
                std::vector<int> dateiZeilen = {});

} // namespace edk::imports
