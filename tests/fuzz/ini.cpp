// Fuzz driver: an INI file (as the update server's version file arrives) read, then written
// back: a new key in each plain section must read back as written, and every other plain key
// must keep the value it had.
#include "common/foundation/update/IniKlasse.h"
#include "fuzz_support.h"

#include <QRegularExpression>
#include <cstdlib>
#include <map>
#include <utility>

namespace
{

// Names of letters, digits and '_' only: where the driver's own reading of the text cannot
// differ from the reader's.
bool schlicht(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,20}$"));
    return re.match(s).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto dir = fuzzsupport::leererOrdner("ini");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzzsupport::schreiben(dir / "VERSION.INI", bytes);
    edk::INIFILE ini(QString::fromStdString((dir / "VERSION.INI").string()));

    // Sections and keys as the text names them.
    std::map<std::pair<QString, QString>, QString> vorher;
    QStringList sektionen;
    QString sektion;
    const QString text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    for (const QString& zeileRoh : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString zeile = zeileRoh.trimmed();
        if (zeile.startsWith(QLatin1Char('[')) && zeile.endsWith(QLatin1Char(']'))) {
            sektion = zeile.mid(1, zeile.size() - 2).trimmed();
            if (schlicht(sektion) && !sektionen.contains(sektion, Qt::CaseInsensitive))
                sektionen << sektion;
            continue;
        }
        const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
        const QString key = zeile.left(gleich).trimmed();
        if (gleich > 0 && schlicht(sektion) && schlicht(key) &&
            key.compare(QLatin1String("FUZZNEU"), Qt::CaseInsensitive) != 0)
            vorher[{sektion.toUpper(), key.toUpper()}] = ini.GETSTRING(sektion, key);
    }
    for (const QString& s : sektionen) {
        (void)ini.GETSECTION(s);
        (void)ini.GETINT(s, QStringLiteral("Zahl"));
        (void)ini.GETLOGIC(s, QStringLiteral("Schalter"));
    }
    sektionen << QStringLiteral("NEUESEKTION");
    for (const QString& s : sektionen) {
        ini.WRITESTRING(s, QStringLiteral("FUZZNEU"), QStringLiteral("Wert 1"));
        if (ini.GETSTRING(s, QStringLiteral("FUZZNEU")) != QStringLiteral("Wert 1"))
            std::abort();
    }
    for (const auto& [name, wert] : vorher)
        if (ini.GETSTRING(name.first, name.second) != wert)
            std::abort();
    return 0;
}
