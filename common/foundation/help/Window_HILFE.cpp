#include "common/foundation/help/Window_HILFE.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace edk
{

namespace
{
constexpr int kPageRole = Qt::UserRole + 1;
}

HILFE_WND::HILFE_WND(HelpBook book, QWidget* owner)
    : QWidget(owner, Qt::Window), book_(std::move(book))
{
    setObjectName(QStringLiteral("HILFE_WND"));
    setWindowTitle(QStringLiteral("Hilfe"));
    // Smaller on a screen without room for it, so that it can be placed whole.
    QSize size(900, 620);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);

    tabs_ = new QTabWidget;
    contents_ = new QTreeWidget;
    contents_->setHeaderHidden(true);
    tabs_->addTab(contents_, QStringLiteral("Inhalt"));

    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->addWidget(new QLabel(QStringLiteral("Gesuchtes Stichwort:")));
    indexFilter_ = new QLineEdit;
    indexLayout->addWidget(indexFilter_);
    index_ = new QListWidget;
    indexLayout->addWidget(index_);
    tabs_->addTab(indexPage, QStringLiteral("Index"));

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addWidget(new QLabel(QStringLiteral("Gesuchte Wörter:")));
    auto* searchRow = new QHBoxLayout;
    searchText_ = new QLineEdit;
    auto* searchButton = new QPushButton(QStringLiteral("Suchen"));
    searchRow->addWidget(searchText_);
    searchRow->addWidget(searchButton);
    searchLayout->addLayout(searchRow);
    hits_ = new QListWidget;
    searchLayout->addWidget(hits_);
    tabs_->addTab(searchPage, QStringLiteral("Suche"));

    page_ = new QTextBrowser;
    page_->setOpenLinks(true);
    page_->setOpenExternalLinks(false);
    page_->setSearchPaths({book_.folder()});
    back_ = new QPushButton(QStringLiteral("Zurück"));
    forward_ = new QPushButton(QStringLiteral("Vorwärts"));
    auto* home = new QPushButton(QStringLiteral("Inhalt"));
    contents_->setObjectName(QStringLiteral("INHALT"));
    indexFilter_->setObjectName(QStringLiteral("INDEXFILTER"));
    index_->setObjectName(QStringLiteral("INDEX"));
    searchText_->setObjectName(QStringLiteral("SUCHTEXT"));
    hits_->setObjectName(QStringLiteral("TREFFER"));
    page_->setObjectName(QStringLiteral("SEITE"));
    back_->setObjectName(QStringLiteral("PSHZURUECK"));
    forward_->setObjectName(QStringLiteral("PSHVOR"));
    home->setObjectName(QStringLiteral("PSHINHALT"));
    back_->setEnabled(false);
    forward_->setEnabled(false);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addWidget(home);
    buttons->addStretch();
    rightLayout->addLayout(buttons);
    rightLayout->addWidget(page_);

    auto* splitter = new QSplitter;
    splitter->addWidget(tabs_);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    fillContents(nullptr, book_.contents());
    fillIndex();

    connect(back_, &QPushButton::clicked, page_, &QTextBrowser::backward);
    connect(forward_, &QPushButton::clicked, page_, &QTextBrowser::forward);
    connect(home, &QPushButton::clicked, this, [this] { showTopic(kHelpContentsTopic); });
    connect(page_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
    connect(page_, &QTextBrowser::forwardAvailable, forward_, &QPushButton::setEnabled);
    connect(contents_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { showPage(item->data(0, kPageRole).toString()); });
    connect(contents_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showPage(item->data(0, kPageRole).toString()); });
    connect(indexFilter_, &QLineEdit::textChanged, this, &HILFE_WND::filterIndex);
    connect(indexFilter_, &QLineEdit::returnPressed, this, [this] {
        if (QListWidgetItem* item = index_->currentItem())
            showPage(item->data(kPageRole).toString());
    });
    connect(index_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showPage(item->data(kPageRole).toString()); });
    connect(searchButton, &QPushButton::clicked, this, [this] { runSearch(searchText_->text()); });
    connect(searchText_, &QLineEdit::returnPressed, this,
            [this] { runSearch(searchText_->text()); });
    connect(hits_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showPage(item->data(kPageRole).toString()); });
}

void HILFE_WND::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HILFE_WND::fillContents(QTreeWidgetItem* parent, const QList<HelpBook::ContentsEntry>& entries)
{
    for (const HelpBook::ContentsEntry& e : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
        item->setText(0, e.title);
        item->setData(0, kPageRole, e.page);
        fillContents(item, e.children);
        item->setExpanded(true);
    }
}

void HILFE_WND::fillIndex()
{
    for (const HelpBook::IndexEntry& e : book_.index()) {
        auto* item = new QListWidgetItem(e.word, index_);
        item->setData(kPageRole, e.page);
        item->setToolTip(book_.title(e.page));
    }
}

void HILFE_WND::filterIndex(const QString& text)
{
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < index_->count(); ++i) {
        QListWidgetItem* item = index_->item(i);
        const bool fits = item->text().startsWith(text.trimmed(), Qt::CaseInsensitive);
        item->setHidden(!fits);
        if (fits && !first)
            first = item;
    }
    index_->setCurrentItem(first);
}

int HILFE_WND::runSearch(const QString& query)
{
    tabs_->setCurrentIndex(int(Tab::Search));
    searchText_->setText(query);
    hits_->clear();
    const QStringList found = book_.search(query);
    for (const QString& page : found) {
        auto* item = new QListWidgetItem(book_.title(page), hits_);
        item->setData(kPageRole, page);
    }
    if (found.isEmpty())
        new QListWidgetItem(QStringLiteral("Keine Seite gefunden."), hits_);
    return int(found.size());
}

void HILFE_WND::showPage(const QString& page)
{
    if (page.isEmpty())
        return;
    page_->setSource(QUrl::fromLocalFile(book_.folder() + page));
}

void HILFE_WND::showTopic(const QString& topic)
{
    showPage(book_.pageForTopic(topic));
}

void HILFE_WND::showContents()
{
    tabs_->setCurrentIndex(int(Tab::Contents));
    showTopic(kHelpContentsTopic);
}

void HILFE_WND::showIndex()
{
    tabs_->setCurrentIndex(int(Tab::Index));
    if (currentPage().isEmpty())
        showTopic(kHelpContentsTopic);
    indexFilter_->setFocus();
}

QString HILFE_WND::currentPage() const
{
    const QUrl source = page_->source();
    return source.isEmpty() ? QString() : source.fileName();
}

HILFE_WND::Tab HILFE_WND::currentTab() const
{
    return Tab(tabs_->currentIndex());
}

} // namespace edk
