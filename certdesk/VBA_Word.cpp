/*
 * Drives document output through wordproc documents held in memory, behind methods in the style of
 * Word automation. DOKUMENTNEU and DOKUMENTOEFFNEN both end in adoptDocument, which makes the new
 * document the current one; editing, saving and caret calls then act on that one alone. Lengths
 * mostly come in as centimetres and are converted to points on the way to the document. Without a
 * current document, editing calls do nothing but record an error text, while queries answer with
 * false, 0 or an empty text.
 */
#include "certdesk/VBA_Word.h"
#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/RunContext.h"

#include "platform/ui/ui.h"
#include "platform/wordproc/office.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace edk::certdesk
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");
const QString kInfo = QStringLiteral("Word-Information");
} // namespace

double CENTIMETERSTOPOINTS(double cm)
{
    // Both directions share one factor, so a length survives the round trip up to floating-point
    // rounding: 2 cm gives 56.6929 points and comes back as 2.
    return cm * 28.34645;
}
double POINTSTOCENTIMETERS(double points)
{
    return points / 28.34645;
}

// Shown in the opening box and compared by TASKS, so changing this text also changes which name
// TASKS recognises.
QString VBA_WORD::layerName()
{
    return QStringLiteral("certdesk-Dokumentmodul (OOXML)");
}
QString VBA_WORD::layerVersion()
{
    return QStringLiteral("1.0");
}

// Constructing the object already shows a box to the user, before any document exists.
VBA_WORD::VBA_WORD(edk::RunContext& context, QWidget* owner, std::optional<bool> visible)
    : context_(context), owner_(owner)
{
    // The documents are made by this program itself: the box names its own module and says
    // only what holds before the run (the document opens after the run's closing box).
    context_.ui().information(
        owner_, QStringLiteral("Dokumentausgabe"),
        layerName() + QStringLiteral("  Version: ") + layerVersion() + CRLF + CRLF +
            QStringLiteral("Die Ausgabe der Dokumente dauert einige Zeit. Greifen "
                           "Sie nicht in den Ablauf ein.") +
            CRLF +
            QStringLiteral("Bitte warten Sie bis die Fertigstellung der Ausgabe "
                           "angezeigt wird."));
    // Without a value `visible_` keeps its initial state.
    if (visible)
        visible_ = *visible;
}

VBA_WORD::~VBA_WORD() = default;

// Guard for the editing calls: it stores the reason in `error_` as well as answering false. A
// later success does not clear `error_` here, so the text means something only right after a
// failure.
bool VBA_WORD::need()
{
    if (doc_)
        return true;
    error_ = QStringLiteral("Es ist kein Dokument geöffnet.");
    return false;
}

bool VBA_WORD::adoptDocument(std::unique_ptr<wordproc::Document> doc, const QString& name,
                             const QString& why)
{
    // A failed open leaves the lists and the current document as they were, so work can go on in
    // the previous one.
    if (!doc) {
        error_ = why;
        context_.ui().information(
            owner_, kInfo,
            QStringLiteral("Das Objekt 'Dokument' konnte nicht gestartet werden !") +
                (why.isEmpty() ? QString() : CRLF + why));
        return false;
    }
    // `docs_` and `names_` grow together, and `docIndex_` is valid for both. Earlier documents
    // stay open but are no longer current.
    docs_.push_back(std::move(doc));
    names_.push_back(name);
    docIndex_ = docs_.size() - 1;
    // `doc_` points to the document itself, not to its list entry, so it stays valid when `docs_`
    // grows.
    doc_ = docs_.back().get();
    return true;
}

bool VBA_WORD::DOKUMENTNEU(const QString& templateFile)
{
    QString why;
    std::unique_ptr<wordproc::Document> doc = templateFile.isEmpty()
                                                  ? wordproc::Document::blank()
                                                  : wordproc::Document::open(templateFile, &why);
    // The name stays empty even with a template, so DOKUMENTNAME makes one up until SAVEAS stores
    // a real path.
    return adoptDocument(std::move(doc), QString(), why);
}

