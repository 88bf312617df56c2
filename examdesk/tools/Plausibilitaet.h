// The plausibility run over the candidate table: the record pass with one protocol entry per
// record of the chosen period, then the table-wide sections (doubled exam numbers, missing time
// indexes, doubled contract numbers, requirements per tab page, repeater chains). The run's own
// code only reads; the last two sections call services that repair what they find.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace edk
{
class CancelToken;
class RunContext;
} // namespace edk

namespace edk::tools
{

enum class Listfolge { AvNummer = 3, Name = 4, Zeitraum = 5, Satzfolge = 6 };

struct PlausOptionen {
    bool alle = false; // "alle Datensätze" instead of "nur Zeitraum"
    int jahr = 0;
    bool winter = false;
    bool teil1 = true;
    bool teil2 = true;
    Listfolge folge = Listfolge::AvNummer;
    bool doppelteAvnr = false; // CHK4
    bool wiederholer = false;  // CHK5
};

struct PlausLauf {
    QString protokoll;       // path of the protocol; empty when none was written
    long long geprueft = 0;  // records passed
    long long anzahl = 0;    // records of the table (deleted ones included)
    bool kopfFehler = false; // the protocol could not be created: the run ended at once
    // A record could not be read: the run stopped there, its box said so, and the protocol
    // (which says so too) holds a part only.
    bool abgebrochen = false;
};

QString folgeName(Listfolge f);
// The scope text: the header form ("alle Datensätze") or the section form ("in allen
// Datensätzen"); with "nur Zeitraum" "bezogen auf Prüfungsteil " and the chosen parts.
QString umfangText(const PlausOptionen& o, bool abschnitt);

// The whole run; `zaehler` is told the passed count after every record. The run takes back a
// request `abbruch` holds from before and stops the record pass once it is raised (by the
// window's cancel or a group definition that cannot be read).
PlausLauf plausibilitaet(RunContext& context, QWidget* owner, const PlausOptionen& o,
                         CancelToken& abbruch, const std::function<void(long long)>& zaehler = {});

} // namespace edk::tools
