// The export of results into the working copy PZPRNIED of the chamber software's piece-result
// table: for every listed candidate its block of piece records is found by contract and person
// number, and each group (Teil 1) or area (Teil 2) writes its three examiners' values into the
// record whose piece code is the group's or area's stored code. Protocol
// "Prot_ESCAPE_EXP_yyyymmdd_hhmmss.TXT" in the temp path.
//
// A piece code is NUM1..NUM5 joined without their trailing zero levels (1,0,1,0,0 gives "101");
// a candidate counts as written only when every one of its pieces was found and written, and
// every missing piece gets a protocol line. A list without a candidate that has a result writes
// nothing (no protocol) and says so in one box, as does a run that wrote no candidate.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace edk
{
class CancelToken;
class RunContext;
} // namespace edk

namespace edk::escape
{

// The piece code of the levels NUM1..NUM5.
QString stueckCode(const std::vector<long long>& num);
// The key text "12345_2/987654_1" of a candidate's numbers.
QString schluesselText(double avnr, double intern, double pers, double eintrag);

struct EscExportAuftrag {
    QString ordner; // exchange folder with its separator
    QString zeitraum;
    bool teil2 = false;
    std::vector<int> liste;
    QStringList para1, para2; // piece codes (at least 5 and 8)
    QString kreis, art, jahr, periode;
};

struct EscExportErgebnis {
    bool gestartet = false; // protocol created and copy opened
    bool fertig = false;    // every listed candidate was handled and every write done
    int geschrieben = 0;
    bool abgebrochen = false;
    QString protokoll;
};

// The run (PSHOK of the export window); `zaehler` shows the count of written candidates. The
// run takes back a request `abbruch` holds from before, stops before its next candidate once it
// is raised (by the window, or here by a missing group definition) and takes it back at its end.
// Without a token the run has one of its own.
EscExportErgebnis ESCAPEEXPORTLAUF(RunContext& context, QWidget* owner, const EscExportAuftrag& a,
                                   const std::function<void()>& pump = {},
                                   const std::function<void(int)>& zaehler = {},
                                   CancelToken* abbruch = nullptr);

} // namespace edk::escape
