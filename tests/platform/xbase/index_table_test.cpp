// Index files built and kept up to date through the table, read together with the DBF by Perl's
// XBase (prepare_select_with_index): the orders of the system's key expressions match, after the
// build and after appends and changed keys.
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <fstream>
#include <random>
#include <sstream>

using namespace xbase;
using testsupport::TempDir;

namespace
{

// PNR values of the rows in the order Perl walks the index.
std::vector<std::string> perlOrder(const std::string& dbf, const std::string& index,
                                   const char* tag, const char* type)
{
    // The script takes the table, index file, tag and key type as arguments and prints the PNR of
    // each fetched row on its own line. Either die ends Perl with a non-zero status, which the
    // expectation on the run's result catches.
    const QString script = QStringLiteral(
        "use XBase; my ($d,$i,$t,$y)=@ARGV; my $tb=XBase->new($d) or die XBase->errstr;"
        "my $c=$tb->prepare_select_with_index([$i,$t,$y],'PNR') or die $tb->errstr;"
        "while (my @r=$c->fetch) { print $r[0], \"\\n\" }");
    QString out;
    EXPECT_EQ(testsupport::runProgram("perl",
                                      {"-e", script, QString::fromStdString(dbf),
                                       QString::fromStdString(index), QString::fromLatin1(tag),
                                       QString::fromLatin1(type)},
                                      &out),
              0)
        << out.toStdString();
    std::vector<std::string> v;
    std::istringstream in(out.toStdString());
    std::string l;
    while (std::getline(in, l))
        if (!l.empty())
            v.push_back(l);
    return v;
}

// Selects the order by its tag name and collects PNR from the first entry to the end of the table.
// The result has the same shape as perlOrder's, so the two lists can be compared element by
// element. The table must be open with the index attached.
std::vector<std::string> ourOrder(Table& t, const char* tag)
{
    std::vector<std::string> v;
    Error err;
    EXPECT_TRUE(t.setOrder(tag, &err)) << err.message;
    // The results of goTop and skip are not looked at in the loop; an error they report shows up
    // in the check of err after it.
    for (t.goTop(&err); !t.eof(); t.skip(1, &err))
        v.push_back(t.getTrimmed("PNR"));
    EXPECT_FALSE(err) << err.message;
    return v;
}

// One index of the test: name is the file's base name and also the tag both readers select, expr
// the key expression, and perlType the key type handed to the Perl script.
struct Order {
    const char* name;
    const char* expr;
    const char* perlType;
};

// The three keys differ in kind: two joined fields, a function of a field, and a number, which
// Perl has to be told to read as N.
const Order kOrders[] = {
    {"INNR", "JAHR+PNR", "C"},
    {"INNAME", "Upper(NAME)", "C"},
    {"INPUNKTE", "PUNKTE", "N"},
};

TEST(IndexThroughTable, PerlWalksTheTableInTheSameOrders)
{
    for (IndexFormat format : {IndexFormat::CDX, IndexFormat::NTX}) {
        SCOPED_TRACE(format == IndexFormat::CDX ? "CDX" : "NTX");
        TempDir dir;
        const std::string dbf = dir.str() + "/PRUEFUNG.DBF";
        const std::vector<FieldInfo> fields{
            {"JAHR", 'C', 6, 0}, {"PNR", 'C', 5, 0}, {"NAME", 'C', 40, 0}, {"PUNKTE", 'N', 6, 2}};
        Error err;
        ASSERT_TRUE(Table::create(dbf, fields,
                                  format == IndexFormat::CDX ? TableFormat::FoxPro2
                                                             : TableFormat::DBase3Memo,
                                  CodePage::Ansi1252, err))
            << err.message;
        Table t;
        ASSERT_TRUE(t.open(dbf, ShareMode::Exclusive, false, err)) << err.message;
        std::mt19937 rng(8);
        const char* names[] = {"Müller", "müller", "Meier", "Öztürk", "Abel", "Zöllner", "Bauer"};
        // Each record gets its own number, so comparing PNR lists also compares the order of
        // records whose keys are equal. The two add calls use 10000 to 12199, which fits the
        // field's five characters.
        int pnr = 10000;
        auto add = [&](int n) {
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(t.appendBlank(err)) << err.message;
                EXPECT_TRUE(t.putString("JAHR", rng() % 2 ? "2024SO" : "2023WI", err));
                EXPECT_TRUE(t.putString("PNR", std::to_string(pnr++), err));
                EXPECT_TRUE(t.putString(
                    "NAME", std::string(names[rng() % 7]) + " " + std::to_string(rng() % 100),
                    err));
                // The cast to int comes before the subtraction so that the result can go below
                // zero. The values run from -50.00 to 149.99, and both ends fill the six places of
                // the field exactly.
                EXPECT_TRUE(t.putDouble("PUNKTE", double(int(rng() % 20000) - 5000) / 100.0, err));
                ASSERT_FALSE(err) << err.message;
            }
        };
        add(1500);
        const char* ext = format == IndexFormat::CDX ? ".CDX" : ".NTX";
        // The indexes are created after the first 1500 records, so these keys come from the build,
        // while the later appends and changes have to be entered one by one.
        for (const Order& o : kOrders) {
            IndexOptions opt;
            opt.keyExpr = o.expr;
            ASSERT_TRUE(t.createIndex(dir.str() + "/" + o.name + ext, format, opt, nullptr, err))
                << err.message;
        }
        // Appends and changed keys go into every attached index.
        add(700);
        // Changes 169 records, from 7 to 2191, so both built and appended keys are replaced.
        // Record 7, for example, becomes "Neu Müller" with -33.5 points. At most seven different
        // names arise, which gives long runs of equal keys. JAHR and PNR stay, so the INNR keys do
        // not move.
        for (uint32_t r = 7; r <= 2200; r += 13) {
            ASSERT_TRUE(t.go(r, &err));
            EXPECT_TRUE(t.putString("NAME", std::string("Neu ") + names[r % 7], err));
            EXPECT_TRUE(t.putDouble("PUNKTE", double(r % 97) - 40.5, err));
        }
        ASSERT_TRUE(t.flush(err)) << err.message;
        // Our own walks need the open table, so their results are kept here; Perl reads the files
        // only after the close.
        std::vector<std::vector<std::string>> ours;
        for (const Order& o : kOrders)
            ours.push_back(ourOrder(t, o.name));
        ASSERT_TRUE(t.close(&err)) << err.message;
        for (size_t i = 0; i < std::size(kOrders); ++i) {
            SCOPED_TRACE(kOrders[i].name);
            // 1500 and 700 records. The count is checked on its own because two equal lists could
            // both lack a record.
            EXPECT_EQ(ours[i].size(), 2200u);
            const std::string file = dir.str() + "/" + kOrders[i].name + ext;
            EXPECT_EQ(perlOrder(dbf, file, kOrders[i].name, kOrders[i].perlType), ours[i]);
            // The mark of a change in progress lies in a header byte that other xBase software
            // leaves alone: a file that carries it reads the same there.
            {
                // Opening for reading and writing keeps the file's content; with out alone it
                // would be cut to nothing. The inner block closes the stream, so the byte is in
                // the file before Perl runs again.
                std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
                f.seekp(279);
                f.put(1);
            }
            EXPECT_EQ(perlOrder(dbf, file, kOrders[i].name, kOrders[i].perlType), ours[i])
                << "with the mark set";
        }
    }
}

