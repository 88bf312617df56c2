// The recorded form of a print document: per page a display list of drawing tools and drawing
// operations, plus the header and footer lists that every page repeats. Positions are kept as
// given (tenths of a millimetre, margin-relative, negative = counted back from the far edge) and
// resolved against the page when it renders, so the header and footer follow each page's
// margins. Kept inside the kit; the render and output code read it.
#pragma once

#include "platform/printkit/kit.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRgb>
#include <QString>
#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>

namespace printkit::detail
{

// Reference resolution of recorded fonts and of the render: 1200 dots per inch.
constexpr double kRefDpi = 1200.0;
// Reference pixels per tenth of a millimetre.
constexpr double kRefPerTenth = kRefDpi / 254.0;

// The operations of a list or a table in recording order, held in small segments that never
// move once written: a long page grows by a further segment instead of copying what it holds.
// A segment stays below a kilobyte, a size the C library hands out from its quick lists; a
// larger request made it sort through every small block freed since the last one, and a list
// frees many small texts between two pages. A finished page gives back only the spare room of
// its last segment, and only when that is more than an eighth of the list.
template <class T> class Recording
{
  public:
    static constexpr std::size_t kSegment = std::max<std::size_t>(4, 896 / sizeof(T));

    class const_iterator
    {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const std::vector<std::vector<T>>* parts, std::size_t part, std::size_t at)
            : parts_(parts), part_(part), at_(at)
        {
            skipEmpty();
        }
        const T& operator*() const { return (*parts_)[part_][at_]; }
        const T* operator->() const { return &(*parts_)[part_][at_]; }
        const_iterator& operator++()
        {
            ++at_;
            skipEmpty();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& o) const { return part_ == o.part_ && at_ == o.at_; }

      private:
        void skipEmpty()
        {
            while (parts_ && part_ < parts_->size() && at_ >= (*parts_)[part_].size()) {
                ++part_;
                at_ = 0;
            }
        }
        const std::vector<std::vector<T>>* parts_ = nullptr;
        std::size_t part_ = 0, at_ = 0;
    };

    const_iterator begin() const { return const_iterator(&parts_, 0, 0); }
    const_iterator end() const { return const_iterator(&parts_, parts_.size(), 0); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Operation `i` in recording order (every segment but the last holds kSegment of them).
    const T& operator[](std::size_t i) const { return parts_[i / kSegment][i % kSegment]; }

    // Calls `f` with each operation in recording order (quicker than the iterators for a whole
    // pass).
    template <class F> void forEach(F&& f) const
    {
        for (const std::vector<T>& part : parts_)
            for (const T& op : part)
                f(op);
    }

    // Room for the segments of `n` operations.
    void reserve(std::size_t n) { parts_.reserve(n / kSegment + 1); }
    template <class... A> T& emplace_back(A&&... args)
    {
        if (parts_.empty() || parts_.back().size() >= kSegment) {
            parts_.emplace_back();
            parts_.back().reserve(kSegment);
        }
        ++size_;
        return parts_.back().emplace_back(std::forward<A>(args)...);
    }
    // The operation `i` places before the last one (0 = the last), or nullptr.
    T* fromBack(std::size_t i)
    {
        for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) {
            if (i < part->size())
                return &(*part)[part->size() - 1 - i];
            i -= part->size();
        }
        return nullptr;
    }
    void push_back(const T& op) { emplace_back(op); }
    void push_back(T&& op) { emplace_back(std::move(op)); }
    // Gives back the spare room of the last segment (the only one that can have any) when it
    // is more than an eighth of the list; only the last segment's operations move.
    void compact()
    {
        if (parts_.empty())
            return;
        std::vector<T>& last = parts_.back();
        if (last.capacity() - last.size() > size_ / 8)
            last.shrink_to_fit();
        parts_.shrink_to_fit();
    }

  private:
    std::vector<std::vector<T>> parts_;
    std::size_t size_ = 0;
};

struct Brush {
    enum Kind { None, Solid, Hatch, Pattern } kind = None;
    QColor color;
    int hatch = 0;
    QImage image;
};

// The tools in force on a list. The font and the brush also carry their number in the
// document's shared fonts and brushes, which is what the recorded operations hold.
struct Tools {
    QFont font; // pixel size in reference pixels
    std::uint32_t fontId = 0;
    QColor color = Qt::black;
    QRgb rgba = qRgb(0, 0, 0); // `color` as the recorded operations hold it
    int penStyle = 0;
    int penWidth = 1;
    Brush brush;
    std::uint32_t brushId = 0;
};

