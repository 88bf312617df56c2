#include "common/foundation/print/ListLayout.h"

#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/PrintSettings.h"

#include <QFileInfo>
#include <algorithm>

namespace edk
{

namespace
{
// The logo's rectangle: its width and height and the distance of its top from the top margin.
constexpr int kLogoWidth = 100;
constexpr int kLogoHeight = 122;
constexpr int kLogoTop = 70;
// The room left free between a head line and the logo.
constexpr int kLogoGap = 20;
} // namespace

PageHeadLogo::PageHeadLogo(const RunContext& context)
    : file_(context.PROGRAMMPFAD + QStringLiteral("ruvo100.bmp"))
{
}

bool PageHeadLogo::draw(AUSGABE& doc, int width)
{
    if (!present_)
        present_ = !file_.isEmpty() && QFileInfo(file_).isFile();
    if (!*present_)
        return false;
    doc.DI_BITMAP_BLT(width - kLogoWidth, kLogoTop, kLogoWidth, kLogoHeight, file_);
    return true;
}

void headLineBesideLogo(AUSGABE& doc, int y, int width, int fontHeight, const QString& text)
{
    doc.TXT_BEREICH(0, y, width - kLogoWidth - kLogoGap, y + lineHeight(fontHeight), 1, text);
}

void headLinePair(AUSGABE& doc, int y, int width, int fontHeight, const QString& left,
                  const QString& right)
{
    constexpr int kGap = 50;
    const int h = lineHeight(fontHeight);
    // A line that reaches down to the logo's rectangle (a large first font) ends before it.
    const bool nebenLogo = y + h >= kLogoTop && y < kLogoTop + kLogoHeight;
    const int ende = nebenLogo ? width - kLogoWidth - kLogoGap : width;
    const int rechts = right.isEmpty() ? 0 : std::min(doc.TXT_BREITE(right) + 10, ende / 2);
    doc.TXT_BEREICH(0, y, ende - rechts - (rechts > 0 ? kGap : 0), y + h, 1, left);
    if (rechts > 0)
        doc.TXT_BEREICH(ende - rechts, y, ende, y + h, 2, right);
}

QStringList wrapToWidth(AUSGABE& doc, const QString& text, int width)
{
    QStringList out;
    QString t = text;
    t.replace(QLatin1Char('\t'), QStringLiteral("    "));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& absatz : t.split(QLatin1Char('\n'))) {
        QString rest = absatz;
        if (rest.isEmpty())
            out << QString();
        while (!rest.isEmpty()) {
            const int passt = doc.TXT_STRING_POS(rest, width);
            if (passt >= rest.size()) {
                out << rest;
                break;
            }
            // The last blank up to the first character that does not fit; without one the word
            // is cut (at least one character a line, so that the text always comes to an end).
            const int schnitt = rest.left(passt + 1).lastIndexOf(QLatin1Char(' '));
            if (schnitt <= 0) {
                const int n = std::max(passt, 1);
                out << rest.left(n);
                rest = rest.mid(n);
            } else {
                out << rest.left(schnitt);
                rest = rest.mid(schnitt + 1);
            }
        }
    }
    return out;
}

} // namespace edk
