// Checks both capture windows and the points import apply to a typed or imported value, and the
// period caption the capture windows show.
#pragma once

#include <QString>

namespace edk
{

// True when `text` is a number from 0 to `grenze`, both included: a part result against its part
// weight, a percentage against 100. A text that is no number is refused (it would be stored as 0).
bool wertZulaessig(const QString& text, double grenze);

// "SOMMER " or "WINTER " followed by the year of a period.
QString zeitraumText(const QString& period);

} // namespace edk