bool VBA_WORD::DOKUMENTOEFFNEN(const QString& file)
{
    QString why;
    auto doc = wordproc::Document::open(file, &why);
    // A document opened from a template is a new, unnamed one; a document keeps its name.
    const QString ext = QFileInfo(file).suffix().toLower();
    // The lower-cased suffix decides: "Brief.DOTX" gives "dotx" and counts as a template,
    // "Brief.docx" does not.
    const bool isTemplate = ext.startsWith(QLatin1String("dot"));
    return adoptDocument(std::move(doc),
                         isTemplate ? QString() : QFileInfo(file).absoluteFilePath(), why);
}

void VBA_WORD::DOKUMENTALLESCHLIESSEN()
{
    docs_.clear();
    names_.clear();
    // Clearing `docs_` destroyed the document `doc_` pointed to, so the pointer must go too.
    // `docIndex_` keeps its old value; test `doc_` before indexing `names_`.
    doc_ = nullptr;
}

void VBA_WORD::QUIT_()
{
    DOKUMENTALLESCHLIESSEN();
    // From here on TASKS answers false for every name.
    open_ = false;
}

bool VBA_WORD::SAVEAS(const QString& file)
{
    if (!need())
        return false;
    // An existing file is never replaced; this refusal leaves `error_` unchanged.
    if (QFileInfo::exists(file))
        return false;
    QString why;
    // Blanks and case are ignored, so " doc " selects the legacy format; any other value takes the
    // normal save.
    const bool legacy =
        saveFormat_.trimmed().compare(QLatin1String("DOC"), Qt::CaseInsensitive) == 0;
    const bool ok = legacy ? doc_->saveLegacy(file, false, &why) : doc_->save(file, false, &why);
    if (!ok) {
        error_ = why;
        return false;
    }
    // A saved document takes the rights and group of its folder (a group's folder: the group's).
    edk::ausgabeWieSeinOrdner(context_, file);
    // From now on DOKUMENTNAME reports this path instead of a numbered name.
    names_[docIndex_] = QFileInfo(file).absoluteFilePath();
    return true;
}

bool VBA_WORD::DOKUMENTSCHUETZEN(const QString& password)
{
    if (need() && !doc_->protectCommentsOnly(password))
        error_ = QStringLiteral("Das Dokument konnte nicht geschützt werden.");
    return false;
}

QString VBA_WORD::DOKUMENTNAME(bool full) const
{
    if (!doc_)
        return {};
    QString name = names_[docIndex_];
    // Numbered by position in the list: the third document, still unsaved, is "Dokument3".
    if (name.isEmpty())
        name = QStringLiteral("Dokument%1").arg(docIndex_ + 1);
    return full ? name : QFileInfo(name).fileName();
}

void VBA_WORD::setSEITENRANDOBEN(double cm)
{
    // The first argument selects the edge; the four margin setters use 0 top, 1 bottom, 2 left and
    // 3 right.
    if (need())
        doc_->setMargin(0, CENTIMETERSTOPOINTS(cm));
}
void VBA_WORD::setSEITENRANDUNTEN(double cm)
{
    if (need())
        doc_->setMargin(1, CENTIMETERSTOPOINTS(cm));
}
void VBA_WORD::setSEITENRANDLINKS(double cm)
{
    if (need())
        doc_->setMargin(2, CENTIMETERSTOPOINTS(cm));
}
void VBA_WORD::setSEITENRANDRECHTS(double cm)
{
    if (need())
        doc_->setMargin(3, CENTIMETERSTOPOINTS(cm));
}
void VBA_WORD::setDEFAULTTABSTOP(double cm)
{
    if (need())
        doc_->setDefaultTabStop(CENTIMETERSTOPOINTS(cm));
}
double VBA_WORD::DEFAULTTABSTOP() const
{
    return doc_ ? doc_->defaultTabStop() : 0.0;
}

