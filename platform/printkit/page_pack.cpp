// Packing and unpacking of pages, and the reading of packed pages one at a time.
//
// Layout of a packed list: the operations, the tables, their sizes, then the cell operations,
// each in recording order. Numbers are little-endian base-128 (seven bits a byte, the high bit
// set on every byte but the last); signed ones are zigzag-folded first, so that small negative
// values stay short. Colours are four plain bytes.
//
// Operation: a tag byte, the operation's kind (its index in Op) in the low three bits; a text
// keeps its kind in bits 3-4 and its alignment in bits 5-6, a shape its kind in bits 3-4.
// Cell: a tag byte, bit 0 clear for a text, set for a border; the other bits say which fields
// are the same as in the cell before and therefore left out.
#include "platform/printkit/page_pack.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace printkit::detail
{

namespace
{

// Writes into room made for the whole list beforehand (see pack): the bytes of a page are
// hundreds of thousands of small numbers over a long list, each written without a check.
class Writer
{
  public:
    explicit Writer(std::uint8_t* out) : at_(out) {}
    void byte(unsigned v) { *at_++ = std::uint8_t(v); }
    void number(std::uint32_t v)
    {
        while (v >= 0x80) {
            *at_++ = std::uint8_t(v | 0x80);
            v >>= 7;
        }
        *at_++ = std::uint8_t(v);
    }
    void signedNumber(std::int32_t v) { number((std::uint32_t(v) << 1) ^ std::uint32_t(v >> 31)); }
    // The four coordinates or sizes of a text, shape or bitmap.
    void fourSigned(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
    {
        signedNumber(a);
        signedNumber(b);
        signedNumber(c);
        signedNumber(d);
    }
    void plain(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            *at_++ = std::uint8_t(v >> (8 * i));
    }
    const std::uint8_t* end() const { return at_; }

  private:
    std::uint8_t* at_;
};

// The most bytes a number, an operation, a table and a cell can take packed.
constexpr std::size_t kNumberBytes = 5;
constexpr std::size_t kOpBytes = 1 + 5 * kNumberBytes;
constexpr std::size_t kTableBytes = 5 * kNumberBytes;
constexpr std::size_t kCellBytes = 1 + 8 * kNumberBytes + 4 + 3;

class Reader
{
  public:
    explicit Reader(const std::vector<std::uint8_t>& in) : in_(in) {}
    unsigned byte() { return at_ < in_.size() ? in_[at_++] : fail(); }
    std::uint32_t number()
    {
        std::uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const unsigned b = byte();
            v |= std::uint32_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        return fail();
    }
    std::int32_t signedNumber()
    {
        const std::uint32_t v = number();
        return std::int32_t((v >> 1) ^ (0u - (v & 1)));
    }
    std::uint32_t plain()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(byte()) << (8 * i);
        return v;
    }

  private:
    // The bytes are the kit's own, written by pack in the same process: running past them is a
    // fault of this file, never of a user's input.
    [[noreturn]] unsigned fail() const { throw std::logic_error("packed page cut short"); }

    const std::vector<std::uint8_t>& in_;
    std::size_t at_ = 0;
};

constexpr unsigned kBorder = 1;
constexpr unsigned kSameFont = 2;
constexpr unsigned kSameColor = 4;
constexpr unsigned kSameTable = 8;
constexpr unsigned kSingleLine = 16;
constexpr unsigned kSameInsets = 32;
constexpr unsigned kSameFlags = 64;

// What the cell before named, for the fields a cell may leave out.
struct CellsBefore {
    std::uint32_t font = 0, table = 0;
    QRgb color = 0;
    int insetX = 0, insetY = 0;
    std::uint16_t flags = 0;
};

// Each kind of operation: its tag byte and its fields.
void packOne(Writer& w, unsigned kind, const SetFont& o)
{
    w.byte(kind);
    w.number(o.font);
}
void packOne(Writer& w, unsigned kind, const SetColor& o)
{
    w.byte(kind);
    w.plain(o.color);
}
void packOne(Writer& w, unsigned kind, const SetPen& o)
{
    w.byte(kind);
    w.signedNumber(o.style);
    w.signedNumber(o.width);
}
void packOne(Writer& w, unsigned kind, const SetBrush& o)
{
    w.byte(kind);
    w.number(o.brush);
}
void packOne(Writer& w, unsigned kind, const Text& o)
{
    w.byte(kind | unsigned(o.kind()) << 3 | unsigned(o.align()) << 5);
    w.number(o.text());
    w.fourSigned(o.x1, o.y1, o.x2, o.y2);
}
void packOne(Writer& w, unsigned kind, const Shape& o)
{
    w.byte(kind | unsigned(o.kind) << 3);
    w.fourSigned(o.x1, o.y1, o.x2, o.y2);
}
void packOne(Writer& w, unsigned kind, const Image& o)
{
    w.byte(kind);
    w.fourSigned(o.x, o.y, o.w, o.h);
    w.number(o.image);
}
void packOne(Writer& w, unsigned kind, const TableRef& o)
{
    w.byte(kind);
    w.signedNumber(o.index);
}

void packOp(Writer& w, const Op& op)
{
    std::visit([&w, kind = unsigned(op.index())](const auto& o) { packOne(w, kind, o); }, op);
}

void unpackOp(Reader& r, Recording<Op>& ops)
{
    const unsigned tag = r.byte();
    switch (tag & 7) {
    case 0:
        ops.emplace_back(SetFont{r.number()});
        return;
    case 1:
        ops.emplace_back(SetColor{r.plain()});
        return;
    case 2: {
        const int style = r.signedNumber();
        ops.emplace_back(SetPen{style, r.signedNumber()});
        return;
    }
    case 3:
        ops.emplace_back(SetBrush{r.number()});
        return;
    case 4: {
        const std::uint32_t text = r.number();
        const int x1 = r.signedNumber(), y1 = r.signedNumber();
        const int x2 = r.signedNumber(), y2 = r.signedNumber();
        ops.emplace_back(Text(text, x1, y1, x2, y2, Text::Kind((tag >> 3) & 3), int(tag >> 5) & 3));
        return;
    }
    case 5: {
        const int x1 = r.signedNumber(), y1 = r.signedNumber();
        const int x2 = r.signedNumber(), y2 = r.signedNumber();
        ops.emplace_back(Shape{Shape::Kind((tag >> 3) & 3), x1, y1, x2, y2});
        return;
    }
    case 6: {
        const int x = r.signedNumber(), y = r.signedNumber();
        const int w = r.signedNumber(), h = r.signedNumber();
        ops.emplace_back(Image{x, y, w, h, r.number()});
        return;
    }
    default:
        ops.emplace_back(TableRef{r.signedNumber()});
        return;
    }
}

void packCell(Writer& w, const CellOp& op, CellsBefore& before)
{
    if (const auto* c = std::get_if<CellText>(&op)) {
        unsigned tag = 0;
        tag |= c->font == before.font ? kSameFont : 0u;
        tag |= c->color == before.color ? kSameColor : 0u;
        tag |= c->table == before.table ? kSameTable : 0u;
        tag |= c->singleLine ? kSingleLine : 0u;
        tag |= c->insetX == before.insetX && c->insetY == before.insetY ? kSameInsets : 0u;
        tag |= c->qtFlags == before.flags ? kSameFlags : 0u;
        w.byte(tag);
        w.number(c->text);
        if (!(tag & kSameInsets)) {
            w.signedNumber(c->insetX);
            w.signedNumber(c->insetY);
        }
        if (!(tag & kSameColor))
            w.plain(c->color);
        if (!(tag & kSameFont))
            w.number(c->font);
        if (!(tag & kSameTable))
            w.number(c->table);
        w.number(c->col);
        w.number(c->row);
        if (!(tag & kSameFlags))
            w.number(c->qtFlags);
        before.font = c->font;
        before.color = c->color;
        before.table = c->table;
        before.insetX = c->insetX;
        before.insetY = c->insetY;
        before.flags = c->qtFlags;
    } else if (const auto* b = std::get_if<CellBorder>(&op)) {
        unsigned tag = kBorder;
        tag |= b->color == before.color ? kSameColor : 0u;
        tag |= b->table == before.table ? kSameTable : 0u;
        w.byte(tag);
        if (!(tag & kSameTable))
            w.number(b->table);
        w.number(b->c1);
        w.number(b->r1);
        w.number(b->c2);
        w.number(b->r2);
        w.signedNumber(b->width);
        if (!(tag & kSameColor))
            w.plain(b->color);
        w.number(b->brush);
        w.byte(b->rowPen);
        w.byte(b->colPen);
        w.byte(b->sides);
        before.color = b->color;
        before.table = b->table;
    }
}

void unpackCell(Reader& r, Recording<CellOp>& cells, CellsBefore& before)
{
    const unsigned tag = r.byte();
    if (tag & kBorder) {
        CellBorder b{};
        b.table = (tag & kSameTable) ? before.table : r.number();
        b.c1 = std::uint16_t(r.number());
        b.r1 = std::uint16_t(r.number());
        b.c2 = std::uint16_t(r.number());
        b.r2 = std::uint16_t(r.number());
        b.width = r.signedNumber();
        b.color = (tag & kSameColor) ? before.color : r.plain();
        b.brush = r.number();
        b.rowPen = std::uint8_t(r.byte());
        b.colPen = std::uint8_t(r.byte());
        b.sides = std::uint8_t(r.byte());
        before.color = b.color;
        before.table = b.table;
        cells.emplace_back(b);
        return;
    }
    CellText c{};
    c.text = r.number();
    if (tag & kSameInsets) {
        c.insetX = before.insetX;
        c.insetY = before.insetY;
    } else {
        c.insetX = r.signedNumber();
        c.insetY = r.signedNumber();
    }
    c.color = (tag & kSameColor) ? before.color : r.plain();
    c.font = (tag & kSameFont) ? before.font : r.number();
    c.table = (tag & kSameTable) ? before.table : r.number();
    c.col = std::uint16_t(r.number());
    c.row = std::uint16_t(r.number());
    c.qtFlags = (tag & kSameFlags) ? before.flags : std::uint16_t(r.number());
    c.singleLine = (tag & kSingleLine) != 0;
    before.font = c.font;
    before.color = c.color;
    before.table = c.table;
    before.insetX = c.insetX;
    before.insetY = c.insetY;
    before.flags = c.qtFlags;
    cells.emplace_back(c);
}

} // namespace

PackedList pack(const DrawList& list)
{
    PackedList packed;
    packed.ops = std::uint32_t(list.ops.size());
    packed.cells = std::uint32_t(list.cells.size());
    packed.tables = std::uint32_t(list.tables.size());
    packed.sizes = std::uint32_t(list.sizes.size());
    // Written into room for the longest form, then kept at the length it took.
    const std::size_t room = list.ops.size() * kOpBytes + list.tables.size() * kTableBytes +
                             list.sizes.size() * kNumberBytes + list.cells.size() * kCellBytes;
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(room);
    Writer w(bytes.get());
    list.ops.forEach([&w](const Op& op) { packOp(w, op); });
    for (const Table& t : list.tables) {
        w.signedNumber(t.x);
        w.signedNumber(t.y);
        w.signedNumber(t.cols);
        w.signedNumber(t.rows);
        w.number(std::uint32_t(t.sizesAt));
    }
    for (const int size : list.sizes)
        w.signedNumber(size);
    CellsBefore before;
    list.cells.forEach([&](const CellOp& op) { packCell(w, op, before); });
    packed.bytes.assign(static_cast<const std::uint8_t*>(bytes.get()), w.end());
    packed.images.reserve(list.images.size());
    for (const QImage& image : list.images)
        packed.images.push_back(image);
    return packed;
}

DrawList unpack(const PackedList& packed, const Tools& defaults)
{
    DrawList list;
    list.tools = defaults;
    Reader r(packed.bytes);
    list.ops.reserve(packed.ops);
    for (std::uint32_t i = 0; i < packed.ops; ++i)
        unpackOp(r, list.ops);
    list.tables.reserve(packed.tables);
    for (std::uint32_t i = 0; i < packed.tables; ++i) {
        Table t{};
        t.x = r.signedNumber();
        t.y = r.signedNumber();
        t.cols = r.signedNumber();
        t.rows = r.signedNumber();
        t.sizesAt = r.number();
        list.tables.push_back(t);
    }
    list.sizes.reserve(packed.sizes);
    for (std::uint32_t i = 0; i < packed.sizes; ++i)
        list.sizes.push_back(r.signedNumber());
    list.cells.reserve(packed.cells);
    CellsBefore before;
    for (std::uint32_t i = 0; i < packed.cells; ++i)
        unpackCell(r, list.cells, before);
    for (const QImage& image : packed.images)
        list.images.emplace_back(image);
    return list;
}

const Page* pageAt(const Document& doc, int index)
{
    const int at = index - doc.flushed;
    if (at < 0 || at >= int(doc.pages.size()))
        return nullptr;
    const Page& page = doc.pages[std::size_t(at)];
    if (!page.packed)
        return &page;
    for (const auto& [number, open] : doc.opened)
        if (number == index)
            return &open;
    if (doc.opened.size() >= Document::kOpenedPages)
        doc.opened.pop_front();
    Page open;
    takePaper(page, open);
    open.header = page.header;
    open.footer = page.footer;
    open.list = unpack(*page.packed, doc.defaults);
    doc.opened.emplace_back(index, std::move(open));
    return &doc.opened.back().second;
}

void packPage(Document& doc, int index)
{
    const int at = index - doc.flushed;
    if (at < 0 || at >= int(doc.pages.size()))
        return;
    Page& page = doc.pages[std::size_t(at)];
    if (page.packed)
        return;
    page.packed = std::make_unique<PackedList>(pack(page.list));
    page.list = DrawList();
}

void unpackPage(Document& doc, int index)
{
    const int at = index - doc.flushed;
    if (at < 0 || at >= int(doc.pages.size()))
        return;
    Page& page = doc.pages[std::size_t(at)];
    if (!page.packed)
        return;
    // The list stays where it is: the document's tables point into it.
    page.list = unpack(*page.packed, doc.defaults);
    page.packed.reset();
    std::erase_if(doc.opened, [index](const auto& open) { return open.first == index; });
    doc.reopened.push_back(index);
}

} // namespace printkit::detail

namespace printkit
{

std::int32_t openPages(DocKey key)
{
    const detail::Document* doc = detail::find(key);
    if (!doc)
        return 0;
    const auto whole = std::count_if(doc->pages.begin(), doc->pages.end(),
                                     [](const detail::Page& page) { return !page.packed; });
    return std::int32_t(whole + std::ptrdiff_t(doc->opened.size()));
}

} // namespace printkit
