// Period folders of the data path: one folder per examination period ("2024SO"), marked by
// "Liesmich.Txt", holding the period's weighting table "<YYSS>_WICHTUNG.DBF", "Dokumente/Leer.doc",
// and under "PDF" and "Tabellen" one folder per trade area with its marker (and, under
// "Tabellen", the empty task tables "*_LEER.TAB").
//
// Every period that becomes part of a path must be four digits followed by "SO" or "WI"; every
// other text is refused. Folder copies are done here with std::filesystem, no outside command.
#pragma once

#include "common/foundation/RunContext.h"
#include <QDate>
#include <QString>

class QWidget;

namespace tables
{

// Tests the next four periods after the current one; when one is missing, creates the missing
// ones among the next six (after the box "Fehler"). Returns true.
bool PRUEFZEITSTRUC(edk::RunContext& context, QWidget* owner);
// Creates the period folder `target` from the period folder `source` of the data path. When
// `source` is not a complete period (no marker), the nearest earlier present period serves,
// and when there is none the folder is built from nothing (createPeriodFolder).
void PFADGENZEITRAUM(edk::RunContext& context, QWidget* owner, const QString& source,
                     const QString& target);
// Creates one folder (its parent must exist); false and the error box when that fails, also
// when it exists already.
bool PFADGEN1(edk::RunContext& context, QWidget* owner, const QString& path);
// Copies the period folders that the installation data path has and the user data path lacks.
// False when a copy failed; the box then names the folders that could not be copied and that
// the program ends after the rescue that follows.
bool ZEITORDNERCOPY(edk::RunContext& context, QWidget* owner, const QString& userPath,
                    const QString& installPath);
// Copies one period folder from the installation data path into the data path when its
// weighting table is not older than minDate; reports the outcome.
void ZEITRAUMCOPY(edk::RunContext& context, QWidget* owner, const QString& setupPath,
                  const QString& file, const QString& period, const QDate& minDate);

// A complete period folder built without a source: marker, empty weighting table, empty
// document, and the PDF and task-table folders of every trade area with their markers. Used for
// the first period of a new data path. False when a part could not be made.
bool createPeriodFolder(edk::RunContext& context, QWidget* owner, const QString& period);
// True when the period folder exists with its marker.
bool periodPresent(edk::RunContext& context, const QString& period);

// The date of last update in a DBF header (bytes 1..3), null when unreadable.
QDate dbfHeaderDate(const QString& file);

} // namespace tables
