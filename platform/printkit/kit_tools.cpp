// The kit's drawing tools: fonts, colours, pens and brushes selected for the current target.
// Each selection is kept in the list's tools (for measuring) and recorded for the drawing that
// follows.
#include "platform/printkit/kit.h"
#include "platform/printkit/model.h"

#include <algorithm>

namespace printkit
{

using namespace detail;

namespace
{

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
    list->tools.rgba = color.rgba();
    recordTool(*list, SetColor{list->tools.rgba});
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

} // namespace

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

} // namespace printkit
