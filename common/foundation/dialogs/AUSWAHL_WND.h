// The list selection: a modal window listing candidate rows; a double click (or Enter) on a row
// makes the row's record number the list's result (SUCHRECNO), which the caller reads once the
// list has closed; nothing is written into the owner. Closing without a pick (Esc, close box)
// gives the record number of the last listed row, as the callers' hint texts tell the user.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/Listenansicht.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace Ui
{
class AUSWAHL_WND;
}

namespace edk
{

class AUSWAHL_WND : public QDialog
{
    Q_OBJECT
  public:
    AUSWAHL_WND(edk::RunContext& context, QWidget* oOwner);
    ~AUSWAHL_WND() override;

    // Each row holds one text per visible column followed by the record number.
    bool SETUP(const QList<AuswahlSpalte>& aColumns, const QList<QStringList>& aRows,
               const QString& cHint);
    void CREATELVCOLUMNS(const QList<AuswahlSpalte>& aColumns);
    void FILLLISTVIEW(const QList<QStringList>& aRows);
    // The double-click handler of the list (also reached by a double click on its empty part).
    void LISTVIEWMOUSEBUTTONDOUBLECLICK();
    void PSHCANCEL();

    // The record number picked ("" before the window closed).
    QString SUCHRECNO() const { return chosen_; }
    bool picked() const { return picked_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override; // every way of closing passes here

  private:
    void hand(const QString& recNo);

    edk::RunContext& context_;

    std::unique_ptr<Ui::AUSWAHL_WND> ui_;
    QList<QStringList> list_;
    bool picked_ = false;
    bool closed_ = false;
    QString chosen_;
};

} // namespace edk
