// Internal state of a Document, shared by its source files (editing, inserting, page set-up).
#pragma once

#include "platform/wordproc/document.h"
#include "platform/wordproc/ooxml.h"
#include "platform/wordproc/package.h"

#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace wordproc
{

// A position between the run-level children of `box` (a paragraph, or an inline container
// inside one such as a hyperlink): before `before`, or at the end when `before` is empty.
struct Pos {
    pugi::xml_node box;
    pugi::xml_node before;
    bool operator==(const Pos& o) const { return box == o.box && before == o.before; }
};

struct Bookmark {
    pugi::xml_node start;
    pugi::xml_node end;
};

// What a file read for this document is known by: the path it really lies at (links and ".."
// resolved), its size and its modification time. A file that differs in any of them is read
// (and converted) again.
struct FileStamp {
    QString path;
    long long size = -1;
    long long modified = 0; // milliseconds since the epoch
    static FileStamp of(const QString& file);
    bool operator==(const FileStamp&) const = default;
};

// A .doc/.dot/.rtf file converted to DOCX, kept while the document lives.
struct Conversion {
    FileStamp stamp;
    QString docx;
};

// A document read for insertion, kept while the destination lives so that inserting the same
// form again costs only the copy.
struct Source {
    Package package;
    std::string mainPart;
    pugi::xml_document doc, rels, styles, numbering, types;
    bool hasStyles = false, hasNumbering = false;
    bool stylesMerged = false;
    std::map<std::string, std::string> relMap; // source rId -> destination rId
    FileStamp stamp;                           // the file when read
};

class DocumentImpl
{
  public:
    Package pkg;
    std::string mainPart = "word/document.xml";
    std::string relsPart = "word/_rels/document.xml.rels";
    std::string stylesPart, numberingPart, settingsPart;
    pugi::xml_document doc, rels, styles, numbering, settings, types;
    pugi::xml_node body;
    Pos selStart, selEnd;
    pugi::xml_document pending; // run properties for the next typed text (root <w:rPr>)
    std::unordered_map<std::string, Bookmark> bookmarks;
    std::map<QString, std::unique_ptr<Source>> sources;
    std::unique_ptr<QTemporaryDir> convertDir; // converted .doc/.dot files of this document
    std::map<QString, Conversion> conversions; // by the converted file's real path
    // The DOCX to read for `path`: the file itself, or for a .doc/.dot/.rtf its conversion by
    // LibreOffice, made once per unchanged file and reused. Empty with `error` on failure.
    QString converted(const QString& path, QString* error);
    pugi::xml_node lastTable;
    long long nextBookmarkId = 0, nextDocPrId = 1, nextParaId = 1, nextRelId = 1;
    long long nextPartNo = 1, nextNumId = 1, nextAbstractNumId = 0;

    // Set-up after the parts are in `pkg`; false with `error` when the package is not a
    // word-processing document.
    bool load(QString* error);
    void flushParts();

    // Positions and walks.
    static pugi::xml_node paragraphOf(pugi::xml_node n);
    static bool isMarker(pugi::xml_node n);
    Pos startOfBlock(pugi::xml_node block) const;
    Pos endOfBlock(pugi::xml_node block) const;
    pugi::xml_node firstParagraph() const;
    pugi::xml_node lastParagraph() const;
    pugi::xml_node finalSectPr();
    void setCaret(const Pos& p)
    {
        selStart = selEnd = p;
        pending.reset();
    }
    template <class F> void walk(const Pos& a, const Pos& b, F&& f) const;
    std::vector<pugi::xml_node> runsInSelection() const;
    std::vector<pugi::xml_node> paragraphsInSelection() const;
    bool rangeHasContent(const Pos& a, const Pos& b) const;

    // Editing.
    Pos splitRunAt(pugi::xml_node run, int offset);
    Pos splitParagraph(const Pos& p);
    Pos deleteRange(const Pos& a, const Pos& b);
    Pos typeAt(Pos p, const QString& text);
    pugi::xml_node runPropsAt(const Pos& p, pugi::xml_document& scratch) const;
    void removeNode(pugi::xml_node n);
    void indexBookmarks(pugi::xml_node from);
    void dropBookmark(const std::string& name);
    Pos blockInsertPoint(); // splits at the caret; returns the paragraph after the caret

    // Parts and relationships.
    std::string addRelationship(const std::string& type, const std::string& target, bool external);
    void addDefaultType(const std::string& ext, const std::string& type);
    void addOverrideType(const std::string& part, const std::string& type);
    std::string uniquePartName(const std::string& folder, const std::string& stem,
                               const std::string& ext);
    pugi::xml_node ensureSettings();
    pugi::xml_node ensureNumbering();

    // Insertion of another document.
    Source* source(const QString& path, QString* error);
    bool insertSource(Source& src, QString* error);
};

template <class F> void DocumentImpl::walk(const Pos& a, const Pos& b, F&& f) const
{
    pugi::xml_node n = a.before ? a.before : ooxml::next(a.box, body, false);
    const pugi::xml_node stop = b.before ? b.before : ooxml::next(b.box, body, false);
    for (; n && n != stop; n = ooxml::next(n, body))
        f(n);
}

// The first child of a paragraph after its properties.
pugi::xml_node firstContent(pugi::xml_node p);

// Twips as text; lengths are whole twips.
std::string twips(double points);
std::string dirOf(const std::string& part);
std::string resolveTarget(const std::string& fromPart, const std::string& target);
std::string relsPathOf(const std::string& part);

} // namespace wordproc
