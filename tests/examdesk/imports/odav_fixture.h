// Lines of an ODAV candidate file (AZUBI), for the tests of its import.
#pragma once

#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/imports/Odavimport.h"

#include <QByteArray>
#include <QStringList>
#include <map>

namespace odavtest
{

// One ODAV line: 74 fields (or `anzahl`), the given positions (1-based) filled.
inline QByteArray odav(const std::map<int, QString>& felder,
                       int anzahl = edk::imports::OdavImport::kFelder)
{
    QStringList f(anzahl);
    for (const auto& [pos, wert] : felder)
        f[pos - 1] = wert;
    return edk::toAnsi(f.join(';')) + "\r\n";
}

inline QByteArray kandidat(const QString& avnr, const QString& betrnr, const QString& name,
                           const QString& anrede = "1")
{
    return odav({{2, avnr},
                 {3, betrnr},
                 {4, "05061999"},
                 {5, name},
                 {7, "Weg 1"},
                 {11, "Ort"},
                 {12, anrede},
                 {26, "01082016"},
                 {27, "31122019"},
                 {32, "12345"}});
}

} // namespace odavtest
