// What the system settings dialog stores, without widgets: the page values of the lower block
// (13 values in one write), the switch of the data path with its optional copy and the
// re-derivation of everything the start-up derives from the data path, and the small rules of
// the upper block (periods, digit counts, the grouping-data warning, password protection).
#pragma once

#include "common/foundation/PageMargins.h"

#include <QDate>
#include <QString>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::admin
{

struct Seitenwerte {
    QString sname;
    PageMargins margins;
    int sg1 = 0, sg2 = 0, sg3 = 0;
    QString beruf;
};

// The defaults of "Vorgabewerte übernehmen".
Seitenwerte seitenVorgaben(RunContext& context);

// Stores the lower block while the data path stays: the run's values take the new ones and one
// write stores InstallPath, UserPath, TabPath, SName, OSR, USR, LSR, RSR, SG1, SG2, SG3, Beruf and
// LastSession, in this order.
void SEITENWERTE_SPEICHERN(RunContext& context, QWidget* owner, const QString& installPath,
                           const QString& tabPath, const Seitenwerte& werte);

enum class Wechsel { Ok, KopieFehler, Verschachtelt, TabellenFehler };

// Switches the data path to `neu`. With `kopieren` the contents of `quelle` are copied there
// first; a failed copy stops the switch, stores nothing and removes what the copy wrote. A new
// path inside the old one or the reverse is refused. After the settings are written the tables
// of the new path are checked (DAT_PRUEF); then the run takes over what the start-up derives from
// the data path: index format, structure path, trade areas and the task-table path.
Wechsel DATENPFAD_WECHSELN(RunContext& context, QWidget* owner, const QString& installPath,
                           const QString& neu, const QString& quelle, bool kopieren);

// True when `quelle` holds data to copy: "/DATEN" in its name and both main tables in it.
bool quelleHatDaten(const QString& quelle);

// The period of a year picker and a season box ("2024SO", "2024WI").
QString zeitraumAus(int jahr, bool winter);
// The stored text of WarnGrDat for the new state of its box.
QString warnGrDatText(bool an, const QDate& heute);
// A digit count for examination numbers: "1".."5" stays, anything else becomes "2".
QString stellenzahl(const QString& text, bool* korrigiert = nullptr);

// Writes one value of the user's settings key without messages (a failed write is skipped).
void einzelwertSpeichern(RunContext& context, QWidget* owner, const QString& name,
                         const QString& wert);
// "TRUE" or "FALSE", as switches are stored.
QString wahrText(bool an);

// The last folder name of a folder path (with or without a closing separator).
QString letzterOrdner(const QString& pfad);

} // namespace edk::admin
