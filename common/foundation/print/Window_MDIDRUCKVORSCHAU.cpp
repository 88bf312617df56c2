#include "common/foundation/print/Window_MDIDRUCKVORSCHAU.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/Window_DLG_PREVIEW.h"
#include "platform/printkit/preview.h"
#include "platform/printkit/print_dialog.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QShortcut>

namespace edk
{

namespace pk = printkit;

QWidget* ERZEUGE_FENSTER(const QString& className, QWidget* parent, int x, int y, int width,
                         int height)
{
    return pk::createWindow(className, parent, x, y, width, height);
}

void buildKitWindows(QWidget* host, std::uint32_t documentKey, int width, int previewHeight,
                     int rulerHeight, QPointer<pk::Toolbar>& toolbar,
                     QPointer<pk::PreviewWidget>& preview, QPointer<pk::Ruler>& horizontal,
                     QPointer<pk::Ruler>& vertical, const std::function<void(int)>& dispatch)
{
    toolbar = qobject_cast<pk::Toolbar*>(
        ERZEUGE_FENSTER(QStringLiteral("OPLToolbar"), host, 0, 0, width, 30));
    preview = qobject_cast<pk::PreviewWidget*>(
        ERZEUGE_FENSTER(QStringLiteral("OPLPreview"), host, 0, 30, width, previewHeight));
    if (preview) {
        preview->setDocument(documentKey);
        preview->setZoom(pk::ZoomPageWidth, 100);
    }
    if (toolbar && preview) {
        toolbar->setPreview(preview);
        preview->setToolbar(toolbar);
    }
    horizontal = qobject_cast<pk::Ruler*>(
        ERZEUGE_FENSTER(QStringLiteral("OPLPreviewLineal"), host, 25, 30, width, 25));
    vertical = qobject_cast<pk::Ruler*>(
        ERZEUGE_FENSTER(QStringLiteral("OPLPreviewLineal"), host, 0, 30, 25, rulerHeight));
    if (preview) {
        preview->attachRuler(0, vertical);
        preview->attachRuler(1, horizontal);
    }
    if (toolbar) {
        QObject::connect(toolbar, &pk::Toolbar::closeRequested, host,
                         [dispatch] { dispatch(kToolbarClose); });
        QObject::connect(toolbar, &pk::Toolbar::printRequested, host,
                         [dispatch] { dispatch(kToolbarPrint); });
    }
}

void layoutKitWindows(int w, int h, pk::Toolbar* toolbar, pk::PreviewWidget* preview,
                      pk::Ruler* horizontal, pk::Ruler* vertical)
{
    auto place = [](QWidget* widget, int x, int y, int width, int height) {
        if (!widget)
            return;
        widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
        widget->update();
    };
    place(toolbar, 0, 0, w, 30);
    place(preview, 25, 55, w - 25, h - 55);
    place(horizontal, 24, 30, w - 24, 25);
    place(vertical, 0, 54, 25, h - 54);
}

MDIDRUCKVORSCHAU::MDIDRUCKVORSCHAU(edk::RunContext& context, QWidget* owner,
                                   std::shared_ptr<AUSGABE> document, int showState)
    : QWidget(nullptr), context_(context), document_(std::move(document)), owner_(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("MDIDRUCKVORSCHAU"));
    setWindowTitle(QStringLiteral("Druckvorschau: ") +
                   (document_ ? document_->DOKUMENTNAME() : QString()));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);

    buildKitWindows(this, document_ ? document_->DOCUMENT_HANDLE() : 0, 1000, 800, 1000, toolbar_,
                    preview_, horizontal_, vertical_, [this](int message) { DISPATCH(message); });
    resize(900, 700);
    MOVEWINDOW();
    setHelpTopic(this, DLG_PREVIEW_::helpTopic()); // the page of both previews
    // The keys reach the window through the preview, which takes the focus.
    if (preview_) {
        preview_->setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(preview_);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { DISPATCH(kToolbarClose); });

    const int state = showState > 0 ? showState : 1;
    MainWindowServices& main = context_.mainWindow();
    if (!main.addMdiChild(this, state)) {
        // Without a main window's MDI area the preview is a window of its own on the owner.
        setParent(owner, Qt::Window);
        if (state == 3)
            showMaximized();
        else if (state == 2)
            showMinimized();
        else
            show();
    }
    setFocus();
    main.sendToChildren(QStringLiteral("ICONIZECHILD"));
}

MDIDRUCKVORSCHAU::~MDIDRUCKVORSCHAU() = default;

