// VORL_WND, the window "Auswahl / Verwaltung der Winword-Druckvorlagen": a modal dialog over the
// template table VORLAGEN. It shows the state of VorlagenModell and forwards every click, text
// change and focus change to it.
#pragma once

#include "certdesk/Vorlagen_Modell.h"

#include <QDialog>
#include <memory>

namespace Ui
{
class Vorl_wnd;
}

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

class VORL_WND : public QDialog
{
    Q_OBJECT
  public:
    // `datenpfad` with trailing '/', `berufe` the trade-area names (entry n-1 for code n).
    // `context` (not owned) must outlive the window.
    VORL_WND(edk::RunContext& context, QWidget* owner, const QString& datenpfad,
             const QStringList& berufe);
    ~VORL_WND() override;

    // Loads the list for the trade area `beruf`; `docx` (the opener's "Winword .DOCX")
    // preselects the "*.DOTX" filter of "Wahl". Always true.
    bool SETUP(const QString& beruf, bool docx = true);

    VorlagenModell& modell() { return m_; }
    Ui::Vorl_wnd& form() { return *ui_; }

  protected:
    void reject() override; // Esc and the close box act as "Beenden"
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void zeigen();
    void PSHWAHL();

    edk::RunContext& context_;
    std::unique_ptr<Ui::Vorl_wnd> ui_;
    VorlagenModell m_;
    bool docx_ = true;
};

// PSHFORM of the main window: opens VORL_WND modally for the data path's templates.
void PSHFORM(edk::RunContext& context, QWidget* owner, const QString& datenpfad,
             const QStringList& berufe, const QString& beruf, bool docx);

} // namespace edk::certdesk
