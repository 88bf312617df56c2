#include "platform/system/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace sys
{

bool openWithDesktop(const QString& pathOrLink)
{
    const QString t = pathOrLink.trimmed();
    if (t.isEmpty())
        return false;
    QUrl url;
    const QUrl asUrl(t, QUrl::StrictMode);
    // Anything with a scheme of two or more letters is a link; everything else is a local path
    // (a single letter would be a drive, not a scheme).
    if (asUrl.isValid() && asUrl.scheme().size() > 1)
        url = asUrl;
    else if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        url = QUrl(QStringLiteral("https://") + t);
    else
        url = QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath());
    return QDesktopServices::openUrl(url);
}

} // namespace sys
