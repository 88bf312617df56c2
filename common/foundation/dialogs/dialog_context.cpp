#include "common/foundation/dialogs/dialog_context.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <QWidget>

namespace edk::dialogs {

namespace {

bool cancelFlag = false;

// The settings key "Software\KARNO\Torvex\INIFolder" of the current user, as an INI file.
QSettings userSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KARNO"),
                     QStringLiteral("Torvex"));
}

int freeMemoryPercent()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 100;
    qint64 total = 0;
    qint64 avail = -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "MemTotal:")
            total = parts[1].toLongLong();
        else if (parts[0] == "MemAvailable:")
            avail = parts[1].toLongLong();
    }
    if (total <= 0 || avail < 0)
        return 100;
    return static_cast<int>(avail * 100 / total);
}

void defaultFitIntoScreen(QWidget* w, bool /*force*/)
{
    if (!w)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect virt = screen->virtualGeometry();
    QRect r = w->frameGeometry();
    bool moved = false;
    if (r.left() < 0) {
        r.moveLeft(0);
        moved = true;
    }
    if (r.top() < 0) {
        r.moveTop(0);
        moved = true;
    }
    if (r.right() > virt.width()) {
        r.moveLeft(virt.width() - r.width());
        moved = true;
    }
    if (r.bottom() - virt.height() > r.height() / 2) {
        r.moveTop(virt.height() - r.height() / 2);
        moved = true;
    }
    if (moved)
        w->move(r.topLeft());
}

QString withSeparator(QString p)
{
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

Context makeDefault()
{
    Context c;
    c.programFolder = withSeparator(QCoreApplication::applicationDirPath());
    c.tempFolder = withSeparator(QDir::tempPath());
    c.userName = qEnvironmentVariable("USER");
    c.setCancelRequested = [](bool v) { cancelFlag = v; };
    c.cancelRequested = [] { return cancelFlag; };
    c.readSetting = [](const QString& name) {
        QSettings s = userSettings();
        return s.value(QStringLiteral("INIFolder/") + name).toString().trimmed();
    };
    c.writeSetting = [](const QString& name, const QString& value) {
        QSettings s = userSettings();
        s.setValue(QStringLiteral("INIFolder/") + name, value);
    };
    c.loadWindowPlacement = [](const QString& window) {
        QSettings s = userSettings();
        std::array<int, 4> r{};
        const char* names[] = {"OriginX", "OriginY", "Breite", "Hoehe"};
        for (int i = 0; i < 4; ++i)
            r[i] = s.value(window + QLatin1Char('/') + QLatin1String(names[i])).toString().toInt();
        return r;
    };
    c.saveWindowPlacement = [](const QString& window, const std::array<int, 4>& v) {
        QSettings s = userSettings();
        const char* names[] = {"OriginX", "OriginY", "Breite", "Hoehe"};
        for (int i = 0; i < 4; ++i)
            s.setValue(window + QLatin1Char('/') + QLatin1String(names[i]), QString::number(v[i]));
    };
    c.fitIntoScreen = defaultFitIntoScreen;
    c.freeResourcesPercent = freeMemoryPercent;
    c.callMailClient = [](QWidget*, const QString& address) {
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + address));
    };
    return c;
}

} // namespace

Context& context()
{
    static Context c = makeDefault();
    return c;
}

void resetContext()
{
    cancelFlag = false;
    context() = makeDefault();
}

} // namespace edk::dialogs
