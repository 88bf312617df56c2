#include "examdesk/tools/Erfassungstest.h"

#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/tables/Tabellen_Engine.h"

namespace edk::tools
{

bool erfassungUnvollstaendig(RunContext& context, Tabellenzugang& adapter,
                             const GradingSettings& gs, tables::Db& db, bool teil2,
                             const QString& zeitraum, bool& ohneParameter, Parametercache* cache)
{
    const int gruppen = teil2 ? 4 : 5;
    const QString version = db.str(QStringLiteral("VERSION")).trimmed();
    for (int g = 1; g <= gruppen; ++g) {
        const QString satz = db.str(QStringLiteral("G") + QString::number(g) +
                                    (teil2 ? QStringLiteral("_G") : QString()));
        if (teil2 && satz.startsWith(QLatin1Char('F')))
            continue;
        GruppenAbfrage a;
        a.gruppe = QString::number(g);
        a.zeitraum = zeitraum;
        a.teil2 = teil2;
        a.vo = version;
        const QString key = QString::number(teil2) + zeitraum + version + a.gruppe;
        // The cached definition is read in place, not copied per record.
        const Textzeilen* gefunden = nullptr;
        if (cache) {
            const auto it = cache->find(key);
            if (it != cache->end())
                gefunden = &it->second;
        }
        Textzeilen geholt;
        if (!gefunden) {
            geholt = HOLEGRUPPE(context, adapter, gs, context.ABBRUCH_ANGEFORDERT, a);
            gefunden = cache && geholt.size() >= 7 ? &((*cache)[key] = std::move(geholt)) : &geholt;
        }
        const Textzeilen& p = *gefunden;
        if (p.size() < 7) {
            ohneParameter = true;
            return false;
        }
        const int k = int(zellwert(p, 7, 3));
        const Gruppenpunkte punkte = LIESDATEN(satz);
        for (int i = 1; i <= 3 * k && i <= 21; ++i)
            if (punkte.punkte[size_t(i - 1)].trimmed().isEmpty())
                return true;
    }
    return false;
}

} // namespace edk::tools
