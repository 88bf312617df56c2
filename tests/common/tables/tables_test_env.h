// A data path in a temporary folder for the table tests, with the test's run context pointed at
// it: the data path, the program folder, the default driver and a pinned "today" (current period
// 2024SO unless a test says otherwise). The context is the test's own, so nothing is put back.
#pragma once

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Tabellen_Kontext.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <memory>

namespace testtables
{

class DataPathEnv
{
  public:
    explicit DataPathEnv(const QString& folderName = QStringLiteral("DATEN"),
                         const QDate& today = QDate(2024, 5, 2))
        : jetzt_(std::make_unique<edk::ScopedJetzt>(QDateTime(today, QTime(10, 0))))
    {
        dp = dir.path() + QLatin1Char('/') + folderName + QLatin1Char('/');
        QDir().mkpath(dp);
        QDir().mkpath(dir.path() + QStringLiteral("/prog"));
        edk::RunContext& context = testsupport::context();
        tables::setDataPath(context, dp);
        context.PROGRAMMPFAD = dir.path() + QStringLiteral("/prog/");
        context.STANDARDTREIBER = QStringLiteral("DBFCDX");
        context.settings().Beruf = QStringLiteral("1");
        context.settings().PWStart = false;
    }
    QString prog() const { return testsupport::context().PROGRAMMPFAD; }

    testsupport::TempDir dir;
    QString dp;

  private:
    std::unique_ptr<edk::ScopedJetzt> jetzt_;
};

} // namespace testtables
