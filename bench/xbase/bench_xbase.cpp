// Table engine timings on a candidate-like table: about 60 fields, 2.5 KB a record, one memo,
// five index files. Prints each figure, its target and its ratio to a reference measured in the
// same run on the same file (raw system calls), since absolute times vary on a busy machine.
//
//   bench_xbase [records] [folder]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "platform/system/memory.h"
#include "platform/xbase/table.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace xbase;
using Clock = std::chrono::steady_clock;

namespace
{

// A seek against one raw pread() of a record; appends with five indexes against their floor in
// the same run: one raw pwrite() per record and per note plus the build of the five indexes from
// the finished table, which is what the same records, notes and keys cost when written in bulk.
constexpr double kSeekRatio = 1.5;
constexpr double kAppendRatio = 4;
// A rebuild of five indexes against its floor in the same run: one raw read of the file (the
// rebuild reads the records once for all five) and std::sort of each index's keys in memory; the
// rebuild also writes the five index files, which the floor leaves out.
constexpr double kRebuildRatio = 2;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

std::vector<FieldInfo> candidateFields()
{
    std::vector<FieldInfo> f = {
        {"PERSNR", 'C', 50, 0},    {"AVNR", 'C', 30, 0},    {"ANREDE", 'C', 40, 0},
        {"NAME", 'C', 40, 0},      {"STRASSE", 'C', 40, 0}, {"PLZ", 'C', 5, 0},
        {"ORT", 'C', 40, 0},       {"GEBDATUM", 'D', 8, 0}, {"LZ1DATUM", 'D', 8, 0},
        {"LZ2DATUM", 'D', 8, 0},   {"JAHR", 'C', 6, 0},     {"PNR", 'C', 5, 0},
        {"JAHR_G", 'C', 6, 0},     {"PNR_G", 'C', 5, 0},    {"TINDEX", 'C', 25, 0},
        {"BEMERKUNG", 'M', 10, 0},
    };
    for (int i = 0; i < 30; ++i)
        f.push_back({"TEXT" + std::to_string(i), 'C', 70, 0});
    for (int i = 0; i < 14; ++i)
        f.push_back({"PUNKTE" + std::to_string(i), 'N', 8, 2});
    return f;
}

// Seconds to read the whole file with read() in 1 MB pieces.
double rawRead(const std::string& path)
{
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> buf(1 << 20);
    size_t total = 0;
    ssize_t r;
    while ((r = ::read(fd, buf.data(), buf.size())) > 0)
        total += size_t(r);
    ::close(fd);
    if (total == 0)
        std::printf("empty file?\n");
    return seconds(start, Clock::now());
}

// The keys of the five indexes as their expressions make them, read from the table (ASCII upper
// case for the names: the floor needs their length and order, not the code page).
std::vector<std::vector<std::string>> indexKeys(Table& t, Error& err)
{
    std::vector<std::vector<std::string>> keys(5);
    for (t.goTop(&err); !err && !t.eof(); t.skip(1, &err)) {
        std::string name = t.getString("NAME");
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        keys[0].push_back(t.getString("JAHR") + t.getString("PNR"));
        keys[1].push_back(t.getString("JAHR_G") + t.getString("PNR_G"));
        keys[2].push_back(name);
        keys[3].push_back(t.getString("AVNR"));
        keys[4].push_back(t.getString("TINDEX"));
    }
    return keys;
}

// Seconds std::sort takes to order each key set (the sets are sorted in place: pass copies).
double sortSeconds(std::vector<std::vector<std::string>> keys)
{
    const auto start = Clock::now();
    for (auto& k : keys)
        std::sort(k.begin(), k.end());
    return seconds(start, Clock::now());
}

void check(bool ok, const Error& err, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", what, err.message.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int n = argc > 1 ? std::atoi(argv[1]) : 50000;
    const std::string dir =
        argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string() + "/bench_xbase";
    // The folder is removed at the end: a folder named by the caller must hold nothing else.
    std::error_code ec;
    if (!std::filesystem::is_empty(dir, ec) && !ec) {
        std::fprintf(stderr, "%s is not empty\n", dir.c_str());
        return 1;
    }
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/PRUEFUNG.DBF";
    Error err;
    check(Table::create(path, candidateFields(), TableFormat::FoxPro2, CodePage::Oem850, err,
                        Table::CreateMode::Replace),
          err, "create");

    Table t;
    check(t.open(path, ShareMode::Exclusive, false, err), err, "open");
    const char* keys[][2] = {{"INNR", "JAHR+PNR"},
                             {"INNRG2", "JAHR_G+PNR_G"},
                             {"INNAME", "UPPER(NAME)"},
                             {"INAVNR", "AVNR"},
                             {"INTIND", "TINDEX"}};
    for (auto& k : keys) {
        IndexOptions o;
        o.keyExpr = k[1];
        check(t.createIndex(dir + "/" + k[0] + ".CDX", IndexFormat::CDX, o, {}, err), err,
              "createIndex");
    }
    t.setOrder(0);
    unsigned recordLength = 1;
    for (const auto& f : t.fields())
        recordLength += unsigned(f.length);
    std::printf("record length %u bytes, %d fields, %d records, 5 CDX indexes\n", recordLength,
                t.fieldCount(), n);

    // 1. Appends with five indexes attached.
    std::mt19937 rng(42);
    const char* names[] = {"Müller", "Schmidt", "Schneider", "Fischer",  "Weber",   "Meyer",
                           "Wagner", "Becker",  "Schulz",    "Hoffmann", "Schäfer", "Koch",
                           "Bauer",  "Richter", "Klein",     "Wolf"};
    std::vector<std::string> nameKeys;
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        const std::string name =
            std::string(names[rng() % 16]) + ", Vorname " + std::to_string(rng() % 100000);
        bool ok = t.appendBlank(err) && t.putString(3, name, err) &&
                  t.putString(0, "P" + std::to_string(i) + "_" + std::to_string(i % 97), err) &&
                  t.putString(1, "AV" + std::to_string(1000000 + i), err) &&
                  t.putString(5, std::to_string(10000 + rng() % 90000), err) &&
                  t.putString(6, "Köln", err) && t.putDate(7, "19990101", err) &&
                  t.putString(10, "2024SO", err) &&
                  t.putString(11, std::to_string(10000 + i % 90000), err) &&
                  t.putString(12, "2025WI", err) &&
                  t.putString(13, std::to_string(20000 + i % 80000), err) &&
                  t.putString(14, "T" + std::to_string(900000000 + i), err) &&
                  t.putDouble(46, double(rng() % 10000) / 100.0, err);
        if (ok && i % 4 == 0)
            ok = t.putString(
                15, "Bemerkung zum Prüfling " + std::to_string(i) + std::string(80, '.'), err);
        check(ok, err, "append");
        if (i % 10 == 0)
            nameKeys.push_back(name);
    }
    check(t.flush(err), err, "flush");
    auto t1 = Clock::now();
    const double appendRate = n / seconds(t0, t1);
    // Reference: the same records written with one pwrite() each, and every 4th record's note
    // with one more (as the appends above write them).
    double rawWrite = 0;
    {
        const std::string scratch = dir + "/ROH.BIN";
        const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string rec(recordLength, 'x');
        const std::string note(128, 'n');
        const auto w0 = Clock::now();
        for (int i = 0; i < n; ++i)
            if (::pwrite(fd, rec.data(), rec.size(), off_t(i) * off_t(rec.size())) < 0 ||
                (i % 4 == 0 &&
                 ::pwrite(fd, note.data(), note.size(), off_t(n + i / 4) * off_t(rec.size())) < 0))
                break;
        rawWrite = seconds(w0, Clock::now());
        ::close(fd);
        std::filesystem::remove(scratch);
    }
    const double appendTime = seconds(t0, t1);

