// Registration of the print kit's preview window classes for the run of a program: the start-up
// registers them before the main window's message loop and unregisters them at the end.
#pragma once

namespace edk
{

// True when the kit answered 0.
bool VORSCHAU_ANMELDEN();
bool VORSCHAU_ABMELDEN();

} // namespace edk
