/*
 * Tests how files are written and read as a whole, how a protocol is kept open over a run, and how
 * errors become sentences for the user. Text passes from Unicode to ANSI and, on request, to the
 * OEM code page; the tests compare the raw bytes on disk. WRITE_STREAM opens the file for one
 * entry, whereas Protokolldatei holds it open and may delay entries until a flush, close or its
 * destruction. Both must leave the same bytes and rights, and both report failures through boxes
 * that ScopedUi collects. The temp folder set in the shared run context decides which files are
 * private to their owner.
 */
#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/system/codepage.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

// A file that cannot be opened gives "<missing>", so a comparison with an empty text cannot pass
// by mistake when the file is not there.
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class FileHelpers : public ::testing::Test
{
  protected:
    testsupport::TempDir dir;
    ui::ScopedUi ui;
};

TEST_F(FileHelpers, FilesInTheTempFolderAreTheOwnersOnly)
{
    // group and others: 0x0070 | 0x0007 of QFile::Permissions
    const auto fremdLesbar = [](const QString& f) {
        return (int(QFile::permissions(f)) & 0x77) != 0;
    };
    const QString temp = dir.file("temp") + "/";
    const QString daten = dir.file("daten") + "/";
    QDir().mkpath(temp);
    QDir().mkpath(daten);
    // The group may write here on purpose: with an owner-only folder the inherited rights could
    // not be told from the private ones.
    ASSERT_TRUE(QFile::setPermissions(daten, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::WriteGroup | QFile::ExeGroup));
    // The folder is stored in the context that the writes below receive. It has to be set before
    // them, because the rights depend on it.
    testsupport::context().setTempFolder(temp);
    // a file that was there with a wider mode and is written anew
    const QString alt = temp + "Prot_Alt.TXT";
    {
        QFile f(alt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Reading by others is added explicitly, since the process umask may already have withheld it.
    // Otherwise the file might be private before the test even starts.
    ASSERT_TRUE(QFile::setPermissions(alt, QFile::permissions(alt) | QFile::ReadOther));
    // neu is handed on as the new-file switch and privat selects the expected rights. The first
    // case has neu off although its file is missing, so a file that comes into being by appending
    // is covered too.
    struct Case {
        QString file;
        bool neu;
        bool privat;
    } const cases[] = {{temp + "Prot_Neu.TXT", false, true},
                       {temp + "Ergebnis_2024SO_Torvex.CSV", true, true},
                       {alt, true, true},
                       {daten + "PROTOKOLL.TXT", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ASSERT_TRUE(WRITE_STREAM(testsupport::context(), nullptr, QByteArray("Name;Note\r\n"),
                                 c.file, true, c.neu));
        if (c.privat) {
            EXPECT_FALSE(fremdLesbar(c.file));
        } else {
            // elsewhere the file takes the rights of its folder: a folder its group writes gives
            // the group reading and writing, and nothing to others
            EXPECT_EQ(int(QFile::permissions(c.file)) & 0x77, 0x60);
        }
    }
}

TEST_F(FileHelpers, WritesWholeTextsAndAppends)
{
    const QString f = dir.file("Prot_Import.txt");
    EXPECT_TRUE(WRITE_STREAM(testsupport::context(), nullptr,
                             QByteArray("Protokoll zum Import\r\n"), f, true, true));
    // Without further arguments the text is appended to what is there, and its bytes are taken
    // over as ANSI.
    EXPECT_TRUE(WRITE_STREAM(testsupport::context(), nullptr, QByteArray("Zeile 1\r\n"), f));
    EXPECT_TRUE(WRITE_STREAM(testsupport::context(), nullptr, QByteArray("Zeile 2\r\n"), f));
    EXPECT_EQ(contents(f), "Protokoll zum Import\r\nZeile 1\r\nZeile 2\r\n");
    // A new protocol empties the old one.
    EXPECT_TRUE(
        WRITE_STREAM(testsupport::context(), nullptr, QByteArray("neu\r\n"), f, true, true));
    EXPECT_EQ(contents(f), "neu\r\n");
    // The empty text with the new-file switch leaves an empty file.
    EXPECT_TRUE(WRITE_STREAM(testsupport::context(), nullptr, QByteArray(), f, true, true));
    // An empty text must still truncate. Skipping the open because there is nothing to write would
    // leave "neu" standing.
    EXPECT_EQ(contents(f), "");
    // Without the switch a missing file is created.
    EXPECT_TRUE(
        WRITE_STREAM(testsupport::context(), nullptr, QByteArray("x"), dir.file("neu.txt")));
    EXPECT_EQ(contents(dir.file("neu.txt")), "x");
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(FileHelpers, KeepsEveryByteValue)
{
    // The run includes the zero byte, CR, LF and 0x1A, so stopping at a terminator or translating
    // line ends in either direction would show.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const QString f = dir.file("setup.bin");
    ASSERT_TRUE(WRITE_STREAM(testsupport::context(), nullptr, all, f, true, true));
    EXPECT_EQ(contents(f), all);
    EXPECT_EQ(READ_STREAM(testsupport::context(), nullptr, f), all);
}

TEST_F(FileHelpers, ProgramTextsAreStoredAsAnsi)
{
    const QString f = dir.file("ansi.txt");
    ASSERT_TRUE(WRITE_STREAM(testsupport::context(), nullptr,
                             QStringLiteral("Prüfung Köln € ß\r\n"), f, true, true));
    // The literal is split after \xfc because a hex escape swallows every hex digit that follows,
    // and the f of "fung" is one.
    EXPECT_EQ(contents(f), QByteArray("Pr\xfc"
                                      "fung K\xf6"
                                      "ln \x80 \xdf\r\n"));
    EXPECT_EQ(fromAnsi(contents(f)), QStringLiteral("Prüfung Köln € ß\r\n"));
    // The plain literal, UTF-8 in this source, is converted as well when appended: ü and ß take
    // one byte each.
    ASSERT_TRUE(WRITE_STREAM(testsupport::context(), nullptr, "Grüße\r\n", f));
    EXPECT_TRUE(contents(f).endsWith(QByteArray("Gr\xfc\xdf"
                                                "e\r\n")));
    // Characters the code page lacks become '?'.
    EXPECT_EQ(toAnsi(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
    // Every byte survives the way through the program's text and back.
    QByteArray all;
    // Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D unassigned. They too must map to some
    // character and back to the same byte.
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
    // ASCII is taken over directly, the rest through the code page: the same bytes as the whole
    // text through the code page, for runs of either kind at the start, the middle and the end,
    // characters outside the plane (a pair of surrogates) and a lone surrogate included.
    for (const QString& t : {QStringLiteral("Öl"), QStringLiteral("Gruß"),
                             QStringLiteral("a€€b\u0301c"), QStringLiteral("x\U0001F600y"),
                             QString("z") + QChar(0xD800) + "z", QString(70000, 'x') + "ä"}) {
        // The reference result converts the whole text in one go through the platform layer. The
        // 70000 x before the ä make a long ASCII run that ends in a character needing the code
        // page.
        const QByteArray utf8 = t.toUtf8();
        const std::string ganz = sys::fromUtf8(
            std::string_view(utf8.constData(), size_t(utf8.size())), sys::CodePage::Ansi1252);
        EXPECT_EQ(toAnsi(t), QByteArray::fromStdString(ganz)) << t.left(20).toStdString();
    }
}

TEST_F(FileHelpers, OemConversionBothWays)
{
    const QString f = dir.file("oem.txt");
    // The first flag being false asks for OEM output, the second starts a new file.
    ASSERT_TRUE(WRITE_STREAM(testsupport::context(), nullptr, QByteArray("\xfc\xe4\xdf"), f, false,
                             true));                    // üäß in ANSI
    EXPECT_EQ(contents(f), QByteArray("\x81\x84\xe1")); // ... in CP850
    // A length of -1 sets no limit; the last flag turns the OEM bytes back into ANSI.
    EXPECT_EQ(READ_STREAM(testsupport::context(), nullptr, f, -1, true),
              QByteArray("\xfc\xe4\xdf"));
}

TEST_F(FileHelpers, FailedOpenIsReportedAndNothingWritten)
{
    // The folder "fehlt" does not exist, so the sentence speaks of the path and not of the file.
    // Appending does not create folders.
    const QString f = dir.file("fehlt/prot.txt");
    EXPECT_FALSE(WRITE_STREAM(testsupport::context(), nullptr, QByteArray("x"), f));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].kind, ui::Kind::Error);
    EXPECT_EQ(ui->boxes[0].text,
              "Schreib-Fehler in Binär-Datei !\r\n" + f + "\r\nDer Pfad wurde nicht gefunden");
}

TEST_F(FileHelpers, ShortWriteIsAFailure)
{
    // On Linux /dev/full can be opened for writing, but data sent to it fails with ENOSPC. That
    // gives a full disk without filling one.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(
        WRITE_STREAM(testsupport::context(), nullptr, QByteArray("Zeile\r\n"), "/dev/full"));
    // The one box of the failure names the file.
    EXPECT_TRUE(ui->shown("Fehler", "Die Anzahl der geschriebenen Bytes ist fehlerhaft !\r\n"
                                    "/dev/full"));
}

// A protocol kept open over a run holds the bytes one WRITE_STREAM per entry writes: the head at
// once, the entries at the latest when it is flushed or ends, owner-only in the temp folder; a
// failed write is told once.
TEST_F(FileHelpers, AProtocolKeptOpenHoldsWhatOneWritePerEntryWrites)
{
    edk::RunContext& context = testsupport::context();
    const QString temp = dir.file("temp") + "/";
    QDir().mkpath(temp);
    context.setTempFolder(temp);
    const QString einzeln = temp + "Prot_Einzeln.txt", offen = temp + "Prot_Offen.txt";
    // The entries mix characters outside ASCII with one of 70000 characters, which is more than a
    // 64 KiB buffer could hold in one piece.
    const QStringList eintraege{"Datensatz 1 - 100 Müller, Jörg wurde übernommen.\r\n",
                                QString(70000, 'x') + "\r\n", "Ende 5 €\r\n"};
    ASSERT_TRUE(WRITE_STREAM(context, nullptr, QStringLiteral("Kopf\r\n"), einzeln, true, true));
    for (const QString& e : eintraege)
        ASSERT_TRUE(WRITE_STREAM(context, nullptr, e, einzeln));
    {
        Protokolldatei p(context, nullptr);
        ASSERT_TRUE(p.anlegen(offen, QStringLiteral("Kopf\r\n")));
        // Read while the protocol is still open and before any flush: the head must already be on
        // disk.
        EXPECT_EQ(contents(offen), "Kopf\r\n");
        for (const QString& e : eintraege)
            ASSERT_TRUE(p.schreiben(e));
        ASSERT_TRUE(p.flush());
        EXPECT_EQ(contents(offen), contents(einzeln));
        // Left unflushed, so that the destructor at the end of the block has to write it.
        ASSERT_TRUE(p.schreiben(QStringLiteral("Nachtrag\r\n")));
    }
    ASSERT_TRUE(WRITE_STREAM(context, nullptr, QStringLiteral("Nachtrag\r\n"), einzeln));
    EXPECT_EQ(contents(offen), contents(einzeln));
    // Zero means that neither group nor others hold any right, although the file was opened
    // through Protokolldatei and not WRITE_STREAM.
    EXPECT_EQ(int(QFile::permissions(offen)) & 0x77, 0);
    EXPECT_TRUE(ui->boxes.empty());

    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The head is written at once, so the full device is noticed in anlegen already. The later
    // calls keep answering false without a further box.
    Protokolldatei voll(context, nullptr);
    EXPECT_FALSE(voll.anlegen("/dev/full", QStringLiteral("Kopf\r\n")));
    EXPECT_FALSE(voll.schreiben(QStringLiteral("Zeile\r\n")));
    EXPECT_FALSE(voll.schliessen());
    // One box, naming the file and the reason.
    ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join('\n').toStdString();
    // The reason is built from ENOSPC in the same way as in the program, so the test does not
    // repeat the sentence.
    EXPECT_EQ(ui->boxes[0].caption, "Fehler");
    for (const QString& teil :
         {QStringLiteral("Die Anzahl der geschriebenen Bytes ist fehlerhaft !"),
          QStringLiteral("/dev/full"), dosFehlerText(dosFehlerAusErrno(ENOSPC))})
        EXPECT_TRUE(ui->boxes[0].text.contains(teil)) << ui->boxes[0].text.toStdString();
}

// A run gives back what others wait for (a table's file lock) before a failed protocol write's
// box waits for the user, at every step where a write can fail: the create, a flush, the close.
TEST_F(FileHelpers, AProtocolsFailureBoxComesAfterTheRunGaveBackItsLock)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    edk::RunContext& context = testsupport::context();
    // Opening a folder for writing fails, which provides the error at the create step. The link
    // leads to /dev/full, yet the box must name the path that was handed in.
    const QString ordner = dir.file("ordner"), voll = dir.file("voll");
    QDir().mkpath(ordner);
    ASSERT_TRUE(QFile::link("/dev/full", voll));
    // Each entry brings the protocol to one failing step: tun performs it, and datei is the path
    // expected in the box.
    const struct {
        const char* schritt;
        std::function<void(Protokolldatei&)> tun;
        QString datei;
    } faelle[] = {
        {"create", [&](Protokolldatei& p) { p.anlegen(ordner, "Kopf\r\n"); }, ordner},
        {"flush",
         [&](Protokolldatei& p) {
             // With an empty head there is nothing to write, so creating succeeds even on the full
             // device. The short line then waits in the buffer and the error surfaces in flush. A
             // failing ASSERT_TRUE leaves only this lambda, not the test.
             ASSERT_TRUE(p.anlegen(voll, QString()));
             ASSERT_TRUE(p.schreiben("Zeile\r\n"));
             p.flush();
         },
         voll},
        {"close",
         [&](Protokolldatei& p) {
             // Same preparation, but without a flush the line is first written when the protocol
             // is closed.
             ASSERT_TRUE(p.anlegen(voll, QString()));
             ASSERT_TRUE(p.schreiben("Zeile\r\n"));
             p.schliessen();
         },
         voll},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.schritt);
        ui->boxes.clear();
        // Notes how many boxes existed at each call of the callback, which records both the number
        // of calls and their order relative to the box.
        std::vector<size_t> boxenBeimFreigeben;
        {
            // The block ends before the checks so that the destructor has run too; it must neither
            // call back nor report a second time.
            Protokolldatei p(context, nullptr);
            // Must be registered before anlegen, because creating the file can already fail.
            p.setVorDerBox([&] { boxenBeimFreigeben.push_back(ui->boxes.size()); });
            f.tun(p);
        }
        // One element of value 0 means one call, made while no box had been shown yet.
        EXPECT_EQ(boxenBeimFreigeben, std::vector<size_t>{0});
        ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join('\n').toStdString();
        EXPECT_TRUE(ui->boxes[0].text.contains(f.datei)) << ui->boxes[0].text.toStdString();
    }
}

TEST_F(FileHelpers, ReadsWholeFilesOrTheirStart)
{
    const QString f = dir.file("version.txt");
    ASSERT_TRUE(WRITE_STREAM(testsupport::context(), nullptr,
                             QByteArray("[VERSION]\r\nSETUP=23/11/20\r\n"), f, true, true));
    EXPECT_EQ(READ_STREAM(testsupport::context(), nullptr, f), "[VERSION]\r\nSETUP=23/11/20\r\n");
    // Nine bytes are exactly "[VERSION]", without the line end.
    EXPECT_EQ(READ_STREAM(testsupport::context(), nullptr, f, 9), "[VERSION]");
    // A limit beyond the end returns what is there; unlike BIN_LES, nothing is padded with blanks.
    EXPECT_EQ(READ_STREAM(testsupport::context(), nullptr, f, 10000),
              "[VERSION]\r\nSETUP=23/11/20\r\n");
    ASSERT_TRUE(WRITE_STREAM(testsupport::context(), nullptr, QByteArray(), dir.file("leer.txt"),
                             true, true));
    EXPECT_EQ(READ_STREAM(testsupport::context(), nullptr, dir.file("leer.txt")), "");
    EXPECT_TRUE(ui->boxes.empty());

    const QString missing = dir.file("fehlt.txt");
    // Missing and empty files give the same result. Only the box tells them apart.
    EXPECT_EQ(READ_STREAM(testsupport::context(), nullptr, missing), "");
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].text, "Datei-Öffnungsfehler !\r\n" + missing +
                                     "\r\nDie angegebene Datei wurde nicht gefunden");
}

