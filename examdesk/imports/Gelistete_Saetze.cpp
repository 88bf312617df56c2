/*
 * Takes the stand of a listed record, later compares such stands with the file opened again, and
 * walks a file for its listing. The comparison moves the table's record pointer and stops at the
 * first difference; its text is the refusal, and an empty text lets the run go on.
 */
#include "examdesk/imports/Gelistete_Saetze.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Ordnungssuche.h"
#include "platform/ui/ui.h"

namespace edk::imports
{

tables::Satzstand gelisteterStand(tables::Db& db)
{
    QStringList felder;
    for (const tables::StructField& f : db.structure())
        felder << f.name;
    return tables::Satzstand(db, felder);
}

QString gelisteteSaetzeGeaendert(tables::Db& db, const QString& datei,
                                 const std::vector<const tables::Satzstand*>& staende,
                                 long long sichtbar)
{
    const auto geaendert = [&](const QString& was) {
        return QStringLiteral("Die Datei ") + datei +
               QStringLiteral(" wurde geändert, seit ihre Datensätze aufgelistet wurden (") + was +
               QStringLiteral(").") + kCrLf +
               QStringLiteral("Es wurde nichts eingelesen. Wählen Sie die Datei erneut, damit "
                              "die Liste zeigt, was eingelesen wird.");
    };
    for (const tables::Satzstand* s : staende) {
        if (!s || s->recno() == 0)
            continue;
        // The number is held against the record count before the jump, so a file that has become
        // shorter is refused here. The stand is compared last because it needs the record the jump
        // reached.
        if (s->recno() > db.recordCount() || !db.goTo(s->recno()) || !s->unveraendert(db))
            return geaendert(QStringLiteral("Satz >") + QString::number(s->recno()) +
                             QStringLiteral("< ist nicht mehr der aufgelistete"));
    }
    // The stands alone cannot show a record added since the listing: with 12 listed and 13
    // undeleted now, all 12 may still match.
    if (sichtbar >= 0) {
        long long n = 0;
        for (uint32_t r = 1; r <= db.recordCount(); ++r)
            if (db.goTo(r) && !db.deleted())
                ++n;
        if (n != sichtbar)
            return geaendert(QStringLiteral("sie enthält ") + QString::number(n) +
                             QStringLiteral(" Datensätze, aufgelistet waren ") +
                             QString::number(sichtbar));
    }
    return {};
}

bool zeilenListen(RunContext& context, QWidget* owner, tables::Db& db,
                  const std::function<void()>& zeile)
{
    QString warum;
    const bool ganz = tables::jederSatz(
        db,
        [&](tables::Db&) {
            zeile();
            return true;
        },
        warum);
    // Closed before the box opens, so the file is not kept open while the user reads it.
    db.closeUnchanged(); // read only
    if (!ganz)
        context.ui().information(owner, QStringLiteral("Hinweis"),
                                 warum + kCrLf +
                                     QStringLiteral("Die Datei wird nicht eingelesen."));
    return ganz;
}

} // namespace edk::imports
