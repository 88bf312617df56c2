// One table of every path by which candidate values come in from another program's file × every
// value that would not arrive as written: CSV (window and preview), DBF row by row and as the
// whole file (window), points import (window), chamber software (ESCAPE, PH tables written by
// python3-dbf), ODAV, xHandwerk (window) and the copy of a switched data path's tables back into
// the installation's. A line break or a control character in a one-line field, a value longer
// than its field, an exam number that is not one, and a reference the XML reader could not
// resolve hold their row back: it is named in the protocol with the field and the value shown
// with the character's code, the good row beside it is stored, and no stored value (read back
// with dbfread) holds a control character. A blank row is skipped and named, a UTF-16 file is
// read with its byte-order mark and refused with the true reason without one. Every import runs
// through its window, ESCAPE and ODAV also through their runs alone.
#include "import_rows_fixture.h"

#include "examdesk/imports/Window_PUNKTEIMP.h"
#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/shell/Datenuebernahme.h"
#include "examdesk/support/groups_services_stub.h"
#include "examdesk/support/py_dbf.h"
#include "ui_DBFIn_wnd.h"
#include "ui_PunkteImp_wnd.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

using namespace edk;

namespace
{

using namespace importrows;

// The paths beside those of the fixture.
enum class Pfad { Csv, Dbf, DbfGanz, Punkte, Escape, Odav, Xhandwerk, Rueckkopie };
enum class Wert { Umbruch, Steuerzeichen, Ueberlang, KeineNummer, Verweis };

const char* pfadName(Pfad p)
{
    switch (p) {
    case Pfad::Csv:
        return "CSV";
    case Pfad::Dbf:
        return "DBF";
    case Pfad::DbfGanz:
        return "DBF ganze Datei";
    case Pfad::Punkte:
        return "Punkte";
    case Pfad::Escape:
        return "ESCAPE";
    case Pfad::Odav:
        return "ODAV";
    case Pfad::Xhandwerk:
        return "xHandwerk";
    case Pfad::Rueckkopie:
        return "Datenübernahme";
    }
    return "";
}

class ImportValues : public ImportRows
{
  protected:
    edk::groupstest::GroupServicesStub gruppen;

    // The fixture's path of `p` (the row-shaped ones).
    static Weg weg(Pfad p)
    {
        return p == Pfad::Escape ? Weg::Escape
               : p == Pfad::Odav ? Weg::Odav
               : p == Pfad::Csv  ? Weg::Csv
                                 : Weg::Xhandwerk;
    }

    // The file's second row carrying the value `w` (the first row is good).
    static Zeile schlecht(Pfad p, Wert w)
    {
        Zeile z{nummer(weg(p), 2), "Falsch", "Fritz", eigenesDatum(weg(p)), "Firma Falsch"};
        switch (w) {
        case Wert::Umbruch:
            // An ODAV line ends at its LF: a field can hold a CR alone.
            z.strasse = p == Pfad::Odav ? QStringLiteral("Hof 2\rHinterhaus")
                                        : QStringLiteral("Hof 2\r\nHinterhaus");
            break;
        case Wert::Steuerzeichen:
            z.nachname = "Steuer";
            z.vorname = QStringLiteral("Stella") + QChar(0x01);
            break;
        case Wert::Ueberlang:
            // "Nachname, Vorname" of 47 characters for NAME's 40.
            z.nachname = QString(30, 'A');
            z.vorname = "Annabella-Maria";
            break;
        case Wert::KeineNummer:
            z.pnr = "9 1";
            break;
        case Wert::Verweis:
            z.nachname = "&xxe;";
            break;
        }
        return z;
    }

    // The protocol (or what names the values held back) of the run of path `p`.
    QString lauf(Pfad p, const std::vector<Zeile>& zeilen)
    {
        switch (p) {
        case Pfad::Dbf:
        case Pfad::DbfGanz:
            return dbf(zeilen, p == Pfad::DbfGanz);
        case Pfad::Rueckkopie:
            return rueckkopie(zeilen);
        default:
            return importiere(weg(p), zeilen);
        }
    }

