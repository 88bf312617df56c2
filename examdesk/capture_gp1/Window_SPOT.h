// SPOT_WND: the small save notice that closes itself after one second (timer 1, 1000 ms). The
// user may close it earlier with its close box or Esc.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui
{
class SPOT_WND;
}

namespace edk::gp1
{

class SPOT_WND : public QDialog
{
    Q_OBJECT
  public:
    SPOT_WND(QWidget* owner, const QString& caption, const QString& text = QString());
    ~SPOT_WND() override;
    // The time the notice stays, 1000 ms unless a test shortens it.
    static int& dauerMs();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    std::unique_ptr<Ui::SPOT_WND> ui_;
};

// Shows the notice modally through platform/ui and returns when it has closed.
void zeigeHinweis(QWidget* owner, const QString& caption, const QString& text);

} // namespace edk::gp1
