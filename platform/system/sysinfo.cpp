#include "platform/system/sysinfo.h"

#include "platform/ui/ui.h"

#include <QFile>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace sys
{

QString networkUserName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString env = qEnvironmentVariable("USER");
    return env.isEmpty() ? qEnvironmentVariable("LOGNAME") : env;
}

std::optional<qint64> procFieldKb(const QString& file, const QByteArray& label)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith(label))
            continue;
        const QList<QByteArray> parts = line.mid(label.size()).simplified().split(' ');
        bool ok = false;
        const qint64 kb = parts.value(0).toLongLong(&ok);
        return ok ? std::optional<qint64>(kb) : std::nullopt;
    }
    return std::nullopt;
}

namespace
{
// A field of /proc/meminfo in bytes, or -1.
qint64 meminfo(const char* field)
{
    const auto kb = procFieldKb(QStringLiteral("/proc/meminfo"), QByteArray(field) + ':');
    return kb ? *kb * 1024 : -1;
}
} // namespace

qint64 freeMemoryBytes()
{
    const qint64 avail = meminfo("MemAvailable");
    if (avail >= 0)
        return avail;
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<qint64>(pages) * size : -1;
}

qint64 totalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<qint64>(pages) * size : -1;
}

QString osVersionText()
{
    QString t = QSysInfo::prettyProductName();
    const QString kernel = QSysInfo::kernelVersion();
    if (!kernel.isEmpty())
        t += QStringLiteral(", Kernel ") + kernel;
    return t;
}

void tone(int hz, int ms)
{
    ui::current().tone(hz, ms);
}

} // namespace sys
