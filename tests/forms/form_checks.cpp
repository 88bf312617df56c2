/*
 * Measures the widgets of a laid-out form and reports, as readable lines, text that does not fit
 * and siblings that overlap. Both checks start from the same list of named, visible widgets; the
 * text check picks a measure by widget type, the overlap check compares pairs and lets frames keep
 * their contents. A last function turns the tab pages and runs both checks on each. The numbers
 * are current sizes and style metrics, so the form should be shown and laid out before it is
 * measured.
 */
#include "form_checks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

namespace formcheck
{

namespace
{

// The widgets the form's author placed: named, not one of the toolkit's inner parts.
bool isPlaced(const QWidget& w)
{
    const QString name = w.objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Visibility is judged relative to the form, so controls on a tab page that is not current are
// left out. This is why findingsOnEveryPage has to turn the pages.
QList<QWidget*> placedWidgets(const QWidget& form)
{
    QList<QWidget*> all;
    for (QWidget* w : form.findChildren<QWidget*>())
        if (isPlaced(*w) && w->isVisibleTo(&form))
            all << w;
    return all;
}

// The text as drawn, without mnemonic marks. Doubled ampersands are parked as \x01 before the
// single ones are removed, otherwise a literal ampersand would be lost: "Save && E&xit" becomes
// "Save & Exit".
QString shown(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("&&"), QLatin1String("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

QString finding(const QWidget& w, const QString& text, int needs, int has)
{
    return QStringLiteral("%1 \"%2\" needs %3 px, has %4")
        .arg(w.objectName(), text)
        .arg(needs)
        .arg(has);
}

// A push button draws its icon and text centred in its contents rectangle, without eliding.
int pushButtonRoom(const QPushButton& b)
{
    // The button's own initStyleOption is protected, so the option is filled from public getters.
    // The flags and the icon have to match the button, since a style may take them into account
    // for the rectangle.
    QStyleOptionButton opt;
    opt.initFrom(&b);
    opt.features = QStyleOptionButton::None;
    if (b.isFlat())
        opt.features |= QStyleOptionButton::Flat;
    if (b.isDefault())
        opt.features |= QStyleOptionButton::DefaultButton;
    if (b.autoDefault())
        opt.features |= QStyleOptionButton::AutoDefaultButton;
    opt.text = b.text();
    opt.icon = b.icon();
    opt.iconSize = b.iconSize();
    return b.style()->subElementRect(QStyle::SE_PushButtonContents, &opt, &b).width();
}

// Width of text and icon side by side, with 4 px for the gap: a text of 60 px with an icon size of
// 16 needs 60 + 16 + 4 = 80. The result is compared with pushButtonRoom.
int pushButtonNeeds(const QPushButton& b)
{
    int needs = b.fontMetrics().horizontalAdvance(shown(b.text()));
    if (!b.icon().isNull())
        needs += b.iconSize().width() + 4;
    return needs;
}

// Column headings and the cells of the first rows of a list whose column is narrower than its
// text. The last column stretches to the list's edge and is left out.
QStringList cutColumns(const QAbstractItemView& view)
{
    // Stays null for views that are neither tree nor table, such as a plain list, which then yield
    // no findings.
    const QHeaderView* header = nullptr;
    int indent = 0;
    if (const auto* tree = qobject_cast<const QTreeView*>(&view)) {
        header = tree->header();
        // A tree with decorated roots shifts its top-level cells right by one indentation; only
        // column 0 is charged for it below.
        indent = tree->rootIsDecorated() ? tree->indentation() : 0;
    } else if (const auto* table = qobject_cast<const QTableView*>(&view)) {
        header = table->horizontalHeader();
    }
    const QAbstractItemModel* model = view.model();
    if (!header || !model || header->isHidden())
        return {};
    // Logical index of the rightmost visible section. Sections can be moved, so the search runs
    // over visual positions: with the visual order 0, 2, 1 the result is 1. It stays -1 if all are
    // hidden.
    int last = -1;
    for (int visual = header->count() - 1; visual >= 0 && last < 0; --visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            last = header->logicalIndex(visual);
    // Item views keep the focus margin plus 1 px free on both sides of a cell's text; a metric of
    // 2 gives 2 * (2 + 1) = 6.
    const int cellMargin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    QStringList found;
    for (int column = 0; column < header->count(); ++column) {
        const int has = header->sectionSize(column);
        // The last column is skipped only while the header stretches it; with a fixed width it is
        // measured like the others.
        if (header->isSectionHidden(column) || has <= 0 ||
            (column == last && header->stretchLastSection()))
            continue;
        const QString name = QStringLiteral("%1 column %2").arg(view.objectName()).arg(column);
        const QString heading = model->headerData(column, Qt::Horizontal).toString();
        if (!heading.isEmpty() && header->sectionSizeHint(column) > has)
            found << QStringLiteral("%1 heading \"%2\" needs %3 px, has %4")
                         .arg(name, heading)
                         .arg(header->sectionSizeHint(column))
                         .arg(has);
        // At most 50 top-level rows are read, which bounds the work on long lists.
        for (int row = 0; row < std::min(model->rowCount(), 50); ++row) {
            const QString text = model->index(row, column).data().toString();
            // With a text of 70 px, a margin of 6 and an indent of 20, a cell in column 0 needs 96
            // px and the same text in another column 76.
            const int needs = view.fontMetrics().horizontalAdvance(text) + cellMargin +
                              (column == 0 ? indent : 0);
            if (!text.isEmpty() && needs > has)
                found << QStringLiteral("%1 cell \"%2\" needs %3 px, has %4")
                             .arg(name, text)
                             .arg(needs)
                             .arg(has);
        }
    }
    return found;
}

// The rectangle of a group box's title in the box's own coordinates.
QRect groupTitle(const QGroupBox& box)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(&box);
    opt.text = box.title();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.textAlignment = box.alignment();
    return box.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, &box);
}

} // namespace

// The first matching type decides how a widget is measured; types without a branch are passed
// over.
QStringList cutTexts(const QWidget& form)
{
    QStringList found;
    for (QWidget* w : placedWidgets(form)) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().trimmed().isEmpty())
                continue;
            // A wrapping label gives way in height, not width, so the height its text takes at the
            // present width is compared.
            if (label->wordWrap()) {
                const int needs = label->heightForWidth(label->width());
                if (needs > label->height())
                    found << finding(*label, label->text(), needs, label->height()) +
                                 QStringLiteral(" of height");
            } else if (label->sizeHint().width() > label->width()) {
                found << finding(*label, label->text(), label->sizeHint().width(), label->width());
            }
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            // Measured against the contents rectangle because a button narrower than its size hint
            // can still show its text whole.
            if (!push->text().isEmpty() && pushButtonNeeds(*push) > pushButtonRoom(*push))
                found << finding(*push, push->text(), pushButtonNeeds(*push),
                                 pushButtonRoom(*push));
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
                   qobject_cast<QToolButton*>(w)) {
            auto* button = static_cast<QAbstractButton*>(w);
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
                found << finding(*button, button->text(), button->sizeHint().width(),
                                 button->width());
        } else if (auto* date = qobject_cast<QDateTimeEdit*>(w)) {
            // Room for the widest date of its format beside its buttons.
            if (date->sizeHint().width() > date->width())
                found << finding(*date, date->displayFormat(), date->sizeHint().width(),
                                 date->width());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            found << cutColumns(*view);
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            if (box->title().isEmpty())
                continue;
            const QRect title = groupTitle(*box);
            // The title's left offset is asked for again on the right: left 9 and width 80 need 98
            // px.
            const int needs = title.left() + title.width() + title.left();
            if (needs > box->width())
                found << finding(*box, box->title(), needs, box->width());
        }
    }
    return found;
}

