// Fuzz driver: a CSV candidate file, read record by record as the import reads it (header and
// data limits, ANSI and OEM) and each record cut into its fields. A record passes its limit by
// at most one character, and the reading ends.
#include "examdesk/imports/Csv_Leser.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (bool oem : {false, true}) {
        QBuffer puffer(&bytes);
        puffer.open(QIODevice::ReadOnly);
        edk::imports::CsvLeser leser(puffer, oem, qint64(10) << 20);
        QString satz;
        for (qsizetype i = 0;; ++i) {
            const qsizetype grenze = i == 0 ? 1000 : 2000;
            if (!leser.naechster(satz, grenze))
                break;
            if (satz.size() > grenze + 1)
                std::abort();
            if (leser.zuLang())
                break;
            (void)edk::imports::csvTeile(satz);
        }
    }
    return 0;
}
