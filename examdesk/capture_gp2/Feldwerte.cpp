// Field writes of the Teil-2 capture applied to a record.
#include "examdesk/capture_gp2/Feldwerte.h"

#include "common/grading/Tabellenadapter.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Satzschreiber.h"

namespace edk::gp2
{

bool schreibe(tables::Db& db, const Feldwerte& werte)
{
    tables::Satzschreiber s(db);
    for (const Feldwert& w : werte) {
        if (w.logisch)
            s.logisch(w.feld, w.wert);
        else
            s.text(w.feld, w.text);
    }
    // The record's parts may have changed: its pass flag follows them, in the same write.
    bestehenFestlegen(db, s);
    return s.abschliessen();
}

QString zuLang(const tables::Db& db, const Feldwerte& werte)
{
    const tables::Structure s = db.structure();
    for (const Feldwert& w : werte) {
        if (w.logisch)
            continue;
        for (const tables::StructField& f : s)
            if (f.name.compare(w.feld, Qt::CaseInsensitive) == 0 && w.text.size() > f.length)
                return w.feld;
    }
    return QString();
}

QString geschrieben(const Feldwerte& werte, const QString& feld)
{
    QString out;
    for (const Feldwert& w : werte)
        if (w.feld == feld)
            out = w.logisch ? (w.wert ? QStringLiteral("T") : QStringLiteral("F")) : w.text;
    return out;
}

} // namespace edk::gp2
