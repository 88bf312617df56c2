/*
 * Checks how paths are taken apart, created, cleaned and confined, both as plain text and against
 * real folders. The pure text helpers run through tables of literal paths with either kind of
 * separator. The tests that touch the disk build their own tree in a TempDir first and then
 * compare results with what exists there. Where a helper reports to the user, a ScopedUi collects
 * the boxes, and their number matters as much as their text, because the successful calls checked
 * here must show none.
 */
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "platform/ui/scripted_ui.h"

#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

TEST(PathHelpers, FolderParts)
{
    // The part up to and including the last separator is returned, and the flag takes that
    // separator off as well, so "/" becomes empty. A name without a separator is not a folder but
    // comes back itself, trimmed of blanks.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"/daten/A/B.DBF", false, "/daten/A/"},
        {"/daten/A/B/", true, "/daten/A"},
        {"/daten/A/B/", false, "/daten/A/B/"},
        {"  NAME.DBF  ", false, "NAME.DBF"},
        {"C:\\A\\B.DBF", false, "C:\\A\\"},
        {"C:\\A\\B\\", true, "C:\\A"},
        {"", false, ""},
        {"/", true, ""},
    };
    for (const auto& [path, noSep, expected] : cases)
        EXPECT_EQ(PFADNAME(path, noSep), expected) << path;
}

TEST(PathHelpers, FolderPartsWithLevels)
{
    struct Case {
        const char* path;
        const char* append;
        bool addSep;
        bool stripOnly;
        int levels;
        const char* expected;
    };
    // Each level cuts one more part from the end: with 2, "/A/B/C.TXT" loses "C.TXT" and then
    // "B/". Strip-only merely removes a final separator; where the path ends in a file name, it
    // returns the folder with its separator. The appended text gets its own separator only with
    // addSep.
    const Case cases[] = {
        {"/A/B/", "", false, true, 1, "/A/B"},
        {"/A/B.DBF", "", false, true, 1, "/A/"},
        {"/A/B/C.TXT", "", false, false, 2, "/A/"},
        {"/A/B/C.TXT", "", false, false, 1, "/A/B/"},
        {"/A/B/C.TXT", "X.DBF", false, false, 1, "/A/B/X.DBF"},
        {"/A/B/C.TXT", "Sub", true, false, 2, "/A/Sub/"},
        {"  NAME.DBF ", "X", true, false, 1, "NAME.DBF"}, // no separator: trimmed, unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(PFADNAMEEX(testsupport::context(), c.path, c.append, "/", c.addSep, c.stripOnly,
                             c.levels),
                  c.expected)
            << c.path;

    // The last argument turns tracing on. The whole walk is gathered into one box with a line for
    // each stage, and the strip-only branch reports under a different caption.
    ui::ScopedUi ui;
    PFADNAMEEX(testsupport::context(), "NAME.DBF", {}, "/", false, false, 1, true);
    EXPECT_TRUE(ui->boxes.empty()); // nothing to trace without a separator
    PFADNAMEEX(testsupport::context(), "/A/B/C.TXT", "D", "/", false, false, 1, true);
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Function Pfadname Ende >");
    EXPECT_EQ(ui->boxes[0].text,
              "Pfadname Start >/A/B/C.TXT\r\nPfadname Ebene 1 >/A/B/\r\nPfadname Anhang >/A/B/D");
    PFADNAMEEX(testsupport::context(), "/A/B/", {}, "/", false, true, 1, true);
    EXPECT_EQ(ui->boxes.back().caption, "Function Pfadname LastSeparator >");
}

