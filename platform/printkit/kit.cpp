// Recording side of the print kit: documents, modes, pages, texts and shapes (the drawing tools,
// tables and bitmaps are kit_tools.cpp, kit_tables.cpp and kit_bitmaps.cpp). Each call checks
// the document's state and appends to the display list of the current target.
#include "platform/printkit/kit.h"
#include "platform/printkit/model.h"

#include <QCursor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace printkit
{

namespace detail
{

namespace
{

std::map<DocKey, std::unique_ptr<Document>>& documents()
{
    static std::map<DocKey, std::unique_ptr<Document>> docs;
    return docs;
}

QString resolveFamily(const QString& face)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms shell dlg"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
    };
    const QString key = face.trimmed().toLower();
    if (key.isEmpty())
        return QStringLiteral("Liberation Sans");
    return aliases.value(key, face.trimmed());
}

// The document found last: a list draws thousands of operations into one document, each of
// which looks its document up. Forgotten when that document is freed.
struct LastFound {
    DocKey key = 0;
    Document* doc = nullptr;
};

LastFound& lastFound()
{
    static LastFound last;
    return last;
}

} // namespace

Document* find(DocKey key)
{
    LastFound& last = lastFound();
    if (key != 0 && key == last.key)
        return last.doc;
    auto& docs = documents();
    const auto it = docs.find(key);
    if (it == docs.end())
        return nullptr;
    last = {key, it->second.get()};
    return last.doc;
}

void takePaper(const Page& from, Page& to)
{
    to.width = from.width;
    to.height = from.height;
    to.left = from.left;
    to.top = from.top;
    to.right = from.right;
    to.bottom = from.bottom;
}

QFont makeFont(const QString& face, double heightTenths, int weight, bool italic, bool underline,
               bool strikeOut, double widthTenths)
{
    QFont font(resolveFamily(face));
    font.setPixelSize(std::max(1, qRound(heightTenths * kRefPerTenth)));
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    font.setKerning(false);
    if (widthTenths > 0 && heightTenths > 0) {
        // A Windows font width is the average character width; stretch relative to the normal
        // average of about half the height.
        const int stretch = qRound(100.0 * widthTenths / (heightTenths * 0.5));
        font.setStretch(std::clamp(stretch, 1, 4000));
    }
    return font;
}

Tools defaultTools()
{
    Tools t;
    t.font = makeFont(QStringLiteral("Arial"), 35, 400, false, false, false);
    return t;
}

Document::Document()
{
    // The default tools' font and brush are the first shared ones.
    fonts.push_back(defaults.font);
    brushes.push_back(defaults.brush);
    brushIds.emplace(std::make_tuple(int(Brush::None), defaults.brush.color.rgba(), 0, qint64(0)),
                     0);
}

bool parsePageList(const QString& pages, int pageCount, std::vector<int>* out)
{
    std::vector<int> result;
    const QString text = pages.trimmed();
    if (text.isEmpty()) {
        for (int i = 0; i < pageCount; ++i)
            result.push_back(i);
        if (out)
            *out = std::move(result);
        return true;
    }
    static const QRegularExpression item(
        QStringLiteral("^\\s*(\\d{1,6})\\s*(?:-\\s*(\\d{1,6})\\s*)?$"));
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[;,]")));
    for (const QString& part : parts) {
        if (part.trimmed().isEmpty())
            continue; // a trailing separator is harmless
        const auto m = item.match(part);
        if (!m.hasMatch())
            return false;
        const int from = m.captured(1).toInt();
        const int to = m.captured(2).isEmpty() ? from : m.captured(2).toInt();
        if (from < 1 || to < from)
            return false;
        for (int p = from; p <= to && p <= pageCount; ++p)
            result.push_back(p - 1);
    }
    if (out)
        *out = std::move(result);
    return true;
}

} // namespace detail

using namespace detail;

namespace
{

DocKey g_nextKey = 1;
int g_waitCursors = 0;

// The allocated block holding a text's characters, nullptr for a literal or raw data (reading it
// leaves the text as it is).
const void* blockOf(const QString& text)
{
    return const_cast<QString&>(text).data_ptr().d_ptr();
}

} // namespace

