// HILFE_WND: the program's help window. Left the contents tree, the index (a filter field over
// the index words) and the full-text search; right the page, with "Zurück", "Vorwärts" and
// "Inhalt" above it. Links between the pages are followed inside the window; nothing is handed
// to the desktop.
#pragma once

#include "common/foundation/help/HelpBook.h"

#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace edk
{

class HILFE_WND : public QWidget
{
    Q_OBJECT
  public:
    enum class Tab { Contents = 0, Index = 1, Search = 2 };

    explicit HILFE_WND(HelpBook book, QWidget* owner = nullptr);

    // Shows the page of a topic (the contents page for an unknown one).
    void showTopic(const QString& topic);
    // Shows the contents page with the contents tab, or the index tab with its filter field.
    void showContents();
    void showIndex();

    const HelpBook& book() const { return book_; }
    // The page shown, as a file name inside the help folder ("Gruppe.html").
    QString currentPage() const;
    Tab currentTab() const;

    // The index filtered to the words that begin with `text`; the first one is selected.
    void filterIndex(const QString& text);
    // Runs the search and lists the pages found; returns how many.
    int runSearch(const QString& query);

  protected:
    // Escape closes the window, as in the program's dialogs.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void showPage(const QString& page);
    void fillContents(QTreeWidgetItem* parent, const QList<HelpBook::ContentsEntry>& entries);
    void fillIndex();

    HelpBook book_;
    QTabWidget* tabs_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* indexFilter_ = nullptr;
    QListWidget* index_ = nullptr;
    QLineEdit* searchText_ = nullptr;
    QListWidget* hits_ = nullptr;
    QTextBrowser* page_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* forward_ = nullptr;
};

} // namespace edk
