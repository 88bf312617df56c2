#include "examdesk/imports/Csv_Umwandlung.h"

#include "common/foundation/Importzeile.h"
#include "common/grading/Zahl.h"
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

CsvUmwandlung csvUmwandeln(const CsvImport& m, const std::vector<std::pair<QString, char>>& typen)
{
    CsvUmwandlung u;
    auto typ = [&](const QString& feld) -> char {
        for (const auto& [n, t] : typen)
            if (n.compare(feld, Qt::CaseInsensitive) == 0)
                return t;
        return 0;
    };
    struct Spalte {
        int index;
        char typ;
        QDate spaetesterTag; // of a date field: see spaetesterTag()
    };
    std::vector<Spalte> spalten;
    for (size_t i = 0; i < m.spalten.size(); ++i) {
        const char t = typ(m.spalten[i].feldName);
        if (m.spalten[i].verknuepft() &&
            (t == 'C' || t == 'M' || t == 'D' || t == 'N' || t == 'L')) {
            spalten.push_back({int(i), t, spaetesterTag(m.spalten[i].feldName)});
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
        for (const auto& [i, t, spaetester] : spalten) {
            const QString text = i < zeile.size() ? zeile[i] : QString();
            switch (t) {
            case 'D':
                // The reader all imports share; a text that names no date gives the null date,
                // which the preview's check names as a faulty date.
                werte << importDatum(text, spaetester).datum;
                break;
            case 'N':
                werte << toDouble(text);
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
