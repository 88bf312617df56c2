// A benchmark closes the tables it wrote through closeOrStop: a close that could not write what
// waited for it leaves figures that measure nothing, so the run stops with the reason.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <cstdio>
#include <cstdlib>

namespace benchclose
{

inline void closeOrStop(tables::Db& db)
{
    if (!db.close()) {
        std::fprintf(stderr, "closing %s failed: %s\n", qPrintable(db.path()),
                     qPrintable(db.lastError()));
        std::exit(1);
    }
}

} // namespace benchclose
