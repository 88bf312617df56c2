// The paper and margins an output is set up with, in tenths of a millimetre, and their transfer to
// and from a printing device. The print dialog's "Eigenschaften..." starts from it and gives the
// user's change back; the run's printer set-up keeps its own value in the same units.
#pragma once

class QPrinter;

namespace printkit
{

struct PaperLayout {
    int width = 0; // paper as it lies (orientation applied); 0: none given
    int height = 0;
    int left = 0, top = 0, right = 0, bottom = 0;

    bool given() const { return width > 0 && height > 0; }
    bool operator==(const PaperLayout&) const = default;
};

// Gives the device the paper (portrait or landscape as the sides lie) and the margins.
void applyPaper(const PaperLayout& paper, QPrinter& printer);
// The paper and margins of the device, rounded to tenths of a millimetre.
PaperLayout paperOf(const QPrinter& printer);

} // namespace printkit
