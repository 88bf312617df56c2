// The DBF header probe against tables written by another program (Python's dbf module).
#include "common/foundation/Globals.h"
#include "common/tables/Funktionen_DBF_Kopf.h"
#include "common/tables/Tabellen_Engine.h"
#include "platform/ui/scripted_ui.h"

#include "support/run_context.h"
#include "support/temp_env.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace edk;

namespace
{

// Checks which driver name a table's first byte leads to, and what the user is told when the file
// cannot be read. The tests put files into the fixture's temporary folder, either through a Python
// script or byte by byte, and pass them to GETDRIVER. STANDARDTREIBER of the shared test context
// is the answer for bytes that name no driver, so tests set it before probing. The scripted UI
// records message boxes, and an empty list there is part of the expected result.
class DbfProbe : public ::testing::Test
{
  protected:
    // A table made by the peer; true when it could be written.
    bool makeTable(const QString& file, const char* type, const char* fields)
    {
        // With "-c" Python puts the option itself into sys.argv[0], so file, type and field list
        // arrive as argv[1] to argv[3]. The script appends one blank record before closing.
        const QString script =
            QStringLiteral("import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], sys.argv[3], dbf_type=sys.argv[2])\n"
                           "t.open(dbf.READ_WRITE)\n"
                           "t.append()\n"
                           "t.close()\n");
        QString out;
        const int rc = testsupport::runProgram(testsupport::systemPython(),
                                               {"-c", script, file, type, fields}, &out);
        // The output goes into the failure message so that a Python error can be read there. The
        // result is also returned, because this check alone would let the caller run on without a
        // table.
        EXPECT_EQ(rc, 0) << out.toStdString();
        return rc == 0;
    }
    void patchFirstByte(const QString& file, unsigned char b)
    {
        // ReadWrite keeps the rest of the file, where WriteOnly alone would truncate it. The write
        // starts at offset 0, and the byte reaches the disk when f is destroyed at the end of the
        // method.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(reinterpret_cast<const char*>(&b), 1);
    }

