// What the task-table window (SLEGRP_WND), the points field (SLEMASKE) and the entry-mode dialog
// (ERFMOD_WND) call back on the capture windows of Teil 1 and Teil 2 and on their tab pages.
//
// A capture window implements AufgabentabelleErfassung, each of its group pages
// AufgabentabelleSeite. The task-table windows find them on their owner with dynamic_cast: an
// owner without the interface receives no call (the main window in menu mode, a test owner).
// Nothing walks up the parent widgets; the page names its capture window itself.
#pragma once

#include "common/grading/Gruppe.h"

#include <QString>
#include <QStringList>

class QTabWidget;

namespace edk::groups
{

// The capture window of Teil 1 or Teil 2.
class AufgabentabelleErfassung
{
  public:
    virtual ~AufgabentabelleErfassung() = default;

    // "GP1" or "GP2".
    virtual QString FENSTER() const = 0;
    // The period caption: "SOMMER" or "WINTER", a blank and the four-digit year ("SOMMER 2024").
    virtual QString ZEITRAUM() const = 0;
    // Seven texts of the candidate shown: name, exam number, examiner 1, examiner 2,
    // examiner 3, the period caption, the training-contract number AVNR.
    virtual QStringList PRUEFUNG() const = 0;
    // The tab control of the group pages; its current page is the page on show.
    virtual QTabWidget* TAB() const = 0;
    // The examiner check: true when it FAILED (an examiner field empty or two equal); the check
    // has then shown its own box. False when three different examiners are given.
    virtual bool PRUEFCBEX() = 0;
    // Shows the current entry mode (the settings' ErfassModus) in the capture window.
    virtual void UPDATEERFMODUS() = 0;
};

// A group page of a capture window: the owner of the task-table window opened from one of its
// points fields, and the owner of those points fields.
class AufgabentabelleSeite
{
  public:
    virtual ~AufgabentabelleSeite() = default;

    // The page's caption: the group title (row 8, column 2 of GRUPPE).
    virtual QString seitenTitel() const = 0;
    // The page's GRUPPENPARAMETER (9 rows of three texts; rows 1-5 the sub-areas
    // {UG entry, designation, weight}).
    virtual Textzeilen GRUPPE() const = 0;
    // Takes the values of a task table for the row of `fieldName` ("SLE1", "SLE4", ...): for k
    // 0..2 the points field "SLE" + (n + k) takes values[k], n being the number in the name;
    // a fourth value, when given, is not used.
    virtual void SLEUPDATE(const QString& fieldName, const QStringList& values) = 0;
    // The capture window the page belongs to; nullptr when it has none.
    virtual AufgabentabelleErfassung* ERFASSUNGSFENSTER() const = 0;
};

} // namespace edk::groups
