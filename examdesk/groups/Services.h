// What the group configuration and task tables area offers the other areas. The program's
// implementation lives with the composition root (examdesk/startup/GroupServices); tests hand in a
// stand-in.
#pragma once

#include <QFileInfoList>
#include <QString>

class QWidget;

namespace edk::groups
{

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
