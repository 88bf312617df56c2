/*
 * Derives the key texts, period identifiers and number values that the candidate records are
 * looked up, stored and compared with, and attaches the PRUEFUNG index files.
 */
#include "examdesk/candidates/Pruefling_Tabelle.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Engine.h"
#include "platform/system/codepage.h"

namespace edk::candidates
{

tables::Ordnungen indexeAnhaengen(const RunContext& context, tables::Db& db)
{
    return tables::ordnungenAnhaengen(context, db,
                                      {QStringLiteral("INAVNR"), QStringLiteral("INNAME"),
                                       QStringLiteral("INNR"), QStringLiteral("INNRG2"),
                                       QStringLiteral("INTIND"), QStringLiteral("INPERSNR")});
}

QString indexUpper(const QString& text)
{
    const sys::CodePage cp = sys::CodePage::Oem850;
    // The round trip through code page 850 makes the result match the stored keys: "Groß" becomes
    // "GROß", while Unicode's "GROSS" would miss its key.
    const std::string bytes = sys::fromUtf8(text.toStdString(), cp);
    return QString::fromStdString(sys::toUtf8(sys::upperCp(bytes, cp), cp));
}

QString zeitraumKennung(int year, bool winter)
{
    return QString::number(year) + (winter ? QStringLiteral("WI") : QStringLiteral("SO"));
}

double zahlWert(const QString& text)
{
    // The replacement works on a copy, so the caller's text keeps its comma: "52,5" is parsed as
    // 52.5.
    return leadingNumber(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}

bool beideGesperrt(tables::Db& db)
{
    return db.log(QStringLiteral("ZU1")) && db.log(QStringLiteral("ZU2"));
}

} // namespace edk::candidates
