// The settings store of the programs, shaped like the Windows registry and kept in INI files.
//
// Two hives exist: the current user's hive is the user's settings file, the machine hive is the
// system-wide file an administrator installation writes. A key path such as
// "Software\KARNO\Torvex\INIFolder" names a group inside a hive's file: the product prefix
// ("Software\<organisation>\<application>", which the file itself stands for) is dropped, every
// further backslash opens a sub-group, so that key becomes the group [INIFolder]. Keys outside
// the product prefix ("Environment", "Volatile Environment") keep their whole path as groups.
//
// The files are plain UTF-8 INI files that people can read and edit: "[INIFolder]" section
// lines (nested keys written with backslashes), "Name=Value" lines whose value is the rest of
// the line (';' and ',' are kept), whole-line comments beginning with ';' or '#'.
//
// Every value is a string. Key and value names compare without regard to case, as in the
// registry; a write to a value that exists under another spelling replaces that value.
//
// Promises: a missing key and a missing value are told apart (Status); a failed write is
// reported (the file could not be written or is not writable); nothing here shows a box.
// Not thread-safe: used from the thread of the windows only.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace registry
{

enum class Hive { CurrentUser, LocalMachine };

enum class Status {
    Ok,
    NoKey,       // the key (group) does not exist or the file cannot be read
    NoValue,     // the key exists but holds no value of that name
    WriteFailed, // the file could not be created or written
};

// Points both hives at the given files (tests, and programs that keep their settings elsewhere).
// An empty name restores the default location of that hive.
void setLocations(const QString& userFile, const QString& machineFile);
// Organisation and application that name the default files and the product prefix of key paths;
// "KARNO" and "Torvex" unless changed.
void setProduct(const QString& organisation, const QString& application);
// The file behind a hive. Defaults: ~/.config/<org>/<app>.ini and /etc/xdg/<org>/<app>.ini
// (the platform's user and system configuration folders).
QString fileOf(Hive hive);

// True when the key can be opened for reading (it exists and its file can be read).
bool keyExists(Hive hive, const QString& keyPath);
// Opens the key with full access, creating it when missing; false when the hive's file cannot
// be written. A created key without values is not kept in the file.
bool createKey(Hive hive, const QString& keyPath);

// Reads a string value. `status` (optional) tells a missing key from a missing value.
std::optional<QString> readString(Hive hive, const QString& keyPath, const QString& name,
                                  Status* status = nullptr);
// Writes a string value, creating the key; Status::Ok or Status::WriteFailed.
Status writeString(Hive hive, const QString& keyPath, const QString& name, const QString& value);
// Deletes one value (never the key); Status::NoKey/NoValue when there was nothing to delete.
Status deleteValue(Hive hive, const QString& keyPath, const QString& name);
// Names of the values of a key (empty when the key is missing).
QStringList valueNames(Hive hive, const QString& keyPath);

} // namespace registry
