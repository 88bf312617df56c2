// What the group configuration and task tables area offers the other areas. The program's
// implementation lives with the composition root (examdesk/startup/GroupServices); tests hand in a
// stand-in.
#pragma once

#include "common/grading/Gruppe.h"

#include <QFileInfoList>
#include <QString>

class QTabWidget;
class QWidget;

namespace edk::groups
{

// Call-backs of the task-table window (SLEGRP_WND), the points field (SLEMASKE) and the
// entry-mode dialog (ERFMOD_WND) on the capture windows of Teil 1 and Teil 2 and on their tab
// pages. A capture window implements AufgabentabelleErfassung, each of its group pages
// AufgabentabelleSeite. The task-table windows find them on their owner with dynamic_cast: an
// owner without the interface receives no call (the main window in menu mode, a test owner).
// Nothing walks up the parent widgets; the page names its capture window itself.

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
    // a fourth value, when given, is not used. False when the page refused the values (a value
    // over 100 points; the user has been told).
    virtual bool SLEUPDATE(const QString& fieldName, const QStringList& values) = 0;
    // The capture window the page belongs to; nullptr when it has none.
    virtual AufgabentabelleErfassung* ERFASSUNGSFENSTER() const = 0;
};

class Services
{
  public:
    virtual ~Services() = default;

    // --- for imports ---
    // The key that ends the file names of a candidate's task tables ("_" key ".TAB"), made of
    // the candidate's name and AVNR.
    virtual QString taskTableKey(const QString& name, const QString& avnr) const = 0;

    // --- for candidates ---
    // What a candidate record keys its task tables with: name, AVNR and the periods of Teil 1
    // (JAHR) and Teil 2 (JAHR_G).
    struct CandidateTables {
        QString name, avnr, period1, period2;
    };
    // After a save changed the name, the AVNR or a period: the tables of a changed period are
    // moved first (after a question: move, erase or keep), then renamed to a changed key.
    virtual void candidateSaved(QWidget* owner, const CandidateTables& before,
                                const CandidateTables& after) = 0;
    // After a record was deleted: erases its tables of Teil 1 and Teil 2.
    virtual void candidateDeleted(QWidget* owner, const CandidateTables& candidate) = 0;
    // The candidate's task tables of part `part` in the period's table folder of the current
    // trade area (full paths; the folder's last name is the trade folder name).
    virtual QFileInfoList candidateTables(const QString& part, const QString& period,
                                          const QString& name, const QString& avnr) = 0;

    // --- for capture ---
    // The entry-mode dialog ERFMOD_WND, shown modally.
    virtual void chooseEntryMode(QWidget* owner) = 0;
    // The task-table window SLEGRP_WND for a capture page and the name of the first points field
    // of a row, shown modally; the window hands the chosen values back to the page.
    virtual void openTaskTable(QWidget* page, const QString& fieldName) = 0;

    // --- for admin ---
    // The task-table folder of a short period ("24SO") for the installation's trade area; empty
    // for a short period that is not two digits and SO/WI.
    virtual QString taskTableFolder(const QString& shortPeriod) = 0;
    // When `window` is the group configuration window: sets its trade area to `tradeArea` (when
    // given) and sets it up again. Any other window is left alone.
    virtual void reloadGroupConfiguration(QWidget* window, const QString* tradeArea) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::groups
