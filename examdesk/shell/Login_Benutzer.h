// The user table ZUGANG of the data path: reading, checking and writing its records.
//
// One record per user: BENUTZER (the name in upper case, padded to 15 characters), PW (the
// password entry, never the password itself) and RECHTE (the four "J"/"N" rights, padded to 10
// characters). BENUTZER and RECHTE are enciphered with the program's string cipher keyed with
// the first three characters of the key string; PW holds the entry as it is. Records marked as
// deleted are skipped by every reader.
//
// The password entry binds the record: it is "$bound1" followed by the Argon2id hash string
// (libsodium) of the record's name (the 15 characters), a zero byte, its rights (the 10
// characters), a zero byte and the password. An entry copied into another record, or a name or
// rights edited or copied within the table, no longer verifies, and that login is refused like
// a wrong password. Whoever may replace the file may still write whole records of his own; the
// file server's permissions guard against that.
//
// Promises kept here:
// - a password is only ever hashed or verified; nothing here returns, shows or logs one;
// - an empty password is never stored;
// - a name or rights are only written together with an entry bound to them: changing either
//   needs a new password;
// - record 1, the first administrator, always holds the rights "JNNN" and cannot be deleted;
// - a save or deletion acts only on the record it was given, and only while that record still
//   holds the name the caller loaded (another workstation may have changed the table);
// - entries written before the binding are still accepted when they verify: an Argon2id hash
//   of the password alone, and the value of the older layout (PW of 10 characters holding the
//   password padded to 10 characters and enciphered; the table check widens the field with the
//   values kept; the typed password is enciphered the same way and compared, never the old
//   value deciphered). Neither binds its record, so the login that verifies one rewrites it at
//   once as a bound entry under the record lock; while the table is read-only for the user (or
//   the record is held) the login goes through and the rewrite waits for a later login;
// - the login works on a table the user may only read; a change that needs to write it tells
//   the user so in a box instead of failing at the write.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::shell::zugang
{

inline constexpr int kNameWidth = 15;
inline constexpr int kRightsWidth = 10;
// Longest password the windows take.
inline constexpr int kPasswordMaxLength = 64;

// Data path of the run + "ZUGANG.DBF". The functions below read and write the table of the
// data path of `context`, through its table engine and its message boxes.
QString tableFile(edk::RunContext& context);
bool tableExists(edk::RunContext& context);

// The cipher applied to BENUTZER and RECHTE (key: first three characters of the key string).
QString encipherField(edk::RunContext& context, const QString& plain);
QString decipherField(edk::RunContext& context, const QString& stored);

// The name as stored before enciphering: upper case, padded or cut to 15 characters.
QString storedName(const QString& typed);

// The bound password entry of a record holding `name` (the 15 characters as stored, deciphered)
// and `rights` (the 10 characters): empty on failure or for an empty password (trailing blanks
// of the password removed first).
QString bindPassword(const QString& password, const QString& name, const QString& rights);
// True when `entry` is a bound entry of exactly this password, name and rights.
bool verifyBound(const QString& entry, const QString& password, const QString& name,
                 const QString& rights);
// Argon2id hash string of `password` alone, the unbound form written before the binding.
QString hashPassword(const QString& password);
// The forms a stored PW field can hold.
enum class Entry { Blank, Bound, Unbound, Legacy };
Entry entryForm(const QString& stored);
// True when `stored` is an old value of the older layout and `password` (trailing blanks
// removed, at most ten characters, not empty), padded to ten characters and enciphered, equals
// it.
bool verifyLegacyPassword(edk::RunContext& context, const QString& stored, const QString& password);
// True when `stored` lets somebody log in: a bound or unbound entry, or an old value of a
// password that was not empty.
bool storedPasswordUsable(edk::RunContext& context, const QString& stored);

struct User {
    uint32_t record = 0; // record number in the table
    QString name;        // deciphered, trailing blanks removed
    QString rights;      // deciphered, all ten characters
    bool hasPassword = false;
};

// The visible users in record order; `ok` false when the table could not be read.
std::vector<User> readUsers(edk::RunContext& context, bool* ok = nullptr);
// The user of one record; record 0 when the record is missing or deleted.
User readUser(edk::RunContext& context, uint32_t record);

// What the user table says about the first administrator: Usable when record 1 holds him with a
// password (only then can anybody log in as an administrator); None when there is no table, or
// the table was read and record 1 is missing, deleted or without a password (the first set-up);
// Unreadable when the table exists but could not be read (held by another workstation, which
// packs or reorganises it): that never counts as "none".
enum class Administrator { Usable, None, Unreadable };
Administrator administrator(edk::RunContext& context);

// The box for a user table that another workstation holds.
void tellTableInUse(edk::RunContext& context, QWidget* owner);

// The data paths an administrator has protected: the value "PWPfade" of the settings key in the
// machine's installation values (the system-wide settings file, which users cannot change),
// data paths separated by ";". A protected data path needs its user table with a usable first
// administrator: without it nobody starts, whatever anybody's own settings say.
inline constexpr const char* kProtectedPaths = "PWPfade";
// True when the data path of the run is one of them.
bool protectedDataPath(edk::RunContext& context);
// Takes the user table out of use when the login is switched off, keeping its accounts: it is
// renamed to "ZUGANG_" + the date and time (yyyyMMdd_HHmmss) + ".DBF" beside it. The new file
// name, or "" when there was no table or it could not be renamed.
QString setTableAside(edk::RunContext& context);

// The box of a protected data path whose user table is missing, cannot be read or holds no
// usable first administrator (`admin` says which); names the file and says what to do.
void tellProtectedWithoutTable(edk::RunContext& context, QWidget* owner, Administrator admin);

// Brings an existing table up to date: reorganises a table of the older layout (the table
// check's boxes tell the user), keeping every stored value, and erases the reorganisation's copy
// of the old table; a table this user cannot write is left as it is. True when the table (if
// any) is current afterwards.
bool ensureCurrent(edk::RunContext& context, QWidget* owner);

enum class LoginResult { Ok, NoTable, NoUsers, Refused, Unreadable };
// Looks up the first visible record whose name equals `name` (upper case, trailing blanks
// removed) and verifies the password against its bound entry, or against an entry written before
// the binding (which is then replaced by a bound entry under the record lock, when the table
// can be written). On Ok, `rights` receives the ten characters of the rights followed by the
// record number. Unreadable: the table exists but could not be read (another workstation holds
// it).
LoginResult checkLogin(edk::RunContext& context, const QString& name, const QString& password,
                       QString& rights);

// Rights text of the four check boxes, after the rules: record 1 always "JNNN", no right at all
// gives "NJNN".
QString rightsFor(const bool boxes[4], uint32_t record);

// Writes a user. `record` 0 appends a new record; otherwise the record must still hold
// `loadedName` (deciphered, trailing blanks removed). An empty `password` keeps the stored entry
// of an existing record whose name and rights stay as they are; it is refused for a new record,
// one without a password, and a change of name or rights (the entry is bound to them). Boxes
// and messages go to `owner`. True when written; `written` receives the record number.
bool saveUser(edk::RunContext& context, QWidget* owner, uint32_t record, const QString& loadedName,
              const QString& name, const QString& password, const bool boxes[4],
              uint32_t* written = nullptr);

// Deletes one user (never record 1) after the record has been checked to still hold
// `loadedName`; packs the table. True when deleted.
bool deleteUser(edk::RunContext& context, QWidget* owner, uint32_t record,
                const QString& loadedName);

} // namespace edk::shell::zugang
