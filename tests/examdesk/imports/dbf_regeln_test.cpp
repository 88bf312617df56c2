// The rules every road of the DBF import keeps (row by row into the shared table, the marked
// rows or the whole file into a new table): a file without records changes nothing and says so;
// texts are read by the code page the file's header names and a row whose text the table cannot
// hold stays out, named; a row whose exam number is taken in its period stays out, named; the
// chain check of the closing re-index writes nothing unasked and the protocol says what it did.
#include "common/foundation/Funktionen_Low_Datei.h"
#include "csv_fixture.h"
#include "examdesk/imports/Csvimport.h"
#include "examdesk/imports/Punkteimport.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"

#include "common/tables/Tabellen_Zugriff.h"

#include <functional>

using namespace edk::imports;
using namespace importstest;

namespace
{

// The roads of the run: row by row into the shared table, the marked rows into a new table,
// the whole file into a new table.
struct Weg {
    const char* name;
    bool alle, leeren;
};
const Weg kWege[] = {
    {"row by row", false, false}, {"marked rows replace", false, true}, {"whole file", true, true}};

class ImportsDbfRegeln : public ImportsTest
{
  protected:
    // Runs the import of `datei` with every listed row chosen; the question whether the table
    // is to be replaced is answered "Ja", every later one by its default.
    DbfLaufErgebnis einlesen(const QString& datei, const Weg& weg)
    {
        DbfImport m{context};
        m.dateiWahl(nullptr, datei);
        m.rb1();
        ui->replies.clear();
        if (weg.leeren)
            ui->replies.push_back(ui::Reply::Yes);
        return DBFIMPORT_LAUF(context, nullptr, {m.datei, true, weg.alle, weg.leeren, m.gewaehlt()},
                              gruppen, [](QWidget*) {});
    }
    // The candidate table with these records and nothing left of an earlier run's index files.
    void frisch(const std::vector<Satz>& records)
    {
        tables::DATABASECLOSE(context);
        for (const QString& f : QDir(dp).entryList({"*.CDX", "*.cdx"}, QDir::Files))
            QFile::remove(dp + f);
        makePruefung(records);
    }
    QString protokoll(const DbfLaufErgebnis& r) const
    {
        return edk::fromAnsi(readAll(r.protokoll));
    }
    QStringList namen()
    {
        QStringList out;
        for (const auto& v : dbfread(dp + "PRUEFUNG.DBF"))
            out << v.toObject()["NAME"].toString();
        return out;
    }
};

} // namespace

// A file without records: the box says so, the table stays as it was, no protocol, no re-index.
TEST_F(ImportsDbfRegeln, AFileWithoutRecordsChangesNothing)
{
    pyDbf(aus + "LEER/KOPIE.DBF", "fp", {});
    for (const Weg& w : kWege) {
        SCOPED_TRACE(w.name);
        frisch({{{"AVNR", "A1"}, {"NAME", "Bleibt"}}});
        const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
        ui->boxes.clear();
        const DbfLaufErgebnis r = einlesen(aus + "LEER/KOPIE.DBF", w);
        EXPECT_TRUE(ui->shown("Hinweis", "enthält keine Datensätze"))
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(r.leer);
        EXPECT_FALSE(r.beendet);
        EXPECT_TRUE(r.protokoll.isEmpty());
        EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
        EXPECT_FALSE(ui->shown("Stopp"));
        EXPECT_FALSE(ui->shown("Achtung !!!"));
        EXPECT_TRUE(QDir(temp).entryList({"Prot_Dat_IMP_*"}).isEmpty());
    }
}

