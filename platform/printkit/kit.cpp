// Recording side of the print kit: documents, modes, pages, drawing tools and drawing calls.
// Each call checks the document's state and appends to the display list of the current target.
#include "platform/printkit/kit.h"
#include "platform/printkit/model.h"

#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <memory>
#include <numeric>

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

std::map<std::uint32_t, QImage>& bitmaps()
{
    static std::map<std::uint32_t, QImage> images;
    return images;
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

const Page* pageAt(const Document& doc, int index)
{
    const int at = index - doc.flushed;
    if (at < 0 || at >= int(doc.pages.size()))
        return nullptr;
    return &doc.pages[std::size_t(at)];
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
std::uint32_t g_nextBitmap = 1;
int g_waitCursors = 0;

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

// The allocated block holding a text's characters, nullptr for a literal or raw data (reading it
// leaves the text as it is).
const void* blockOf(const QString& text)
{
    return const_cast<QString&>(text).data_ptr().d_ptr();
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

std::int32_t recordText(DocKey key, Text::Kind kind, int x1, int y1, int x2, int y2, int align,
                        const QString& text)
{
    Document* doc = find(key);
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

// A table with the list it is drawn on and its number in that list.
struct TableAt {
    Document* doc = nullptr;
    DrawList* list = nullptr;
    Table* table = nullptr;
    std::uint32_t index = 0;
};

std::int32_t lookupTable(DocKey key, std::int32_t tab, TableAt* out)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (tab < 1 || std::size_t(tab) > doc->tables.size())
        return UnknownTable;
    const Document::TableLoc& at = doc->tables[std::size_t(tab - 1)];
    if (at.page >= 0 && at.page < doc->flushed)
        return UnknownTable; // its page was output
    *out = {doc, at.list, &at.list->tables[std::size_t(at.index)], std::uint32_t(at.index)};
    return Ok;
}

// The number of the brush in the document's shared brushes (added when it is new).
std::uint32_t brushId(Document& doc, const Brush& b)
{
    const auto key = std::make_tuple(int(b.kind), b.color.rgba(), b.hatch, b.image.cacheKey());
    const auto it = doc.brushIds.find(key);
    if (it != doc.brushIds.end())
        return it->second;
    doc.brushes.push_back(b);
    const auto id = std::uint32_t(doc.brushes.size() - 1);
    doc.brushIds.emplace(key, id);
    return id;
}

QColor paletteColor(std::int32_t index)
{
    static const int palette[13][3] = {
        {100, 0, 0},     {0, 0, 100},     {0, 100, 0}, {180, 180, 0}, {150, 150, 0},
        {100, 100, 100}, {255, 255, 255}, {0, 0, 0},   {200, 0, 0},   {0, 0, 200},
        {0, 200, 0},     {200, 200, 200}, {50, 50, 50}};
    if (index < 0 || index > 12)
        return QColor(0, 0, 0);
    return QColor(palette[index][0], palette[index][1], palette[index][2]);
}

bool isTool(const Op& op)
{
    return std::holds_alternative<SetFont>(op) || std::holds_alternative<SetColor>(op) ||
           std::holds_alternative<SetPen>(op) || std::holds_alternative<SetBrush>(op);
}

// Records a tool selection. Drawing reads the tools in force, each kind (font, colour, pen,
// brush) apart, so a selection that nothing was drawn with before the next one of its kind has
// no effect: the next one takes its place. A list that shades cell after cell (colour, brush,
// colour back) then keeps one selection of each kind between two drawings.
void recordTool(DrawList& list, Op op)
{
    for (std::size_t i = 0; i < 4; ++i) {
        Op* before = list.ops.fromBack(i);
        if (!before || !isTool(*before))
            break;
        if (before->index() == op.index()) {
            *before = std::move(op);
            return;
        }
    }
    list.ops.push_back(std::move(op));
}

std::int32_t setColor(DocKey key, const QColor& color)
{
    DrawList* list = nullptr;
    if (const auto r = target(key, &list); r != Ok)
        return r;
    list->tools.color = color;
    recordTool(*list, SetColor{color.rgba()});
    return Ok;
}

std::int32_t setPen(DocKey key, int style, int width)
{
    DrawList* list = nullptr;
    if (const auto r = target(key, &list); r != Ok)
        return r;
    list->tools.penStyle = style;
    list->tools.penWidth = width;
    recordTool(*list, SetPen{style, width});
    return Ok;
}

std::int32_t setBrush(DocKey key, const Brush& brush)
{
    Document* doc = find(key);
    DrawList* list = nullptr;
    if (const auto r = target(doc, &list); r != Ok)
        return r;
    list->tools.brush = brush;
    list->tools.brushId = brushId(*doc, brush);
    recordTool(*list, SetBrush{list->tools.brushId});
    return Ok;
}

// Selects the font a request describes. A long list selects the same few fonts thousands of
// times: each request is built once per document, and equal fonts share one copy.
std::int32_t selectRequested(DocKey key, const FontRequest& request)
{
    DrawList* list = nullptr;
    if (const auto r = target(key, &list); r != Ok)
        return r;
    Document* doc = find(key);
    auto built = doc->builtFonts.find(request);
    if (built == doc->builtFonts.end()) {
        const auto& [face, height, weight, italic, underline, strikeOut, width] = request;
        const QFont font = makeFont(face, height, weight, italic, underline, strikeOut, width);
        auto same = std::find(doc->fonts.begin(), doc->fonts.end(), font);
        if (same == doc->fonts.end())
            same = doc->fonts.insert(doc->fonts.end(), font);
        built = doc->builtFonts.emplace(request, std::uint32_t(same - doc->fonts.begin())).first;
    }
    list->tools.font = doc->fonts[built->second];
    list->tools.fontId = built->second;
    recordTool(*list, SetFont{built->second});
    return Ok;
}

QImage readImage(const QString& file);

// Bitmap files are read once per path and file state: a logo drawn on every page is then one
// shared image, decoded once and embedded once in a PDF.
QImage loadImage(const QString& file)
{
    struct Entry {
        QDateTime modified;
        qint64 size;
        QImage image;
    };
    static std::map<QString, Entry> cache;
    const QFileInfo info(file);
    if (!info.isFile())
        return {};
    const QString path = info.absoluteFilePath();
    const auto hit = cache.find(path);
    if (hit != cache.end() && hit->second.modified == info.lastModified() &&
        hit->second.size == info.size())
        return hit->second.image;
    QImage image = readImage(path);
    if (image.isNull())
        return image;
    if (cache.size() >= 32)
        cache.clear();
    cache[path] = Entry{info.lastModified(), info.size(), image};
    return image;
}

QImage readImage(const QString& file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // Opaque images keep a compact format; the PDF writer embeds each distinct image once.
    if (!image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

std::int32_t recordImage(DocKey key, int x, int y, int w, int h, const QImage& image)
{
    if (!find(key))
        return InvalidHandle;
    if (image.isNull())
        return UnknownError;
    DrawList* list = nullptr;
    if (const auto r = target(key, &list); r != Ok)
        return r;
    list->images.emplace_back(image);
    list->ops.emplace_back(Image{x, y, w, h, std::uint32_t(list->images.size() - 1)});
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
        const Page& prev = doc->pages.back();
        page.width = prev.width;
        page.height = prev.height;
        page.left = prev.left;
        page.top = prev.top;
        page.right = prev.right;
        page.bottom = prev.bottom;
        DrawList& done = doc->pages.back().list;
        if (!doc->stream) {
            // A long document holds every page until it is output: the finished page gives
            // back the spare room its lists grew by (a table on it can still take cells later).
            done.ops.compact();
            done.cells.compact();
            done.tables.shrink_to_fit();
            done.sizes.shrink_to_fit();
        }
        // Pages of a list are much alike, and a list of two-page reports alternates two kinds:
        // room for the segments of as many operations as the page two back (else the page
        // before) spares growing the list of segments while the page is drawn.
        const std::size_t twoBack = doc->opsTwoBack;
        doc->opsTwoBack = done.ops.size();
        page.list.ops.reserve(twoBack > 0 ? twoBack : done.ops.size());
        page.list.cells.reserve(done.cells.size());
        page.list.tables.reserve(done.tables.size());
        page.list.sizes.reserve(done.sizes.size());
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
    return recordText(key, Text::Absolute, x, y, 0, 0, 1, text);
}

std::int32_t textFormatted(DocKey key, std::int32_t y, std::int32_t align, const QString& text)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (align < 1 || align > 3)
        return Ok; // any other alignment draws nothing
    return recordText(key, Text::Formatted, 0, y, 0, 0, align, text);
}

std::int32_t textArea(DocKey key, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                      std::int32_t y2, std::int32_t align, const QString& text)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (align < 1 || align > 3)
        return Ok;
    return recordText(key, Text::Area, x1, y1, x2, y2, align, text);
}

std::int32_t getTextWidth(DocKey key, const QString& text)
{
    Document* doc = find(key);
    if (!doc)
        return 0;
    const QFontMetricsF fm(measuringTools(doc).font);
    return std::int32_t(std::ceil(fm.horizontalAdvance(text) / kRefPerTenth));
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
    const QFontMetricsF fm(measuringTools(doc).font);
    const double limit = width * kRefPerTenth;
    // Widths grow with the length; find the longest prefix that fits.
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid)) <= limit + 1e-6)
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

std::uint32_t createBitmap(const QImage& image)
{
    if (image.isNull())
        return 0;
    const std::uint32_t handle = g_nextBitmap++;
    bitmaps()[handle] = image;
    return handle;
}

void deleteBitmap(std::uint32_t handle)
{
    bitmaps().erase(handle);
}

namespace
{
QImage bitmapOf(std::uint32_t handle)
{
    const auto it = bitmaps().find(handle);
    return it == bitmaps().end() ? QImage() : it->second;
}
} // namespace

std::int32_t bitmap(DocKey key, std::int32_t x, std::int32_t y, std::uint32_t handle)
{
    return recordImage(key, x, y, -1, -1, bitmapOf(handle));
}

std::int32_t bitmapBlt(DocKey key, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::uint32_t handle)
{
    return recordImage(key, x, y, width, height, bitmapOf(handle));
}

std::int32_t diBitmap(DocKey key, std::int32_t x, std::int32_t y, const QString& file)
{
    if (!find(key))
        return InvalidHandle;
    return recordImage(key, x, y, -1, -1, loadImage(file));
}

std::int32_t diBitmapBlt(DocKey key, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, const QString& file)
{
    if (!find(key))
        return InvalidHandle;
    return recordImage(key, x, y, width, height, loadImage(file));
}

// --- drawing tools ---------------------------------------------------------------------------

std::int32_t selectFont(DocKey key, const QString& face, std::int32_t height,
                        std::uint32_t /*pitchAndFamily*/, std::uint32_t flags)
{
    const int weight = (flags & 2) ? 900 : (flags & 1) ? 700 : 400;
    return selectRequested(key, FontRequest{face, std::abs(height), weight, (flags & 8) != 0,
                                            (flags & 4) != 0, (flags & 16) != 0, 0});
}

std::int32_t selectFontDirect(DocKey key, std::int32_t height, std::int32_t width,
                              std::int32_t /*escapement*/, std::int32_t /*orientation*/,
                              std::int32_t weight, std::uint32_t italic, std::uint32_t underline,
                              std::uint32_t strikeOut, std::uint32_t /*charSet*/,
                              std::uint32_t /*outPrecision*/, std::uint32_t /*clipPrecision*/,
                              std::uint32_t /*quality*/, std::uint32_t /*pitchAndFamily*/,
                              const QString& face)
{
    return selectRequested(key, FontRequest{face, std::abs(height) ? std::abs(height) : 35,
                                            weight > 0 ? weight : 400, italic != 0, underline != 0,
                                            strikeOut != 0, std::abs(width)});
}

std::int32_t selectColor(DocKey key, std::int32_t index)
{
    return setColor(key, paletteColor(index));
}

std::int32_t selectColorRGB(DocKey key, std::int32_t red, std::int32_t green, std::int32_t blue)
{
    return setColor(
        key, QColor(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255)));
}

