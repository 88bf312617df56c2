#include "examdesk/shell/Shell_Opener.h"

#include <QDesktopServices>
#include <QProcess>

namespace edk::shell {

bool DesktopOpener::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool DesktopOpener::startDetached(const QString& program, const QStringList& arguments,
                                  const QString& workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

} // namespace edk::shell
