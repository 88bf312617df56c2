// Fuzz driver: a DBF table with its memo file. The input is the table, optionally followed by
// the separator and the memo file (written both as FPT and as DBT, so either memo format is
// found). Everything is read, then a copy is changed (append, values, memo, delete, pack); each
// step ends with a result or an error.
#include "fuzz_support.h"
#include "platform/xbase/table.h"

using namespace xbase;

namespace
{

constexpr uint32_t kMaxSchritte = 20000;

void lesen(const std::string& pfad)
{
    Table t;
    Error err;
    if (!t.open(pfad, ShareMode::Shared, true, err))
        return;
    uint32_t schritte = 0;
    for (t.goTop(&err); !t.eof() && schritte < kMaxSchritte; t.skip(1, &err), ++schritte) {
        for (int f = 0; f < t.fieldCount(); ++f) {
            (void)t.getString(f);
            (void)t.value(f);
            if (t.fields()[size_t(f)].type == 'M') {
                std::string memo;
                Error e;
                t.getMemo(f, memo, e);
            }
        }
        if (err)
            break;
    }
    t.goBottom(&err);
    t.skip(-1, &err);
    t.closeUnchanged(); // read only
}

// Writes into a damaged table may fail; the driver only looks for crashes and
// undefined behaviour, so every write result is deliberately discarded.
void aendern(const std::string& pfad)
{
    Table t;
    Error err;
    if (!t.open(pfad, ShareMode::Exclusive, false, err))
        return;
    const uint32_t anzahl = t.recordCount();
    Error e;
    if (t.appendBlank(e)) {
        for (int f = 0; f < t.fieldCount(); ++f) {
            Error w;
            switch (t.fields()[size_t(f)].type) {
            case 'N':
            case 'F':
                (void)t.putDouble(f, -12.5, w);
                break;
            case 'D':
                (void)t.putDate(f, "20240229", w);
                break;
            case 'L':
                (void)t.putBool(f, true, w);
                break;
            default:
                (void)t.putString(f, "Neu \xC3\xA4 eingetragen mit etwas mehr Text", w);
            }
        }
    }
    e.clear();
    if (anzahl > 0 && t.go(1 + anzahl / 2, &e)) {
        Error w;
        for (int f = 0; f < t.fieldCount(); ++f)
            if (t.fields()[size_t(f)].type == 'M')
                (void)t.putString(f, std::string(700, 'm'), w);
        (void)t.deleteRecord(w);
    }
    e.clear();
    (void)t.pack(e);
    (void)t.close(); // a damaged table may refuse its writes: only a crash counts
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> teile = fuzzsupport::teile(data, size, 2);
    const auto dir = fuzzsupport::leererOrdner("dbf");
    const auto legen = [&] {
        fuzzsupport::schreiben(dir / "T.DBF", teile[0]);
        fuzzsupport::schreiben(dir / "T.FPT", teile[1]);
        fuzzsupport::schreiben(dir / "T.DBT", teile[1]);
    };
    legen();
    lesen((dir / "T.DBF").string());
    legen();
    aendern((dir / "T.DBF").string());
    lesen((dir / "T.DBF").string());
    return 0;
}
