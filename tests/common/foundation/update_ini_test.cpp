// The INI file class: binding names, reading with the profile-function rules, typed reads,
// and writes that Python's configparser reads back.
#include "common/foundation/update/IniKlasse.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using edk::INIFILE;

namespace
{

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opened without the Text flag, so the CRLF line ends and the code page bytes of the fixtures
    // reach the disk unchanged.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(IniFile, BindsNames)
{
    const QString cwd = QDir::currentPath();
    // A name without an extension gets ".INI", and a name without a folder is bound to the current
    // directory. Names that bring their own extension or path keep them, including a drive-letter
    // path on a system that has no drives.
    EXPECT_EQ(INIFILE("version").FULLPATH(), cwd + "/version.INI");
    EXPECT_EQ(INIFILE("Version.txt").FULLPATH(), cwd + "/Version.txt");
    EXPECT_EQ(INIFILE("c:\\temp\\Version.txt").FULLPATH(), "c:\\temp\\Version.txt");
    EXPECT_EQ(INIFILE("/tmp/x/Version.txt").FULLPATH(), "/tmp/x/Version.txt");
}

TEST(IniFile, ReadsLikeTheProfileFunctions)
{
    testsupport::TempDir d;
    // The fixture mixes blanks around keys and values, quotes, upper and lower case, and both
    // kinds of line end, so each read below exercises one of these rules.
    writeFile(d.file("v.txt"), "; Versionsdatei\r\n"
                               "[Version]\r\n"
                               "  SETUP =  20240301 \r\n"
                               "update=\"2024/05/02\"\r\n"
                               "Logik1=Ja\r\nLogik2=J\r\nLogik3=2\r\nLogik4=\" yes\"\r\n"
                               "Zahl=12abc\r\nText=abc\r\nPfad=c:\\daten\r\nPfad2=c:\\daten\\\r\n"
                               "Oem=K\x84se\r\nName=hans MEIER-m\xfcller\r\n"
                               "\r\n[Leer]\r\n\r\n[andere]\nSETUP=1\n");
    INIFILE ini(d.file("v.txt"));
    // Section and key are found whatever their case, and the blanks around the value are dropped.
    EXPECT_EQ(ini.GETSTRING("VERSION", "setup"), "20240301");
    EXPECT_EQ(ini.GETSTRING("version", "UPDATE"), "2024/05/02");
    // A missing key, a missing section and a missing file all read as an empty string; a caller
    // can't tell them apart.
    EXPECT_EQ(ini.GETSTRING("VERSION", "MINDEST_VERSION"), "");
    EXPECT_EQ(ini.GETSTRING("FEHLT", "SETUP"), "");
    EXPECT_EQ(INIFILE(d.file("missing.txt")).GETSTRING("VERSION", "SETUP"), "");
    EXPECT_EQ(ini.GETSTRING("ANDERE", "SETUP"), "1");

    // Logik4 is false because the quotes are removed but the blank inside them stays, and " yes"
    // is not a true word. Logik3 is false because 2 is not 1.
    const std::pair<const char*, bool> logic[] = {
        {"Logik1", true}, {"Logik2", true}, {"Logik3", false}, {"Logik4", false}, {"fehlt", false}};
    for (const auto& [key, expected] : logic)
        EXPECT_EQ(ini.GETLOGIC("VERSION", key), expected) << key;
    // The leading digits count and the rest is ignored: "12abc" gives 12, and a text without
    // leading digits gives 0.
    EXPECT_EQ(ini.GETINT("VERSION", "Zahl"), 12u);
    EXPECT_EQ(ini.GETINT("VERSION", "Text"), 0u);
    // A path comes back in upper case with one closing backslash, whether or not the file has it,
    // so a file name can be appended directly.
    EXPECT_EQ(ini.GETPATH("VERSION", "Pfad"), "C:\\DATEN\\");
    EXPECT_EQ(ini.GETPATH("VERSION", "Pfad2"), "C:\\DATEN\\");
    EXPECT_EQ(ini.GETSTRINGOEM("VERSION", "Oem"), "Käse");
    EXPECT_EQ(ini.GETSTRINGPROPER("VERSION", "Name"), "Hans Meier-Müller");
    EXPECT_EQ(ini.GETSTRINGUPPER("VERSION", "Text"), "ABC");
    // Without a cipher the result is empty; the stored text is not handed out undeciphered.
    EXPECT_EQ(ini.GETSTRINGCRYPT("VERSION", "Text"), "");
    // The cipher belongs to the one file object that was given it.
    INIFILE deciphering(d.file("v.txt"));
    deciphering.setDecipher([](const QString& v) { return v.toUpper() + "!"; });
    EXPECT_EQ(deciphering.GETSTRINGCRYPT("VERSION", "Text"), "ABC!");
    EXPECT_EQ(ini.GETSTRINGCRYPT("VERSION", "Text"), "");
    // An empty section and a missing one give the same empty list.
    EXPECT_EQ(ini.GETSECTION("Leer"), QStringList());
    EXPECT_EQ(ini.GETSECTION("fehlt"), QStringList());
    EXPECT_EQ(ini.GETSECTION("VERSION").first(), "SETUP");
    // Twelve keys: SETUP, update, Logik1 to Logik4, Zahl, Text, Pfad, Pfad2, Oem and Name. The
    // comment and the blank line are not counted.
    EXPECT_EQ(ini.GETSECTION("VERSION").size(), 12);
}

TEST(IniFile, LogicValues)
{
    using edk::USUAL2LOGIC;
    for (const char* t : {"Ja", "ON", "True", "y", "1", "ein", "YES", "j"})
        EXPECT_TRUE(USUAL2LOGIC(QString(t))) << t;
    // The text is compared whole: a blank before or after a true word already makes it false.
    for (const char* t : {"nein", "0", "", " yes", "yes ", "2", "wahr"})
        EXPECT_FALSE(USUAL2LOGIC(QString(t))) << t;
    EXPECT_TRUE(USUAL2LOGIC(true));
    EXPECT_TRUE(USUAL2LOGIC(1));
    EXPECT_TRUE(USUAL2LOGIC(1.0));
    // For numbers 1 means true, not every value other than zero.
    EXPECT_FALSE(USUAL2LOGIC(2));
    EXPECT_FALSE(USUAL2LOGIC(QVariant()));
    // Each entry ends with a null byte and an empty entry ends the list; the nulls have to stand
    // inside the array for the reader to find that end.
    const char list[] = "eins\0zwei\0\0";
    EXPECT_EQ(edk::PSZ2ARRAY(list), QStringList({"eins", "zwei"}));
}

TEST(IniFile, WritesWhatConfigparserReads)
{
    testsupport::TempDir d;
    const QString path = d.file("neu.ini");
    INIFILE ini(path);
    // Each write returns the file object, which allows the chain.
    ini.WRITESTRING("VERSION", "SETUP", "20240301")
        .WRITELOGIC("VERSION", "Aktiv", true)
        .WRITEINT("VERSION", "Anzahl", 42)
        .WRITESTRINGUPPER("Pfade", "Daten", "c:\\daten")
        .WRITESTRING("Pfade", "Temp", "weg")
        .WRITESTRINGCRYPT("Pfade", "Geheim", "klartext");
    ini.WRITESTRING("version", "setup", "20240401"); // replaces, whatever the case
    ini.DELETEENTRY("Pfade", "Temp");
    // Removing "rest" has to hit "Rest": deleting ignores case just as reading does.
    ini.WRITESTRING("Rest", "A", "1").DELETESECTION("rest");
    EXPECT_EQ(ini.GETSTRING("VERSION", "SETUP"), "20240401");
    EXPECT_TRUE(ini.GETLOGIC("VERSION", "Aktiv"));
    EXPECT_EQ(ini.GETINT("VERSION", "Anzahl"), 42u);

    QString out;
    const QString script = QStringLiteral("import configparser,sys\n"
                                          "c=configparser.ConfigParser()\n"
                                          "c.read(sys.argv[1], encoding='latin-1')\n"
                                          "for s in c.sections():\n"
                                          "  for k,v in c.items(s): print(s+'|'+k+'|'+v)\n");
    ASSERT_EQ(testsupport::runProgram(testsupport::systemPython(), {"-c", script, path}, &out), 0)
        << out.toStdString();
    // configparser puts keys in lower case, hence "setup" for SETUP. Temp and the section Rest are
    // gone, and Geheim is missing because no cipher was set when it was written.
    EXPECT_EQ(out, "VERSION|setup|20240401\nVERSION|aktiv|TRUE\nVERSION|anzahl|42\n"
                   "Pfade|daten|C:\\DATEN\n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The replaced value keeps the place and spelling of the first write, without blanks around
    // the equals sign and with CRLF line ends.
    EXPECT_TRUE(f.readAll().startsWith("[VERSION]\r\nSETUP=20240401\r\n"));
}

TEST(IniFile, KeepsTheAnsiCodePage)
{
    // Windows-1252 bytes that Latin-1 reads differently (0x80..0x9F) and OEM values.
    testsupport::TempDir d;
    // Byte 0x84 stands here in two roles: in Zitat it is the opening quotation mark of the ANSI
    // page, in Oem the ä of the OEM page. The reading method decides, not the file.
    writeFile(d.file("a.ini"), "[Texte]\r\nPreis=5 \x80\r\nZitat=\x84Hallo\x93 \x96 ok\r\n"
                               "Oem=K\x84se \x81\x94\r\n");
    INIFILE ini(d.file("a.ini"));
    const std::pair<const char*, QString> reads[] = {
        {"Preis", QString::fromUtf8("5 €")},
        {"Zitat", QString::fromUtf8("„Hallo“ – ok")},
    };
    for (const auto& [key, expected] : reads)
        EXPECT_EQ(ini.GETSTRING("Texte", key), expected) << key;
    EXPECT_EQ(ini.GETSTRINGOEM("Texte", "Oem"), QString::fromUtf8("Käse üö"));

    const QString path = d.file("neu.ini");
    INIFILE out(path);
    out.WRITESTRING("Texte", "Preis", QString::fromUtf8("5 € – „x“"))
        .WRITESTRINGOEM("Texte", "Oem", QString::fromUtf8("Käse Öß"));
    EXPECT_EQ(out.GETSTRING("Texte", "Preis"), QString::fromUtf8("5 € – „x“"));
    EXPECT_EQ(out.GETSTRINGOEM("Texte", "Oem"), QString::fromUtf8("Käse Öß"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are checked as well, since a wrong code page used for both writing and reading
    // would still give the right text back. One file holds both encodings: the euro sign as 0x80,
    // and Ö and ß as the OEM bytes 0x99 and 0xE1.
    EXPECT_EQ(f.readAll(),
              QByteArray("[Texte]\r\nPreis=5 \x80 \x96 \x84x\x93\r\nOem=K\x84se \x99\xe1\r\n"));
    f.close();

    // Python's INI reader in the same code page reads what was written.
    QString text;
    // The script writes UTF-8 bytes straight to the output buffer, so the result doesn't depend on
    // the encoding Python picks for its standard output.
    const QString script = QStringLiteral("import configparser,sys\n"
                                          "c=configparser.ConfigParser()\n"
                                          "c.read(sys.argv[1], encoding='cp1252')\n"
                                          "sys.stdout.buffer.write(\n"
                                          "  c['Texte']['Preis'].encode('utf-8'))\n");
    ASSERT_EQ(testsupport::runProgram(testsupport::systemPython(), {"-c", script, path}, &text), 0)
        << text.toStdString();
    EXPECT_EQ(text, QString::fromUtf8("5 € – „x“"));
}