    testsupport::TempDir dir;
    ui::ScopedUi ui;
};

TEST_F(DbfProbe, DriverFromTheTablesOfAnotherProgram)
{
    struct Case {
        const char* type;
        const char* fields;
        const char* driver;
    };
    const Case cases[] = {
        {"db3", "NAME C(10)", "DBFNTX"},          // 0x03, even with CDX as the default
        {"db3", "NAME C(10); NOTIZ M", "DBFNTX"}, // 0x83
        {"vfp", "NAME C(10)", "DBFCDX"},          // 0x30
        {"fp", "NAME C(10); NOTIZ M", "DBFCDX"},  // 0xF5
    };
    for (const Case& c : cases) {
        // The index from the pointer difference keeps the names apart, as db3 occurs twice:
        // db3_0.dbf and db3_1.dbf. It needs c to be a reference into cases, not a copy.
        const QString file = dir.file(QStringLiteral("%1_%2.dbf").arg(c.type).arg(&c - cases));
        ASSERT_TRUE(makeTable(file, c.type, c.fields));
        EXPECT_EQ(GETDRIVER(testsupport::context(), nullptr, file), c.driver)
            << c.type << " " << c.fields;
        // The second probe runs under the other default. An unchanged answer shows that the header
        // decides and not the fallback.
        testsupport::context().STANDARDTREIBER = "DBFNTX";
        EXPECT_EQ(GETDRIVER(testsupport::context(), nullptr, file), c.driver)
            << c.type << " " << c.fields;
        testsupport::context().STANDARDTREIBER = "DBFCDX";
    }
    EXPECT_TRUE(ui->boxes.empty());
}

// The standard engine reads the driver of the context that creates the table, not the one the
// run installed: a memo table of an NTX context is a dBase III table, of a CDX one a FoxPro one.
TEST_F(DbfProbe, NewTablesFollowTheDriverOfTheCreatingContext)
{
    const tables::Structure withMemo = {{"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}};
    edk::RunContext other;
    other.STANDARDTREIBER = "DBFNTX";
    testsupport::context().STANDARDTREIBER = "DBFCDX";
    const QString ntx = dir.file(QStringLiteral("NTX.DBF"));
    const QString cdx = dir.file(QStringLiteral("CDX.DBF"));
    ASSERT_TRUE(other.engine().create(ntx, withMemo, false));
    ASSERT_TRUE(testsupport::context().engine().create(cdx, withMemo, false));
    // Both files are probed through the context whose default is DBFCDX, so the answer DBFNTX can
    // only come from the header that the other context wrote.
    EXPECT_EQ(GETDRIVER(testsupport::context(), nullptr, ntx), "DBFNTX");
    EXPECT_EQ(GETDRIVER(testsupport::context(), nullptr, cdx), "DBFCDX");
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(DbfProbe, EveryVersionByte)
{
    const QString file = dir.file("probe.dbf");
    ASSERT_TRUE(makeTable(file, "db3", "NAME C(10)"));
    // The word "default" is a marker, not a driver name: 0x43 must give DBFCDX in the first round
    // and DBFNTX in the second.
    const std::pair<unsigned char, const char*> cases[] = {
        {0x02, "DBFNTX"},  {0x03, "DBFNTX"},  {0x83, "DBFNTX"},  {0x30, "DBFCDX"},
        {0xF5, "DBFCDX"},  {0x8B, "DBFMDX"},  {0x43, "default"}, {0x63, "default"},
        {0xCB, "default"}, {0xFB, "default"}, {0x00, "default"}, {0xFF, "default"},
    };
    for (const char* def : {"DBFCDX", "DBFNTX"}) {
        testsupport::context().STANDARDTREIBER = def;
        for (const auto& [b, driver] : cases) {
            // Only byte 0 changes between the cases. The remainder stays the db3 header, so a
            // differing answer can only come from this byte.
            patchFirstByte(file, b);
            const QString expected = QString(driver) == "default" ? QString(def) : QString(driver);
            EXPECT_EQ(GETDRIVER(testsupport::context(), nullptr, file), expected)
                << int(b) << " default " << def;
            // The direct lookup by byte must agree with the way through the file.
            EXPECT_EQ(treiberFuerVersion(testsupport::context(), b), expected);
        }
    }
}

TEST_F(DbfProbe, ShortEmptyAndMissingFiles)
{
    QFile shortFile(dir.file("kurz.dbf"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // Two bytes are far less than a full header, yet 0x83 is enough for an answer. The file is
    // closed before the probe so that no byte is still in the buffer.
    shortFile.write("\x83\x01", 2);
    shortFile.close();
    EXPECT_EQ(GETDRIVER(testsupport::context(), nullptr, dir.file("kurz.dbf")), "DBFNTX");

    QFile empty(dir.file("leer.dbf"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Without a first byte the default is returned, and no box appears because the file could be
    // opened.
    EXPECT_EQ(GETDRIVER(testsupport::context(), nullptr, dir.file("leer.dbf")), "DBFCDX");
    EXPECT_TRUE(ui->boxes.empty());

    const QString missing = dir.file("FEHLT.DBF");
    EXPECT_EQ(GETDRIVER(testsupport::context(), nullptr, missing), "DBFCDX");
    // This has to be an ASSERT, since the next lines index boxes[0].
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].kind, ui::Kind::Error);
    EXPECT_EQ(ui->boxes[0].text, "Datei-Öffnungs-Fehler !\r\n" + missing +
                                     "\r\nDie angegebene Datei wurde nicht gefunden");

    // A folder or a pipe at the name is refused at the open, which names it, and nothing waits
    // on the pipe.
    const QString pipe = dir.file("ROHR.DBF");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& what : {dir.path(), pipe}) {
        SCOPED_TRACE(what.toStdString());
        ui->boxes.clear();
        // Opening a pipe for reading normally blocks until a writer comes. The watchdog must not
        // have fired by the time GETDRIVER returns.
        const testsupport::PipeWatchdog watchdog(QFile::encodeName(pipe).toStdString());
        EXPECT_EQ(GETDRIVER(testsupport::context(), nullptr, what), "DBFCDX");
        EXPECT_FALSE(watchdog.fired());
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].text, "Datei-Öffnungs-Fehler !\r\n" + what +
                                         "\r\nDer Zugriff auf die Datei wurde verweigert");
    }
}

TEST_F(DbfProbe, OpenForReadingWhileAnotherHolderWrites)
{
    const QString file = dir.file("geteilt.dbf");
    ASSERT_TRUE(makeTable(file, "vfp", "NAME C(10)"));
    auto writer = BIN_OPEN(testsupport::context(), nullptr, file, true);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->isWritable());
    // The writer is still in scope and holds its handle here, so this open and the probe below run
    // beside a writable one.
    auto reader = BIN_OPEN(testsupport::context(), nullptr, file, false);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->isWritable());
    EXPECT_EQ(GETDRIVER(testsupport::context(), nullptr, file), "DBFCDX");
    EXPECT_TRUE(ui->boxes.empty());
}

} // namespace
