// VBA_WORD: certdesk's word-processor automation layer, built on platform/wordproc.
//
// No word processor runs: a layer object is a session of our own document engine. `INIT` opens
// the session and shows the version box naming this layer; window state, visibility, page view,
// activation and the open-folder only keep their value; `DOCCOUNT` counts the session's own
// documents, so a fresh session never has any and no document of the user is ever closed;
// `QUIT_` discards the session's documents. Lengths are taken in centimetres and converted with
// CENTIMETERSTOPOINTS (factor 28.34645); the engine stores whole twips.
//
// Every operation that can fail returns failure and keeps a German reason in lastError(), so a
// caller can end its run with a message instead of going on with a broken document. The
// operations that page layout would answer (current page, positions on the page) answer from
// the document model: explicit page breaks before the caret + 1, positions 0.
#pragma once

#include "platform/wordproc/document.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

double CENTIMETERSTOPOINTS(double cm);
double POINTSTOCENTIMETERS(double points);

class VBA_WORD
{
  public:
    enum FontStyle { NORMAL, BOLD, ITALIC, UNDERLINE };

    // INIT: opens the session and shows the version box (owner `owner`) through the message
    // boxes of `context` (not owned; it outlives the session). `visible` absent keeps the
    // session's visibility as it is.
    explicit VBA_WORD(edk::RunContext& context, QWidget* owner = nullptr,
                      std::optional<bool> visible = std::nullopt);
    ~VBA_WORD();

    // The layer's name and version, as the version box shows them.
    static QString layerName();
    static QString layerVersion();

    // --- application and documents ---
    void setFENSTERFORMAT(int state) { windowState_ = state; }
    int FENSTERFORMAT() const { return windowState_; }
    void setVisible(bool v) { visible_ = v; }
    bool Visible() const { return visible_; }
    int DOCCOUNT() const { return static_cast<int>(docs_.size()); }
    void DOKUMENTALLESCHLIESSEN();
    void QUIT_();
    void setSAVEFORMAT(const QString& format) { saveFormat_ = format; }
    QString SAVEFORMAT() const { return saveFormat_; }
    bool DOKUMENTNEU(const QString& templateFile = QString());
    bool DOKUMENTOEFFNEN(const QString& file);
    // Saves under a new name only: false without a message when the file exists; false with
    // lastError() when the write fails (nothing half-written is left). The format follows
    // SAVEFORMAT ("DOCX", or "DOC" through LibreOffice).
    bool SAVEAS(const QString& file);
    // Allows only comments, with the password kept as a salted hash. Returns false in every
    // case, as the caller expects; a real failure is told by lastError().
    bool DOKUMENTSCHUETZEN(const QString& password);
    QString DOKUMENTNAME(bool full = false) const;

    // --- page, paragraph and font ---
    void setSEITENRANDOBEN(double cm);
    void setSEITENRANDUNTEN(double cm);
    void setSEITENRANDLINKS(double cm);
    void setSEITENRANDRECHTS(double cm);
    void setDEFAULTTABSTOP(double cm);
    double DEFAULTTABSTOP() const; // in points, not converted back
    void setFONTNAME(const QString& name);
    void setFONTSIZE(double points);
    void ABSATZ();
    void ALLESMARKIEREN();
    void HOMEKEY();

    // --- text, files and bookmarks ---
    void TYPETEXT(const QString& text);
    // Inserts a document file at the caret. A missing file changes nothing and returns false
    // without a reason; a damaged file returns false with lastError().
    bool INSERTFILE(const QString& file);
    bool TEXTMARKEPRUEFEN(const QString& name) const;
    void TEXTMARKEGEHE(const QString& name);
    void TEXTMARKESETZ(const QString& name);

    // --- operations the print program does not call ---
    void CHGDIR(const QString& folder) { folder_ = folder; }
    QString currentFolder() const { return folder_; }
    void ACTIVATE() {}
    QString NAME_() const { return layerName(); }
    bool TASKS(const QString& name) const;
    bool VALID() const { return open_; }
    void setSEITENANSICHT(int view) { pageView_ = view; }
    int SEITENANSICHT() const { return pageView_; }
    double SEITENHOEHE() const;
    double SEITENBREITE() const;
    int SEITEAKTUELL() const;
    double CMHIGH() const { return 0; }
    double CMPOSVERT() const { return 0; }
    double CMWIDHT() const { return 0; }
    double CMPOSHOR() const { return 0; }
    void SEITENZAHL();
    void TABSTOPSCLEARALL();
    void TABSTOPSADD(double cm, int alignment, int leader);
    void TABELLE(int rows, int columns, double widthCm);
    void TABELLERAHMEN();
    bool TABELLENZELLE(int row, int column) const;
    void FONTSTYLE(FontStyle style, bool on);
    void TRENNLINIE(const QString& text);
    void INSERTAFTER(const QString& text);
    void INSERTBREAK(int kind);
    void CLIPBOARD();
    void ENDKEY();
    void MOVEDOWN(int n);
    void MOVEUP(int n);
    void MOVELEFT(int n);
    void MOVERIGHT(int n);
    void ENTMARKIEREN();
    void TEXTBOX(int orientation, double left, double top, double width, double height);
    bool ADDPICTURE(const QString& file);
    bool INSERTFILEOBJECT(const QString& file);

    // The current document (_ODOC), or null.
    wordproc::Document* document() const { return doc_; }
    QString lastError() const { return error_; }

  private:
    bool adoptDocument(std::unique_ptr<wordproc::Document> doc, const QString& name,
                       const QString& why);
    bool need(); // a document is there; otherwise lastError is set

    edk::RunContext& context_;
    QWidget* owner_;
    std::vector<std::unique_ptr<wordproc::Document>> docs_;
    std::vector<QString> names_; // full file name of each document ("" until saved)
    wordproc::Document* doc_ = nullptr;
    size_t docIndex_ = 0;
    QString saveFormat_ = QStringLiteral("DOCX");
    QString folder_;
    QString error_;
    int windowState_ = 0;
    int pageView_ = 0;
    int untitled_ = 0;
    bool visible_ = false;
    bool open_ = true;
};

// ISOFFICE: true without asking when the output is DOCX or LibreOffice ("soffice") is on the
// PATH; otherwise the question "Hinweis" decides (Yes = go on anyway).
bool ISOFFICE(edk::RunContext& context, QWidget* owner, bool docxOutput);

} // namespace edk::certdesk
