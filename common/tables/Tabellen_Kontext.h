// The run-wide values the table functions work with, read from the run context: the data path
// (setting UserPath), the program folder, the installation data path, the default table driver (CDX
// indexes with FPT memos, or NTX indexes with DBT memos), the login switch, the installation's
// trade area and the current examination period.
//
// Paths here always end with '/'. Period identifiers that become part of a path are checked with
// isPeriodId(): four digits and "SO" or "WI", nothing else.
#pragma once

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/RunContext.h"

#include <QDate>
#include <QString>

namespace tables
{

enum class Driver { DBFCDX, DBFNTX };

QString dataPath(const edk::RunContext& context); // DATENPFAD with a trailing '/'
void setDataPath(edk::RunContext& context, const QString& path);
QString programPath(const edk::RunContext& context); // PROGRAMMPFAD
QString installPath(const edk::RunContext& context); // the setting InstallPath
Driver driver(const edk::RunContext& context);       // from the run-wide default driver
bool loginOn(const edk::RunContext& context);        // the setting PWStart
QString beruf(const edk::RunContext& context);       // the setting Beruf
void setBeruf(edk::RunContext& context, const QString& code);

// Folder paths end with a separator by the foundation's one rule.
using edk::withSlash;

QString indexExtension(const edk::RunContext& context); // ".CDX" or ".NTX" after the driver
QString memoExtension(const edk::RunContext& context);  // ".FPT" or ".DBT" after the driver

// Four digits followed by "SO" or "WI".
bool isPeriodId(const QString& period);
QString currentPeriod(); // the first six characters of ZEITRAUM
// The period after `period` (SO -> WI of the same year, WI -> SO of the next year).
QString nextPeriod(const QString& period);

// True when `path` (absolute or relative to the data path) names a place inside the data path
// (not the data path itself), after resolving "." and ".." and symbolic links, as edk::imPfad
// does.
bool insideDataPath(const edk::RunContext& context, const QString& path);

// A file for an index that serves one run only: a unique name in the temp folder (tempFolder(),
// else the user's temp folder) with the driver's extension. Nobody else has it open, so it may
// be built while other workstations share the table; an index file they may have open is
// rebuilt only under an exclusive open.
QString workingIndexFile(const edk::RunContext& context, const QString& order);

} // namespace tables
