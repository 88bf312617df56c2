// The part weights of the settings (WichtungT1/WichtungT2), read by one rule in both programs so
// that examdesk's result list and certdesk's certificate grade a candidate with the same weights.
#pragma once

#include <QString>

namespace edk
{

// A weight setting in percent: a number above 0 up to 100 with decimal comma or point, else
// `standard` (an empty, non-numeric or zero setting never makes a weight of 0).
double gewichtOder(const QString& text, double standard);

} // namespace edk