std::int32_t selectPen(DocKey key, std::uint32_t style, std::int32_t width)
{
    return setPen(key, style > 5 ? 0 : int(style), std::max(0, width));
}

std::int32_t selectColorBrush(DocKey key)
{
    DrawList* list = nullptr;
    if (const auto r = target(key, &list); r != Ok)
        return r;
    Brush b;
    b.kind = Brush::Solid;
    b.color = list->tools.color;
    return setBrush(key, b);
}

std::int32_t selectPatternBrush(DocKey key, std::uint32_t pattern)
{
    DrawList* list = nullptr;
    if (const auto r = target(key, &list); r != Ok)
        return r;
    if (pattern > 5)
        return UnknownError;
    Brush b;
    b.kind = Brush::Hatch;
    b.color = list->tools.color;
    b.hatch = int(pattern);
    return setBrush(key, b);
}

std::int32_t selectBitmapBrush(DocKey key, std::uint32_t handle)
{
    DrawList* list = nullptr;
    if (const auto r = target(key, &list); r != Ok)
        return r;
    const QImage image = bitmapOf(handle);
    if (image.isNull())
        return UnknownError;
    Brush b;
    b.kind = Brush::Pattern;
    b.image = image;
    return setBrush(key, b);
}

// --- tables ----------------------------------------------------------------------------------

