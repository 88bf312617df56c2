// Until every caller hands its main window to the run context: the table runs' main-window
// services under their earlier names. The services themselves are RunContext::mainWindow()
// (common/foundation/MainWindowServices.h); dienste() are the replaceable functions the
// start-up still fills (common/foundation/MainWindowHooks.h).
#pragma once

#include "common/foundation/MainWindowHooks.h"

namespace tables
{

using Fortschritt = edk::Progress;
using Dienste = edk::TableHooks;

// The functions of the running context's main window (edk::run()).
Dienste& dienste();

// The running context's progress window and report window.
std::unique_ptr<Fortschritt> makeProgress(QWidget* owner, const QString& caption);
void showReport(QWidget* owner, const QString& text);

} // namespace tables
