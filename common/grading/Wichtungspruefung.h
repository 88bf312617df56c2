// The check that a period's weighting can produce results: every group a part uses adds up to
// exactly 100 % (for group 1 of Teil 2 together with the Fachgespräch weight). The group
// window may store a weighting that fails it (work in progress, with a warning), but capture,
// lists, exports and the certificate run refuse a period whose weighting fails it, so that no
// result is ever computed from such a weighting.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Tabellenzugang.h"

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace edk
{

// The first group of a weighting record that does not add up to 100 %.
struct Wichtungsmangel {
    QString teil;   // "1" or "2"
    QString kz;     // trade-area code, blanks removed
    QString beruf;  // trade-area name of the record
    int gruppe = 0; // 1..5
    QString titel;  // the group's title
    QString summe;  // the sum as number text
    // Why a record of the table could not be read (satzNichtLesbarText): the check could not be
    // made, which is no pass. Empty for a group that does not add up.
    QString unlesbar;
};

// Which records of the weighting table the check covers.
struct Wichtungsumfang {
    bool teil1 = true;
    bool teil2 = true;
    QString beruf; // trade-area code; null: every trade area of the table
    // Only the part a run computes, every trade area.
    static Wichtungsumfang teil(bool teil2) { return {!teil2, teil2, QString()}; }
};

// The first faulty group of the period's weighting within `umfang`, in record order. A group
// without any sub-area weight (not configured) is no fault, nor is a missing table: the
// readers of the definition report those themselves.
std::optional<Wichtungsmangel> wichtungsmangel(Tabellenzugang& db, const QString& period,
                                               const Wichtungsumfang& umfang);

// The message that names the faulty group, or the record that could not be read.
QString wichtungsmangelText(const QString& period, const Wichtungsmangel& m);

// One group of a missing-weighting message: "Gruppe 3 (Sicherheit)", or "Gruppe 3" without a
// title.
QString gruppenBezeichnung(int gruppe, const QString& titel);

// Where the weighting of `period` is set, and the date from which a saved weighting counts for
// it: the candidates of a period take only a weighting saved on or after its reference date.
QString woEinzutragen(bool teil2, const QString& period);

// The one box "Fehlende Wichtung" of a window or run that found the period's definition of a
// part without weights: `fehlend` names what is missing (the groups without a group weight and,
// in Teil 2, the "Fachgespräch"), `folge` what the window or run does without them; the box says
// where the weighting is set.
void fehlendeWichtungMelden(edk::RunContext& context, QWidget* owner, const QString& period,
                            bool teil2, const QString& beruf, const QStringList& fehlend,
                            const QString& folge);

// The box "Fehlerhafte Wichtung" for a Fachgespräch weight `fg` (as stored) outside the allowed
// range: Teil 2 is neither captured nor listed with it.
void fachgespraechAusserhalbMelden(edk::RunContext& context, QWidget* owner, const QString& period,
                                   const QString& fg);

// True when the period's weighting within `umfang` can produce results; otherwise shows the
// error box that names the group (owner `owner`) and returns false.
bool PRUEFWICHTUNG(edk::RunContext& context, QWidget* owner, Tabellenzugang& db,
                   const QString& period, const Wichtungsumfang& umfang = {});

} // namespace edk