    // 2. Rebuild of all five indexes, against its floor: reading the file raw once and sorting
    // the five indexes' keys in memory.
    const double rawBefore = rawRead(path);
    const double sortKeys = sortSeconds(indexKeys(t, err));
    check(!err, err, "keys");
    t0 = Clock::now();
    check(t.reindex(err), err, "reindex");
    t1 = Clock::now();
    const double perIndex = seconds(t0, t1) / 5;
    // The rate depends on the machine; the ratio to the floor, measured in the same run, does
    // not: each append costs its record's own write and one key in each of five indexes.
    const double appendFloor = rawWrite + seconds(t0, t1);
    const double appendRatio = appendTime / appendFloor;
    std::printf(
        "append with 5 indexes:   %8.0f records/s  (%.2f s; target >= 20000/s)%s; floor "
        "%.3f s (raw pwrite() per record and note %.3f s + the 5 indexes built %.3f s); ratio "
        "%.1f (target <= %.0f)%s\n",
        appendRate, appendTime, benchgoal::over(appendRate, 20000, false), appendFloor, rawWrite,
        seconds(t0, t1), appendRatio, kAppendRatio, benchgoal::over(appendRatio, kAppendRatio));
    // Both goals hold: the time per index, and the whole rebuild against its floor.
    const double rebuildFloor = rawBefore + sortKeys;
    const double rebuildRatio = seconds(t0, t1) / rebuildFloor;
    std::printf(
        "rebuild 5 indexes:       %8.3f s, %.4f s per index of %d keys (target <= 0.045)%s; "
        "floor %.4f s (raw read() %.4f s + std::sort of the keys %.4f s); ratio %.2f "
        "(target <= %.1f)%s\n",
        seconds(t0, t1), perIndex, n, benchgoal::over(perIndex, 0.045), rebuildFloor, rawBefore,
        sortKeys, rebuildRatio, kRebuildRatio, benchgoal::over(rebuildRatio, kRebuildRatio));

