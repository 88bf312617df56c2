#include "examdesk/tools/Erfassungstest.h"

#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Gruppe.h"
#include "common/tables/Tabellen_Engine.h"

#include <algorithm>

namespace edk::tools
{

namespace
{
// True when one of the first `anzahl` points of a group record (three characters each, at most
// 21) is blank, as LIESDATEN() reads them, without taking the record apart.
bool punktOffen(const QString& satz, int anzahl)
{
    for (int i = 0; i < anzahl && i < 21; ++i) {
        if (3 * i >= satz.size())
            return true;
        const QStringView e =
            QStringView(satz).sliced(3 * i, std::min<qsizetype>(3, satz.size() - 3 * i));
        if (std::all_of(e.begin(), e.end(), [](QChar c) { return c.isSpace(); }))
            return true;
    }
    return false;
}
} // namespace

bool erfassungUnvollstaendig(RunContext& context, Tabellenzugang& adapter,
                             const GradingSettings& gs, tables::Db& db, bool teil2,
                             const QString& zeitraum, bool& ohneParameter, Parametercache* cache)
{
    const int gruppen = teil2 ? 4 : 5;
    const QString version = db.str(QStringLiteral("VERSION")).trimmed();
    const QString felder[2][5] = {{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"),
                                   QStringLiteral("G4"), QStringLiteral("G5")},
                                  {QStringLiteral("G1_G"), QStringLiteral("G2_G"),
                                   QStringLiteral("G3_G"), QStringLiteral("G4_G"),
                                   QStringLiteral("G5_G")}};
    const QString schluessel = QString::number(teil2) + zeitraum + version;
    for (int g = 1; g <= gruppen; ++g) {
        const QString satz = db.str(felder[teil2 ? 1 : 0][g - 1]);
        if (teil2 && satz.startsWith(QLatin1Char('F')))
            continue;
        GruppenAbfrage a;
        a.gruppe = QString::number(g);
        a.zeitraum = zeitraum;
        a.teil2 = teil2;
        a.vo = version;
        const QString key = schluessel + a.gruppe;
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
        if (punktOffen(satz, 3 * k))
            return true;
    }
    return false;
}

} // namespace edk::tools
