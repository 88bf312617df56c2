// The preview of a print document as a child window of the main window: the kit's tool bar on
// top, the preview below it and a ruler along the top and the left edge. The tool bar turns the
// pages and zooms by itself; this window lays the kit windows out, answers the tool bar's close
// (1234) and print (1235) buttons and holds the document while it is open. Escape closes it as
// the close button does, F1 opens its help page, and a list previewed again comes into the open
// preview of that list (brought to the front) instead of a second one.
#pragma once

#include "common/foundation/RunContext.h"
#include "platform/printkit/preview.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace edk
{

class AUSGABE;

// Messages of the kit's tool bar to its host.
constexpr int kToolbarClose = 1234;
constexpr int kToolbarPrint = 1235;

// Creates one kit window ("OPLPreview", "OPLToolbar", "OPLPreviewLineal") as a visible child of
// `parent`; nullptr while the kit's window classes are not registered.
QWidget* ERZEUGE_FENSTER(const QString& className, QWidget* parent, int x, int y, int width,
                         int height);

class MDIDRUCKVORSCHAU : public QWidget
{
    Q_OBJECT
  public:
    // Show state: 1 normal (the default), 2 minimised, 3 maximised.
    MDIDRUCKVORSCHAU(edk::RunContext& context, QWidget* owner, std::shared_ptr<AUSGABE> document,
                     int showState = 1);
    ~MDIDRUCKVORSCHAU() override;

    void MOVEWINDOW();
    // Handles a message of the tool bar; returns true.
    bool DISPATCH(int message);
    // The print button: the print dialog for printer or file, then the output.
    bool DRUCKEN();
    bool ERSTESEITE();
    bool NAECHSTESEITE();
    bool VORHERIGESEITE();
    bool LETZTESEITE();
    bool SEITEEINPASSEN();
    bool BREITEEINPASSEN();
    bool ZEIGESEITE(int page);
    bool SETZEZOOMFAKTOR(int percent);

    // The preview of this run that shows a document named `name` and is not closing; nullptr
    // when there is none.
    static MDIDRUCKVORSCHAU* open(const edk::RunContext& context, const QString& name);
    // Shows `document` in place of the one shown and brings the window to the front.
    void showDocument(std::shared_ptr<AUSGABE> document);

    // Called by a document that is destroyed: the window closes when it borrows that document.
    void documentGone(const AUSGABE* document);

    printkit::PreviewWidget* preview() const { return preview_; }
    printkit::Toolbar* toolbar() const { return toolbar_; }
    printkit::Ruler* horizontalRuler() const { return horizontal_; }
    printkit::Ruler* verticalRuler() const { return vertical_; }
    AUSGABE* document() const { return document_.get(); }

    // The size a new preview opens with.
    QSize sizeHint() const override { return {900, 700}; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void endWindow();
    void toFront();

    QPointer<printkit::PreviewWidget> preview_;
    QPointer<printkit::Toolbar> toolbar_;
    QPointer<printkit::Ruler> horizontal_;
    QPointer<printkit::Ruler> vertical_;
    edk::RunContext& context_;
    std::shared_ptr<AUSGABE> document_;
    QPointer<QWidget> owner_;
    bool closing_ = false;
};

// Creates the four kit windows on `host` for the document (tool bar and preview `width` wide,
// the preview `previewHeight` high, the vertical ruler `rulerHeight` high), links them and routes
// the tool bar's buttons to `dispatch`. Shared by both preview hosts.
void buildKitWindows(QWidget* host, std::uint32_t documentKey, int width, int previewHeight,
                     int rulerHeight, QPointer<printkit::Toolbar>& toolbar,
                     QPointer<printkit::PreviewWidget>& preview,
                     QPointer<printkit::Ruler>& horizontal, QPointer<printkit::Ruler>& vertical,
                     const std::function<void(int)>& dispatch);
// The layout of both hosts for a client area of `width` x `height` pixels.
void layoutKitWindows(int width, int height, printkit::Toolbar* toolbar,
                      printkit::PreviewWidget* preview, printkit::Ruler* horizontal,
                      printkit::Ruler* vertical);

} // namespace edk
