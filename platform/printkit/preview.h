// The kit's preview windows: the preview of one document ("OPLPreview"), its tool bar
// ("OPLToolbar") and the rulers ("OPLPreviewLineal"). A host window creates them with
// createWindow while the classes are registered, links them and lays them out; the tool bar then
// turns pages and zooms by itself and tells the host about its close and print buttons.
// The preview renders the same recorded pages as the printer and PDF output.
#pragma once

#include "platform/printkit/kit.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;

namespace printkit
{

class Toolbar;
class Ruler;

// Zoom modes of the preview.
enum ZoomMode : int { ZoomPercent = 0, ZoomPageWidth = 1, ZoomWholePage = 2 };
// Page codes of showPage besides a page number.
enum PageCode : int { NextPage = -1, PreviousPage = -2, FirstPage = -3, LastPage = -4 };

class PreviewWidget : public QWidget
{
    Q_OBJECT
  public:
    explicit PreviewWidget(QWidget* parent = nullptr);
    ~PreviewWidget() override;

    // Shows this document from its first page; the preview holds the document's pages until it
    // shows another or is destroyed.
    void setDocument(DocKey doc);
    DocKey document() const { return doc_; }
    // Mode 0 with a percent (1 to 500), 1 page width, 2 whole page.
    void setZoom(int mode, int percent);
    int zoomMode() const { return zoomMode_; }
    // The zoom in percent of the real size (also in the fitting modes).
    int zoomPercent() const;
    // 0 attaches the vertical ruler, 1 the horizontal one.
    void attachRuler(int which, Ruler* ruler);
    // A page number, or a PageCode; limited to 1 .. page count.
    void showPage(int code);
    void setToolbar(Toolbar* toolbar);
    // Number of the page shown (1 when the document has no page).
    int currentPage() const { return page_; }
    int pageCount() const;

    // Screen pixels per tenth of a millimetre at the current zoom.
    double pixelsPerTenth() const;
    // Where the paper's top left corner lies, in this widget's coordinates.
    QPoint paperOrigin() const;

  signals:
    void stateChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class PageView;
    void refresh();
    double fitScale() const;

    DocKey doc_ = 0;
    int page_ = 1;
    int zoomMode_ = ZoomPageWidth;
    int percent_ = 100;
    QScrollArea* scroll_ = nullptr;
    QWidget* view_ = nullptr;
    QPointer<Ruler> vertical_, horizontal_;
    QPointer<Toolbar> toolbar_;
};

class Toolbar : public QWidget
{
    Q_OBJECT
  public:
    explicit Toolbar(QWidget* parent = nullptr);
    void setPreview(PreviewWidget* preview);
    PreviewWidget* preview() const { return preview_; }
    // Refreshes the page text and the buttons from the preview's state.
    void updateState();

    // The zoom steps of the zoom buttons, in percent.
    static const std::vector<int>& zoomSteps();

  signals:
    void closeRequested();
    void printRequested();

  private:
    void zoomStep(int direction);

    QPointer<PreviewWidget> preview_;
    QToolButton* first_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* last_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* pageWidth_ = nullptr;
    QToolButton* wholePage_ = nullptr;
    QToolButton* print_ = nullptr;
    QToolButton* close_ = nullptr;
    QLabel* pageText_ = nullptr;
};

class Ruler : public QWidget
{
    Q_OBJECT
  public:
    Ruler(Qt::Orientation orientation, QWidget* parent = nullptr);
    Qt::Orientation orientation() const { return orientation_; }
    void setPreview(PreviewWidget* preview);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Qt::Orientation orientation_;
    QPointer<PreviewWidget> preview_;
};

// Registration of the window classes; windows can be created only while they are registered.
std::int32_t registerPreview();
std::int32_t unregisterPreview();
bool previewRegistered();

// Creates a visible child window of the class "OPLPreview", "OPLToolbar" or "OPLPreviewLineal"
// (a ruler created with a width greater than its height runs along the top); nullptr for an
// unknown class or while the classes are not registered.
QWidget* createWindow(const QString& className, QWidget* parent, int x, int y, int width,
                      int height);

} // namespace printkit
