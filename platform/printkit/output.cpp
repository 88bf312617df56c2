// Output of recorded documents: to a printer (QPrinter) or to a PDF file (QPdfWriter into a
// QSaveFile, so that a file is replaced only when it was written whole). Both render the pages
// with renderPage and show the progress dialog "Drucken..." that lets the user cancel.
#include "platform/printkit/kit.h"
#include "platform/printkit/model.h"
#include "platform/printkit/render.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QWidget>
#include <memory>

namespace printkit
{

using namespace detail;

namespace
{

// The progress dialog of an output; it appears only when the output takes a while.
class Progress
{
  public:
    Progress(const QString& name, int total, QWidget* parent)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || total < 2)
            return;
        dialog_ =
            std::make_unique<QProgressDialog>(name, QStringLiteral("Abbrechen"), 0, total, parent);
        dialog_->setWindowTitle(QStringLiteral("Drucken..."));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(700);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
    }
    // False when the user cancelled.
    bool step(int done)
    {
        if (!dialog_)
            return true;
        dialog_->setValue(done);
        // The windows stay alive during a long output, and the cancel button is heard.
        ui::current().processEvents();
        return !dialog_->wasCanceled();
    }

  private:
    std::unique_ptr<QProgressDialog> dialog_;
};

QPageLayout layoutOf(const Page& page)
{
    const QPageSize size(QSizeF(page.width / 10.0, page.height / 10.0), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Keeps a document alive during an output, while events run and a window might let it go.
class Hold
{
  public:
    explicit Hold(DocKey key) : key_(key) { retainDocument(key_); }
    ~Hold() { freeDocument(key_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

  private:
    DocKey key_;
};

// The pages to output, in order, each copy after the other.
std::int32_t selection(const Document& doc, const QString& pages, int copies, std::vector<int>* out)
{
    std::vector<int> once;
    if (!parsePageList(pages, int(doc.pages.size()), &once))
        return UnknownError;
    if (once.empty())
        return NoPage;
    out->clear();
    for (int c = 0; c < copies; ++c)
        out->insert(out->end(), once.begin(), once.end());
    return Ok;
}

// Renders the selected pages onto a paged device whose painter is active.
template <class Device>
std::int32_t renderAll(DocKey key, const Document& doc, const std::vector<int>& order,
                       Device& device, QPainter& painter, QWidget* parent)
{
    Progress progress(doc.name, int(order.size()), parent);
    const int total = int(doc.pages.size());
    TextWidths widths;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!progress.step(int(i)))
            return CancelledByUser;
        const Page& page = doc.pages[std::size_t(order[i])];
        if (i > 0) {
            device.setPageLayout(layoutOf(page));
            if (!device.newPage())
                return UnknownError;
        }
        const double pxPerTenth = device.resolution() / 254.0;
        renderPage(key, order[i], painter, pxPerTenth, order[i] + 1, total, &widths);
    }
    progress.step(int(order.size()));
    return Ok;
}

} // namespace

std::int32_t print(DocKey key, const QString& pages, std::int32_t copies, QWidget* parent)
{
    const Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    const Hold hold(key);
    if (copies <= 0)
        return Ok; // nothing asked for
    std::vector<int> order;
    if (const auto r = selection(*doc, pages, copies, &order); r != Ok)
        return r;
    const QString name = doc->chosenPrinter.isEmpty() ? doc->driver : doc->chosenPrinter;
    const QPrinterInfo info =
        name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return PrinterNotFound;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setFullPage(true);
    printer.setDocName(doc->name);
    printer.setPageLayout(layoutOf(doc->pages[std::size_t(order.front())]));
    if (!printer.isValid())
        return PrinterNotFound;
    QPainter painter;
    if (!painter.begin(&printer))
        return UnknownError;
    const auto r = renderAll(key, *doc, order, printer, painter, parent);
    if (r == CancelledByUser)
        printer.abort();
    if (!painter.end() && r == Ok)
        return UnknownError;
    if (r == Ok && printer.printerState() == QPrinter::Error)
        return UnknownError;
    return r;
}

std::int32_t printToFile(DocKey key, const QString& file, const QString& pages, std::int32_t copies,
                         QWidget* parent)
{
    const Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    const Hold hold(key);
    if (file.trimmed().isEmpty())
        return UnknownError;
    std::vector<int> order;
    if (const auto r = selection(*doc, pages, std::max(1, copies), &order); r != Ok)
        return r;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return UnknownError;
    std::int32_t r = Ok;
    {
        QPdfWriter writer(&out);
        writer.setResolution(int(kRefDpi));
        writer.setTitle(doc->name);
        writer.setCreator(QStringLiteral("examdesk"));
        writer.setPageLayout(layoutOf(doc->pages[std::size_t(order.front())]));
        QPainter painter;
        if (!painter.begin(&writer)) {
            out.cancelWriting();
            return UnknownError;
        }
        r = renderAll(key, *doc, order, writer, painter, parent);
        if (!painter.end() && r == Ok)
            r = UnknownError;
    }
    if (r != Ok) {
        out.cancelWriting();
        return r;
    }
    if (out.error() != QFileDevice::NoError || !out.commit())
        return UnknownError;
    return Ok;
}

} // namespace printkit
