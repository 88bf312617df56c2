// EDIT_PERSNR_WND: the records of one person (the chain of one record of PRUEFUNG) in a list;
// one chosen core becomes the common personal number, and one time index the common time
// index, numbered in list order. An owner that implements HasFolgesatz also gets the record
// number of a double-clicked row back and the dialog closes.
#pragma once

#include "examdesk/tools/Personalnummer.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace edk
{
class RunContext;
}

namespace Ui
{
class EDIT_PERSNR_WND;
}

namespace edk::tools
{

// The hand-back of a double-clicked row to the owner (the record number of its "SatzNr.").
class HasFolgesatz
{
  public:
    virtual ~HasFolgesatz() = default;
    virtual void FOLGESATZ(uint32_t recordNumber) = 0;
};

class EDIT_PERSNR_WND : public QDialog
{
    Q_OBJECT
  public:
    EDIT_PERSNR_WND(RunContext& context, QWidget* owner);
    ~EDIT_PERSNR_WND() override;

    bool SETUP(uint32_t recordNumber);
    void PSHOK();
    void PSHCANCEL();
    void NUMMERWECHSEL();
    void CREATELISTVIEW();
    void FILLLISTVIEW(const QList<QStringList>& rows);
    // The list events, also reached by the mouse on the list.
    void LISTVIEWMOUSEBUTTONDOWN();
    void LISTVIEWMOUSEBUTTONDOUBLECLICK();
    void EDITCHANGE();

    const PersnrModell& modell() const { return model_; }
    template <typename T> T* control(const QString& name) const { return findChild<T*>(name); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override; // Esc and the close box

  private:
    RunContext& context_;
    std::unique_ptr<Ui::EDIT_PERSNR_WND> ui_;
    PersnrModell model_;
    std::optional<QStringList> gewaehlt_; // _oLVItem: the row of the last click
};

} // namespace edk::tools
