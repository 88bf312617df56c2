#include "common/foundation/print/DOC_TABELLE.h"
#include "common/foundation/print/AUSGABE.h"
#include "platform/printkit/kit.h"
#include "platform/ui/ui.h"

namespace edk
{

namespace pk = printkit;

DOC_TABELLE::DOC_TABELLE(AUSGABE& document, std::int32_t x, std::int32_t y, std::int32_t columns,
                         std::int32_t rows)
    : rows_(rows), columns_(columns), document_(&document)
{
    documentKey_ = document.DOCUMENT_HANDLE();
    key_ = pk::table(documentKey_, x, y, columns, rows);
    holder_ = document.weak_from_this().lock();
    bad_ = key_ == 0;
}

std::int32_t DOC_TABELLE::DRUCKFEHLERAUSWERTUNG(std::int32_t result)
{
    if (!bad_ && result > 0) {
        document_->context().ui().error(nullptr, QStringLiteral("Fehler"),
                                        druckFehlerText(result, pk::errorMessage(result)));
        bad_ = true;
    }
    return result;
}

bool DOC_TABELLE::IS_BAD() const
{
    return bad_;
}

std::int32_t DOC_TABELLE::TAB_RAHMEN(std::int32_t firstCol, std::int32_t firstRow,
                                     std::int32_t lastCol, std::int32_t lastRow,
                                     std::uint32_t rowPen, std::uint32_t colPen, std::int32_t width,
                                     std::int32_t sides)
{
    return gated([&] {
        return pk::tableBorder(documentKey_, key_, firstCol, firstRow, lastCol, lastRow, rowPen,
                               colPen, width, sides);
    });
}

std::int32_t DOC_TABELLE::TAB_RECHTER_RAND()
{
    return pk::getTableRight(documentKey_, key_);
}

std::int32_t DOC_TABELLE::TAB_SETZE_SPALTENBREITE(std::int32_t column, std::int32_t width)
{
    return gated([&] { return pk::setCellWidth(documentKey_, key_, column, width); });
}

std::int32_t DOC_TABELLE::TAB_SETZE_ZEILENHOEHE(std::int32_t row, std::int32_t height)
{
    return gated([&] { return pk::setCellHeight(documentKey_, key_, row, height); });
}

std::int32_t DOC_TABELLE::TAB_SETZE_ZELLE(std::int32_t column, std::int32_t row, std::int32_t inset,
                                          const QString& text, std::int32_t align)
{
    return gated([&] { return pk::setCell(documentKey_, key_, column, row, inset, text, align); });
}

std::int32_t DOC_TABELLE::TAB_SPALTENBREITE(std::int32_t width)
{
    if (columns_ <= 0)
        return 0;
    return gated([&] { return pk::setAllCellWidths(documentKey_, key_, width); });
}

std::int32_t DOC_TABELLE::TAB_UNTERER_RAND()
{
    return pk::getTableBottom(documentKey_, key_);
}

std::int32_t DOC_TABELLE::TAB_ZEILENHOEHE(std::int32_t height)
{
    if (rows_ <= 0)
        return 0;
    return gated([&] { return pk::setAllCellHeights(documentKey_, key_, height); });
}

std::int32_t DOC_TABELLE::WAEHLE_BITMAP_PINSEL(std::uint32_t bitmap)
{
    return document_->WAEHLE_BITMAP_PINSEL(bitmap);
}

std::int32_t DOC_TABELLE::WAEHLE_FARB_PINSEL()
{
    return document_->WAEHLE_FARB_PINSEL();
}

std::int32_t DOC_TABELLE::WAEHLE_FARBE(std::int32_t index)
{
    return document_->WAEHLE_FARBE(index);
}

std::int32_t DOC_TABELLE::WAEHLE_FARBE_RGB(std::int32_t red, std::int32_t green, std::int32_t blue)
{
    return document_->WAEHLE_FARBE_RGB(red, green, blue);
}

std::int32_t DOC_TABELLE::WAEHLE_MUSTER_PINSEL(std::uint32_t pattern)
{
    return document_->WAEHLE_MUSTER_PINSEL(pattern);
}

std::int32_t DOC_TABELLE::WAEHLE_SCHRIFT(const QString& face, std::int32_t height,
                                         std::uint32_t pitchAndFamily, std::uint32_t flags)
{
    return document_->WAEHLE_SCHRIFT(face, height, pitchAndFamily, flags);
}

std::int32_t DOC_TABELLE::WAEHLE_SCHRIFT_DIRECT(std::int32_t height, std::int32_t width,
                                                std::int32_t escapement, std::int32_t orientation,
                                                std::int32_t weight, std::uint32_t italic,
                                                std::uint32_t underline, std::uint32_t strikeOut,
                                                std::uint32_t charSet, std::uint32_t outPrecision,
                                                std::uint32_t clipPrecision, std::uint32_t quality,
                                                std::uint32_t pitchAndFamily, const QString& face)
{
    return document_->WAEHLE_SCHRIFT_DIRECT(height, width, escapement, orientation, weight, italic,
                                            underline, strikeOut, charSet, outPrecision,
                                            clipPrecision, quality, pitchAndFamily, face);
}

std::int32_t DOC_TABELLE::WAEHLE_STIFT(std::uint32_t style, std::int32_t width)
{
    return document_->WAEHLE_STIFT(style, width);
}

AUSGABE& DOC_TABELLE::DOKUMENT() const
{
    return *document_;
}

std::int32_t DOC_TABELLE::TAB_SETZE_ZELLEEX(std::int32_t column, std::int32_t row,
                                            std::int32_t insetX, std::int32_t insetY,
                                            std::uint32_t format, const QString& text)
{
    return gated([&] {
        return pk::setCellEx(documentKey_, key_, column, row, insetX, insetY, format, text);
    });
}

std::int32_t DOC_TABELLE::TXT_HOEHE(const QString& text)
{
    return document_->TXT_HOEHE(text);
}

std::int32_t DOC_TABELLE::TXT_BREITE(const QString& text)
{
    return document_->TXT_BREITE(text);
}

} // namespace edk
