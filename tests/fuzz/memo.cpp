// Fuzz driver: memo files that records point into, past or share, with new memos and edits.
// The input holds the memo file, the records' memo pointers (two bytes each, up to 16 records)
// and the steps (two bytes each: the record, then bit 0 = shared open, bit 1 = empty text, bits
// 2-4 = the text's length). Each step writes one record's note through an open of its own, in
// a FoxPro and in a dBase III table. After every step each note this driver wrote reads back as
// written, every note that read well before (a memo inside the file that ends before the next
// one starts) reads as before, and no other record shows a note the driver wrote; anything else
// is a finding.
#include "fuzz_support.h"
#include "platform/xbase/table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace xbase;

namespace
{

constexpr size_t kMaxRecords = 16;
constexpr size_t kMaxSteps = 8;

// A marker no memo file of an input holds: it starts every note this driver writes.
constexpr char kMarker[] = "#N0T3#";

struct Snapshot {
    std::vector<std::optional<std::string>> notes; // nothing: the memo cannot be read
};

Snapshot readAll(const std::string& dbf)
{
    Snapshot s;
    Table t;
    Error err;
    if (!t.open(dbf, ShareMode::Shared, true, err))
        std::abort(); // the table itself was made here and is never damaged
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        std::string text;
        Error e;
        if (!t.go(r, &e))
            std::abort();
        s.notes.push_back(t.getMemo(1, text, e) ? std::optional<std::string>(text) : std::nullopt);
    }
    return s;
}

uint32_t get32be(const std::string& b, uint64_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Whether the memo at `block` lies inside the file and ends before the next memo starts, going
// by the bytes alone (FoxPro: its length; dBase III: its end mark).
bool wellFormed(const std::string& memo, bool fpt, uint32_t bs, uint32_t block,
                const std::set<uint32_t>& starts)
{
    const uint64_t pos = uint64_t(block) * bs;
    if (block == 0 || pos < 512 || pos >= memo.size())
        return false;
    const auto next = starts.upper_bound(block);
    const uint64_t limit =
        next == starts.end() ? memo.size() : std::min<uint64_t>(memo.size(), uint64_t(*next) * bs);
    if (fpt)
        return pos + 8 <= limit && pos + 8 + get32be(memo, pos + 4) <= limit;
    return memo.find('\x1A', pos) < limit;
}

void run(const std::vector<std::string>& teile, bool fpt)
{
    const auto dir = fuzzsupport::leererOrdner(fpt ? "memo_fpt" : "memo_dbt");
    const std::string dbf = (dir / "T.DBF").string();
    const std::string memoPath = (dir / (fpt ? "T.FPT" : "T.DBT")).string();
    const size_t records = std::max<size_t>(1, std::min(kMaxRecords, teile[1].size() / 2));
    {
        Table t;
        Error err;
        if (!Table::create(dbf, {{"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}},
                           fpt ? TableFormat::FoxPro2 : TableFormat::DBase3Memo, CodePage::Ansi1252,
                           err, Table::CreateMode::Replace) ||
            !t.open(dbf, ShareMode::Exclusive, false, err))
            std::abort();
        for (size_t i = 0; i < records; ++i)
            if (!t.appendBlank(err))
                std::abort();
        if (!t.close(&err))
            std::abort();
    }
    // The pointers go straight into the records (NAME C(10) first, then the pointer).
    {
        std::ifstream in(dbf, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t headerLength = h[8] | size_t(h[9]) << 8, recordLength = h[10] | size_t(h[11])
                                                                                         << 8;
        for (size_t i = 0; i < records && teile[1].size() >= 2 * i + 2; ++i) {
            const unsigned block = static_cast<unsigned char>(teile[1][2 * i]) |
                                   unsigned(static_cast<unsigned char>(teile[1][2 * i + 1])) << 8;
            char b[16];
            std::snprintf(b, sizeof b, "%10u", block);
            bytes.replace(headerLength + i * recordLength + 11, 10, b);
        }
        fuzzsupport::schreiben(dbf, bytes);
    }
    fuzzsupport::schreiben(memoPath, teile[0]);
    if (teile[0].find(kMarker) != std::string::npos)
        return; // the markers would not tell the written notes

    // What each record showed before: the well-formed notes, and the pointers past the end.
    const uint32_t bs =
        fpt ? (teile[0].size() >= 8 ? (uint32_t(uint8_t(teile[0][6])) << 8 | uint8_t(teile[0][7]))
                                    : 0)
            : 512;
    std::vector<uint32_t> pointers;
    {
        Table t;
        Error err;
        if (!t.open(dbf, ShareMode::Shared, true, err))
            return; // a memo file without a header: nothing to write into
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            Error e;
            (void)t.go(r, &e);
            pointers.push_back(uint32_t(std::strtoul(t.rawField(1).c_str(), nullptr, 10)));
        }
    }
    const std::set<uint32_t> starts(pointers.begin(), pointers.end());
    const Snapshot before = readAll(dbf);
    std::map<size_t, std::string> fest;    // records whose note must stay as it was
    std::map<size_t, std::string> written; // notes this driver wrote
    for (size_t i = 0; i < records; ++i)
        if (bs != 0 && before.notes[i] && wellFormed(teile[0], fpt, bs, pointers[i], starts))
            fest[i] = *before.notes[i];

    for (size_t k = 0; k + 1 < teile[2].size() && k / 2 < kMaxSteps; k += 2) {
        const size_t r = static_cast<unsigned char>(teile[2][k]) % records;
        const unsigned art = static_cast<unsigned char>(teile[2][k + 1]);
        const bool shared = art & 1;
        std::string text;
        if (!(art & 2)) {
            text = kMarker + std::to_string(k / 2) + ":";
            text.append(size_t(1) << ((art >> 2) & 7), char('a' + k / 2));
        }
        bool ok = false;
        {
            Table t;
            Error err;
            if (t.open(dbf, shared ? ShareMode::Shared : ShareMode::Exclusive, false, err) &&
                (!shared || t.lockRecord(uint32_t(r + 1), err)) && t.go(uint32_t(r + 1), &err))
                ok = t.putString(1, text, err) && t.flush(err);
            (void)t.close(&err);
        }
        if (!ok)
            continue; // a full or damaged memo file may refuse a note
        fest.erase(r);
        written[r] = text;

        const Snapshot now = readAll(dbf);
        for (const auto& [i, note] : written)
            if (now.notes[i] != note) {
                std::fprintf(stderr, "memo: record %zu does not read back as written\n", i + 1);
                std::abort();
            }
        for (const auto& [i, note] : fest)
            if (now.notes[i] != note) {
                std::fprintf(stderr, "memo: record %zu changed, record %zu was written\n", i + 1,
                             r + 1);
                std::abort();
            }
        // New memos lie behind every record's pointer and behind what any memo claims, an edit
        // in place stays on blocks of its record alone: no other record shows a written note.
        for (size_t i = 0; i < records; ++i)
            if (!written.count(i) && now.notes[i] &&
                now.notes[i]->find(kMarker) != std::string::npos) {
                std::fprintf(stderr, "memo: record %zu shows a note written elsewhere\n", i + 1);
                std::abort();
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> teile = fuzzsupport::teile(data, size, 3);
    run(teile, true);
    run(teile, false);
    return 0;
}
