// Date texts of the CSV import: the six forms, their order, the two-digit year pivot, and the
// day of yyyy-mm-dd / yyyy/mm/dd taken after the second separator.
#include "common/foundation/Funktionen_Datum.h"
#include "examdesk/imports/Import_Schreiben.h"

#include <gtest/gtest.h>

using edk::XSTRING2DATE;

TEST(ImportsDatum, FormsAndEdges)
{
    const QDate maerz15(2024, 3, 15);
    const struct {
        const char* text;
        QDate erwartet;
    } faelle[] = {
        {"15.03.2024", maerz15},
        {"15-03-2024", maerz15},
        {"2024-03-15", maerz15},
        {"2024/03/15", maerz15},
        {"20240315", maerz15},
        {"15032024", maerz15},
        {"  15.03.2024 ", maerz15},
        {"\t20240315  ", maerz15},
        {"20241105", QDate(2024, 11, 5)},
        {"15.3.2024", maerz15},
        {"5.3.2024", QDate(2024, 3, 5)},
        {"1-3-2024", QDate(2024, 3, 1)},
        {"1/3/2024", QDate(2024, 3, 1)},
        {"5.03.2024", QDate()},
        {"15.03.24", maerz15},
        {"15.03.90", QDate(1990, 3, 15)},
        {"15.03.89", QDate(2089, 3, 15)}, // a contract date: the run-wide 1990 rule
        {"15-03-89", QDate(2089, 3, 15)},
        {"2024-3-15", maerz15},
        // the day follows the second separator: a trailing time is no day
        {"2024-03-5", QDate(2024, 3, 5)},
        {"2024-03-15T10:30", maerz15},
        {"2024/03/15 10:30:00", maerz15},
        {"2024-03-", QDate()},
        {"2024-03--5", QDate()},
        {"2024.03.15", QDate()},
        {"15/03/2024", QDate()},
        {"2024-13-01", QDate()},
        {"31.02.2024", QDate()},
        {"29.02.2023", QDate()},
        {"29.02.2024", QDate(2024, 2, 29)},
        {"29.02.1900", QDate()},
        {"29.02.2000", QDate(2000, 2, 29)},
        {"31022024", QDate()},
        {"20240230", QDate()},
        {"", QDate()},
        {"    ", QDate()},
        {"15.03.2024 10:30", QDate()}, // a time after the year: no date in the dotted forms
        {"15.03.202", QDate()},        // a three-digit year
        {"0024-03-15", QDate()},       // years below 100
        {"15.0x.2024", QDate()},
        {"ab.cd.efgh", QDate()},
        {"1234567", QDate()},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(XSTRING2DATE(QString::fromUtf8(f.text)), f.erwartet) << f.text;
}

// Every day of 1900 to 2099 written in each form reads back as that day.
TEST(ImportsDatum, EveryDayInEveryForm)
{
    const char* formate[] = {"dd.MM.yyyy", "dd-MM-yyyy", "yyyy-MM-dd",
                             "yyyy/MM/dd", "yyyyMMdd",   "ddMMyyyy"};
    int fehler = 0;
    for (QDate d(1900, 1, 1); d.year() < 2100 && fehler < 5; d = d.addDays(1))
        for (const char* f : formate) {
            const QString text = d.toString(QString::fromLatin1(f));
            if (XSTRING2DATE(text) != d) {
                ADD_FAILURE() << text.toStdString();
                ++fehler;
            }
        }
    // Two-digit years: 90..99 are the 1990s, 00..89 the years 2000 to 2089.
    for (QDate d(2000, 1, 1); d.year() < 2100 && fehler < 5; d = d.addDays(1)) {
        const QDate erwartet = d.year() >= 2090 ? d.addYears(-100) : d;
        if (!QDate::isValid(erwartet.year(), d.month(), d.day()))
            continue;
        if (XSTRING2DATE(d.toString(QStringLiteral("dd.MM.yy"))) != erwartet) {
            ADD_FAILURE() << d.toString().toStdString();
            ++fehler;
        }
    }
}

// A birth date with a two-digit year never lies after today: the century follows from that, in
// every form that has two-digit years and in the dotted form the DBF import reads with CTOD.
TEST(ImportsDatum, TwoDigitBirthYearsLieInThePast)
{
    const QDate heute(2026, 12, 13);
    const struct {
        const char* text;
        QDate erwartet;
    } faelle[] = {
        {"15.03.89", QDate(1989, 3, 15)},   {"15-03-89", QDate(1989, 3, 15)},
        {"15.03.05", QDate(2005, 3, 15)},   {"13.12.26", QDate(2026, 12, 13)},
        {"14.12.26", QDate(1926, 12, 14)},  {"01.01.95", QDate(1995, 1, 1)},
        {"29.02.00", QDate(2000, 2, 29)},   {"15.03.1989", QDate(1989, 3, 15)},
        {"1989-03-15", QDate(1989, 3, 15)}, {"31.02.89", QDate()},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(XSTRING2DATE(QString::fromUtf8(f.text), heute), f.erwartet) << f.text;
        if (QString::fromUtf8(f.text).count(QLatin1Char('.')) == 2) {
            EXPECT_EQ(edk::CTOD(QString::fromUtf8(f.text), heute), f.erwartet) << f.text;
        }
    }
    // The imports give the birth date today as its latest day, and no other date field.
    EXPECT_EQ(edk::imports::spaetesterTag(QStringLiteral("GEBDATUM")), QDate::currentDate());
    EXPECT_EQ(edk::imports::spaetesterTag(QStringLiteral("gebdatum")), QDate::currentDate());
    EXPECT_FALSE(edk::imports::spaetesterTag(QStringLiteral("LZ2DATUM")).isValid());
}