// The recorded operations are small: a long list holds hundreds of thousands of them until its
// output. Fonts and brushes are numbers in the document's shared ones, colours are RGBA values,
// texts are numbers of a copy the document or the list keeps (see textOf) and bitmaps numbers
// in the list's own.
struct SetFont {
    std::uint32_t font;
};
struct SetColor {
    QRgb color;
};
struct SetPen {
    int style;
    int width;
};
struct SetBrush {
    std::uint32_t brush;
};
// A text operation keeps its kind and alignment (1 to 3) in the top four bits of its text's
// number, which keeps the operation within 20 bytes.
struct Text {
    enum Kind : std::uint8_t { Absolute, Formatted, Area };
    static constexpr std::uint32_t kLastText = (1u << 28) - 1; // the highest text number

    Text(std::uint32_t text, int x1, int y1, int x2, int y2, Kind kind, int align)
        : packed(text | std::uint32_t(kind) << 28 | std::uint32_t(align & 3) << 30), x1(x1), y1(y1),
          x2(x2), y2(y2)
    {
    }
    std::uint32_t text() const { return packed & kLastText; }
    Kind kind() const { return Kind((packed >> 28) & 3); }
    int align() const { return int(packed >> 30); }

    std::uint32_t packed;
    int x1, y1, x2, y2;
};
struct Shape {
    enum Kind { Line, Rect, Ellipse, Circle } kind;
    int x1, y1, x2, y2;
};
struct Image {
    int x, y, w, h; // w, h < 0: the bitmap's own size
    std::uint32_t image;
};
struct TableRef {
    int index;
};
using Op = std::variant<SetFont, SetColor, SetPen, SetBrush, Text, Shape, Image, TableRef>;

// The cell operations of every table of a list, in one recording, each naming its table.
struct CellText {
    std::uint32_t text;
    int insetX, insetY;
    QRgb color;
    std::uint32_t font;
    std::uint32_t table;
    std::uint16_t col, row;
    std::uint16_t qtFlags;
    bool singleLine;
};
struct CellBorder {
    std::uint32_t table;
    std::uint16_t c1, r1, c2, r2;
    int width;
    QRgb color;
    std::uint32_t brush;
    std::uint8_t rowPen, colPen, sides;
};
using CellOp = std::variant<CellText, CellBorder>;

// A table's column widths and then its row heights are `cols + rows` numbers of its list's
// `sizes` from `sizesAt` on.
struct Table {
    int x, y, cols, rows;
    std::size_t sizesAt;
};

struct DrawList {
    DrawList() = default;
    DrawList(DrawList&&) = default;
    DrawList& operator=(DrawList&&) = default;
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    Recording<Op> ops;
    std::vector<Table> tables;
    std::vector<int> sizes;  // the tables' widths and heights
    Recording<CellOp> cells; // the tables' cell operations in recording order
    // The texts of a page that streams out are its own, dropped with it; the texts of every
    // other list are the document's, each distinct one kept once until the output.
    bool ownTexts = false;
    Recording<QString> texts;
    Recording<QImage> images; // the list's bitmaps
    Tools tools;              // the tools in force at the end of the list (for measuring)

    int* widths(const Table& t) { return sizes.data() + t.sizesAt; }
    int* heights(const Table& t) { return sizes.data() + t.sizesAt + t.cols; }
    const int* widths(const Table& t) const { return sizes.data() + t.sizesAt; }
    const int* heights(const Table& t) const { return sizes.data() + t.sizesAt + t.cols; }
};

// A finished page's list in its packed form (see page_pack.h).
struct PackedList {
    std::vector<std::uint8_t> bytes;
    std::vector<QImage> images; // the list's bitmaps (shared, not copied)
    // How many of each the list holds, so that unpacking reserves its room once.
    std::uint32_t ops = 0, cells = 0, tables = 0, sizes = 0;
};

struct Page {
    int width = 2100, height = 2970;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool header = true, footer = true;
    // While `packed` is set, `list` is empty and the page's drawing is in the packed form.
    DrawList list;
    std::unique_ptr<PackedList> packed;
};

enum class Mode { None, Page, Header, Footer };

// An output that takes the pages while the document is drawn (see streamToFile); it lives in the
// document and is given up with it when it was not finished.
class Stream
{
  public:
    virtual ~Stream() = default;
};

// What a selected font is built from: face as given, height, weight, italic, underline,
// strike-out and width (tenths of a millimetre).
using FontRequest = std::tuple<QString, int, int, bool, bool, bool, int>;

// The default tools before the first selection: Liberation Sans of 3.5 mm, black, thin solid
// pen, no brush.
Tools defaultTools();

