// Tables and memo files written here must open in other xBase software, and theirs here:
// every record is compared with Debian's python dbfread and dbf and Perl's XBase.
#include "table_test_util.h"

#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <fstream>

using namespace xbase;
using namespace table_test;

namespace
{

// Passes sample tables between this library and other xBase readers and writers, in both
// directions. Each row of the case table runs two tests: one creates a table with Table, checks
// its header bytes and hands it to the peer scripts, whose JSON goes through expectSample; the
// other has a Python script write the sample rows and reads them back with Table. Two further
// tests cover the Visual FoxPro binary fields and dBase IV memos. Each test works in its own
// temporary directory, and a table written here is closed before a peer reads it.
struct Case {
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    TableFormat format;
    CodePage cp;
    const char* encoding; // Python / Perl name of the code page
    uint8_t version;      // expected header byte 0
    uint8_t cpMark;       // expected header byte 29
    const char* memoExt;
};

// The expected bytes are written out rather than taken from the library, so a wrong mapping there
// cannot agree with itself. Byte 0 follows the format alone and byte 29 the code page alone: both
// 850 rows expect 0x02, though one is dBase III and one FoxPro.
const Case kCases[] = {
    {"dBase3_1252", TableFormat::DBase3Memo, CodePage::Ansi1252, "cp1252", 0x83, 0x03, ".DBT"},
    {"dBase3_850", TableFormat::DBase3Memo, CodePage::Oem850, "cp850", 0x83, 0x02, ".DBT"},
    {"FoxPro_850", TableFormat::FoxPro2, CodePage::Oem850, "cp850", 0xF5, 0x02, ".FPT"},
    {"FoxPro_1252", TableFormat::FoxPro2, CodePage::Ansi1252, "cp1252", 0xF5, 0x03, ".FPT"},
    {"FoxPro_437", TableFormat::FoxPro2, CodePage::Oem437, "cp437", 0xF5, 0x01, ".FPT"},
    {"VisualFoxPro_1252", TableFormat::VisualFoxPro, CodePage::Ansi1252, "cp1252", 0x30, 0x03,
     ".FPT"},
};

// Compares a peer's JSON dump with the sample rows, record by record.
void expectSample(const QByteArray& json, const char* reader)
{
    SCOPED_TRACE(reader);
    // Output that is not JSON parses to an empty object, so the count check below fails and shows
    // the first 400 bytes of what came.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonArray recs = root.value("records").toArray();
    const auto rows = sampleRows();
    // A failed ASSERT leaves only this helper; the calling test goes on with its next reader.
    ASSERT_EQ(recs.size(), qsizetype(rows.size())) << json.left(400).toStdString();
    // dbfread lists deleted records after the others; match by name.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Stays empty when no name matches, which the check after the loop reports. The last match
        // wins, so the sample names must be unique.
        QJsonObject rec;
        for (const auto& v : recs)
            if (v.toObject().value("values").toObject().value("NAME").toString().toStdString() ==
                r.name)
                rec = v.toObject();
        ASSERT_FALSE(rec.isEmpty()) << "record missing";
        const QJsonObject vals = rec.value("values").toObject();
        EXPECT_EQ(rec.value("deleted").toBool(), r.deleted);
        EXPECT_EQ(vals.value("ORT").toString().toStdString(), r.ort);
        // A JSON string would read as 0 here, so the scripts must give numbers as JSON numbers.
        EXPECT_DOUBLE_EQ(vals.value("BETRAG").toDouble(), r.betrag);
        EXPECT_DOUBLE_EQ(vals.value("ANZAHL").toDouble(), r.anzahl);
        EXPECT_EQ(vals.value("GEBDAT").toString().toStdString(), r.gebdat);
        // The scripts give logicals as the text T or F; a JSON true would read as an empty string
        // and fail.
        EXPECT_EQ(vals.value("AKTIV").toString().toStdString(), r.aktiv ? "T" : "F");
        // Trailing blanks and line ends are cut from both sides, so "a\r\n " equals "a"; line
        // breaks inside the note must still match exactly.
        std::string memo = vals.value("NOTIZ").toString().toStdString();
        std::string want = r.notiz;
        while (!want.empty() && (want.back() == '\n' || want.back() == '\r' || want.back() == ' '))
            want.pop_back();
        while (!memo.empty() && (memo.back() == '\n' || memo.back() == '\r' || memo.back() == ' '))
            memo.pop_back();
        EXPECT_EQ(memo, want);
    }
}