    // The candidate table's copy written by python3-dbf (NAME widened, so that a long name fits
    // the file), taken in through the DBF import window: row by row, or as the whole file that
    // replaces the table.
    QString dbf(const std::vector<Zeile>& zeilen, bool ganz)
    {
        std::vector<pydbftest::Satz> recs;
        for (const Zeile& z : zeilen)
            recs.push_back({{"AVNR", z.nummer},
                            {"NAME", z.nachname + ", " + z.vorname},
                            {"STRASSE", z.strasse},
                            {"PLZ", "12345"},
                            {"ORT", "Ort"},
                            {"JAHR", "2024SO"},
                            {"PNR", z.pnr}});
        const QString datei = ordner + "ALT_PRUEFUNG.DBF";
        pydbftest::pyDbf(datei, "fp", recs, {}, {{"NAME", 60}});
        imports::DBFIN_WND w(testsupport::context(), nullptr, gruppen);
        EXPECT_TRUE(w.SETUP());
        ui->paths = {datei};
        w.PSHDATEI();
        if (ganz) {
            w.form().CHK1->click();
            ui->replies.push_back(ui::Reply::Yes); // replace the candidate table
        }
        w.form().RB1->click();
        w.PSHOK();
        const QStringList protokolle =
            QDir(testsupport::context().tempFolder()).entryList({"Prot_Dat_IMP_*"}, QDir::Files);
        EXPECT_EQ(protokolle.size(), 1);
        protokollPfad = testsupport::context().tempFolder() + protokolle.value(0);
        return edk::fromAnsi(::groupstest::readAll(protokollPfad));
    }

    // This data path's tables with the rows, copied back into an installation's data path whose
    // candidate table is empty.
    QString rueckkopie(const std::vector<Zeile>& zeilen)
    {
        std::vector<::groupstest::Fields> recs;
        for (const Zeile& z : zeilen)
            recs.push_back({{"AVNR", z.nummer},
                            {"NAME", (z.nachname + ", " + z.vorname).left(40)},
                            {"STRASSE", z.strasse},
                            {"JAHR", "2024SO"},
                            {"PNR", z.pnr}});
        stored(recs);
        QDir().mkpath(install());
        EXPECT_TRUE(testsupport::context().engine().create(install() + "PRUEFUNG.DBF",
                                                           tables::DBSTRUC_PRUEFUNG(), false));
        const shell::Datenuebernahme u =
            shell::copyTablesBack(testsupport::context(), dp, install());
        protokollPfad.clear();
        return (u.ungueltig + u.fehler).join("\n");
    }
    QString install() const { return root.path() + "/INSTALL/"; }

    // A box of whatever caption says `teil`.
    bool box(const QString& teil)
    {
        for (const auto& b : ui->boxes)
            if (b.text.contains(teil))
                return true;
        return false;
    }

