// A record left behind a table's count, as a workstation that died before it wrote its count
// leaves one: the record's bytes stand where the next record goes, the header still counts the
// records before it. Only the count repair of the next start (or "Index neu") takes it in; until
// then no workstation rebuilds an index file of that table.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace testsupport
{

// Writes one blank record (not marked as deleted) behind the count of the table `dbf`; false
// when the file cannot be read or written.
inline bool satzHinterDerZahl(const QString& dbf)
{
    QFile f(dbf);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray kopf = f.read(12);
    if (kopf.size() < 12)
        return false;
    const auto zahl = [&](int at, int n) {
        uint32_t v = 0;
        for (int k = n - 1; k >= 0; --k)
            v = v << 8 | uint8_t(kopf[at + k]);
        return v;
    };
    const qint64 laenge = zahl(10, 2);
    const qint64 ende = qint64(zahl(8, 2)) + qint64(zahl(4, 4)) * laenge;
    const QByteArray satz = QByteArray(int(laenge), ' ') + '\x1A';
    return f.seek(ende) && f.write(satz) == satz.size() && f.flush();
}

} // namespace testsupport
