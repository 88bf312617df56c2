// One table of the print kit inside a print document: a grid of columns and rows on the current
// page, with column widths, row heights, cell texts and frames. Cells are addressed by column and
// row from 1. The table keeps its own error flag: after the first kit error of a table call it
// shows one error box and skips its further table calls, independently of the document. Font,
// colour, pen and brush go to the document.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace edk
{

class AUSGABE;

class DOC_TABELLE
{
  public:
    // The table's upper left corner at x, y on the current page (tenths of a millimetre from
    // the margins). The table holds the document while it lives.
    DOC_TABELLE(AUSGABE& document, std::int32_t x, std::int32_t y, std::int32_t columns,
                std::int32_t rows);
    virtual ~DOC_TABELLE() = default;
    DOC_TABELLE(const DOC_TABELLE&) = delete;
    DOC_TABELLE& operator=(const DOC_TABELLE&) = delete;

    virtual std::int32_t DRUCKFEHLERAUSWERTUNG(std::int32_t result);
    virtual bool IS_BAD() const;
    // Sides: 1 top, 2 bottom, 4 left, 8 right, 16 fill with the current brush; pen styles of
    // the thin lines between rows and between columns (5 = none); frame width.
    virtual std::int32_t TAB_RAHMEN(std::int32_t firstCol, std::int32_t firstRow,
                                    std::int32_t lastCol, std::int32_t lastRow,
                                    std::uint32_t rowPen, std::uint32_t colPen, std::int32_t width,
                                    std::int32_t sides);
    virtual std::int32_t TAB_RECHTER_RAND();
    virtual std::int32_t TAB_SETZE_SPALTENBREITE(std::int32_t column, std::int32_t width);
    virtual std::int32_t TAB_SETZE_ZEILENHOEHE(std::int32_t row, std::int32_t height);
    // Alignment 2 right less the inset, 3 centred, else left plus the inset.
    virtual std::int32_t TAB_SETZE_ZELLE(std::int32_t column, std::int32_t row, std::int32_t inset,
                                         const QString& text, std::int32_t align);
    virtual std::int32_t TAB_SPALTENBREITE(std::int32_t width);
    virtual std::int32_t TAB_UNTERER_RAND();
    virtual std::int32_t TAB_ZEILENHOEHE(std::int32_t height);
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
    virtual AUSGABE& DOKUMENT() const;
    // The cell rectangle shrunk by the insets (first horizontal, second vertical), the text laid
    // out by the Windows text format (1 centre, 2 right, 4/8 vertical, 16 word wrap).
    virtual std::int32_t TAB_SETZE_ZELLEEX(std::int32_t column, std::int32_t row,
                                           std::int32_t insetX, std::int32_t insetY,
                                           std::uint32_t format, const QString& text);
    virtual std::int32_t TXT_HOEHE(const QString& text);
    virtual std::int32_t TXT_BREITE(const QString& text);

    std::int32_t tableKey() const { return key_; }

  private:
    template <class F> std::int32_t gated(F&& call)
    {
        return DRUCKFEHLERAUSWERTUNG(bad_ ? 0 : call());
    }

    std::int32_t key_ = 0;
    std::uint32_t documentKey_ = 0;
    bool bad_ = false;
    std::int32_t rows_ = 0;
    std::int32_t columns_ = 0;
    AUSGABE* document_;
    std::shared_ptr<AUSGABE> holder_; // keeps a shared document alive
};

} // namespace edk