TEST(PathHelpers, FolderChainsAreCreated)
{
    ui::ScopedUi ui;
    testsupport::TempDir dir;
    const QString root = dir.file("EXPORT");
    // Two levels are missing here, EXPORT and 2024, and one call creates both.
    EXPECT_TRUE(PFADPRUEF(testsupport::context(), nullptr, root + "/2024/"));
    EXPECT_TRUE(QFileInfo(root + "/2024").isDir());

    // Without a final separator the last part is not created, and the result is still true.
    const QString other = dir.file("EXPORT2");
    // The blanks around the path are trimmed before it is used; otherwise the folder would not be
    // found under the name checked below.
    EXPECT_TRUE(PFADPRUEF(testsupport::context(), nullptr, "  " + other + "/2024  "));
    EXPECT_TRUE(QFileInfo(other).isDir());
    EXPECT_FALSE(QFileInfo(other + "/2024").exists());
    EXPECT_TRUE(PFADPRUEF(testsupport::context(), nullptr, root)); // exists already
    EXPECT_TRUE(ui->boxes.empty());

    // A path on a drive that cannot be reached is refused with its own box, before the message
    // about a folder that could not be created comes into play.
    EXPECT_FALSE(PFADPRUEF(testsupport::context(), nullptr, "Q:\\EXPORT\\"));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Daten-Laufwerk");
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Kann nicht auf das Laufwerk Q: zugreifen\r\n"));

    // A level below a plain file cannot be created.
    QFile plain(dir.file("datei"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The box names "datei", the level at which creation stopped, and not the full path that was
    // asked for.
    EXPECT_FALSE(PFADPRUEF(testsupport::context(), nullptr, dir.file("datei/unter/")));
    EXPECT_EQ(ui->boxes.back().caption, "Benutzer-Datenpfad");
    EXPECT_TRUE(ui->boxes.back().text.contains("\r\n" + dir.file("datei") +
                                               "\r\nkonnte nicht erstellt werden !"));
}

TEST(PathHelpers, FileNamesFromDataAreCleaned)
{
    // Characters that are not allowed are removed, not replaced, so "Gruppe 1/2" becomes
    // "Gruppe12". Dots go as well, which means an extension has to be added after the cleaning. A
    // text of blanks ends up empty, and a caller must expect that.
    const std::pair<const char*, const char*> cases[] = {
        {"Müller-Lüdenscheidt, Hans", "MllerLdenscheidtHans"},
        {"a:\\b", "ab"},
        {"../../etc/passwd", "etcpasswd"},
        {"Gruppe 1/2", "Gruppe12"},
        {"2024SO", "2024SO"},
        {"Weiß*?|!'+;@", "Wei"},
        {"tab\there\r\nnul", "tabherenul"},
        {"\"<x>\"", "x"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [text, cleaned] : cases)
        EXPECT_EQ(DATEINAMENTEXT(nullptr, QString::fromUtf8(text)), QString::fromUtf8(cleaned))
            << text;
    // The path form keeps the separators and the drive colon.
    EXPECT_EQ(DATEINAMENTEXT(nullptr, "/daten/Prüf ling/a:b", true), "/daten/Prfling/a:b");
}

TEST(PathHelpers, CheckingFormWarnsOnce)
{
    // This form leaves the text alone and only reports. The path flag lets the separators pass, as
    // the second call shows. For the failing name, the blank, dot, comma and "ü" are gathered into
    // one list, so four different characters still give a single box.
    ui::ScopedUi ui;
    EXPECT_TRUE(DATEINAMENTEXT_PRUEFEN(testsupport::context(), nullptr, "PRUEFUNG_2024SO"));
    EXPECT_TRUE(DATEINAMENTEXT_PRUEFEN(testsupport::context(), nullptr, "/daten/2024SO", true));
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_FALSE(DATEINAMENTEXT_PRUEFEN(testsupport::context(), nullptr, "Müller, Hans.txt"));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Pfad/Dateiname");
    EXPECT_TRUE(ui->boxes[0].text.startsWith(
        "** Warnung ** Möglicherweise unzulässige Zeichen > .,ü< wurden im Pfad oder Dateinamen "
        "gefunden.\r\n\r\nMüller, Hans.txt\r\n\r\n"));
    EXPECT_TRUE(ui->boxes[0].text.endsWith("\r\nÄndern Sie den Text vorsichtshalber."));
}

TEST(PathHelpers, NamesWithoutExtension)
{
    // The cut is at the last dot of the whole text, whether or not a separator follows it. "!" is
    // the mark for a text without a dot, so a result has to be compared with it before use.
    EXPECT_EQ(DELEXPRESSION("PRUEFUNG.DBF"), "PRUEFUNG");
    EXPECT_EQ(DELEXPRESSION("C:\\A.B\\FILE"), "C:\\A");
    EXPECT_EQ(DELEXPRESSION("PRUEFUNG"), "!");
    EXPECT_EQ(DELEXPRESSION("a.b.c"), "a.b");
    EXPECT_EQ(DELEXPRESSION(""), "!");
}

TEST(PathHelpers, PathsBuiltFromDataStayInside)
{
    testsupport::TempDir dir;
    const QString base = dir.file("DATEN");
    QDir().mkpath(base + "/2024SO");
    QDir().mkpath(dir.file("ANDERS"));
    // The link must really exist, because the "link/x" case below is about a path that looks
    // inside by its text but leads to the neighbouring folder.
    ASSERT_TRUE(QFile::link(dir.file("ANDERS"), base + "/link"));

    // The path is judged after ".." has been resolved: "2024SO/../2023WI/" stays below the base
    // although 2023WI does not exist, while "2024SO/../../x" climbs one level too far. Absolute
    // paths are refused, and a backslash counts as a separator too.
    const std::pair<const char*, bool> inside[] = {
        {"2024SO/Liesmich.Txt", true},
        {"2024SO/../2023WI/", true},
        {"", true},
        {"../ANDERS/x", false},
        {"2024SO/../../x", false},
        {"/etc/passwd", false},
        {"\\etc", false},
        {"link/x", false},
        {"..\\ANDERS", false},
    };
    for (const auto& [rel, ok] : inside) {
        // An empty result means refused; there is no other signal, so callers have to test for it.
        const QString r = pfadInnerhalb(base, rel);
        EXPECT_EQ(!r.isEmpty(), ok) << rel << " -> " << r.toStdString();
    }
    EXPECT_EQ(pfadInnerhalb(base, "2024SO/Tabellen/"), base + "/2024SO/Tabellen/");
    EXPECT_TRUE(imPfad(base, base + "/"));
    // DATEN2 begins with the same letters as DATEN but is a sibling, so comparing the beginnings
    // of the texts would not be enough.
    EXPECT_FALSE(imPfad(base, dir.file("DATEN2")));
    EXPECT_FALSE(imPfad("", base));
}

} // namespace

namespace
{

// One rule for folder paths with a separator at the end: the settings' trimming form
// (BACKSLASH2PFAD) and the plain form of certdesk's temp folders both end here.
TEST(PathHelpers, FolderPathsEndWithOneSeparator)
{
    // Only the very end of the text is looked at: one character is added or nothing is changed.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},                       // nothing stays nothing
        {"/daten", "/daten/"},          // separator appended
        {"/daten/", "/daten/"},         // kept, not doubled
        {"C:\\Daten\\", "C:\\Daten\\"}, // a backslash counts as a separator
        {"C:\\Daten", "C:\\Daten/"},    // and is not rewritten
        {"/Tmp/Ab c ", "/Tmp/Ab c /"},  // blanks belong to the name
        {"relativ", "relativ/"},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(withSlash(path), folder) << path;
}

TEST(PathHelpers, FileInAFolderInAnyLetterCase)
{
    testsupport::TempDir dir;
    // Opening for writing is enough to create the empty files. "Liste.txt" and "LISTE.TXT" must be
    // able to exist side by side, so this test needs a file system that tells letter case apart.
    for (const char* name :
         {"Pruefung.DBF", "REINDEX.dat", ".Versteckt", "Liste.txt", "LISTE.TXT"}) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name;
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("Ordner.DBF"));

    struct Case {
        QString folder;
        const char* name;
        const char* found; // file name of the result; "" = none
    };
    const QString d = dir.path();
    const Case cases[] = {
        {d, "Pruefung.DBF", "Pruefung.DBF"},     // exact spelling
        {d, "PRUEFUNG.dbf", "Pruefung.DBF"},     // another spelling
        {d + "/", "reindex.DAT", "REINDEX.dat"}, // folder given with its separator
        {d, ".VERSTECKT", ".Versteckt"},         // hidden files count
        {d, "Liste.txt", "Liste.txt"},           // the exact spelling wins over another one
        {d, "LISTE.TXT", "LISTE.TXT"},
        {d, "Ordner.DBF", ""}, // a folder is no file, not even in exact spelling
        {d, "ordner.dbf", ""},
        {d, "Fehlt.DBF", ""},
        {d, "", ""},
        {"", "Pruefung.DBF", ""}, // no folder: nothing, not the working folder
        {d + "/fehlt", "Pruefung.DBF", ""},
    };
    for (const Case& c : cases) {
        // For an empty result the file name is empty too, which is how the "none" rows match. For
        // a hit, the checks below also make sure that it is a plain file lying directly in the
        // given folder, with or without a final separator.
        const QString result = fileNoCase(c.folder, c.name);
        EXPECT_EQ(QFileInfo(result).fileName(), c.found) << c.folder.toStdString() << " " << c.name;
        if (!result.isEmpty()) {
            EXPECT_TRUE(QFileInfo(result).isFile()) << result.toStdString();
            EXPECT_EQ(QFileInfo(result).absolutePath(), QFileInfo(d).absoluteFilePath());
        }
    }
}

} // namespace
