// The program's help: a folder of German XHTML pages, one per help topic ("<topic>.html"),
// beside the executable. "Inhalt.html" is the contents page: its nested lists of links are the
// contents tree. Each page names its index words in <meta name="keywords" content="a; b">;
// together they are the index. The search looks for pages whose text holds every word asked for.
//
// The book only reads: a missing folder or page gives an invalid book or an empty answer, never
// a half-read one.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <map>

namespace edk
{

// Where the help pages lie below the program folder.
inline const QString kHelpFolderName = QStringLiteral("Hilfe");
// The page that every window without a topic of its own opens: the contents.
inline const QString kHelpContentsTopic = QStringLiteral("Inhalt");

class HelpBook
{
  public:
    struct ContentsEntry {
        QString title;
        QString page; // file name inside the folder, may carry an anchor ("X.html#y")
        QList<ContentsEntry> children;
    };
    struct IndexEntry {
        QString word;
        QString page; // file name inside the folder
    };

    HelpBook() = default;
    // Reads the titles, index words and texts of every page in `folder`.
    static HelpBook load(const QString& folder);

    bool isValid() const { return !folder_.isEmpty(); }
    QString folder() const { return folder_; }
    // The file of a topic ("ErfassungGP1" -> "ErfassungGP1.html"); the contents page when the
    // topic is empty or has no page.
    QString pageForTopic(const QString& topic) const;
    bool hasPage(const QString& page) const { return pages_.count(page) > 0; }
    QString title(const QString& page) const;
    QStringList pages() const;
    const QList<ContentsEntry>& contents() const { return contents_; }
    // Index words in German order (umlauts with their base letters), each with its page.
    const QList<IndexEntry>& index() const { return index_; }
    // The pages whose title or text holds every word of `query` (case-insensitive), by title.
    QStringList search(const QString& query) const;

  private:
    struct Page {
        QString title;
        QString text; // plain text of the body
    };
    QString folder_;
    std::map<QString, Page> pages_;
    QList<ContentsEntry> contents_;
    QList<IndexEntry> index_;
};

} // namespace edk
