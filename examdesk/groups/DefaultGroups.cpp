#include "examdesk/groups/DefaultGroups.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Zugriff.h"

namespace edk::groups
{

std::optional<FieldTexts> DefaultGroups::load(bool part2, bool newTable) const
{
    if (!tables::OPENDB(ctx_.run, QStringLiteral("PARAM")))
        return std::nullopt;
    std::unique_ptr<tables::Db> db = std::move(tables::SERVER_PARAM);
    if (db->recordCount() == 0) {
        ctx_.tell(
            QStringLiteral("Fehler"),
            QStringLiteral("Es bestehen keine Einträge in der Parameter-Datenbank !") + kCrLf +
                QStringLiteral(
                    "Die im Programm vordefinierten Parameter werden jetzt importiert.") +
                kCrLf +
                QStringLiteral("Wählen Sie im Menü: OPTIONEN-Gruppenkonfiguration wenn Sie etwas "
                               "ändern möchten."));
        for (const tables::ParamRow& row : tables::builtInParamRows()) {
            const bool added =
                tables::ADD_REC(ctx_.run, ctx_.owner, db.get(), [&row](tables::Db& r) {
                    return r.putStr(QStringLiteral("TEIL"), QString::fromUtf8(row.teil)) &&
                           r.putStr(QStringLiteral("FOLGE"), QString::fromUtf8(row.folge)) &&
                           r.putStr(QStringLiteral("BEZ"), QString::fromUtf8(row.bez)) &&
                           r.putStr(QStringLiteral("WICHT"), QString::fromUtf8(row.wicht));
                });
            if (!added)
                break;
        }
    }
    const QString teil = part2 ? QStringLiteral("2") : QStringLiteral("1");
    const int groups = part2 ? 4 : 5;
    FieldTexts out;
    bool partFound = false;
    for (uint32_t r = 1; r <= db->recordCount(); ++r) {
        if (!db->goTo(r) || db->str(QStringLiteral("TEIL")) != teil)
            continue;
        partFound = true;
        const int g = static_cast<int>(toDouble(db->str(QStringLiteral("FOLGE"))));
        if (g >= 1 && g <= groups) {
            out[76 + 2 * g] = db->str(QStringLiteral("BEZ")).trimmed();
            out[77 + 2 * g] = db->str(QStringLiteral("WICHT")).trimmed();
        }
    }
    db->close();
    if (newTable && partFound) {
        for (int g = 1; g <= groups; ++g) {
            const int n = 15 * (g - 1) + 1;
            out[n] = QStringLiteral("1");
            out[n + 1] = QStringLiteral("Schriftlich");
            out[n + 2] = part2 && g == 1 ? QStringLiteral("70") : QStringLiteral("100");
        }
        out[100] = part2 ? QStringLiteral("70") : QStringLiteral("30");
    }
    return out;
}

} // namespace edk::groups
