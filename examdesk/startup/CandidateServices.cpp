#include "examdesk/startup/CandidateServices.h"

#include "examdesk/candidates/Window_PRUEFLING.h"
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

// --- for tools ---
void CandidateServices::pickCandidate(QWidget* owner, int scope, const QString& period, bool part2)
{
    candidates::SUCH_WND window(owner);
    if (window.SETUP(std::nullopt, scope, period, part2))
        composition_.context().ui().exec(window);
}

} // namespace edk::startup