std::int32_t table(DocKey key, std::int32_t x, std::int32_t y, std::int32_t columns,
                   std::int32_t rows)
{
    Document* doc = find(key);
    DrawList* list = nullptr;
    if (!doc || target(key, &list) != Ok || columns <= 0 || rows <= 0 || columns > 1000 ||
        rows > 10000)
        return 0;
    list->tables.push_back(Table{x, y, columns, rows, list->sizes.size()});
    list->sizes.insert(list->sizes.end(), std::size_t(columns), 200);
    list->sizes.insert(list->sizes.end(), std::size_t(rows), 50);
    const int index = int(list->tables.size()) - 1;
    list->ops.emplace_back(TableRef{index});
    const int page = doc->mode == Mode::Page ? countPages(key) - 1 : -1;
    doc->tables.push_back({list, index, page});
    return int(doc->tables.size());
}

std::int32_t tableBorder(DocKey key, std::int32_t tab, std::int32_t firstCol, std::int32_t firstRow,
                         std::int32_t lastCol, std::int32_t lastRow, std::uint32_t rowPen,
                         std::uint32_t colPen, std::int32_t width, std::int32_t sides)
{
    TableAt at;
    if (const auto r = lookupTable(key, tab, &at); r != Ok)
        return r;
    const Table* t = at.table;
    if (firstCol < 1 || firstRow < 1 || lastCol > t->cols || lastRow > t->rows ||
        firstCol > lastCol || firstRow > lastRow)
        return CellOutsideTable;
    const Tools& tools = measuringTools(at.doc);
    // Only the five side and fill bits are drawn.
    at.list->cells.emplace_back(
        CellBorder{at.index, std::uint16_t(firstCol), std::uint16_t(firstRow),
                   std::uint16_t(lastCol), std::uint16_t(lastRow), std::max(0, width),
                   tools.color.rgba(), tools.brushId, std::uint8_t(rowPen > 5 ? 0 : rowPen),
                   std::uint8_t(colPen > 5 ? 0 : colPen), std::uint8_t(sides & 31)});
    return Ok;
}

