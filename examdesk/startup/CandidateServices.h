// What the candidates area offers the others, as the program provides it.
#pragma once

#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/candidates/Services.h"

namespace edk::startup
{

class Composition;

class CandidateServices final : public candidates::Services
{
  public:
    explicit CandidateServices(Composition& composition) : composition_(composition) {}

    // The repeat-examination dialog is WIEDER_WND, shown modally through the message boxes of
    // the run.
    int openRepeatDialog(QWidget* owner, const QString& recno, const QString& examNumber,
                         const QString& reference, int mode, const QString& repetition) override;

    // --- for escape_odav ---
    void reloadCandidateWindow(QWidget* owner) override;
    void reloadCandidateList(QWidget* list, bool part2) override;

    // --- for capture ---
    void pickCandidate(QWidget* owner, int scope, const QString& period, bool part2) override;
    void openExaminerSets(QWidget* owner) override;
    void openNote(QWidget* owner, int recno) override;

  private:
    Composition& composition_;
};

// What the candidate windows use of the other areas, as this program provides it.
candidates::Neighbours candidateNeighbours(Composition& composition);

} // namespace edk::startup
