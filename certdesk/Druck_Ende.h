// The end of certdesk: the offer to erase the temporary documents left in the temp path and in
// the data path's folder "Temp/", and the offer to start examdesk again.
//
// In the temp path only the tables this run of certdesk wrote there are offered
// ("Prot_AusgabeMatrix_*.csv" named in the run's list), never files of another run, of examdesk
// or of other programs. Names are compared without case; "*.DOC" does not take ".DOCX" files. Of
// the documents in "Temp/" only the working copies of the print run are offered ("Zeugnis.DOCX");
// the finished minutes and certificates, which exist nowhere else, are never offered for deletion.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

// One question of the clean-up: the folder, the name patterns and the extension the question
// names.
struct Aufraeumschritt {
    QString ordner;
    QStringList muster;
    QString endung;
    bool nurArbeitskopien = false; // finished documents of the print run are left out
    bool nurEigene = false;        // only files this run wrote (the list of TEMPDATEIENLOESCHEN)
};
// The four steps in their order: temp path (the CSV tables of this run), then "Temp/" of the
// data path with "*.CSV", "*.DOC" and "*.DOCX". A step with an empty folder is left out.
std::vector<Aufraeumschritt> aufraeumschritte(const QString& tempPfad, const QString& datenPfad);
// True for the name of a finished document of the print run (<template>_<date>_<time>.<ext>).
bool fertigesDokument(const QString& name);
// The files of the folder matching one of the patterns (without case), sorted by name.
QStringList passendeDateien(const QString& ordner, const QStringList& muster);
// Asks once per step that finds files and erases them on "Yes"; files that cannot be erased
// are left for the next end. `eigeneDateien`: the full paths of the files this run wrote into
// the temp path; only those are offered there.
void TEMPDATEIENLOESCHEN(edk::RunContext& context, QWidget* owner, const QString& tempPfad,
                         const QString& datenPfad, const QStringList& eigeneDateien);

// Starts a program detached with an argument list and a working folder; true when it started.
using Programmstarter = std::function<bool(const QString& programm, const QStringList& argumente,
                                           const QString& ordner)>;
// The real starter (QProcess, no shell).
bool programmStarten(const QString& programm, const QStringList& argumente, const QString& ordner);

// Asks whether to start examdesk again; on "Yes" releases certdesk's single-instance
// registration (so that examdesk's own check passes) and starts "examdesk" from the program
// folder, telling the user when that failed. True when examdesk was started.
bool ERFASSUNGSPROGRAMMSTARTEN(edk::RunContext& context, QWidget* owner,
                               const QString& programmordner, const Programmstarter& starter);

} // namespace edk::certdesk
