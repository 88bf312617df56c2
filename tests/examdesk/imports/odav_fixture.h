// Lines of an ODAV candidate file (AZUBI), for the tests of its import.
#pragma once

#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/imports/Odavimport.h"

#include <QByteArray>
#include <QStringList>
#include <map>

namespace odavtest
{

// The fields of one ODAV line: 74 (or `anzahl`), the given positions (1-based) filled.
inline QStringList odavFelder(const std::map<int, QString>& felder,
                              int anzahl = edk::imports::OdavImport::kFelder)
{
    QStringList f(anzahl);
    for (const auto& [pos, wert] : felder)
        f[pos - 1] = wert;
    return f;
}

// One ODAV line in ANSI: the fields of odavFelder.
inline QByteArray odav(const std::map<int, QString>& felder,
                       int anzahl = edk::imports::OdavImport::kFelder)
{
    return edk::toAnsi(odavFelder(felder, anzahl).join(';')) + "\r\n";
}

// The fields of a candidate's line: AVNR, firm number, name (first name first), town and form of
// address, with the birth date, street, training dates and postcode a record needs.
inline QStringList kandidatFelder(const QString& avnr, const QString& betrnr, const QString& name,
                                  const QString& ort = "Ort", const QString& anrede = "1")
{
    return odavFelder({{2, avnr},
                       {3, betrnr},
                       {4, "05061999"},
                       {5, name},
                       {7, "Weg 1"},
                       {11, ort},
                       {12, anrede},
                       {26, "01082016"},
                       {27, "31122019"},
                       {32, "12345"}});
}

// A candidate's line in ANSI.
inline QByteArray kandidat(const QString& avnr, const QString& betrnr, const QString& name,
                           const QString& anrede = "1")
{
    return edk::toAnsi(kandidatFelder(avnr, betrnr, name, "Ort", anrede).join(';')) + "\r\n";
}

} // namespace odavtest
