// What every printed list draws the same way: the logo of its page head and text lines broken to
// the width they are drawn in. Lengths are tenths of a millimetre in the list's layout (the
// coordinates of PrintSettings and Druckseite).
#pragma once

#include "common/foundation/RunContext.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace edk
{

class AUSGABE;

// The logo of a list's page head: a bitmap file stretched into the rectangle 10 mm wide and
// 12.2 mm high that ends at the right margin, 7 mm below the top one. A missing file is no
// failure: the head is drawn without it. Whether the file is there is looked at once.
class PageHeadLogo
{
  public:
    // The lists' logo "ruvo100.bmp" in the program folder.
    explicit PageHeadLogo(const RunContext& context);
    explicit PageHeadLogo(QString file) : file_(std::move(file)) {}

    // Draws the logo on the current page of `doc`, whose usable width is `width`; false when
    // there is no logo file.
    bool draw(AUSGABE& doc, int width);

  private:
    QString file_;
    std::optional<bool> present_;
};

// Draws a line of a page head left-aligned at `y` in the current font of `doc` (of height
// `fontHeight`), kept clear of the logo's rectangle on a page of usable width `width`: the line
// ends 2 mm before the logo, and a text too long for that room is set in a smaller type there,
// never over the logo.
void headLineBesideLogo(AUSGABE& doc, int y, int width, int fontHeight, const QString& text);

// Draws a line of a page head at `y` as two texts in the current font of `doc` (of height
// `fontHeight`) on a page of usable width `width`, each in a box of its own: `right` aligned
// right in as much room as it needs (at most half the line), `left` aligned left up to 5 mm
// before it. A text too long for its box is set in a smaller type there, never under the other.
void headLinePair(AUSGABE& doc, int y, int width, int fontHeight, const QString& left,
                  const QString& right);

// Where a block of `height` that would begin at `y` is drawn, on a page whose lowest line is
// `bottom`: at `y` when it ends there at the latest, else at the first line of the page that
// `newPage` starts (and answers). A list measures the block by what it draws: its lines, wrapped
// lines included, and its tables.
template <class NewPage> int roomFor(int y, int height, int bottom, NewPage&& newPage)
{
    return y + height > bottom ? newPage() : y;
}

// The lines `text` takes when it is drawn in the current font of `doc` into `width`: broken
// between words where the next word would run past the width, and at the text's own line breaks
// (CR LF or LF); a word wider than the width is cut where it reaches it, a tab counts as four
// blanks and an empty paragraph gives an empty line. A list counts these lines before it draws
// them.
QStringList wrapToWidth(AUSGABE& doc, const QString& text, int width);

} // namespace edk
