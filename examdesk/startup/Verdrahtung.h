// The connections between the feature windows, installed once at start-up: the factory slots
// through which one window opens another window of a different part of the program, and the
// helpers a window borrows from another part. Tests that drive one window alone leave the slots
// empty or install stand-ins.
#pragma once

namespace edk::startup
{

void fensterVerdrahten();

} // namespace edk::startup
