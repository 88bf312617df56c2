// The layout of a printed result list, read back from its PDF: the words with their boxes from
// pdftotext and the group tables found on the page rasterised at 254 dpi (one pixel a tenth of a
// millimetre). A group table is the run of its left border down the left margin; its rows are 50
// high and its columns those of the result list. Checked: no two words overlap, and every word
// between the first table of a page and the summary (or the page's end) lies in one row of a
// table, within one of its cells or in the marker column beside it.
#pragma once

#include "support/pdf_probe.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace printingtest
{

struct ListenLayout {
    int woerter = 0;    // words read back
    int tabellen = 0;   // group tables found
    int inTabellen = 0; // words checked against their table
    QStringList fehler; // every finding, one line each
};

namespace layoutdetail
{

constexpr double kTol = 5; // half a millimetre
// Cell boundaries of the tables "Nr.", "Teilbereiche" and the seven value columns, and the right
// edge of the title box beside the caption row (and of the marker column below it).
constexpr int kSpalten[] = {0, 150, 650, 780, 910, 1040, 1170, 1300, 1430, 1560};
constexpr int kRechterRand = 1800;

struct Tabelle {
    int page = 0;
    int top = 0, bottom = 0; // paper coordinates
};

inline QString wo(const pdfprobe::Box& b)
{
    return QStringLiteral("\"%1\" page %2 at %3,%4")
        .arg(b.text)
        .arg(b.page)
        .arg(qRound(b.xMin))
        .arg(qRound(b.yMin));
}

// The tables of one page: runs of dark pixels at least three rows long down the left border.
inline std::vector<Tabelle> tabellenDerSeite(const QString& pdf, int page, int left)
{
    std::vector<Tabelle> out;
    const QImage image = pdfprobe::raster(pdf, page);
    if (image.isNull())
        return out;
    int start = -1, last = -10;
    auto schliesse = [&] {
        if (start >= 0 && last - start >= 140)
            out.push_back({page, start, last});
    };
    for (int y = 0; y < image.height(); ++y) {
        if (pdfprobe::darkest(image, left, y, 1) >= 128)
            continue;
        if (y - last > 3) {
            schliesse();
            start = y;
        }
        last = y;
    }
    schliesse();
    return out;
}

} // namespace layoutdetail

// `left` and `top`: the page margins LSR and OSR in tenths of a millimetre.
inline ListenLayout pruefeListenLayout(const QString& pdf, int left = 200, int top = 100)
{
    using namespace layoutdetail;
    ListenLayout r;
    const pdfprobe::Layout l = pdfprobe::read(pdf);
    if (!l.ok) {
        r.fehler << QStringLiteral("unreadable: ") + l.error;
        return r;
    }
    r.woerter = int(l.words.size());
    for (size_t i = 0; i < l.words.size(); ++i)
        for (size_t j = i + 1; j < l.words.size(); ++j) {
            const pdfprobe::Box& a = l.words[i];
            const pdfprobe::Box& b = l.words[j];
            const double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
            const double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
            // A word's box reaches from the font's ascent to its descent: the boxes of two lines
            // of the page head may touch by a few hundredths of a millimetre without any ink
            // meeting.
            if (a.page == b.page && w > 1 && h > 3)
                r.fehler << QStringLiteral("overlap: ") + wo(a) + QStringLiteral(" and ") + wo(b);
        }
    for (int p = 1; p <= l.pageCount(); ++p) {
        const std::vector<Tabelle> tabellen = tabellenDerSeite(pdf, p, left);
        r.tabellen += int(tabellen.size());
        if (tabellen.empty())
            continue;
        // The blocks end where the summary begins, else at the footer line.
        double ende = top + 2680 - kTol;
        if (const pdfprobe::Box* z = l.word(p, QStringLiteral("Zusammenfassung")))
            ende = z->yMin - kTol;
        for (const pdfprobe::Box& w : l.words) {
            if (w.page != p || w.yMin < tabellen.front().top - kTol || w.yMax > ende)
                continue;
            const double mitte = (w.yMin + w.yMax) / 2;
            const auto t = std::find_if(tabellen.begin(), tabellen.end(), [&](const Tabelle& t) {
                return mitte > t.top && mitte < t.bottom;
            });
            if (t == tabellen.end()) {
                r.fehler << QStringLiteral("outside every table: ") + wo(w);
                continue;
            }
            ++r.inTabellen;
            const int zeile = int((mitte - t->top) / 50);
            const double oben = t->top + 50.0 * zeile;
            if (w.yMin < oben - kTol || w.yMax > oben + 50 + kTol)
                r.fehler << QStringLiteral("across a row line: ") + wo(w);
            const double x1 = w.xMin - left, x2 = w.xMax - left;
            if (x1 < -kTol || x2 > kRechterRand + kTol) {
                r.fehler << QStringLiteral("beside the table: ") + wo(w);
                continue;
            }
            if (x1 >= kSpalten[9] - kTol)
                continue; // the title box in the caption row, the marker column below it
            for (int b : kSpalten)
                if (x1 < b - kTol && x2 > b + kTol)
                    r.fehler << QStringLiteral("across a column line at %1: ").arg(b) + wo(w);
        }
    }
    return r;
}

} // namespace printingtest
