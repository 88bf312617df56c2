// A capture window (ERFGP1_WND or ERFGP2_WND) as tests open it offscreen: built over period
// 2024SO and, when its set-up succeeds, shown and active, so that clicks, keys and focus changes
// reach it as a user's do. Null when the set-up refused the period.
#pragma once

#include "examdesk/candidates/Services.h"
#include "examdesk/groups/Services.h"
#include "support/run_context.h"

#include <QApplication>
#include <functional>
#include <memory>

namespace capturetest
{

// `vorDemZeigen` runs on the set-up window before it is shown (a candidate loaded by the model).
template <class Fenster>
std::unique_ptr<Fenster> erfassungsfenster(edk::groups::Services& g, edk::candidates::Services& c,
                                           const std::function<void(Fenster&)>& vorDemZeigen = {})
{
    auto w =
        std::make_unique<Fenster>(testsupport::context(), testsupport::merkwerte(), g, c, nullptr);
    if (!w->SETUP(QStringLiteral("2024SO")))
        return nullptr;
    if (vorDemZeigen)
        vorDemZeigen(*w);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

} // namespace capturetest
