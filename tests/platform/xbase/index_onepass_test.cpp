// Index files built for several orders in one pass over the records (re-index, pack, a build of
// several files at once) come out byte for byte as the build of each order on its own writes
// them, and as this engine has always written them (a digest of every file of the fixture).
// The fixture has duplicate keys, deleted records, umlauts, empty keys, a descending, a unique
// and a FOR order, numeric and date keys, in both index formats. The memo file a pack writes in
// large pieces equals the one its memo-by-memo writes gave.
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace xbase;

namespace
{

struct Order {
    const char* file;
    const char* key;
    const char* cond;
    bool descending;
    bool unique;
};

const Order kOrders[] = {
    {"INNR", "JAHR+PNR", "", false, false},
    {"INNAME", "UPPER(NAME)", "", false, false},
    {"INAVNR", "AVNR", "", false, false},
    {"INBETRAG", "BETRAG", "", true, false},
    {"INDATUM", "DATUM", "", false, false},
    {"INEINZ", "UPPER(NAME)", "BETRAG > 0", false, true},
    {"INJAHRNA", "JAHR+UPPER(NAME+AVNR)", "", true, false},
};

struct FormatCase {
    const char* label;
    TableFormat table;
    IndexFormat index;
    const char* ext;
    // SHA-256 over the files of kOrders in turn: built fresh, and after the pack; and of the
    // memo file after the pack.
    const char* fresh;
    const char* packed;
    const char* memoExt;
    const char* memo;
};

const FormatCase kCases[] = {
    {"CDX", TableFormat::FoxPro2, IndexFormat::CDX, ".CDX",
     "2da74cdcd2ea63975151f1d8e722542ecedf1d1351eded1b9bb09c9e9ae6c9c5",
     "6d3250ce39c293d7a811819df8d4d4c34ef77aa31ae4ccc2f8c5aa9153352b80", ".FPT",
     "166cc8be1085849a79ab9e4bf1c7a45ce7678ce92a4111d57dc215565722b035"},
    {"NTX", TableFormat::DBase3Memo, IndexFormat::NTX, ".NTX",
     "116f0edbbbf7af4a804dfa65a5cca663c561e943706be669a922f829b4394aac",
     "c04c5ee7267c7df78b0d58cd93d2fe50a042f59dae97c462f3a3dd86739a4428", ".DBT",
     "65a0fbafbb2ef4abf358e7ea662fb74dc4963463d5892a93786e2c6e951e84c0"},
};

class OnePass : public ::testing::TestWithParam<FormatCase>
{
  protected:
    void SetUp() override
    {
        path = dir.file("PRUEF.DBF").toStdString();
        const std::vector<FieldInfo> fields{
            {"NAME", 'C', 30, 0},  {"JAHR", 'C', 6, 0},  {"PNR", 'C', 5, 0},   {"AVNR", 'C', 20, 0},
            {"BETRAG", 'N', 9, 2}, {"DATUM", 'D', 8, 0}, {"NOTIZ", 'M', 10, 0}};
        ASSERT_TRUE(Table::create(path, fields, GetParam().table, CodePage::Oem850, err))
            << err.message;
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        std::mt19937 rng(7);
        const char* stems[] = {"Müller", "Mayer", "Özdemir", "Weiß", "Abel", "", "Ärmel", "Zander"};
        for (int i = 0; i < 900; ++i) {
            std::string name = stems[rng() % 8];
            if (rng() % 3)
                name += " " + std::to_string(rng() % 60);
            const std::string avnr = i % 7 == 0 ? "" : "AV" + std::to_string(rng() % 400);
            const bool ok =
                t.appendBlank(err) && t.putString("NAME", name, err) &&
                t.putString("JAHR", i % 5 ? "2024SO" : "2025WI", err) &&
                t.putString("PNR", std::to_string(rng() % 300), err) &&
                t.putString("AVNR", avnr, err) &&
                t.putDouble("BETRAG", double(int(rng() % 20001) - 10000) / 100.0, err) &&
                (i % 6 == 0 ||
                 t.putDate("DATUM", std::to_string(19900101 + int(rng() % 30) * 10000), err)) &&
                (i % 4 != 0 || t.putString("NOTIZ", "Notiz " + std::to_string(i), err)) &&
                (i % 9 != 4 || t.deleteRecord(err));
            ASSERT_TRUE(ok) << err.message;
        }
        ASSERT_TRUE(t.close(&err)) << err.message;
    }

