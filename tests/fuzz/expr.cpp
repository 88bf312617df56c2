// Fuzz driver: an xBase expression text, compiled against a small record and, when it
// compiles, evaluated; both end with a result or a message.
#include "platform/xbase/expr.h"
#include "platform/xbase/test_records.h"

#include <string>

using namespace xbase;
using xbase_test::MemRecord;
using xbase_test::padded;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<FieldInfo> fields{{"NAME", 'C', 20, 0},
                                               {"BETRAG", 'N', 8, 2},
                                               {"DATUM", 'D', 8, 0},
                                               {"AKTIV", 'L', 1, 0},
                                               {"NOTIZ", 'M', 10, 0}};
    MemRecord rec;
    rec.fields = &fields;
    rec.values = {padded("M\xFCller", 20), Value::numeric(3.5, 8, 2), Value::dateValue(2460000),
                  Value::logical(true), Value::character("Notiz")};
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (CodePage cp : {CodePage::Ansi1252, CodePage::Oem850}) {
        Error err;
        auto e = Expression::compile(text, fields, cp, err);
        if (!e)
            continue;
        Error run;
        e->evaluate(rec, &run);
    }
    return 0;
}
