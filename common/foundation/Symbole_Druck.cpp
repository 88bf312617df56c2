/*
 * Builds each icon from a PNG under ":/icons/" in the Qt resources, anew on every call.
 */
#include "common/foundation/Symbole_Druck.h"

#include <QFile>
#include <QPixmap>

namespace edk
{

namespace
{
QIcon laden(const char* name, int width = 0, int height = 0)
{
    const QString file = QStringLiteral(":/icons/") + QLatin1String(name) + QStringLiteral(".png");
    if (!QFile::exists(file))
        return {};
    QPixmap p(file);
    // Scaling needs both sizes and keeps the proportions: a 100x50 image asked for as 32x32
    // becomes 32x16.
    if (width > 0 && height > 0)
        p = p.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QIcon(p);
}
} // namespace

QIcon RAUS() { return laden("RAUS"); }
QIcon OK() { return laden("OK"); }
QIcon ADRUCK(int loadOption, int width, int height)
{
    (void)loadOption;
    return laden("ADRUCK", width, height);
}

} // namespace edk
