// Rendering of recorded pages onto any QPainter (PDF writer, printer, preview image). Every
// output goes through renderPage, so the pages look the same everywhere.
#pragma once

#include "platform/printkit/kit.h"

#include <QSizeF>

class QPainter;

namespace printkit
{

// Paper size of page `index` (from 0) in tenths of a millimetre; empty when there is no page.
QSizeF pageSizeTenths(DocKey doc, int index);
// Draws page `index` (from 0) with its header and footer. `pixelsPerTenth` is the number of
// painter units per tenth of a millimetre; the painter's origin is the paper's top left corner.
// `pageNumber` and `pageTotal` replace "%s" and "%g".
bool renderPage(DocKey doc, int index, QPainter& painter, double pixelsPerTenth, int pageNumber,
                int pageTotal);

} // namespace printkit
