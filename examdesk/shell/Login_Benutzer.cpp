#include "examdesk/shell/Login_Benutzer.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/system/cipher.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace edk::shell::zugang
{

namespace
{

const QString kBenutzer = QStringLiteral("BENUTZER");
const QString kPw = QStringLiteral("PW");
const QString kRechte = QStringLiteral("RECHTE");
const QString kCaption = QStringLiteral("Zugangs-Verwaltung");
// Width of the password field in the older layout, which held the enciphered password.
constexpr int kOldPasswordWidth = 10;

QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The password as the bytes that are hashed: trailing blanks removed, UTF-8.
QByteArray passwordBytes(const QString& password)
{
    return rtrim(password).toUtf8();
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

std::unique_ptr<tables::Db> openTable(edk::RunContext& context, tables::Share share, bool readOnly)
{
    std::unique_ptr<tables::Db> db = context.engine().open(tableFile(context), share, readOnly);
    if (!db || !db->isOpen())
        return nullptr;
    return db;
}

void refuseChanged(edk::RunContext& context, QWidget* owner)
{
    context.ui().information(
        owner, kCaption,
        QStringLiteral("Der Benutzer wurde inzwischen an einem anderen Arbeitsplatz "
                       "geändert oder gelöscht.\r\nDie Liste wird neu geladen."));
}

// Tells why the table could not be opened for writing: it can be read, so this user may only
// read it (the file server's permissions leave the user table to the administrators), or it
// cannot, so another workstation holds it.
void tellWriteRefused(edk::RunContext& context, QWidget* owner)
{
    if (!openTable(context, tables::Share::Shared, true)) {
        tellTableInUse(context, owner);
        return;
    }
    context.ui().information(
        owner, kCaption,
        QStringLiteral("Die Zugangsdatenbank kann an diesem Arbeitsplatz nur gelesen werden.\r\n"
                       "Benutzer anlegen, ändern und löschen kann nur, wer die Datei ZUGANG.DBF "
                       "schreiben darf."));
}

// True when the table stands on a visible record that still holds `loadedName`.
bool holdsName(edk::RunContext& context, tables::Db& db, uint32_t record, const QString& loadedName)
{
    if (record == 0 || record > db.recordCount() || !db.goTo(record) || db.deleted())
        return false;
    return rtrim(decipherField(context, db.str(kBenutzer))) == loadedName;
}

} // namespace

QString tableFile(edk::RunContext& context)
{
    return edk::withSlash(context.settings().UserPath) + QStringLiteral("ZUGANG.DBF");
}

bool tableExists(edk::RunContext& context)
{
    return QFileInfo::exists(tableFile(context));
}

QString encipherField(edk::RunContext& context, const QString& plain)
{
    return cipher::cipherText(plain, SCHLUESSELTEXT(context).left(3));
}

QString decipherField(edk::RunContext& context, const QString& stored)
{
    return cipher::cipherText(stored, SCHLUESSELTEXT(context).left(3));
}

QString storedName(const QString& typed)
{
    return typed.toUpper().leftJustified(kNameWidth, QLatin1Char(' '), true);
}

namespace
{

const QLatin1String kArgon("$argon2id$");
// Marks a bound entry; the digit leaves room for another binding later.
const QLatin1String kBoundMark("$bound1");

// Argon2id hash string of `bytes` (wiped afterwards); empty on failure.
QString argonHash(QByteArray& bytes)
{
    char out[crypto_pwhash_STRBYTES];
    const int rc =
        crypto_pwhash_str(out, bytes.constData(), size_t(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    wipe(bytes);
    return rc == 0 ? QString::fromLatin1(out) : QString();
}

// True when `hash` (an Argon2id hash string) verifies `bytes` (wiped afterwards).
bool argonVerify(const QString& hash, QByteArray& bytes)
{
    const QByteArray h = hash.toLatin1();
    const bool ok =
        crypto_pwhash_str_verify(h.constData(), bytes.constData(), size_t(bytes.size())) == 0;
    wipe(bytes);
    return ok;
}

bool argonString(const QString& s)
{
    return s.startsWith(kArgon) && s.size() < int(crypto_pwhash_STRBYTES);
}

// What a bound entry hashes: name and rights have fixed widths and a zero byte ends each, so no
// name, rights and password can be mistaken for another three. Empty for an empty password.
QByteArray boundBytes(const QString& password, const QString& name, const QString& rights)
{
    QByteArray pw = passwordBytes(password);
    if (pw.isEmpty())
        return {};
    QByteArray bytes = name.leftJustified(kNameWidth, QLatin1Char(' '), true).toUtf8();
    bytes += '\0';
    bytes += rights.leftJustified(kRightsWidth, QLatin1Char(' '), true).toUtf8();
    bytes += '\0';
    bytes += pw;
    wipe(pw);
    return bytes;
}

} // namespace

QString bindPassword(const QString& password, const QString& name, const QString& rights)
{
    if (!sodiumReady())
        return {};
    QByteArray bytes = boundBytes(password, name, rights);
    if (bytes.isEmpty())
        return {};
    const QString hash = argonHash(bytes);
    return hash.isEmpty() ? QString() : kBoundMark + hash;
}

bool verifyBound(const QString& entry, const QString& password, const QString& name,
                 const QString& rights)
{
    if (!sodiumReady() || entryForm(entry) != Entry::Bound)
        return false;
    QByteArray bytes = boundBytes(password, name, rights);
    if (bytes.isEmpty())
        return false;
    return argonVerify(entry.trimmed().mid(kBoundMark.size()), bytes);
}

QString hashPassword(const QString& password)
{
    if (!sodiumReady())
        return {};
    QByteArray bytes = passwordBytes(password);
    if (bytes.isEmpty())
        return {};
    return argonHash(bytes);
}

Entry entryForm(const QString& stored)
{
    const QString s = stored.trimmed();
    if (s.isEmpty())
        return Entry::Blank;
    if (s.startsWith(kBoundMark) && argonString(s.mid(kBoundMark.size())))
        return Entry::Bound;
    if (argonString(s))
        return Entry::Unbound;
    return Entry::Legacy;
}

std::vector<User> readUsers(edk::RunContext& context, bool* ok)
{
    std::vector<User> users;
    if (ok)
        *ok = false;
    std::unique_ptr<tables::Db> db = openTable(context, tables::Share::Shared, true);
    if (!db)
        return users;
    const uint32_t n = db->recordCount();
    for (uint32_t i = 1; i <= n; ++i) {
        if (!db->goTo(i) || db->deleted())
            continue;
        User u;
        u.record = i;
        u.name = rtrim(decipherField(context, db->str(kBenutzer)));
        u.rights = decipherField(context, db->str(kRechte))
                       .leftJustified(kRightsWidth, QLatin1Char(' '), true);
        u.hasPassword = storedPasswordUsable(context, db->str(kPw));
        users.push_back(u);
    }
    db->closeUnchanged();
    if (ok)
        *ok = true;
    return users;
}

User readUser(edk::RunContext& context, uint32_t record)
{
    for (const User& u : readUsers(context))
        if (u.record == record)
            return u;
    return {};
}

Administrator administrator(edk::RunContext& context)
{
    if (!tableExists(context))
        return Administrator::None;
    bool ok = false;
    const std::vector<User> users = readUsers(context, &ok);
    if (!ok)
        return Administrator::Unreadable;
    return !users.empty() && users.front().record == 1 && users.front().hasPassword
               ? Administrator::Usable
               : Administrator::None;
}

void tellTableInUse(edk::RunContext& context, QWidget* owner)
{
    context.ui().information(
        owner, kCaption,
        QStringLiteral("Die Zugangsdatenbank wird gerade an einem anderen Arbeitsplatz "
                       "benutzt.\r\nBitte versuchen Sie es später noch einmal."));
}

bool protectedDataPath(edk::RunContext& context)
{
    const QString paths = GETREG_EINZELWERT(context, nullptr, QStringLiteral("HKLM"), QString(),
                                            QString::fromLatin1(kProtectedPaths), false);
    const QString dataPath = context.settings().UserPath.trimmed();
    if (dataPath.isEmpty())
        return false;
    for (const QString& p : paths.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty() && edk::samePath(p.trimmed(), dataPath))
            return true;
    return false;
}

QString setTableAside(edk::RunContext& context)
{
    const QString table = tableFile(context);
    if (!QFileInfo::exists(table))
        return {};
    const QString stem = QFileInfo(table).absolutePath() + QStringLiteral("/ZUGANG_") +
                         jetzt().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Never over an older copy (two switches within one second).
    for (int n = 0; n < 100; ++n) {
        const QString copy =
            stem + (n ? QStringLiteral("_%1").arg(n) : QString()) + QStringLiteral(".DBF");
        if (!QFileInfo::exists(copy))
            return QFile::rename(table, copy) ? QFileInfo(copy).fileName() : QString();
    }
    return {};
}

void tellProtectedWithoutTable(edk::RunContext& context, QWidget* owner, Administrator admin)
{
    const QString state =
        admin == Administrator::Unreadable ? QStringLiteral("kann nicht gelesen werden")
        : tableExists(context) ? QStringLiteral("enthält keinen Administrator mit Passwort")
                               : QStringLiteral("fehlt");
    context.ui().information(
        owner, QStringLiteral("Zugang"),
        QStringLiteral("Der Datenpfad ") + context.settings().UserPath +
            QStringLiteral(" ist laut den Installationswerten dieses Rechners durch die "
                           "Anmeldung geschützt.") +
            kCrLf + QStringLiteral("Die Benutzer-Tabelle ") + tableFile(context) +
            QLatin1Char(' ') + state + QLatin1Char('.') + kCrLf + kCrLf +
            QStringLiteral("Ohne sie kann das Programm auf diesem Datenpfad nicht benutzt werden "
                           "und wird jetzt beendet. Bitten Sie Ihren Systemverwalter, die Datei "
                           "aus einer Datensicherung zurückzuholen."));
}

bool ensureCurrent(edk::RunContext& context, QWidget* owner)
{
    if (!tableExists(context))
        return true;
    tables::Structure present;
    if (!tables::readStructure(context, tableFile(context), present, false))
        return false;
    if (present == tables::DBSTRUC_ZUGANG())
        return true;
    // A user who may only read the table leaves it as it is: the login reads the older layout
    // too, and an administrator's next start widens it.
    if (!openTable(context, tables::Share::Shared, false))
        return false;
    // The table check reorganises the table into the current layout; the values move over field
    // by field, so an old password value stays as it was stored until its user next logs in.
    if (!tables::DAT_PRUEF(context, owner, {QStringLiteral("ZUGANG")}, false))
        return false;
    if (!tables::readStructure(context, tableFile(context), present, false) ||
        present != tables::DBSTRUC_ZUGANG())
        return false;
    // The reorganisation's copy of the old table would keep the old password values after the
    // logins have replaced them with hashes; the widened table holds every value it held.
    QFile::remove(tableFile(context) + QStringLiteral(".BAK"));
    return true;
}

namespace
{

// What the search of the login found for a name: the record and its three fields as stored
// (blanks kept), the name and rights also deciphered.
struct Found {
    uint32_t record = 0;
    QString stored; // PW
    QString storedName;
    QString storedRights;
    QString name;   // the 15 characters
    QString rights; // the 10 characters
};

enum class Search { Found, NotFound, NoUsers, Unreadable };

// The first visible record holding `wanted`.
Search findUser(edk::RunContext& context, const QString& wanted, Found& found)
{
    std::unique_ptr<tables::Db> db = openTable(context, tables::Share::Shared, true);
    if (!db)
        return Search::Unreadable;
    bool any = false;
    const uint32_t n = db->recordCount();
    for (uint32_t i = 1; i <= n; ++i) {
        if (!db->goTo(i) || db->deleted())
            continue;
        any = true;
        const QString storedName = db->str(kBenutzer);
        const QString name = decipherField(context, storedName);
        if (rtrim(name) != wanted)
            continue;
        // Only the first record with the name counts.
        found.record = i;
        found.stored = db->str(kPw);
        found.storedName = storedName;
        found.storedRights = db->str(kRechte);
        found.name = name;
        found.rights = decipherField(context, found.storedRights)
                           .leftJustified(kRightsWidth, QLatin1Char(' '), true);
        db->closeUnchanged();
        return Search::Found;
    }
    db->closeUnchanged();
    return any ? Search::NotFound : Search::NoUsers;
}

enum class Replace { Done, Skipped, Changed };

// Replaces the entry of the record `found` by the bound entry `bound` under the record lock.
// Changed when the record no longer holds what was found (nothing written); Skipped when the
// table cannot be written by this user, or the lock could not be had at once, or the field is
// too narrow (the next login tries again).
Replace rebind(edk::RunContext& context, const Found& found, const QString& bound)
{
    std::unique_ptr<tables::Db> db = openTable(context, tables::Share::Shared, false);
    if (!db)
        return Replace::Skipped;
    const uint32_t record = found.record;
    if (record > db->recordCount() || !db->goTo(record) || !db->lockRecord()) {
        db->closeUnchanged();
        return Replace::Skipped;
    }
    // Re-read under the lock: another workstation may have changed or deleted the record.
    if (!db->goTo(record) || db->deleted() || db->str(kPw) != found.stored ||
        db->str(kBenutzer) != found.storedName || db->str(kRechte) != found.storedRights) {
        (void)db->unlockAll(); // this lock wrote nothing: nothing waits for it
        db->closeUnchanged();
        return Replace::Changed;
    }
    bool ok = db->putStr(kPw, bound) && db->flush();
    // The unlock may be where the entry reaches the disk: its failure fails the write.
    ok = db->unlockAll() && ok;
    db->closeUnchanged(); // the write was checked at its unlock
    return ok ? Replace::Done : Replace::Skipped;
}

LoginResult checkLoginOnce(edk::RunContext& context, const QString& name, const QString& password,
                           QString& rights, bool mayRetry)
{
    Found found;
    const Search search = findUser(context, rtrim(name).toUpper(), found);
    if (search == Search::NoUsers)
        return LoginResult::NoUsers;
    if (search == Search::Unreadable)
        return LoginResult::Unreadable;
    if (search != Search::Found)
        return LoginResult::Refused;
    const QString ok = found.rights + QString::number(found.record);
    switch (entryForm(found.stored)) {
    case Entry::Blank:
        return LoginResult::Refused;
    case Entry::Bound:
        // A record whose name or rights do not belong to its entry is refused like a wrong
        // password: it was edited or copied within the table.
        if (!verifyBound(found.stored, password, found.name, found.rights))
            return LoginResult::Refused;
        rights = ok;
        return LoginResult::Ok;
    case Entry::Unbound: {
        if (!sodiumReady())
            return LoginResult::Refused;
        QByteArray bytes = passwordBytes(password);
        if (bytes.isEmpty() || !argonVerify(found.stored.trimmed(), bytes))
            return LoginResult::Refused;
        break;
    }
    case Entry::Legacy:
        if (!verifyLegacyPassword(context, found.stored, password))
            return LoginResult::Refused;
        break;
    }
    // An entry written before the binding is replaced by a bound one at this login. The slow
    // hash is made before the table is opened for writing, so no lock waits for it.
    const QString bound = bindPassword(password, found.name, found.rights);
    if (!bound.isEmpty() && rebind(context, found, bound) == Replace::Changed) {
        // The record changed since it was read (a new password was set, or another workstation
        // logged the same user in first): check again against what it holds now.
        return mayRetry ? checkLoginOnce(context, name, password, rights, false)
                        : LoginResult::Refused;
    }
    rights = ok;
    return LoginResult::Ok;
}

} // namespace

bool verifyLegacyPassword(edk::RunContext& context, const QString& stored, const QString& password)
{
    if (!sodiumReady() || entryForm(stored) != Entry::Legacy)
        return false;
    const QString typed = rtrim(password);
    // An empty password never logs in (so neither does an old empty password, ten blanks
    // enciphered: the cipher maps different texts to different texts); the old field held at
    // most ten characters.
    if (typed.isEmpty() || typed.size() > kOldPasswordWidth)
        return false;
    // The old program stored the password padded with blanks to ten characters and enciphered;
    // the typed password is enciphered the same way and the two texts compared whole, in a time
    // that does not depend on where they differ.
    QString candidate =
        encipherField(context, typed.leftJustified(kOldPasswordWidth, QLatin1Char(' ')));
    // The widened field holds the old value in its first ten characters, blanks after them.
    const QString old = stored.left(kOldPasswordWidth);
    const bool same = old.size() == candidate.size() &&
                      stored.mid(kOldPasswordWidth).trimmed().isEmpty() &&
                      sodium_memcmp(old.constData(), candidate.constData(),
                                    size_t(candidate.size()) * sizeof(QChar)) == 0;
    candidate.fill(QLatin1Char(' '));
    return same;
}

bool storedPasswordUsable(edk::RunContext& context, const QString& stored)
{
    switch (entryForm(stored)) {
    case Entry::Blank:
        return false;
    case Entry::Bound:
    case Entry::Unbound:
        return true;
    case Entry::Legacy:
        break;
    }
    return stored.left(kOldPasswordWidth) !=
           encipherField(context, QString(kOldPasswordWidth, QLatin1Char(' ')));
}

LoginResult checkLogin(edk::RunContext& context, const QString& name, const QString& password,
                       QString& rights)
{
    if (!tableExists(context))
        return LoginResult::NoTable;
    return checkLoginOnce(context, name, password, rights, true);
}

QString rightsFor(const bool boxes[4], uint32_t record)
{
    if (record == 1)
        return QStringLiteral("JNNN");
    QString r;
    for (int i = 0; i < 4; ++i)
        r += boxes[i] ? QLatin1Char('J') : QLatin1Char('N');
    if (!r.contains(QLatin1Char('J')))
        r = QStringLiteral("NJNN");
    return r;
}

bool saveUser(edk::RunContext& context, QWidget* owner, uint32_t record, const QString& loadedName,
              const QString& name, const QString& password, const bool boxes[4], uint32_t* written)
{
    if (name.trimmed().isEmpty()) {
        context.ui().information(owner, kCaption,
                                 QStringLiteral("Bitte geben Sie einen Benutzernamen ein !"));
        return false;
    }
    if (!tableExists(context)) {
        context.ui().error(owner, QString(), QStringLiteral("Zugangsdatenbank nicht vohanden !"));
        return false;
    }
    const bool newPassword = !rtrim(password).isEmpty();
    if (!newPassword && (record == 0 || !readUser(context, record).hasPassword)) {
        context.ui().information(owner, kCaption,
                                 QStringLiteral("Ein leeres Passwort ist nicht zulässig !"));
        return false;
    }
    const QString newName = storedName(name);
    const auto rightsOf = [boxes](uint32_t target) {
        return rightsFor(boxes, target).leftJustified(kRightsWidth, QLatin1Char(' '), true);
    };
    const auto bind = [&](uint32_t target) {
        const QString entry = bindPassword(password, newName, rightsOf(target));
        if (entry.isEmpty())
            context.ui().error(owner, kCaption,
                               QStringLiteral("Das Passwort konnte nicht verschlüsselt werden !"));
        return entry;
    };
    // The entry is bound to the name and the rights, which depend on the record (record 1 is the
    // administrator): a new user gets the next record, the first one of an empty table. The slow
    // hash is made before the table is opened, so no lock waits for it.
    uint32_t expected = record;
    if (record == 0) {
        bool read = false;
        expected = readUsers(context, &read).empty() && read ? 1 : 2;
    }
    QString entry;
    if (newPassword) {
        entry = bind(expected);
        if (entry.isEmpty())
            return false;
    }

    std::unique_ptr<tables::Db> db = openTable(context, tables::Share::Shared, false);
    if (!db) {
        tellWriteRefused(context, owner);
        return false;
    }
    uint32_t target = record;
    if (record == 0) {
        if (!tables::ADD_REC(context, owner, db.get())) {
            db->closeUnchanged();
            return false;
        }
        target = db->recno();
    } else if (!holdsName(context, *db, record, loadedName)) {
        db->closeUnchanged();
        refuseChanged(context, owner);
        return false;
    }
    if (!tables::LOCK(context, owner, db.get(), QStringLiteral("R"))) {
        db->closeUnchanged();
        return false;
    }
    // Re-read under the lock: the record may have changed between the check and the lock.
    if (record != 0 && !holdsName(context, *db, record, loadedName)) {
        (void)db->unlockAll(); // this lock wrote nothing: nothing waits for it
        db->closeUnchanged();
        refuseChanged(context, owner);
        return false;
    }
    const QString rights = rightsOf(target);
    if (newPassword && rights != rightsOf(expected)) {
        // The new record is not the one expected (another workstation appended first): its
        // rights differ from the ones bound.
        entry = bind(target);
        if (entry.isEmpty()) {
            (void)db->unlockAll(); // this lock wrote nothing: nothing waits for it
            db->closeUnchanged();
            return false;
        }
    }
    if (!newPassword && (decipherField(context, db->str(kBenutzer)) != newName ||
                         decipherField(context, db->str(kRechte))
                                 .leftJustified(kRightsWidth, QLatin1Char(' '), true) != rights)) {
        // The stored entry is bound to the stored name and rights.
        (void)db->unlockAll(); // this lock wrote nothing: nothing waits for it
        db->closeUnchanged();
        context.ui().information(
            owner, kCaption,
            QStringLiteral("Name und Rechte eines Benutzers sind an sein Passwort gebunden.\r\n"
                           "Bitte geben Sie für diese Änderung ein neues Passwort ein !"));
        return false;
    }
    bool ok = db->putStr(kBenutzer, encipherField(context, newName));
    if (newPassword)
        ok = db->putStr(kPw, entry) && ok;
    ok = db->putStr(kRechte, encipherField(context, rights)) && ok;
    ok = db->flush() && ok;
    QString why = db->lastError();
    // The unlock may be where the entry reaches the disk: its failure fails the save.
    if (!db->unlockAll() && ok) {
        ok = false;
        why = db->lastError();
    }
    db->closeUnchanged(); // the write was checked at its unlock
    if (!ok) {
        context.ui().error(owner, kCaption,
                           QStringLiteral("Der Benutzer konnte nicht gespeichert werden !") +
                               (why.isEmpty() ? QString() : QStringLiteral("\r\n") + why));
        return false;
    }
    if (written)
        *written = target;
    return true;
}

bool deleteUser(edk::RunContext& context, QWidget* owner, uint32_t record,
                const QString& loadedName)
{
    if (record <= 1) {
        context.ui().information(
            owner, kCaption,
            QStringLiteral("Der erste Administrator kann nicht gelöscht werden !"));
        return false;
    }
    std::unique_ptr<tables::Db> db = openTable(context, tables::Share::Exclusive, false);
    if (!db) {
        tellWriteRefused(context, owner);
        return false;
    }
    if (!holdsName(context, *db, record, loadedName)) {
        db->closeUnchanged();
        refuseChanged(context, owner);
        return false;
    }
    if (!db->deleteRecord() || !db->flush()) {
        db->closeUnchanged();
        context.ui().error(owner, kCaption,
                           QStringLiteral("Der Benutzer konnte nicht gelöscht werden !"));
        return false;
    }
    // Marked as deleted the user is gone for every reader; the pack only reclaims the space.
    // The exclusive open's writes reach the disk at its close.
    if (!db->pack())
        context.ui().error(owner, QString(), QStringLiteral("Datei konnte nicht gepackt werden !"));
    if (!db->close()) {
        context.ui().error(owner, kCaption,
                           QStringLiteral("Der Benutzer konnte nicht gelöscht werden !\r\n") +
                               db->lastError());
        return false;
    }
    return true;
}

} // namespace edk::shell::zugang
