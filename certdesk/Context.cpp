/*
 * Keeps a desktop opener of its own beside the caller's, so that the hand-over pointer is never
 * null.
 */
#include "certdesk/Context.h"

namespace edk::certdesk
{

Context::Context(edk::RunContext& run, edk::shell::ShellOpener* opener)
    : run_(run), desktop_(std::make_unique<edk::shell::DesktopOpener>())
{
    setzeOeffner(opener);
}

Context::~Context() = default;

void Context::setzeOeffner(edk::shell::ShellOpener* opener)
{
    opener_ = opener ? opener : desktop_.get();
}

} // namespace edk::certdesk
