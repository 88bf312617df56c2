/*
 * Builds the field lists of the data path's tables and picks one by table name. Small helpers turn
 * a name, and a length where the type leaves it open, into a field entry; the list functions
 * string these together, and definitionFor copies the matching list into the caller's variable.
 * The only shared state is the constant row list at the end, so the functions can be called in any
 * order.
 */
#include "common/tables/Funktionen_Datei.h"

namespace tables
{

namespace
{
StructField c(const char* n, int len)
{
    return {QString::fromLatin1(n), 'C', len, 0};
}
StructField d(const char* n)
{
    // A DBF date is stored as eight digits, YYYYMMDD, so the width is no choice of the caller.
    return {QString::fromLatin1(n), 'D', 8, 0};
}
StructField l(const char* n)
{
    return {QString::fromLatin1(n), 'L', 1, 0};
}
StructField m(const char* n)
{
    // The record holds only the ten-character number of the memo block; the text itself lies in
    // the memo file.
    return {QString::fromLatin1(n), 'M', 10, 0};
}
StructField num(const char* n, int len)
{
    // Whole numbers only: VRECNO with length 6 holds at most 999999.
    return {QString::fromLatin1(n), 'N', len, 0};
}
} // namespace

// Order counts as well as content: two lists are equal only with the same fields in the same
// places.
Structure DBSTRUC_PRUEFUNG()
{
    return {
        c("PERSNR", 50),   c("AVNR", 30),    c("ANREDE", 40),  c("NAME", 40),   c("STRASSE", 40),
        c("PLZ", 5),       c("ORT", 40),     d("GEBDATUM"),    d("LZ1DATUM"),   d("LZ2DATUM"),
        d("DATUM"),        c("INNUNG", 150), c("ZUSATZ", 150), m("NOTIZ"),      c("BERUF", 1),
        c("DATEI", 100),   c("BETRNR", 10),  c("FIRMA", 40),   c("FIRMA2", 40), c("FINH", 40),
        c("FSTRASSE", 40), c("FPLZ", 5),     c("FORT", 40),    c("FTEL", 25),   c("JAHR", 6),
        c("PNR", 5),       c("PGRP", 2),     c("P1", 20),      c("P2", 20),     c("P3", 20),
        c("G1", 100),      c("G2", 100),     c("G3", 100),     c("G4", 100),    c("G5", 100),
        c("GGW", 105),     c("PP100", 7),    c("PP", 6),       c("JAHR_G", 6),  c("PNR_G", 5),
        c("PGRP_G", 2),    c("P1_G", 20),    c("P2_G", 20),    c("P3_G", 20),   c("G1_G", 100),
        c("G2_G", 100),    c("G3_G", 100),   c("G4_G", 100),   c("G5_G", 100),  c("GGW_G", 105),
        c("XHW_G", 105),   c("PP_G", 6),     c("VERSION", 6),  c("VPJAHR", 6),  c("ZULASS", 1),
        c("WH", 2),        l("OK"),          l("ZU1"),         l("ZU2"),        num("VRECNO", 6),
        c("TINDEX", 25),   c("ANFORD", 9),
    };
}

Structure DBSTRUC_PRUEFER()
{
    return {c("PRNAME", 50), c("GRUPPE", 1), c("SET", 50)};
}

Structure DBSTRUC_BERUFE()
{
    return {c("BERUF", 50), c("KURZ", 15), c("LANG", 100), c("FOLGE", 2)};
}

Structure DBSTRUC_PARAM()
{
    return {c("TEIL", 1), c("FOLGE", 1), c("BEZ", 25), c("WICHT", 5)};
}

Structure DBSTRUC_ZUGANG()
{
    return {c("BENUTZER", 15), c("PW", 128), c("RECHTE", 10)};
}

Structure DBSTRUC_VORLAGEN()
{
    return {c("BEGRIFF", 50), c("DATEI", 30), c("FACHB", 1), c("ART", 2), c("POS", 2)};
}

// Six leading fields, five groups of 2 + 5 * 3 = 17 and five closing fields make 96.
Structure DBSTRUC_WICHTUNG()
{
    Structure s{c("VO", 6), c("TEIL", 1), c("WIG", 5), c("BERUF", 50), c("KZ", 2), d("DATUM")};
    for (int g = 1; g <= 5; ++g) {
        s.push_back({QStringLiteral("GT%1").arg(g), 'C', 25, 0});
        s.push_back({QStringLiteral("GW%1").arg(g), 'C', 5, 0});
        for (int k = 1; k <= 5; ++k) {
            // Group digit first, then the row: g = 2, k = 3 gives U23, B23, G23.
            s.push_back({QStringLiteral("U%1%2").arg(g).arg(k), 'C', 5, 0});
            s.push_back({QStringLiteral("B%1%2").arg(g).arg(k), 'C', 25, 0});
            s.push_back({QStringLiteral("G%1%2").arg(g).arg(k), 'C', 5, 0});
        }
    }
    for (const char* n : {"SGT1", "SG1", "SGT2", "SG2", "FG2"})
        s.push_back(c(n, 5));
    return s;
}

bool definitionFor(const QString& tableName, Structure& out)
{
    // Names are compared with case, so "pruefer" finds nothing; the weighting test accepts the
    // word anywhere in the name.
    if (tableName == QLatin1String("PRUEFUNG"))
        out = DBSTRUC_PRUEFUNG();
    else if (tableName == QLatin1String("PRUEFER"))
        out = DBSTRUC_PRUEFER();
    else if (tableName == QLatin1String("BERUFE"))
        out = DBSTRUC_BERUFE();
    else if (tableName == QLatin1String("PARAM"))
        out = DBSTRUC_PARAM();
    else if (tableName == QLatin1String("ZUGANG"))
        out = DBSTRUC_ZUGANG();
    else if (tableName == QLatin1String("VORLAGEN"))
        out = DBSTRUC_VORLAGEN();
    else if (tableName.contains(QLatin1String("WICHTUNG")))
        out = DBSTRUC_WICHTUNG();
    else {
        // Emptied so that a list from an earlier call cannot pass for this table's.
        out.clear();
        return false;
    }
    return true;
}

const std::vector<ParamRow>& builtInParamRows()
{
    // Built once at the first call; the returned reference stays valid until the program ends.
    // Weights are text, like the field WICHT.
    static const std::vector<ParamRow> rows{
        {"1", "1", "Planung", "20"},       {"1", "2", "Montage", "40"},
        {"1", "3", "Sicherheit", "20"},    {"1", "4", "Fehlersuche", "10"},
        {"1", "5", "Übergabe", "10"},      {"2", "1", "Kundenauftrag", "36"},
        {"2", "2", "Systementwurf", "12"}, {"2", "3", "Fu/Sys-Analyse", "12"},
        {"2", "4", "WiSo", "10"},
    };
    return rows;
}

} // namespace tables
