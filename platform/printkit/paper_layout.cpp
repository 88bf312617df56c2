#include "platform/printkit/paper_layout.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace printkit
{

namespace
{
int tenths(double millimetres)
{
    return static_cast<int>(std::lround(millimetres * 10));
}
} // namespace

void applyPaper(const PaperLayout& paper, QPrinter& printer)
{
    const bool landscape = paper.width > paper.height;
    const QSizeF portrait(std::min(paper.width, paper.height) / 10.0,
                          std::max(paper.width, paper.height) / 10.0);
    const QPageLayout layout(
        QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(paper.left / 10.0, paper.top / 10.0, paper.right / 10.0, paper.bottom / 10.0),
        QPageLayout::Millimeter);
    printer.setPageLayout(layout);
}

PaperLayout paperOf(const QPrinter& printer)
{
    PaperLayout paper;
    const QPageLayout layout = printer.pageLayout();
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    const int shortSide = tenths(std::min(size.width(), size.height()));
    const int longSide = tenths(std::max(size.width(), size.height()));
    paper.width = landscape ? longSide : shortSide;
    paper.height = landscape ? shortSide : longSide;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    paper.left = tenths(m.left());
    paper.top = tenths(m.top());
    paper.right = tenths(m.right());
    paper.bottom = tenths(m.bottom());
    return paper;
}

} // namespace printkit