struct Document {
    QString name;
    QString driver;
    QString chosenPrinter;
    int holders = 1;
    Mode mode = Mode::None;
    double scale = 1; // every page's drawing scale about its top left margin corner (setScale)
    bool headerDefined = false, footerDefined = false;
    std::uint32_t options1 = 0, options2 = 0;
    DrawList header, footer;
    // The pages not yet output: page number `flushed` + 1 is the first of them. Without a
    // stream nothing is flushed and every page stays until the document is freed, each finished
    // page packed.
    std::deque<Page> pages;
    int flushed = 0;
    // Packed pages unpacked for reading (an output or a preview renders one page at a time),
    // the last one read at the back; at most kOpenedPages of them.
    static constexpr std::size_t kOpenedPages = 2;
    mutable std::deque<std::pair<int, Page>> opened;
    // Packed pages unpacked in place because a table on them took more cells; packed again
    // when the next page begins.
    std::vector<int> reopened;
    std::unique_ptr<Stream> stream;
    struct TableLoc {
        DrawList* list;
        int index;
        int page; // index of its page (from 0), -1 in the header or footer
    };
    std::vector<TableLoc> tables; // table number n at n - 1; numbers are handed out in order
    // Every distinct font and brush selected, shared by the operations using it by number; the
    // default tools' font and brush are number 0.
    std::vector<QFont> fonts;
    std::vector<Brush> brushes;
    std::map<std::tuple<int, QRgb, int, qint64>, std::uint32_t> brushIds;
    std::size_t opsTwoBack = 0; // operations of the page before the last finished one
    std::map<FontRequest, std::uint32_t> builtFonts; // each font request built once
    Tools defaults = defaultTools();                 // the tools of a new page or list
    // Every distinct text of the pages kept until the output, held once and numbered: a long
    // list repeats its captions and small numbers on every page.
    struct TextHash {
        std::size_t operator()(const QString& s) const { return qHash(s); }
    };
    std::unordered_map<QString, std::uint32_t, TextHash> texts;
    std::vector<const QString*> keptTexts; // the texts of `texts` by number
    // The texts of `texts` found last by the characters they share with the text asked for: a
    // list hands the same caption and number texts over again and again, and characters that a
    // kept text shares cannot change while it is kept (a shared block is copied before it is
    // written; a literal never changes). Direct-mapped by the characters' address.
    struct SeenText {
        const void* block = nullptr;
        const QChar* data = nullptr;
        qsizetype size = 0;
        const QString* kept = nullptr;
        std::uint32_t number = 0;
    };
    std::vector<SeenText> seenTexts;
    // The advances of the texts measured so far (getTextWidth, getTextPos), by font number: a
    // list measures the same captions, header texts and verdict lines on page after page, and
    // each measurement shapes the text again. Started afresh per font now and then.
    std::vector<QHash<QString, double>> measured;

    Document();
};

// Text number `text` of a list's operations.
inline const QString& textOf(const Document& doc, const DrawList& list, std::uint32_t text)
{
    return list.ownTexts ? list.texts[text] : *doc.keptTexts[text];
}

// The document for a key, or nullptr.
Document* find(DocKey key);
// The display list drawing goes to (the current page, the header or the footer), or a result
// number why there is none.
std::int32_t target(Document* doc, DrawList** list);
std::int32_t target(DocKey key, DrawList** list);
// The number an operation of `list` holds `text` by: of one copy of each distinct text in the
// document for the pages that stay until the output, of the list's own copy on a page that
// streams out (dropped with the page).
std::uint32_t kept(Document& doc, DrawList& list, const QString& text);
// The tools used for measuring: those of the current target, else the defaults.
const Tools& measuringTools(const Document* doc);
// The bitmap registered under `handle`; a null image for an unknown handle.
QImage bitmapOf(std::uint32_t handle);
// Packs the finished page `index` (from 0) / unpacks it in place for a table that takes more
// cells (packed again when the next page begins); nothing for a page output already.
void packPage(Document& doc, int index);
void unpackPage(Document& doc, int index);
// Gives `to` the paper size and margins of `from`.
void takePaper(const Page& from, Page& to);
// Page `index` (from 0) of the document, or nullptr when there is none or it was output already.
// A packed page is unpacked for the reading: the page stays valid until the next call.
const Page* pageAt(const Document& doc, int index);
// Outputs the finished pages to the document's stream (all pages with `all`, else all but the
// current one); Ok, or the stream's first failure.
std::int32_t flushPages(DocKey key, Document& doc, bool all);
// Font with the face resolved to an installed metric-compatible family.
QFont makeFont(const QString& face, double heightTenths, int weight, bool italic, bool underline,
               bool strikeOut, double widthTenths = 0);
// Pages selected by a page list (indexes from 0, in the order given); false when malformed.
bool parsePageList(const QString& pages, int pageCount, std::vector<int>* out);

} // namespace printkit::detail
