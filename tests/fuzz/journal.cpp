// Fuzz driver: an index file over NAME C(20) and BETRAG N(8,2) that carries the mark of an
// unfinished change, and the journal beside it (the input: the index file, the separator, the
// journal). The index is put right from the journal where the journal is trusted, then walked and
// checked. Every step ends with a result or an error; nothing but the index file is written, and
// the index file never grows.
#include "fuzz_support.h"
#include "index_records.h"
#include "platform/xbase/index.h"

#include <cstdlib>

using namespace xbase;

namespace
{

constexpr uint64_t kMaxSchritte = 200000;

uint64_t groesse(const std::filesystem::path& p)
{
    std::error_code ec;
    const auto n = std::filesystem::file_size(p, ec);
    return ec ? 0 : uint64_t(n);
}

void pruefen(const std::filesystem::path& index, const std::string& journal)
{
    const std::filesystem::path jpfad = index.string() + ".JNL";
    const uint64_t vorher = groesse(index);
    {
        Error err;
        auto idx = Index::open(index.string(), fuzzsupport::indexFelder(), CodePage::Ansi1252, err);
        if (idx) {
            std::vector<Index::ChangedRecord> genannt;
            if (idx->restoreInterrupted(genannt, err)) {
                uint64_t schritte = 0;
                for (uint32_t n = idx->first(err); n && !err && schritte < kMaxSchritte;
                     n = idx->next(err))
                    ++schritte;
                Error pruefung;
                idx->check(pruefung);
            }
        }
    }
    // Following a journal writes only into its index file, never past its former size.
    std::size_t dateien = 0;
    for (const auto& e : std::filesystem::directory_iterator(index.parent_path())) {
        (void)e;
        ++dateien;
    }
    if (dateien != 2 || groesse(index) > vorher || groesse(jpfad) != journal.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> teile = fuzzsupport::teile(data, size, 2);
    for (const char* name : {"J.CDX", "J.NTX"}) {
        const auto dir = fuzzsupport::leererOrdner("journal");
        std::string index = teile[0];
        if (index.size() > 279)
            index[279] = 1; // the mark of the unfinished change
        fuzzsupport::schreiben(dir / name, index);
        fuzzsupport::schreiben(dir / (std::string(name) + ".JNL"), teile[1]);
        pruefen(dir / name, teile[1]);
    }
    return 0;
}
