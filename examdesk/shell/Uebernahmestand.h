// What a data path and the installation's data path held alike when the user switched to the
// data path: the copy-back at the end ("Datenübernahme") may replace a record of the
// installation's data path only when it still holds what both held then, or what the copy
// brings anyway; anything else was written there since the switch (another workstation).
//
// The stand is a file in the data path (UEBERNAHME.STD, never a table, so the copy-back never
// copies it): one line per record content, "installation path<TAB>TABLE<TAB>hash", for every
// installation data path the data path was switched away from. A hash covers the deleted mark
// and the stored text of every field (memo texts included).
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <map>

namespace edk
{
class RunContext;
}
namespace tables
{
class Db;
}

namespace edk::shell
{

// The hash of the current record of `db` (its deleted mark and every field's stored text).
QByteArray satzInhalt(tables::Db& db);

// The hashes of every record of `db`, deleted ones included.
QSet<QByteArray> satzInhalte(tables::Db& db);

// Notes, for every table that both `datenpfad` and `install` hold, the record contents the two
// hold alike now (added to what was noted before). Nothing happens when the two are one folder.
void uebernahmestandNotieren(edk::RunContext& context, const QString& datenpfad,
                             const QString& install);

// The contents noted for `tabelle` (upper-case base name) of `install` in `datenpfad`.
QSet<QByteArray> uebernahmestand(const QString& datenpfad, const QString& install,
                                 const QString& tabelle);

// After a copy-back: the contents of the tables taken (upper-case base names) are now what both
// hold; they replace what was noted for those tables.
void uebernahmestandErneuern(const QString& datenpfad, const QString& install,
                             const std::map<QString, QSet<QByteArray>>& tabellen);

} // namespace edk::shell
