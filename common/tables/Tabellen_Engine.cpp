#include "common/tables/Tabellen_Engine.h"

namespace tables
{

Engine& defaultEngine(); // Tabellen_Engine_XBase.cpp

namespace
{
Engine* installed = nullptr;
}

Engine& engine()
{
    return installed ? *installed : defaultEngine();
}

void installEngine(Engine* e)
{
    installed = e;
}

} // namespace tables
