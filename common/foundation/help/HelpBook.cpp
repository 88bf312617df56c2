#include "common/foundation/help/HelpBook.h"

#include "common/foundation/Namensfolge.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>
#include <vector>

namespace edk
{

namespace
{

QString readUtf8(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString firstMatch(const QString& text, const QRegularExpression& re)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).simplified() : QString();
}

// The contents tree: every <li> whose first link names a page is an entry; a <ul> inside the
// <li> holds its children.
QList<HelpBook::ContentsEntry> readContents(const QString& xhtml)
{
    QList<HelpBook::ContentsEntry> top;
    // The open lists, each with the entry it belongs to (nullptr for the top level).
    std::vector<QList<HelpBook::ContentsEntry>*> lists;
    std::vector<HelpBook::ContentsEntry*> items;
    QXmlStreamReader xml(xhtml);
    bool inLink = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        if (xml.isStartElement()) {
            if (name == QLatin1String("ul")) {
                lists.push_back(items.empty() ? &top
                                              : (items.back() ? &items.back()->children : nullptr));
            } else if (name == QLatin1String("li")) {
                QList<HelpBook::ContentsEntry>* list = lists.empty() ? nullptr : lists.back();
                if (list) {
                    list->append(HelpBook::ContentsEntry{});
                    items.push_back(&list->back());
                } else {
                    items.push_back(nullptr);
                }
            } else if (name == QLatin1String("a") && !items.empty() && items.back() &&
                       items.back()->page.isEmpty()) {
                items.back()->page = xml.attributes().value(QLatin1String("href")).toString();
                inLink = true;
            }
        } else if (xml.isEndElement()) {
            if (name == QLatin1String("ul") && !lists.empty())
                lists.pop_back();
            else if (name == QLatin1String("li") && !items.empty())
                items.pop_back();
            else if (name == QLatin1String("a"))
                inLink = false;
        } else if (xml.isCharacters() && inLink && !items.empty() && items.back()) {
            items.back()->title += xml.text().toString();
        }
    }
    // Titles as shown: blanks and line breaks of the source folded.
    std::function<void(QList<HelpBook::ContentsEntry>&)> tidy =
        [&](QList<HelpBook::ContentsEntry>& list) {
            for (auto& e : list) {
                e.title = e.title.simplified();
                tidy(e.children);
            }
        };
    tidy(top);
    return top;
}

} // namespace

HelpBook HelpBook::load(const QString& folder)
{
    HelpBook book;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return book;
    static const QRegularExpression titleRe(QStringLiteral("<title>(.*?)</title>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression keywordsRe(
        QStringLiteral("<meta\\s+name=\"keywords\"\\s+content=\"([^\"]*)\""));
    for (const QString& file : dir.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        const QString html = readUtf8(dir.filePath(file));
        QTextDocument doc;
        doc.setHtml(html);
        Page page{firstMatch(html, titleRe), doc.toPlainText()};
        const QString keywords = firstMatch(html, keywordsRe);
        for (const QString& word : keywords.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!word.trimmed().isEmpty())
                book.index_.append({word.trimmed(), file});
        book.pages_.emplace(file, std::move(page));
    }
    if (book.pages_.empty())
        return book;
    book.folder_ = dir.absolutePath() + QLatin1Char('/');
    book.contents_ = readContents(readUtf8(dir.filePath(kHelpContentsTopic + ".html")));
    std::stable_sort(book.index_.begin(), book.index_.end(),
                     [](const IndexEntry& a, const IndexEntry& b) {
                         if (a.word != b.word)
                             return namensfolgeVor(a.word, b.word);
                         return a.page < b.page;
                     });
    return book;
}

QString HelpBook::pageForTopic(const QString& topic) const
{
    const QString page = topic.trimmed() + QStringLiteral(".html");
    if (!topic.trimmed().isEmpty() && hasPage(page))
        return page;
    return kHelpContentsTopic + QStringLiteral(".html");
}

QString HelpBook::title(const QString& page) const
{
    const auto it = pages_.find(page.section(QLatin1Char('#'), 0, 0));
    return it == pages_.end() ? QString() : it->second.title;
}

QStringList HelpBook::pages() const
{
    QStringList out;
    for (const auto& [file, page] : pages_)
        out << file;
    return out;
}

QStringList HelpBook::search(const QString& query) const
{
    const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList found;
    if (words.isEmpty())
        return found;
    for (const auto& [file, page] : pages_) {
        const QString haystack = page.title + QLatin1Char('\n') + page.text;
        const bool all = std::all_of(words.begin(), words.end(), [&](const QString& w) {
            return haystack.contains(w, Qt::CaseInsensitive);
        });
        if (all)
            found << file;
    }
    std::sort(found.begin(), found.end(), [&](const QString& a, const QString& b) {
        return namensfolgeVor(title(a), title(b));
    });
    return found;
}

} // namespace edk
