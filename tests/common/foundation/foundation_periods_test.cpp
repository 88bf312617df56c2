/*
 * Checks the period and date functions with fixed inputs: the pair of periods a day belongs to,
 * the form of a period name, the search of a data folder for periods and archive folders, and the
 * way between date texts and dates. Tests that depend on the current day pin it with ScopedJetzt,
 * and those that read a disk first build their folders in a TempDir. Where a function works
 * without an argument, the clock or the data path in the settings of the run context supplies the
 * value, so that has to be set before the call.
 */
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "platform/ui/scripted_ui.h"

#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

TEST(Periods, CurrentAndTeil2PeriodForEveryMonth)
{
    // January and February still belong to the winter begun in the previous October, hence 2023WI
    // for early 2024. The second half names the opposite half-year of a later year: 2023WI goes
    // with 2025SO, but 2024SO with 2025WI.
    const char* const expected[12] = {
        "2023WI2025SO", "2023WI2025SO",                                 // January, February
        "2024SO2025WI", "2024SO2025WI", "2024SO2025WI", "2024SO2025WI", // March .. June
        "2024SO2025WI", "2024SO2025WI", "2024SO2025WI",                 // July .. September
        "2024WI2026SO", "2024WI2026SO", "2024WI2026SO",                 // October .. December
    };
    for (int m = 1; m <= 12; ++m) {
        // First, middle and last day together catch a boundary that was set inside a month; for
        // February 2024 the last day is the 29th.
        for (int day : {1, 15, QDate(2024, m, 1).daysInMonth()})
            EXPECT_EQ(ZEITRAUM(QDate(2024, m, day)), expected[m - 1]) << m << "/" << day;
    }
    // Boundaries named by the examination rules.
    EXPECT_EQ(ZEITRAUM(QDate(2024, 3, 15)), "2024SO2025WI");
    EXPECT_EQ(ZEITRAUM(QDate(2024, 10, 1)), "2024WI2026SO");
    EXPECT_EQ(ZEITRAUM(QDate(2025, 2, 28)), "2024WI2026SO");
    EXPECT_EQ(ZEITRAUM(QDate(2024, 9, 30)), "2024SO2025WI");
    EXPECT_EQ(ZEITRAUM(QDate(2000, 1, 1)), "1999WI2001SO");

    ScopedJetzt pinned(QDateTime(QDate(2025, 1, 31), QTime(23, 59)));
    EXPECT_EQ(ZEITRAUM(), "2024WI2026SO");
}

