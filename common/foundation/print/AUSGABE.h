// The print document: one document of the print kit with every operation the lists need, from
// the print dialog through page set-up, text, lines and bitmaps to the output on a printer, into
// a file or in a preview window.
//
// Every kit call passes one rule: after the first kit error the document shows one error box and
// skips every further gated kit call, so a broken print run ends quietly. Results are the kit's
// numbers (0 success; texts in printkit::errorMessage).
//
// Lifetime: create documents that may reach the preview with std::make_shared; the preview then
// holds the document while it is open. A document not owned by a shared_ptr closes its previews
// when it is destroyed.
//
// Calling order of a list: construct with the name; DOC_DRUCKER_DIALOG(main window, 1022,
// nullptr); only when that and DOC_DRUCKEN_TRUE() are true, build (footer/header modes, then
// DOC_SEITEN_MODUS, per page SEITE_NEUE_SEITE, SEITE_WAEHLE_PAPIERFORMAT(9, 1),
// SEITE_SETZE_RAENDER, drawing); always finish with DOC_VERARBEITEN().
#pragma once

#include "common/foundation/RunContext.h"
#include "platform/printkit/print_dialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

namespace edk
{

class MDIDRUCKVORSCHAU;

class AUSGABE : public std::enable_shared_from_this<AUSGABE>
{
  public:
    // Creates the kit document with the name; its error boxes and dialogs go through the
    // context's message boxes, its previews into the context's main window.
    AUSGABE(edk::RunContext& context, const QString& name);
    // Frees the kit document (evaluated) and closes previews that do not own the document.
    virtual ~AUSGABE();
    AUSGABE(const AUSGABE&) = delete;
    AUSGABE& operator=(const AUSGABE&) = delete;

    // --- error evaluation ---
    // At the first result above 0: ONERROR with the kit's text, then the kit error flag is set.
    // Returns the result unchanged.
    virtual std::int32_t DRUCKFEHLERAUSWERTUNG(std::int32_t result);
    // Error box: the text, " Fehler:Nr.:" and the number with ten digits. Returns true.
    virtual bool ONERROR(std::int32_t number, const QString& text);

    // --- document ---
    virtual std::int32_t DOC_LADE_TREIBER(const QString& driver);
    virtual std::int32_t DOC_LOESCHE_TREIBER();
    virtual std::int32_t DOC_END_DRUCK();
    virtual std::uint32_t DOC_START_DRUCK(const QString& name);
    virtual bool DOC_PRUEFE_SEITENSTRING(const QString& pages);
    virtual std::int32_t DOC_SEITEN_MODUS();
    virtual std::int32_t DOC_SETZE_DRUCKOPTIONEN(std::uint32_t options1, std::uint32_t options2);
    virtual std::int32_t DOC_KOPFZEILEN_MODUS();
    virtual std::int32_t DOC_FUSSZEILEN_MODUS();
    virtual std::int32_t DOC_ENDE_BEHANDLUNG();
    virtual QString DOC_GET_MSG(std::int32_t number);
    virtual std::int32_t DOC_ANZAHL_SEITEN();
    virtual std::uint32_t DOCUMENT_HANDLE() const;
    virtual QString DOKUMENTNAME() const;

    // --- drawing (tenths of a millimetre from the margins; negative = from the far edge) ---
    virtual std::int32_t GDI_BITMAP(std::int32_t x, std::int32_t y, std::uint32_t bitmap);
    virtual std::int32_t GDI_BITMAP_BLT(std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height, std::uint32_t bitmap);
    virtual std::int32_t GDI_CIRCLE(std::int32_t x, std::int32_t y, std::int32_t radius);
    virtual std::int32_t GDI_ELLIPSE(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                     std::int32_t y2);
    virtual std::int32_t GDI_LINE(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2);
    virtual std::int32_t GDI_RECT(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2);

    // --- pages ---
    virtual std::int32_t SEITE_NEUE_SEITE();
    virtual std::int32_t SEITE_SETZE_RAENDER(std::int32_t left, std::int32_t top,
                                             std::int32_t right, std::int32_t bottom);
    // The drawing scale of every page of the document (printkit::setScale).
    std::int32_t SEITE_SETZE_MASSSTAB(double scale);
    virtual std::int32_t SEITE_VERSTECKE_FUSSZEILE();
    virtual std::int32_t SEITE_VERSTECKE_KOPFZEILE();
    virtual std::int32_t SEITE_WAEHLE_PAPIERFORMAT(std::uint32_t paper, std::uint32_t orientation);
    virtual std::int32_t SEITE_WAEHLE_PAPIERFORMAT_FREI(std::uint32_t width, std::uint32_t height,
                                                        std::uint32_t orientation);
    virtual std::int32_t SEITE_X_AUSDEHNUNG();
    virtual std::int32_t SEITE_Y_AUSDEHNUNG();
    virtual std::int32_t SEITE_ZEIGE_FUSSZEILE();
    virtual std::int32_t SEITE_ZEIGE_KOPFZEILE();

