// The conversion of another file's values into a table's field types: a logical field takes a
// logical, the number 0 or 1 and the words of a logical; any other value is refused.
#include "common/grading/Feldwerte.h"

#include <gtest/gtest.h>

#include <QDate>

TEST(Feldwerte, ALogicalFieldTakesOnlyValuesThatNameALogical)
{
    tables::StructField logical;
    logical.name = QStringLiteral("BESTANDEN");
    logical.type = 'L';
    logical.length = 1;
    struct Case {
        const char* label;
        QVariant in;
        bool taken;
        bool value;
    } cases[] = {
        {"true", QVariant(true), true, true},
        {"false", QVariant(false), true, false},
        {"no value", QVariant(), true, false},
        {"the number 1", QVariant(1.0), true, true},
        {"the number 0", QVariant(0.0), true, false},
        {"the whole number 1", QVariant(qlonglong(1)), true, true},
        {"the number 2", QVariant(2.0), false, false},
        {"the number -1", QVariant(-1.0), false, false},
        {"the number 0.5", QVariant(0.5), false, false},
        {"a date", QVariant(QDate(2025, 3, 7)), false, false},
        {"the word T", QVariant(QStringLiteral("T")), true, true},
        {"the word nein", QVariant(QStringLiteral("nein")), true, false},
        {"another word", QVariant(QStringLiteral("vielleicht")), false, false},
    };
    for (const Case& c : cases) {
        QVariant out = QStringLiteral("unberührt");
        EXPECT_EQ(edk::feldwerte::umwandeln(c.in, logical, out), c.taken) << c.label;
        if (c.taken) {
            EXPECT_EQ(out.toBool(), c.value) << c.label;
        } else {
            EXPECT_EQ(out, QVariant(QStringLiteral("unberührt"))) << c.label;
        }
    }
}
