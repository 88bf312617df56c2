// A benchmark's data path: a folder DATEN/ in the benchmark's own temporary folder, the settings
// files beside it, and the run context pointed at it with the standard driver, all rights and the
// first trade.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Kontext.h"
#include "platform/registry/registry.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace benchsupport
{

// The data path (with its closing '/') laid down in `home`.
inline QString dataPath(edk::RunContext& context, const QTemporaryDir& home)
{
    const QString dp = home.path() + QStringLiteral("/DATEN/");
    QDir().mkpath(dp);
    registry::setLocations(home.filePath(QStringLiteral("user.ini")),
                           home.filePath(QStringLiteral("machine.ini")));
    tables::setDataPath(context, dp);
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    context.RECHTESTRING = QStringLiteral("J ");
    context.settings().Beruf = QStringLiteral("1");
    return dp;
}

} // namespace benchsupport
