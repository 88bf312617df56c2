// MEMO_WND "Notiz-Fenster": the free note and the link to one outside file of a candidate
// record. After each save the owner's MACHROT learns whether the record has a note or a link.
// A linked file opens only through the opener handed in (the main window's CALLEXPLORER unless
// a caller hands in another), and a program or a file of another type than the dialog offers
// only after a question that names it.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/foundation/UnsavedInput.h"
#include "common/tables/Satzstand.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui
{
class MEMO_WND;
}

namespace edk::candidates
{

// True when a linked file is a program or of another type than "JPG/GIF/BMP/DOC/XLS/PDF".
bool linkFragen(const QString& path);

class MEMO_WND : public QDialog
{
    Q_OBJECT
  public:
    MEMO_WND(RunContext& context, QWidget* owner, OpenFile openFile = {});
    ~MEMO_WND() override;

    bool SETUP(uint32_t recordNumber);
    // True when the note and the link were stored.
    bool PSHSAVE();
    void PSHUNDO();
    void PSHWAHL();
    void PSHOK();
    void PSHCANCEL();

    uint32_t recordNumber() const { return nRecno_; }
    bool changed() const { return eingabe_.pending(); }
    template <typename T> T* control(const QString& name) const { return findChild<T*>(name); }

  protected:
    void reject() override;

  private:
    RunContext& context_;
    OpenFile openFile_;
    std::unique_ptr<Ui::MEMO_WND> ui_;
    uint32_t nRecno_ = 0;
    QString cMemo_;
    UnsavedInput eingabe_; // the note differs from the one stored
    // The record as loaded (its identity, note and link): compared under the lock before the
    // save writes, so that a note another workstation saved meanwhile is not overwritten.
    tables::Satzstand geladen_;
};

} // namespace edk::candidates
