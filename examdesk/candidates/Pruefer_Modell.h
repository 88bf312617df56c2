// The examiner table PRUEFER as the examiner window and the set list keep it: the list rows,
// the set-list rules (whole keys between "|", the join of a new key, the removal of a key),
// the set checks of a save, and the save and deletion under the rights and the record lock.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace tables
{
class Db;
}

namespace edk::candidates
{

// One row of the examiner list: trimmed name, group code as stored, short form, trimmed set
// list, record number (0 = the placeholder "kein Eintrag").
struct PrueferZeile {
    QString name, gruppe, art, set;
    uint32_t recno = 0;
};

// Caption and short form of a group code; any code other than "1".."3" gives "Fehler" / "F*".
QString gruppenName(const QString& code);
QString gruppenKurz(const QString& code);

// The keys of a set list: its non-empty elements between "|".
QStringList setKeys(const QString& list);
// True when `key` is one whole element of the list.
bool setEnthaelt(const QString& list, const QString& key);
// The list followed by "|" (when not empty) and the key, the first "||" reduced to "|".
QString setVerbinden(const QString& list, const QString& key);
// The list without every element equal to `key`.
QString setEntfernen(const QString& list, const QString& key);

// Opens PRUEFER shared and calls `f` for every examiner not marked as deleted, in the order of
// INPRNAME. False when the table cannot be opened or read through that order (a box names the
// index file then).
bool prueferDurchlaufen(RunContext& context, const std::function<void(tables::Db&)>& f);
// Reads PRUEFER in the order of INPRNAME (the placeholder row when none). An empty table has
// its index rebuilt first, with the table closed.
std::vector<PrueferZeile> prueferListe(RunContext& context, QWidget* owner);

// The set checks of a save: a key of the examiner's set list or the new key that an examiner
// of the same group (other than the one in edit) already holds, or a new key that the shown
// list holds. Returns the message (caption "Fehler") or an empty text; `leeren` is set when the
// key field is to be emptied.
QString setPruefung(const std::vector<PrueferZeile>& rows, uint32_t recno, const QString& gruppe,
                    const QString& shownList, const QString& key, bool* leeren = nullptr);

struct PrueferFormular {
    QString name, gruppe, key;
    QString shownName; // the name shown when the row was loaded (identity under the lock)
};

// PSHSAVE of the examiner window: checks, then writes under the record lock. The set list is
// read again under the lock and the key added to it. True when the record was written.
bool speicherePruefer(RunContext& context, QWidget* owner, bool neu, uint32_t recno,
                      const PrueferFormular& f);
// PSHDEL: the examiner `recno` shown as `name`; true when deleted.
bool loeschePruefer(RunContext& context, QWidget* owner, uint32_t recno, const QString& name);
// Deletion of a set (or of one member: `member` not empty) from every examiner's list.
bool loescheSet(RunContext& context, QWidget* owner, const QString& key, const QString& member);

} // namespace edk::candidates