// Gives the whole file including zero bytes. A file that cannot be opened gives an empty string,
// so callers check the size before they index into it.
std::string fileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

class TableInterop : public ::testing::TestWithParam<Case>
{
};

TEST_P(TableInterop, TablesWrittenHereReadByPeers)
{
    const Case& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.file("SAMPLE.DBF").toStdString();
    Error err;
    ASSERT_TRUE(Table::create(path, sampleFields(), c.format, c.cp, err)) << err.message;
    {
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        std::string why;
        ASSERT_TRUE(writeSample(t, why)) << why;
        // A changed memo that fits keeps its block, a longer one moves to the end; both must
        // still read back everywhere.
        ASSERT_TRUE(t.go(1, &err));
        // Record numbers start at 1, so this is row 0 of the sample. Its own text is put back in
        // the next step because expectSample compares against the unchanged rows.
        ASSERT_TRUE(t.putString("NOTIZ", "x", err));
        ASSERT_TRUE(t.putString("NOTIZ", sampleRows()[0].notiz, err)) << err.message;
        // The header check and the peers read the files from disk, so the close must have
        // succeeded first.
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
    const std::string bytes = fileBytes(QString::fromStdString(path));
    // Guards the reads of bytes 0 and 29; the fixed part of the header is 32 bytes long.
    ASSERT_GT(bytes.size(), 32u);
    EXPECT_EQ(uint8_t(bytes[0]), c.version);
    EXPECT_EQ(uint8_t(bytes[29]), c.cpMark);
    // The end-of-file mark must be the very last byte, with nothing behind it.
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_TRUE(QFile::exists(dir.file(QString("SAMPLE") + c.memoExt)));

    const QString dbf = QString::fromStdString(path);
    int code = 0;
    QString errors;
    // The script's first argument picks the Python module, so one script serves both Python
    // readers; the Perl script takes none.
    QByteArray out =
        runCapture(testsupport::systemPython(),
                   {scriptPath("dbf_read.py"), "dbfread", dbf, c.encoding}, code, &errors);
    ASSERT_EQ(code, 0) << errors.toStdString();
    expectSample(out, "dbfread");

    out = runCapture(testsupport::systemPython(),
                     {scriptPath("dbf_read.py"), "dbf", dbf, c.encoding}, code, &errors);
    ASSERT_EQ(code, 0) << errors.toStdString();
    expectSample(out, "python dbf");

    out = runCapture("perl", {scriptPath("dbf_read.pl"), dbf, c.encoding}, code, &errors);
    ASSERT_EQ(code, 0) << errors.toStdString();
    expectSample(out, "perl XBase");
}

// The python dbf module writes dBase III, FoxPro and Visual FoxPro tables with memos; every
// record must read back here as written.
TEST_P(TableInterop, TablesWrittenByPeerReadHere)
{
    const Case& c = GetParam();
    // Any format other than the first two becomes "vfp", so a case with a new format needs its own
    // branch here.
    const char* kind = c.format == TableFormat::DBase3Memo ? "db3"
                       : c.format == TableFormat::FoxPro2  ? "fp"
                                                           : "vfp";
    testsupport::TempDir dir;
    const QString dbf = dir.file("PEER.DBF");
    QJsonArray recs;
    QJsonArray del;
    const auto rows = sampleRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        QJsonObject o;
        o["NAME"] = QString::fromStdString(r.name);
        o["ORT"] = QString::fromStdString(r.ort);
        o["BETRAG"] = r.betrag;
        o["ANZAHL"] = r.anzahl;
        o["GEBDAT"] = QString::fromStdString(r.gebdat);
        o["AKTIV"] = r.aktiv ? "T" : "F";
        o["NOTIZ"] = QString::fromStdString(r.notiz);
        recs.append(o);
        // A deleted row is still written as a record and only listed for marking, by its position
        // from 0: row 2 is listed as 2 and is record 3 when read below.
        if (r.deleted)
            del.append(int(i));
    }
    QJsonObject spec;
    // The sample values must fit these widths. N(10,2) counts the point and a sign, so it holds at
    // most 9999999.99, and N(5,0) at most 99999.
    spec["spec"] =
        "NAME C(30); ORT C(20); BETRAG N(10,2); ANZAHL N(5,0); GEBDAT D; AKTIV L; NOTIZ M";
    spec["records"] = recs;
    spec["delete"] = del;
    const QString specFile = dir.file("spec.json");
    {
        // The enclosing block closes the file, which writes out Qt's buffer before the script
        // reads it.
        QFile f(specFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(spec).toJson());
    }
    int code = 0;
    QString errors;
    runCapture(testsupport::systemPython(),
               {scriptPath("dbf_write.py"), dbf, kind, c.encoding, specFile}, code, &errors);
    ASSERT_EQ(code, 0) << errors.toStdString();

    Table t;
    Error err;
    ASSERT_TRUE(t.open(dbf.toStdString(), ShareMode::Shared, true, err)) << err.message;
    // The open is given no code page, so this value has to come from the file the peer wrote.
    EXPECT_EQ(t.codePage(), c.cp);
    // Deleted records count too. The loop below relies on equal counts, and on record n being row
    // n - 1.
    ASSERT_EQ(t.recordCount(), rows.size());
    for (uint32_t n = 1; n <= rows.size(); ++n) {
        const auto& r = rows[n - 1];
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(t.go(n, &err)) << err.message;
        EXPECT_EQ(t.getTrimmed("NAME"), r.name);
        EXPECT_EQ(t.getTrimmed("ORT"), r.ort);
        EXPECT_DOUBLE_EQ(t.getDouble("BETRAG"), r.betrag);
        EXPECT_DOUBLE_EQ(t.getDouble("ANZAHL"), r.anzahl);
        EXPECT_EQ(t.getDate("GEBDAT"), r.gebdat);
        EXPECT_EQ(t.getBool("AKTIV"), r.aktiv);
        std::string memo;
        // The lower-case name must find the field declared as NOTIZ. The note is then compared
        // without trimming, unlike in expectSample.
        ASSERT_TRUE(t.getMemo(t.fieldIndex("notiz"), memo, err)) << err.message;
        EXPECT_EQ(memo, r.notiz);
        EXPECT_EQ(t.deleted(), r.deleted);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TableInterop, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace

namespace
{

// Visual FoxPro's binary field types: integer, currency, date-time and double, written by the
// python dbf module and read here, and written here and read by dbfread.
TEST(TableInteropTypes, VisualFoxProBinaryFields)
{
    testsupport::TempDir dir;
    const QString peer = dir.file("VFPTYPES.DBF");
    int code = 0;
    QString errors;
    // The second row carries the edge cases: negative numbers, a date-time of None and an empty
    // memo.
    runCapture(testsupport::systemPython(),
               {"-c",
                "import dbf, datetime, decimal, sys\n"
                "t = dbf.Table(sys.argv[1], 'N1 I; C1 Y; T1 T; B1 B; M1 M', dbf_type='vfp', "
                "codepage='cp1252')\n"
                "t.open(dbf.READ_WRITE)\n"
                "t.append((42, decimal.Decimal('12.3456'), datetime.datetime(2024,5,6,7,8,9), "
                "3.25, 'Grüße'))\n"
                "t.append((-7, decimal.Decimal('-1.5'), None, -0.5, ''))\n"
                "t.close()\n",
                peer},
               code, &errors);
    ASSERT_EQ(code, 0) << errors.toStdString();
    Table t;
    Error err;
    ASSERT_TRUE(t.open(peer.toStdString(), ShareMode::Shared, true, err)) << err.message;
    ASSERT_EQ(t.recordCount(), 2u);
    ASSERT_TRUE(t.go(1, &err));
    EXPECT_DOUBLE_EQ(t.getDouble("N1"), 42);
    // Currency is stored as a whole number of ten-thousandths, so 12.3456 is on file as 123456.
    EXPECT_DOUBLE_EQ(t.getDouble("C1"), 12.3456);
    // A date-time reads as year, month, day, hour, minute and second in 14 digits; getDate gives
    // the first eight.
    EXPECT_EQ(t.getString("T1"), "20240506070809");
    EXPECT_EQ(t.getDate(t.fieldIndex("T1")), "20240506");
    EXPECT_DOUBLE_EQ(t.getDouble("B1"), 3.25);
    EXPECT_EQ(t.getString("M1"), "Grüße");
    ASSERT_TRUE(t.go(2, &err));
    EXPECT_DOUBLE_EQ(t.getDouble("N1"), -7);
    EXPECT_DOUBLE_EQ(t.getDouble("C1"), -1.5);
    EXPECT_EQ(t.getString("T1"), "");
    // The same Table object is opened on another file below.
    EXPECT_TRUE(t.close());

    const std::string own = dir.file("OWN.DBF").toStdString();
    ASSERT_TRUE(Table::create(
        own,
        {{"N1", 'I', 4, 0},
         {"C1", 'Y', 8, 4},
         {"T1", 'T', 8, 0},
         {"B1", 'B', 8, 2},
         {"M1", 'M', 4, 0}}, // dbfread looks for a memo file whenever a B field is there
        TableFormat::VisualFoxPro, CodePage::Ansi1252, err))
        << err.message;
    ASSERT_TRUE(t.open(own, ShareMode::Exclusive, false, err));
    ASSERT_TRUE(t.appendBlank(err));
    ASSERT_TRUE(t.putDouble("N1", -123456, err));
    ASSERT_TRUE(t.putDouble("C1", 99.125, err));
    // A date put into a date-time field means midnight, so dbfread must report 20240229000000.
    ASSERT_TRUE(t.putDate("T1", "20240229", err));
    ASSERT_TRUE(t.putDouble("B1", 0.1, err));
    Error e;
    // 3e9 is above 2147483647, the largest value of a four-byte signed integer. The refused put
    // must leave -123456 in the field, which dbfread confirms below.
    EXPECT_FALSE(t.putDouble("N1", 3e9, e));
    EXPECT_EQ(e.code, ErrorCode::ValueTooLong);
    ASSERT_TRUE(t.close(&err));
    const QByteArray out =
        runCapture(testsupport::systemPython(),
                   {scriptPath("dbf_read.py"), "dbfread", QString::fromStdString(own), "cp1252"},
                   code, &errors);
    ASSERT_EQ(code, 0) << errors.toStdString();
    // A missing level in the JSON does not crash but ends in 0 or empty text, which none of the
    // expectations below accepts.
    const QJsonObject vals = QJsonDocument::fromJson(out)
                                 .object()
                                 .value("records")
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value("values")
                                 .toObject();
    EXPECT_DOUBLE_EQ(vals.value("N1").toDouble(), -123456);
    EXPECT_DOUBLE_EQ(vals.value("C1").toDouble(), 99.125);
    EXPECT_EQ(vals.value("T1").toString().toStdString(), "20240229000000");
    EXPECT_DOUBLE_EQ(vals.value("B1").toDouble(), 0.1);
}

// A dBase IV table with its memo file (block headers FF FF 08 00), written by Perl's XBase and
// marked 0x8B as dBase IV writes it: read here, refused for writing.
TEST(TableInteropTypes, DBaseFourMemosAreRead)
{
    testsupport::TempDir dir;
    const QString base = dir.file("D4");
    int code = 0;
    QString errors;
    // The text is given as single cp1252 bytes, \xfc being ü, and must come back as UTF-8. The
    // second note of 1500 characters is longer than two 512-byte blocks.
    runCapture("perl",
               {"-MXBase", "-e",
                "my $t = XBase->create(name => $ARGV[0], version => 4, field_names => "
                "['NAME','NOTIZ','ZAHL'],"
                " field_types => ['C','M','N'], field_lengths => [20,10,8], field_decimals => "
                "[0,0,2]) or die XBase->errstr;"
                " $t->set_record(0, \"M\\xfcller\", \"Memo eins \\xe4\\xf6\\xfc\", 12.5) or die "
                "$t->errstr;"
                " $t->set_record(1, 'Zwei', 'x' x 1500, -3) or die $t->errstr; $t->close;",
                base},
               code, &errors);
    ASSERT_EQ(code, 0) << errors.toStdString();
    const std::string path = (base + ".dbf").toStdString();
    {
        QFile f(QString::fromStdString(path));
        // ReadWrite keeps the contents, where WriteOnly alone would empty the file; the write then
        // replaces byte 0 only.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("\x8B", 1);
    }
    Table t;
    Error err;
    // The open for writing must fail with Unsupported and leave the object fit for the read-only
    // open that follows.
    EXPECT_FALSE(t.open(path, ShareMode::Exclusive, false, err));
    EXPECT_EQ(err.code, ErrorCode::Unsupported);
    ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err)) << err.message;
    ASSERT_EQ(t.recordCount(), 2u);
    ASSERT_TRUE(t.go(1, &err));
    EXPECT_EQ(t.getTrimmed("NAME"), "Müller");
    EXPECT_EQ(t.getString("NOTIZ"), "Memo eins äöü");
    EXPECT_DOUBLE_EQ(t.getDouble("ZAHL"), 12.5);
    ASSERT_TRUE(t.go(2, &err));
    // The exact comparison also proves that no byte of the block header or padding gets into the
    // text.
    EXPECT_EQ(t.getString("NOTIZ"), std::string(1500, 'x'));
}

} // namespace
