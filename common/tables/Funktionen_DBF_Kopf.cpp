#include "common/tables/Funktionen_DBF_Kopf.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "platform/xbase/data_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace edk
{

QString treiberFuerVersion(edk::RunContext& context, unsigned char versionByte)
{
    switch (versionByte) {
    case 0x02: // FoxBASE without memo
    case 0x03: // dBASE III / FoxBASE+ without memo
    case 0x83: // dBASE III / FoxBASE+ with memo
        return QStringLiteral("DBFNTX");
    case 0x30: // Visual FoxPro
    case 0xF5: // FoxPro 2.x with memo
        return QStringLiteral("DBFCDX");
    case 0x8B: // dBASE IV with memo
        return QStringLiteral("DBFMDX");
    default:
        return context.STANDARDTREIBER;
    }
}

std::unique_ptr<QFile> BIN_OPEN(edk::RunContext& context, QWidget* owner, const QString& file,
                                bool readWrite, Stream stream)
{
    // Opened with the C library so that the error number of a failure is known. Files are
    // never locked by opening them here, so other programs may go on using them.
    const QByteArray name = QFile::encodeName(file);
    const int access = readWrite ? O_RDWR : O_RDONLY;
    const int fd = stream == Stream::Read ? ::open(name.constData(), access | O_CLOEXEC)
                                          : xbase::openDataFile(name.toStdString(), access);
    if (fd < 0) {
        const int err = errno;
        DOS_ERRORBOX(context, owner, dosFehlerAusErrno(err, file), file,
                     QStringLiteral("Datei-Öffnungs-Fehler !"));
        return nullptr;
    }
    auto f = std::make_unique<QFile>();
    if (!f->open(fd, readWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly,
                 QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        DOS_ERRORBOX(context, owner, 6, file, QStringLiteral("Datei-Öffnungs-Fehler !"));
        return nullptr;
    }
    return f;
}

QString GETDRIVER(edk::RunContext& context, QWidget* owner, const QString& file)
{
    const std::unique_ptr<QFile> f = BIN_OPEN(context, owner, file, false);
    if (!f)
        return context.STANDARDTREIBER;
    char header[32];
    const qint64 n = ::read(f->handle(), header, sizeof header);
    if (n < 0) {
        const int err = errno;
        DOS_ERRORBOX(context, owner, dosFehlerAusErrno(err, file), file,
                     QStringLiteral("Lese-Fehler des Datenbanktreibers !"));
        return context.STANDARDTREIBER;
    }
    if (n == 0)
        return context.STANDARDTREIBER;
    return treiberFuerVersion(context, static_cast<unsigned char>(header[0]));
}

} // namespace edk
