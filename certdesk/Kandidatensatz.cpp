/*
 * Reads the current record of an open table as display text and hands such a record to the matrix
 * calculation with certdesk's own settings.
 */
#include "certdesk/Kandidatensatz.h"

#include "common/grading/Tabellenadapter.h"

namespace edk::certdesk
{

Kandidatensatz::Kandidatensatz(tables::Db& db) : db_(db), struktur_(db.structure()) {}

QString Kandidatensatz::text(const QString& field) const
{
    // The field list was stored at construction, while the value comes from whichever record `db_`
    // stands on now.
    for (const tables::StructField& f : struktur_) {
        if (f.name.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        if (f.type == 'D') {
            const QDate d = db_.date(field);
            // An invalid date gives an empty text; a valid 5 March 2024 reads "05.03.2024".
            return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        }
        if (f.type == 'L')
            return db_.log(field) ? QStringLiteral("T") : QStringLiteral("F");
        return db_.str(field);
    }
    return {};
}

bool Kandidatensatz::hasField(const QString& field) const
{
    return db_.hasField(field);
}

Ergebnismatrix kandidatenMatrix(edk::RunContext& context, QWidget* owner, const Satz& satz,
                                bool teil2, const QString& zeitraum)
{
    GradingSettings einstellungen = gradingSettings(context);
    // certdesk never shows a zero as "0".
    einstellungen.displayNull = false;
    // The adapter is local, so it lives only for this one AUSGABEMATRIX call.
    Tabellenadapter tabellen(context, owner);
    bool abbruch = false;
    return AUSGABEMATRIX(context, satz, teil2, zeitraum, tabellen, einstellungen, abbruch);
}

} // namespace edk::certdesk
