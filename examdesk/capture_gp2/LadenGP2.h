// Pieces of the Teil-2 load that do not need the window: the credited Teil-1 points shown in
// TXT27, the date of the regulation shown in TXT122, and the weighted sums that the area pages
// would store (compared with the stored GGW_G).
#pragma once

#include "examdesk/capture_gp2/Bereichsseite.h"

#include <QString>
#include <array>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::gp2
{

// The area definitions of the period's weighting table (Teil 2, the installation's trade area,
// the regulation the window works with); a missing table or record is told by the reader, which
// raises `abbruch`.
Bereichsquelle bereichsquelleAusTabellen(RunContext& context, QWidget* owner, CancelToken& abbruch);

// PP divided by 0,9 for a WiSo-exempt candidate (else by 1), width 6 with 3 decimals; with
// `nulltrim` the display form without trailing zeros (empty for 0 while DisplayNull is off).
QString anrechnungT1(const RunContext& context, const QString& pp, bool wisoBefreit,
                     bool nulltrim = true);

// "30.März 2021" for the regulation VO2021, else "25.Juli 2008".
QString verordnungsDatum(const QString& version);

// GGW_G as the pages show it now: area 1's 42 characters at 1, areas 2-4 at 43, 64, 85.
QString gewsummenDerSeiten(const std::array<const Bereichsseite*, 4>& seiten);

} // namespace edk::gp2
