// The run-wide values the table functions work with: the data path, the program folder, the
// installation data path, the default table driver (CDX indexes with FPT memos, or NTX indexes
// with DBT memos), the login switch, the installation's trade area and the current examination
// period. The start-up fills them from the settings; tests point them into temporary folders.
//
// Paths here always end with '/'. Period identifiers that become part of a path are checked with
// isPeriodId(): four digits and "SO" or "WI", nothing else.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace tables {

enum class Driver { DBFCDX, DBFNTX };

struct Context {
    QString dataPath;      // DATENPFAD
    QString programPath;   // PROGRAMMPFAD
    QString installPath;   // the standard installation's data path
    Driver driver = Driver::DBFCDX;
    bool pwStart = false;  // login switched on: ZUGANG belongs to the checked tables
    QString beruf = QStringLiteral("1");   // the setting Beruf, "1" to "8"
    // The current period (six characters, e.g. "2024SO"); empty function = computed from today.
    std::function<QString()> currentPeriod;
};

Context& context();

// Appends '/' when missing; converts backslashes to '/'.
QString withSlash(const QString& path);

QString dataPath();                 // context().dataPath with a trailing '/'
QString indexExtension();           // ".CDX" or ".NTX" after the driver
QString memoExtension();            // ".FPT" or ".DBT" after the driver

// Four digits followed by "SO" or "WI".
bool isPeriodId(const QString& period);
// The period of a date: March..September = summer of the year, October..December = winter of the
// year, January/February = winter of the year before.
QString periodOf(const QDate& date);
QString currentPeriod();            // context().currentPeriod() or periodOf(today)
// The period after `period` (SO -> WI of the same year, WI -> SO of the next year).
QString nextPeriod(const QString& period);

// True when `path` (absolute or relative) names a place inside the data path after resolving
// "." and ".." (symbolic links are not followed).
bool insideDataPath(const QString& path);

} // namespace tables
