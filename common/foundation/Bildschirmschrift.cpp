/*
 * Builds the windows' font from the header's constants and sets it as the application-wide
 * default.
 */
#include "common/foundation/Bildschirmschrift.h"

#include <QApplication>

namespace edk
{

QFont formFont()
{
    QFont font(QString::fromLatin1(kFormFontFamily), kFormFontPoints);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void useFormFont()
{
    QApplication::setFont(formFont());
}

} // namespace edk