namespace detail
{

// The display list drawing goes to, or a result number why there is none.
std::int32_t target(Document* doc, DrawList** list)
{
    if (!doc)
        return InvalidHandle;
    switch (doc->mode) {
    case Mode::None:
        return WrongState;
    case Mode::Header:
        *list = &doc->header;
        return Ok;
    case Mode::Footer:
        *list = &doc->footer;
        return Ok;
    case Mode::Page:
        if (doc->pages.empty())
            return NoPage;
        *list = &doc->pages.back().list;
        return Ok;
    }
    return UnknownError;
}

std::int32_t target(DocKey key, DrawList** list)
{
    return target(find(key), list);
}

// The number an operation of the list holds the text by: of one copy of each distinct text in
// the document for the pages that stay until the output, of the list's own copy on a page that
// streams out (dropped with the page).
std::uint32_t kept(Document& doc, DrawList& list, const QString& text)
{
    if (list.ownTexts) {
        list.texts.emplace_back(text);
        return std::uint32_t(list.texts.size() - 1);
    }
    constexpr std::size_t kSeen = 4096;
    if (doc.seenTexts.empty())
        doc.seenTexts.resize(kSeen);
    const void* block = blockOf(text);
    const auto at = reinterpret_cast<std::uintptr_t>(text.constData());
    Document::SeenText& seen = doc.seenTexts[((at >> 4) ^ (at >> 16)) % kSeen];
    if (seen.kept && seen.data == text.constData() && seen.block == block &&
        seen.size == text.size())
        return seen.number;
    const auto [found, added] = doc.texts.try_emplace(text, std::uint32_t(doc.keptTexts.size()));
    const QString* keep = &found->first;
    if (added)
        doc.keptTexts.push_back(keep);
    // Remembered only when the kept text shares the characters: they cannot change then.
    if (blockOf(*keep) == block && keep->constData() == text.constData())
        seen = {block, text.constData(), text.size(), keep, found->second};
    return found->second;
}

// The tools used for measuring: those of the current target, else the defaults.
const Tools& measuringTools(const Document* doc)
{
    switch (doc->mode) {
    case Mode::Header:
        return doc->header.tools;
    case Mode::Footer:
        return doc->footer.tools;
    case Mode::Page:
        if (!doc->pages.empty())
            return doc->pages.back().list.tools;
        break;
    case Mode::None:
        break;
    }
    return doc->defaults;
}

} // namespace detail

namespace
{

template <class T> std::int32_t record(Document* doc, T&& op)
{
    DrawList* list = nullptr;
    if (const auto r = target(doc, &list); r != Ok)
        return r;
    list->ops.emplace_back(std::forward<T>(op));
    return Ok;
}

template <class T> std::int32_t record(DocKey key, T&& op)
{
    return record(find(key), std::forward<T>(op));
}

std::int32_t recordText(Document* doc, Text::Kind kind, int x1, int y1, int x2, int y2, int align,
                        const QString& text)
{
    DrawList* list = nullptr;
    if (const auto r = target(doc, &list); r != Ok)
        return r;
    const std::uint32_t number = kept(*doc, *list, text);
    if (number > Text::kLastText)
        return OutOfMemory;
    list->ops.emplace_back(Text(number, x1, y1, x2, y2, kind, align));
    return Ok;
}

// The current page, or a result number why there is none.
std::int32_t currentPage(DocKey key, Page** page)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (doc->mode != Mode::Page)
        return WrongState;
    if (doc->pages.empty())
        return NoPage;
    *page = &doc->pages.back();
    return Ok;
}

} // namespace