// An index whose free-page list leads into a leaf in use: appends through the table take new
// pages, and the order still holds every record, as Perl reads it too.
TEST(IndexThroughTable, AppendsKeepEveryRecordWhenTheFreeListLeadsIntoALeaf)
{
    for (IndexFormat format : {IndexFormat::CDX, IndexFormat::NTX}) {
        const bool cdx = format == IndexFormat::CDX;
        SCOPED_TRACE(cdx ? "CDX" : "NTX");
        TempDir dir;
        const std::string dbf = dir.str() + "/PRUEFUNG.DBF";
        const std::string ix = dir.str() + (cdx ? "/INNAME.CDX" : "/INNAME.NTX");
        Error err;
        ASSERT_TRUE(Table::create(dbf, {{"PNR", 'C', 5, 0}, {"NAME", 'C', 30, 0}},
                                  cdx ? TableFormat::FoxPro2 : TableFormat::DBase3Memo,
                                  CodePage::Ansi1252, err))
            << err.message;
        // PNR follows the record's index i, and the name scatters the keys: 10007 is prime, so i *
        // 7919 % 10007 differs for each i used here (1 gives 7919, 2 gives 5831). Later appends
        // therefore fall between existing keys rather than all at the end.
        auto append = [&](Table& t, int from, int n) {
            for (int i = from; i < from + n; ++i)
                ASSERT_TRUE(t.appendBlank(err) &&
                            t.putString("PNR", std::to_string(10000 + i), err) &&
                            t.putString("NAME", "Name " + std::to_string(i * 7919 % 10007), err))
                    << err.message;
        };
        {
            // This table lives in its own block and is closed before the index file's header is
            // altered below.
            Table t;
            ASSERT_TRUE(t.open(dbf, ShareMode::Exclusive, false, err)) << err.message;
            append(t, 0, 300);
            IndexOptions o;
            o.keyExpr = "NAME";
            ASSERT_TRUE(t.createIndex(ix, format, o, nullptr, err)) << err.message;
            ASSERT_TRUE(t.close(&err)) << err.message;
        }
        {
            // Free list head (CDX: at 4, NTX: at 8) = the first leaf (CDX 2560, NTX 1024).
            std::fstream io(ix, std::ios::in | std::ios::out | std::ios::binary);
            // The page offset is written low byte first: 2560 becomes 00 0A 00 00 and 1024 becomes
            // 00 04 00 00.
            const uint32_t leaf = cdx ? 2560 : 1024;
            const char head[4] = {char(leaf & 0xFF), char(leaf >> 8), 0, 0};
            io.seekp(cdx ? 4 : 8);
            io.write(head, 4);
        }
        Table t;
        ASSERT_TRUE(t.open(dbf, ShareMode::Exclusive, false, err)) << err.message;
        // The index is attached before the appends, so that their keys go into it and new pages
        // are asked for while the altered list head is in place.
        ASSERT_TRUE(t.openIndex(ix, err)) << err.message;
        append(t, 300, 30);
        ASSERT_TRUE(t.flush(err)) << err.message;
        const std::vector<std::string> ours = ourOrder(t, "INNAME");
        ASSERT_TRUE(t.close(&err)) << err.message;
        // 300 records from the build and 30 appended; a leaf overwritten as a free page would cost
        // keys and show here.
        EXPECT_EQ(ours.size(), 330u);
        EXPECT_EQ(perlOrder(dbf, ix, "INNAME", "C"), ours);
    }
}

} // namespace
