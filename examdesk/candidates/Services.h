// What the candidates area offers to the other areas: the interface through which an import
// hands a repeat candidate to the repeat-examination dialog. The program's implementation lives
// with the composition root; tests hand in a stand-in. A window or run that takes a null pointer
// skips the dialog and reports the candidate as not handled.
#pragma once

#include <QString>

class QWidget;

namespace edk::candidates
{

class Services
{
  public:
    virtual ~Services() = default;

    // The repeat-examination dialog (WIEDER_WND) set up for one candidate and shown modally:
    // recno the candidate's record number in PRUEFUNG, examNumber and reference as far as the
    // caller knows them, mode 1 part 1, 2 part 2, repetition the repeat count from the import
    // ("" or "0" none). Returns -1 when the set-up refused, else the dialog's result
    // (1: a repeat record was stored).
    virtual int openRepeatDialog(QWidget* owner, const QString& recno, const QString& examNumber,
                                 const QString& reference, int mode, const QString& repetition) = 0;

    // --- for escape_odav and imports ---
    // Sets the candidate window `owner` up again as it opens (its SETUP without arguments), after
    // an import started from the interface chooser took candidates over. Any other window is left.
    virtual void reloadCandidateWindow(QWidget* owner) = 0;
    // Reloads the candidate search list `list` with the candidates of part 2 (`part2`) or part 1,
    // after an import (ESCAPE, CSV) wrote them. Any other window is left.
    virtual void reloadCandidateList(QWidget* list, bool part2) = 0;

    // --- for capture and tools ---
    // The candidate list SUCH_WND in pick mode, owned by `owner` and shown modally: scope 1 all
    // periods, 3 one period; period "2024SO"; part2 the part-2 view. A picked row is handed to
    // the owner's call-backs (SUCHRECNO of a capture window, UPDATE1 of the contract-number
    // change).
    virtual void pickCandidate(QWidget* owner, int scope, const QString& period, bool part2) = 0;
    // The examiner-set list SET_WND, shown modally; a choice calls back the owner's UPDATESET.
    virtual void openExaminerSets(QWidget* owner) = 0;
    // The note window MEMO_WND for the candidate of record `recno`, shown modally.
    virtual void openNote(QWidget* owner, int recno) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::candidates
