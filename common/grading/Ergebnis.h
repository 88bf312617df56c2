// The pass/fail decision of the whole journeyman examination (Teil 1 and Teil 2 together).
//
// The rules exist once, in entscheide(): the capture windows (through ERGEBNIS), the stored pass
// flag (ERGEBNISOKIMPORT) and the pass marks of the result matrix all use it, so that the same
// candidate is never passed in one place and failed in another. The rules, each tested whatever
// the earlier ones gave:
//   1  points in the area Kundenauftrag (value 5 > 0)
//   2  grade of the Kundenauftrag at least 4 (value 1 <= 4)
//   3  at most one of the areas 2 to 4 graded 5 or 6
//   4  no area 2 to 4 graded 6
//   5  the points of the areas at least 50 % of their maximum (WiSo left out when exempt)
//   6  Teil-2 credit plus Teil-1 credit, rounded to three decimals, at least 50 of 100
// Teil 2 is passed when rules 1 to 5 hold, the examination when all six hold. There is no
// separate minimum for Teil 1: it counts through the total of rule 6.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/grading/Tabellenzugang.h"

#include <QString>
#include <array>

class QWidget;

namespace edk
{

// ERGEBNISWERTE, 1-based: 1-4 grades of the Teil-2 areas (Kundenauftrag, Systementwurf,
// Funktions- und Systemanalyse, WiSo; 0 when none), 5-8 their points on the scale of three times
// the area weight, 9 the Teil-2 credit (T2), 10 the Teil-1 credit (T1), 11 the maximum of 5-8.
struct Ergebniswerte {
    std::array<double, 11> v{};
    double operator()(int i) const { return v[static_cast<size_t>(i - 1)]; }
    double& operator()(int i) { return v[static_cast<size_t>(i - 1)]; }
};

// One Teil-2 area as the verdict reads it: its grade (0 when none), its points on the scale of
// three times the area weight and its maximum there (0 for an area that does not count, such as
// an exempt WiSo area).
struct Bereichswert {
    double note = 0;
    double punkte = 0;
    double maximum = 0;
};

// ERGEBNISWERTE of the current attempt from its four areas (Kundenauftrag, Systementwurf,
// Funktions- und Systemanalyse, WiSo) and its Teil-1 credit `teil1` (on the 100 scale, already
// divided by 0.9 for a candidate exempt from WiSo). Every verdict on a result that is shown or
// printed (the Teil-2 capture's panel and save, the result matrix, the result list) takes its
// values from here, so that one attempt is decided and worded alike everywhere:
//   - points and credits are taken to three decimals, as the capture's panel shows them;
//   - an area without points has no grade and no maximum;
//   - T2 is a third of the points' sum (to three decimals), divided by 0.9 when exempt;
//   - without points in the Kundenauftrag no total is formed: T2 and the maximum are 0 (rule 1
//     says why).
Ergebniswerte ergebniswerteDesVersuchs(const std::array<Bereichswert, 4>& bereiche, double teil1,
                                       bool wisoBefreit);

struct Entscheidung {
    bool bestanden = true;          // the whole examination
    bool teil2Bestanden = true;     // rules 1 to 5
    std::array<bool, 6> verletzt{}; // rule i failed: verletzt[i - 1]
    QString begruendung;            // the reason texts of the failed rules, in rule order
    double summe = 0;               // T2 + T1
};

// The one decision. `wichtungKundenauftrag` is the weight of the area Kundenauftrag (only used
// in the reason text of rule 2; 0 gives "Wichtung Kundenauftrag fehlt").
Entscheidung entscheide(const Ergebniswerte& werte, double wichtungKundenauftrag, bool wisoBefreit,
                        bool displayNull);

// ERGEBNISWERTE read back from the Teil-2 results stored in a candidate record: 1-4 the stored
// area grades, 5-8 the stored area points, 9 the credit PP_G, 10 the Teil-1 credit PP (divided by
// 0.9 for a candidate exempt from WiSo), 11 the sum of the stored area maxima. For a candidate
// exempt from WiSo the WiSo maximum is left out of 11, as its points are left out of rule 5: a
// maximum still stored in the WiSo record must not lower the percentage. The one mapping used by
// the stored pass flag, the Teil-1 capture and the plausibility check, so all three decide the
// same record alike.
Ergebniswerte gespeicherteErgebniswerte(const Satz& candidate);

// The whole examination's result from the credits stored in a candidate record, as the verdict
// forms it from gespeicherteErgebniswerte: `teil2` the Teil-2 credit PP_G, `teil1` the Teil-1
// credit as it counts (anrechnungTeil1: divided by 0.9 for a candidate exempt from WiSo), `summe`
// their sum, of which NOTE(3 * summe) is the overall grade. Every print and export that shows a
// candidate's stored total (the ranking of the candidate list, the examination report) takes it
// from here, so that none contradicts the candidate's result list. `entschieden`: the record
// holds a result of Teil 1 (teil1Ergebnis); without it `summe` is no result of the whole
// examination and no print shows it or a grade taken from it.
struct GespeicherteSumme {
    double teil1 = 0;
    double teil2 = 0;
    double summe = 0;
    bool entschieden = false;
};
GespeicherteSumme gespeicherteSumme(const Satz& candidate);

// Whether the candidate has passed the whole examination, decided from the parts the record
// holds: false when PP + PP_G is not above 0, Teil 1 has no result (teil1Ergebnis) or Teil 2
// none (PP_G blank), else the decision of gespeicherteErgebniswerte with the record's WiSo
// exemption. Shows nothing. The one verdict of a stored record: every list, print, export,
// certificate and run that shows, hands over or acts on a pass asks here, never the stored
// flag OK, and every writer of a part's points stores this as OK (bestehenFestlegen,
// Tabellenadapter.h). For a record stored as the captures store it, it is the verdict the
// result matrix (and so the result list) gives.
bool gespeichertBestanden(const Satz& candidate);

// The Teil-2 weights in force: the weight of the area Kundenauftrag and the Fachgespräch weight in
// percent of it (0 until a Teil-2 definition was read).
struct Teil2Wichtung {
    double WICHTUNG_KUNDENAUFTRAG = 0;
    double WICHTUNG_FACHGESPRAECH = 0;
};

struct ErgebnisOptionen {
    bool quiet = false;               // no box
    bool wisoBefreit = false;         // WiSo points do not count in rule 5
    double wichtungKundenauftrag = 0; // WICHTUNG_KUNDENAUFTRAG
    bool displayNull = false;
};

struct ErgebnisAntwort {
    bool bestanden = false;
    QString text; // the verdict text (see ERGEBNIS)
};

// Decides and, unless quiet, shows the verdict: "Prüfungsergebnis" with the total and the
// overall grade, or "Prüfung nicht bestanden, weil..." with the reasons. Passed: the text is the
// verdict; failed and quiet: "Die Prüfung ist nicht bestanden ! Begründung:" and the reasons;
// failed and not quiet: the reasons.
ErgebnisAntwort ERGEBNIS(edk::RunContext& context, QWidget* owner, const Ergebniswerte& werte,
                         const ErgebnisOptionen& optionen);

// Recomputes and writes the pass flag OK of a repeat candidate's record (WH begins with a digit
// > 0) from the results stored in it. `candidates` is the open candidate table (nullptr: not
// open). The write goes through Tabelle::write, which takes the record lock. True when the flag
// was recomputed and written; false when the record is not a repeat candidate's, the table is
// not open or the write was refused. The flag is gespeichertBestanden(); `owner` and the weight
// stay in the signature for the callers and shape nothing, as no box and no reason is shown.
bool ERGEBNISOKIMPORT(edk::RunContext& context, QWidget* owner, Tabelle* candidates, int recno,
                      double wichtungKundenauftrag);

} // namespace edk
