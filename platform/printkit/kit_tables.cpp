// The kit's tables: a grid placed on the current target with column widths, row heights, cell
// texts and borders recorded into its list. A table on a finished page still takes cells until
// the page is output (its page is unpacked for them).
#include "platform/printkit/kit.h"
#include "platform/printkit/model.h"

#include <numeric>
#include <optional>

namespace printkit
{

using namespace detail;

namespace
{

// A table with the list it is drawn on and its number in that list.
struct TableAt {
    Document* doc = nullptr;
    // The list the table was created on; later cells and sizes go there even when the document has
    // since moved to another page or mode.
    DrawList* list = nullptr;
    Table* table = nullptr;
    // Cell records carry this number to name their table, because one list can hold several.
    std::uint32_t index = 0;
};

// Turns a table key into its document, list and table. Keys count from 1 across the whole
// document, so key 3 is entry 2 of doc->tables. `out` is filled only on Ok, so a caller must
// return on any other result before it uses the pointers.
std::int32_t lookupTable(DocKey key, std::int32_t tab, TableAt* out)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (tab < 1 || std::size_t(tab) > doc->tables.size())
        return UnknownTable;
    const Document::TableLoc& at = doc->tables[std::size_t(tab - 1)];
    // Tables made in header or footer mode carry page -1 and skip this test and the unpacking
    // below. With `flushed` at 3, pages 0 to 2 are refused.
    if (at.page >= 0 && at.page < doc->flushed)
        return UnknownTable; // its page was output
    // Only a finished page can be packed, never the page being drawn.
    if (at.page >= 0 && at.page + 1 < countPages(key))
        unpackPage(*doc, at.page);
    *out = {doc, at.list, &at.list->tables[std::size_t(at.index)], std::uint32_t(at.index)};
    return Ok;
}

} // namespace

// --- tables ----------------------------------------------------------------------------------

std::int32_t table(DocKey key, std::int32_t x, std::int32_t y, std::int32_t columns,
                   std::int32_t rows)
{
    Document* doc = find(key);
    DrawList* list = nullptr;
    // Everything is checked before the first change, so a refused table leaves no trace in the
    // list or the document. The upper limits also let column and row numbers fit the 16-bit fields
    // of the cell records.
    if (!doc || target(key, &list) != Ok || columns <= 0 || rows <= 0 || columns > 1000 ||
        rows > 10000)
        return 0;
    // The start offset is read before the sizes are appended. Columns come first, then rows: with
    // 10 sizes already present, a table of 3 columns and 2 rows takes 10 to 12 for widths and 13
    // to 14 for heights. Columns start at 20 mm, rows at 5 mm.
    list->tables.push_back(Table{x, y, columns, rows, list->sizes.size()});
    list->sizes.insert(list->sizes.end(), std::size_t(columns), 200);
    list->sizes.insert(list->sizes.end(), std::size_t(rows), 50);
    const int index = int(list->tables.size()) - 1;
    // Fixes the table's place among the list's drawing operations; its cells are stored apart and
    // may follow later.
    list->ops.emplace_back(TableRef{index});
    const int page = doc->mode == Mode::Page ? countPages(key) - 1 : -1;
    doc->tables.push_back({list, index, page});
    // The new size is the new entry's position plus one, which is what lookupTable() subtracts
    // again.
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
    // Both corners are inclusive. Together these tests keep all four numbers between 1 and the
    // table's size, so the narrowing casts below lose nothing.
    if (firstCol < 1 || firstRow < 1 || lastCol > t->cols || lastRow > t->rows ||
        firstCol > lastCol || firstRow > lastRow)
        return CellOutsideTable;
    // Colour and brush are copied into the record now, so later selections leave this border
    // unchanged. They come from the document's tools, not from the table's list.
    const Tools& tools = measuringTools(at.doc);
    // Only the five side and fill bits are drawn.
    at.list->cells.emplace_back(
        CellBorder{at.index, std::uint16_t(firstCol), std::uint16_t(firstRow),
                   std::uint16_t(lastCol), std::uint16_t(lastRow), std::max(0, width), tools.rgba,
                   tools.brushId, std::uint8_t(rowPen > 5 ? 0 : rowPen),
                   std::uint8_t(colPen > 5 ? 0 : colPen), std::uint8_t(sides & 31)});
    return Ok;
}

