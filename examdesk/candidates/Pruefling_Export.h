// Export of the listed candidates into a hand-over folder (a table with PRUEFUNG's fields and
// memo file, and the candidates' task tables under "<period>_<name>/Tabellen/<trade folder>/"),
// and the service copy of one candidate's records for the support.
#pragma once

#include "examdesk/candidates/Pruefling_Schnittstellen.h"

#include <QDateTime>
#include <QString>
#include <vector>

class QWidget;

namespace edk::candidates
{

// The support address named in the service-copy box.
inline constexpr const char* kSupportAdresse = "support@pruefwerk.example";

struct ExportKopf {
    bool kette = false;   // the list shows one candidate's chain
    QString ersterName{}; // NAME of the first row
    int periodMode = 0;   // 1 RB1, 2 RB2, 3 RB3, 0 none
    int jahr = 2024;
    bool winter = false;
    bool teil2 = false;
    bool wiederholer = false;
    QString gruppe{}; // SLE12
};
// AUS_ALLE_T1, AUS_2024_T2_WH, AUS_2023WI_T1_GRP3, AUS_MllerHans ...; every part that comes
// from typed or stored text is cleaned as a file name.
QString exportName(QWidget* owner, const ExportKopf& k);

struct ExportErgebnis {
    bool gelaufen = false; // the table was made and the loop ran
    bool abgebrochen = false;
    int saetze = 0, teil1 = 0, teil2 = 0, fehler = 0;
    int tabellenFehler = 0; // task tables that could not be copied
    QString ordner;         // the hand-over folder; empty when the run took it back
    // Everything listed reached the folder: only then may the listed records be deleted.
    bool vollstaendig() const
    {
        return gelaufen && !abgebrochen && saetze > 0 && fehler == 0 && tabellenFehler == 0;
    }
};
// PSHAUSLAG after the folder choice: `parent` ends with '/'. Asks first, then makes the folder,
// writes the table and copies the task tables, with a progress window that can cancel. A list
// whose records are all gone gets one box and no folder; a run that copied no record (a cancel
// before the first) removes the folder it made.
ExportErgebnis auslagern(RunContext& context, groups::Services* groups, QWidget* owner,
                         const std::vector<ListenZeile>& rows, const QString& name,
                         const QString& parent, const QDateTime& when);

// PSHEMAIL: the records whose trimmed AVNR equals `avnr` exactly, into `file` (with memo file),
// both readable by their owner only and noted among the run's temp files, which the end of the
// program removes. Returns the number of records copied, -1 when the copy failed or `avnr` is
// empty (nothing is left behind then).
int serviceKopie(RunContext& context, const QString& avnr, const QString& file);
// The text of the box "Export für EMail an Service".
QString serviceText(const QString& avnr, const QString& name, const QString& file);

} // namespace edk::candidates
