// The controls both candidate-import windows share (exam numbers, "Zusatztext", the two periods
// with their season boxes), mirrored to and from ImportVorgaben.
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/imports/Csvimport.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

#include <utility>

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace edk::imports
{

struct Importfelder {
    QCheckBox* chk1;
    QLineEdit* sle1;
    QLineEdit* sle5;
    QLineEdit* sle2;
    QDateEdit* dtp3;
    QCheckBox* chk3;
    QDateEdit* dtp4;
    QCheckBox* chk4;

    // A season box shows "WINTER [S]" while ticked, "SOMMER [W]" while clear.
    void jahreszeitenKoppeln() const;
    void lesen(ImportVorgaben& v) const;
    // `frei` false disables them (the run works).
    void zeigen(const ImportVorgaben& v, bool frei = true) const;
};

// A menu command of the imports: checks the right of `befehl` inside the command (so the
// interface chooser's road is checked too), then opens the window modally with `owner` and
// whatever else its constructor takes.
template <class Fenster, class... Weitere>
void importFenster(RunContext& context, QWidget* owner, int befehl, Weitere&&... weitere)
{
    if (!shell::requireRight(context, owner, befehl))
        return;
    Fenster w(context, owner, std::forward<Weitere>(weitere)...);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::imports
