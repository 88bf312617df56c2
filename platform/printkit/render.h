// Rendering of recorded pages onto any QPainter (PDF writer, printer, preview image). Every
// output goes through renderPage, so the pages look the same everywhere.
#pragma once

#include "platform/printkit/kit.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <vector>

class QFontMetricsF;
class QPainter;
class QPointF;

namespace printkit
{

// The texts of one output run, by font: their widths, and on a PDF device their shaped glyphs.
// Most texts of a long document repeat from page to page (captions, labels, small numbers, grades),
// and measuring or drawing a text shapes it again each time; an output run hands one of these to
// every page it renders, so that each text is shaped once.
class TextCache
{
  public:
    // `keepGlyphs` false draws every text through the painter's own text path (for a single
    // page, shaping a text once for later pages would cost more than it saves).
    explicit TextCache(bool keepGlyphs = true) : keepGlyphs_(keepGlyphs) {}

    // The advance of `text` in `font` (whose metrics are `fm`), measured once per font and text.
    double width(const QFont& font, const QFontMetricsF& fm, const QString& text);
    // Draws the one-line `text` with its baseline starting at `origin`, in the painter's font,
    // which was set from `font`: the same page description as painter.drawText(origin, text).
    // On a PDF device a left-to-right Latin text is drawn from its glyphs, shaped the first time
    // the run draws it in that font.
    void draw(QPainter& painter, const QFont& font, const QPointF& origin, const QString& text);
    // The texts drawn from kept glyphs since the run began.
    qsizetype glyphTexts() const { return glyphTexts_; }

  private:
    struct Entry {
        double width = -1;   // not measured yet while negative
        bool shaped = false; // `glyphs` was made
        QGlyphRun glyphs;    // positioned from the baseline origin; empty: drawn as text
    };
    struct PerFont {
        QFont font;
        QHash<QString, Entry> texts;
    };
    Entry& entry(const QFont& font, const QString& text);

    std::vector<PerFont> fonts_;
    std::size_t last_ = 0;
    bool keepGlyphs_;
    qsizetype glyphTexts_ = 0;
};

// Paper size of page `index` (from 0) in tenths of a millimetre; empty when there is no page.
QSizeF pageSizeTenths(DocKey doc, int index);
// Draws page `index` (from 0) with its header and footer. `pixelsPerTenth` is the number of
// painter units per tenth of a millimetre; the painter's origin is the paper's top left corner.
// `pageNumber` and `pageTotal` replace "%s" and "%g". `texts`, when given, keeps the measured
// and shaped texts for the next pages of the same run.
bool renderPage(DocKey doc, int index, QPainter& painter, double pixelsPerTenth, int pageNumber,
                int pageTotal, TextCache* texts = nullptr);

} // namespace printkit
