#include "examdesk/imports/Csv_Umwandlung.h"

#include "common/foundation/Importzeile.h"
#include "common/grading/Zahl.h"
#include "common/tables/Importwerte.h"
#include "examdesk/imports/Csvimport.h"
#include "examdesk/imports/Import_Schreiben.h"

#include <algorithm>

namespace edk::imports
{

QString wiederholerKennung(const QVariant& wh, bool teil2)
{
    if (!teil2)
        return {};
    const QString t = wh.toString();
    if (toDouble(t) <= 0 || t.size() < 2)
        return {};
    const QString erlaubt = QStringLiteral("123");
    return erlaubt.contains(t[0]) && erlaubt.contains(t[1]) ? t : QString();
}

Kette kettenPraefix(const QString& persnrIn)
{
    const QString p = persnrIn.trimmed();
    if (p.isEmpty())
        return {};
    if (p.size() >= 4 && QStringLiteral("FCDOX").contains(p[0]) &&
        p[p.size() - 4] == QLatin1Char('_'))
        return {p.left(p.size() - 3), true};
    return {p, false};
}

CsvUmwandlung csvUmwandeln(const CsvImport& m, const tables::Structure& struktur)
{
    CsvUmwandlung u;
    auto feld = [&](const QString& name) -> tables::StructField {
        for (const tables::StructField& f : struktur)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        return {};
    };
    struct Spalte {
        int index;
        tables::StructField feld;
        QDate spaetesterTag; // of a date field: see spaetesterTag()
    };
    std::vector<Spalte> spalten;
    for (size_t i = 0; i < m.spalten.size(); ++i) {
        const tables::StructField f = feld(m.spalten[i].feldName);
        const char t = f.type;
        if (m.spalten[i].verknuepft() &&
            (t == 'C' || t == 'M' || t == 'D' || t == 'N' || t == 'L')) {
            spalten.push_back({int(i), f, spaetesterTag(m.spalten[i].feldName)});
            u.felder << m.spalten[i].feldName;
        }
    }
    const int wh = int(u.felder.indexOf(QStringLiteral("WH")));
    const int anzahl = std::min<int>(m.txt103.toInt(), int(m.zeilen.size()));
    for (int r = 0; r < anzahl; ++r) {
        if (m.abbruch.requested())
            break;
        const QStringList& zeile = m.zeilen[size_t(r)];
        CsvZeile werte;
        for (const auto& [i, f, spaetester] : spalten) {
            const QString text = i < zeile.size() ? zeile[i] : QString();
            switch (f.type) {
            case 'D': {
                // The reader all imports share. A text that names no date stays text: the
                // preview's check (Importwerte) names it and holds its row back, instead of an
                // empty date stored in its place.
                // So does a birth date outside the rule every reader holds it to.
                const ImportDatum d = importDatum(text, spaetester);
                if (d.lesbar && (!istGeburtsdatumsfeld(f.name) ||
                                 geburtsdatumBefund(d.datum, spaetester).isEmpty()))
                    werte << d.datum;
                else
                    werte << text;
                break;
            }
            case 'N':
                // A text that is no number the field keeps whole stays text: the preview's
                // check (Importwerte) names it and holds its row back.
                if (tables::zahlBefund(f, text).isEmpty())
                    werte << toDouble(text);
                else
                    werte << text;
                break;
            case 'L': {
                const QString g = text.toUpper();
                werte << (g == QLatin1String("T") || g == QLatin1String("TRUE") ||
                          g == QLatin1String("JA") || g == QLatin1String("OK") ||
                          text == QLatin1String("1"));
                break;
            }
            default: {
                QString v = text.trimmed();
                if (m.namenFuegen && m.spalten[size_t(i)].feldName == QLatin1String("NAME") &&
                    i + 1 < zeile.size() && !zeile[i + 1].trimmed().isEmpty())
                    v += QStringLiteral(", ") + zeile[i + 1].trimmed();
                werte << v;
            }
            }
        }
        u.wiederholer.push_back(wh >= 0 ? wiederholerKennung(werte[wh], m.teil2) : QString());
        u.zeilen.push_back(werte);
    }
    return u;
}

} // namespace edk::imports
