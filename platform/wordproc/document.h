// A word-processor document edited directly as OOXML (WordprocessingML), without a word processor.
//
// The document keeps its package in memory and the main parts parsed (document, relationships,
// styles, numbering, settings, content types). One selection acts on it as the caret of a word
// processor does: a start and an end position, each lying between the run-level children of a
// paragraph (runs are split where a position falls inside text). Typing replaces a non-empty
// selection; control characters become structure (CR LF, lone CR or LF: a new paragraph; 11: a
// line break; 9: a tab; 12: a page break).
//
// Inserting another document copies its body with what the body refers to (missing styles,
// numbering, images, links) and renumbers every id it brings: bookmarks, relationships, drawing
// ids and paragraph ids, so a document built from hundreds of inserted forms stays valid. Its
// bookmarks replace earlier bookmarks of the same name. A name index keeps bookmark look-ups
// constant in time as the document grows.
//
// Invariants: every bookmark of the body is in the index, each name once; the body always ends
// with the final section properties after at least one paragraph; ids handed out only grow.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace wordproc
{

class DocumentImpl;

enum class Alignment { Left = 0, Center = 1, Right = 2, Justify = 3 };
enum class BreakKind { Line, Page, Column, SectionNextPage, SectionContinuous };

class Document
{
  public:
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // A blank A4 portrait document with one empty paragraph.
    static std::unique_ptr<Document> blank();
    // Opens a .docx/.dotx/.docm/.dotm file as a new, unsaved document: a template becomes a
    // document, macros and their parts are dropped. .doc/.dot/.rtf files are converted by
    // LibreOffice first. Null and `error` set when it cannot be read.
    static std::unique_ptr<Document> open(const QString& path, QString* error = nullptr);
    // True for the file endings that need LibreOffice (.doc, .dot, .rtf).
    static bool needsConversion(const QString& path);

    // Writes the document as DOCX to `path` through a temporary file and a rename. With
    // `replace` false an existing file is left untouched and the save fails.
    bool save(const QString& path, bool replace, QString* error = nullptr);
    // Writes the document in the Word 97 format (.doc) through LibreOffice, with the same
    // all-or-nothing rule.
    bool saveLegacy(const QString& path, bool replace, QString* error = nullptr);

    // --- selection ---
    void homeKey();    // caret to the start of the document
    void endKey();     // caret to the end of the document
    void wholeStory(); // selects the whole body
    void collapse(bool toEnd = true);
    bool selectionEmpty() const;
    // Selects the range of a bookmark; false (selection unchanged) when there is none.
    bool goToBookmark(const QString& name);
    // Moves the caret n paragraphs down or up (the document model has no lines); returns the
    // number of paragraphs moved.
    int moveParagraphs(int n);
    // Moves the caret n table cells right (positive) or left; returns the number moved.
    int moveCells(int n);

    // --- text ---
    void typeText(const QString& text);
    // Inserts text followed by a paragraph break after the selection and extends the selection
    // over it.
    void insertAfter(const QString& text);
    void insertBreak(BreakKind kind);
    // Inserts the body of another document at the caret (see the file comment); a .doc/.dot
    // file is converted by LibreOffice once while it stays unchanged (same file, size and
    // modification time), also when this document was opened from it.
    bool insertFile(const QString& path, QString* error = nullptr);
    // Embeds a whole document file as an alternative-format chunk at the caret.
    bool insertAltChunk(const QString& path, QString* error = nullptr);
    // Inserts a picture inline at the caret, in its natural size.
    bool insertPicture(const QString& path, QString* error = nullptr);

    // --- bookmarks ---
    bool hasBookmark(const QString& name) const;
    // Adds a bookmark at the caret; an existing bookmark of that name moves there.
    void addBookmark(const QString& name);
    QStringList bookmarkNames() const;

    // --- formatting of the selection (or of the text typed next at a collapsed caret) ---
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);
    void setSingleSpacing(); // single line spacing, no space before and after
    void setAlignment(Alignment a);
    void clearTabStops();
    // alignment 0 left, 1 centre, 2 right, 3 decimal, 4 bar; leader 0 none, 1 dots, 2 dashes,
    // 3 line
    void addTabStop(double points, int alignment, int leader);

    // --- page ---
    void setMargins(double topPt, double bottomPt, double leftPt, double rightPt);
    void setMargin(int side, double points); // 0 top, 1 bottom, 2 left, 3 right
    double margin(int side) const;
    void setDefaultTabStop(double points);
    double defaultTabStop() const;
    double pageWidth() const;
    double pageHeight() const;
    void setPageSize(double widthPt, double heightPt);
    // Page numbers aligned right in the primary footer.
    void addPageNumbers();
    // A table at the caret; every column `columnWidthPt` wide; the caret goes into cell (1,1).
    void insertTable(int rows, int columns, double columnWidthPt);
    // A single top border of 2.25 pt on the table the caret stands in (or the last one made).
    void setTableBorder();
    // True when the table made last has cell (row, column), both counted from 1.
    bool hasCell(int row, int column) const;
    // A text box anchored at the caret paragraph, in points, without outline.
    void insertTextBox(int orientation, double left, double top, double width, double height);

    // --- protection ---
    // Allows only comments; the password is kept as a salted, iterated SHA-512 hash.
    bool protectCommentsOnly(const QString& password, int spinCount = 100000);

    // --- reading ---
    // The text of the body: paragraphs end with '\n', tabs '\t', line breaks '\v', page
    // breaks '\f'.
    QString plainText() const;
    int pageBreakCount() const;
    // Explicit page breaks before the caret + 1.
    int caretPage() const;

  private:
    explicit Document(std::unique_ptr<DocumentImpl> impl);
    std::unique_ptr<DocumentImpl> d;
};

// Lengths: 1 cm = 28.34645 pt as the automation layer converts; OOXML stores whole twips.
int pointsToTwips(double points);

} // namespace wordproc
