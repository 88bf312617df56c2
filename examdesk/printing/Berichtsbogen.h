// The examination report ("Berichtsbogen") of one period and part: every selected candidate is
// graded anew from the stored group records (a stored group grade that disagrees with its points
// is corrected in the table only when the user agrees to it), giving one overview row per candidate
// and the grade distribution per group and for the whole examination; the print puts the optional
// overview and the report page into the document "GPStatistik_T1"/"_T2".
#pragma once

#include "common/foundation/RunContext.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class QWidget;

namespace edk::printing
{

// PRUEFLINGSZEILE: one candidate of the overview.
struct Prueflingszeile {
    QString pruefnummer;    // right-aligned in 5, then " W" for a repeater or two blanks
    std::vector<int> noten; // per group, 0 = none
    int gesamtnote = 0;     // 0 = none
    QString status;         // Teil 2
    QString name;
    QString punkte;     // Teil 1: PP100 as stored; Teil 2: gespeicherteSumme
    QString anrechnung; // Teil 1: credited points, 6 characters with 2 decimals
};

// NOTENSPIEGEL: counters of grades 1-6 and "X" (index 6) for the whole examination and per group.
struct Notenspiegel {
    std::array<int, 7> gesamt{};
    std::vector<std::array<int, 7>> gruppen;
    // Of the examinations carried out in full (a total grade, not "X"): never more than they.
    int bestanden = 0; // Teil 2
    int alleBis4 = 0;  // Teil 1: no group graded 5 or 6
};

// A stored group grade (position 90 of the group record) that disagrees with the grade its
// points and maximum give.
struct Notenabweichung {
    int recno = 0;
    QString feld; // G1..G5 or G1_G..G4_G
    QString name;
    QString pruefnummer;
    QString gespeichert; // the stored digit, blank when none
    int berechnet = 0;   // 0: no grade
};

struct Auswertung {
    std::vector<Prueflingszeile> zeilen;
    Notenspiegel spiegel;
    std::vector<Notenabweichung> abweichungen;
    // Why a candidate of the list could not be read (satzNichtLesbarText): the evaluation
    // stopped on it and the rest is a part only, which is printed nowhere. Empty otherwise.
    QString unlesbar;
};

// HOLEDATEN of the report window: the candidates of the period and part in the trade area whose
// part is not locked, in examination-number order, and their count; nullopt when the table
// cannot be opened. Without an installation trade area the walk stops at the first candidate
// that has one (the count includes it, the list does not) and says so in a box.
struct Berichtsauswahl {
    QList<int> liste;
    int anzahl = 0;
};
std::optional<Berichtsauswahl> berichtKandidaten(edk::RunContext& context, QWidget* owner,
                                                 const QString& period, bool teil2);

// HOLERESULT: grades the candidates anew and fills rows and distribution with the recomputed
// grades; stored group grades that disagree are listed, never written. A regulation without a
// group definition makes its candidates incomplete ("nicht kpl. erfasst"); the user is told once
// per regulation.
Auswertung HOLERESULT(edk::RunContext& context, QWidget* owner, const QList<int>& liste,
                      const QString& period, bool teil2);

// Names the disagreeing stored grades in one question and, when the user agrees, writes the
// recomputed digits, each under the record lock (a grade stored meanwhile as computed is left
// alone). Nothing is asked or written when the list is empty; true when the user agreed.
bool notenBerichtigen(edk::RunContext& context, QWidget* owner,
                      const std::vector<Notenabweichung>& abweichungen);

struct BerichtAuftrag {
    QString zeitraum;
    bool teil2 = false;
    bool uebersicht = false; // CHK5
    QDate druckdatum;        // DTP2
    int anzahl = 0;          // the count the window shows
    QList<int> liste;
};

struct BerichtErgebnis {
    bool geprueft = false; // the weighting check passed (else the window stays open)
    bool ausgegeben = false;
    bool fehler = false;
    int seiten = 0;
};

// PSHDRUCK of the report window.
BerichtErgebnis BERICHTSBOGEN(edk::RunContext& context, QWidget* owner,
                              const BerichtAuftrag& auftrag);

// The file `name` of the data path's forms folder, folder and file name matched without regard
// to case; empty when there is none.
QString formularDatei(const edk::RunContext& context, const QString& name);

} // namespace edk::printing
