// A capture window (ERFGP1_WND or ERFGP2_WND) as tests open it offscreen: built over period
// 2024SO and, when its set-up succeeds, shown and active, so that clicks, keys and focus changes
// reach it as a user's do. Null when the set-up refused the period. And either window as one case
// of a table of cases that runs over both.
#pragma once

#include "examdesk/candidates/Services.h"
#include "examdesk/groups/Services.h"
#include "support/run_context.h"

#include <QApplication>
#include <QWidget>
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

// One capture window in a table of cases that runs over both: its name, how it opens, and the
// record it has loaded. A test adds what else it does in the window by deriving from it.
struct FensterFall {
    const char* name;
    std::function<std::unique_ptr<QWidget>(edk::groups::Services&, edk::candidates::Services&)>
        open;
    std::function<int(QWidget&)> satz; // the record loaded
};

// The case of the window `Fenster` as erfassungsfenster opens it.
template <class Fenster>
FensterFall fensterFall(const char* name, const std::function<void(Fenster&)>& vorDemZeigen = {})
{
    return {name,
            [vorDemZeigen](edk::groups::Services& g,
                           edk::candidates::Services& c) -> std::unique_ptr<QWidget> {
                return erfassungsfenster<Fenster>(g, c, vorDemZeigen);
            },
            [](QWidget& w) { return dynamic_cast<Fenster&>(w).SATZNUMMER(); }};
}

} // namespace capturetest
