/*
 * Reads the field SET of the table PRUEFER, either for the examiners under one key or for the keys
 * in use. Both methods open the table through OPENDB, walk it by record number and close it with
 * closeUnchanged; a table that does not open gives an empty result.
 */
#include "common/tables/Prueferset.h"

#include "common/tables/Tabellen_Zugriff.h"

namespace tables
{

SetPruefer PRUEFERSET(edk::RunContext& context, const QString& keyIn)
{
    SetPruefer result{};
    if (keyIn.trimmed().isEmpty())
        return result;
    QString key = keyIn;
    // A bar inside the key would act as a separator in the pattern.
    key.remove(QLatin1Char('|'));
    const QString pattern = QLatin1Char('|') + key + QLatin1Char('|');
    if (!OPENDB(context, QStringLiteral("PRUEFER")))
        return result;
    Db& db = *context.runTables().SERVER_PRUEFER;
    const uint32_t n = db.recordCount();
    int j = 0;
    // The limit on `j` keeps the writes within the three rows of the result.
    for (uint32_t i = 1; i <= n && j < 3; ++i) {
        db.goTo(i);
        if (db.deleted())
            continue;
        const QString set =
            QLatin1Char('|') + db.str(QStringLiteral("SET")).trimmed() + QLatin1Char('|');
        // Bars around both sides make whole keys match: "|A1|" is found in "|A1|B2|" but not in
        // "|A12|".
        if (set.contains(pattern)) {
            result[size_t(j)] = {db.str(QStringLiteral("PRNAME")).trimmed(),
                                 db.str(QStringLiteral("GRUPPE")).trimmed(), pattern};
            ++j;
        }
    }
    db.closeUnchanged();
    return result;
}

QStringList HOLEPRSET(edk::RunContext& context)
{
    QStringList keys;
    if (!OPENDB(context, QStringLiteral("PRUEFER")))
        return keys;
    Db& db = *context.runTables().SERVER_PRUEFER;
    const uint32_t n = db.recordCount();
    for (uint32_t i = 1; i <= n; ++i) {
        db.goTo(i);
        if (db.deleted())
            continue;
        const QString set = db.str(QStringLiteral("SET")).trimmed();
        if (set.isEmpty())
            continue;
        for (const QString& part : set.split(QLatin1Char('|'))) {
            if (!part.trimmed().isEmpty() && !keys.contains(part))
                keys << part;
        }
    }
    db.closeUnchanged();
    return keys;
}

} // namespace tables