TEST_F(FileHelpers, ErrorSentences)
{
    struct Case {
        int error;
        const char* expected;
    };
    const Case cases[] = {
        {0, "Der Vorgang wurde erfolgreich beendet"},
        {2, "Die angegebene Datei wurde nicht gefunden"},
        {32, "Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen Prozess "
             "verwendet wird"},
        {36, "zu viele Dateien zur gemeinsamen Verwendung geöffnet"},
        {38, "Ende Der DATEI (EOF) erreicht"},
        {39, "Der Datenträger ist voll"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dosFehlerText(c.error), QString::fromUtf8(c.expected)) << c.error;
    // The number is set right-aligned in three places, hence two blanks before 37 and one before
    // 112. 1234 does not fit and turns into three asterisks.
    EXPECT_TRUE(dosFehlerText(37).endsWith("\r\nDOS Fehler  37"));
    EXPECT_TRUE(dosFehlerText(50).endsWith("\r\nDOS Fehler  50"));
    EXPECT_TRUE(dosFehlerText(112).endsWith("\r\nDOS Fehler 112"));
    EXPECT_TRUE(dosFehlerText(1234).endsWith("\r\nDOS Fehler ***"));
    EXPECT_TRUE(dosFehlerText(7).startsWith("die Speichersteuerbl"));

    DOS_ERRORBOX(testsupport::context(), nullptr, 5);
    // Blank texts count as not given. Otherwise the box would open with empty lines.
    DOS_ERRORBOX(testsupport::context(), nullptr, 5, "  ", "  ");
    // The file is passed before the action, but the box shows the action first, then the file,
    // then the reason.
    DOS_ERRORBOX(testsupport::context(), nullptr, 5, "/x/y.dbf", "Lesen");
    ASSERT_EQ(ui->boxes.size(), 3u);
    EXPECT_EQ(ui->boxes[0].text, "Der Zugriff auf die Datei wurde verweigert");
    EXPECT_EQ(ui->boxes[1].text, "Der Zugriff auf die Datei wurde verweigert");
    EXPECT_EQ(ui->boxes[2].text, "Lesen\r\n/x/y.dbf\r\nDer Zugriff auf die Datei wurde verweigert");
    EXPECT_EQ(ui->boxes[2].kind, ui::Kind::Error);

    // ENOENT alone does not say what is missing. With a path given, an existing folder leads to 2
    // (file not found) and a missing one to 3 (path not found).
    EXPECT_EQ(dosFehlerAusErrno(ENOENT, dir.file("a.txt")), 2);
    EXPECT_EQ(dosFehlerAusErrno(ENOENT, dir.file("nix/a.txt")), 3);
    EXPECT_EQ(dosFehlerAusErrno(EACCES), 5);
    EXPECT_EQ(dosFehlerAusErrno(ENOSPC), 39);
}

TEST(FileNames, NamesAndFolders)
{
    // Slash and backslash both separate. Blanks around a bare name are dropped, but those
    // following a folder belong to the name and stay; a path ending in a separator has no name.
    const std::pair<const char*, const char*> names[] = {
        {"/daten/2024SO/PRUEFUNG.DBF", "PRUEFUNG.DBF"},
        {"C:\\A\\B.DBF", "B.DBF"},
        {"/daten/", ""},
        {"  NAME.TXT  ", "NAME.TXT"},
        {"/daten/ mit Blank ", " mit Blank "},
        {"", ""},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(FILENAME(path), name) << path;

    // Blanks go first, then a slash is added unless a separator already ends the path. A blank
    // path stays empty, since a lone "/" would mean the root folder.
    const std::pair<const char*, const char*> folders[] = {
        {"  /daten  ", "/daten/"},
        {"/daten/", "/daten/"},
        {" /daten/ ", "/daten/"},
        {"C:\\Daten\\", "C:\\Daten\\"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [path, folder] : folders)
        EXPECT_EQ(BACKSLASH2PFAD(path), folder) << path;
}

} // namespace

// A protocol names what its code page (ANSI) cannot show by the character's code point instead
// of a "?"; what ANSI holds is written as ANSI.
TEST_F(FileHelpers, ProtocolsWriteCharactersAnsiLacksAsCodePoints)
{
    // The last case lies outside the basic plane: its two surrogates must give a single [U+1F600],
    // not one bracket each.
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("Müller 5 €"), QByteArray("M\xFCller 5 \x80")},
        {QStringLiteral("D’Or"), QByteArray("D\x92Or")}, // in ANSI: 0x92
        {QStringLiteral("Zeichen >Ł< >Dług 2<"), QByteArray("Zeichen >[U+0141]< >D[U+0142]ug 2<")},
        {QStringLiteral("Иван"), QByteArray("[U+0418][U+0432][U+0430][U+043D]")},
        {QString::fromUcs4(U"Ort \U0001F600"), QByteArray("Ort [U+1F600]")},
    };
    for (const Case& c : cases) {
        // The conversion is checked alone first, then through a file, so a failure shows which of
        // the two steps went wrong.
        EXPECT_EQ(protokollAnsi(c.text), c.bytes) << c.text.toStdString();
        const QString datei = dir.file("prot.txt");
        {
            // The same file name serves each round, so anlegen must replace the previous head. The
            // block closes the file before it is read.
            Protokolldatei p(testsupport::context(), nullptr);
            ASSERT_TRUE(p.anlegen(datei, c.text));
        }
        EXPECT_EQ(contents(datei), c.bytes);
    }
}
