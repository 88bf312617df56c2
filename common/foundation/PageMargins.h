// The four margins of a printed list page in tenths of a millimetre, under the names the settings
// store them by: OSR top, USR bottom, LSR left, RSR right. The run's settings, the print settings
// of a list and the system settings dialog all hold this one value; the defaults are the
// settings' defaults.
#pragma once

namespace edk
{

struct PageMargins {
    int OSR = 100; // top
    int USR = 150; // bottom
    int LSR = 200; // left
    int RSR = 100; // right

    bool operator==(const PageMargins&) const = default;
};

} // namespace edk
