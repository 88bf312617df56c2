// The user table: the string cipher of names and rights, password hashes read back by an
// independent DBF reader, the login check's matching rules, the rules every save and deletion
// keeps, and the upgrade of a table of the older layout.
#include "login_fixture.h"
#include "support/run_context.h"

#include "common/tables/Tabellen_Struktur.h"
#include "platform/system/cipher.h"

#include <QFileInfo>
#include <sodium.h>

using namespace edk::shell;
using logintest::LoginTest;

namespace
{
bool ansiPrintable(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF);
}
} // namespace

TEST(LoginCipher, SameCallTurnsTheTextBackAndKeepsLengthAndCodePage)
{
    const QString keys[] = {QStringLiteral("abc"), QStringLiteral("XyZ"), QStringLiteral("Kq7")};
    const QString texts[] = {QStringLiteral("LEITR          "),
                             QStringLiteral("JNNN      "),
                             QStringLiteral("MÜLLER ÄÖÜß    "),
                             QStringLiteral("               "),
                             QStringLiteral("~ ÿ!"),
                             QString()};
    for (const QString& key : keys) {
        for (const QString& t : texts) {
            SCOPED_TRACE((key + QLatin1Char('|') + t).toStdString());
            const QString enc = edk::cipher::cipherText(t, key);
            EXPECT_EQ(enc.size(), t.size());
            EXPECT_EQ(edk::cipher::cipherText(enc, key), t);
            for (QChar c : enc)
                EXPECT_TRUE(ansiPrintable(c)) << int(c.unicode());
            if (t.trimmed().size() > 3) {
                EXPECT_NE(enc, t);
            }
        }
    }
    // Another key gives another text, and a run of equal characters does not stay a run.
    const QString pad = QStringLiteral("          ");
    EXPECT_NE(edk::cipher::cipherText(pad, QStringLiteral("abc")),
              edk::cipher::cipherText(pad, QStringLiteral("abd")));
    const QString run = edk::cipher::cipherText(pad, QStringLiteral("abc"));
    EXPECT_GT(QSet<QChar>(run.begin(), run.end()).size(), 3);
}

TEST_F(LoginTest, StoredRecordsHoldArgonHashesAndEncipheredNamesAsAnotherReaderSeesThem)
{
    makeUsers({{"leitr", "Geheim1", "NNNN"}, {"Meier", "äpfel ", "NJNN"}, {"kurz", "#1!", "NNNN"}});
    const QJsonObject t = readWithDbfread();
    EXPECT_EQ(t[QStringLiteral("fields")].toObject()[QStringLiteral("PW")].toInt(), 128);
    const QJsonArray recs = t[QStringLiteral("records")].toArray();
    ASSERT_EQ(recs.size(), 3);
    struct Expect {
        const char* name;
        const char* password;
        const char* rights;
    };
    const Expect expect[] = {
        {"LEITR", "Geheim1", "JNNN"}, {"MEIER", "äpfel", "NJNN"}, {"KURZ", "#1!", "NJNN"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expect[i].name);
        const QJsonObject r = recs[i].toObject();
        const QString name = r[QStringLiteral("BENUTZER")].toString();
        const QString rights = r[QStringLiteral("RECHTE")].toString();
        const QByteArray pw = r[QStringLiteral("PW")].toString().trimmed().toLatin1();
        // Names and rights are not readable as stored, and turn back with the cipher.
        EXPECT_FALSE(name.contains(QLatin1String(expect[i].name)));
        EXPECT_EQ(zugang::decipherField(testsupport::context(), name),
                  QString::fromUtf8(expect[i].name).leftJustified(15));
        EXPECT_EQ(zugang::decipherField(testsupport::context(), rights),
                  QString::fromLatin1(expect[i].rights).leftJustified(10));
        // The password field is a bound Argon2id string that libsodium accepts for the password
        // (trailing blanks of the typed password do not count) with this record's name and
        // rights, and for nothing else.
        const QByteArray right = QString::fromUtf8(expect[i].password).toUtf8();
        const QString entry = r[QStringLiteral("PW")].toString();
        EXPECT_TRUE(logintest::boundVerifies(entry, expect[i].name, expect[i].rights, right))
            << pw.constData();
        EXPECT_FALSE(
            logintest::boundVerifies(entry, expect[i].name, expect[i].rights, right + "!"));
        EXPECT_FALSE(logintest::boundVerifies(entry, "OTHER", expect[i].rights, right));
        EXPECT_FALSE(logintest::boundVerifies(entry, expect[i].name, "NNNJ", right));
        EXPECT_FALSE(
            r[QStringLiteral("PW")].toString().contains(QString::fromUtf8(expect[i].password)));
    }
}

