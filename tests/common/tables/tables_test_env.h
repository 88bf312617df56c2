// A data path in a temporary folder for the table tests, with the run's values pointed at it:
// the data path, the program folder, the default driver and a pinned "today" (current period
// 2024SO unless a test says otherwise).
#pragma once

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Tabellen_Kontext.h"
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
        savedUser_ = edk::settings().UserPath;
        savedProg_ = edk::run().PROGRAMMPFAD;
        savedDriver_ = edk::run().STANDARDTREIBER;
        savedBeruf_ = edk::settings().Beruf;
        savedLogin_ = edk::settings().PWStart;
        tables::setDataPath(dp);
        edk::run().PROGRAMMPFAD = dir.path() + QStringLiteral("/prog/");
        edk::run().STANDARDTREIBER = QStringLiteral("DBFCDX");
        edk::settings().Beruf = QStringLiteral("1");
        edk::settings().PWStart = false;
    }
    ~DataPathEnv()
    {
        edk::settings().UserPath = savedUser_;
        edk::run().PROGRAMMPFAD = savedProg_;
        edk::run().STANDARDTREIBER = savedDriver_;
        edk::settings().Beruf = savedBeruf_;
        edk::settings().PWStart = savedLogin_;
    }
    QString prog() const { return edk::run().PROGRAMMPFAD; }

    testsupport::TempDir dir;
    QString dp;

  private:
    std::unique_ptr<edk::ScopedJetzt> jetzt_;
    QString savedUser_, savedProg_, savedDriver_, savedBeruf_;
    bool savedLogin_ = false;
};

} // namespace testtables
