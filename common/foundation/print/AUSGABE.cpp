#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/print/Druckereinrichtung.h"
#include "common/foundation/print/Window_DLG_PREVIEW.h"
#include "common/foundation/print/Window_MDIDRUCKVORSCHAU.h"
#include "platform/printkit/kit.h"
#include "platform/ui/ui.h"

namespace edk
{

namespace pk = printkit;

QString druckFehlerText(std::int32_t number, const QString& text)
{
    return pk::errorReport(number, text);
}

AUSGABE::AUSGABE(edk::RunContext& context, const QString& name) : context_(context)
{
    DOC_START_DRUCK(name);
    // The printer of the run's page set-up counts as picked by the user: the print dialogs of
    // this document (the list's and the preview's) offer it first.
    if (const std::optional<PageSetup>& setup = context.mainWindow().pageSetup();
        setup && !setup->printer.isEmpty() && key_ != 0)
        pk::choosePrinter(key_, setup->printer);
}

AUSGABE::~AUSGABE()
{
    // Previews that only borrowed this document close with it.
    for (const auto& preview : unownedPreviews_)
        if (preview)
            preview->documentGone(this);
    DOC_END_DRUCK();
    dialogResultHeld_ = false;
}

std::int32_t AUSGABE::DRUCKFEHLERAUSWERTUNG(std::int32_t result)
{
    if (!kitError_ && result > 0) {
        ONERROR(result, pk::errorMessage(result));
        kitError_ = true;
        firstKitError_ = result;
    }
    return result;
}

bool AUSGABE::ONERROR(std::int32_t number, const QString& text)
{
    context_.ui().error(nullptr, QStringLiteral("Fehler"), druckFehlerText(number, text));
    return true;
}

// --- document --------------------------------------------------------------------------------

std::int32_t AUSGABE::DOC_LADE_TREIBER(const QString& driver)
{
    return gated([&] { return pk::loadDriver(key_, driver); });
}

std::int32_t AUSGABE::DOC_LOESCHE_TREIBER()
{
    return pk::freeDriver(key_);
}

std::int32_t AUSGABE::DOC_END_DRUCK()
{
    return DRUCKFEHLERAUSWERTUNG(pk::freeDocument(key_));
}

std::uint32_t AUSGABE::DOC_START_DRUCK(const QString& name)
{
    if (!kitError_) {
        name_ = name;
        key_ = pk::newDocument(name);
    }
    return key_;
}

bool AUSGABE::DOC_PRUEFE_SEITENSTRING(const QString& pages)
{
    return pk::checkPageString(key_, pages) == pk::Ok;
}

std::int32_t AUSGABE::DOC_SEITEN_MODUS()
{
    return gated([&] { return pk::pageMode(key_); });
}

std::int32_t AUSGABE::DOC_SETZE_DRUCKOPTIONEN(std::uint32_t options1, std::uint32_t options2)
{
    return gated([&] { return pk::setPrinterOptions(key_, options1, options2); });
}

std::int32_t AUSGABE::DOC_KOPFZEILEN_MODUS()
{
    return gated([&] { return pk::headerMode(key_); });
}

std::int32_t AUSGABE::DOC_FUSSZEILEN_MODUS()
{
    return gated([&] { return pk::footerMode(key_); });
}

std::int32_t AUSGABE::DOC_ENDE_BEHANDLUNG()
{
    const std::int32_t result = DOC_LOESCHE_TREIBER();
    pk::normalCursor();
    return result;
}

QString AUSGABE::DOC_GET_MSG(std::int32_t number)
{
    return pk::errorMessage(number);
}

std::int32_t AUSGABE::DOC_ANZAHL_SEITEN()
{
    return pk::countPages(key_);
}

std::uint32_t AUSGABE::DOCUMENT_HANDLE() const
{
    return key_;
}

QString AUSGABE::DOKUMENTNAME() const
{
    return name_;
}

// --- drawing ---------------------------------------------------------------------------------

std::int32_t AUSGABE::GDI_BITMAP(std::int32_t x, std::int32_t y, std::uint32_t bitmap)
{
    return gated([&] { return pk::bitmap(key_, x, y, bitmap); });
}

std::int32_t AUSGABE::GDI_BITMAP_BLT(std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height, std::uint32_t bitmap)
{
    return gated([&] { return pk::bitmapBlt(key_, x, y, width, height, bitmap); });
}

std::int32_t AUSGABE::GDI_CIRCLE(std::int32_t x, std::int32_t y, std::int32_t radius)
{
    return gated([&] { return pk::circle(key_, x, y, radius); });
}

std::int32_t AUSGABE::GDI_ELLIPSE(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2)
{
    return gated([&] { return pk::ellipse(key_, x1, y1, x2, y2); });
}

std::int32_t AUSGABE::GDI_LINE(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    return gated([&] { return pk::line(key_, x1, y1, x2, y2); });
}

std::int32_t AUSGABE::GDI_RECT(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    return gated([&] { return pk::rect(key_, x1, y1, x2, y2); });
}

// --- pages -----------------------------------------------------------------------------------

std::int32_t AUSGABE::SEITE_NEUE_SEITE()
{
    return gated([&] { return pk::newPage(key_); });
}

std::int32_t AUSGABE::SEITE_SETZE_RAENDER(std::int32_t left, std::int32_t top, std::int32_t right,
                                          std::int32_t bottom)
{
    return gated([&] { return pk::setMargins(key_, left, top, right, bottom); });
}

std::int32_t AUSGABE::SEITE_SETZE_MASSSTAB(double scale)
{
    return gated([&] { return pk::setScale(key_, scale); });
}

std::int32_t AUSGABE::SEITE_VERSTECKE_FUSSZEILE()
{
    return gated([&] { return pk::hideFooter(key_); });
}

std::int32_t AUSGABE::SEITE_VERSTECKE_KOPFZEILE()
{
    return gated([&] { return pk::hideHeader(key_); });
}

std::int32_t AUSGABE::SEITE_WAEHLE_PAPIERFORMAT(std::uint32_t paper, std::uint32_t orientation)
{
    return gated([&] { return pk::selectPaperformat(key_, paper, orientation); });
}

std::int32_t AUSGABE::SEITE_WAEHLE_PAPIERFORMAT_FREI(std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t orientation)
{
    return gated([&] { return pk::selectUserPaper(key_, width, height, orientation); });
}

std::int32_t AUSGABE::SEITE_X_AUSDEHNUNG()
{
    return measured([&] { return pk::getWidth(key_); });
}

std::int32_t AUSGABE::SEITE_Y_AUSDEHNUNG()
{
    return measured([&] { return pk::getHeight(key_); });
}

std::int32_t AUSGABE::SEITE_ZEIGE_FUSSZEILE()
{
    return gated([&] { return pk::showFooter(key_); });
}

std::int32_t AUSGABE::SEITE_ZEIGE_KOPFZEILE()
{
    return gated([&] { return pk::showHeader(key_); });
}

// --- text ------------------------------------------------------------------------------------

std::int32_t AUSGABE::TXT_ABSOLUT(std::int32_t x, std::int32_t y, const QString& text)
{
    return gated([&] { return pk::textAbsolute(key_, x, y, text); });
}

std::int32_t AUSGABE::TXT_BEREICH(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2, std::int32_t align, const QString& text)
{
    return gated([&] { return pk::textArea(key_, x1, y1, x2, y2, align, text); });
}

std::int32_t AUSGABE::TXT_GERICHTET(std::int32_t y, std::int32_t align, const QString& text)
{
    return gated([&] { return pk::textFormatted(key_, y, align, text); });
}

std::int32_t AUSGABE::TXT_BREITE(const QString& text)
{
    return measured([&] { return pk::getTextWidth(key_, text); });
}

std::int32_t AUSGABE::TXT_HOEHE(const QString& text)
{
    return measured([&] { return pk::getTextHeight(key_, text); });
}

std::int32_t AUSGABE::TXT_STRING_POS(const QString& text, std::int32_t width)
{
    return measured([&] { return pk::getTextPos(key_, text, width); });
}

// --- drawing tools ---------------------------------------------------------------------------

std::int32_t AUSGABE::WAEHLE_BITMAP_PINSEL(std::uint32_t bitmap)
{
    return gated([&] { return pk::selectBitmapBrush(key_, bitmap); });
}

std::int32_t AUSGABE::WAEHLE_FARB_PINSEL()
{
    return gated([&] { return pk::selectColorBrush(key_); });
}

std::int32_t AUSGABE::WAEHLE_FARBE(std::int32_t index)
{
    return gated([&] { return pk::selectColor(key_, index); });
}

std::int32_t AUSGABE::WAEHLE_FARBE_RGB(std::int32_t red, std::int32_t green, std::int32_t blue)
{
    return gated([&] { return pk::selectColorRGB(key_, red, green, blue); });
}

std::int32_t AUSGABE::WAEHLE_MUSTER_PINSEL(std::uint32_t pattern)
{
    return gated([&] { return pk::selectPatternBrush(key_, pattern); });
}

std::int32_t AUSGABE::WAEHLE_SCHRIFT(const QString& face, std::int32_t height,
                                     std::uint32_t pitchAndFamily, std::uint32_t flags)
{
    return gated([&] { return pk::selectFont(key_, face, height, pitchAndFamily, flags); });
}

std::int32_t AUSGABE::WAEHLE_SCHRIFT_DIRECT(std::int32_t height, std::int32_t width,
                                            std::int32_t escapement, std::int32_t orientation,
                                            std::int32_t weight, std::uint32_t italic,
                                            std::uint32_t underline, std::uint32_t strikeOut,
                                            std::uint32_t charSet, std::uint32_t outPrecision,
                                            std::uint32_t clipPrecision, std::uint32_t quality,
                                            std::uint32_t pitchAndFamily, const QString& face)
{
    return gated([&] {
        return pk::selectFontDirect(key_, height, width, escapement, orientation, weight, italic,
                                    underline, strikeOut, charSet, outPrecision, clipPrecision,
                                    quality, pitchAndFamily, face);
    });
}

std::int32_t AUSGABE::WAEHLE_STIFT(std::uint32_t style, std::int32_t width)
{
    return gated([&] { return pk::selectPen(key_, style, width); });
}

// --- bitmap files ----------------------------------------------------------------------------

std::int32_t AUSGABE::DI_BITMAP(std::int32_t x, std::int32_t y, const QString& file)
{
    return gated([&] { return pk::diBitmap(key_, x, y, file); });
}

std::int32_t AUSGABE::DI_BITMAP_BLT(std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, const QString& file)
{
    return gated([&] { return pk::diBitmapBlt(key_, x, y, width, height, file); });
}

// --- print dialog and output -----------------------------------------------------------------

bool AUSGABE::DOC_DRUCKER_DIALOG(QWidget* owner, std::uint32_t enableFlags,
                                 printkit::PreviewWidget* preview)
{
    pk::PrintDialogRecord record;
    record.owner = owner;
    record.document = DOCUMENT_HANDLE();
    record.preview = preview;
    record.target = pk::TargetScreen;
    record.range = pk::RangeNone;
    record.copies = 0;
    record.enableFlags = enableFlags;
    record.givenFields = 0;
    record.ui = &context_.ui();
    // Before its pages are laid out the document offers the run's paper and margins under
    // "Eigenschaften..."; a change there becomes the run's page set-up, which the list then lays
    // its pages out on, as after "Drucker Setup".
    const bool laidOut = preview || pk::countPages(key_) > 0;
    if (!laidOut)
        record.paper = paperOf(currentPageSetup(context_));
    owner_ = owner;
    if (pk::dlgPrint(record) != 1)
        return false;
    if (!laidOut && record.paper.given() && record.paper != paperOf(currentPageSetup(context_))) {
        PageSetup setup = currentPageSetup(context_);
        takePaper(setup, record.paper);
        context_.mainWindow().setPageSetup(setup);
    }
    dialogConfirmed_ = true;
    pk::waitingCursor();
    dialogResult_ = record;
    dialogResultHeld_ = true;
    return true;
}

bool AUSGABE::DOC_DRUCKEN_TRUE() const
{
    const std::int32_t target = dialogResult_.target;
    return dialogResultHeld_ && target >= pk::TargetPrinter && target <= pk::TargetScreen &&
           !documentError_;
}

bool AUSGABE::streamPages()
{
    if (!dialogConfirmed_ || !DOC_DRUCKEN_TRUE() || kitError_ ||
        !dialogResult_.pageList.trimmed().isEmpty() || dialogResult_.copies != 1)
        return false;
    // A stream that cannot start (no such printer, a file that cannot be written) leaves the
    // document as it is: the output at the end meets the failure and tells it.
    if (dialogResult_.target == pk::TargetFile)
        return pk::streamToFile(key_, dialogResult_.fileName) == pk::Ok;
    if (dialogResult_.target == pk::TargetPrinter)
        return pk::streamToPrinter(key_) == pk::Ok;
    return false;
}

std::int32_t AUSGABE::DOC_DRUCKEN(const QString& pages, std::int32_t copies, QWidget* owner)
{
    std::int32_t result = 0;
    if (kitError_) {
        // Nothing is printed after a kit error; the output reports that error again (without
        // a second box) instead of success.
        result = firstKitError_;
    } else if (ONDRUCKEN(pages, copies)) {
        result = pk::print(key_, pages, copies, owner);
        if (result == pk::CancelledByUser) {
            ONDRUCKCANCEL();
            result = 0;
        } else if (result == 0) {
            ONDRUCKOK();
        }
    }
    return DRUCKFEHLERAUSWERTUNG(result);
}

std::int32_t AUSGABE::DOC_DRUCKEN_DATEI(const QString& file, const QString& pages,
                                        std::int32_t copies, QWidget* owner)
{
    if (kitError_)
        return firstKitError_; // no file is written after a kit error
    if (!ONDRUCKEN(pages, copies))
        return pk::CancelledByUser; // no file written: not a success
    const std::int32_t result = pk::printToFile(key_, file, pages, copies, owner);
    if (result == pk::CancelledByUser) {
        // The user's cancel is no error (no box), but the file was not written.
        ONDRUCKCANCEL();
        return result;
    }
    if (result == 0) {
        // A file written into the data path (a list into the period's PDF folder) or another
        // folder takes that folder's rights and group.
        ausgabeWieSeinOrdner(context_, file);
        ONDRUCKOK();
    }
    return DRUCKFEHLERAUSWERTUNG(result);
}

MDIDRUCKVORSCHAU* AUSGABE::DOC_VORSCHAU(QWidget* owner)
{
    std::shared_ptr<AUSGABE> self = weak_from_this().lock();
    const bool owned = self != nullptr;
    if (!owned)
        self = std::shared_ptr<AUSGABE>(std::shared_ptr<AUSGABE>(), this); // borrowed
    // A list previewed again replaces its open preview's pages instead of opening a second one.
    MDIDRUCKVORSCHAU* window = MDIDRUCKVORSCHAU::open(context_, DOKUMENTNAME());
    if (window)
        window->showDocument(self);
    else
        window = new MDIDRUCKVORSCHAU(context_, owner, self, 1);
    if (!owned)
        unownedPreviews_.emplace_back(window);
    return window;
}

bool AUSGABE::DOC_VORSCHAU_DIALOG(QWidget* owner)
{
    DLG_PREVIEW dialog(owner, *this);
    context_.ui().exec(dialog);
    return true;
}

bool AUSGABE::output(bool modalPreview)
{
    DOC_ENDE_BEHANDLUNG();
    bool result = false;
    if (!documentError_ && dialogConfirmed_) {
        // After a kit error the document is incomplete: nothing goes to a printer or file, the
        // preview still shows what was built, and the output reports failure.
        const bool complete = !kitError_;
        switch (dialogResult_.target) {
        case pk::TargetPrinter:
            result =
                DOC_DRUCKEN(dialogResult_.pageList, dialogResult_.copies, owner_) == 0 && complete;
            break;
        case pk::TargetScreen:
            if (modalPreview)
                DOC_VORSCHAU_DIALOG(owner_);
            else
                DOC_VORSCHAU(owner_);
            result = complete;
            break;
        case pk::TargetFile:
            result = DOC_DRUCKEN_DATEI(dialogResult_.fileName, dialogResult_.pageList,
                                       dialogResult_.copies, owner_) == 0 &&
                     complete;
            break;
        default:
            result = complete;
            break;
        }
    }
    dialogConfirmed_ = false;
    return result;
}

bool AUSGABE::DOC_VERARBEITEN()
{
    return output(false);
}

bool AUSGABE::DOC_VERARBEITEN_DIALOG()
{
    return output(true);
}

bool AUSGABE::ONDRUCKEN(const QString&, std::int32_t)
{
    return true;
}

bool AUSGABE::ONDRUCKOK()
{
    return true;
}

bool AUSGABE::ONDRUCKCANCEL()
{
    return true;
}

} // namespace edk
