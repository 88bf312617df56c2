// The conversion of another file's values into a table's field types: a logical field takes a
// logical, the number 0 or 1 and the words of a logical; any other value is refused.
#include "common/grading/Feldwerte.h"

#include <gtest/gtest.h>

#include <QDate>

namespace
{

// A field of the table the values go into.
tables::StructField feld(const char* name, char type, int length)
{
    tables::StructField f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.length = length;
    return f;
}

} // namespace

TEST(Feldwerte, ALogicalFieldTakesOnlyValuesThatNameALogical)
{
    const tables::StructField logical = feld("BESTANDEN", 'L', 1);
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

// A date field takes a text only when each of its parts is digits: a letter among the digits
// ("2004-06-1O" with the letter O) or after the day is no date, not the date its leading digits
// make. The DBF import and the browser's append of another file convert through here.
TEST(Feldwerte, ADateFieldTakesOnlyTextsThatNameADate)
{
    const tables::StructField datum = feld("LZ1DATUM", 'D', 8);
    struct Case {
        const char* text;
        QDate taken; // null: refused, unless the text is empty
    } cases[] = {
        {"2004-06-10", QDate(2004, 6, 10)},
        {"10.06.2004", QDate(2004, 6, 10)},
        {"20040610", QDate(2004, 6, 10)},
        {"10062004", QDate(2004, 6, 10)},
        {"2004-06-1O", {}},
        {"2004-06-3l", {}},
        {"20O4-06-10", {}},
        {"2004-06-10x", {}},
        {"1O062004", {}},
        {"1O.06.2004", {}},
        {"10.06.2004x", {}},
        {"10.06.-2004", {}},
        // Read as every import reads a date: a blank inside or a day before 1900 names none.
        {"10. 06.2004", {}},
        {"10.06.0999", {}},
        {"31.12.1899", {}},
        {"01.01.1900", QDate(1900, 1, 1)},
    };
    for (const Case& c : cases) {
        QVariant out = QStringLiteral("unberührt");
        const bool taken =
            edk::feldwerte::umwandeln(QVariant(QString::fromLatin1(c.text)), datum, out);
        EXPECT_EQ(taken, c.taken.isValid()) << c.text;
        if (taken) {
            EXPECT_EQ(out.toDate(), c.taken) << c.text;
        }
    }
    QVariant leer;
    EXPECT_TRUE(edk::feldwerte::umwandeln(QVariant(QStringLiteral("   ")), datum, leer));
    EXPECT_TRUE(leer.toDate().isNull());
}