TEST(Periods, WellFormedPeriods)
{
    // The last entry is written in full-width digits. QChar::isDigit accepts those, so a check
    // built on it alone would let the name pass.
    const std::pair<const char*, bool> cases[] = {
        {"2024SO", true},   {"2024WI", true},   {"1999WI", true},      {"2024so", false},
        {"24SO", false},    {"2024SOX", false}, {"20a4SO", false},     {"../SO", false},
        {"2024/\\", false}, {"", false},        {"２０２４SO", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(istZeitraum(QString::fromUtf8(text)), ok) << text;
}

TEST(Periods, EarliestPeriodOfTheDataPath)
{
    // With no period folder to be found the result is the current period, so the day must be
    // fixed: 1 May 2024 gives 2024SO.
    ScopedJetzt pinned(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    testsupport::TempDir dir;
    EXPECT_EQ(ZEITSTART(dir.path()), "2024SO"); // nothing there
    EXPECT_EQ(ZEITSTART(QString()), "2024SO");  // no data path
    for (const char* f : {"2019WI", "2019SO", "2022SO", "Struktur", "2025SO"})
        QDir().mkpath(dir.file(f));
    // SO sorts before WI within a year, so the order of the names is also the order in time.
    EXPECT_EQ(ZEITSTART(dir.path()), "2019SO");

    // A file whose name begins with a period counts like a folder; names that merely begin with
    // "20" but are no period are not taken.
    testsupport::TempDir other;
    QFile(other.file("2018WI_alt.zip")).open(QIODevice::WriteOnly);
    // This name and the next both sort ahead of 2018WI, so taking either for a period would change
    // the result.
    QDir().mkpath(other.file("2000 Fotos"));
    QDir().mkpath(other.file("20.."));
    EXPECT_EQ(ZEITSTART(other.path()), "2018WI");
}

TEST(Periods, PeriodFoldersOfTheDataPath)
{
    testsupport::TempDir dir;
    // 2004WI is left out of the result while 2005SO is in it, so the list has a lower limit
    // between the two.
    for (const char* f : {"2024SO", "2019WI", "Struktur", "Escape", "Formular", "Temp", "2004WI",
                          "2005SO", "2010_alt"})
        QDir().mkpath(dir.file(f));
    QFile(dir.file("2023SO")).open(QIODevice::WriteOnly); // a file, not a folder
    const std::vector<DirEintrag> r = HOLEZEITRAUMORDNER(testsupport::context(), dir.path());
    std::vector<QString> names;
    for (const DirEintrag& e : r) {
        names.push_back(e.name);
        EXPECT_TRUE(e.attributes.contains('D'));
        EXPECT_TRUE(e.date.isValid());
    }
    EXPECT_EQ(names, (std::vector<QString>{"2005SO", "2019WI", "2024SO"}));

    // Without an argument the data path is listed.
    testsupport::context().settings().UserPath = dir.path() + "/";
    EXPECT_EQ(HOLEZEITRAUMORDNER(testsupport::context()).size(), 3u);
    testsupport::context().settings().UserPath.clear();
    EXPECT_TRUE(HOLEZEITRAUMORDNER(testsupport::context()).empty());
}

TEST(Periods, DataFoldersOfOtherYearsWithTheirSchoolYear)
{
    testsupport::TempDir dir;
    for (const char* f : {"DATEN_2023", "DATEN", "DATEN_2122", "Daten_2021", "DATEN_alt", "Andere",
                          "x_DATEN_0_1920", "DATEN_2005", "DATEN_2009", "DATEN_2099", "DATEN_0506"})
        QDir().mkpath(dir.file(f));
    const std::vector<ArchivEintrag> r = NEXTARCHIVE(dir.path());
    std::vector<std::pair<QString, QString>> got;
    for (const ArchivEintrag& e : r)
        got.emplace_back(e.label, e.name);
    // Sorted by label, then by name with capitals first; blank labels come before digits. Four
    // digits are read as a pair of short years, 2122 as 2021-2022, unless they begin with 20: then
    // 2021 is one year and gives 2021-2022 as well.
    const std::vector<std::pair<QString, QString>> expected = {
        {"         ", "DATEN"},
        {"         ", "DATEN_alt"},
        {"2005-2006", "DATEN_0506"},
        {"2005-2006", "DATEN_2005"}, // a year suffix runs to the next year, written in full
        {"2009-2010", "DATEN_2009"},
        {"2019-2020", "x_DATEN_0_1920"}, // the first suffix with a
                                         // number above 0 decides
        {"2021-2022", "DATEN_2122"},
        {"2021-2022", "Daten_2021"},
        {"2023-2024", "DATEN_2023"},
        {"2099-2100", "DATEN_2099"},
    };
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(NEXTARCHIVE(dir.file("missing")).empty());
}

TEST(Periods, DateTextsAreNormalised)
{
    struct Case {
        const char* in;
        bool lText;
        const char* text;
        QDate date;
    };
    // 30 February shows how the two forms differ: the compact form keeps the digits although the
    // date is invalid, the long form turns into an empty date. Text with hyphens is not recognised
    // and comes back unchanged.
    const Case cases[] = {
        {"23/11/20", false, "20231120", QDate(2023, 11, 20)},
        {"23/11/20", true, "20.11.2023", QDate(2023, 11, 20)},
        {"2023/11/20", false, "20231120", QDate(2023, 11, 20)},
        {"20240229", false, "20240229", QDate(2024, 2, 29)},
        {"231120", false, "20231120", QDate(2023, 11, 20)},
        {"20230230", false, "20230230", QDate()},
        {"20230230", true, "  .  .    ", QDate()},
        {"", false, "", QDate()},
        {"2023-11-20", false, "2023-11-20", QDate()},
    };
    for (const Case& c : cases) {
        const DatumText r = STRDATE2DATE(testsupport::context(), c.in, c.lText);
        EXPECT_EQ(r.text, c.text) << c.in;
        EXPECT_EQ(r.date, c.date) << c.in;
    }
    ui::ScopedUi ui;
    // Without the last argument an invalid date stays silent, even when a file name is passed for
    // the message.
    STRDATE2DATE(testsupport::context(), "99/99/99", false, "Versionsdatei");
    EXPECT_TRUE(ui->boxes.empty());
    const DatumText bad =
        STRDATE2DATE(testsupport::context(), "99/99/99", false, "Versionsdatei", true);
    EXPECT_EQ(bad.text, "20999999");
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Ungültiges Datum");
    EXPECT_EQ(ui->boxes[0].text, "ungültiges Datum >20999999\r\nVersionsdatei");
}

TEST(Periods, RunWideDateFormat)
{
    EXPECT_EQ(DTOC(QDate(2024, 3, 5)), "05.03.2024");
    EXPECT_EQ(DTOC(QDate()), "  .  .    ");
    // Every year a table date holds, with the leading zeros of day, month and year.
    for (const QDate& d : {QDate(1, 1, 1), QDate(999, 9, 9), QDate(1999, 12, 31),
                           QDate(2000, 2, 29), QDate(9999, 12, 31)})
        EXPECT_EQ(DTOC(d), d.toString(QStringLiteral("dd.MM.yyyy"))) << d.toJulianDay();
    // Two-digit years are split between the centuries: 95 becomes 1995, but 89 becomes 2089.
    const std::pair<const char*, QDate> cases[] = {
        {"05.03.2024", QDate(2024, 3, 5)}, {" 5.3.2024 ", QDate(2024, 3, 5)},
        {"01.01.95", QDate(1995, 1, 1)},   {"01.01.89", QDate(2089, 1, 1)},
        {"31.02.2024", QDate()},           {"", QDate()},
        {"2024-03-05", QDate()},           {"aa.bb.cccc", QDate()},
    };
    for (const auto& [text, date] : cases)
        EXPECT_EQ(CTOD(text), date) << text;
}

} // namespace