namespace
{
// The size (negative taken as 0) of column or row `index` (from 1), or of every column or every
// row without one.
std::int32_t setSizes(DocKey key, std::int32_t tab, bool widths, std::optional<std::int32_t> index,
                      std::int32_t size)
{
    TableAt at;
    if (const auto r = lookupTable(key, tab, &at); r != Ok)
        return r;
    const Table& t = *at.table;
    const int count = widths ? t.cols : t.rows;
    if (index && (*index < 1 || *index > count))
        return CellOutsideTable;
    // Widths and heights of all tables in a list share one array, so the index check and `count`
    // keep a write from reaching a neighbour's sizes. Column 3 is written at first[2].
    int* first = widths ? at.list->widths(t) : at.list->heights(t);
    if (index)
        first[*index - 1] = std::max(0, size);
    else
        std::fill(first, first + count, std::max(0, size));
    return Ok;
}
} // namespace

std::int32_t setCellWidth(DocKey key, std::int32_t tab, std::int32_t col, std::int32_t width)
{
    return setSizes(key, tab, true, col, width);
}

std::int32_t setCellHeight(DocKey key, std::int32_t tab, std::int32_t row, std::int32_t height)
{
    return setSizes(key, tab, false, row, height);
}

std::int32_t setAllCellWidths(DocKey key, std::int32_t tab, std::int32_t width)
{
    return setSizes(key, tab, true, std::nullopt, width);
}

std::int32_t setAllCellHeights(DocKey key, std::int32_t tab, std::int32_t height)
{
    return setSizes(key, tab, false, std::nullopt, height);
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
    // Each call appends a text; a second one for the same cell does not replace the first. The
    // closing `true` marks text without word wrap, as setCellEx() works it out from its format.
    at.list->cells.emplace_back(CellText{kept(*at.doc, *at.list, text), insetX, 0, tools.rgba,
                                         tools.fontId, at.index, std::uint16_t(col),
                                         std::uint16_t(row), std::uint16_t(flags), true});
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
    // Centre wins over right when both bits are set, so format 3 is centred.
    int flags = (format & 1) ? Qt::AlignHCenter : (format & 2) ? Qt::AlignRight : Qt::AlignLeft;
    // Bit 32 is the Windows single-line flag. Vertical centring and bottom alignment take effect
    // only with it: format 37 (32 + 4 + 1) is centred both ways, while format 5 is centred
    // horizontally and stays at the top.
    const bool singleLine = (format & 32) != 0;
    if (format & 4)
        flags |= singleLine ? Qt::AlignVCenter : Qt::AlignTop;
    else if (format & 8)
        flags |= singleLine ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    // Single line overrides word wrap, so format 48 does not wrap and format 16 does. The last
    // value of the record below follows the same rule.
    if ((format & 16) && !singleLine)
        flags |= Qt::TextWordWrap;
    at.list->cells.emplace_back(CellText{kept(*at.doc, *at.list, text), insetX, insetY, tools.rgba,
                                         tools.fontId, at.index, std::uint16_t(col),
                                         std::uint16_t(row), std::uint16_t(flags),
                                         !(format & 16) || singleLine});
    return Ok;
}

std::int32_t getTableRight(DocKey key, std::int32_t tab)
{
    TableAt at;
    if (lookupTable(key, tab, &at) != Ok)
        return 0;
    // Adds the column widths to the table's x: placed at 100 with three columns of 200, the edge
    // is 700. The lookup can unpack a finished page even though this only measures.
    const int* w = at.list->widths(*at.table);
    return std::accumulate(w, w + at.table->cols, at.table->x);
}

std::int32_t getTableBottom(DocKey key, std::int32_t tab)
{
    TableAt at;
    if (lookupTable(key, tab, &at) != Ok)
        return 0;
    // Only the row heights set so far count; cell text does not enlarge a row.
    const int* h = at.list->heights(*at.table);
    return std::accumulate(h, h + at.table->rows, at.table->y);
}

} // namespace printkit
