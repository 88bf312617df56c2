/*
 * Turns a chosen candidate file into a marked list the points import can run on. dateiWahl takes
 * the path through its tests in order, then leseZeilen fills alist_ and the window fields;
 * fehlgeschlagen resets that state on a failed test. The list and markiert run in parallel by
 * index, so rb1, klick and spaltenKlick keep both at one length and in one order. The view reads
 * the public fields after a step, while markierteSaetze and markierteStaende give the selection
 * out as record numbers and listed states.
 */
#include "examdesk/imports/Punkteimport.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Struktur.h"
#include "examdesk/imports/Gelistete_Saetze.h"
#include "examdesk/imports/Listenansicht.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <memory>

namespace edk::imports
{

// The text is more than a label: PUNKTEIMPORT_LAUF searches it for "Teil1" and "Teil2" to decide
// which parts to write, so those words must stay. A base name holding both marks gives
// "Punkte-Import aus Teil1Teil2 erkannt" and enables both parts.
QString teilText(const QString& basisname)
{
    const bool t1 = basisname.contains(QLatin1String("_T1"));
    const bool t2 = basisname.contains(QLatin1String("_T2"));
    if (!t1 && !t2)
        return {};
    return QStringLiteral("Punkte-Import aus ") + (t1 ? QStringLiteral("Teil1") : QString()) +
           (t2 ? QStringLiteral("Teil2") : QString()) + QStringLiteral(" erkannt");
}

QString memoDatei(const QString& datei, QString* erwartet)
{
    // The header, not the folder, decides which memo extension is wanted. A file that cannot be
    // opened ends like a table without a memo: the result is empty and `erwartet` stays untouched.
    QFile f(datei);
    const QString endung = f.open(QIODevice::ReadOnly) ? memoEndungAusKopf(f.read(32)) : QString();
    if (endung.isEmpty())
        return {};
    const QString stamm = DELEXPRESSION(datei);
    if (erwartet)
        *erwartet = stamm + endung;
    for (const QString& e : {endung, endung.toLower()})
        if (QFileInfo::exists(stamm + e))
            return stamm + e;
    return {};
}

QString berufName(const RunContext& context, const QString& beruf)
{
    // BERUF counts from 1 and the list from 0, so 3 reads index 2. The range is tested before the
    // index is used; 0, a number past the end or a fraction gives "unbekannt".
    const double n = leadingNumber(beruf);
    if (n >= 1 && n <= context.runTables().BERUFSLISTE.size() && n == int(n))
        return context.runTables().BERUFSLISTE[int(n) - 1];
    return QStringLiteral("unbekannt");
}

const std::vector<PunkteSpalte>& punkteSpalten()
{
    // The order is shared by position with PunkteZeile::e as leseZeilen fills it and with the
    // 1-based column numbers in spaltenKlick; moving a column means changing all three.
    static const std::vector<PunkteSpalte> s = {
        {"NAME", "Name", 16, Qt::AlignLeft},   {"AVNR", "AVNr.", 10, Qt::AlignLeft},
        {"JAHR1", "JahrT1", 6, Qt::AlignLeft}, {"PRNR1", "PrüfNr.T1", 7, Qt::AlignRight},
        {"JAHR2", "JahrT2", 6, Qt::AlignLeft}, {"PRNR2", "PrüfNr.T2", 7, Qt::AlignRight},
        {"WH", "WH", 4, Qt::AlignHCenter},     {"TEIL", "Teil", 4, Qt::AlignHCenter},
        {"BERUF", "Beruf", 20, Qt::AlignLeft},
    };
    return s;
}

void PunkteImport::dateiWahl(QWidget* owner, const QString& gewaehlt)
{
    txt105.clear();
    // A cancelled dialog empties only the path field; the listed file stays in datei_.
    if (gewaehlt.isEmpty()) {
        mle1.clear();
        return;
    }
    if (!gewaehlt.toUpper().endsWith(QLatin1String(".DBF"))) {
        context_.ui().error(owner, QString(), QStringLiteral("Falsche Datei ") + gewaehlt);
        return;
    }
    const QString file = gewaehlt.trimmed();
    mle1 = file;
    if (CHECKMEMFILE(context_, owner, file)) {
        QString erwartet;
        if (memoDatei(file, &erwartet).isEmpty()) {
            fehlgeschlagen();
            context_.ui().information(owner, QStringLiteral("gravierender Fehler"),
                                      QStringLiteral("Die für den Import der Datei ") + kCrLf +
                                          file + kCrLf + QStringLiteral("notwendige MEMO-Datei") +
                                          kCrLf + erwartet + kCrLf +
                                          QStringLiteral("ist im selben Ordner nicht vorhanden."));
            return;
        }
    } else if (!QFileInfo(file).isFile()) {
        // CHECKMEMFILE has told the user that the file cannot be opened.
        fehlgeschlagen();
        return;
    }
    txt104.clear();
    const QString basis = DELEXPRESSION(FILENAME(file));
    const QString teil = teilText(basis);
    if (teil.isEmpty()) {
        fehlgeschlagen();
        context_.ui().information(owner, QStringLiteral("Problem"),
                                  QStringLiteral("Keine Datei zum Punkte-Import erkannt.") + kCrLf +
                                      QStringLiteral("Dateiname muss _T1 oder _T2 enthalten."));
        return;
    }
    // Must come before txt104 is set, because it clears that field too. The path in mle1 is left
    // standing.
    fehlgeschlagen(); // from here on the previous file's list is gone
    txt104 = teil;
    {
        // A file that another program holds cannot be read: tell so before the structure test.
        std::unique_ptr<tables::Db> probe =
            context_.engine().open(file, tables::Share::Exclusive, true);
        // The probe lives only inside this block, so its exclusive open has ended before the
        // structure test and before leseZeilen opens the file exclusively again.
        if (!probe || !probe->isOpen()) {
            fehlgeschlagen();
            context_.ui().error(owner, QString(),
                                QStringLiteral("Datei-Öffnungs-Fehler") + kCrLf + file);
            return;
        }
    }
    if (!tables::PRUEFDB_STRUC_FELDNAME_PRUEFUNG(context_, owner, file, true)) {
        fehlgeschlagen();
        context_.ui().information(
            owner, QStringLiteral("Hinweis"),
            file + kCrLf + kCrLf +
                QStringLiteral("Die Struktur der einzulesenden Datei entspricht "
                               "nicht der Struktur der Stammdatei > PRUEFUNG"));
        return;
    }
    spalten = true;
    if (!leseZeilen(owner, file)) {
        fehlgeschlagen();
        return;
    }
    listeNeu = true;
    scrollen = true;
    // Only a list with rows sets datei_, teil_ and okAktiv. A file without rows keeps its columns
    // and shows the "kein Eintrag" row, with the run still disabled by the reset above.
    if (!alist_.empty()) {
        datei_ = file;
        teil_ = teil;
        txt103 = QStringLiteral("Einlese-Folge");
        // Replaces the record count set by leseZeilen with the number of listed rows, which klick
        // compares with txt102.
        txt101 = QString::number(alist_.size());
        listeAktiv = true;
        markiert.assign(alist_.size(), true);
        txt102 = QString::number(zaehle());
        rb1An = rb1Aktiv = true;
        rb2An = false;
        rb2Aktiv = true;
        okAktiv = true;
    } else {
        txt103.clear();
        keinEintrag = true;
        txt102 = QStringLiteral("0");
    }
}

// Serves both as the failure path and as the reset before a new file. listeNeu is set so that the
// view drops the old rows; zeichensatz_ stays until leseZeilen decides it anew.
void PunkteImport::fehlgeschlagen()
{
    alist_.clear();
    markiert.clear();
    datei_.clear();
    teil_.clear();
    spalten = keinEintrag = listeAktiv = false;
    rb1An = rb1Aktiv = rb2An = rb2Aktiv = okAktiv = false;
    listeNeu = true;
    txt101.clear();
    txt102.clear();
    txt103.clear();
    txt104.clear();
}

// Appends to alist_, so the caller must have emptied it first.
bool PunkteImport::leseZeilen(QWidget* owner, const QString& file)
{
    std::unique_ptr<tables::Db> db = context_.engine().open(file, tables::Share::Exclusive, true);
    if (!db || !db->isOpen()) {
        context_.ui().error(owner, QString(),
                            QStringLiteral("Datei-Öffnungs-Fehler") + kCrLf + file);
        return false;
    }
    const uint32_t n = db->recordCount();
    txt101 = QString::number(n);
    // A field the file lacks reads as empty text instead of ending the listing.
    auto feld = [&db](const char* name) {
        const QString f = QString::fromLatin1(name);
        return db->hasField(f) ? db->str(f) : QString();
    };
    zeichensatz_ = dbfZeichensatz(file, db->codePage());
    QStringList textfelder; // an unmarked file's character fields, weighed as they are listed
    for (const tables::StructField& f : db->structure())
        if (f.type == 'C')
            textfelder << f.name;
    const auto zeileLesen = [&] {
        if (zeichensatz_.kennung == 0)
            for (const QString& f : textfelder)
                dbfTextWiegen(zeichensatz_, db->str(f), db->codePage());
        PunkteZeile z;
        const QString wh = feld("WH");
        // WH is split by its ends: "12" shows 2 in the WH column and 1 in the Teil column. Years
        // and exam numbers stay untrimmed, as the sort keys join them.
        z.e = {feld("NAME").trimmed(),
               feld("AVNR").trimmed(),
               feld("JAHR"),
               feld("PNR"),
               feld("JAHR_G"),
               feld("PNR_G"),
               wh.right(1),
               wh.left(1),
               berufName(context_, feld("BERUF"))};
        // The record number stays with the row through sorting; the stored state lets the run
        // refuse a file changed since it was listed.
        z.recno = db->recno();
        z.stand = gelisteterStand(*db);
        alist_.push_back(std::move(z));
    };
    if (!zeilenListen(context_, owner, *db, zeileLesen)) {
        alist_.clear(); // nothing of a file listed in part
        return false;
    }
    return true;
}

void PunkteImport::rb1()
{
    rb1An = true;
    rb2An = false;
    markiert.assign(alist_.size(), true);
    txt102 = QString::number(zaehle());
    okAktiv = !alist_.empty();
}

// Leaves the marks as they are; rb1 is the one that marks every row.
void PunkteImport::rb2()
{
    rb1An = false;
    rb2An = true;
    okAktiv = !alist_.empty();
}

bool PunkteImport::klick(const std::vector<bool>& sel)
{
    if (alist_.empty())
        return true;
    markiert = sel;
    // Brings the marks to the length of the list: with 5 rows and 3 entries in `sel`, the last two
    // count as unmarked.
    markiert.resize(alist_.size(), false);
    txt102 = QString::number(zaehle());
    if (zaehle() == 0) {
        // Nothing marked: neither choice is shown, as neither would take a row.
        rb1An = rb2An = rb2Aktiv = okAktiv = false;
        return false;
    }
    // Compares the counts as text: "5" of "5" selects the choice for all rows, "3" of "5" the one
    // for marked rows.
    if (txt101 == txt102) {
        rb1An = true;
        rb2An = rb2Aktiv = false;
    } else {
        rb1An = false;
        rb2An = rb2Aktiv = true;
    }
    okAktiv = true;
    return true;
}

bool PunkteImport::spaltenKlick(int spalte)
{
    if (alist_.size() <= 1)
        return false;
    std::function<QString(const PunkteZeile&)> schluessel;
    switch (spalte) {
    case 1:
        schluessel = [](const PunkteZeile& z) { return z.e[0]; };
        txt103 = QStringLiteral("Name");
        break;
    case 2:
        schluessel = [](const PunkteZeile& z) { return z.e[1]; };
        txt103 = QStringLiteral("Ausb.Vertrags-Nr.");
        break;
    case 3:
    case 4:
        // Year and number are joined and compared as text, not as numbers, so either column head
        // sorts by year first.
        schluessel = [](const PunkteZeile& z) { return z.e[2] + z.e[3]; };
        txt103 = QStringLiteral("Jahr+PrüfNr.T1");
        break;
    case 5:
    case 6:
        schluessel = [](const PunkteZeile& z) { return z.e[4] + z.e[5]; };
        txt103 = QStringLiteral("Jahr+PrüfNr.T2");
        break;
    default:
        return false;
    }
    // Rows and marks are handed over together: sorting alist_ alone would leave the marks on other
    // candidates' rows.
    sortiereMitMarken(alist_, markiert, [&](const PunkteZeile& a, const PunkteZeile& b) {
        return schluessel(a) < schluessel(b);
    });
    listeNeu = true;
    scrollen = true;
    return true;
}

// Stops at the shorter of the two lists, since markiert is public and the view can change its
// length.
std::vector<uint32_t> PunkteImport::markierteSaetze() const
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < alist_.size() && i < markiert.size(); ++i)
        if (markiert[i])
            out.push_back(alist_[i].recno);
    return out;
}

// Must select by the same condition as markierteSaetze, so that entry i of both results belongs to
// the same row.
std::vector<tables::Satzstand> PunkteImport::markierteStaende() const
{
    std::vector<tables::Satzstand> out;
    for (size_t i = 0; i < alist_.size() && i < markiert.size(); ++i)
        if (markiert[i])
            out.push_back(alist_[i].stand);
    return out;
}

int PunkteImport::zaehle() const
{
    return int(std::count(markiert.begin(), markiert.end(), true));
}

} // namespace edk::imports