void VBA_WORD::setFONTNAME(const QString& name)
{
    if (need())
        doc_->setFontName(name);
}
void VBA_WORD::setFONTSIZE(double points)
{
    if (need())
        doc_->setFontSize(points);
}
void VBA_WORD::ABSATZ()
{
    if (need())
        doc_->setSingleSpacing();
}
void VBA_WORD::ALLESMARKIEREN()
{
    if (need())
        doc_->wholeStory();
}
void VBA_WORD::HOMEKEY()
{
    if (need())
        doc_->homeKey();
}
void VBA_WORD::ENDKEY()
{
    if (need())
        doc_->endKey();
}

void VBA_WORD::TYPETEXT(const QString& text)
{
    // The empty test comes first, so typing nothing without a document records no error.
    if (!text.isEmpty() && need())
        doc_->typeText(text);
}

bool VBA_WORD::INSERTFILE(const QString& file)
{
    // A path that is missing or names a folder is refused without touching `error_`; only a
    // missing document or a failed insertion sets it. ADDPICTURE and INSERTFILEOBJECT follow the
    // same rule.
    if (!need() || !QFileInfo(file).isFile())
        return false;
    QString why;
    if (!doc_->insertFile(file, &why)) {
        error_ = why;
        return false;
    }
    return true;
}

bool VBA_WORD::TEXTMARKEPRUEFEN(const QString& name) const
{
    // Tests `doc_` directly, so asking without a document records no error. TEXTMARKE asks here
    // first, then calls TEXTMARKEGEHE and TYPETEXT.
    return doc_ && doc_->hasBookmark(name);
}

void VBA_WORD::TEXTMARKEGEHE(const QString& name)
{
    if (doc_)
        doc_->goToBookmark(name);
}

void VBA_WORD::TEXTMARKESETZ(const QString& name)
{
    if (need())
        doc_->addBookmark(name);
}

bool VBA_WORD::TASKS(const QString& name) const
{
    return open_ && name.compare(layerName(), Qt::CaseInsensitive) == 0;
}

double VBA_WORD::SEITENHOEHE() const
{
    // The document answers in points; callers get centimetres, or 0 without a document.
    return doc_ ? POINTSTOCENTIMETERS(doc_->pageHeight()) : 0.0;
}
double VBA_WORD::SEITENBREITE() const
{
    return doc_ ? POINTSTOCENTIMETERS(doc_->pageWidth()) : 0.0;
}
int VBA_WORD::SEITEAKTUELL() const
{
    return doc_ ? doc_->caretPage() : 0;
}

void VBA_WORD::SEITENZAHL()
{
    if (need())
        doc_->addPageNumbers();
}
void VBA_WORD::TABSTOPSCLEARALL()
{
    if (need())
        doc_->clearTabStops();
}
void VBA_WORD::TABSTOPSADD(double cm, int alignment, int leader)
{
    if (need())
        doc_->addTabStop(CENTIMETERSTOPOINTS(cm), alignment, leader);
}
void VBA_WORD::TABELLE(int rows, int columns, double widthCm)
{
    if (!need())
        return;
    doc_->insertTable(rows, columns, CENTIMETERSTOPOINTS(widthCm));
    // Each new table gets its border at once.
    TABELLERAHMEN();
}
void VBA_WORD::TABELLERAHMEN()
{
    if (need())
        doc_->setTableBorder();
}
bool VBA_WORD::TABELLENZELLE(int row, int column) const
{
    return doc_ && doc_->hasCell(row, column);
}

void VBA_WORD::FONTSTYLE(FontStyle style, bool on)
{
    if (!need())
        return;
    // BOLD, ITALIC and UNDERLINE each change one attribute and leave the others, so they can be
    // combined. NORMAL switches all three off and ignores `on`.
    switch (style) {
    case BOLD:
        doc_->setBold(on);
        break;
    case ITALIC:
        doc_->setItalic(on);
        break;
    case UNDERLINE:
        doc_->setUnderline(on);
        break;
    case NORMAL:
        doc_->setBold(false);
        doc_->setItalic(false);
        doc_->setUnderline(false);
        break;
    }
}

void VBA_WORD::TRENNLINIE(const QString& text)
{
    FONTSTYLE(BOLD, true);
    FONTSTYLE(UNDERLINE, true);
    TYPETEXT(text);
    // Resets the style after the text, so what is typed next is plain; an italic set before the
    // call is lost as well.
    FONTSTYLE(NORMAL, true);
}