QString errorMessage(std::int32_t result)
{
    switch (result) {
    case Ok:
        return QStringLiteral("OK");
    case OutOfMemory:
        return QStringLiteral("Nicht genügend Speicher");
    case InvalidHandle:
        return QStringLiteral("Ungültiges Handle");
    case WrongState:
        return QStringLiteral("Zustand erlaubt Methodenaufruf nicht");
    case NoPage:
        return QStringLiteral("Keine Seite vorhanden");
    case UnknownPaper:
        return QStringLiteral("Unbekanntes Papierformat");
    case NotSupported:
        return QStringLiteral("Funktion wird vom OS nicht unterstützt");
    case PrinterNotFound:
        return QStringLiteral("Angegebener Drucker wurde nicht gefunden");
    case CancelledByUser:
        return QStringLiteral("Druckvorgang wurde durch Benutzer abgebrochen");
    default:
        return QStringLiteral("Unbekannter Fehler");
    }
}

QString errorReport(std::int32_t number, const QString& text)
{
    return text + QStringLiteral(" Fehler:Nr.:") +
           QStringLiteral("%1").arg(qint64(number), 10, 10, QLatin1Char('0'));
}

// --- documents -----------------------------------------------------------------------------

DocKey newDocument(const QString& name)
{
    auto doc = std::make_unique<Document>();
    doc->name = name;
    doc->header.tools = doc->footer.tools = doc->defaults;
    const DocKey key = g_nextKey++;
    if (g_nextKey == 0)
        g_nextKey = 1;
    documents()[key] = std::move(doc);
    return key;
}

std::int32_t freeDocument(DocKey key)
{
    auto& docs = documents();
    const auto it = docs.find(key);
    if (it == docs.end())
        return InvalidHandle;
    if (--it->second->holders <= 0) {
        if (lastFound().key == key)
            lastFound() = {};
        docs.erase(it);
    }
    return Ok;
}

std::int32_t retainDocument(DocKey key)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    ++doc->holders;
    return Ok;
}

bool documentExists(DocKey key)
{
    return find(key) != nullptr;
}

QString documentName(DocKey key)
{
    const Document* doc = find(key);
    return doc ? doc->name : QString();
}

std::int32_t loadDriver(DocKey key, const QString& printerName)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    doc->driver = printerName;
    return Ok;
}

std::int32_t freeDriver(DocKey key)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    doc->driver.clear();
    return Ok;
}

std::int32_t choosePrinter(DocKey key, const QString& printerName)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    doc->chosenPrinter = printerName;
    return Ok;
}

QString chosenPrinter(DocKey key)
{
    const Document* doc = find(key);
    return doc ? doc->chosenPrinter : QString();
}

QString driverName(DocKey key)
{
    const Document* doc = find(key);
    return doc ? doc->driver : QString();
}

std::int32_t setPrinterOptions(DocKey key, std::uint32_t options1, std::uint32_t options2)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    doc->options1 = options1;
    doc->options2 = options2;
    return Ok;
}

std::int32_t checkPageString(DocKey key, const QString& pages)
{
    if (!find(key))
        return InvalidHandle;
    return parsePageList(pages, 0, nullptr) ? Ok : UnknownError;
}

// --- modes and pages -------------------------------------------------------------------------

std::int32_t pageMode(DocKey key)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    doc->mode = Mode::Page;
    return Ok;
}

namespace
{
// Header and footer are each defined once, before the first page.
std::int32_t defineSection(DocKey key, bool Document::*defined, Mode mode)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (!doc->pages.empty() || doc->flushed > 0 || doc->*defined)
        return WrongState;
    doc->*defined = true;
    doc->mode = mode;
    return Ok;
}
} // namespace

std::int32_t headerMode(DocKey key)
{
    return defineSection(key, &Document::headerDefined, Mode::Header);
}

std::int32_t footerMode(DocKey key)
{
    return defineSection(key, &Document::footerDefined, Mode::Footer);
}

std::int32_t countPages(DocKey key)
{
    const Document* doc = find(key);
    return doc ? std::int32_t(doc->flushed + int(doc->pages.size())) : 0;
}

