#include "examdesk/tools/Fremdsaetze.h"

#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Importwerte.h"

#include <QTemporaryDir>

namespace edk::tools
{

Fremdpruefung fremdeSaetzePruefen(RunContext& context, tables::Db& ziel, const QString& quelle)
{
    Fremdpruefung out;
    std::unique_ptr<tables::Db> q = context.engine().open(quelle, tables::Share::Shared, true);
    if (!q || !q->isOpen())
        return out;
    const tables::Structure felder = ziel.structure();
    const tables::Importwerte pruefung(felder, ziel.codePage());
    // The texts the append takes: those of the target's text fields that the file has.
    std::vector<QString> texte;
    for (const tables::StructField& f : felder)
        if ((f.type == 'C' || f.type == 'M') && q->hasField(f.name))
            texte.push_back(f.name);
    const uint32_t n = q->recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!q->goTo(r)) {
            q->close();
            return out;
        }
        if (q->deleted())
            continue;
        ++out.saetze;
        std::vector<std::pair<QString, QString>> werte;
        for (const QString& name : texte)
            werte.emplace_back(name, q->str(name));
        if (const QStringList befunde = pruefung.zeile(werte); !befunde.isEmpty()) {
            out.ohne.push_back(out.saetze);
            out.befunde.emplace_back(Zurueckgehaltene::satz(int(r), {}),
                                     befunde.join(QStringLiteral(", ")));
        }
    }
    q->close();
    out.gelesen = true;
    return out;
}

long long fremdeSaetzeAnhaengen(RunContext& context, tables::Db& ziel, const QString& quelle,
                                const Fremdpruefung& pruefung, QString& grund)
{
    tables::Engine& engine = context.engine();
    const auto gescheitert = [&](const QString& warum) {
        grund = warum;
        return -1LL;
    };
    if (pruefung.ohne.empty()) {
        const long long n = engine.appendFrom(ziel, quelle);
        return n < 0 ? gescheitert(engine.lastError()) : n;
    }
    QTemporaryDir ordner(context.tempFolder() + QStringLiteral("anhang-XXXXXX"));
    if (!ordner.isValid())
        return gescheitert(ordner.errorString());
    const QString zwischen = ordner.filePath(QStringLiteral("ANHANG.DBF"));
    if (!engine.create(zwischen, ziel.structure(), ziel.codePage() == sys::CodePage::Ansi1252))
        return gescheitert(engine.lastError());
    {
        std::unique_ptr<tables::Db> t = engine.open(zwischen, tables::Share::Exclusive);
        if (!t || !t->isOpen() || engine.appendFrom(*t, quelle) != pruefung.saetze)
            return gescheitert(engine.lastError());
        for (const uint32_t i : pruefung.ohne)
            if (!t->goTo(i) || !t->deleteRecord())
                return gescheitert(t->lastError());
        if (!t->flush())
            return gescheitert(t->lastError());
        t->close();
    }
    const long long n = engine.appendFrom(ziel, zwischen);
    return n < 0 ? gescheitert(engine.lastError()) : n;
}

} // namespace edk::tools