TEST_F(LoginTest, LoginCheckMatchesNamesAndPasswordsByTheRules)
{
    makeUsers({{"admin", "Secret", "JNNN"},
               {"meier", "eins", "NJNN"},
               {"MEIER", "zwei", "NNJN"},
               {"schulz", " lead", "NNNJ"},
               {"abcdefghijklmno", "lang", "NJNN"}});
    struct Case {
        const char* name;
        const char* password;
        const char* rights; // nullptr: refused
    };
    const Case cases[] = {
        {"admin", "Secret", "JNNN      1"},
        {"ADMIN  ", "Secret  ", "JNNN      1"}, // trailing blanks do not count
        {" admin", "Secret", nullptr},          // leading blanks do
        {"admin", "secret", nullptr},           // the password keeps its case
        {"admin", "", nullptr},
        {"meier", "eins", "NJNN      2"},
        {"meier", "zwei", nullptr}, // only the first record of a name counts
        {"schulz", " lead", "NNNJ      4"},
        {"schulz", "lead", nullptr},
        {"abcdefghijklmno", "lang", "NJNN      5"},
        {"abcdefghijklmnop", "lang", nullptr}, // longer than the stored name
        {"nobody", "Secret", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password);
        QString rights = QStringLiteral("unchanged");
        const zugang::LoginResult r =
            zugang::checkLogin(testsupport::context(), QString::fromUtf8(c.name),
                               QString::fromUtf8(c.password), rights);
        if (c.rights) {
            EXPECT_EQ(r, zugang::LoginResult::Ok);
            EXPECT_EQ(rights, QString::fromLatin1(c.rights));
        } else {
            EXPECT_EQ(r, zugang::LoginResult::Refused);
            EXPECT_EQ(rights, QStringLiteral("unchanged"));
        }
    }
}

TEST_F(LoginTest, SavesAndDeletionsKeepTheFirstAdministratorAndActOnlyOnTheLoadedRecord)
{
    makeUsers({{"chef", "a1", "NJNN"}, {"two", "b2", "NNNN"}, {"three", "c3", "NNJN"}});
    // Record 1 is an administrator whatever was asked; no right at all gives capture and lists.
    EXPECT_EQ(zugang::readUser(testsupport::context(), 1).rights.left(4), QStringLiteral("JNNN"));
    EXPECT_EQ(zugang::readUser(testsupport::context(), 2).rights.left(4), QStringLiteral("NJNN"));
    const bool none[4] = {false, false, false, false};
    EXPECT_TRUE(zugang::saveUser(testsupport::context(), nullptr, 1, QStringLiteral("CHEF"),
                                 QStringLiteral("chef"), QString(), none));
    EXPECT_EQ(zugang::readUser(testsupport::context(), 1).rights.left(4), QStringLiteral("JNNN"));
    // An empty password keeps the stored hash of an existing user ...
    QString rights;
    EXPECT_EQ(zugang::checkLogin(testsupport::context(), QStringLiteral("chef"),
                                 QStringLiteral("a1"), rights),
              zugang::LoginResult::Ok);
    // ... and is refused for a new user.
    const size_t before = zugang::readUsers(testsupport::context()).size();
    EXPECT_FALSE(zugang::saveUser(testsupport::context(), nullptr, 0, {}, QStringLiteral("neu"),
                                  QStringLiteral("   "), none));
    EXPECT_TRUE(ui->shown(QStringLiteral("Zugangs-Verwaltung"), QStringLiteral("leeres Passwort")));
    EXPECT_EQ(zugang::readUsers(testsupport::context()).size(), before);

    // The first administrator cannot be deleted.
    EXPECT_FALSE(zugang::deleteUser(testsupport::context(), nullptr, 1, QStringLiteral("CHEF")));
    EXPECT_EQ(zugang::readUser(testsupport::context(), 1).name, QStringLiteral("CHEF"));
    // A record that no longer holds the loaded name is neither saved nor deleted.
    EXPECT_FALSE(zugang::deleteUser(testsupport::context(), nullptr, 2, QStringLiteral("THREE")));
    EXPECT_FALSE(zugang::saveUser(testsupport::context(), nullptr, 2, QStringLiteral("THREE"),
                                  QStringLiteral("x"), QStringLiteral("p"), none));
    EXPECT_EQ(zugang::readUser(testsupport::context(), 2).name, QStringLiteral("TWO"));
    // Deleting the second of three: the third moves up to record 2.
    EXPECT_TRUE(zugang::deleteUser(testsupport::context(), nullptr, 2, QStringLiteral("TWO")));
    const auto users = zugang::readUsers(testsupport::context());
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1].name, QStringLiteral("THREE"));
    EXPECT_EQ(users[1].record, 2u);
    EXPECT_EQ(zugang::checkLogin(testsupport::context(), QStringLiteral("three"),
                                 QStringLiteral("c3"), rights),
              zugang::LoginResult::Ok);
    EXPECT_EQ(rights, QStringLiteral("NNJN      2"));
}

