/*
 * Checks a chosen DBF copy, lists its records as text rows and keeps which of them are marked.
 * dateiWahl runs the checks in order, fills `zeilen` and `markiert` and sets the flags and texts
 * the window shows; the column sort, the two choices and the clicks then work on that state, and
 * gewaehlt copies the marked rows out. `zeilen` and `markiert` belong together by index, so
 * whatever reorders or refills one must do the same to the other. Each row keeps its record number
 * and its state at listing time, since its place in the list says nothing about the file once it
 * is sorted.
 */
#include "examdesk/imports/dbf/Dbfimport.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_DBF_Kopf.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/imports/Dbf_Zeichensatz.h"
#include "examdesk/imports/Gelistete_Saetze.h"
#include "examdesk/imports/Listenansicht.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

namespace edk::imports
{

const QStringList& dbfSpaltenKandidaten()
{
    // The order is that of the cells dateiWahl puts into DbfZeile::e, and the column numbers in
    // spaltenKlick count the same way; a column moved here must move in both.
    static const QStringList s = {"Name",      "AVNr.", "JahrT1", "PrüfNr.T1", "JahrT2",
                                  "PrüfNr.T2", "WH",    "Teil",   "Beruf"};
    return s;
}

const QStringList& dbfSpaltenPruefer()
{
    static const QStringList s = {"Name", "Gruppe", "Set"};
    return s;
}

namespace
{

const QString kHinweis = QStringLiteral("Hinweis");

// The text of `feld` as the file holds it, read by the code page its header names (`z`), as
// the run reads it; empty when the file has no such field.
QString wertText(tables::Db& db, const DbfZeichensatz& z, const QString& feld)
{
    // The field test comes first because a file taken despite a differing structure may lack some
    // of the fields; their cells then stay empty.
    return db.hasField(feld) ? dbfText(db.str(feld), db.codePage(), z) : QString();
}

// The file beside `pfad` with the extension `endung`, in whichever letter case it exists.
QString daneben(const QString& pfad, const QString& endung)
{
    // completeBaseName cuts only the last extension: for "A.B.DBF" and ".DBT" the names tried are
    // "A.B.DBT" and then "A.B.dbt".
    const QFileInfo fi(pfad);
    for (const QString& e : {endung, endung.toLower()}) {
        const QString p = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + e;
        if (QFileInfo::exists(p))
            return p;
    }
    // Neither spelling exists: the name is still returned, so that the caller's existence test
    // fails and its message can show which file is wanted.
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + endung;
}

} // namespace

void DbfImport::dateiWahl(QWidget* owner, const QString& pfadIn)
{
    if (pfadIn.isEmpty()) {
        datei.clear();
        return;
    }
    if (pfadIn.right(4).toUpper() != QLatin1String(".DBF")) {
        context_.ui().error(owner, QStringLiteral("Fehler"),
                            QStringLiteral("Falsche Datei ") + pfadIn);
        return;
    }
    const QString pfad = pfadIn.trimmed();
    datei = pfad;
    // The header decides which memo file must lie beside the table.
    QByteArray kopf;
    if (std::unique_ptr<QFile> f = BIN_OPEN(context_, owner, pfad, false))
        kopf = f->read(32);
    else
        return;
    // A DBF header starts with a fixed block of 32 bytes; a shorter file cannot be a table, and
    // its kind byte is not evaluated.
    if (kopf.size() < 32) {
        context_.ui().error(owner, QStringLiteral("Fehler"),
                            pfad + kCrLf + QStringLiteral("Lese-Fehler der Datenbankstruktur !"));
        return;
    }
    const QString endung = memoEndungAusKopf(kopf);
    if (!endung.isEmpty() && !QFileInfo::exists(daneben(pfad, endung))) {
        context_.ui().information(owner, QStringLiteral("gravierender Fehler"),
                                  QStringLiteral("Die für den Import der Datei ") + kCrLf + pfad +
                                      kCrLf + QStringLiteral("notwendige MEMO-Datei") + kCrLf +
                                      daneben(pfad, endung) + kCrLf +
                                      QStringLiteral("ist im selben Ordner nicht vorhanden."));
        return;
    }
    const QString gross = pfad.toUpper();
    // The name alone decides the kind, in any letter case: a path containing "PRUEFER.DBF" is an
    // examiner table, any other is treated as candidates. The structure check, the cells and the
    // sort columns all follow this flag.
    kandidaten = !gross.contains(QLatin1String("PRUEFER.DBF"));
    if (!kandidaten)
        chk3Aktiv = chk3 = false;
    // The old rows and marks go together before the structure check, so a refusal further down
    // leaves an empty list and not the rows of the file chosen before.
    zeilen.clear();
    markiert.clear();
    spalten = false;
    listeNeu = true;
    const bool passt = tables::PRUEFDB_STRUC_FELDNAME_PRUEFUNG(context_, owner, pfad, kandidaten);
    const QString nicht = passt ? QString() : QStringLiteral("nicht ");
    context_.ui().information(
        owner, kHinweis,
        pfad + kCrLf + kCrLf + QStringLiteral("Die Struktur der einzulesenden Datei entspricht ") +
            nicht + QStringLiteral("der Struktur der Stammdatei > ") +
            (passt ? QString()
                   : kCrLf + QStringLiteral("Vermutlich liegt eine andere Verordnung zugrunde.")));
    QString ziel;
    // A matching structure is enough to go on. The branches below only add the exception for chk3,
    // name the table for the refusal text and set the label of chk1.
    bool nehmen = passt;
    if (!kandidaten) {
        ziel = QStringLiteral("PRUEFER");
        chk1Text = QStringLiteral("bestehende Prüfer-Datenbank löschen");
    } else if (chk3 && gross.contains(QLatin1String("PRUEFUNG21.DBF"))) {
        // With chk3 set, a PRUEFUNG21.DBF is listed although its structure differs.
        nehmen = true;
    } else if (gross.contains(QLatin1String("PRUEFUNG21.DBF"))) {
        ziel = QStringLiteral("PRUEFUNG21");
        // The mismatch still refuses the file this time, but chk3 becomes available; once it is
        // set, choosing the same file again takes the branch above.
        if (!passt)
            chk3Aktiv = true;
    } else {
        ziel = QStringLiteral("Andere >") + pfad;
    }
    // Set again for candidates because an examiner file chosen earlier has changed the label.
    if (kandidaten)
        chk1Text = QStringLiteral("bestehende Prüflings-Datenbank löschen");
    if (!nehmen) {
        context_.ui().information(
            owner, kHinweis,
            pfad + kCrLf + kCrLf +
                QStringLiteral("Die Struktur der einzulesenden Datei entspricht nicht der "
                               "Struktur der Stammdatei > ") +
                ziel + kCrLf + QStringLiteral("Vermutlich liegt eine andere Verordnung zugrunde."));
        okAktiv = false;
        return;
    }
    // Exclusively and read-only: a copy that another program holds is not listed.
    std::unique_ptr<tables::Db> db = context_.engine().open(pfad, tables::Share::Exclusive, true);
    if (!db || !db->isOpen()) {
        context_.ui().information(
            owner, kHinweis,
            QStringLiteral("Die Datei ") + pfad + kCrLf +
                QStringLiteral("kann nicht gelesen werden oder wird von einem anderen "
                               "Programm benutzt."));
        okAktiv = false;
        return;
    }
    spalten = true;
    // The list shows the texts as the run will read them.
    zeichensatz = dbfZeichensatz(pfad, db->codePage());
    // Reads the member `zeichensatz` anew at each call, so a decision that changes while rows are
    // being weighed applies to the cells read after it.
    const auto wert = [&](const char* feld) { return wertText(*db, zeichensatz, feld); };
    QStringList textfelder; // an unmarked file's character fields, weighed as they are listed
    for (const tables::StructField& f : db->structure())
        if (f.type == 'C')
            textfelder << f.name;
    const auto zeileLesen = [&] {
        // Only a file whose header names no code page is weighed, and before its cells are read,
        // so that the row's own texts already count for them.
        if (zeichensatz.kennung == 0)
            for (const QString& f : textfelder)
                dbfTextWiegen(zeichensatz, db->str(f), db->codePage());
        DbfZeile z;
        // gewaehlt hands both on: the record number finds the record again after sorting, and
        // `stand` lets the whole-file run notice that the file has changed since it was listed.
        z.recno = db->recno();
        z.stand = gelisteterStand(*db);
        if (kandidaten) {
            const QString wh = wert("WH");
            // BERUF counts from 1 while the list counts from 0: 3 takes entry 2. Zero, a negative
            // number or one beyond the end of the list shows "unbekannt".
            const int k = int(leadingNumber(wert("BERUF")));
            // WH fills two cells, its last character and then its first: "21" gives repeat digit
            // "1" and Teil digit "2".
            z.e = QStringList{wert("NAME").trimmed(),
                              wert("AVNR").trimmed(),
                              wert("JAHR"),
                              wert("PNR"),
                              wert("JAHR_G"),
                              wert("PNR_G"),
                              wh.right(1),
                              wh.left(1),
                              k >= 1 && k <= context_.runTables().BERUFSLISTE.size()
                                  ? context_.runTables().BERUFSLISTE[k - 1]
                                  : QStringLiteral("unbekannt")};
        } else {
            z.e = QStringList{wert("PRNAME").trimmed(), wert("GRUPPE").trimmed(), wert("SET")};
        }
        zeilen.push_back(z);
    };
    if (!zeilenListen(context_, owner, *db, zeileLesen))
        zeilen.clear(); // nothing of a file listed in part
    keinEintrag = zeilen.empty();
    listeAktiv = !keinEintrag;
    rbAktiv = rb2Aktiv = !keinEintrag;
    txt101 = QString::number(zeilen.size());
    // "alle Daten übernehmen" is shown chosen, so every row is marked as if it had been clicked.
    markiert.assign(zeilen.size(), !keinEintrag);
    txt102 = QString::number(keinEintrag ? 0 : zeilen.size());
    rb1An = okAktiv = !keinEintrag;
    rb2An = false;
    if (!keinEintrag) {
        chk3Aktiv = false;
        chk1Aktiv = true;
        // The rows stand as they were read; spaltenKlick replaces this text with the name of its
        // sort key.
        txt103 = QStringLiteral("Einlese-Folge");
    } else {
        txt103.clear();
        okAktiv = false;
        context_.ui().information(owner, kHinweis,
                                  QStringLiteral("Die Datei ") + pfad +
                                      QStringLiteral(" enthält keine Datensätze.") + kCrLf +
                                      QStringLiteral("Es gibt nichts einzulesen."));
    }
}

void DbfImport::spaltenKlick(int spalte)
{
    if (zeilen.size() < 2)
        return;
    // `text` is shown as the current order; `a` and `b` are indexes into DbfZeile::e, with -1 for
    // `b` when one cell is the whole key.
    struct Sortierung {
        const char* text;
        int a, b;
    };
    // Year and exam number of a part share one key, so a click on either column gives the same
    // order. Columns 6 to 8 (WH, Teil, Beruf) have no entry, and a click there changes nothing.
    static const std::map<int, Sortierung> kandidatenSort = {
        {0, {"Name", 0, -1}},          {1, {"Ausb.Vertrags-Nr.", 1, -1}},
        {2, {"Jahr+PrüfNr.T1", 2, 3}}, {3, {"Jahr+PrüfNr.T1", 2, 3}},
        {4, {"Jahr+PrüfNr.T2", 4, 5}}, {5, {"Jahr+PrüfNr.T2", 4, 5}}};
    static const std::map<int, Sortierung> prueferSort = {
        {0, {"Name", 0, -1}}, {1, {"Prüfer-Gruppe", 1, -1}}, {2, {"Prüfer-Sets", 2, -1}}};
    const auto& tabelle = kandidaten ? kandidatenSort : prueferSort;
    const auto it = tabelle.find(spalte);
    if (it == tabelle.end())
        return;
    const Sortierung s = it->second;
    // The cells are joined and compared as text, not as numbers: year "21" with number "0005"
    // gives "210005", which comes before "220001".
    auto schluessel = [&](const DbfZeile& z) {
        return z.e[s.a] + (s.b >= 0 ? z.e[s.b] : QString());
    };
    // The marks move along with their rows; sorting `zeilen` alone would leave them at the old
    // places and gewaehlt would return other records.
    sortiereMitMarken(zeilen, markiert, [&](const DbfZeile& x, const DbfZeile& y) {
        return schluessel(x) < schluessel(y);
    });
    txt103 = QString::fromUtf8(s.text);
    listeNeu = true;
}

void DbfImport::rb1()
{
    markiert.assign(zeilen.size(), true);
    txt102 = QString::number(zeilen.size());
    rb1An = true;
    rb2An = false;
    okAktiv = !zeilen.empty();
}

// Leaves `markiert` and the count as they are: after rb1 all rows stay marked until klick brings
// new marks.
void DbfImport::rb2()
{
    rb1An = false;
    rb2An = true;
    okAktiv = !zeilen.empty();
}

bool DbfImport::klick(const std::vector<bool>& marks)
{
    // With no rows there is nothing to mark; true keeps the window from asking about a missing
    // choice.
    if (zeilen.empty())
        return true;
    // `marks` has to follow the current list order, one entry per row, because gewaehlt pairs both
    // by index.
    markiert = marks;
    const int n = int(std::count(marks.begin(), marks.end(), true));
    txt102 = QString::number(n);
    if (n == 0) {
        // Nothing marked: neither choice is shown, as neither would take a row.
        rb1An = rb2An = rb2Aktiv = okAktiv = false;
        return false;
    }
    // Compares the total with the marked count, both as decimal text: 12 of 12 shows "all" as
    // chosen, while 11 of 12 shows the other choice and enables it.
    rb1An = txt101 == txt102;
    rb2An = !rb1An;
    rb2Aktiv = !rb1An;
    okAktiv = true;
    return true;
}

std::vector<DbfZeile> DbfImport::gewaehlt() const
{
    std::vector<DbfZeile> out;
    // The size test treats a row without an entry in `markiert` as not marked.
    for (size_t i = 0; i < zeilen.size(); ++i)
        if (i < markiert.size() && markiert[i])
            out.push_back(zeilen[i]);
    return out;
}

} // namespace edk::imports