std::int32_t setCellWidth(DocKey key, std::int32_t tab, std::int32_t col, std::int32_t width)
{
    TableAt at;
    if (const auto r = lookupTable(key, tab, &at); r != Ok)
        return r;
    if (col < 1 || col > at.table->cols)
        return CellOutsideTable;
    at.list->widths(*at.table)[col - 1] = std::max(0, width);
    return Ok;
}

std::int32_t setCellHeight(DocKey key, std::int32_t tab, std::int32_t row, std::int32_t height)
{
    TableAt at;
    if (const auto r = lookupTable(key, tab, &at); r != Ok)
        return r;
    if (row < 1 || row > at.table->rows)
        return CellOutsideTable;
    at.list->heights(*at.table)[row - 1] = std::max(0, height);
    return Ok;
}

namespace
{
// One size (negative taken as 0) for every column or every row of a table.
std::int32_t setAllSizes(DocKey key, std::int32_t tab, bool widths, std::int32_t size)
{
    TableAt at;
    if (const auto r = lookupTable(key, tab, &at); r != Ok)
        return r;
    const Table& t = *at.table;
    int* first = widths ? at.list->widths(t) : at.list->heights(t);
    std::fill(first, first + (widths ? t.cols : t.rows), std::max(0, size));
    return Ok;
}
} // namespace

