// ESCPARA_WND, "ESCAPE-Parameter": edits the chamber software's piece codes, one per examination
// area, five for Teil 1 (setting Escape1, each code followed by ";") and eight for Teil 2
// (Escape2, joined by ";"). Only "Speichern" writes them; no default is ever stored by itself.
// After a save the owner reads them back through HOLEESCPARA when it offers it. Codes typed or
// put in by "Standard" and not saved are never dropped without a question: "Abbrechen", Esc and
// the close box ask first.
#pragma once

#include "common/foundation/UnsavedInput.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QLineEdit;

namespace edk
{
class RunContext;
}

namespace Ui
{
class ESCPARA_WND;
}

namespace edk::escape
{

// The stored forms of the codes and their defaults.
QString escape1Text(const QStringList& codes); // "111;112;113;114;115;"
QString escape2Text(const QStringList& codes); // "111;112;211;212;221;222;231;232"
const QStringList& escape1Vorgabe();
const QStringList& escape2Vorgabe();

// What the owner of the window offers: reading the stored codes back.
class EscParaBesitzer
{
  public:
    virtual ~EscParaBesitzer() = default;
    virtual void HOLEESCPARA() = 0;
};

class ESCPARA_WND : public QDialog
{
    Q_OBJECT
  public:
    ESCPARA_WND(RunContext& context, QWidget* owner);
    ~ESCPARA_WND() override;

    // The codes as split from Escape1 and Escape2; an empty list leaves its fields empty.
    bool SETUP(const QStringList& teil1, const QStringList& teil2);
    void PSHSTANDARD();
    void PSHSAVE();
    void PSHCANCEL();

    Ui::ESCPARA_WND& form() const { return *ui_; }
    // The thirteen edits in stored order.
    const std::vector<QLineEdit*>& felder() const { return felder_; }
    bool eingabeOffen() const { return eingabe_.pending(); }

    void reject() override; // Esc and the close box

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void EDITCHANGE();

    RunContext& context_;
    std::unique_ptr<Ui::ESCPARA_WND> ui_;
    std::vector<QLineEdit*> felder_;
    UnsavedInput eingabe_;
};

} // namespace edk::escape
