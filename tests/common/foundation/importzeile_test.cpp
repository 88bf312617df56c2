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
        // a letter among the digits, or a character after the day, names no date: not the date
        // its leading digits make
        {QStringLiteral("2004-06-1O"), QDate(), false}, // letter O
        {QStringLiteral("2004-06-3l"), QDate(), false}, // letter l
        {QStringLiteral("2004-O6-10"), QDate(), false},
        {QStringLiteral("20O4-06-10"), QDate(), false},
        {QStringLiteral("2004-06-10x"), QDate(), false},
        {QStringLiteral("2004-06-10T"), QDate(), false},
        {QStringLiteral("2004-06-10+1"), QDate(), false},
        {QStringLiteral("1O061999"), QDate(), false},
        {QStringLiteral("1006199O"), QDate(), false},
        {QStringLiteral("1O.06.1999"), QDate(), false},
        {QStringLiteral("10.06.1999x"), QDate(), false},
        {QStringLiteral("10.06.+1999"), QDate(), false},
        {QStringLiteral("10-06-1999x"), QDate(), false},
        {QStringLiteral("2004/06/1O"), QDate(), false},
        // its neighbours that stay dates
        {QStringLiteral("2004-06-10"), QDate(2004, 6, 10), true},
        {QStringLiteral("2004-6-1"), QDate(2004, 6, 1), true},
        {QStringLiteral("2004-06-10Z"), QDate(2004, 6, 10), true},
        {QStringLiteral("2004-06-10T08:15:00.5+02:00"), QDate(2004, 6, 10), true},
        {QStringLiteral("10061999"), QDate(1999, 6, 10), true},
        {QStringLiteral("19990610"), QDate(1999, 6, 10), true},
        {QStringLiteral("10.6.1999"), QDate(1999, 6, 10), true},
    };
    for (const auto& f : faelle) {
        const ImportDatum d = importDatum(f.text);
        EXPECT_EQ(d.datum, f.erwartet) << f.text.toStdString();
        EXPECT_EQ(d.lesbar, f.lesbar) << f.text.toStdString();
    }
    EXPECT_EQ(datumBefund(QStringLiteral("Geburtsdatum"), QStringLiteral(" 20041345 ")),
              QStringLiteral("Geburtsdatum >20041345< ist kein gültiges Datum"));
}

// The birth-date rule every reader, the candidate window and the plausibility check share: from
// 01.01.1900 to the last day of the year 15 years before today's (at least 14 years old), with
// today handed in; a text is read as every import reads a date first.
TEST(Importzeile, TheBirthDateRule)
{
    const QDate heute(2024, 5, 2);
    EXPECT_EQ(geburtsdatumRegel(heute),
              "erlaubt: 01.01.1900 bis 31.12.2009, mindestens 14 Jahre alt");
    const struct {
        const char* text;
        const char* befund; // empty: within the rule
    } faelle[] = {
        {"10.06.2004", ""},
        {"31.12.2009", ""},
        {"01.01.1900", ""},
        {"", ""},
        {"10.06.2206", "Geburtsdatum >10.06.2206< ist nicht plausibel (erlaubt: 01.01.1900 bis "
                       "31.12.2009, mindestens 14 Jahre alt)"},
        {"10.06.2022", "Geburtsdatum >10.06.2022< ist nicht plausibel"},
        {"01.01.2010", "Geburtsdatum >01.01.2010< ist nicht plausibel"},
        {"31.12.1899", "Geburtsdatum >31.12.1899< ist kein gültiges Datum"},
        {"10.06.0999", "Geburtsdatum >10.06.0999< ist kein gültiges Datum"},
        {"10.06.0004", "Geburtsdatum >10.06.0004< ist kein gültiges Datum"},
        {"10. 06.2004", "Geburtsdatum >10. 06.2004< ist kein gültiges Datum"},
    };
    for (const auto& f : faelle) {
        const QString b = geburtsdatumBefund(QString::fromLatin1(f.text), heute);
        EXPECT_EQ(b.isEmpty(), !*f.befund) << f.text << " " << b.toStdString();
        if (*f.befund) {
            EXPECT_TRUE(b.startsWith(QString::fromUtf8(f.befund)))
                << f.text << " " << b.toStdString();
        }
    }
    // Dates as another program's date field holds them: the same answer.
    for (const QDate d : {QDate(999, 6, 10), QDate(4, 6, 10), QDate(1899, 12, 31)})
        EXPECT_EQ(geburtsdatumBefund(d, heute),
                  "Geburtsdatum >" + befundDatum(d) +
                      "< ist nicht plausibel (erlaubt: 01.01.1900 bis 31.12.2009, mindestens 14 "
                      "Jahre alt)");
    EXPECT_TRUE(geburtsdatumBefund(QDate(), heute).isEmpty());
    EXPECT_TRUE(geburtsdatumBefund(QDate(2010, 12, 31), QDate(2025, 1, 1)).isEmpty());
}

TEST(Importzeile, ARowWithoutLetterOrDigitHasNoName)
{
    for (const char* leer : {"", "   ", ", ", " ,  ", "-"})
        EXPECT_TRUE(nameFehlt(QString::fromUtf8(leer))) << leer;
    for (const char* name : {"Kühn, Jörg", ", Anna", "Łukasz", "X"})
        EXPECT_FALSE(nameFehlt(QString::fromUtf8(name))) << name;
}

