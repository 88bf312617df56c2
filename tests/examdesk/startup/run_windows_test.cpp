// Every window that starts a long run shares the run-window base: its cancel button, Esc and the
// close box stop a working run instead of closing the window under it.
#include "common/foundation/dialogs/RunWindow.h"
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"
#include "examdesk/admin/Window_SICHERN.h"
#include "examdesk/escape_odav/Window_ESC.h"
#include "examdesk/escape_odav/Window_ESCOUT.h"
#include "examdesk/escape_odav/Window_OUT_ODAV.h"
#include "examdesk/imports/Window_IN_CSV.h"
#include "examdesk/imports/Window_IN_ODAV.h"
#include "examdesk/imports/Window_PUNKTEIMP.h"
#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/printing/Window_OUT_CSV.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "examdesk/tools/Window_DBTOOLS.h"
#include "examdesk/tools/Window_PLAUSIB.h"
#include "examdesk/tools/Window_STD_DTA.h"
#include "examdesk/xhandwerk/Window_IN_XHW.h"
#include "examdesk/xhandwerk/Window_OUT_XHW.h"

#include <gtest/gtest.h>
#include <type_traits>

using namespace edk;

// The fold gives true only if RunWindow is a base of each listed class; an empty list would also
// give true. is_base_of_v needs complete classes, so a forward declaration in place of a window's
// header is not enough.
template <class... W>
constexpr bool shareTheRunWindowBase = (std::is_base_of_v<RunWindow, W> && ...);

// The results are fixed at compile time and no window is created, so this checks inheritance, not
// what Esc does. A new window is covered only once its class is added to a list here.
TEST(RunWindows, EveryRunWindowSharesTheBase)
{
    // The inner parentheses keep the commas between template arguments from splitting the macro's
    // argument.
    EXPECT_TRUE((shareTheRunWindowBase<admin::SICH_WND, admin::SICHIMPORT_WND>));
    EXPECT_TRUE((shareTheRunWindowBase<escape::ESC_WND, escape::ESCOUT_WND, escape::OUT_ODAV_WND>));
    EXPECT_TRUE((shareTheRunWindowBase<imports::CSVIN_WND, imports::DBFIN_WND, imports::ODAIN_WND,
                                       imports::PUNKTEIMP_WND>));
    EXPECT_TRUE(
        (shareTheRunWindowBase<printing::DRUCK_WND, printing::ERGEB_WND, printing::PLISTE_WND>));
    // One class without the base makes its whole group false, but EXPECT_TRUE still lets the later
    // groups be checked.
    EXPECT_TRUE((shareTheRunWindowBase<tools::TOOL_WND, tools::PLAUS_WND, tools::STDSUCH_WND,
                                       tools::REPLACE_WND>));
    EXPECT_TRUE((shareTheRunWindowBase<xhw::BUE_IN_WND, xhw::BUE_WND>));
}
