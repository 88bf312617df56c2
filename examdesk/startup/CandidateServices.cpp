/*
 * Opens candidate windows on behalf of other areas and refreshes candidate lists that are already
 * open. Each opener builds its window on the stack, lets SETUP load it, and runs it modally
 * through the context's ui() if SETUP agreed, so the window is gone when the call returns. The
 * reload calls open nothing: they work on the widget they are given.
 */
#include "examdesk/startup/CandidateServices.h"

#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_PSET.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"
#include "examdesk/startup/AreaForwarders.h"
#include "examdesk/startup/Composition.h"
#include "platform/ui/ui.h"

namespace edk::startup
{

int CandidateServices::openRepeatDialog(QWidget* owner, const QString& recno,
                                        const QString& examNumber, const QString& reference,
                                        int mode, const QString& repetition)
{
    candidates::WIEDER_WND window(composition_.context(), owner);
    // A refused SETUP gives -1 without showing the dialog; otherwise the caller gets the result of
    // exec.
    if (!window.SETUP(recno, examNumber, reference, mode, repetition))
        return -1;
    return composition_.context().ui().exec(window);
}

// --- for escape_odav ---

void CandidateServices::reloadCandidateWindow(QWidget* owner)
{
    // The cast gives null for a null owner or a widget that is no PrueflingsListe, and the call
    // then does nothing.
    if (auto* liste = dynamic_cast<candidates::PrueflingsListe*>(owner))
        liste->SETUP();
}

void CandidateServices::reloadCandidateList(QWidget* list, bool part2)
{
    if (auto* liste = dynamic_cast<candidates::PrueflingsListe*>(list))
        liste->SETUP(true, 1, QString(), part2);
}

candidates::Neighbours candidateNeighbours(Composition& composition)
{
    candidates::Neighbours n;
    n.groups = &composition.groups();
    // One forwarder object serves both pointers, as InterfaceChooser here and as ToolWindows in
    // the next line.
    n.escape = &composition.forwarders();
    n.tools = &composition.forwarders();
    return n;
}

// --- for capture and tools ---
void CandidateServices::pickCandidate(QWidget* owner, int scope, const QString& period, bool part2)
{
    candidates::SUCH_WND window(composition_.context(), candidateNeighbours(composition_), owner);
    if (window.SETUP(std::nullopt, scope, period, part2))
        composition_.context().ui().exec(window);
}

void CandidateServices::openExaminerSets(QWidget* owner)
{
    candidates::SET_WND window(composition_.context(), owner);
    if (window.SETUP())
        composition_.context().ui().exec(window);
}

void CandidateServices::openNote(QWidget* owner, int recno)
{
    candidates::MEMO_WND window(composition_.context(), owner);
    if (window.SETUP(uint32_t(recno)))
        composition_.context().ui().exec(window);
}

} // namespace edk::startup
