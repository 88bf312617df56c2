// The preview of a print document as a modal dialog ("Vorschau-Dialog"): the same kit windows as
// the MDI preview, four fifths of the screen in size, centred on the owner. Its print button
// prints every page once on the current printer without asking.
#pragma once

#include "platform/printkit/preview.h"

#include <QDialog>
#include <QPointer>

namespace edk
{

class AUSGABE;

// The dialog form: caption "Vorschau-Dialog", a sizeable window with minimise and maximise
// boxes, no controls of its own; help topic "Vorschau".
class DLG_PREVIEW_ : public QDialog
{
    Q_OBJECT
  public:
    explicit DLG_PREVIEW_(QWidget* owner);
    static QString helpTopic() { return QStringLiteral("Vorschau"); }
};

class DLG_PREVIEW : public DLG_PREVIEW_
{
    Q_OBJECT
  public:
    // The document must outlive the dialog (it lives inside DOC_VORSCHAU_DIALOG).
    DLG_PREVIEW(QWidget* owner, AUSGABE& document);

    void MOVEWINDOW();
    // Handles a message of the tool bar; returns true.
    bool DISPATCH(int message);
    bool ERSTESEITE();
    bool NAECHSTESEITE();
    bool VORHERIGESEITE();
    bool LETZTESEITE();
    bool SEITEEINPASSEN();
    bool BREITEEINPASSEN();
    bool ZEIGESEITE(int page);
    bool SETZEZOOMFAKTOR(int percent);

    printkit::PreviewWidget* preview() const { return preview_; }
    printkit::Toolbar* toolbar() const { return toolbar_; }
    printkit::Ruler* horizontalRuler() const { return horizontal_; }
    printkit::Ruler* verticalRuler() const { return vertical_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPointer<printkit::PreviewWidget> preview_;
    AUSGABE& document_;
    QPointer<printkit::Toolbar> toolbar_;
    QPointer<printkit::Ruler> horizontal_;
    QPointer<printkit::Ruler> vertical_;
};

} // namespace edk
