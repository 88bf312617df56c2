// The information text window: a long text (a protocol, a memo, a search result) in a resizable
// modal window with a close button and an optional record number. It keeps its size and place
// from one opening to the next, never becomes smaller than it was built, and moves its
// registered controls along when the user resizes it.
#pragma once

#include "common/foundation/RunContext.h"
#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>
#include <memory>

namespace Ui
{
class INFOMLE_WND;
}

namespace edk
{

// How a registered control follows the size of its window.
enum class DynAlign { X, Y, X_AND_Y, WIDTH, Y_AND_WIDTH, HEIGHT, X_AND_HEIGHT, WIDTH_AND_HEIGHT };

// Control placement by client coordinates (top-left origin), keeping the stacking order.
void SETDYNHEIGHT(QWidget* c, int nDelta);
void SETDYNWIDTH(QWidget* c, int nDelta);
void SETDYNXPOS(QWidget* c, int nDelta);
void SETDYNYPOS(QWidget* c, int nDelta);
void SETDYNPOS(QWidget* c, int nX, int nY, int nWidth, int nHeight);

class INFOMLE_WND : public QDialog
{
    Q_OBJECT
  public:
    enum class Axis { X, Y, WIDTH, HEIGHT };

    INFOMLE_WND(edk::RunContext& context, QWidget* oOwner);

    ~INFOMLE_WND() override;

    // Puts the text (lines separated by CR LF) and the record number (when not empty).
    bool SETUP(const QString& cText, const QString& cRecordNumber = {});

    INFOMLE_WND& REGISTERDYNCONTROL(QWidget* oControl, Axis axis);
    // Registers the entries of an alignment for a control.
    void DYNALIGNMENT(QWidget* oControl, DynAlign align);
    // Lays the registered controls out for a change of the client size by (dW, dH).
    void SETDYNCONTROLS(int dW, int dH);
    void PSHCANCEL();

    QString text() const;
    QString recordNumber() const;
    QSize minimumOuterSize() const { return minSize_; }

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void reject() override; // Esc and the close box

  private:
    void POSTINIT();

    edk::RunContext& context_;

    std::unique_ptr<Ui::INFOMLE_WND> ui_;
    struct Entry {
        QWidget* control;
        Axis axis;
    };
    QList<Entry> dyn_;
    QSize curSize_;
    QSize minSize_;
    bool laidOut_ = false;
};

} // namespace edk
