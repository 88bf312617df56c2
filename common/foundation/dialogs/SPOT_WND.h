// SPOT_WND: the small save notice that closes itself after one second (timer 1, 1000 ms). The
// user may close it earlier with its close box or Esc.
#pragma once

#include <QDialog>
#include <memory>

namespace edk
{
class RunContext;
}

namespace Ui
{
class SPOT_WND;
}

namespace edk
{

class SPOT_WND : public QDialog
{
    Q_OBJECT
  public:
    // durationMs: the time the notice stays.
    SPOT_WND(QWidget* owner, const QString& caption, const QString& text = QString(),
             int durationMs = 1000);
    ~SPOT_WND() override;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    std::unique_ptr<Ui::SPOT_WND> ui_;
    int durationMs_;
};

// Shows the notice modally through the run's message-box layer and returns when it has closed.
void zeigeHinweis(RunContext& context, QWidget* owner, const QString& caption, const QString& text,
                  int durationMs = 1000);

} // namespace edk