    // 3. Seeks by upper-case name, against reading a record at a random place with pread().
    check(t.setOrder("INNAME", &err), err, "order");
    std::vector<std::string> probes;
    for (int i = 0; i < 4 * n; ++i) {
        std::string k = nameKeys[rng() % nameKeys.size()];
        for (char& c : k)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // Umlauts are upper-cased through the code page by the index; ASCII probe keys keep the
        // comparison simple, names with umlauts are sought by their unchanged beginning.
        probes.push_back(k.find('\xC3') == std::string::npos ? k : k.substr(0, 1));
    }
    int hits = 0;
    t0 = Clock::now();
    for (const auto& k : probes)
        hits += t.seek(k, false, nullptr) ? 1 : 0;
    t1 = Clock::now();
    const double seekUs = seconds(t0, t1) * 1e6 / double(probes.size());
    double preadUs = 0;
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::string rec(recordLength, ' ');
        const auto p0 = Clock::now();
        for (size_t i = 0; i < probes.size(); ++i)
            if (::pread(fd, rec.data(), rec.size(),
                        off_t(4096 + (rng() % unsigned(n)) * recordLength)) < 0)
                break;
        preadUs = seconds(p0, Clock::now()) * 1e6 / double(probes.size());
        ::close(fd);
    }
    // A seek walks pages the cache holds; its time follows the machine's system calls as a raw
    // pread() of a record does, so its goal is stated against that read in the same run.
    std::printf("seek:                    %8.2f us per seek (%d of %zu found); raw pread() of a "
                "record %.2f us; ratio %.2f  target <= %.1fx the raw pread()%s\n",
                seekUs, hits, probes.size(), preadUs, seekUs / preadUs, kSeekRatio,
                benchgoal::over(seekUs / preadUs, kSeekRatio));

    // 4. Full scan with a filter, against reading the file raw.
    check(t.setOrder(0, &err), err, "order 0");
    check(t.close(&err), err, "close");
    const double raw = rawRead(path);
    check(t.open(path, ShareMode::Exclusive, false, err), err, "reopen");
    check(t.setFilter("PUNKTE0 > 50 .AND. ORT = 'Köln'", err), err, "filter");
    int matched = 0;
    t0 = Clock::now();
    for (t.goTop(); !t.eof(); t.skip())
        ++matched;
    t1 = Clock::now();
    const double scan = seconds(t0, t1);
    std::printf("filtered scan:           %8.3f s (%d of %d match); raw read() %.3f s; ratio %.2f  "
                "target <= 3%s\n",
                scan, matched, n, raw, scan / raw, benchgoal::over(scan / raw, 3));
    check(t.setFilter("", err), err, "filter off");

    // 5. Pack after deleting every tenth record (indexes attached and rebuilt).
    for (const auto& k : keys)
        check(t.openIndex(dir + "/" + k[0] + ".CDX", err), err, "openIndex");
    for (uint32_t r = 1; r <= t.recordCount(); r += 10) {
        t.go(r);
        check(t.deleteRecord(err), err, "delete");
    }
    const double rawPack = rawRead(path);
    t0 = Clock::now();
    check(t.pack(err), err, "pack");
    t1 = Clock::now();
    std::printf(
        "pack (memo + 5 indexes): %8.3f s, %u records left; raw read() %.3f s; ratio %.1f\n",
        seconds(t0, t1), t.recordCount(), rawPack, seconds(t0, t1) / rawPack);
    check(t.close(&err), err, "close");
    std::filesystem::remove_all(dir);
    return 0;
}
