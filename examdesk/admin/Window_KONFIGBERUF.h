// KONFBERUF_WND: the dialog "Berufe-Konfiguration" for one record of the trade-area table. It
// edits the name, the short name (which names the area's folders) and the long text, appends a
// new area (at most nine: a candidate stores the code in one character) and removes an area when
// nothing uses it or a later code. Folders follow every change (Berufe_Pflege.h); afterwards the
// trade-area lists are rebuilt and the owning group configuration window reloads itself.
#pragma once

#include "common/foundation/UnsavedInput.h"

#include <QDialog>
#include <memory>

namespace edk
{
class RunContext;
}
namespace edk::groups
{
class Services;
}

namespace Ui
{
class KonfBeruf_wnd;
}

namespace edk::admin
{

class KONFBERUF_WND : public QDialog
{
    Q_OBJECT
  public:
    // `groups` (may be null) sets the owning group configuration up again after a change.
    KONFBERUF_WND(RunContext& context, groups::Services* groups, QWidget* owner);
    ~KONFBERUF_WND() override;

    bool SETUP(const QString& beruf);
    void UPDATE();
    void EDITCHANGE(int feld);
    void PSHNEU();
    void PSHSAVE();
    void PSHDEL();
    void PSHCANCEL();

    bool neuerSatz() const { return lNeuRec_; }
    bool aenderung() const { return eingabe_.pending(); }
    Ui::KonfBeruf_wnd& form() const { return *ui_; }

  protected:
    void reject() override;

  private:
    void knoepfe(bool neu, bool speichern, bool loeschen);
    void besitzerNeuLaden(const QString* neuerCode = nullptr);
    QStringList andereKurz(int ausser) const;

    RunContext& context_;
    groups::Services* groups_;
    std::unique_ptr<Ui::KonfBeruf_wnd> ui_;
    int nBeruf_ = 0;
    QString geladen_[4];
    // The widths of the table fields the first three line edits write.
    int breite_[3] = {};
    // Why the text of field `feld` (0 to 2) cannot be saved: longer than its table field.
    QString zuLang(int feld) const;
    bool lNeuRec_ = false;
    UnsavedInput eingabe_; // the fields differ from the record shown (or, new, are filled)
};

// The window behind the group configuration's "Edit" button.
void berufeKonfigurieren(RunContext& context, groups::Services& groups, QWidget* owner,
                         const QString& code);

} // namespace edk::admin
