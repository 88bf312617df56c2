#include "common/tables/Tabellen_Engine.h"

#include "common/foundation/RunContext.h"

namespace tables
{

// The standard engine, reading the table driver of `context` (Tabellen_Engine_XBase.cpp).
Engine& defaultEngine(const edk::RunContext& context);

} // namespace tables

namespace edk
{

// Defined beside the standard engine: the run context itself knows no table layer.
tables::Engine& RunContext::engine() const
{
    return engine_ ? *engine_ : tables::defaultEngine(*this);
}

} // namespace edk
