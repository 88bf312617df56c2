#include "examdesk/groups/STRING_LES.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/system/codepage.h"

#include <QFile>

#include <cerrno>

namespace edk
{

QString STRING_LES(edk::RunContext& context, QWidget* owner, QFile& file, int maxLength,
                   qint64 /*size*/, bool oem)
{
    QByteArray line;
    bool failed = false;
    char c = 0;
    auto skipLineEnd = [&file](char first) {
        char next = 0;
        if (first == '\r' && file.peek(&next, 1) == 1 && next == '\n')
            file.getChar(&next);
    };
    while (line.size() < maxLength) {
        if (!file.getChar(&c)) {
            failed = !file.atEnd() && file.error() != QFileDevice::NoError;
            break;
        }
        if (c == '\n' || c == '\r') {
            skipLineEnd(c);
            break;
        }
        line.append(c);
    }
    // A line of exactly the maximum length: its line end belongs to it, so that the next call
    // does not take it for an empty line (which callers read as the end of the data).
    if (!failed && line.size() >= maxLength) {
        char next = 0;
        if (file.peek(&next, 1) == 1 && (next == '\n' || next == '\r')) {
            file.getChar(&next);
            skipLineEnd(next);
        }
    }
    if (failed) {
        DOS_ERRORBOX(context, owner, dosFehlerAusErrno(EIO), QString(),
                     QStringLiteral("Lese-Fehler in Binär-Datei !"));
        return QString();
    }
    if (line.isEmpty() || line == QByteArray(1, char(26)))
        return QString();
    if (oem)
        return QString::fromStdString(sys::toUtf8(line.toStdString(), sys::CodePage::Oem850));
    return fromAnsi(line);
}

} // namespace edk
