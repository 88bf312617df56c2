// What every candidate import does with a row that makes no candidate, over the import paths
// of the chamber software (ESCAPE, PH tables written by python3-dbf), ODAV (AZUBI text file),
// xHandwerk (participant XML) and CSV (through its window and preview): a row without a name,
// with a birth date that cannot be read or (CSV) with a character the table cannot hold is held
// back and named in the protocol and, in one wording on every path, in the closing box with where
// the protocol lies; the other row is stored with its date read in the form the program itself
// writes; and a stored candidate is overwritten only after
// the question, a field the file does not carry keeping its stored value. The candidate table is
// read back with dbfread.
#include "import_rows_fixture.h"

#include "support/slot_reopening_ui.h"

using namespace edk;

namespace
{

using namespace importrows;

QJsonObject satz(const QJsonArray& recs, const QString& avnr)
{
    for (const QJsonValue& v : recs)
        if (v.toObject().value("AVNR").toString().trimmed() == avnr)
            return v.toObject();
    return {};
}

TEST_F(ImportRows, ARowWithoutNameOrReadableBirthDateIsHeldBackAndNamedOnEveryPath)
{
    const struct {
        Weg weg;
        Fehler fehler;
        QString geburt; // the second row's birth date as the file carries it
        QString befund; // what the protocol says of it
    } faelle[] = {
        {Weg::Escape, Fehler::KeinName, "2004-01-01", "keine Personendaten in PHADRESS"},
        {Weg::Odav, Fehler::KeinName, "01012004", "kein Name angegeben"},
        {Weg::Xhandwerk, Fehler::KeinName, "2004-01-01", "kein Name angegeben"},
        {Weg::Escape, Fehler::Geburtsdatum, "20041345",
         "Geburtsdatum >20041345< ist kein gültiges Datum"},
        {Weg::Odav, Fehler::Geburtsdatum, "20041345",
         "Geburtsdatum >20041345< ist kein gültiges Datum"},
        {Weg::Odav, Fehler::Geburtsdatum, "31.02.2004",
         "Geburtsdatum >31.02.2004< ist kein gültiges Datum"},
        {Weg::Xhandwerk, Fehler::Geburtsdatum, "2004-13-45",
         "Geburtsdatum >2004-13-45< ist kein gültiges Datum"},
        {Weg::Csv, Fehler::Zeichen, "01.01.2004",
         // (the ANSI protocol names the character by its code point)
         "< nicht im Zeichensatz der Tabelle >"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(wegName(f.weg)) + " " + f.befund.toStdString());
        neu();
        const bool keinName = f.fehler == Fehler::KeinName;
        const Zeile gut{nummer(f.weg, 1), "Gut", "Anna", eigenesDatum(f.weg), "Firma Gut"};
        const QString vorname = f.fehler == Fehler::Zeichen ? "Łukasz" : "Fritz";
        const Zeile schlecht{
            nummer(f.weg, 2), keinName ? QString() : "Falsch", keinName ? QString() : vorname,
            f.weg == Weg::Escape ? QStringLiteral("2004-01-01") : f.geburt, "Firma Falsch"};
        const QString protokoll = importiere(
            f.weg, {gut, schlecht}, f.weg == Weg::Escape && !keinName ? f.geburt : QString());
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1) << protokoll.toStdString() << boxen().toStdString();
        const QJsonObject r = satz(recs, gespeicherteNummer(f.weg, 1));
        EXPECT_EQ(r.value("GEBDATUM").toString(), "2004-01-01");
        EXPECT_FALSE(r.value("NAME").toString().isEmpty());
        EXPECT_TRUE(protokoll.contains(f.befund)) << protokoll.toStdString();
        EXPECT_TRUE(protokoll.contains(f.weg == Weg::Csv ? "Zeile >3<" : nummer(f.weg, 2)))
            << protokoll.toStdString();
        // The closing box names the row and its finding, and where the protocol lies.
        ASSERT_FALSE(protokollPfad.isEmpty());
        for (const QString& teil :
             {QStringLiteral("\r\n\r\n1 Datensatz wurde nicht übernommen:\r\n") + boxName(f.weg),
              f.befund, "\r\nDas Protokoll nennt alle mit ihrem Grund:\r\n" + protokollPfad})
            EXPECT_TRUE(ui->shown("FERTIG !", teil)) << teil.toStdString() << "\n"
                                                     << boxen().toStdString();
    }
}