    // No value of any record holds a control character.
    static void ohneSteuerzeichen(const QJsonArray& recs)
    {
        for (const QJsonValue& r : recs)
            for (const QJsonValue& v : r.toObject())
                for (const QChar c : v.toString())
                    EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                        << v.toString().toStdString();
    }
};

TEST_F(ImportValues, AValueThatWouldNotArriveAsWrittenHoldsItsRowBackOnEveryPath)
{
    // Paths that cannot carry a value are left out: ESCAPE and ODAV give no exam number of the
    // file's own (ESCAPE's is a number field), the copy back brings no value longer than its
    // field (the tables are alike), and only XML has references to resolve.
    const struct {
        Pfad pfad;
        Wert wert;
        const char* befund;
    } faelle[] = {
        {Pfad::Csv, Wert::Umbruch,
         "Zeilenumbruch (Zeichen 0x0D) in einem einzeiligen Feld >Hof 2[0x0D][0x0A]Hinterhaus<"},
        {Pfad::Csv, Wert::Steuerzeichen, "Steuerzeichen (Zeichen 0x01) >Stella[0x01] Steuer<"},
        {Pfad::Csv, Wert::Ueberlang, "Wert mit 46 Zeichen, das Feld fasst 40"},
        {Pfad::Csv, Wert::KeineNummer, "Prüfnummer >9 1< ist keine Nummer"},
        {Pfad::Dbf, Wert::Umbruch,
         "Feld STRASSE: Zeilenumbruch (Zeichen 0x0D) in einem einzeiligen Feld >Hof "
         "2[0x0D][0x0A]Hinterhaus<"},
        {Pfad::Dbf, Wert::Steuerzeichen,
         "Feld NAME: Steuerzeichen (Zeichen 0x01) >Steuer, Stella[0x01]<"},
        {Pfad::Dbf, Wert::Ueberlang, "Feld NAME: Wert mit 47 Zeichen, das Feld fasst 40"},
        {Pfad::Dbf, Wert::KeineNummer, "Feld PNR: Prüfnummer >9 1< ist keine Nummer"},
        {Pfad::DbfGanz, Wert::Umbruch,
         "Feld STRASSE: Zeilenumbruch (Zeichen 0x0D) in einem einzeiligen Feld"},
        {Pfad::DbfGanz, Wert::Steuerzeichen, "Feld NAME: Steuerzeichen (Zeichen 0x01)"},
        {Pfad::DbfGanz, Wert::Ueberlang, "Feld NAME: Wert mit 47 Zeichen, das Feld fasst 40"},
        {Pfad::DbfGanz, Wert::KeineNummer, "Feld PNR: Prüfnummer >9 1< ist keine Nummer"},
        {Pfad::Escape, Wert::Umbruch,
         "Feld STRASSE: Zeilenumbruch (Zeichen 0x0D) in einem einzeiligen Feld"},
        {Pfad::Escape, Wert::Steuerzeichen, "Feld NAME: Steuerzeichen (Zeichen 0x01)"},
        {Pfad::Escape, Wert::Ueberlang, "Feld NAME: Wert mit 47 Zeichen, das Feld fasst 40"},
        // A CR ends an ODAV line: the row spreads over two lines, and the reading stops there.
        {Pfad::Odav, Wert::Umbruch,
         "Zeile 3 hat 7 statt 74 Felder. Die Zeilen 3 bis 4 wurden nicht eingelesen."},
        {Pfad::Odav, Wert::Steuerzeichen, "Feld NAME: Steuerzeichen (Zeichen 0x01)"},
        {Pfad::Odav, Wert::Ueberlang, "Feld NAME: Wert mit 47 Zeichen, das Feld fasst 40"},
        // XML reads a CR LF inside a text as one LF (as every XML parser does).
        {Pfad::Xhandwerk, Wert::Umbruch,
         "Feld STRASSE: Zeilenumbruch (Zeichen 0x0A) in einem einzeiligen Feld"},
        {Pfad::Xhandwerk, Wert::Steuerzeichen,
         "Feld NAME: Steuerzeichen (Zeichen 0x01) >Steuer, Stella[0x01]<"},
        {Pfad::Xhandwerk, Wert::Ueberlang, "Feld NAME: Wert mit 47 Zeichen, das Feld fasst 40"},
        {Pfad::Xhandwerk, Wert::KeineNummer, "Feld PNR_G: Prüfnummer >9 1< ist keine Nummer"},
        {Pfad::Xhandwerk, Wert::Verweis, "Verweis >&xxe;< der Datei nicht aufgelöst"},
        {Pfad::Rueckkopie, Wert::Umbruch,
         "PRUEFUNG.DBF, Satz 2 (AVNR AV500002, Falsch, Fritz): Feld STRASSE: Zeilenumbruch "
         "(Zeichen 0x0D) in einem einzeiligen Feld >Hof 2[0x0D][0x0A]Hinterhaus<"},
        {Pfad::Rueckkopie, Wert::Steuerzeichen,
         "Satz 2 (AVNR AV500002, Steuer, Stella[0x01]): Feld NAME: Steuerzeichen (Zeichen 0x01)"},
        {Pfad::Rueckkopie, Wert::KeineNummer, "Feld PNR: Prüfnummer >9 1< ist keine Nummer"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(pfadName(f.pfad)) + " " + f.befund);
        neu();
        const Weg w = weg(f.pfad);
        const Zeile gut{nummer(w, 1), "Gut", "Anna", eigenesDatum(w), "Firma Gut"};
        const QString protokoll = lauf(f.pfad, {gut, schlecht(f.pfad, f.wert)});
        EXPECT_TRUE(protokoll.contains(QString::fromUtf8(f.befund)))
            << protokoll.toStdString() << "\n"
            << boxen().toStdString();
        // The protocol names the value by the character's code and never writes it.
        EXPECT_FALSE(protokoll.contains(QChar(0x01))) << protokoll.toStdString();
        if (f.pfad == Pfad::Rueckkopie) {
            // The candidate table is not taken: the installation's stays as it was.
            EXPECT_EQ(dbfread(install() + "PRUEFUNG.DBF").size(), 0);
            continue;
        }
        // The good row is stored, the other one is not, and nothing stored holds a control
        // character.
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        // (Every row of the table is tried: a failing one does not end the test.)
        EXPECT_EQ(recs.size(), 1) << protokoll.toStdString() << "\n" << boxen().toStdString();
        if (recs.isEmpty())
            continue;
        EXPECT_TRUE(recs[0].toObject().value("NAME").toString().contains("Gut"));
        ohneSteuerzeichen(recs);
    }
}

// The chamber software's and the ODAV import run through their windows as through their runs.
TEST_F(ImportValues, TheEscapeAndOdavWindowsHoldTheRowBackToo)
{
    for (const Pfad p : {Pfad::Escape, Pfad::Odav})
        for (const Wert w : {Wert::Umbruch, Wert::Steuerzeichen}) {
            SCOPED_TRACE(std::string(pfadName(p)) + " " + std::to_string(int(w)));
            neu();
            durchFenster = true;
            const Weg weg_ = weg(p);
            const QString protokoll =
                lauf(p, {{nummer(weg_, 1), "Gut", "Anna", eigenesDatum(weg_), "Firma Gut"},
                         schlecht(p, w)});
            // A CR ends an ODAV line, so that row stops the reading (named by its line).
            EXPECT_TRUE(protokoll.contains(
                w == Wert::Steuerzeichen ? "Feld NAME: Steuerzeichen (Zeichen 0x01)"
                : p == Pfad::Odav        ? "Zeile 3 hat 7 statt 74 Felder."
                                         : "Feld STRASSE: Zeilenumbruch (Zeichen 0x0D)"))
                << protokoll.toStdString() << "\n"
                << boxen().toStdString();
            const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
            EXPECT_EQ(recs.size(), 1) << boxen().toStdString();
            ohneSteuerzeichen(recs);
        }
}

// The points of an outsourced copy go into a stored candidate only as they are: an examiner's
// name with a control character or a line break, or longer than its field, keeps the part out.
TEST_F(ImportValues, APointsPartWithAValueThatWouldNotArriveAsWrittenIsNotTaken)
{
    const struct {
        QString p1;
        int breite; // of P1 in the copy
        const char* befund;
    } faelle[] = {
        {QStringLiteral("Prüfer") + QChar(0x01), 20,
         "(T1 Feld P1: Steuerzeichen (Zeichen 0x01) >Prüfer[0x01]<, nicht übernommen)"},
        {"Prüfer\r\nZwei", 20,
         "(T1 Feld P1: Zeilenumbruch (Zeichen 0x0D) in einem einzeiligen Feld "
         ">Prüfer[0x0D][0x0A]Zwei<, nicht übernommen)"},
        {QString(25, 'P'), 30, "(T1 Feld P1: Wert mit 25 Zeichen, das Feld fasst 20"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.befund);
        neu();
        stored({{{"AVNR", "4711"}, {"NAME", "Gut, Anna"}, {"JAHR", "2024SO"}, {"PNR", "00001"}}});
        {
            std::unique_ptr<tables::Db> db =
                testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
            ASSERT_TRUE(db && db->createIndex(dp + "INAVNR.CDX", "AVNR", {}));
        }
        const QString quelle = ordner + "PKT_2024SO_T1.DBF";
        pydbftest::pyDbf(quelle, "fp",
                         {{{"AVNR", "4711"},
                           {"NAME", "Gut, Anna"},
                           {"JAHR", "2024SO"},
                           {"PNR", "00001"},
                           {"PP", "12,00"},
                           {"P1", f.p1}}},
                         {}, {{"P1", f.breite}});
        testsupport::context().settings().SichPath = ordner;
        imports::PUNKTEIMP_WND w(testsupport::context(), nullptr, gruppen);
        ui->paths.push_back(quelle);
        w.form().PSHDATEI->click();
        ASSERT_TRUE(w.form().PSHOK->isEnabled());
        ui->dialogHandlers.push_back([](QDialog&) { return 0; });
        w.form().PSHOK->click();
        const QString protokoll = edk::fromAnsi(
            ::groupstest::readAll(testsupport::context().tempFolder() + "Prot_Ausl_IMP.txt"));
        EXPECT_TRUE(protokoll.contains(QString::fromUtf8(f.befund))) << protokoll.toStdString();
        // The closing count names the row that stayed out.
        EXPECT_TRUE(protokoll.contains(
            QStringLiteral("Es wurden 1 Datensätze mit unzulässigen Werten nicht übernommen.")))
            << protokoll.toStdString();
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0].toObject().value("P1").toString(), "");
        EXPECT_EQ(recs[0].toObject().value("PP").toString(), "");
    }
}

