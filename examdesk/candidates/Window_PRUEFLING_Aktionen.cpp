// SUCH_WND: the buttons that open the side windows, the export, the service copy and the list
// print, and the menu command that opens the window.
#include "examdesk/candidates/Window_PRUEFLING.h"

#include "common/foundation/Globals.h"
#include "examdesk/candidates/Pruefling_Druck.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRZU.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"
#include "platform/ui/ui.h"
#include "ui_Such_wnd.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>

namespace edk::candidates
{

void SUCH_WND::PSHZUSATZ()
{
    PRZU_WND w(this);
    if (w.SETUP(nRecno_))
        ui::current().exec(w);
}

void SUCH_WND::PSHNOTIZ()
{
    MEMO_WND w(this);
    if (w.SETUP(nRecno_))
        ui::current().exec(w);
}
void SUCH_WND::PSHWIEDER()
{
    WIEDER_WND w(this);
    if (w.SETUP(ui_->TXT102->text()))
        ui::current().exec(w);
}
void SUCH_WND::PSHALLPRUEFLING() {}
void SUCH_WND::PSHAUSLAG() {}
void SUCH_WND::PSHEMAIL() {}
void SUCH_WND::PSHDRUCK()
{
    if (ungespeichertVorDruck(this, lChange_ || lNeuRec_))
        return;
    KandidatenKopf k;
    k.alle = ui_->RB1->isChecked();
    k.nurJahr = ui_->RB2->isChecked();
    k.teil2 = GPTEIL();
    k.winter = ui_->CHK4->isChecked();
    k.wiederholer = ui_->CHK9->isChecked();
    k.jahr = ui_->DTP3->date().year();
    std::vector<uint32_t> recnos;
    for (const ListenZeile& z : aList_)
        recnos.push_back(z.value(kRecno - 1).toUInt());
    kandidatenListeDrucken(this, k, recnos);
}

void SUCH_WND::PSHTOOLS()
{
    if (fremdFenster().werkzeuge)
        fremdFenster().werkzeuge(this);
}

void SUCH_WND::PSHIMPORT()
{
    if (fremdFenster().schnittstellen)
        fremdFenster().schnittstellen(this);
    lModus_ = true;
    PSHLIST();
}

void PRUEFLINGDB(QWidget* shell)
{
    SUCH_WND w(shell);
    if (w.SETUP(true))
        ui::current().exec(w);
}

} // namespace edk::candidates