// The closing box's paragraph of the rows held back: nothing without one; else the count, the
// first five rows each with all its findings, how many more there are, and where the protocol
// lies (nothing of it when none was written).
TEST(Importzeile, TheClosingBoxNamesTheRowsHeldBackAndWhereTheProtocolLies)
{
    const QString prot = QStringLiteral("/daten/tausch/Protokoll.TXT");
    const QString ende = QStringLiteral(
        "\r\nDas Protokoll nennt alle mit ihrem Grund:\r\n/daten/tausch/Protokoll.TXT");
    const struct {
        const char* fall;
        std::vector<std::pair<int, QString>> zeilen; // row number, finding
        QString protokoll;
        QString erwartet;
    } faelle[] = {
        {"none", {}, prot, QString()},
        {"one row",
         {{4, QStringLiteral("kein Name angegeben")}},
         prot,
         QStringLiteral("\r\n\r\n1 Datensatz wurde nicht übernommen:\r\n- Satz >4< "
                        "(Ausb.VertragNr. >A4<): kein Name angegeben") +
             ende},
        {"two findings of one row",
         {{4, QStringLiteral("kein Name angegeben")},
          {4, QStringLiteral("Geburtsdatum >x< ist kein gültiges Datum")}},
         prot,
         QStringLiteral("\r\n\r\n1 Datensatz wurde nicht übernommen:\r\n- Satz >4< "
                        "(Ausb.VertragNr. >A4<): kein Name angegeben, Geburtsdatum >x< ist kein "
                        "gültiges Datum") +
             ende},
        {"seven rows, no protocol",
         {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}, {7, "g"}},
         QString(),
         QStringLiteral("\r\n\r\n7 Datensätze wurden nicht übernommen:\r\n"
                        "- Satz >1< (Ausb.VertragNr. >A1<): a\r\n"
                        "- Satz >2< (Ausb.VertragNr. >A2<): b\r\n"
                        "- Satz >3< (Ausb.VertragNr. >A3<): c\r\n"
                        "- Satz >4< (Ausb.VertragNr. >A4<): d\r\n"
                        "- Satz >5< (Ausb.VertragNr. >A5<): e\r\n"
                        "- und 2 weitere")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Zurueckgehaltene z;
        for (const auto& [n, befund] : f.zeilen)
            z.merken(Zurueckgehaltene::satz(n, QStringLiteral("A%1").arg(n)), befund);
        EXPECT_EQ(z.kastenText(f.protokoll), f.erwartet);
    }
    EXPECT_EQ(Zurueckgehaltene::satz(3, QStringLiteral("  ")), QStringLiteral("Satz >3<"));
}

// The encoding a text file's first bytes name: its byte-order mark, or UTF-16 told apart by its
// zero bytes; a UTF-16 text decoded from either byte order, a byte cut off at the end named.
TEST(Importzeile, Utf16FilesAreToldByTheirMarkOrTheirZeroBytes)
{
    const struct {
        QByteArray bytes;
        Textmarke marke;
        QString text; // of a UTF-16 file
    } faelle[] = {
        {"AVNR;NAME\r\n", Textmarke::Keine, {}},
        {QByteArray("\xEF\xBB\xBF", 3) + "A", Textmarke::Utf8, {}},
        {QByteArray("\xFF\xFE"
                    "A\0\xFC\0",
                    6),
         Textmarke::Utf16LE, QStringLiteral("Aü")},
        {QByteArray("\xFE\xFF"
                    "\0A\0\xFC",
                    6),
         Textmarke::Utf16BE, QStringLiteral("Aü")},
        {QByteArray("\xFF\xFE"
                    "A\0B",
                    5),
         Textmarke::Utf16LE, QStringLiteral("A") + QChar(QChar::ReplacementCharacter)},
        {QByteArray("A\0V\0N\0R\0", 8), Textmarke::Utf16OhneMarke, {}},
        {QByteArray("\0A\0V\0N\0R", 8), Textmarke::Utf16OhneMarke, {}},
        {QByteArray(), Textmarke::Keine, {}},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(textmarke(f.bytes), f.marke) << f.bytes.toHex().toStdString();
        if (!f.text.isEmpty()) {
            EXPECT_EQ(utf16Text(f.bytes, f.marke), f.text) << f.bytes.toHex().toStdString();
        }
    }
}

// A value as findings show it: every character that is not text by its code, at most as many
// characters as asked for.
TEST(Importzeile, AValueIsShownWithTheCodesOfWhatCannotBeShown)
{
    EXPECT_EQ(gezeigterWert(QStringLiteral("Kühn, Jörg")), QStringLiteral("Kühn, Jörg"));
    EXPECT_EQ(gezeigterWert(QStringLiteral("Hof 2\r\nHinterhaus")),
              QStringLiteral("Hof 2[0x0D][0x0A]Hinterhaus"));
    EXPECT_EQ(gezeigterWert(QStringLiteral("A") + QChar(0x01) + QChar(0x9F) +
                            QChar(QChar::ReplacementCharacter)),
              QStringLiteral("A[0x01][0x9F][U+FFFD]"));
    EXPECT_EQ(gezeigterWert(QStringLiteral("ABCDEF"), 4), QStringLiteral("ABCD..."));
    EXPECT_EQ(gezeigterWert(QStringLiteral("ABCD"), 4), QStringLiteral("ABCD"));
    const QString lachen = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(gezeigterWert(lachen + lachen, 1), lachen + QStringLiteral("..."));
}