// A stored candidate of another period: the file's row overwrites it only after the question,
// and the firm's name, which the row does not carry, stays.
TEST_F(ImportRows, AStoredCandidateIsOverwrittenOnlyAfterTheQuestionAndKeepsWhatTheFileLacks)
{
    for (const Weg weg : {Weg::Odav, Weg::Xhandwerk}) {
        for (const ui::Reply antwort : {ui::Reply::No, ui::Reply::Yes}) {
            SCOPED_TRACE(std::string(wegName(weg)) + (antwort == ui::Reply::Yes ? " Ja" : " Nein"));
            neu();
            stored({{{"AVNR", gespeicherteNummer(weg, 1)},
                     {"NAME", "Alt, Anna"},
                     {"JAHR", "2023WI"},
                     {"FIRMA", "Alte Firma"},
                     {"FINH", "Inhaber Alt"},
                     {"GEBDATUM", "20040101"}}});
            ui->replies = {antwort};
            const QString protokoll =
                importiere(weg, {{nummer(weg, 1), "Neu", "Anna", QString(), QString()}});
            EXPECT_TRUE(ui->shown("Anfrage", gespeicherteNummer(weg, 1))) << boxen().toStdString();
            const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
            ASSERT_EQ(recs.size(), 1) << protokoll.toStdString();
            const QJsonObject r = recs[0].toObject();
            EXPECT_EQ(r.value("NAME").toString(),
                      antwort == ui::Reply::Yes ? "Neu, Anna" : "Alt, Anna");
            EXPECT_EQ(r.value("FIRMA").toString(), "Alte Firma");
            EXPECT_EQ(r.value("FINH").toString(), "Inhaber Alt");
            EXPECT_EQ(r.value("GEBDATUM").toString(), "2004-01-01");
        }
    }
}

// While an import's question or notice waits for the user, another window (the pick list) opens
// and closes the candidate table through its shared slot: the import goes on with its own table
// and stores its row. ESCAPE shows its notice of a chamber table without records (no row names a
// firm) with the candidate table open; ODAV (and with it the CSV import, whose table it shares)
// and xHandwerk ask before they overwrite a stored candidate.
TEST_F(ImportRows, EveryImportKeepsItsTableWhileThePickListReopensTheSlot)
{
    const struct Case {
        Weg weg;
        const char* caption; // of the box during which the slot is reopened
        bool gespeichert;    // a candidate with the row's number is stored before
    } cases[] = {
        {Weg::Escape, "Wichtiger Hinweis", false},
        {Weg::Odav, "Anfrage", true},
        {Weg::Xhandwerk, "Anfrage", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wegName(c.weg));
        neu();
        if (c.gespeichert)
            stored({{{"AVNR", gespeicherteNummer(c.weg, 1)},
                     {"NAME", "Alt, Anna"},
                     {"JAHR", "2023WI"}}});
        QString protokoll;
        {
            testsupport::SlotReopeningUi pickList(QString::fromUtf8(c.caption), ui.get());
            pickList.replies = {ui::Reply::Yes, ui::Reply::Yes};
            protokoll =
                importiere(c.weg, {{nummer(c.weg, 1), "Neu", "Anna", QString(), QString()}});
            EXPECT_GE(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
        }
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1) << protokoll.toStdString();
        EXPECT_EQ(recs[0].toObject().value("NAME").toString(), "Neu, Anna");
    }
}

} // namespace