    // --- text (alignment 1 left, 2 right, 3 centred) ---
    virtual std::int32_t TXT_ABSOLUT(std::int32_t x, std::int32_t y, const QString& text);
    virtual std::int32_t TXT_BEREICH(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                     std::int32_t y2, std::int32_t align, const QString& text);
    virtual std::int32_t TXT_GERICHTET(std::int32_t y, std::int32_t align, const QString& text);
    virtual std::int32_t TXT_BREITE(const QString& text);
    virtual std::int32_t TXT_HOEHE(const QString& text);
    virtual std::int32_t TXT_STRING_POS(const QString& text, std::int32_t width);

    // --- drawing tools ---
    virtual std::int32_t WAEHLE_BITMAP_PINSEL(std::uint32_t bitmap);
    virtual std::int32_t WAEHLE_FARB_PINSEL();
    virtual std::int32_t WAEHLE_FARBE(std::int32_t index);
    virtual std::int32_t WAEHLE_FARBE_RGB(std::int32_t red, std::int32_t green, std::int32_t blue);
    virtual std::int32_t WAEHLE_MUSTER_PINSEL(std::uint32_t pattern);
    virtual std::int32_t WAEHLE_SCHRIFT(const QString& face, std::int32_t height,
                                        std::uint32_t pitchAndFamily, std::uint32_t flags);
    virtual std::int32_t WAEHLE_SCHRIFT_DIRECT(std::int32_t height, std::int32_t width,
                                               std::int32_t escapement, std::int32_t orientation,
                                               std::int32_t weight, std::uint32_t italic,
                                               std::uint32_t underline, std::uint32_t strikeOut,
                                               std::uint32_t charSet, std::uint32_t outPrecision,
                                               std::uint32_t clipPrecision, std::uint32_t quality,
                                               std::uint32_t pitchAndFamily, const QString& face);
    virtual std::int32_t WAEHLE_STIFT(std::uint32_t style, std::int32_t width);

    // --- output ---
    // Opens the MDI preview on the owner with this document; the window, or nullptr when the
    // preview classes are not registered (the window then stays empty) .
    virtual MDIDRUCKVORSCHAU* DOC_VORSCHAU(QWidget* owner);
    // Runs the modal preview dialog on the owner; returns after it closed (true).
    virtual bool DOC_VORSCHAU_DIALOG(QWidget* owner);
    virtual std::int32_t DOC_DRUCKEN(const QString& pages, std::int32_t copies, QWidget* owner);
    virtual std::int32_t DOC_DRUCKEN_DATEI(const QString& file, const QString& pages,
                                           std::int32_t copies, QWidget* owner);
    virtual bool DOC_DRUCKER_DIALOG(QWidget* owner, std::uint32_t enableFlags,
                                    printkit::PreviewWidget* preview);
    virtual bool DOC_DRUCKEN_TRUE() const;
    // Lets the pages reach the printer or file chosen in the print dialog while the document is
    // built, each finished page then dropped, so that a long list needs the memory of one page.
    // Only for an output of every page once to a printer or file, after the dialog and before
    // the first page; the output itself still ends with DOC_VERARBEITEN. A document that takes
    // cells into the tables of earlier pages must not call it. True when the pages stream.
    bool streamPages();
    virtual bool DOC_VERARBEITEN();
    virtual bool DOC_VERARBEITEN_DIALOG();
    virtual bool ONDRUCKEN(const QString& pages, std::int32_t copies);
    virtual bool ONDRUCKOK();
    virtual bool ONDRUCKCANCEL();

    // --- bitmap files ---
    virtual std::int32_t DI_BITMAP(std::int32_t x, std::int32_t y, const QString& file);
    virtual std::int32_t DI_BITMAP_BLT(std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, const QString& file);

    // --- state, for the preview windows and tests ---
    bool kitError() const { return kitError_; }
    bool documentError() const { return documentError_; }
    bool dialogConfirmed() const { return dialogConfirmed_; }
    bool dialogResultHeld() const { return dialogResultHeld_; }
    const printkit::PrintDialogRecord& dialogResult() const { return dialogResult_; }
    QWidget* owner() const { return owner_; }
    edk::RunContext& context() const { return context_; }

  protected:
    void setDocumentError(bool on) { documentError_ = on; }
    // The gated call: skipped (0) after a kit error, else the kit's result; evaluated.
    template <class F> std::int32_t gated(F&& call)
    {
        return DRUCKFEHLERAUSWERTUNG(kitError_ ? 0 : call());
    }
    // A measuring call: skipped (0) after a kit error, not evaluated.
    template <class F> std::int32_t measured(F&& call) { return kitError_ ? 0 : call(); }

  private:
    bool output(bool modalPreview);

    edk::RunContext& context_;
    bool kitError_ = false;
    std::int32_t firstKitError_ = 0;
    std::uint32_t key_ = 0;
    QString name_;
    bool documentError_ = false;
    bool dialogConfirmed_ = false;
    QPointer<QWidget> owner_;
    printkit::PrintDialogRecord dialogResult_;
    bool dialogResultHeld_ = false;
    std::vector<QPointer<MDIDRUCKVORSCHAU>> unownedPreviews_;
};

// The text of the error box: the kit's text, " Fehler:Nr.:" and the number with ten digits.
QString druckFehlerText(std::int32_t number, const QString& text);

} // namespace edk
