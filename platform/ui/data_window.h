// Data windows bound to a table of records: a Qt model that fetches rows lazily from a record
// source, a grid with one column per field, and a generated form with one labelled edit per
// field. Both views follow one current row; edited values go back through the source, which
// decides how they are written (the table browser writes them under the record lock). Nothing
// here knows a file format: the source hides the table engine.
#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <vector>

class QLineEdit;
class QStackedWidget;
class QTableView;

namespace ui
{

class RecordSource
{
  public:
    virtual ~RecordSource() = default;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual QChar fieldType(int field) const = 0;
    virtual int fieldWidth(int field) const = 0;
    // Rows are the visible records, 0-based.
    virtual int rowCount() const = 0;
    // The values of one row as text, one per field.
    virtual QStringList row(int row) = 0;
    // Writes one value; false with `error` set when it was refused.
    virtual bool setValue(int row, int field, const QString& text, QString* error) = 0;
    virtual bool readOnly() const = 0;
};

// Rows arrive in chunks as the view scrolls; values of rows read once are cached.
class RecordTableModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit RecordTableModel(RecordSource& source, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Makes sure `row` is fetched (jumps to the end fetch everything up to it).
    void ensureFetched(int row);
    // The source changed: rows re-read (all of them, or one).
    void reload();
    void rowChanged(int row);
    int fetched() const { return fetched_; }

    static constexpr int kChunk = 256;

  private:
    QStringList rowValues(int row) const;
    RecordSource& source_;
    int fetched_ = 0;
    mutable QCache<int, QStringList> cache_;
};

// The form view: one label and one edit per field, laid out from the field list.
class RecordForm : public QScrollArea
{
    Q_OBJECT
  public:
    RecordForm(RecordSource& source, QWidget* parent = nullptr);
    void showRow(int row);
    QLineEdit* edit(int field) const { return edits_.at(size_t(field)); }
  signals:
    void edited(int row);

  private:
    void commit(int field);
    RecordSource& source_;
    std::vector<QLineEdit*> edits_;
    int row_ = -1;
};

// Grid and form over one source, following one current row (-1: none, rowCount(): past the
// end, as after a move beyond the last record).
class DataWindow : public QWidget
{
    Q_OBJECT
  public:
    explicit DataWindow(RecordSource& source, QWidget* parent = nullptr);
    void showTable();
    void showForm();
    bool formShown() const;
    int currentRow() const { return row_; }
    void setCurrentRow(int row);
    // Re-reads the source after rows were added or removed.
    void reload();
    RecordTableModel& model() { return *model_; }
    QTableView* grid() const { return grid_; }
    RecordForm* form() const { return form_; }
  signals:
    void currentRowChanged(int row);

  private:
    RecordSource& source_;
    RecordTableModel* model_;
    QTableView* grid_;
    RecordForm* form_;
    QStackedWidget* stack_;
    int row_ = -1;
    bool syncing_ = false;
};

} // namespace ui
