// Rendering of recorded pages onto any QPainter (PDF writer, printer, preview image). Every
// output goes through renderPage, so the pages look the same everywhere.
#pragma once

#include "platform/printkit/kit.h"

#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <vector>

class QFontMetricsF;
class QPainter;

namespace printkit
{

// The widths of the texts measured during one output run, by font. Most texts of a long
// document repeat from page to page (captions, labels, small numbers), and measuring a text
// shapes it again each time; an output run hands one of these to every page it renders.
class TextWidths
{
  public:
    // The advance of `text` in `font` (whose metrics are `fm`), measured once per font and text.
    double of(const QFont& font, const QFontMetricsF& fm, const QString& text);

  private:
    struct PerFont {
        QFont font;
        QHash<QString, double> widths;
    };
    std::vector<PerFont> fonts_;
    std::size_t last_ = 0;
};

// Paper size of page `index` (from 0) in tenths of a millimetre; empty when there is no page.
QSizeF pageSizeTenths(DocKey doc, int index);
// Draws page `index` (from 0) with its header and footer. `pixelsPerTenth` is the number of
// painter units per tenth of a millimetre; the painter's origin is the paper's top left corner.
// `pageNumber` and `pageTotal` replace "%s" and "%g". `widths`, when given, keeps the measured
// texts for the next pages of the same run.
bool renderPage(DocKey doc, int index, QPainter& painter, double pixelsPerTenth, int pageNumber,
                int pageTotal, TextWidths* widths = nullptr);

} // namespace printkit