std::int32_t newPage(DocKey key)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (doc->mode != Mode::Page)
        return WrongState;
    Page page;
    if (!doc->pages.empty()) {
        // A new page keeps the paper and margins of the one before.
        takePaper(doc->pages.back(), page);
        const DrawList& done = doc->pages.back().list;
        // Pages of a list are much alike, and a list of two-page reports alternates two kinds:
        // room for the segments of as many operations as the page two back (else the page
        // before) spares growing the list of segments while the page is drawn.
        const std::size_t twoBack = doc->opsTwoBack;
        doc->opsTwoBack = done.ops.size();
        page.list.ops.reserve(twoBack > 0 ? twoBack : done.ops.size());
        page.list.cells.reserve(done.cells.size());
        page.list.tables.reserve(done.tables.size());
        page.list.sizes.reserve(done.sizes.size());
        if (!doc->stream) {
            // A long document holds every page until it is output: the finished page is packed
            // (a table on it that takes cells later unpacks it again until the next page), and
            // so is every page a table unpacked since the last new page.
            const int last = countPages(key) - 1;
            for (const int reopened : std::exchange(doc->reopened, {}))
                if (reopened != last)
                    packPage(*doc, reopened);
            packPage(*doc, last);
        }
    }
    page.list.tools = doc->defaults;
    page.list.ownTexts = doc->stream != nullptr;
    doc->pages.push_back(std::move(page));
    // With an output under way the finished pages go to it now.
    return doc->stream ? flushPages(key, *doc, false) : Ok;
}

std::int32_t setMargins(DocKey key, std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom)
{
    Page* page = nullptr;
    if (const auto r = currentPage(key, &page); r != Ok)
        return r;
    if (left < 0 || top < 0 || right < 0 || bottom < 0 || left + right >= page->width ||
        top + bottom >= page->height)
        return UnknownError;
    page->left = left;
    page->top = top;
    page->right = right;
    page->bottom = bottom;
    return Ok;
}

namespace
{
std::int32_t setPageFlag(DocKey key, bool header, bool value)
{
    Page* page = nullptr;
    if (const auto r = currentPage(key, &page); r != Ok)
        return r;
    (header ? page->header : page->footer) = value;
    return Ok;
}

std::int32_t setPaper(DocKey key, int width, int height, std::uint32_t orientation)
{
    Page* page = nullptr;
    if (const auto r = currentPage(key, &page); r != Ok)
        return r;
    if (width <= 0 || height <= 0 || (orientation != 1 && orientation != 2))
        return UnknownPaper;
    const bool landscape = orientation == 2;
    page->width = landscape ? std::max(width, height) : std::min(width, height);
    page->height = landscape ? std::min(width, height) : std::max(width, height);
    return Ok;
}
} // namespace

std::int32_t hideHeader(DocKey key)
{
    return setPageFlag(key, true, false);
}
std::int32_t showHeader(DocKey key)
{
    return setPageFlag(key, true, true);
}
std::int32_t hideFooter(DocKey key)
{
    return setPageFlag(key, false, false);
}
std::int32_t showFooter(DocKey key)
{
    return setPageFlag(key, false, true);
}

std::int32_t selectPaperformat(DocKey key, std::uint32_t paper, std::uint32_t orientation)
{
    static const std::map<std::uint32_t, std::pair<int, int>> sizes = {
        {1, {2159, 2794}}, {5, {2159, 3556}},  {8, {2970, 4200}},
        {9, {2100, 2970}}, {11, {1480, 2100}}, {13, {1820, 2570}},
    };
    const auto it = sizes.find(paper);
    if (it == sizes.end()) {
        Page* page = nullptr;
        if (const auto r = currentPage(key, &page); r != Ok)
            return r;
        return UnknownPaper;
    }
    return setPaper(key, it->second.first, it->second.second, orientation);
}

std::int32_t selectUserPaper(DocKey key, std::uint32_t width, std::uint32_t height,
                             std::uint32_t orientation)
{
    if (width > 100000 || height > 100000)
        return UnknownPaper;
    return setPaper(key, int(width), int(height), orientation);
}

std::int32_t getWidth(DocKey key)
{
    Page* page = nullptr;
    return currentPage(key, &page) == Ok ? page->width : 0;
}