namespace
{
// The PW text of every record as dbfread reads it, blanks kept.
QStringList storedPasswords(const QJsonObject& table)
{
    QStringList out;
    for (const QJsonValue& r : table[QStringLiteral("records")].toArray())
        out << r.toObject()[QStringLiteral("PW")].toString();
    return out;
}
} // namespace

TEST_F(LoginTest, OldTableIsWidenedKeepingOldPasswordsUntilTheFirstLoginReplacesThemWithHashes)
{
    // The older layout: the password padded to 10 characters and enciphered like the other
    // fields.
    tables::Structure old = tables::DBSTRUC_ZUGANG();
    for (auto& f : old)
        if (f.name == QLatin1String("PW"))
            f.length = 10;
    ASSERT_TRUE(testsupport::context().engine().create(tableFile(), old, true));
    struct OldRow {
        const char* name;
        const char* password;
        const char* rights;
    };
    const OldRow rows[] = {{"LEITR", "Alt-Pw1", "JNNN"},
                           {"OHNE", "", "NJNN"},
                           {"MEIER", "m 2", "NNJN"},
                           {"VOLL", "zehnZeich!", "NNNJ"},
                           {"GRUEN", "Grün§ß", "NJNN"}};
    QStringList oldValues;
    {
        auto db = testsupport::context().engine().open(tableFile(), tables::Share::Exclusive);
        ASSERT_TRUE(db);
        for (const auto& row : rows) {
            oldValues << zugang::encipherField(testsupport::context(),
                                               QString::fromUtf8(row.password).leftJustified(10));
            ASSERT_TRUE(db->appendBlank());
            EXPECT_TRUE(
                db->putStr(QStringLiteral("BENUTZER"),
                           zugang::encipherField(testsupport::context(),
                                                 QString::fromUtf8(row.name).leftJustified(15))));
            EXPECT_TRUE(db->putStr(QStringLiteral("PW"), oldValues.last()));
            EXPECT_TRUE(
                db->putStr(QStringLiteral("RECHTE"),
                           zugang::encipherField(testsupport::context(),
                                                 QString::fromUtf8(row.rights).leftJustified(10))));
        }
        EXPECT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
    }
    EXPECT_FALSE(
        tables::PRUEFDB_STRUC(testsupport::context(), nullptr, dataPath, QStringLiteral("ZUGANG")));

    ui->replies.push_back(ui::Reply::Yes); // the widening asks first
    ASSERT_TRUE(zugang::ensureCurrent(testsupport::context(), nullptr));
    EXPECT_TRUE(
        tables::PRUEFDB_STRUC(testsupport::context(), nullptr, dataPath, QStringLiteral("ZUGANG")));
    // The reorganisation's copy would keep the old values after the logins replaced them.
    EXPECT_FALSE(QFileInfo::exists(tableFile() + QStringLiteral(".BAK")));

    // The widened field holds each old value as it was, blanks after it.
    const QJsonObject widened = readWithDbfread();
    EXPECT_EQ(widened[QStringLiteral("fields")].toObject()[QStringLiteral("PW")].toInt(), 128);
    QStringList expected;
    for (const QString& v : oldValues)
        expected << v.leftJustified(128);
    ASSERT_EQ(storedPasswords(widened), expected);
    const bool usable[] = {true, false, true, true, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(zugang::readUser(testsupport::context(), uint32_t(i + 1)).hasPassword, usable[i])
            << rows[i].name;
    ASSERT_TRUE(zugang::ensureCurrent(testsupport::context(), nullptr));
    EXPECT_EQ(storedPasswords(readWithDbfread()), expected);

    // Wrong passwords neither log in nor touch the table.
    const char* refused[][2] = {
        {"leitr", "alt-pw1"}, {"leitr", "Alt-Pw"},     {"leitr", "Alt-Pw1x"}, {"leitr", ""},
        {"ohne", ""},         {"ohne", "   "},         {"ohne", "x"},         {"meier", "m"},
        {"meier", "m  2"},    {"voll", "zehnZeich!X"}, {"voll", "zehnZeich"}, {"gruen", "Grun§ß"},
        {"leitr", "m 2"}};
    QString rights;
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c[0]) + "|" + c[1]);
        rights = QStringLiteral("unchanged");
        EXPECT_EQ(zugang::checkLogin(testsupport::context(), QString::fromUtf8(c[0]),
                                     QString::fromUtf8(c[1]), rights),
                  zugang::LoginResult::Refused);
        EXPECT_EQ(rights, QStringLiteral("unchanged"));
    }
    ASSERT_EQ(storedPasswords(readWithDbfread()), expected);

    // While another workstation holds the record, the login goes through and the old value
    // waits for the next one.
    {
        auto other =
            testsupport::context().engine().open(tableFile(), tables::Share::Shared, false);
        ASSERT_TRUE(other && other->goTo(1) && other->lockRecord());
        ui->boxes.clear();
        EXPECT_EQ(zugang::checkLogin(testsupport::context(), QStringLiteral("leitr"),
                                     QStringLiteral("Alt-Pw1"), rights),
                  zugang::LoginResult::Ok);
        EXPECT_EQ(rights, QStringLiteral("JNNN      1"));
        EXPECT_TRUE(ui->boxes.empty());
        EXPECT_TRUE(other->unlockAll());
        EXPECT_TRUE(other->close());
    }
    ASSERT_EQ(storedPasswords(readWithDbfread()), expected);

    // A right password logs in and its record then holds a hash of it; the others stay.
    struct Right {
        const char* name;
        const char* typed;
        const char* hashed; // the password as the hash holds it: trailing blanks removed
        int record;
        const char* rights;
    };
    const Right right[] = {{"leitr", "Alt-Pw1", "Alt-Pw1", 1, "JNNN      1"},
                           {"Meier", "m 2  ", "m 2", 3, "NNJN      3"},
                           {"VOLL", "zehnZeich!", "zehnZeich!", 4, "NNNJ      4"},
                           {"gruen", "Grün§ß", "Grün§ß", 5, "NJNN      5"}};
    for (const Right& c : right) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zugang::checkLogin(testsupport::context(), QString::fromUtf8(c.name),
                                     QString::fromUtf8(c.typed), rights),
                  zugang::LoginResult::Ok);
        EXPECT_EQ(rights, QString::fromLatin1(c.rights));
        const QStringList now = storedPasswords(readWithDbfread());
        ASSERT_EQ(now.size(), 5);
        // Bound to the record's name and rights as they were stored.
        EXPECT_TRUE(logintest::boundVerifies(now[c.record - 1], rows[c.record - 1].name,
                                             rows[c.record - 1].rights, QByteArray(c.hashed)))
            << now[c.record - 1].toStdString();
        expected[c.record - 1] = now[c.record - 1];
        EXPECT_EQ(now, expected);
        // From now on the hash decides; the old password text still works, others do not.
        EXPECT_EQ(zugang::checkLogin(testsupport::context(), QString::fromUtf8(c.name),
                                     QString::fromUtf8(c.hashed), rights),
                  zugang::LoginResult::Ok);
        EXPECT_EQ(zugang::checkLogin(testsupport::context(), QString::fromUtf8(c.name),
                                     QStringLiteral("falsch"), rights),
                  zugang::LoginResult::Refused);
        EXPECT_EQ(storedPasswords(readWithDbfread()), expected);
    }
    // The user with the old empty password still cannot log in and keeps the old value.
    EXPECT_EQ(zugang::checkLogin(testsupport::context(), QStringLiteral("ohne"),
                                 QStringLiteral(" "), rights),
              zugang::LoginResult::Refused);
    EXPECT_EQ(storedPasswords(readWithDbfread())[1], oldValues[1].leftJustified(128));
}
