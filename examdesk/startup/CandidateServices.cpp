#include "examdesk/startup/CandidateServices.h"

#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_PSET.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"
#include "examdesk/startup/Composition.h"
#include "platform/ui/ui.h"

namespace edk::startup
{

int CandidateServices::openRepeatDialog(QWidget* owner, const QString& recno,
                                        const QString& examNumber, const QString& reference,
                                        int mode, const QString& repetition)
{
    candidates::WIEDER_WND window(owner);
    if (!window.SETUP(recno, examNumber, reference, mode, repetition))
        return -1;
    return composition_.context().ui().exec(window);
}

// --- for capture ---
void CandidateServices::pickCandidate(QWidget* owner, const QString& period, bool part2)
{
    candidates::SUCH_WND window(owner);
    if (window.SETUP(std::nullopt, 3, period, part2))
        composition_.context().ui().exec(window);
}

void CandidateServices::openExaminerSets(QWidget* owner)
{
    candidates::SET_WND window(owner);
    if (window.SETUP())
        composition_.context().ui().exec(window);
}

void CandidateServices::openNote(QWidget* owner, int recno)
{
    candidates::MEMO_WND window(owner);
    if (window.SETUP(uint32_t(recno)))
        composition_.context().ui().exec(window);
}

} // namespace edk::startup
