// Start checks of both programs: the single-instance check (no second program of the family on
// this user's desktop), the low-resources warning, finding the main window from any window, and
// the name of the operating system.
//
// The list of "top-level windows" is the registry of main windows of platform/system/instance:
// a program that passes PRUEFTASK is registered there with the caption text it was checked with
// until it ends, and the check and the registration happen in one step, so that of two programs
// started at the same moment only one passes. The main window may refine its registered caption
// with SETHAUPTFENSTERTITEL once its start-up has finished.
#pragma once

#include "common/foundation/RunContext.h"
#include <QString>
#include <vector>

class QWidget;

namespace edk
{

// The main window's caption part of the print program.
inline const QString CERTDESK_SUCHTEXT = QStringLiteral("Vizozazu-Varav IV21 * Version");
// The main window's caption part of the main program.
inline const QString EXAMDESK_SUCHTEXT = QStringLiteral("Zivavevedezariz OZ21 Udev 1+2 * Version");

struct FensterEintrag {
    qint64 handle = 0;
    QString caption;
};

// True (after a tone and a box per matching window) when a main window whose caption contains
// `captionText` or the other program's caption is open (the print program's for examdesk,
// examdesk's when the print program checks with CERTDESK_SUCHTEXT). False: this program is now
// registered under `captionText`. `resourceThreshold` goes to RESSOURCENINFO.
bool PRUEFTASK(edk::RunContext& context, QWidget* oOwner, const QString& captionText,
               int resourceThreshold = 40);
// The free system resources in percent; below `threshold` % (40 in examdesk, 50 in certdesk)
// asks whether to keep warning in this run.
int RESSOURCENINFO(edk::RunContext& context, QWidget* oOwner, int threshold = 40);

std::vector<FensterEintrag> GETALLTOPWINDOWSCAPTIONS();
std::vector<qint64> GETALLTOPLEVELWINDOWS();
// Enumeration step: false for the null handle (ends the enumeration), else appends it.
bool ADDWINDOWTOARRAY(qint64 handle, std::vector<qint64>& list);
// The caption of a registered window, trimmed, at most 1023 characters; "" when unknown.
QString GETWINDOWCAPTION(qint64 handle);

// Changes the caption under which this program is registered (after PRUEFTASK passed).
void SETHAUPTFENSTERTITEL(const QString& caption);
// Ends this program's registration (the program is closing, or hands over to the other program
// of the family, whose own check must then pass).
void HAUPTFENSTERABMELDEN();
// Registers this program again under `caption` after a hand-over that failed; true when the
// registration exists afterwards.
bool HAUPTFENSTERANMELDEN(const QString& caption);

// The name of the operating system; with `lShow` it is shown in a box as well.
QString OSVERSION(edk::RunContext& context, bool lShow = false);
// The same for a given description of the system.
QString OSVERSION(edk::RunContext& context, bool lShow, const QString& description);

} // namespace edk
