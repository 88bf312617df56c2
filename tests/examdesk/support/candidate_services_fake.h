// A stand-in for what the candidates area offers the others: records every repeat-examination
// dialog asked for and answers with the test's choice (1, "a record was stored", unless set).
#pragma once

#include "examdesk/candidates/Services.h"

#include <QString>
#include <functional>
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

    // --- for tools ---
    // The candidate pick: runs the test's stand-in for the list (nothing when unset).
    std::function<void(QWidget* owner, int scope, const QString& period, bool part2)> pick;
    void pickCandidate(QWidget* owner, int scope, const QString& period, bool part2) override
    {
        if (pick)
            pick(owner, scope, period, part2);
    }
};

} // namespace edk::candidatestest