std::int32_t getHeight(DocKey key)
{
    Page* page = nullptr;
    return currentPage(key, &page) == Ok ? page->height : 0;
}

// --- text ------------------------------------------------------------------------------------

std::int32_t textAbsolute(DocKey key, std::int32_t x, std::int32_t y, const QString& text)
{
    return recordText(find(key), Text::Absolute, x, y, 0, 0, 1, text);
}

std::int32_t textFormatted(DocKey key, std::int32_t y, std::int32_t align, const QString& text)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (align < 1 || align > 3)
        return Ok; // any other alignment draws nothing
    return recordText(doc, Text::Formatted, 0, y, 0, 0, align, text);
}

std::int32_t textArea(DocKey key, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                      std::int32_t y2, std::int32_t align, const QString& text)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (align < 1 || align > 3)
        return Ok;
    return recordText(doc, Text::Area, x1, y1, x2, y2, align, text);
}

namespace
{

// Measures the texts of one document in the font of its current target, each text once.
class Measure
{
  public:
    explicit Measure(Document& doc) : tools_(measuringTools(&doc))
    {
        if (doc.measured.size() <= tools_.fontId)
            doc.measured.resize(tools_.fontId + 1);
        advances_ = &doc.measured[tools_.fontId];
    }

    // The advance of `text` in the font, as QFontMetricsF::horizontalAdvance gives it.
    double advance(const QString& text)
    {
        if (const auto it = advances_->constFind(text); it != advances_->cend())
            return *it;
        if (!fm_)
            fm_.emplace(tools_.font);
        if (advances_->size() >= kMaxMeasuredPerFont)
            advances_->clear();
        const double w = fm_->horizontalAdvance(text);
        advances_->insert(text, w);
        return w;
    }

  private:
    static constexpr qsizetype kMaxMeasuredPerFont = 20000;
    const Tools& tools_;
    QHash<QString, double>* advances_ = nullptr;
    std::optional<QFontMetricsF> fm_; // made only when a text is measured for the first time
};

} // namespace

std::int32_t getTextWidth(DocKey key, const QString& text)
{
    Document* doc = find(key);
    if (!doc)
        return 0;
    return std::int32_t(std::ceil(Measure(*doc).advance(text) / kRefPerTenth));
}

std::int32_t getTextHeight(DocKey key, const QString&)
{
    Document* doc = find(key);
    if (!doc)
        return 0;
    const QFontMetricsF fm(measuringTools(doc).font);
    return std::int32_t(std::ceil(fm.height() / kRefPerTenth));
}

std::int32_t getTextPos(DocKey key, const QString& text, std::int32_t width)
{
    Document* doc = find(key);
    if (!doc)
        return 0;
    Measure measure(*doc);
    const double limit = width * kRefPerTenth;
    auto fits = [&](int n) { return measure.advance(text.left(n)) <= limit + 1e-6; };
    // Widths grow with the length: a text that fits whole is its own answer (most lines of a
    // wrapped text are), else the longest prefix that fits.
    int lo = 0, hi = int(text.size());
    if (fits(hi))
        return hi;
    --hi;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// --- shapes and bitmaps ----------------------------------------------------------------------

std::int32_t line(DocKey key, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    return record(key, Shape{Shape::Line, x1, y1, x2, y2});
}

std::int32_t rect(DocKey key, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    return record(key, Shape{Shape::Rect, x1, y1, x2, y2});
}

std::int32_t ellipse(DocKey key, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    return record(key, Shape{Shape::Ellipse, x1, y1, x2, y2});
}

std::int32_t circle(DocKey key, std::int32_t x, std::int32_t y, std::int32_t radius)
{
    return record(key, Shape{Shape::Circle, x, y, radius, 0});
}

// --- cursor ----------------------------------------------------------------------------------

void waitingCursor()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++g_waitCursors;
}

void normalCursor()
{
    while (g_waitCursors > 0) {
        QGuiApplication::restoreOverrideCursor();
        --g_waitCursors;
    }
}

} // namespace printkit
