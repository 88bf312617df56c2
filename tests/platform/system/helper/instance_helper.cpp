// Helper of the single-instance tests: waits for a common start time, claims the registration of
// the examdesk main window and holds it for a while.
// Usage: instance_helper <start, ms since the epoch> <hold ms, or -1: until stdin closes>
// Exit code: 0 ran, 3 refused (another instance found), 4 registry unusable, 2 bad arguments.
#include "platform/system/instance.h"

#include <QDateTime>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const qint64 start = QByteArray(argv[1]).toLongLong();
    const int hold = QByteArray(argv[2]).toInt();
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::usleep(200);
    auto claim = sys::MainWindowRegistration::claim(
        {QStringLiteral("Zivavevedezariz OZ21 Udev 1+2 * Version"),
         QStringLiteral("Vizozazu-Varav IV21 * Version")},
        QStringLiteral("Zivavevedezariz OZ21 Udev 1+2 * Version"));
    if (!claim.registryUsable)
        return 4;
    if (!claim.registered) {
        std::puts("REFUSED");
        return 3;
    }
    std::puts("RUN");
    std::fflush(stdout);
    if (hold < 0) {
        while (std::fgetc(stdin) != EOF) {
        }
    } else {
        QThread::msleep(static_cast<unsigned long>(hold));
    }
    return 0;
}
