// A stand-in for what the candidates area offers the others: records every repeat-examination
// dialog asked for and answers with the test's choice (1, "a record was stored", unless set);
// the other windows it opens run what the test sets, or nothing.
#pragma once

#include "examdesk/candidates/Services.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace edk::candidatestest
{

struct RepeatDialogCall {
    QWidget* owner = nullptr;
    QString recno, examNumber, reference;
    int mode = 0;
    QString repetition;
};

class FakeCandidateServices final : public candidates::Services
{
  public:
    std::function<int(const RepeatDialogCall&)> answer = [](const RepeatDialogCall&) { return 1; };
    std::vector<RepeatDialogCall> calls;

    int openRepeatDialog(QWidget* owner, const QString& recno, const QString& examNumber,
                         const QString& reference, int mode, const QString& repetition) override
    {
        calls.push_back({owner, recno, examNumber, reference, mode, repetition});
        return answer(calls.back());
    }

    // --- for escape_odav and imports ---
    std::vector<QWidget*> reloadedWindows;
    std::vector<std::pair<QWidget*, bool>> reloadedLists;
    void reloadCandidateWindow(QWidget* owner) override { reloadedWindows.push_back(owner); }
    void reloadCandidateList(QWidget* list, bool part2) override
    {
        reloadedLists.emplace_back(list, part2);
    }

    // --- for capture and tools ---
    // What the candidate pick, the examiner-set list and the note window do; empty: nothing.
    std::function<void(QWidget* owner, int scope, const QString& period, bool part2)> pick;
    std::function<void(QWidget* owner)> examinerSets;
    std::function<void(QWidget* owner, int recno)> note;

    void pickCandidate(QWidget* owner, int scope, const QString& period, bool part2) override
    {
        if (pick)
            pick(owner, scope, period, part2);
    }
    void openExaminerSets(QWidget* owner) override
    {
        if (examinerSets)
            examinerSets(owner);
    }
    void openNote(QWidget* owner, int recno) override
    {
        if (note)
            note(owner, recno);
    }
};

} // namespace edk::candidatestest
