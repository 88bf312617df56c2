/*
 * Checks a table model and the window built on it against an in-memory record source. The source
 * notes the index of each row it is asked for, so a test can tell the rows the model announces
 * from the rows it really reads. Edits enter through a form field or the model's setData, reach
 * the source's setValue, and are then looked up in the stored values, the model or the recorded
 * message boxes.
 */
#include "platform/ui/data_window.h"
#include "platform/ui/scripted_ui.h"

#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>
#include <set>

namespace
{

// A source of n rows with two fields; counts the rows it was asked for.
class Rows : public ui::RecordSource
{
  public:
    explicit Rows(int n) : values(size_t(n)) {}
    std::vector<QString> values;
    std::set<int> read;
    bool refuse = false;
    int fieldCount() const override { return 2; }
    QString fieldName(int f) const override { return f == 0 ? "NR" : "TEXT"; }
    QChar fieldType(int f) const override { return f == 0 ? 'N' : 'C'; }
    int fieldWidth(int) const override { return 10; }
    int rowCount() const override { return int(values.size()); }
    QStringList row(int r) override
    {
        // Row indexes count from 0, while the NR field shows r + 1.
        read.insert(r);
        return {QString::number(r + 1), values[size_t(r)]};
    }
    // The field index is ignored: an edit of either field lands in values.
    bool setValue(int r, int, const QString& text, QString* error) override
    {
        if (refuse) {
            *error = "gesperrt";
            return false;
        }
        values[size_t(r)] = text;
        return true;
    }
    bool readOnly() const override { return false; }
};

TEST(DataWindow, ModelFetchesRowsInChunksAndReadsOnlyWhatIsShown)
{
    Rows rows(1000);
    ui::RecordTableModel model(rows);
    EXPECT_EQ(model.rowCount(), ui::RecordTableModel::kChunk);
    EXPECT_TRUE(rows.read.empty());
    EXPECT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * ui::RecordTableModel::kChunk);
    model.ensureFetched(999);
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.data(model.index(998, 0), Qt::DisplayRole).toString(), "999");
    // One cell was read, so only its row was fetched, although all 1000 rows are announced by now.
    EXPECT_EQ(rows.read, std::set<int>{998});
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "TEXT");
}

TEST(DataWindow, GridAndFormFollowOneRowAndWriteThroughTheSource)
{
    ui::ScopedUi sui;
    Rows rows(3);
    ui::DataWindow w(rows);
    w.resize(400, 300);
    w.setCurrentRow(2);
    EXPECT_EQ(w.grid()->currentIndex().row(), 2);
    w.showForm();
    EXPECT_EQ(w.form()->edit(0)->text(), "3");
    QLineEdit* text = w.form()->edit(1);
    text->setText("neu");
    // QLineEdit::setText clears the modified flag, so it is set by hand to look like typing.
    text->setModified(true);
    emit text->editingFinished();
    EXPECT_EQ(rows.values[2], "neu");
    EXPECT_EQ(w.model().data(w.model().index(2, 1), Qt::DisplayRole).toString(), "neu");

    rows.refuse = true;
    EXPECT_FALSE(w.model().setData(w.model().index(0, 1), "x", Qt::EditRole));
    EXPECT_TRUE(sui->shown("Fehler", "gesperrt"));
    w.setCurrentRow(3); // past the end: no row, empty form
    EXPECT_EQ(w.currentRow(), 3);
    EXPECT_EQ(w.form()->edit(0)->text(), "");
}

} // namespace