// A blank row (or one of separators only) is skipped and named and never keeps the rows after it
// out; a file in UTF-16 is read as written with its byte-order mark and refused, with that
// reason, without one.
TEST_F(ImportValues, BlankRowsAreSkippedAndUtf16FilesReadOrRefusedWithTheirReason)
{
    const QString zwei = "2 leere Zeilen (ohne Inhalt oder nur aus Trennzeichen) wurden "
                         "übersprungen: Zeile 3, 5.";
    const QString ohneMarke = "UTF-16 ohne Byte-Reihenfolge-Markierung (BOM)";
    const struct {
        Pfad pfad;
        Kodierung kodierung;
        QString zwischen; // written after every row
        QString box;      // a box names this (empty: none needed)
        int gespeichert;
    } faelle[] = {
        {Pfad::Csv, Kodierung::Eigen, "\r\n", zwei, 2},
        {Pfad::Csv, Kodierung::Eigen, " ; ;;;;;\r\n", zwei, 2},
        {Pfad::Odav, Kodierung::Eigen, "\r\n", zwei, 2},
        {Pfad::Odav, Kodierung::Eigen, QString(73, ';') + "\r\n", zwei, 2},
        {Pfad::Csv, Kodierung::Utf16LE, {}, {}, 2},
        {Pfad::Csv, Kodierung::Utf16BE, {}, {}, 2},
        {Pfad::Odav, Kodierung::Utf16LE, {}, {}, 2},
        {Pfad::Xhandwerk, Kodierung::Utf16LE, {}, {}, 2},
        {Pfad::Xhandwerk, Kodierung::Utf16BE, {}, {}, 2},
        {Pfad::Csv, Kodierung::Utf16OhneMarke, {}, ohneMarke, 0},
        {Pfad::Odav, Kodierung::Utf16OhneMarke, {}, ohneMarke, 0},
        {Pfad::Xhandwerk, Kodierung::Utf16OhneMarke, {}, ohneMarke, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(pfadName(f.pfad)) + " " + std::to_string(int(f.kodierung)) + " " +
                     f.zwischen.toStdString());
        neu();
        kodierung = f.kodierung;
        zwischenzeile = f.zwischen;
        const Weg w = weg(f.pfad);
        const QString protokoll =
            lauf(f.pfad, {{nummer(w, 1), "Gut", "Anna", eigenesDatum(w), "Firma Gut"},
                          {nummer(w, 2), "Kühn", "Jörg", eigenesDatum(w), "Bäckerei Öz"}});
        if (!f.box.isEmpty()) {
            EXPECT_TRUE(box(f.box)) << boxen().toStdString();
        }
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        EXPECT_EQ(recs.size(), f.gespeichert) << protokoll.toStdString() << boxen().toStdString();
        if (f.gespeichert == 0 || recs.isEmpty())
            continue;
        // Both rows arrive as written.
        QStringList namen;
        for (const QJsonValue& r : recs)
            namen << r.toObject().value("NAME").toString();
        EXPECT_TRUE(namen.join('|').contains("Kühn")) << namen.join('|').toStdString();
        EXPECT_TRUE(namen.join('|').contains("Jörg")) << namen.join('|').toStdString();
        if (!f.zwischen.isEmpty()) {
            // The protocol names the rows skipped too.
            EXPECT_TRUE(protokoll.contains(zwei)) << protokoll.toStdString();
        }
    }
}

} // namespace
