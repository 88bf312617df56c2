// PRZU_WND "Prüfling Zusatzdaten": the data of a candidate that the record form does not show
// (salutation, training dates, firm, Innung, admission code, WiSo exemption) and, read-only, the
// identifiers of the import interfaces; "Daten-Info" lists every field of the record.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/foundation/UnsavedInput.h"
#include "common/tables/Satzstand.h"

#include <QDialog>
#include <QString>
#include <array>
#include <memory>

namespace Ui
{
class PRZU_WND;
}

namespace edk::candidates
{

class ToolWindows;

// The text of an ODAV admission code ("1".."5"), empty for any other.
QString ODAV_ZULASSUNG(const QString& code);
// PERSNR split at its last "_": {personnel number, exam number}, both empty without "_".
std::array<QString, 2> persnrTeile(const QString& persnr);
// The notice about missing training dates and Innung (empty when nothing is missing).
QString ausbildungsHinweis(bool beginnLeer, bool endeLeer, bool innungLeer);
// The WiSo field after a save: unchanged while the box agrees with the stored mark ("F" first),
// "F" + 69 blanks when ticked, empty when unticked.
QString wisoFeld(const QString& stored, bool ticked);

class PRZU_WND : public QDialog
{
    Q_OBJECT
  public:
    // tools: the personnel-number window behind "Ändern" (null keeps the button disabled).
    PRZU_WND(RunContext& context, ToolWindows* tools, QWidget* owner);
    ~PRZU_WND() override;

    bool SETUP(uint32_t recordNumber);
    // True when the record was written.
    bool PSHSAVE();
    void PSHCANCEL();
    void PSHINFO();
    void PSHEDIT();

    template <typename T> T* control(const QString& name) const { return findChild<T*>(name); }

  protected:
    void reject() override;

  private:
    // An edit outside the load: marks `flag` (null: the texts and the WiSo box).
    void changed(bool* flag = nullptr);
    RunContext& context_;
    ToolWindows* tools_;
    std::unique_ptr<Ui::PRZU_WND> ui_;
    uint32_t nRecno_ = 0;
    // What was changed since the load: the texts and the WiSo box, each training date.
    bool lChange_ = false, lDate1_ = false, lDate2_ = false, loading_ = false;
    UnsavedInput eingabe_; // any of them: unsaved input
    // The record as loaded (its identity and the fields the window writes): compared under the
    // lock before the save writes, so that data another workstation saved meanwhile are not
    // overwritten. The WiSo mark is written into the points as they stand under the lock.
    tables::Satzstand geladen_;
};

} // namespace edk::candidates
