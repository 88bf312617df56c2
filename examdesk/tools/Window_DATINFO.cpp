/*
 * Reads the structure of one table file once and shows it in a modal dialog. dateiInfoZeigen
 * builds the window, SETUP keeps the result in info_ and spreads it over the head fields and the
 * list, and the dialog runs after that. The columns must exist before the rows, because each cell
 * copies its alignment from the header item.
 */
#include "examdesk/tools/Window_DATINFO.h"

#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_DAT_WND.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidgetItem>

namespace edk::tools
{

DAT_WND::DAT_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(new Ui::DAT_WND)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("DateiStruktur"));
    setModal(true);
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    // The field list has no printout: the window offers no button that would do nothing.
    ui_->PSHDRUCK->hide();
    // Both palette roles are set, so one loop serves widgets that paint their background with
    // Window and those that use Base.
    for (QWidget* w : {static_cast<QWidget*>(ui_->TXT2), static_cast<QWidget*>(ui_->TXT3),
                       static_cast<QWidget*>(ui_->TXT4), static_cast<QWidget*>(ui_->TXT5),
                       static_cast<QWidget*>(ui_->SLE1)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, QColor(255, 255, 225));
        p.setColor(QPalette::Base, QColor(255, 255, 225));
        w->setPalette(p);
    }
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this] { scrollToChosenEnd(); });
}

// Defined here, where ui_DAT_WND.h is included: the unique_ptr needs the complete Ui type to
// delete it.
DAT_WND::~DAT_WND() = default;

bool DAT_WND::SETUP(const QString& path)
{
    info_ = dateiInfoLesen(context_, this, path);
    ui_->SLE1->setText(info_.path);
    ui_->TXT2->setText(info_.format);
    ui_->TXT3->setText(info_.driver);
    ui_->TXT4->setText(QString::number(info_.fieldCount));
    ui_->TXT5->setText(QString::number(info_.recordCount));
    CREATELISTVIEW();
    FILLLISTVIEW(info_.rows);
    return true;
}

// Widths are given in characters and turned into pixels with two characters of margin: with an
// average width of 7, "Feldname" gets (15 + 2) * 7 = 119.
void DAT_WND::CREATELISTVIEW()
{
    struct Column {
        const char* caption;
        int width;
        Qt::Alignment align;
    };
    static const Column columns[] = {
        {"Feldname", 15, Qt::AlignLeft}, {"Typ", 4, Qt::AlignHCenter}, {"Länge", 4, Qt::AlignRight},
        {"Dec", 4, Qt::AlignRight},      {"Alias", 10, Qt::AlignLeft},
    };
    QTreeWidget* lv = ui_->LISTVIEW1;
    lv->setColumnCount(int(std::size(columns)));
    const int charWidth = QFontMetrics(lv->font()).averageCharWidth();
    QStringList captions;
    for (const Column& c : columns)
        captions << QString::fromUtf8(c.caption);
    lv->setHeaderLabels(captions);
    for (int i = 0; i < int(std::size(columns)); ++i) {
        lv->headerItem()->setTextAlignment(i, columns[i].align | Qt::AlignVCenter);
        lv->setColumnWidth(i, (columns[i].width + 2) * charWidth);
    }
}

void DAT_WND::FILLLISTVIEW(const std::vector<QStringList>& rows)
{
    if (rows.empty())
        return;
    QTreeWidget* lv = ui_->LISTVIEW1;
    lv->clear();
    for (const QStringList& row : rows) {
        // The tree as parent owns the item, so the clear() above deletes the rows of an earlier
        // fill.
        auto* item = new QTreeWidgetItem(lv, row);
        for (int i = 0; i < row.size(); ++i)
            item->setTextAlignment(i, Qt::Alignment(lv->headerItem()->textAlignment(i)));
    }
}

void DAT_WND::scrollToChosenEnd()
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    if (lv->topLevelItemCount() == 0)
        return;
    lv->scrollToItem(ui_->CHK1->isChecked() ? lv->topLevelItem(lv->topLevelItemCount() - 1)
                                            : lv->topLevelItem(0));
}

void DAT_WND::PSHCANCEL()
{
    // The qualified call matters: the override of reject() leads back here, so a plain reject()
    // would recurse without end. Escape takes this path too.
    QDialog::reject();
}

void DAT_WND::reject()
{
    PSHCANCEL();
}

void dateiInfoZeigen(RunContext& context, QWidget* owner, const QString& path)
{
    DAT_WND w(context, owner);
    if (w.SETUP(path))
        context.ui().exec(w);
}

} // namespace edk::tools