// The file's path as it is, in every box and in the protocol of each way: another letter case
// names another file here. A file without records is named as it is too.
TEST_F(ImportsDbfRegeln, TheFilesPathIsShownAsItIs)
{
    const QString datei = aus + QStringLiteral("Prüf Ordner/zwei mal ä.dbf");
    const QString leer = aus + QStringLiteral("Prüf Ordner/leer.dbf");
    pyDbf(datei, "fp", {{{"AVNR", "N1"}, {"NAME", "Neu, Nina"}}});
    pyDbf(leer, "fp", {});
    for (const Weg& w : kWege) {
        SCOPED_TRACE(w.name);
        for (const QString& f : {datei, leer}) {
            frisch({{{"AVNR", "A1"}, {"NAME", "Bleibt"}}});
            ui->boxes.clear();
            const DbfLaufErgebnis r = einlesen(f, w);
            QString alles = ui->log().join("\n");
            if (f == datei) {
                EXPECT_TRUE(r.beendet) << alles.toStdString();
                alles += protokoll(r);
                EXPECT_TRUE(protokoll(r).contains(QStringLiteral("Import-Dateiname: ") + f));
            } else {
                EXPECT_TRUE(ui->shown("Hinweis", QStringLiteral("Die Datei ") + f))
                    << alles.toStdString();
            }
            EXPECT_FALSE(alles.contains(f.toUpper())) << alles.toStdString();
            EXPECT_FALSE(alles.contains(QStringLiteral("PRÜF ORDNER"))) << alles.toStdString();
        }
    }
}

// A file of the wrong kind, chosen in any import, is named as it is.
TEST_F(ImportsDbfRegeln, AFileOfTheWrongKindIsNamedAsItIs)
{
    const QString falsch = aus + QStringLiteral("Prüf Ordner/zwei mal ä.txt");
    const std::pair<const char*, std::function<void()>> wahl[] = {
        {"DBF import", [&] { DbfImport(context).dateiWahl(nullptr, falsch); }},
        {"CSV import", [&] { CsvImport(context).dateiLesen(nullptr, falsch); }},
        {"CSV import's structure", [&] { CsvImport(context).strukturOeffnen(nullptr, falsch); }},
        {"points import", [&] { PunkteImport(context).dateiWahl(nullptr, falsch); }},
    };
    for (const auto& [was, waehlen] : wahl) {
        SCOPED_TRACE(was);
        ui->boxes.clear();
        waehlen();
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes.front().text, QStringLiteral("Falsche Datei ") + falsch);
    }
}

// Texts are read by the code page the header names, in the window's list as in the run; a
// character the table (CP850) cannot hold keeps its row out, named in the protocol by its code
// point, and the other rows go in.
TEST_F(ImportsDbfRegeln, TextsAreReadByTheFilesCodePage)
{
    struct Fall {
        const char* codepage;
        QString name;
        bool rein;          // the row goes in, with the name as written
        const char* befund; // the protocol's finding of a row held back
    } faelle[] = {
        {"cp865", "Søren, Åse", true, nullptr},
        {"cp1252", "Müller, Jürgen", true, nullptr},
        // ANSI holds the character, so the protocol shows it as it is.
        {"cp1252", "D’Or, Anne", false,
         "Feld NAME: Zeichen >’< nicht im Zeichensatz der Tabelle >D’Or, Anne<"},
        {"cp1251", "Иванов, Иван", false,
         "Feld NAME: Zeichen >[U+0418]< nicht im Zeichensatz der "
         "Tabelle >[U+0418]"},
    };
    for (const Weg& w : kWege) {
        for (const Fall& f : faelle) {
            SCOPED_TRACE(std::string(w.name) + " " + f.codepage + " " + f.name.toStdString());
            frisch({});
            const QString datei = aus + f.codepage + "/KOPIE.DBF";
            pydbftest::pyDbf(
                datei, "fp",
                {{{"AVNR", "A1"}, {"NAME", "Gut, Gabi"}}, {{"AVNR", "A2"}, {"NAME", f.name}}}, {},
                {}, f.codepage);
            // The window lists the texts as the run reads them.
            DbfImport liste{context};
            liste.dateiWahl(nullptr, datei);
            ASSERT_EQ(liste.zeilen.size(), 2u);
            EXPECT_EQ(liste.zeilen[1].e[0], f.name);
            const DbfLaufErgebnis r = einlesen(datei, w);
            EXPECT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
            EXPECT_EQ(namen(),
                      f.rein ? QStringList({"Gut, Gabi", f.name}) : QStringList{"Gut, Gabi"});
            if (!f.rein) {
                EXPECT_EQ(r.importiert, 1);
                EXPECT_TRUE(protokoll(r).contains("Datensatz 2, AVNummer A2 ** "))
                    << protokoll(r).toStdString();
                EXPECT_TRUE(
                    protokoll(r).contains(" nicht zugefügt: " + QString::fromUtf8(f.befund)))
                    << protokoll(r).toStdString();
            }
        }
    }
}

