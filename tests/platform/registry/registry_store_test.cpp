#include "platform/registry/registry.h"

#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using registry::Hive;
using registry::Status;

namespace
{

const QString kKey = QStringLiteral("Software\\KARNO\\Torvex\\INIFolder");

class RegistryStore : public ::testing::Test
{
  protected:
    void SetUp() override { registry::setLocations(dir.file("user.ini"), dir.file("machine.ini")); }
    void TearDown() override { registry::setLocations({}, {}); }

    QString fileText(const QString& name)
    {
        QFile f(dir.file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void writeFile(const QString& name, const QByteArray& text)
    {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    testsupport::TempDir dir;
};

TEST_F(RegistryStore, TellsMissingKeyFromMissingValue)
{
    Status st = Status::Ok;
    EXPECT_FALSE(registry::keyExists(Hive::CurrentUser, kKey));
    EXPECT_FALSE(registry::readString(Hive::CurrentUser, kKey, "UserPath", &st));
    EXPECT_EQ(st, Status::NoKey);

    ASSERT_EQ(registry::writeString(Hive::CurrentUser, kKey, "Beruf", "3"), Status::Ok);
    EXPECT_TRUE(registry::keyExists(Hive::CurrentUser, kKey));
    EXPECT_FALSE(registry::readString(Hive::CurrentUser, kKey, "UserPath", &st));
    EXPECT_EQ(st, Status::NoValue);
    EXPECT_EQ(registry::readString(Hive::CurrentUser, kKey, "Beruf", &st).value_or("?"), "3");
    EXPECT_EQ(st, Status::Ok);
    // The other hive is a different file.
    EXPECT_FALSE(registry::keyExists(Hive::LocalMachine, kKey));
}

TEST_F(RegistryStore, KeyPathsBecomeReadableGroups)
{
    ASSERT_EQ(registry::writeString(Hive::CurrentUser, kKey, "Beruf", "3"), Status::Ok);
    ASSERT_EQ(registry::writeString(Hive::CurrentUser, "Software\\KARNO\\Torvex\\HAUPTFENSTER",
                                    "OriginX", "10"),
              Status::Ok);
    ASSERT_EQ(registry::writeString(Hive::CurrentUser, "Environment", "TEMP", "/tmp"), Status::Ok);
    const QString deep = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    ASSERT_EQ(registry::writeString(Hive::CurrentUser, deep, "TEMP", "/var/tmp"), Status::Ok);
    EXPECT_EQ(registry::readString(Hive::CurrentUser, deep, "TEMP").value_or("?"), "/var/tmp");
    const QString text = fileText("user.ini");
    EXPECT_TRUE(text.contains("[INIFolder]\nBeruf=3")) << text.toStdString();
    EXPECT_TRUE(text.contains("[HAUPTFENSTER]\nOriginX=10")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Environment]\nTEMP=/tmp")) << text.toStdString();
    EXPECT_TRUE(text.contains("[SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment]"))
        << text.toStdString();
    // A sibling key does not make the settings key exist, and vice versa.
    EXPECT_FALSE(registry::keyExists(Hive::CurrentUser, "Software\\KARNO\\Torvex\\Anderes"));
}

TEST_F(RegistryStore, NamesCompareWithoutCase)
{
    ASSERT_EQ(registry::writeString(Hive::CurrentUser, kKey, "ProxyOk", "TRUE"), Status::Ok);
    EXPECT_EQ(registry::readString(Hive::CurrentUser, kKey, "PROXYOK").value_or("?"), "TRUE");
    EXPECT_TRUE(registry::keyExists(Hive::CurrentUser, "software\\karno\\torvex\\inifolder"));
    // Writing under another spelling replaces the value instead of adding a second one.
    ASSERT_EQ(registry::writeString(Hive::CurrentUser, kKey, "ProxyOK", "FALSE"), Status::Ok);
    EXPECT_EQ(registry::valueNames(Hive::CurrentUser, kKey), QStringList{"ProxyOK"});
    EXPECT_EQ(registry::readString(Hive::CurrentUser, kKey, "proxyok").value_or("?"), "FALSE");
}

TEST_F(RegistryStore, ValuesRoundTripUnchanged)
{
    const QString values[] = {
        "",
        "  blanks around  ",
        "java -cp xalan-2.7.2.jar;serializer-2.7.2.jar -IN %1 -OUT %2",
        "a, b, c",
        "Müller-Lüdenscheidt Straße ÄÖÜ äöü ß €",
        "C:\\Daten\\2024SO\\",
        "\"quoted\" = yes",
        "#not a comment",
        "TRUE",
        "@Variant(notreally)",
    };
    int i = 0;
    for (const QString& v : values) {
        const QString name = QStringLiteral("V%1").arg(i++);
        ASSERT_EQ(registry::writeString(Hive::CurrentUser, kKey, name, v), Status::Ok);
        EXPECT_EQ(registry::readString(Hive::CurrentUser, kKey, name).value_or("<missing>"), v)
            << v.toStdString();
    }
}

TEST_F(RegistryStore, ReadsHandWrittenFiles)
{
    // CR LF line ends, comments, ';' and ',' inside values, a quoted value with blanks.
    writeFile("machine.ini", "; written by the administrator\r\n[INIFolder]\r\n"
                             "InstallPath = /srv/DATEN/\r\n# another comment\r\n"
                             "WichtAnfT2=36;12;12;10\r\nListe=a, b\r\n"
                             "Umlaut=Prüfort Köln\r\nPadded=\"  x  \"\r\n");
    EXPECT_TRUE(registry::keyExists(Hive::LocalMachine, kKey));
    EXPECT_EQ(registry::readString(Hive::LocalMachine, kKey, "InstallPath").value_or("?"),
              "/srv/DATEN/");
    EXPECT_EQ(registry::readString(Hive::LocalMachine, kKey, "WichtAnfT2").value_or("?"),
              "36;12;12;10");
    EXPECT_EQ(registry::readString(Hive::LocalMachine, kKey, "Liste").value_or("?"), "a, b");
    EXPECT_EQ(registry::readString(Hive::LocalMachine, kKey, "Umlaut").value_or("?"),
              "Prüfort Köln");
    EXPECT_EQ(registry::readString(Hive::LocalMachine, kKey, "Padded").value_or("?"), "  x  ");
    EXPECT_EQ(registry::valueNames(Hive::LocalMachine, kKey).size(), 5);
}

TEST_F(RegistryStore, ReadsLatin1FilesWrittenByOtherEditors)
{
    writeFile("user.ini", "[INIFolder]\nPruefOrt=M\xfcnster\n");
    EXPECT_EQ(registry::readString(Hive::CurrentUser, kKey, "PruefOrt").value_or("?"), "Münster");
}

TEST_F(RegistryStore, DeletesValueButKeepsKey)
{
    ASSERT_EQ(registry::writeString(Hive::CurrentUser, kKey, "A", "1"), Status::Ok);
    ASSERT_EQ(registry::writeString(Hive::CurrentUser, kKey, "B", "2"), Status::Ok);
    EXPECT_EQ(registry::deleteValue(Hive::CurrentUser, kKey, "a"), Status::Ok);
    EXPECT_EQ(registry::deleteValue(Hive::CurrentUser, kKey, "A"), Status::NoValue);
    EXPECT_EQ(registry::deleteValue(Hive::CurrentUser, "Software\\KARNO\\Torvex\\Nix", "A"),
              Status::NoKey);
    EXPECT_TRUE(registry::keyExists(Hive::CurrentUser, kKey));
    EXPECT_EQ(registry::readString(Hive::CurrentUser, kKey, "B").value_or("?"), "2");
}

TEST_F(RegistryStore, ReportsWritesThatCannotHappen)
{
    // The machine file lies below a plain file: its folder can never be created.
    writeFile("plain", "x");
    registry::setLocations(dir.file("user.ini"), dir.file("plain/machine.ini"));
    EXPECT_FALSE(registry::createKey(Hive::LocalMachine, kKey));
    EXPECT_EQ(registry::writeString(Hive::LocalMachine, kKey, "Setup", "23/11/20"),
              Status::WriteFailed);
    EXPECT_TRUE(registry::createKey(Hive::CurrentUser, kKey));
}

TEST(RegistryDefaults, UserFileLivesInTheConfigFolderOfHome)
{
    registry::setLocations({}, {});
    const QString user = registry::fileOf(Hive::CurrentUser);
    EXPECT_TRUE(user.endsWith("/KARNO/Torvex.ini")) << user.toStdString();
    EXPECT_TRUE(user.startsWith(QDir::homePath())) << user.toStdString();
    const QString machine = registry::fileOf(Hive::LocalMachine);
    EXPECT_TRUE(machine.endsWith("/KARNO/Torvex.ini")) << machine.toStdString();
    EXPECT_NE(user, machine);
}

} // namespace
