// Text fields read by position give the text the read by name gives, for every byte of both
// code pages, on a record, at the end of the table and before the first positioning; so do
// the reads that append the text to another.
#include "tables_test_env.h"

#include "common/tables/Tabellen_Engine.h"
#include "platform/system/codepage.h"
#include "support/run_context.h"

#include <gtest/gtest.h>

using namespace tables;

TEST(TextRead, ByPositionAsByNameForEveryByte)
{
    testtables::DataPathEnv env;
    Engine& engine = testsupport::context().engine();
    for (const bool ansi : {true, false}) {
        const sys::CodePage cp = ansi ? sys::CodePage::Ansi1252 : sys::CodePage::Oem850;
        QString all; // every byte but 0 and the end mark, as the code page reads it
        for (int b = 1; b <= 0xFE; ++b)
            all += QChar(char16_t(sys::toUnicode(static_cast<unsigned char>(b), cp)));
        const QString path = env.dp + (ansi ? "ANSI.DBF" : "OEM.DBF");
        ASSERT_TRUE(
            engine.create(path, {{"T", 'C', 254, 0}, {"U", 'C', 10, 0}, {"N", 'N', 5, 1}}, ansi));
        std::unique_ptr<Db> db = engine.open(path, Share::Exclusive);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->appendBlank() && db->putStr("T", all) && db->putStr("U", "Müß") &&
                    db->putNum("N", 2.5) && db->appendBlank() && db->flush());
        EXPECT_TRUE(db->close());
        db = engine.open(path, Share::Shared);
        ASSERT_TRUE(db);
        auto same = [&](const char* where) {
            for (const char* f : {"T", "U", "N"}) {
                EXPECT_EQ(db->strAt(db->fieldPos(f)), db->str(f)) << where << " " << f;
                QString joined = QStringLiteral("vorn");
                db->appendStrAt(db->fieldPos(f), joined);
                EXPECT_EQ(joined, QStringLiteral("vorn") + db->str(f)) << where << " " << f;
            }
        };
        same("before the first positioning");
        for (uint32_t r = 1; r <= 3; ++r) {
            db->goTo(r);
            same(r == 3 ? "at the end" : "on a record");
        }
        ASSERT_TRUE(db->goTo(1));
        EXPECT_EQ(db->strAt(db->fieldPos("T")), all);
        EXPECT_EQ(db->str("T"), all);
        EXPECT_TRUE(db->close());
    }
}