// A row whose exam number is taken in its period stays out, named with the holder: by a stored
// candidate (on the road into the shared table) or by an earlier row of the file. "01" is "1".
TEST_F(ImportsDbfRegeln, ExamNumbersStayUniqueInTheirPeriod)
{
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "B1"}, {"NAME", "Eins"}, {"JAHR", "2024SO"}, {"PNR", "1"}},
           {{"AVNR", "B2"}, {"NAME", "Zwei"}, {"JAHR", "2024SO"}, {"PNR", "07"}},
           {{"AVNR", "B3"}, {"NAME", "Drei"}, {"JAHR", "2024SO"}, {"PNR", "7"}},
           {{"AVNR", "B4"}, {"NAME", "Vier"}, {"JAHR", "2025SO"}, {"PNR", "07"}},
           {{"AVNR", "B5"}, {"NAME", "Fuenf"}, {"JAHR_G", "2025WI"}, {"PNR_G", "3"}},
           {{"AVNR", "B6"}, {"NAME", "Sechs"}, {"JAHR_G", "2025WI"}, {"PNR_G", "003"}}});
    for (const Weg& w : kWege) {
        SCOPED_TRACE(w.name);
        frisch({{{"AVNR", "A1"}, {"NAME", "Alt"}, {"JAHR", "2024SO"}, {"PNR", "01"}}});
        const DbfLaufErgebnis r = einlesen(aus + "KOPIE.DBF", w);
        EXPECT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
        const QString p = protokoll(r);
        // The holder is named by its record, or by its row where the new table has none yet.
        const QString satz = w.alle ? "Datensatz " : "Satz ";
        EXPECT_TRUE(p.contains("Datensatz 3, AVNummer B3 ** Drei nicht zugefügt: Prüfnummer Teil 1 "
                               ">7< ist im Zeitraum 2024SO schon vergeben an " +
                               satz + "2 (Zwei)."))
            << p.toStdString();
        EXPECT_TRUE(p.contains("Datensatz 6, AVNummer B6 ** Sechs nicht zugefügt: Prüfnummer Teil "
                               "2 >003< ist im Zeitraum 2025WI schon vergeben an " +
                               satz + (w.alle ? "5" : "4") + " (Fuenf)."))
            << p.toStdString();
        if (w.leeren) {
            // The table is replaced: only the file's own rows count.
            EXPECT_EQ(namen(), (QStringList{"Eins", "Zwei", "Vier", "Fuenf"}));
        } else {
            EXPECT_TRUE(p.contains("Prüfnummer Teil 1 >1< ist im Zeitraum 2024SO schon vergeben an "
                                   "Satz 1 (Alt)"))
                << p.toStdString();
            EXPECT_EQ(namen(), (QStringList{"Alt", "Zwei", "Vier", "Fuenf"}));
        }
    }
}

