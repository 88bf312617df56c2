// The birth dates every reader of another program's file is tested with, and what each reader
// must do with them: store the date, or hold the row back and name it. One table for the CSV,
// ODAV and xHandwerk imports, both DBF import roads and the table browser's append, so that the
// same value gets the same answer in every reader. "Today" is pinned at 2024-05-02 by the
// fixtures: a candidate is born between 01.01.1900 and 31.12.2009 (at least 14 years old).
#pragma once

#include <QString>
#include <vector>

namespace geburtstest
{

struct Fall {
    const char* text;        // as a text file or a character field writes it
    const char* gespeichert; // GEBDATUM afterwards as dbfread gives it; nullptr: held back
    const char* feld;        // as a DBF date field holds it; nullptr: no date field can
};

inline const std::vector<Fall>& faelle()
{
    static const std::vector<Fall> f = {
        {"10.06.2206", nullptr, "22060610"},      // 180 years ahead
        {"10.06.2022", nullptr, "20220610"},      // a two-year-old
        {"01.01.2010", nullptr, "20100101"},      // 14 in the year of the check
        {"10.06.0999", nullptr, "09990610"},      // a year below 1000
        {"31.12.1899", nullptr, "18991231"},      // the day before 1900
        {"10.06.0004", nullptr, "00040610"},      // a year below 100
        {"10. 06.2004", nullptr, nullptr},        // a blank inside
        {"10.06.2004", "2004-06-10", "20040610"}, // a valid one
        {"31.12.2009", "2009-12-31", "20091231"}, // the latest day
        {"01.01.1900", "1900-01-01", "19000101"}, // the earliest day
    };
    return f;
}

// The AVNR of case `i` in every reader's file.
inline QString avnr(size_t i)
{
    return QStringLiteral("77%1").arg(i, 2, 10, QLatin1Char('0'));
}

} // namespace geburtstest