namespace
{

// Compares the exact class name, because a qobject_cast to QFrame would also accept labels and
// item views, and every widget is a QWidget.
bool isFrame(const QWidget& w)
{
    const QByteArray type = w.metaObject()->className();
    return type == "QGroupBox" || type == "QFrame" || type == "QWidget";
}

// The group box title's rectangle in the parent's coordinates (empty for other widgets).
QRect titleRect(const QWidget& w)
{
    const auto* box = qobject_cast<const QGroupBox*>(&w);
    if (!box || box->title().isEmpty())
        return {};
    return groupTitle(*box).translated(box->pos());
}

// True when `inner` is content of the box or frame `outer`.
bool holds(const QWidget& outer, const QWidget& inner)
{
    // Both geometries must be relative to the same parent, so only siblings may be passed. A box
    // without a title and a plain frame give a null title rectangle, which intersects nothing.
    return isFrame(outer) && outer.geometry().contains(inner.geometry()) &&
           !titleRect(outer).intersects(inner.geometry());
}

QString where(const QWidget& w)
{
    const QRect r = w.geometry();
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

QStringList overlaps(const QWidget& form)
{
    QStringList found;
    const QList<QWidget*> all = placedWidgets(form);
    for (qsizetype i = 0; i < all.size(); ++i)
        for (qsizetype j = i + 1; j < all.size(); ++j) {
            const QWidget& a = *all[i];
            const QWidget& b = *all[j];
            // Geometries are comparable only under one parent. Edges that merely touch do not
            // count: x 0 with width 10 and x 10 with width 10 share no pixel.
            if (a.parentWidget() != b.parentWidget() || !a.geometry().intersects(b.geometry()))
                continue;
            // Asked both ways, since the order in the list does not tell which of the two is the
            // container.
            if (holds(a, b) || holds(b, a))
                continue;
            found << QStringLiteral("%1 %2 overlaps %3 %4")
                         .arg(a.objectName(), where(a), b.objectName(), where(b));
        }
    return found;
}

QStringList findingsOnEveryPage(QWidget& form)
{
    // The form is measured once as it stands, which also covers forms without tabs.
    QStringList found = cutTexts(form) + overlaps(form);
    for (QTabWidget* tabs : form.findChildren<QTabWidget*>()) {
        const int current = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            found << cutTexts(form) << overlaps(form);
        }
        // Put back before the next tab widget is turned, so that one is measured with this one on
        // its original page.
        tabs->setCurrentIndex(current);
    }
    // Controls outside the turned pages are measured again on each turn and give the same lines.
    found.removeDuplicates();
    return found;
}

} // namespace formcheck
