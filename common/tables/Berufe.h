// The trade areas: the eight built-in areas, the filling of an empty trade-area table, the
// run's lists of area names and folder names (RunTables), the short name of the installation's
// area and the list of a period's task tables.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/RunTables.h"
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace tables
{

struct BuiltInBeruf {
    QString folge, beruf, kurz, lang;
};
const std::vector<BuiltInBeruf>& builtInBerufe();

// The name of the trade area whose code leads `beruf` ("3", "3 " -> the third name of the run's
// BERUFSLISTE); "unbekannt" for a code outside the list.
QString berufName(const edk::RunContext& context, const QString& beruf);

// Fills an empty BERUFE with the built-in areas (after the box "Fehler") and rebuilds both lists.
// Without `withJobTitle` (certdesk) only BERUF and KURZ are written, LANG and FOLGE stay empty.
void HOLEBERUFE(edk::RunContext& context, QWidget* owner, bool withJobTitle = true);
// The short name of the setting Beruf ("1".."8"), empty otherwise.
QString TAB_BERUF(edk::RunContext& context);
// The task tables "*.TAB" of `folder` whose names contain <short period><Beruf>GP<teil> and not
// "_LEER", in listing order.
QFileInfoList HOLETABELLEN(edk::RunContext& context, const QString& teil, const QString& period,
                           const QString& folder);

// A short name made safe for use as one folder name: no separators, no "..", no control chars.
QString cleanFolderPart(const QString& text);

} // namespace tables
