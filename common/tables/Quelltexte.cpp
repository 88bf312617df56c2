/*
 * Collects the memo field names once at construction, then routes each lookup: memo fields go
 * through the call that can report failure, while other fields go through str and leave the
 * finding empty.
 */
#include "common/tables/Quelltexte.h"

#include "common/tables/Importwerte.h"
#include "common/tables/Tabellen_Engine.h"

namespace tables
{

Quelltexte::Quelltexte(Db& quelle) : quelle_(quelle)
{
    for (const StructField& f : quelle.structure())
        if (f.type == 'M')
            notizen_ << f.name;
}

QString Quelltexte::text(const QString& feld, QString& befund) const
{
    befund.clear();
    if (!notizen_.contains(feld, Qt::CaseInsensitive))
        return quelle_.str(feld);
    QString text;
    if (!quelle_.memo(feld, text))
        befund = feldBefund(feld, QStringLiteral("Notiz nicht lesbar (") + quelle_.lastError() +
                                      QLatin1Char(')'));
    return text;
}

} // namespace tables