void MDIDRUCKVORSCHAU::MOVEWINDOW()
{
    layoutKitWindows(width(), height(), toolbar_, preview_, horizontal_, vertical_);
}

void MDIDRUCKVORSCHAU::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    MOVEWINDOW();
}

MDIDRUCKVORSCHAU* MDIDRUCKVORSCHAU::open(const edk::RunContext& context, const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<MDIDRUCKVORSCHAU*> found = top->findChildren<MDIDRUCKVORSCHAU*>();
        if (auto* own = qobject_cast<MDIDRUCKVORSCHAU*>(top))
            found.prepend(own);
        for (MDIDRUCKVORSCHAU* w : found)
            if (&w->context_ == &context && !w->closing_ && w->document_ &&
                w->document_->DOKUMENTNAME() == name)
                return w;
    }
    return nullptr;
}

void MDIDRUCKVORSCHAU::showDocument(std::shared_ptr<AUSGABE> document)
{
    // The preview turns to the new pages before the old document may go.
    if (preview_)
        preview_->setDocument(document ? document->DOCUMENT_HANDLE() : 0);
    document_ = std::move(document);
    toFront();
    context_.mainWindow().sendToChildren(QStringLiteral("ICONIZECHILD"));
}

void MDIDRUCKVORSCHAU::toFront()
{
    QWidget* frame = this;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame = sub;
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    if (frame->isMinimized())
        frame->showNormal();
    frame->raise();
    frame->activateWindow();
    setFocus();
}

void MDIDRUCKVORSCHAU::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    QWidget::closeEvent(event);
}

void MDIDRUCKVORSCHAU::endWindow()
{
    closeMdiChild(*this);
}

bool MDIDRUCKVORSCHAU::DISPATCH(int message)
{
    if (message == kToolbarClose) {
        endWindow();
        context_.mainWindow().sendToChildren(QStringLiteral("RESIZECHILD"));
    } else if (message == kToolbarPrint) {
        DRUCKEN();
    }
    return true;
}

bool MDIDRUCKVORSCHAU::DRUCKEN()
{
    if (!document_)
        return false;
    pk::PrintDialogRecord record;
    record.owner = this;
    record.document = document_->DOCUMENT_HANDLE();
    record.preview = preview_;
    record.target = pk::TargetPrinter;
    record.range = pk::RangeAll;
    record.copies = 1;
    record.enableFlags = 1021;
    record.givenFields = pk::GivenTarget | pk::GivenRange | pk::GivenCopies;
    record.ui = &context_.ui();
    if (pk::dlgPrint(record) != 1)
        return false;
    if (record.target == pk::TargetPrinter)
        document_->DOC_DRUCKEN(record.pageList, record.copies, owner_);
    else if (record.target == pk::TargetFile)
        document_->DOC_DRUCKEN_DATEI(record.fileName, record.pageList, record.copies, owner_);
    return true;
}

bool MDIDRUCKVORSCHAU::ERSTESEITE()
{
    if (preview_)
        preview_->showPage(pk::FirstPage);
    return true;
}

bool MDIDRUCKVORSCHAU::NAECHSTESEITE()
{
    if (preview_)
        preview_->showPage(pk::NextPage);
    return true;
}

bool MDIDRUCKVORSCHAU::VORHERIGESEITE()
{
    if (preview_)
        preview_->showPage(pk::PreviousPage);
    return true;
}

bool MDIDRUCKVORSCHAU::LETZTESEITE()
{
    if (preview_)
        preview_->showPage(pk::LastPage);
    return true;
}

bool MDIDRUCKVORSCHAU::SEITEEINPASSEN()
{
    if (preview_)
        preview_->setZoom(pk::ZoomWholePage, 100);
    return true;
}

bool MDIDRUCKVORSCHAU::BREITEEINPASSEN()
{
    if (preview_)
        preview_->setZoom(pk::ZoomPageWidth, 100);
    return true;
}

bool MDIDRUCKVORSCHAU::ZEIGESEITE(int page)
{
    if (preview_)
        preview_->showPage(page);
    return true;
}

bool MDIDRUCKVORSCHAU::SETZEZOOMFAKTOR(int percent)
{
    if (preview_)
        preview_->setZoom(pk::ZoomPercent, percent);
    return true;
}

void MDIDRUCKVORSCHAU::documentGone(const AUSGABE* document)
{
    if (document_.get() != document)
        return;
    document_.reset();
    endWindow();
}

} // namespace edk
