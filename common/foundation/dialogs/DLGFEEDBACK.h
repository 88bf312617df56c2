// The progress window of long runs over a table: message text, progress bar with percentage,
// elapsed time, current record and total, and a cancel button. The window never drives the run:
// the run calls the update operations, which let pending window events run and answer false once
// the user cancelled. The cancel button also raises the run's cancel token (when the run handed
// one in); Esc only marks this run as cancelled and leaves the window open. Modeless.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/foundation/RunContext.h"
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <optional>

namespace Ui
{
class FEEDB_WND_FORM;
}

namespace edk
{

class DLGFEEDBACK : public QDialog
{
    Q_OBJECT
  public:
    // Result code of a closed progress window.
    static constexpr int CLOSED = 99;

    // `cancel`: the token of the run the window shows (not owned; may be null).
    DLGFEEDBACK(edk::RunContext& context, QWidget* oOwner, CancelToken* cancel = nullptr);

    ~DLGFEEDBACK() override;

    // The total that 100 % stands for; 0 is stored as 1.
    quint32 COUNT() const { return nCount_; }
    void COUNT(quint32 n);
    // Shows the total in the "von" text.
    void LASTREC(quint32 n);
    bool PERCENT() const { return percent_; }
    void PERCENT(bool on) { percent_ = on; }
    // false greys the cancel button for good.
    void CANCEL(bool canCancel);

    // Each returns true while the run is not cancelled.
    bool UPDATE(quint32 nCurrent, const std::optional<QString>& cText = std::nullopt);
    bool UPDATEBAR(quint32 nCurrent);
    bool UPDATETEXT(const QString& cText, const QString& cRecText = {});

    // Closes the window with result 99; a second call does nothing.
    void ENDDIALOG();
    // The cancel button: marks the run cancelled, raises the run's token, closes.
    void PSHCANCEL();

    bool cancelled() const { return cancelled_; }

    // Texts for tests and callers.
    QString messageText() const;
    QString percentText() const;
    QString timeText() const;
    QString recordText() const;
    QString totalText() const;
    int barPosition() const;

  protected:
    void reject() override;                   // Esc
    void closeEvent(QCloseEvent* e) override; // no close box: ignored while running

  private:
    void setBar(quint32 nCurrent);
    QString elapsed() const;

    edk::RunContext& context_;
    CancelToken* cancel_;

    std::unique_ptr<Ui::FEEDB_WND_FORM> ui_;
    quint32 nCount_ = 1;
    quint32 nLastRec_ = 0;
    int nCurrent_ = 0;
    bool cancelled_ = false;
    bool percent_ = true;
    bool canCancel_ = true;
    bool ended_ = false;
    QElapsedTimer start_;
    QString recNo_;
};

} // namespace edk
