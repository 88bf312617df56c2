/*
 * Tests whether the current record still lacks a required point in one part. Each group field is
 * cut into three-character entries, and the group parameters from HOLEGRUPPE say how many must be
 * filled. A caller's cache carries field positions and counts from record to record; without one,
 * a local cache serves a single call.
 */
#include "examdesk/tools/Erfassungstest.h"

#include "common/foundation/CancelToken.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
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
    // A record that ends early counts as open at its first missing entry, and a cut-off last entry
    // is judged by the characters it has: with 7 characters, entry index 2 is one character long
    // and index 3 is open.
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
                             const QString& zeitraum, bool& ohneParameter, CancelToken& abbruch,
                             Parametercache* cache, int* gefordert)
{
    if (gefordert)
        *gefordert = 0;
    Parametercache eigener;
    Parametercache& c = cache ? *cache : eigener;
    // The positions are looked up once per cache, so one cache must not serve tables with
    // different field layouts.
    if (!c.felderGelesen) {
        c.felderGelesen = true;
        c.version = db.fieldPos(QStringLiteral("VERSION"));
        for (int g = 0; g < 5; ++g) {
            const QString feld = QStringLiteral("G%1").arg(g + 1);
            c.gruppen[0][g] = db.fieldPos(feld);
            c.gruppen[1][g] = db.fieldPos(feld + QStringLiteral("_G"));
        }
    }
    const int gruppen = teil2 ? 4 : 5;
    const QString version = db.strAt(c.version).trimmed();
    // A definition that could not be read is not kept: the next record asks for it again.
    std::array<std::optional<int>, 5>& anzahl =
        c.anzahl[QString::number(teil2) + zeitraum + version];
    for (int g = 1; g <= gruppen; ++g) {
        const QString satz = db.strAt(c.gruppen[teil2 ? 1 : 0][g - 1]);
        // With gefordert an exempt group still has to add its count to the total, so it is skipped
        // only at the second check below.
        if (gruppeBefreit(teil2, g, satz) && !gefordert)
            continue;
        if (!anzahl[g - 1]) {
            GruppenAbfrage a;
            a.gruppe = QString::number(g);
            a.zeitraum = zeitraum;
            a.teil2 = teil2;
            a.vo = version;
            bool fehlt = false;
            const Textzeilen p = HOLEGRUPPE(context, adapter, gs, fehlt, a);
            abbruch.requestIf(fehlt);
            // False does not mean complete here; ohneParameter marks the difference. It is only
            // set in this function, so the caller clears it beforehand.
            if (p.size() < 7) {
                ohneParameter = true;
                return false;
            }
            anzahl[g - 1] = int(zellwert(p, 7, 3));
        }
        if (gefordert)
            *gefordert += 3 * *anzahl[g - 1];
        if (gruppeBefreit(teil2, g, satz))
            continue;
        if (punktOffen(satz, 3 * *anzahl[g - 1]))
            return true;
    }
    return false;
}

} // namespace edk::tools
