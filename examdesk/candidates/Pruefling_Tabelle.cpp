#include "examdesk/candidates/Pruefling_Tabelle.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "platform/system/codepage.h"

#include <QFileInfo>

namespace edk::candidates
{

std::map<QString, int> indexeAnhaengen(const RunContext& context, tables::Db& db)
{
    std::map<QString, int> orders;
    for (const char* name : {"INAVNR", "INNAME", "INNR", "INNRG2", "INTIND", "INPERSNR"}) {
        const QString file =
            tables::dataPath(context) + QLatin1String(name) + tables::indexExtension(context);
        if (!QFileInfo::exists(file))
            continue;
        if (const int order = db.attachIndex(file); order > 0)
            orders[QLatin1String(name)] = order;
    }
    return orders;
}

bool suche(tables::Db& db, const std::map<QString, int>& orders, const QString& name,
           const QString& key)
{
    const auto it = orders.find(name);
    if (it == orders.end() || !db.setOrder(it->second))
        return false;
    db.seek(key);
    return !db.eof();
}

QString indexUpper(const QString& text)
{
    const sys::CodePage cp = sys::CodePage::Oem850;
    const std::string bytes = sys::fromUtf8(text.toStdString(), cp);
    return QString::fromStdString(sys::toUtf8(sys::upperCp(bytes, cp), cp));
}

QString zeitraumKennung(int year, bool winter)
{
    return QString::number(year) + (winter ? QStringLiteral("WI") : QStringLiteral("SO"));
}

double zahlWert(const QString& text)
{
    return leadingNumber(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}

bool beideGesperrt(tables::Db& db)
{
    return db.log(QStringLiteral("ZU1")) && db.log(QStringLiteral("ZU2"));
}

} // namespace edk::candidates