std::int32_t setAllCellWidths(DocKey key, std::int32_t tab, std::int32_t width)
{
    return setAllSizes(key, tab, true, width);
}

std::int32_t setAllCellHeights(DocKey key, std::int32_t tab, std::int32_t height)
{
    return setAllSizes(key, tab, false, height);
}

std::int32_t setCell(DocKey key, std::int32_t tab, std::int32_t col, std::int32_t row,
                     std::int32_t inset, const QString& text, std::int32_t align)
{
    TableAt at;
    if (const auto r = lookupTable(key, tab, &at); r != Ok)
        return r;
    if (col < 1 || col > at.table->cols || row < 1 || row > at.table->rows)
        return CellOutsideTable;
    const Tools& tools = measuringTools(at.doc);
    int flags = Qt::AlignTop;
    int insetX = inset;
    if (align == 2)
        flags |= Qt::AlignRight;
    else if (align == 3) {
        flags |= Qt::AlignHCenter;
        insetX = 0;
    } else
        flags |= Qt::AlignLeft;
    at.list->cells.emplace_back(
        CellText{kept(*at.doc, *at.list, text), insetX, 0, tools.color.rgba(), tools.fontId,
                 at.index, std::uint16_t(col), std::uint16_t(row), std::uint16_t(flags), true});
    return Ok;
}

std::int32_t setCellEx(DocKey key, std::int32_t tab, std::int32_t col, std::int32_t row,
                       std::int32_t insetX, std::int32_t insetY, std::uint32_t format,
                       const QString& text)
{
    TableAt at;
    if (const auto r = lookupTable(key, tab, &at); r != Ok)
        return r;
    if (col < 1 || col > at.table->cols || row < 1 || row > at.table->rows)
        return CellOutsideTable;
    const Tools& tools = measuringTools(at.doc);
    int flags = (format & 1) ? Qt::AlignHCenter : (format & 2) ? Qt::AlignRight : Qt::AlignLeft;
    const bool singleLine = (format & 32) != 0;
    if (format & 4)
        flags |= singleLine ? Qt::AlignVCenter : Qt::AlignTop;
    else if (format & 8)
        flags |= singleLine ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if ((format & 16) && !singleLine)
        flags |= Qt::TextWordWrap;
    at.list->cells.emplace_back(CellText{kept(*at.doc, *at.list, text), insetX, insetY,
                                         tools.color.rgba(), tools.fontId, at.index,
                                         std::uint16_t(col), std::uint16_t(row),
                                         std::uint16_t(flags), !(format & 16) || singleLine});
    return Ok;
}

std::int32_t getTableRight(DocKey key, std::int32_t tab)
{
    TableAt at;
    if (lookupTable(key, tab, &at) != Ok)
        return 0;
    const int* w = at.list->widths(*at.table);
    return std::accumulate(w, w + at.table->cols, at.table->x);
}

std::int32_t getTableBottom(DocKey key, std::int32_t tab)
{
    TableAt at;
    if (lookupTable(key, tab, &at) != Ok)
        return 0;
    const int* h = at.list->heights(*at.table);
    return std::accumulate(h, h + at.table->rows, at.table->y);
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
