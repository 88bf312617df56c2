// The trade areas' folders and the rules of their upkeep: the short-name check, the creation and
// move of an area's folders in every period folder ("Tabellen" and "PDF"), their removal, and
// the test whether an area may be removed at all.
//
// Every folder is resolved inside its "Tabellen" or "PDF" folder (pfadInnerhalb); nothing changes
// the process's current folder. Moving is done by renames, so a file is never erased from the old
// folder unless it arrived in the new one.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::admin
{

// The most trade areas a candidate record can name (its field BERUF holds one character).
inline constexpr int kMaxBerufe = 9;

// Empty when `kurz` may name folders: not empty, unchanged by the folder cleaning, no "." or
// ".." alone, and not the short name of another area (`andere`, compared without case).
// Otherwise the German reason.
QString kurzFehler(const QString& kurz, const QStringList& andere);

// Creates the folders <folge>_<neuKurz> and, with `altKurz`, moves the contents of
// <folge>_<altKurz> into them. Boxes "DirRename-Hinweis" / "DirRename-Problem". True without
// problems.
bool DIRRENAMESTRUC(RunContext& context, QWidget* owner, const QString& pfad,
                    const QString& altKurz, const QString& neuKurz, const QString& folge);
// Erases the files of the folders <folge>_<kurz> and removes them. Boxes "DirRemove-Hinweis" /
// "DirRemove-Problem". True without problems.
bool DIRREMOVESTRUC(RunContext& context, QWidget* owner, const QString& pfad, const QString& kurz,
                    const QString& folge);

// Empty when area `code` may be removed; otherwise the German reason: candidates, weighting
// records of any period that hold a weighting (tables::holdsWeighting; the empty records a save
// seeds for every area use nothing) or templates use this code or a later one (removing the
// record would shift the later codes under them), or the installation's area is a later one. A
// table that is there but cannot be read blocks the removal too, naming the table and the reason.
QString loeschSperre(const QString& datenpfad, int code, const QString& installationsBeruf);

} // namespace edk::admin
