// The wait box: a borderless notice with a short centred text, shown while a feature works
// without a progress figure. The owner shows it, lets pending events run so that it paints,
// works, and closes it with ENDDIALOG. It has no buttons and never takes input from the owner,
// unless the owner offers a cancel (allowCancel): then the box has a button "Abbrechen" that
// the owner's work asks about (cancelled) while it lets events run.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace edk
{

class WARTE_WND : public QDialog
{
    Q_OBJECT
  public:
    static inline const QString DEFAULT_TEXT =
        QStringLiteral("bitte warten, Daten werden gesucht und berechnet !");

    // cText: lines separated by CR LF; empty shows `defaultText` (each program has its own).
    explicit WARTE_WND(QWidget* oOwner, const QString& cText = {},
                       const QString& defaultText = DEFAULT_TEXT);

    void ENDDIALOG();
    QString text() const;

    // Shows the button "Abbrechen" below the text.
    void allowCancel();
    // True once the button was pressed.
    bool cancelled() const { return cancelled_; }
    QPushButton* cancelButton() const { return cancel_; }

  protected:
    void reject() override {} // no Esc handling: the owner ends the box

  private:
    QLabel* text_;
    QPushButton* cancel_ = nullptr;
    bool cancelled_ = false;
};

} // namespace edk
