// Fuzz driver: a CDX or NTX index file over NAME C(20) and BETRAG N(8,2) (the input is written
// under both names and each is tried). The index is walked both ways, searched, then keys are
// inserted and removed and the tree is checked; every step ends with a result or an error, and no
// walk goes on for ever.
#include "platform/xbase/index.h"
#include "fuzz_support.h"
#include "index_records.h"

using namespace xbase;
using xbase_test::MemRecord;

namespace
{

constexpr uint64_t kMaxSchritte = 200000;

MemRecord satz(uint32_t nr)
{
    MemRecord r;
    r.fields = &fuzzsupport::indexFelder();
    r.values = fuzzsupport::indexWerte(nr);
    r.no = nr;
    return r;
}

void pruefen(const std::string& pfad)
{
    Error err;
    auto idx = Index::open(pfad, fuzzsupport::indexFelder(), CodePage::Ansi1252, err);
    if (!idx)
        return;
    uint64_t schritte = 0;
    for (uint32_t r = idx->first(err); r && !err && schritte < kMaxSchritte; r = idx->next(err))
        ++schritte;
    err.clear();
    for (uint32_t r = idx->last(err); r && !err && schritte < 2 * kMaxSchritte; r = idx->prev(err))
        ++schritte;
    for (uint32_t nr = 1; nr <= 40; ++nr) {
        err.clear();
        const MemRecord rec = satz(nr);
        const std::string key = idx->keyOf(rec, &err);
        err.clear();
        switch (nr % 4) {
        case 0:
            idx->seek(key.substr(0, nr % (key.size() + 1)), nr % 8 == 0, err);
            break;
        case 1:
        case 2:
            idx->insert(key, nr + 100000, err);
            break;
        default:
            idx->remove(key, nr + 99999, err);
            break;
        }
    }
    // The tree after the changes: counted, checked and written.
    Error zaehlen, pruefen, schreiben;
    idx->keyCount(zaehlen);
    idx->check(pruefen);
    (void)idx->flush(schreiben); // may refuse: only a crash counts
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = fuzzsupport::teile(data, size, 1)[0];
    const auto dir = fuzzsupport::leererOrdner("index");
    for (const char* name : {"I.CDX", "I.NTX"}) {
        fuzzsupport::schreiben(dir / name, bytes);
        pruefen((dir / name).string());
    }
    return 0;
}