void VBA_WORD::INSERTAFTER(const QString& text)
{
    if (need())
        doc_->insertAfter(text);
}

void VBA_WORD::INSERTBREAK(int kind)
{
    if (!need())
        return;
    using wordproc::BreakKind;
    // Kinds 2, 4 and 5 all start a section on the next page. A number without a case of its own,
    // such as 6, becomes a line break.
    switch (kind) {
    case 2:
    case 4:
    case 5:
        doc_->insertBreak(BreakKind::SectionNextPage);
        break;
    case 3:
        doc_->insertBreak(BreakKind::SectionContinuous);
        break;
    case 8:
        doc_->insertBreak(BreakKind::Column);
        break;
    case 7:
        doc_->insertBreak(BreakKind::Page);
        break;
    default:
        doc_->insertBreak(BreakKind::Line);
        break;
    }
}

void VBA_WORD::CLIPBOARD()
{
    if (!need())
        return;
    // The clipboard needs a GUI application; under a plain QCoreApplication the cast gives null
    // and nothing is typed. Only the clipboard's text is taken, not its formatting.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        doc_->typeText(app->clipboard()->text());
}

void VBA_WORD::MOVEDOWN(int n)
{
    if (need())
        doc_->moveParagraphs(n);
}
void VBA_WORD::MOVEUP(int n)
{
    // Up and left are the negated forms of down and right: MOVEUP(2) moves by -2 paragraphs.
    // MOVELEFT and MOVERIGHT count table cells, not characters.
    if (need())
        doc_->moveParagraphs(-n);
}
void VBA_WORD::MOVELEFT(int n)
{
    if (need())
        doc_->moveCells(-n);
}
void VBA_WORD::MOVERIGHT(int n)
{
    if (need())
        doc_->moveCells(n);
}
void VBA_WORD::ENTMARKIEREN()
{
    if (need())
        doc_->collapse(true);
}

void VBA_WORD::TEXTBOX(int orientation, double left, double top, double width, double height)
{
    if (!need())
        return;
    // Position and size are passed on as given, without the centimetre conversion used for margins
    // and tab stops.
    doc_->insertTextBox(orientation, left, top, width, height);
    // The selection has to come before the centring, which is applied to it.
    doc_->wholeStory();
    doc_->setAlignment(wordproc::Alignment::Center);
}

bool VBA_WORD::ADDPICTURE(const QString& file)
{
    if (!need() || !QFileInfo(file).isFile())
        return false;
    QString why;
    if (!doc_->insertPicture(file, &why)) {
        error_ = why;
        return false;
    }
    return true;
}

bool VBA_WORD::INSERTFILEOBJECT(const QString& file)
{
    if (!need() || !QFileInfo(file).isFile())
        return false;
    QString why;
    // Goes in through insertAltChunk, where INSERTFILE uses insertFile.
    if (!doc_->insertAltChunk(file, &why)) {
        error_ = why;
        return false;
    }
    return true;
}

bool ISOFFICE(edk::RunContext& context, QWidget* owner, bool docxOutput)
{
    // With docx output the search for an office program is skipped. Otherwise a missing program
    // does not block the run by itself: the user's answer decides.
    if (docxOutput || !wordproc::officeProgram().isEmpty())
        return true;
    return context.ui().askYesNo(
        owner, QStringLiteral("Hinweis"),
        QStringLiteral("Diese Methode benötigt eine Microsoft-Winword Installation.") + CRLF +
            QStringLiteral("Der Pfad zu Microsoft-Winword konnte auf diesem Rechner nicht "
                           "automatisch ermittelt werden.") +
            CRLF +
            QStringLiteral("Wenn der Word-Automation-Server auf Ihrem Arbeitsplatz nicht aktiv "
                           "ist, kommt es in Folge zum Abbruch des Programms.") +
            CRLF + CRLF + QStringLiteral("Möchten Sie die Methode dennoch ausführen ?"));
}

} // namespace edk::certdesk
