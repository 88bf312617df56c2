// Window-free pieces of the Teil-2 load.
#include "examdesk/capture_gp2/LadenGP2.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz_Gewsummen.h"
#include "common/grading/Noten.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "examdesk/capture_gp2/Bereichsseite.h"

namespace edk::gp2
{

// The returned function holds `context` and `abbruch` by reference and `owner` as a plain pointer,
// so these must outlive it. Each call makes its own table adapter; when HOLEGRUPPE sets `fehlt`,
// the cancel request is raised, but the lines read are still returned, so the caller has to check
// `abbruch`.
Bereichsquelle bereichsquelleAusTabellen(RunContext& context, QWidget* owner, CancelToken& abbruch)
{
    return [&context, owner, &abbruch](const QString& area, const QString& period,
                                       const QString& regulation) {
        Tabellenadapter db(context, owner);
        GruppenAbfrage a;
        a.gruppe = area;
        a.zeitraum = period;
        a.teil2 = true;
        a.vo = regulation;
        bool fehlt = false;
        Textzeilen t = HOLEGRUPPE(context, db, gradingSettings(context), fehlt, a);
        abbruch.requestIf(fehlt);
        return t;
    };
}

QString anrechnungT1(const RunContext& context, const QString& pp, bool wisoBefreit, bool nulltrim)
{
    // For an exempt candidate a PP of 27 gives 27 / 0.9 = 30, formatted as "30.000", which fills
    // the width of 6.
    const QString text = formatFixed(toDouble(pp) / (wisoBefreit ? 0.9 : 1.0), 3, 6);
    return nulltrim ? NULLTRIM(text, context.settings().DisplayNull) : text;
}

QString verordnungsDatum(const QString& version)
{
    return version.trimmed() == QLatin1String("VO2021") ? QStringLiteral("30.März 2021")
                                                        : QStringLiteral("25.Juli 2008");
}

QString gewsummenDerSeiten(const std::array<const Bereichsseite*, 4>& seiten)
{
    // 105 = 42 + 3 * 21 characters: area i from 2 on starts at 21 * i + 1. A null page leaves its
    // slot blank.
    QString out(105, QLatin1Char(' '));
    for (int i = 1; i <= 4; ++i)
        if (const Bereichsseite* s = seiten[static_cast<size_t>(i - 1)])
            out = gewsummenEinsetzen(out, i == 1 ? 1 : 21 * i + 1, s->LESEGEWSUMMEN(i == 1));
    return out;
}

} // namespace edk::gp2
