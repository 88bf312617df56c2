#include "platform/ui/data_window.h"

#include "platform/ui/ui.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace ui
{

RecordTableModel::RecordTableModel(RecordSource& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source), cache_(4 * kChunk)
{
    fetched_ = std::min(source_.rowCount(), kChunk);
}

int RecordTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : fetched_;
}

int RecordTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : source_.fieldCount();
}

QStringList RecordTableModel::rowValues(int row) const
{
    if (QStringList* cached = cache_.object(row))
        return *cached;
    auto* values = new QStringList(source_.row(row));
    const QStringList copy = *values;
    cache_.insert(row, values);
    return copy;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QStringList values = rowValues(index.row());
    return index.column() < values.size() ? values.at(index.column()) : QString();
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return source_.fieldName(section);
    return section + 1;
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const QChar type = source_.fieldType(index.column());
    if (!source_.readOnly() && type != QLatin1Char('M'))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    QString error;
    if (!source_.setValue(index.row(), index.column(), value.toString(), &error)) {
        if (!error.isEmpty())
            ui::error(nullptr, QStringLiteral("Fehler"), error);
        return false;
    }
    rowChanged(index.row());
    return true;
}

bool RecordTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && fetched_ < source_.rowCount();
}

void RecordTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    const int more = std::min(kChunk, source_.rowCount() - fetched_);
    if (more <= 0)
        return;
    beginInsertRows({}, fetched_, fetched_ + more - 1);
    fetched_ += more;
    endInsertRows();
}

void RecordTableModel::ensureFetched(int row)
{
    const int want = std::min(row + 1, source_.rowCount());
    if (want <= fetched_)
        return;
    beginInsertRows({}, fetched_, want - 1);
    fetched_ = want;
    endInsertRows();
}

void RecordTableModel::reload()
{
    beginResetModel();
    cache_.clear();
    fetched_ = std::min(std::max(fetched_, kChunk), source_.rowCount());
    endResetModel();
}

void RecordTableModel::rowChanged(int row)
{
    cache_.remove(row);
    if (row < fetched_)
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
}

RecordForm::RecordForm(RecordSource& source, QWidget* parent) : QScrollArea(parent), source_(source)
{
    auto* inner = new QWidget(this);
    auto* layout = new QFormLayout(inner);
    const int charWidth = fontMetrics().averageCharWidth();
    for (int f = 0; f < source.fieldCount(); ++f) {
        auto* e = new QLineEdit(inner);
        e->setObjectName(source.fieldName(f));
        e->setReadOnly(source.readOnly() || source.fieldType(f) == QLatin1Char('M'));
        e->setMinimumWidth(std::min(60, source.fieldWidth(f) + 2) * charWidth);
        layout->addRow(new QLabel(source.fieldName(f), inner), e);
        connect(e, &QLineEdit::editingFinished, this, [this, f] { commit(f); });
        edits_.push_back(e);
    }
    setWidget(inner);
    setWidgetResizable(true);
}

void RecordForm::showRow(int row)
{
    row_ = row;
    const QStringList values =
        row >= 0 && row < source_.rowCount() ? source_.row(row) : QStringList();
    for (size_t f = 0; f < edits_.size(); ++f) {
        edits_[f]->setText(int(f) < values.size() ? values.at(int(f)) : QString());
        edits_[f]->setModified(false);
    }
}

void RecordForm::commit(int field)
{
    QLineEdit* e = edits_.at(size_t(field));
    if (!e->isModified() || row_ < 0 || row_ >= source_.rowCount())
        return;
    e->setModified(false);
    QString error;
    if (!source_.setValue(row_, field, e->text(), &error)) {
        if (!error.isEmpty())
            ui::error(this, QStringLiteral("Fehler"), error);
        // Not stored: the typed value stays for another try.
        e->setModified(true);
        return;
    }
    showRow(row_);
    emit edited(row_);
}

DataWindow::DataWindow(RecordSource& source, QWidget* parent)
    : QWidget(parent), source_(source), model_(new RecordTableModel(source, this)),
      grid_(new QTableView(this)), form_(new RecordForm(source, this)),
      stack_(new QStackedWidget(this))
{
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    const int charWidth = grid_->fontMetrics().averageCharWidth();
    for (int f = 0; f < source.fieldCount(); ++f)
        grid_->setColumnWidth(
            f, (std::min(40, std::max(source.fieldWidth(f), int(source.fieldName(f).size()))) + 2) *
                   charWidth);
    stack_->addWidget(grid_);
    stack_->addWidget(form_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!syncing_ && current.isValid())
                    setCurrentRow(current.row());
            });
    connect(form_, &RecordForm::edited, model_, &RecordTableModel::rowChanged);
    if (source.rowCount() > 0)
        setCurrentRow(0);
}

void DataWindow::showTable()
{
    stack_->setCurrentWidget(grid_);
}

void DataWindow::showForm()
{
    form_->showRow(row_);
    stack_->setCurrentWidget(form_);
}

bool DataWindow::formShown() const
{
    return stack_->currentWidget() == form_;
}

void DataWindow::setCurrentRow(int row)
{
    row_ = std::clamp(row, -1, source_.rowCount());
    syncing_ = true;
    if (row_ >= 0 && row_ < source_.rowCount()) {
        model_->ensureFetched(row_);
        const QModelIndex idx = model_->index(row_, std::max(0, grid_->currentIndex().column()));
        grid_->setCurrentIndex(idx);
        grid_->scrollTo(idx);
    } else {
        grid_->clearSelection();
    }
    syncing_ = false;
    form_->showRow(row_);
    emit currentRowChanged(row_);
}

void DataWindow::reload()
{
    model_->reload();
    setCurrentRow(std::min(row_, source_.rowCount()));
}

} // namespace ui
