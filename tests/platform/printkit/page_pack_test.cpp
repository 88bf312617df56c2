// A finished page packed and unpacked again gives back every operation, table size and cell with
// the same fields, at the ends of each field's range as well as in between (where a number takes
// the most bytes packed).
#include "platform/printkit/page_pack.h"

#include <gtest/gtest.h>
#include <limits>

using namespace printkit::detail;

namespace
{

// Both ends go into each fill whatever the case's own values are, so even the "zero" case packs
// the widest signed numbers beside narrow ones.
constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();
constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();

// One of every operation and cell with the field values `v` (signed) and `u` (unsigned).
void fill(DrawList& list, int v, std::uint32_t u)
{
    // The cast keeps the low 16 bits: 127 stays 127, the largest u gives 65535, and 1u << 28 gives
    // 0.
    const std::uint16_t u16 = std::uint16_t(u);
    // The remainder stays within 0 to 5: u = 127 gives 1 and the largest u gives 3.
    const std::uint8_t u8 = std::uint8_t(u % 6);
    list.ops.push_back(SetFont{u});
    list.ops.push_back(SetColor{QRgb(u)});
    list.ops.push_back(SetPen{v, -v});
    list.ops.push_back(SetBrush{u});
    // Three kinds times three alignments give nine texts per call. The mask keeps the text number
    // within kLastText, because the constructor takes it together with kind and alignment.
    for (const Text::Kind kind : {Text::Absolute, Text::Formatted, Text::Area})
        for (int align = 1; align <= 3; ++align)
            list.ops.push_back(Text(u & Text::kLastText, v, -v, v / 3, kMin + 1, kind, align));
    for (const Shape::Kind kind : {Shape::Line, Shape::Rect, Shape::Ellipse, Shape::Circle})
        list.ops.push_back(Shape{kind, v, kMax, -v, kMin});
    list.ops.push_back(Image{v, -v, kMin, kMax, u});
    list.ops.push_back(TableRef{v});
    // The last field is an arbitrary number here, not a real position in list.sizes, so the list
    // is fit for packing and comparing but not for drawing.
    list.tables.push_back(Table{v, -v, kMax, kMin, std::size_t(u)});
    list.sizes.push_back(v);
    list.sizes.push_back(kMin);
    // Every cell after the first differs from the one before in every field it may leave out.
    list.cells.push_back(CellText{u, v, -v, QRgb(u), u, u, u16, u16, u16, true});
    // Flipping the lowest bit or all bits guarantees a different value for every u: 127 becomes
    // 126 under u ^ 1, and 0 becomes 4294967295 under ~u.
    list.cells.push_back(CellText{u ^ 1, -v, v, QRgb(~u), ~u, ~u, u16, u16, 0xffff, false});
    list.cells.push_back(CellBorder{u, u16, u16, u16, u16, v, QRgb(u), u, u8, u8, 31});
    list.cells.push_back(CellBorder{~u, 0, 0xffff, 1, 2, -v, QRgb(~u), ~u, 5, 0, 0});
}

// Compares in order and stops at the first difference. A field added to an operation must be added
// here too, or its loss in packing goes unnoticed.
bool sameOps(const DrawList& a, const DrawList& b)
{
    // Equal lengths must be settled first, since the loop indexes b.ops by the length of a.ops.
    if (a.ops.size() != b.ops.size())
        return false;
    for (std::size_t i = 0; i < a.ops.size(); ++i) {
        const Op& x = a.ops[i];
        const Op& y = b.ops[i];
        // Once the alternatives match, the std::get on y inside the visitor cannot throw.
        if (x.index() != y.index())
            return false;
        // The visitor is instantiated for each operation type. The last branch has no type test
        // and takes whatever is left, comparing only index, as TableRef needs.
        const bool same = std::visit(
            [&](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                const T& p = std::get<T>(y);
                if constexpr (std::is_same_v<T, SetFont>)
                    return o.font == p.font;
                else if constexpr (std::is_same_v<T, SetColor>)
                    return o.color == p.color;
                else if constexpr (std::is_same_v<T, SetPen>)
                    return o.style == p.style && o.width == p.width;
                else if constexpr (std::is_same_v<T, SetBrush>)
                    return o.brush == p.brush;
                else if constexpr (std::is_same_v<T, Text>)
                    return o.packed == p.packed && o.x1 == p.x1 && o.y1 == p.y1 && o.x2 == p.x2 &&
                           o.y2 == p.y2;
                else if constexpr (std::is_same_v<T, Shape>)
                    return o.kind == p.kind && o.x1 == p.x1 && o.y1 == p.y1 && o.x2 == p.x2 &&
                           o.y2 == p.y2;
                else if constexpr (std::is_same_v<T, Image>)
                    return o.x == p.x && o.y == p.y && o.w == p.w && o.h == p.h &&
                           o.image == p.image;
                else
                    return o.index == p.index;
            },
            x);
        if (!same)
            return false;
    }
    return true;
}

bool sameCells(const DrawList& a, const DrawList& b)
{
    if (a.cells.size() != b.cells.size())
        return false;
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
        const CellOp& x = a.cells[i];
        const CellOp& y = b.cells[i];
        if (x.index() != y.index())
            return false;
        // Anything that is not a CellText is read as a CellBorder, so a third kind of cell would
        // make std::get throw until it gets its own branch.
        if (const auto* c = std::get_if<CellText>(&x)) {
            const CellText& d = std::get<CellText>(y);
            if (c->text != d.text || c->insetX != d.insetX || c->insetY != d.insetY ||
                c->color != d.color || c->font != d.font || c->table != d.table ||
                c->col != d.col || c->row != d.row || c->qtFlags != d.qtFlags ||
                c->singleLine != d.singleLine)
                return false;
        } else {
            const CellBorder& c2 = std::get<CellBorder>(x);
            const CellBorder& d = std::get<CellBorder>(y);
            if (c2.table != d.table || c2.c1 != d.c1 || c2.r1 != d.r1 || c2.c2 != d.c2 ||
                c2.r2 != d.r2 || c2.width != d.width || c2.color != d.color ||
                c2.brush != d.brush || c2.rowPen != d.rowPen || c2.colPen != d.colPen ||
                c2.sides != d.sides)
                return false;
        }
    }
    return true;
}

