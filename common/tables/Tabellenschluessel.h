// The name key that ends the file name of a candidate's task table, and the reading of such a
// name. Every place that builds a candidate's table name or reads one goes through here.
//
// A candidate's table is "<stem>_<name>@<AVNR>.TAB": the stem as taskTableFileName builds it,
// then the candidate's trimmed name and contract number (AVNR), each cleaned as every file name
// made from data. That cleaning removes '@' from every part of the name (stem, name and AVNR),
// so the last '@' is the key's separator and nothing else; '@' is printable and valid in file
// names on Windows and Linux shares. Tables written before carry the character 127 (DEL) in its
// place, which file dialogs show as a box: they are still found, read, backed up and moved out,
// and a save of such a table writes it under the current name. Tables older still carry no AVNR
// at all ("<stem>_<name>.TAB").
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace tables
{

inline constexpr QChar kTaskTableKeySeparator{u'@'};
// The separator of tables written before.
inline constexpr QChar kOldTaskTableKeySeparator{char16_t(0x7F)};

// The name key: the trimmed name and the trimmed AVNR, each cleaned as every file name from
// data, joined by the separator ("Müller-Lüdenscheidt, Jörg", "12.345" ->
// "MllerLdenscheidtJrg@12345").
QString taskTableKey(const QString& name, const QString& avnr);

// A candidate's task-table file name, read.
struct TaskTableName {
    QString head;              // everything before the key's separator: "<stem>_<name>"
    QString avnr;              // the key's AVNR part
    bool oldSeparator = false; // the name carries the character 127
    // The name in the current form: head + '@' + AVNR + ".TAB".
    QString current() const;
    // The name in the form of tables written before: head + DEL + AVNR + ".TAB".
    QString old() const;
    // The name of the oldest form, without the AVNR part: head + ".TAB".
    QString withoutAvnr() const;
};

// Reads a file name (no folder) "<head><separator><AVNR>.TAB" (".TAB" in any case) with either
// separator (the last one in the name counts); nullopt for any other name (a master, a table of
// the oldest form, any other file).
std::optional<TaskTableName> parseTaskTableName(const QString& fileName);

// `fileName` with its key in the current form (TaskTableName::current); any other name as it is.
QString currentTaskTableName(const QString& fileName);

// Whether `fileName` (no folder) is a table of the candidate whose key `key` is (as
// taskTableKey builds it): it ends in "_" + key + ".TAB", with either separator in the name.
bool isTaskTableOf(const QString& fileName, const QString& key,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The paths the candidate's table `path` (folder and current name) may have on the disk, newest
// form first: `path` itself, the name with DEL, the name without AVNR. Only `path` for a name
// without a key.
QStringList taskTableNameForms(const QString& path);

// The file that holds the candidate's table `path` (folder and current name) under its current
// name or under the name with DEL, the current one first; empty when neither is there. The
// name without AVNR does not count: it may be another candidate's of the same name.
QString keyedTaskTableOnDisk(const QString& path);

// The same candidate's table under the former name (the character 127 in place of '@') beside
// `path` (current name), when that file exists; empty otherwise.
QString formerTaskTable(const QString& path);

// After `path` was written under the current name: the file under the former name
// (formerTaskTable) is removed, but only once the new file's bytes and name are on the disk; when
// they cannot be brought there, or the removal fails, the old file stays and the result is false.
bool retireFormerTaskTable(const QString& path);

} // namespace tables