    std::string file(const Order& o, const char* prefix = "") const
    {
        return dir.file(QString(prefix) + o.file + GetParam().ext).toStdString();
    }
    static IndexOptions options(const Order& o)
    {
        IndexOptions opt;
        opt.keyExpr = o.key;
        opt.forExpr = o.cond;
        opt.descending = o.descending;
        opt.unique = o.unique;
        return opt;
    }
    static QByteArray bytes(const std::string& p)
    {
        QFile f(QString::fromStdString(p));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Builds every order on its own into files named with `prefix`; their bytes by order.
    std::vector<QByteArray> perOrder(Table& t, const char* prefix)
    {
        std::vector<QByteArray> out;
        for (const Order& o : kOrders) {
            IndexOptions opt = options(o);
            opt.tagName = o.file; // the name the file of the order carries
            EXPECT_TRUE(t.createIndex(file(o, prefix), GetParam().index, opt, {}, err))
                << err.message;
            out.push_back(bytes(file(o, prefix)));
        }
        EXPECT_TRUE(t.closeIndexes(&err)) << err.message;
        for (const Order& o : kOrders)
            std::filesystem::remove(file(o, prefix));
        return out;
    }
    // Checks the files of kOrders against `expected` and the digest; `what` names the run.
    void expectFiles(const std::vector<QByteArray>& expected, const char* digest, const char* what)
    {
        QCryptographicHash all(QCryptographicHash::Sha256);
        for (size_t i = 0; i < std::size(kOrders); ++i) {
            const QByteArray got = bytes(file(kOrders[i]));
            EXPECT_FALSE(got.isEmpty()) << what << ": " << kOrders[i].file;
            EXPECT_TRUE(got == expected[i]) << what << ": " << kOrders[i].file << " differs";
            all.addData(got);
        }
        EXPECT_EQ(all.result().toHex().toStdString(), digest) << what;
    }

    testsupport::TempDir dir;
    std::string path;
    Error err;
};

TEST_P(OnePass, ReindexAndPackWriteTheFilesOfTheBuildsPerOrder)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    const std::vector<QByteArray> fresh = perOrder(t, "E");
    std::vector<IndexBuild> builds;
    for (const Order& o : kOrders)
        builds.push_back(IndexBuild{file(o), GetParam().index, options(o)});
    std::vector<Error> errors;
    uint32_t progress = 0;
    ASSERT_TRUE(t.createIndexes(
        builds, [&](uint32_t) { return ++progress > 0; }, errors));
    EXPECT_EQ(progress, 900u);
    EXPECT_EQ(t.indexCount(), int(std::size(kOrders)));
    EXPECT_EQ(t.order(), int(std::size(kOrders)));
    expectFiles(fresh, GetParam().fresh, "built at once");
    ASSERT_TRUE(t.reindex(err)) << err.message;
    expectFiles(fresh, GetParam().fresh, "reindex");

    ASSERT_TRUE(t.pack(err)) << err.message;
    ASSERT_EQ(t.recordCount(), 800u);
    EXPECT_EQ(QCryptographicHash::hash(
                  bytes(dir.file(QString("PRUEF") + GetParam().memoExt).toStdString()),
                  QCryptographicHash::Sha256)
                  .toHex()
                  .toStdString(),
              GetParam().memo);
    ASSERT_TRUE(t.closeIndexes(&err)) << err.message;
    expectFiles(perOrder(t, "P"), GetParam().packed, "pack");
}

TEST_P(OnePass, AFileThatFailsLeavesTheOthersBuilt)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    IndexOptions bad;
    bad.keyExpr = "NAME + BETRAG"; // text and number do not add
    std::vector<IndexBuild> builds{
        {file(kOrders[0]), GetParam().index, options(kOrders[0])},
        {file(Order{"INFEHL", "", "", false, false}), GetParam().index, bad},
        {file(kOrders[1]), GetParam().index, options(kOrders[1])}};
    std::vector<Error> errors;
    EXPECT_FALSE(t.createIndexes(builds, {}, errors));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_FALSE(errors[0]);
    EXPECT_EQ(errors[1].code, ErrorCode::TypeMismatch);
    EXPECT_FALSE(errors[2]);
    EXPECT_FALSE(std::filesystem::exists(builds[1].path));
    EXPECT_EQ(t.indexCount(), 2);
    EXPECT_EQ(t.order(), 2);
    EXPECT_TRUE(t.check(err)) << err.message;
}

INSTANTIATE_TEST_SUITE_P(Both, OnePass, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
