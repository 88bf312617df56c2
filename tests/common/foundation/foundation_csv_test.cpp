// The field rule of both programs' CSV tables, each field shape in a table of cases, and a line
// of such fields read back by Python's csv module as a spreadsheet import would.
#include "common/foundation/CSV_Feld.h"
#include "support/temp_env.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace
{

struct Fall {
    const char* wert;
    const char* feld;    // as written into the line
    const char* gelesen; // as a CSV reader gives it back
};

const Fall kFaelle[] = {
    {"12345", "12345", "12345"},      // a number stays a number
    {"  AV-77  ", "AV-77", "AV-77"},  // padding goes, no prefix inside
    {"7    ", "7", "7"},              // a padded examination number
    {"Teil 2 ", "Teil 2", "Teil 2"},  // a matrix title with its trailing blank
    {"43,7142861", "43,71", "43,71"}, // more than two decimals: rounded
    {"65,64586", "65,65", "65,65"},   // half and above rounds up
    {"99,995", "100,00", "100,00"},   // the carry runs into the integer part
    {"-0,125", "-0,13", "-0,13"},     // halves away from zero, sign kept
    {"66,67", "66,67", "66,67"},      // two decimals stay as they are
    {"3", "3", "3"},
    {"-5", "-5", "-5"},                           // a negative number is no formula
    {"=SUMME(A1)", "'=SUMME(A1)", "'=SUMME(A1)"}, // formula characters get the apostrophe
    {"+49 30", "'+49 30", "'+49 30"},
    {"-Leer", "'-Leer", "'-Leer"},
    {"@Ziel", "'@Ziel", "'@Ziel"},
    {" =1+1", "'=1+1", "'=1+1"},                       // also after padding
    {"Meier; Karl", "\"Meier; Karl\"", "Meier; Karl"}, // separator inside: quoted
    {"Er sagte \"ja\"", "\"Er sagte \"\"ja\"\"\"", "Er sagte \"ja\""},
    {"=A1;B1", "\"'=A1;B1\"", "'=A1;B1"},
    {"", "", ""},
};

} // namespace

TEST(FoundationCsv, EachFieldShape)
{
    QStringList zeile;
    for (const Fall& f : kFaelle) {
        EXPECT_EQ(edk::csvFeld(QString::fromUtf8(f.wert)), QString::fromUtf8(f.feld)) << f.wert;
        zeile << edk::csvFeld(QString::fromUtf8(f.wert));
    }
    testsupport::TempDir dir;
    const QString datei = dir.file(QStringLiteral("zeile.csv"));
    QFile out(datei);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write((zeile.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toUtf8());
    out.close();
    QString text;
    ASSERT_EQ(
        testsupport::runProgram(testsupport::systemPython(),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import csv,json,sys\n"
                                                "rows=list(csv.reader(open(sys.argv[1],newline='',"
                                                "encoding='utf-8'),delimiter=';'))\n"
                                                "print(json.dumps(rows))"),
                                 datei},
                                &text),
        0)
        << text.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(text.trimmed().toUtf8()).array();
    ASSERT_EQ(rows.size(), 1);
    const QJsonArray felder = rows[0].toArray();
    ASSERT_EQ(felder.size(), static_cast<int>(std::size(kFaelle)));
    for (int i = 0; i < felder.size(); ++i)
        EXPECT_EQ(felder[i].toString(), QString::fromUtf8(kFaelle[i].gelesen)) << kFaelle[i].wert;
}

TEST(FoundationCsv, ValueWithoutQuotesForAlwaysQuotedCells)
{
    EXPECT_EQ(edk::csvWert(QStringLiteral("Teil 2 ")), QStringLiteral("Teil 2"));
    EXPECT_EQ(edk::csvWert(QStringLiteral("a;b")), QStringLiteral("a;b"));
    EXPECT_EQ(edk::csvWert(QStringLiteral("=x")), QStringLiteral("'=x"));
}

// A cell of a table that must be followed by hand keeps all its decimals; the rest of the rule
// (trimmed, formula guard) holds.
TEST(FoundationCsv, ValueAsItStandsKeepsEveryDecimal)
{
    EXPECT_EQ(edk::csvWertWieEsSteht(QStringLiteral(" 0,48571429 ")), QStringLiteral("0,48571429"));
    EXPECT_EQ(edk::csvWert(QStringLiteral("0,48571429")), QStringLiteral("0,49"));
    EXPECT_EQ(edk::csvWertWieEsSteht(QStringLiteral("-36,29")), QStringLiteral("-36,29"));
    EXPECT_EQ(edk::csvWertWieEsSteht(QStringLiteral("=x")), QStringLiteral("'=x"));
}

// Numbers are recognised by hand, as the pattern "^([-+]?)(\d+)(?:,(\d*))?$" reads them: every
// shape near the edge of that pattern is a number exactly when the pattern takes it for one.
TEST(FoundationCsv, NumbersAreTheTextsThePatternTakesForNumbers)
{
    const QStringList faelle{
        "0,125",   "12,",   ",5",    "-,5",         "+7",     "-",       "+",      "=",
        "12,3,4",  "1 2,5", "12,5a", "a12,5",       "--1,5",  "+-1,5",   "-0,005", "9,9999",
        "1,2,3",   ",",     "0,",    "00,001",      "@1,5",   "=1,5",    "1.5",    "1,5 ",
        " -2,555", "٣,١٤١", "3,١٤١", "１２,３４５", "12,5\n", "-99,995", "+0,994", "1e5,123"};
    static const QRegularExpression zahl(QStringLiteral("^([-+]?)(\\d+)(?:,(\\d*))?$"));
    for (const QString& f : faelle) {
        const QString v = f.trimmed();
        const QRegularExpressionMatch m = zahl.match(v);
        const bool formel = !v.isEmpty() && QStringLiteral("=+-@").contains(v.front());
        // As it stands: a number unchanged, any other text that opens like a formula guarded.
        EXPECT_EQ(edk::csvWertWieEsSteht(f), !m.hasMatch() && formel ? "'" + v : v)
            << f.toStdString();
        // Rounded: exactly the numbers with more than two decimals change, to two decimals.
        const QString gerundet = edk::csvWert(f);
        if (m.hasMatch() && m.captured(3).size() > 2)
            EXPECT_TRUE(gerundet != v && gerundet.section(',', 1).size() == 2) << f.toStdString();
        else
            EXPECT_EQ(gerundet, edk::csvWertWieEsSteht(f)) << f.toStdString();
    }
}
