// The record of a repeat examination as plain functions: which areas the previous grades mark
// for repetition, when a record may be created, the new record's changes per mode (person number
// and time index, take-over flags, WiSo exemption), and the pass prognosis text.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <map>

namespace edk::candidates
{

// The repeated part: none chosen, "Teil 1 kpl." (RDB1), "Teil 2" (RDB2), both (RDB3).
enum class WhModus { Keiner, Teil1, Teil2, Beide };

// The four Teil-2 areas: Kundenauftrag, Systementwurf, Funktions- und Systemanalyse, WiSo.
using Bereiche = std::array<bool, 4>;

// RECHNE: the areas whose grade text is worse than 4; WiSo with a grade of 0 (or empty) cannot
// be chosen (`wisoFrei`).
struct Markierung {
    Bereiche rot{};        // grade worse than 4: red background, box ticked
    bool wisoFrei = false; // WiSo box unticked and disabled
};
Markierung RECHNE(const std::array<QString, 4>& noten);

// CONTROLCHANGE: a record can be created with this input.
bool CONTROLCHANGE(WhModus m, const QString& pnr2, const QString& pnr1, const Bereiche& ticked);

// What the form holds when the record is created.
struct WhEingabe {
    WhModus modus = WhModus::Keiner;
    Bereiche ticked{};
    QString neuerZeitraum; // DTP1 + CHK9
    QString pnr1, grp1;    // SLE3, SLE4
    QString pnr2, grp2;    // SLE1, SLE2
    QString wiederholung;  // SLE5
    QString pruefung;      // TXT119: the exam reference
    int folge = 0;         // TXT120: the new record's place in the chain
};

// The previous record's values that the changes read (texts as stored).
struct WhVorgaenger {
    uint32_t recno = 0;
    QString avnr, persnr, tindex, jahr, jahrG, g4G, g5G;
    QString anford; // the requirement counts per tab page
};

// The changes applied to the copy of the previous record. A repeated part keeps nothing of its
// earlier result: a repeat of Teil 1 also empties PP100 and GGW and the Teil-1 tail of G5_G
// (from 66 on), so that neither the result list nor the capture counts an old credit. The
// requirement counts (ANFORD) of the tab pages examined anew start blank: the first save under
// the new period's weighting stores them, and no check compares the new attempt with the
// count of the old one.
struct WhAenderung {
    std::map<QString, QString> texte;
    std::map<QString, bool> logik;
    double vrecno = 0;
    QString persnrHinweis; // the box "Prüfungsnummer" when an ESCAPE number is replaced
};
WhAenderung neuerWiederholer(const WhVorgaenger& v, const WhEingabe& e);

// The person number of the next attempt (and whether the time index is copied).
struct PersnrNeu {
    QString persnr;
    bool tindexKopiert = true;
    QString hinweis;
};
PersnrNeu naechstePersnr(const WhVorgaenger& v, const WhEingabe& e);

// PSHPROGNOSE: the text of the box "Bestehens-Prognose".
// `kundenauftrag`: the points of the Kundenauftrag area, which its sentence quotes. Every
// number is quoted without surrounding blanks.
QString prognoseText(const QString& t1, const QString& t2, const QString& kundenauftrag,
                     double wichtungT1, double wichtungT2, const Bereiche& ticked,
                     const std::array<QString, 3>& notenBlock2);

} // namespace edk::candidates
