// Output of recorded documents: to a printer (QPrinter) or to a PDF file (QPdfWriter into a
// QSaveFile, so that a file is replaced only when it was written whole), either at the end or
// page by page while the document is drawn (a stream). Both render the pages with renderPage
// and show the progress dialog "Drucken..." that lets the user cancel.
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
#ifdef __GLIBC__
#include <malloc.h>
#endif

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
    if (!parsePageList(pages, doc.flushed + int(doc.pages.size()), &once))
        return UnknownError;
    if (once.empty())
        return NoPage;
    out->clear();
    for (int c = 0; c < copies; ++c)
        out->insert(out->end(), once.begin(), once.end());
    return Ok;
}

// Qt's PDF engine (behind the PDF file and the print job alike) compresses every page through
// two buffers of 10 MB that it frees again. With the C library's default the freed top of the
// heap went back to the system after each page and was faulted in again for the next: a long
// document paid more for that than for drawing its pages. Memory freed up to 64 MB now stays
// with the process for the next page (a setting of the process, harmless after the output).
void keepPageBuffers()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

// Renders the selected pages onto a paged device whose painter is active.
template <class Device>
std::int32_t renderAll(DocKey key, const Document& doc, const std::vector<int>& order,
                       Device& device, QPainter& painter, QWidget* parent)
{
    keepPageBuffers();
    Progress progress(doc.name, int(order.size()), parent);
    const int total = doc.flushed + int(doc.pages.size());
    TextCache texts;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!progress.step(int(i)))
            return CancelledByUser;
        const Page& page = *pageAt(doc, order[i]);
        if (i > 0) {
            device.setPageLayout(layoutOf(page));
            if (!device.newPage())
                return UnknownError;
        }
        const double pxPerTenth = device.resolution() / 254.0;
        renderPage(key, order[i], painter, pxPerTenth, order[i] + 1, total, &texts);
    }
    progress.step(int(order.size()));
    return Ok;
}

void setUp(QPdfWriter& writer, const Document& doc)
{
    writer.setResolution(int(kRefDpi));
    writer.setTitle(doc.name);
    writer.setCreator(QStringLiteral("examdesk"));
}

void setUp(QPrinter& printer, const Document& doc)
{
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setFullPage(true);
    printer.setDocName(doc.name);
}

// The printer a document prints on: the chosen one, else the driver, else the default.
QPrinterInfo printerOf(const Document& doc)
{
    const QString name = doc.chosenPrinter.isEmpty() ? doc.driver : doc.chosenPrinter;
    return name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
}

// An output under way on a paged device. Pages reach it in the order and with the same page
// set-up as a whole output gives them, so both write the same pages.
class DeviceStream : public Stream
{
  public:
    // Outputs page `index` (from 0); `total` replaces "%g".
    std::int32_t put(DocKey key, const Document& doc, int index, int total)
    {
        const Page& page = *pageAt(doc, index);
        device().setPageLayout(layoutOf(page));
        if (pages_ == 0 ? !painter_.begin(&device()) : !device().newPage())
            return UnknownError;
        renderPage(key, index, painter_, resolution() / 254.0, index + 1, total, &texts_);
        ++pages_;
        return Ok;
    }
    int pages() const { return pages_; }
    // Ends the painting; false when the device failed.
    bool end() { return !painter_.isActive() || painter_.end(); }

    bool holding = false;     // a page waits for the page count, and so does every page after it
    std::int32_t failed = Ok; // the first failure; nothing is output after it

  protected:
    virtual QPagedPaintDevice& device() = 0;
    virtual int resolution() const = 0;
    // Ends the painting of a stream given up (derived destructors, before their device goes).
    void abandon()
    {
        if (painter_.isActive())
            painter_.end();
    }

  private:
    QPainter painter_;
    TextCache texts_;
    int pages_ = 0;
};

class FileStream : public DeviceStream
{
  public:
    explicit FileStream(const QString& file) : file_(file) {}
    ~FileStream() override
    {
        out_.cancelWriting();
        abandon();
    }
    // False when the file cannot be written.
    bool open(const Document& doc)
    {
        if (!out_.open(QIODevice::WriteOnly))
            return false;
        writer_ = std::make_unique<QPdfWriter>(&out_);
        setUp(*writer_, doc);
        return true;
    }
    const QString& file() const { return file_; }
    // Ends the output; the file is replaced only when it was written whole.
    std::int32_t finish(std::int32_t r)
    {
        if (!end() && r == Ok)
            r = UnknownError;
        if (r != Ok)
            return r;
        if (out_.error() != QFileDevice::NoError || !out_.commit())
            return UnknownError;
        return Ok;
    }

  protected:
    QPagedPaintDevice& device() override { return *writer_; }
    int resolution() const override { return writer_->resolution(); }

  private:
    QString file_;
    QSaveFile out_{file_};
    std::unique_ptr<QPdfWriter> writer_;
};

class PrinterStream : public DeviceStream
{
  public:
    explicit PrinterStream(const QPrinterInfo& info) : printer_(info, QPrinter::HighResolution) {}
    ~PrinterStream() override
    {
        if (!finished_)
            printer_.abort();
        abandon();
    }
    // False when the printer cannot take the job.
    bool open(const Document& doc)
    {
        setUp(printer_, doc);
        return printer_.isValid();
    }
    std::int32_t finish(std::int32_t r)
    {
        if (r == Ok) {
            finished_ = true;
            if (!end() || printer_.printerState() == QPrinter::Error)
                return UnknownError;
        }
        return r;
    }

