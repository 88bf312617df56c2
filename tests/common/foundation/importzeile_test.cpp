// The row checks every candidate import shares: the date reader over the forms the program
// itself writes (and the texts that name no date), and the name check.
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Importzeile.h"

#include <gtest/gtest.h>

using namespace edk;

TEST(Importzeile, DatesInEveryFormTheProgramWritesAndTextsThatNameNone)
{
    const QDate tag(2004, 1, 1);
    const struct {
        QString text;
        QDate erwartet;
        bool lesbar;
    } faelle[] = {
        // what the program writes: shown and exported dates, the ODAV file's ddmmyyyy, the XML
        // files' yyyy-mm-dd (with a time or a zone), a DBF date field's yyyymmdd
        {DTOC(tag), tag, true},
        {tag.toString(QStringLiteral("ddMMyyyy")), tag, true},
        {SQLDATUM(tag), tag, true},
        {QStringLiteral("2004-01-01T00:00:00"), tag, true},
        {QStringLiteral("2004-01-01+01:00"), tag, true},
        {QStringLiteral("2004-01-01-01:00"), tag, true},
        {tag.toString(QStringLiteral("yyyyMMdd")), tag, true},
        {QStringLiteral(" 17.03.2004 "), QDate(2004, 3, 17), true},
        // empty: an empty date, no fault
        {QString(), QDate(), true},
        {QStringLiteral("        "), QDate(), true},
        {DTOC(QDate()), QDate(), true},
        // no date: refused, never taken as empty
        {QStringLiteral("20041345"), QDate(), false}, // also no ddmmyyyy day after 1900
        {QStringLiteral("2004-13-45"), QDate(), false},
        {QStringLiteral("31.02.2004"), QDate(), false},
        {QStringLiteral("01012"), QDate(), false},
        {QStringLiteral("unbekannt"), QDate(), false},
        {QStringLiteral("20.04.1345"), QDate(), false},
    };
    for (const auto& f : faelle) {
        const ImportDatum d = importDatum(f.text);
        EXPECT_EQ(d.datum, f.erwartet) << f.text.toStdString();
        EXPECT_EQ(d.lesbar, f.lesbar) << f.text.toStdString();
    }
    EXPECT_EQ(datumBefund(QStringLiteral("Geburtsdatum"), QStringLiteral(" 20041345 ")),
              QStringLiteral("Geburtsdatum >20041345< ist kein gültiges Datum"));
}

TEST(Importzeile, ARowWithoutLetterOrDigitHasNoName)
{
    for (const char* leer : {"", "   ", ", ", " ,  ", "-"})
        EXPECT_TRUE(nameFehlt(QString::fromUtf8(leer))) << leer;
    for (const char* name : {"Kühn, Jörg", ", Anna", "Łukasz", "X"})
        EXPECT_FALSE(nameFehlt(QString::fromUtf8(name))) << name;
}
