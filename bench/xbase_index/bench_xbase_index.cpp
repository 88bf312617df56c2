// Times the index work the table does most: a rebuild of 50,000 keys, a walk over them, seeks,
// and appends that update five indexes (as many appends as keys). Targets: rebuild <= 0.045 s, walk
// <= 0.02 s, seek < 20 us, appends with five indexes at most 3 times the raw page writes they
// must make (see kAppendRatio). Prints the figures for both
// formats, each with its ratio to an in-memory reference over the same keys measured in the same
// run (sorting them, a pass over the sorted keys, a binary search, an ordered set). Ends with exit
// code 1 when an index operation failed.
//
//   bench_xbase_index [keys=50000]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "platform/system/memory.h"
#include "platform/xbase/index.h"
#include "platform/xbase/io_count.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace xbase;
using Clock = std::chrono::steady_clock;

namespace
{

// An append that flushes five indexes must write, per index file, what its format keeps a change
// in, whatever engine writes it: the leaf page that takes the key, and the header sector with the
// change counter other programs compare before they trust their cached pages. NTX: a 1,024-byte
// leaf page and the first 512-byte sector of the 1,024-byte header (its version counter). CDX: a
// 512-byte leaf page, the first sector of the tag's header and the first sector of the file's
// header (the tag directory, with its change counter and free list). The floor is as many raw
// pwrite() calls of those sizes, measured in the same run: it comes from the formats alone, not
// from the engine's count of its own writes (printed beside it). The rate of appends depends on
// the machine, the ratio to the floor does not (target <= 3).
constexpr double kAppendRatio = 3;

std::vector<size_t> writesOfAnInsert(IndexFormat f)
{
    if (f == IndexFormat::NTX)
        return {1024, 512}; // leaf page, header sector with the version counter
    return {512, 512, 512}; // leaf page, tag header sector, file header sector
}

// Seconds `inserts` rounds of the writes `sizes` take as raw pwrite() calls, each to a page of its
// own within a small file (as an index's hot pages are).
double rawPageWrites(const std::filesystem::path& dir, uint64_t inserts,
                     const std::vector<size_t>& sizes)
{
    const std::string scratch = (dir / "SEITEN.BIN").string();
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return 0;
    unsigned char page[1024] = {};
    const auto t0 = Clock::now();
    bool written = true;
    for (uint64_t i = 0; i < inserts && written; ++i) {
        page[0] = static_cast<unsigned char>(i);
        off_t at = off_t((i % 16) * 4 * sizeof page);
        for (const size_t bytes : sizes) {
            written = written && ::pwrite(fd, page, bytes, at) == ssize_t(bytes);
            at += off_t(sizeof page);
        }
    }
    const double s = written ? std::chrono::duration<double>(Clock::now() - t0).count() : 0;
    ::close(fd);
    std::filesystem::remove(scratch);
    return s;
}

// A rebuild sorts the keys and writes their pages (an NTX file, without key compression, about
// twice the bytes of a CDX file): against std::sort of the same keys in memory,
// measured in the same run.
constexpr double kRebuildRatio = 3;

class Row : public RecordView
{
  public:
    const std::vector<FieldInfo>* fields = nullptr;
    std::vector<Value> values;
    uint32_t no = 0;
    const std::vector<FieldInfo>& fieldInfos() const override { return *fields; }
    Value value(int i) const override { return values[size_t(i)]; }
    uint32_t recno() const override { return no; }
    bool deleted() const override { return false; }
};

class Rows : public RecordSource
{
  public:
    std::vector<FieldInfo> fields{{"JAHR", 'C', 6, 0},
                                  {"PNR", 'C', 5, 0},
                                  {"NAME", 'C', 40, 0},
                                  {"AVNR", 'C', 30, 0},
                                  {"TINDEX", 'C', 25, 0}};
    std::vector<std::vector<Value>> rows;
    Row cur;
    uint32_t recordCount() const override { return uint32_t(rows.size()); }
    const RecordView& at(uint32_t r) override
    {
        cur.fields = &fields;
        cur.values = rows[r - 1];
        cur.no = r;
        return cur;
    }
};

Value text(std::string s, size_t n)
{
    s.resize(n, ' ');
    return Value::character(s);
}

double seconds(Clock::time_point a)
{
    return std::chrono::duration<double>(Clock::now() - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const uint32_t count = uint32_t(std::max(1, argc > 1 ? std::atoi(argv[1]) : 50000));
    const auto dir = std::filesystem::temp_directory_path() / "bench_xbase_index";
    std::filesystem::create_directories(dir);
    Rows src;
    std::mt19937 rng(1);
    for (uint32_t i = 0; i < count; ++i) {
        src.rows.push_back({text("2024SO", 6), text(std::to_string(10000 + rng() % 90000), 5),
                            text("Name" + std::to_string(rng()), 40),
                            text("AV" + std::to_string(rng()), 30),
                            text(std::to_string(rng()) + std::to_string(i), 25)});
    }
    const char* exprs[] = {"JAHR+PNR", "UPPER(NAME)", "AVNR", "TINDEX", "JAHR+UPPER(NAME)"};
    // References over the same keys (upper case, as the index stores them).
    std::vector<std::pair<std::string, uint32_t>> keys;
    for (uint32_t i = 0; i < src.rows.size(); ++i) {
        std::string k = src.rows[i][2].str;
        for (char& c : k)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        keys.emplace_back(k, i + 1);
    }
    auto r0 = Clock::now();
    std::vector<std::pair<std::string, uint32_t>> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    const double sortRef = seconds(r0);
    r0 = Clock::now();
    size_t refBytes = 0;
    for (const auto& k : sorted)
        refBytes += k.first.size() + k.second;
    const double walkRef = seconds(r0);
    const int refSeeks = 200000;
    std::mt19937 refRng(2);
    uint32_t refHits = 0;
    r0 = Clock::now();
    for (int i = 0; i < refSeeks; ++i) {
        const auto& k = keys[refRng() % keys.size()];
        refHits += std::lower_bound(sorted.begin(), sorted.end(), k) != sorted.end();
    }
    const double seekRef = seconds(r0) / refSeeks * 1e6;
    r0 = Clock::now();
    {
        std::vector<std::multiset<std::pair<std::string, uint32_t>>> sets(5);
        for (const auto& k : keys)
            for (auto& set : sets)
                set.insert(k);
    }
    const double insertRef = double(keys.size()) / seconds(r0);
    std::printf("references: std::sort %.4f s, pass over the sorted keys %.6f s (%zu), binary "
                "search %.2f us (%u), 5 ordered sets %.0f "
                "inserts/s\n",
                sortRef, walkRef, refBytes, seekRef, refHits, insertRef);
    int failures = 0;
    for (IndexFormat f : {IndexFormat::CDX, IndexFormat::NTX}) {
        const char* ext = f == IndexFormat::CDX ? ".cdx" : ".ntx";
        Error err;
        IndexOptions o;
        o.keyExpr = "UPPER(NAME)";
        auto t0 = Clock::now();
        auto idx = Index::create((dir / (std::string("b") + ext)).string(), f, o, src.fields,
                                 CodePage::Ansi1252, src, [](uint32_t) { return true; }, err);
        const double build = seconds(t0);
        if (!idx) {
            std::printf("build failed: %s\n", err.message.c_str());
            return 1;
        }
        // A walk over every key, first to last, as a listing in index order does.
        t0 = Clock::now();
        uint64_t walked = 0;
        for (uint32_t r = idx->first(err); r != 0; r = idx->next(err))
            ++walked;
        const double walk = seconds(t0);
        std::printf("%s: walk over %llu keys %.4f s (ratio to the pass %.0f, target <= 0.02)%s%s\n",
                    ext + 1, (unsigned long long)walked, walk, walk / walkRef,
                    benchgoal::over(walk, 0.02), err ? " FAILED" : "");
        const int seeks = 200000;
        t0 = Clock::now();
        uint32_t hits = 0;
        for (int i = 0; i < seeks; ++i) {
            const auto& row = src.rows[rng() % src.rows.size()];
            hits += idx->seek(idx->keyOf(src.at(1 + uint32_t(rng() % src.rows.size()))), false,
                              err) != 0;
            (void)row;
        }
        const double seek = seconds(t0) / seeks * 1e6;

        // Appends: five indexes over an empty table, each append inserts five keys and flushes.
        Rows empty;
        std::vector<std::unique_ptr<Index>> five;
        for (int k = 0; k < 5; ++k) {
            o.keyExpr = exprs[k];
            five.push_back(Index::create((dir / ("a" + std::to_string(k) + ext)).string(), f, o,
                                         src.fields, CodePage::Ansi1252, empty, nullptr, err));
        }
        const uint32_t appends = count;
        const uint32_t flushEvery =
            std::getenv("FLUSH_EVERY") ? uint32_t(std::atoi(std::getenv("FLUSH_EVERY"))) : 1;
        const IoCalls callsBefore = ioCalls();
        t0 = Clock::now();
        for (uint32_t r = 1; r <= appends; ++r) {
            const RecordView& rec = src.at(r);
            for (auto& ix : five) {
                ix->insert(ix->keyOf(rec), r, err);
                if (r % flushEvery == 0)
                    (void)ix->flush(err); // a failed write shows in `err`, checked after the run
            }
        }
        for (auto& ix : five)
            (void)ix->flush(err);
        const double app = appends / seconds(t0);
        const IoCalls appendCalls = ioCalls() - callsBefore;
        const std::vector<size_t> formatWrites = writesOfAnInsert(f);
        size_t formatBytes = 0;
        for (const size_t b : formatWrites)
            formatBytes += b;
        const double floor = rawPageWrites(dir, uint64_t(appends) * 5, formatWrites);
        const double appendRatio = floor > 0 ? (appends / app) / floor : 0;
        std::printf("%s: rebuild %u keys %.4f s (target <= 0.045)%s, ratio to std::sort %.1f "
                    "(target <= %.0f)%s, seek %.2f us (ratio %.1f, target < 20)%s, %u hits, "
                    "appends with 5 indexes %.0f/s (the engine counts %.1f writes each), ratio "
                    "%.1f to the %zu raw page writes of %zu bytes each append must make by the "
                    "format (%.3f s; target <= %.0f)%s\n",
                    ext + 1, count, build, benchgoal::over(build, 0.045), build / sortRef,
                    kRebuildRatio, benchgoal::over(build / sortRef, kRebuildRatio), seek,
                    seek / seekRef, benchgoal::over(seek, 20), hits, app,
                    double(appendCalls.writes) / appends, appendRatio, 5 * formatWrites.size(),
                    5 * formatBytes, floor, kAppendRatio,
                    benchgoal::over(appendRatio, kAppendRatio));
        if (err) {
            std::printf("%s: FAILED: %s\n", ext + 1, err.message.c_str());
            ++failures;
        }
    }
    std::filesystem::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
