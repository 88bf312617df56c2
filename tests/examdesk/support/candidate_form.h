// The record form of a new candidate as the candidate tests type it: AVNR, name and both exam
// numbers, the birth date 4 March 2001 entered and picked, the form's date 2 May 2024, and the
// periods of Teil 1 and Teil 2 ("2024SO", "2026WI").
#pragma once

#include "examdesk/candidates/Pruefling_Speichern.h"

#include <QDate>
#include <QString>

namespace candtest
{

inline edk::candidates::PrueflingFormular neuesFormular(const QString& avnr, const QString& name,
                                                        const QString& pnr, const QString& pnrG,
                                                        const QString& zeitraum1,
                                                        const QString& zeitraum2)
{
    edk::candidates::PrueflingFormular f;
    f.avnr = avnr;
    f.name = name;
    f.pnr = pnr;
    f.pnrG = pnrG;
    f.gebEingabe = true;
    f.gebDatum = QDate(2001, 3, 4);
    f.gebGewaehlt = true;
    f.datum = QDate(2024, 5, 2);
    f.jahr1 = zeitraum1.left(4).toInt();
    f.winter1 = zeitraum1.mid(4) == QLatin1String("WI");
    f.jahr2 = zeitraum2.left(4).toInt();
    f.winter2 = zeitraum2.mid(4) == QLatin1String("WI");
    return f;
}

} // namespace candtest
