// PFAD_WND: the dialog "Systemeinstellungen". The upper block stores each change at once (folders,
// programs, first periods, switches, digit counts of examination numbers); the lower block (user
// data path, trade area, print page values) is stored by "&Speichern". A change of the data
// path can copy the old data into the new folder first; the switch itself, with the checks of the
// new path, lives in Systemeinstellungen.h. While "&Speichern" is ready (the lower block holds
// changes not stored), "Abbrechen", Esc and the close box ask before the changes are dropped.
#pragma once

#include "common/foundation/UnsavedInput.h"

#include <QDialog>
#include <memory>

namespace edk
{
class RunContext;
}

namespace Ui
{
class Pfad_wnd;
}

namespace edk::admin
{

class PFAD_WND : public QDialog
{
    Q_OBJECT
  public:
    PFAD_WND(RunContext& context, QWidget* owner);
    ~PFAD_WND() override;

    bool SETUP();
    // lower block
    void PSHSAVE();
    void PSHPFAD1();
    void PSHRESETSERVER();
    void PSHVORGABE();
    QString FOLDER(const QString& start);
    void LISTBOXSELECT(int index);
    // upper block
    void ordnerWahl(int nummer);   // PSHPFAD3, PSHPFAD2, PSHPFAD5
    void programmWahl(int nummer); // PSHPFAD4, PSHPFAD6
    void jahrGewaehlt(int teil);   // DTP4 (1), DTP5 (2)
    void saisonGeklickt(int teil); // CHK4 (1), CHK5 (2)
    void schalter(int nummer);     // CHK1, CHK2, CHK7, CHK8, CHK9, CHK10, CHK11
    void stellenzahlGeaendert(int teil);
    void explorer(int nummer); // 124 setup, 126 user, 103 import/export, 106 temp
    void PSHCANCEL();

    Ui::Pfad_wnd& form() const { return *ui_; }

  protected:
    void reject() override;

  private:
    void zeigeZeitraum(int teil, const QString& zeitraum);
    void visualControl(bool an);
    RunContext& context_;
    std::unique_ptr<Ui::Pfad_wnd> ui_;
    bool lTurn_ = false;
    QString oldDatenPath_;
    UnsavedInput eingabe_;
};

// The menu command "PFAD_IN" (F4): checks the administrator right and opens the dialog.
void PFAD_IN(RunContext& context, QWidget* owner, const QString& rights);

} // namespace edk::admin