TEST(PagePack, EveryFieldComesBackAtTheEndsOfItsRange)
{
    // The pairs 63, 127 and -64, 128 sit on either side of the point where an unsigned value
    // outgrows seven bits.
    const struct {
        const char* name;
        int v;
        std::uint32_t u;
    } cases[] = {
        {"zero", 0, 0},          {"small", 63, 127},           {"one byte more", -64, 128},
        {"largest", kMax, kTop}, {"smallest", kMin, kTop - 1}, {"four bytes", -(1 << 27), 1u << 28},
    };
    for (const auto& c : cases) {
        // All cases share the same checks, so the trace tells which one failed.
        SCOPED_TRACE(c.name);
        DrawList list;
        // Many of them, so that the page takes several segments of each recording.
        for (int i = 0; i < 200; ++i)
            fill(list, c.v, c.u);
        // Each fill adds 19 operations and 4 cells, so the counts expected here are 3800 and 800.
        const PackedList packed = pack(list);
        EXPECT_EQ(packed.ops, list.ops.size());
        EXPECT_EQ(packed.cells, list.cells.size());
        const DrawList back = unpack(packed, Tools());
        EXPECT_TRUE(sameOps(list, back));
        EXPECT_TRUE(sameCells(list, back));
        EXPECT_EQ(back.sizes, list.sizes);
        // This check must stop the test, because the loop below indexes back.tables by the
        // original's length.
        ASSERT_EQ(back.tables.size(), list.tables.size());
        for (std::size_t i = 0; i < list.tables.size(); ++i) {
            const Table& t = list.tables[i];
            const Table& b = back.tables[i];
            // The original's sizesAt came from a 32-bit u, so narrowing it for the comparison
            // loses nothing.
            EXPECT_TRUE(t.x == b.x && t.y == b.y && t.cols == b.cols && t.rows == b.rows &&
                        std::uint32_t(t.sizesAt) == b.sizesAt);
        }
    }
}

} // namespace