  protected:
    QPagedPaintDevice& device() override { return printer_; }
    int resolution() const override { return printer_.resolution(); }

  private:
    QPrinter printer_;
    bool finished_ = false;
};

bool showsTotal(const QString& text)
{
    return text.contains(QLatin1String("%g"));
}

bool showsTotal(const Document& doc, const DrawList& list)
{
    for (const Op& op : list.ops)
        if (const auto* t = std::get_if<Text>(&op); t && showsTotal(textOf(doc, list, t->text())))
            return true;
    for (const CellOp& op : list.cells)
        if (const auto* c = std::get_if<CellText>(&op); c && showsTotal(textOf(doc, list, c->text)))
            return true;
    return false;
}

// True when the page, with its header and footer, shows the page count.
bool showsTotal(const Document& doc, const Page& page)
{
    return (page.header && doc.headerDefined && showsTotal(doc, doc.header)) ||
           (page.footer && doc.footerDefined && showsTotal(doc, doc.footer)) ||
           showsTotal(doc, page.list);
}

// Outputs the pages that wait in a stream (the last page, or all from the first that shows the
// page count) and ends it. Ok, CancelledByUser or a failure.
template <class S> std::int32_t finishStream(DocKey key, Document& doc, S& stream, QWidget* parent)
{
    std::int32_t r = stream.failed;
    if (r == Ok && doc.flushed + doc.pages.size() == 0)
        r = NoPage;
    if (r == Ok) {
        const int total = doc.flushed + int(doc.pages.size());
        const int from = doc.flushed;
        Progress progress(doc.name, total - from, parent);
        for (int i = from; i < total && r == Ok; ++i) {
            if (!progress.step(i - from))
                r = CancelledByUser;
            else
                r = stream.put(key, doc, i, total);
        }
        if (r == Ok)
            progress.step(total - from);
    }
    r = stream.finish(r);
    doc.stream.reset();
    return r;
}

// Starts a stream on a document without pages; Ok when it runs.
template <class S, class... Args> std::int32_t startStream(DocKey key, Args&&... args)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (doc->stream || !doc->pages.empty() || doc->flushed > 0)
        return WrongState;
    auto stream = std::make_unique<S>(std::forward<Args>(args)...);
    if (!stream->open(*doc))
        return UnknownError;
    keepPageBuffers();
    doc->stream = std::move(stream);
    return Ok;
}

} // namespace

namespace detail
{

std::int32_t flushPages(DocKey key, Document& doc, bool all)
{
    auto* stream = static_cast<DeviceStream*>(doc.stream.get());
    if (!stream)
        return Ok;
    const std::size_t keep = all ? 0 : 1;
    while (doc.pages.size() > keep && !stream->holding && stream->failed == Ok) {
        if (showsTotal(doc, doc.pages.front())) {
            stream->holding = true;
            break;
        }
        stream->failed = stream->put(key, doc, doc.flushed, 0);
        doc.pages.pop_front();
        ++doc.flushed;
    }
    return stream->failed;
}

} // namespace detail

std::int32_t streamToFile(DocKey key, const QString& file)
{
    if (file.trimmed().isEmpty())
        return find(key) ? UnknownError : InvalidHandle;
    return startStream<FileStream>(key, file);
}

std::int32_t streamToPrinter(DocKey key)
{
    const Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    const QPrinterInfo info = printerOf(*doc);
    if (info.isNull())
        return PrinterNotFound;
    return startStream<PrinterStream>(key, info);
}

std::int32_t print(DocKey key, const QString& pages, std::int32_t copies, QWidget* parent)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    const Hold hold(key);
    if (auto* stream = dynamic_cast<PrinterStream*>(doc->stream.get());
        stream && copies == 1 && pages.trimmed().isEmpty())
        return finishStream(key, *doc, *stream, parent);
    if (doc->stream) {
        // Another output than the one under way: that one is given up.
        doc->stream.reset();
        if (doc->flushed > 0)
            return copies <= 0 ? Ok : UnknownError;
    }
    if (copies <= 0)
        return Ok; // nothing asked for
    std::vector<int> order;
    if (const auto r = selection(*doc, pages, copies, &order); r != Ok)
        return r;
    const QPrinterInfo info = printerOf(*doc);
    if (info.isNull())
        return PrinterNotFound;
    QPrinter printer(info, QPrinter::HighResolution);
    setUp(printer, *doc);
    printer.setPageLayout(layoutOf(*pageAt(*doc, order.front())));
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
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    const Hold hold(key);
    if (auto* stream = dynamic_cast<FileStream*>(doc->stream.get());
        stream && stream->file() == file && copies <= 1 && pages.trimmed().isEmpty())
        return finishStream(key, *doc, *stream, parent);
    if (doc->stream) {
        // Another output than the one under way: that one is given up.
        doc->stream.reset();
        if (doc->flushed > 0)
            return UnknownError;
    }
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
        setUp(writer, *doc);
        writer.setPageLayout(layoutOf(*pageAt(*doc, order.front())));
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
