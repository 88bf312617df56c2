// Binds the program's command table to a main window a test built, as the start-up does. The
// composition behind the table (the test's run context and the areas' services) lives as long
// as the window.
#pragma once

#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/startup/CompositionRoot.h"
#include "support/run_context.h"

#include <QObject>
#include <memory>

namespace testsupport
{

inline edk::startup::Composition& wireProgramCommands(edk::shell::STANDARDSHELLWINDOW& shell)
{
    struct Holder : QObject {
        std::unique_ptr<edk::startup::Composition> composition;
    };
    auto* holder = new Holder;
    holder->setParent(&shell);
    holder->composition = std::make_unique<edk::startup::Composition>(context());
    shell.wireCommands(edk::startup::commandTable(*holder->composition));
    return *holder->composition;
}

} // namespace testsupport
