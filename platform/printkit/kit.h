// The print kit: documents made of recorded pages, drawn once and rendered for every output
// (printer, PDF file, preview), so that the three show the same pages.
//
// A document is addressed by a key (never 0). Drawing calls are recorded into the target chosen by
// the mode: the current page (page mode), or the header or footer that every page repeats (header
// and footer mode). Lengths are tenths of a millimetre; a position is measured from the margins of
// the page, and a negative coordinate counts back from the far margin edge: the position is the
// right (bottom) margin edge plus the value plus 200000, so -200000 is that edge itself.
//
// Every operation answers a result number (Result); errorMessage() gives its German text. The
// measuring operations answer their value instead. Texts may hold "%s" (number of the page being
// printed) and "%g" (number of pages of the document); they are replaced when the page renders.
//
// The kit lives on the thread of the windows; it is not thread-safe.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

class QWidget;

namespace printkit
{

using DocKey = std::uint32_t;

enum Result : std::int32_t {
    Ok = 0,
    UnknownError = 1,
    OutOfMemory = 2,
    InvalidHandle = 3, // also every call with a document key the kit does not hold
    WrongState = 4,    // the document's state does not allow the call
    NoPage = 5,        // a page call without a current page, or an output without pages
    UnknownPaper = 6,
    NotSupported = 7,
    PrinterNotFound = 8,
    CellOutsideTable = 9,
    UnknownTable = 10,
    CancelledByUser = 11, // the user cancelled the output; not an error
};

// The kit's German text for a result number ("OK" for 0, "Unbekannter Fehler" for unknown ones).
QString errorMessage(std::int32_t result);
// The text of an error box: the text, " Fehler:Nr.:" and the number with ten digits.
QString errorReport(std::int32_t number, const QString& text);

// Coordinate offset of positions counted back from the far margin edge.
constexpr std::int32_t kFarEdge = 200000;

// --- documents -----------------------------------------------------------------------------
// Creates a document; 0 when it cannot be made.
DocKey newDocument(const QString& name);
// Lets one holder of the document go; the document's data are freed with the last holder.
std::int32_t freeDocument(DocKey doc);
// Adds a holder (a preview keeps the pages alive while it shows them).
std::int32_t retainDocument(DocKey doc);
bool documentExists(DocKey doc);
QString documentName(DocKey doc);

// The printer ("driver") the document prints on; empty = the system's default printer.
std::int32_t loadDriver(DocKey doc, const QString& printerName);
std::int32_t freeDriver(DocKey doc);
QString driverName(DocKey doc);
// The printer picked in the print dialog; it wins over the loaded driver and stays when the
// driver is freed. Empty = none picked.
std::int32_t choosePrinter(DocKey doc, const QString& printerName);
QString chosenPrinter(DocKey doc);
// Two option values kept for the printer; passed through unchanged.
std::int32_t setPrinterOptions(DocKey doc, std::uint32_t options1, std::uint32_t options2);

// Page list: single pages separated by ";" (or ","), ranges written "a-b"; empty = every page.
// Ok when the text is well formed.
std::int32_t checkPageString(DocKey doc, const QString& pages);

// --- modes and pages -------------------------------------------------------------------------
std::int32_t pageMode(DocKey doc);
std::int32_t headerMode(DocKey doc); // only before the first page and only once
std::int32_t footerMode(DocKey doc); // only before the first page and only once
// Page count; 0 for a key the kit does not hold.
std::int32_t countPages(DocKey doc);
// Pages held whole: the current page, the pages unpacked for reading (an output or a preview
// reads one page at a time) and pages a table took cells on since the last new page. Every
// other finished page of a document that is output at its end is held packed.
std::int32_t openPages(DocKey doc);
std::int32_t newPage(DocKey doc);
std::int32_t setMargins(DocKey doc, std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom);
// Draws every page of the document at `scale` (0 < scale <= 1) about its top left margin
// corner: pages laid out for a wider printable area than the paper leaves fit it whole.
// Positions stay what the drawing calls give; the far margin edges lie at the printable width
// and height divided by the scale. The renderer applies it (render.cpp).
std::int32_t setScale(DocKey doc, double scale);
std::int32_t hideHeader(DocKey doc);
std::int32_t showHeader(DocKey doc);
std::int32_t hideFooter(DocKey doc);
std::int32_t showFooter(DocKey doc);
// Windows paper number (1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5, 13 B5) and orientation
// (1 portrait, 2 landscape) of the current page.
std::int32_t selectPaperformat(DocKey doc, std::uint32_t paper, std::uint32_t orientation);
std::int32_t selectUserPaper(DocKey doc, std::uint32_t width, std::uint32_t height,
                             std::uint32_t orientation);
// Paper width and height of the current page (0 without one).
std::int32_t getWidth(DocKey doc);
std::int32_t getHeight(DocKey doc);

// --- text ------------------------------------------------------------------------------------
// Alignment codes: 1 left, 2 right, 3 centred; any other code draws nothing.
std::int32_t textAbsolute(DocKey doc, std::int32_t x, std::int32_t y, const QString& text);
std::int32_t textFormatted(DocKey doc, std::int32_t y, std::int32_t align, const QString& text);
std::int32_t textArea(DocKey doc, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                      std::int32_t y2, std::int32_t align, const QString& text);
// Measurements in the current font of the current target; 0 for an unknown key.
std::int32_t getTextWidth(DocKey doc, const QString& text);
std::int32_t getTextHeight(DocKey doc, const QString& text);
// How many characters of the text fit into the width.
std::int32_t getTextPos(DocKey doc, const QString& text, std::int32_t width);

// --- shapes and bitmaps ----------------------------------------------------------------------
std::int32_t line(DocKey doc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
std::int32_t rect(DocKey doc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
std::int32_t ellipse(DocKey doc, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                     std::int32_t y2);
std::int32_t circle(DocKey doc, std::int32_t x, std::int32_t y, std::int32_t radius);
// Bitmaps in memory are registered with the kit and addressed by a handle (never 0).
std::uint32_t createBitmap(const QImage& image);
void deleteBitmap(std::uint32_t handle);
std::int32_t bitmap(DocKey doc, std::int32_t x, std::int32_t y, std::uint32_t handle);
std::int32_t bitmapBlt(DocKey doc, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::uint32_t handle);
std::int32_t diBitmap(DocKey doc, std::int32_t x, std::int32_t y, const QString& file);
std::int32_t diBitmapBlt(DocKey doc, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, const QString& file);

// --- drawing tools ---------------------------------------------------------------------------
// Font flags: 1 bold, 2 heavy (wins over bold), 4 underlined, 8 italic, 16 struck out.
// Height is the character height in tenths of a millimetre. "Arial", "Times New Roman" and
// "Courier New" resolve to their metric-compatible Liberation fonts.
std::int32_t selectFont(DocKey doc, const QString& face, std::int32_t height,
                        std::uint32_t pitchAndFamily, std::uint32_t flags);
std::int32_t selectFontDirect(DocKey doc, std::int32_t height, std::int32_t width,
                              std::int32_t escapement, std::int32_t orientation,
                              std::int32_t weight, std::uint32_t italic, std::uint32_t underline,
                              std::uint32_t strikeOut, std::uint32_t charSet,
                              std::uint32_t outPrecision, std::uint32_t clipPrecision,
                              std::uint32_t quality, std::uint32_t pitchAndFamily,
                              const QString& face);
// Palette index 0..12; any other index is black.
std::int32_t selectColor(DocKey doc, std::int32_t index);
std::int32_t selectColorRGB(DocKey doc, std::int32_t red, std::int32_t green, std::int32_t blue);
// Windows pen style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none) and the width.
std::int32_t selectPen(DocKey doc, std::uint32_t style, std::int32_t width);
std::int32_t selectColorBrush(DocKey doc);
// Windows hatch style 0..5.
std::int32_t selectPatternBrush(DocKey doc, std::uint32_t pattern);
std::int32_t selectBitmapBrush(DocKey doc, std::uint32_t handle);

// --- tables ----------------------------------------------------------------------------------
// A table on the current target; its key (never 0), or 0 when it cannot be made.
std::int32_t table(DocKey doc, std::int32_t x, std::int32_t y, std::int32_t columns,
                   std::int32_t rows);
// Sides: 1 top, 2 bottom, 4 left, 8 right, 16 fill with the current brush. The pen styles are
// those of the thin inner lines between rows and between columns (5 = none).
std::int32_t tableBorder(DocKey doc, std::int32_t tab, std::int32_t firstCol, std::int32_t firstRow,
                         std::int32_t lastCol, std::int32_t lastRow, std::uint32_t rowPen,
                         std::uint32_t colPen, std::int32_t width, std::int32_t sides);
std::int32_t setCellWidth(DocKey doc, std::int32_t tab, std::int32_t col, std::int32_t width);
std::int32_t setCellHeight(DocKey doc, std::int32_t tab, std::int32_t row, std::int32_t height);
// The same width for every column, the same height for every row.
std::int32_t setAllCellWidths(DocKey doc, std::int32_t tab, std::int32_t width);
std::int32_t setAllCellHeights(DocKey doc, std::int32_t tab, std::int32_t height);
// Alignment 2 right (less the inset), 3 centred (inset unused), else left (plus the inset).
std::int32_t setCell(DocKey doc, std::int32_t tab, std::int32_t col, std::int32_t row,
                     std::int32_t inset, const QString& text, std::int32_t align);
// Text laid out by a Windows text format (1 centre, 2 right, 4 vertical centre, 8 bottom,
// 16 word wrap); the first inset is horizontal, the second vertical.
std::int32_t setCellEx(DocKey doc, std::int32_t tab, std::int32_t col, std::int32_t row,
                       std::int32_t insetX, std::int32_t insetY, std::uint32_t format,
                       const QString& text);
// Right and bottom edge of the table, in the coordinates it was placed with; 0 when unknown.
std::int32_t getTableRight(DocKey doc, std::int32_t tab);
std::int32_t getTableBottom(DocKey doc, std::int32_t tab);

// --- output ----------------------------------------------------------------------------------
// Prints the pages of the list (empty = all) `copies` times on the document's printer, with the
// progress dialog "Drucken..." centred on `parent`. Copies of 0 or less print nothing.
std::int32_t print(DocKey doc, const QString& pages, std::int32_t copies, QWidget* parent);
// Writes the pages as a PDF file. The file is replaced only when it was written whole; any
// failure answers a number above 0 and leaves no partial file. Copies below 1 count as 1.
std::int32_t printToFile(DocKey doc, const QString& file, const QString& pages, std::int32_t copies,
                         QWidget* parent);

// Output while the document is drawn: from the call on, each finished page (the one before a
// new page) goes to the PDF file or the printer and is dropped, so a long document holds only
// its current page. print or printToFile (the same file) of every page once ends the output;
// a document freed without it leaves no file and no print job. A page that shows "%g" waits
// for the end, and so does every page after it. Ok when the output started; only before the
// first page. Tables of an output page take no more cells (UnknownTable).
std::int32_t streamToFile(DocKey doc, const QString& file);
std::int32_t streamToPrinter(DocKey doc);

// --- cursor ----------------------------------------------------------------------------------
void waitingCursor();
void normalCursor();

} // namespace printkit