// The records of one chain (the same AVNR and the same first 22 characters of the time index)
// do not count against each other's numbers: a Teil-2 repeat keeps its first attempt's Teil-1
// period and number, in the file and against the stored attempt; a record of another chain under
// that number stays out, named.
TEST_F(ImportsDbfRegeln, RecordsOfOneChainDoNotCountAgainstEachOthersNumbers)
{
    const QString stamm = "20200101_101010_000001";
    const Satz erster = {{"AVNR", "K1"}, {"NAME", "Kette"},        {"JAHR", "2022SO"},
                         {"PNR", "90"},  {"JAHR_G", "2022SO"},     {"PNR_G", "90"},
                         {"OK", "F"},    {"TINDEX", stamm + "_00"}};
    Satz wieder = erster;
    wieder["JAHR_G"] = "2022WI";
    wieder["WH"] = "21";
    wieder["OK"] = "T";
    wieder["TINDEX"] = stamm + "_01";
    Satz fremd = wieder;
    fremd["AVNR"] = "K2";
    fremd["NAME"] = "Fremd";
    fremd["PNR_G"] = "91";
    fremd["TINDEX"] = "20200101_101010_000002_00";
    pyDbf(aus + "KOPIE.DBF", "fp", {erster, wieder, fremd});
    for (const Weg& w : kWege) {
        SCOPED_TRACE(w.name);
        frisch({});
        const DbfLaufErgebnis r = einlesen(aus + "KOPIE.DBF", w);
        EXPECT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
        const QString p = protokoll(r);
        EXPECT_EQ(namen(), (QStringList{"Kette", "Kette"})) << p.toStdString();
        EXPECT_TRUE(
            p.contains("Datensatz 3, AVNummer K2 ** Fremd nicht zugefügt: Prüfnummer Teil 1 "
                       ">90< ist im Zeitraum 2022SO schon vergeben an "))
            << p.toStdString();
    }
    // The repeat comes back beside its stored first attempt, row by row into the shared table.
    pyDbf(aus + "KOPIE.DBF", "fp", {wieder});
    frisch({erster});
    const DbfLaufErgebnis r = einlesen(aus + "KOPIE.DBF", kWege[0]);
    EXPECT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
    EXPECT_EQ(namen(), (QStringList{"Kette", "Kette"})) << protokoll(r).toStdString();
}

// The closing re-index checks the chains of repeating candidates: what its repair would change
// in stored candidates is asked first ("Nein" by default) and the protocol says what was done.
TEST_F(ImportsDbfRegeln, TheClosingChainCheckAsksBeforeItWritesStoredCandidates)
{
    pyDbf(aus + "KOPIE.DBF", "fp", {{{"AVNR", "N1"}, {"NAME", "Neu, Nina"}}});
    for (const ui::Reply antwort : {ui::Reply::No, ui::Reply::Yes}) {
        SCOPED_TRACE(antwort == ui::Reply::Yes ? "Ja" : "Nein");
        // One person in two periods: the repair would link and lock the earlier record.
        frisch(einePersonInZweiZeitraeumen());
        DbfImport m{context};
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        ui->boxes.clear();
        ui->replies.clear();
        const QJsonArray vorher = dbfread(dp + "PRUEFUNG.DBF");
        // Each question in turn: the chain question gets the answer, the others their default.
        struct Antworten : ui::ScriptedUi {
            ui::Reply kette;
            ui::Reply box(QWidget* o, ui::Kind k, const QString& c, const QString& t, ui::Buttons b,
                          ui::Reply d) override
            {
                if (c == "Satzfolge korrigieren")
                    replies.push_front(kette);
                return ScriptedUi::box(o, k, c, t, b, d);
            }
        } antworten;
        antworten.kette = antwort;
        context.setUi(&antworten);
        const DbfLaufErgebnis r =
            DBFIMPORT_LAUF(context, nullptr, {m.datei, true, false, false, m.gewaehlt()}, gruppen,
                           [](QWidget*) {});
        context.setUi(&ui.get());
        EXPECT_TRUE(r.beendet) << antworten.log().join("\n").toStdString();
        const auto frage =
            std::find_if(antworten.boxes.begin(), antworten.boxes.end(), [](const ui::ShownBox& b) {
                return b.caption == "Satzfolge korrigieren";
            });
        ASSERT_NE(frage, antworten.boxes.end());
        EXPECT_TRUE(frage->text.contains("ZU1 >F< -> >T<"));
        EXPECT_FALSE(antworten.shown("Hinweis", "gesperrt"));
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 3);
        const bool ja = antwort == ui::Reply::Yes;
        EXPECT_EQ(recs[0].toObject()["ZU1"].toString(),
                  ja ? "T" : vorher[0].toObject()["ZU1"].toString());
        EXPECT_EQ(recs[1].toObject()["VRECNO"].toString(),
                  ja ? "1" : vorher[1].toObject()["VRECNO"].toString());
        const QString p = protokoll(r);
        EXPECT_TRUE(p.contains(ja ? "Die Satzfolge wurde korrigiert"
                                  : "Die Satzfolge wurde NICHT korrigiert"))
            << p.toStdString();
        EXPECT_TRUE(p.contains("Satz >1<  ZU1 >F< -> >T<")) << p.toStdString();
    }
}
