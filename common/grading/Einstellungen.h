// The settings and values of the run that the grading functions read, handed in by the caller
// instead of being read from globals, so that every function works on what it is given.
#pragma once

#include <QString>
#include <QStringList>

namespace edk
{

struct GradingSettings {
    // DisplayNull: zero values are shown as "0" (on) or as the empty text (off).
    bool displayNull = false;
    // WichtungT1 / WichtungT2: weights of Teil 1 and Teil 2 in the final result, in percent.
    double wichtungT1 = 30;
    double wichtungT2 = 70;
    // Beruf: the installation's current trade-area code, "1".."8".
    QString beruf = QStringLiteral("1");
    // Names of the trade areas in record order of the trade-area table (code n = entry n - 1).
    QStringList berufNamen;
    // WarnGrDat: the age check of weighting files is on.
    bool warnGrDat = true;
    // The data path in use and the installation's start data (the empty tables and weightings
    // shipped with the program, never a user's data path; empty when there are none), compared
    // by the weighting-file check, which copies a period's weightings from the start data; both
    // end with "/".
    QString datenpfad;
    QString installPath;
};

} // namespace edk
