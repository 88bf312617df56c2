// The checks the start-up of examdesk runs between reading the settings and showing the main
// window, each as a function of its own so that it can be tested alone: the version check
// against the installer's entry `Setup`, the due date of the update check, the workstation check
// of the candidate table's stamp and the choice of the index format with the erasure of the other
// format's index files (both kept in common/tables, where the administration's path windows use
// them too), the trade-area check and the index rebuild requested by a marker file.
//
// Every function that shows something takes the owner of its boxes; none of them ends the
// program itself: the start-up (App.cpp) decides that from their results.
#pragma once

#include "common/foundation/Startformate.h"
#include "common/tables/DataPathChecks.h"

#include <QDate>
#include <QString>

class QWidget;

namespace edk::startup
{

// The version check is shared with certdesk (common/foundation/Startformate.h).
using edk::GUELTIGEVERSION;
using edk::versionMatches;

// True when the update check at start is due: `lastCheck` plus `intervalDays` is not after
// `today` (a null `lastCheck` is always due).
bool updateCheckDue(const QDate& lastCheck, const QString& intervalDays, const QDate& today);

// The data-path checks are shared with the administration's path windows
// (common/tables/DataPathChecks.h).
using tables::fileStamp;
using tables::INDEXFORMAT;
using tables::PRUEFUSERDATE;

// True when the trade-area setting is a number from 1 to 8; otherwise the box "Fehler".
bool PRUEFBERUF(RunContext& context, QWidget* oOwner, const QString& beruf);

// The marker file "Reindex.dat" (any case) in `programFolder`, or "" when there is none.
QString reindexMarker(const QString& programFolder);

// Paths compared as paths: cleaned, absolute, with one trailing separator (withSlash).
QString samePathForm(const QString& path);

} // namespace edk::startup
