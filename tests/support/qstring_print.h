// How GoogleTest prints a QString in a failure message: the text in quotes. One definition for
// the fixtures that a test may include together.
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
