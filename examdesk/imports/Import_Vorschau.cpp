/*
 * Checks the rows read from a CSV file and keeps the state of the window that shows them: marks,
 * held rows, texts and whether OK is active. setup() has to come first, as it stores the pointer
 * to the caller's rows that the other methods work on. PRUEFDATEN() collects the findings and
 * befundZeigen() turns them into window state, after pruefen() as well as after a sort.
 * `markiert`, `gesperrt` and the file line numbers go by row index, so whatever reorders the rows
 * must bring them along or build them anew. ausgewaehlt() finally hands on the selected rows that
 * are not held back.
 */
#include "examdesk/imports/Import_Vorschau.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Namensfolge.h"

#include <QDate>
#include <algorithm>

namespace edk::imports
{

namespace
{

bool istText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

QString kopf(int zeile, const QString& feld)
{
    return QStringLiteral("Zeile >") + QString::number(zeile) + QStringLiteral("< Spalte >") +
           feld + QStringLiteral("< ");
}

// The short-field rule of AVNR and PLZ: empty, or shorter than `mindestens`.
QString kurzBefund(const QString& v, int mindestens, const QString& zuKurz)
{
    // With a minimum of 4, an empty text gives "Fehlender Inhalt", `123` gives `zuKurz` and `1234`
    // gives no finding.
    if (v.size() >= mindestens)
        return {};
    return v.isEmpty() ? QStringLiteral("Fehlender Inhalt") : zuKurz;
}

// 0 for logicals, 1 numbers, 2 dates, 3 texts, 4 anything else: the order of different kinds.
int artRang(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return 0;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return 1;
    case QMetaType::QDate:
        return 2;
    case QMetaType::QString:
        return 3;
    default:
        return 4;
    }
}

} // namespace

Befund PRUEFDATEN(const QStringList& spalten, const CsvZeilen& zeilen,
                  const tables::Importwerte& tabelle, const std::vector<int>& dateiZeilen)
{
    // Findings fall into two groups. Those in `text` block the whole import and set ersteZeile;
    // those in `zurueck` keep only their own row out.
    Befund b;
    for (size_t i = 0; i < zeilen.size(); ++i) {
        const int r = int(i) + 1;
        const int genannt = i < dateiZeilen.size() ? dateiZeilen[i] : r;
        const CsvZeile& zeile = zeilen[i];
        for (int c = 0; c < zeile.size(); ++c) {
            const QVariant& v = zeile[c];
            // A cell beyond the headings gets an empty column name: the rules for named columns
            // pass it by, the search for a plus sign does not.
            const QString feld = c < spalten.size() ? spalten[c] : QString();
            QStringList zeilenText, zurueck;
            if (istText(v)) {
                const QString t = v.toString();
                // A ";" inside quotes is data: the reader split the line right.
                if (t.contains(QLatin1Char('+')))
                    zeilenText << kopf(genannt, feld) + QStringLiteral("Plus enthalten >") +
                                      t.trimmed() + QLatin1Char('<');
                QString kurz;
                if (feld == QLatin1String("AVNR"))
                    kurz = kurzBefund(t, 4, QStringLiteral("min. 4 Zeichen zwingend"));
                else if (feld == QLatin1String("PLZ"))
                    kurz = kurzBefund(t, 5, QStringLiteral("5 Zeichen zwingend"));
                else if ((feld == QLatin1String("NAME") || feld == QLatin1String("STRASSE") ||
                          feld == QLatin1String("ORT")) &&
                         t.isEmpty())
                    kurz = QStringLiteral("Fehlender Inhalt");
                if (!kurz.isEmpty())
                    zeilenText << kopf(genannt, feld) + kurz;
                // Nothing is stored cut or with a character replaced: the row stays out.
                if (const QString b = tabelle.befund(feld, t); !b.isEmpty())
                    zurueck << kopf(genannt, feld) + b;
            } else if (v.typeId() == QMetaType::QDate && v.toDate().isNull()) {
                zeilenText << kopf(genannt, feld) + QStringLiteral("Fehlerhaftes Datum >") +
                                  DTOC(QDate()).trimmed() + QLatin1Char('<');
            }
            for (const QString& z : zeilenText)
                b.text += z + kCrLf;
            // Places start at 1, so 0 can mean that no blocking fault was found.
            if (!zeilenText.isEmpty() && b.ersteZeile == 0)
                b.ersteZeile = r;
            for (const QString& z : zurueck) {
                b.zurueck += z + kCrLf;
                // The row's name for the closing box, the column with each finding.
                const QString zeilenName =
                    QStringLiteral("Zeile >") + QString::number(genannt) + QLatin1Char('<');
                // The row's name is cut off the front, so "Zeile >12< Spalte >ORT< ..." is noted
                // under "Zeile >12<" with the rest as its finding.
                b.zurueckListe.merken(zeilenName, z.mid(zeilenName.size()).trimmed());
            }
            // Rows are visited in ascending order, so a look at the last entry is enough to list a
            // row with several held cells just once.
            if (!zurueck.isEmpty() && (b.zurueckZeilen.empty() || b.zurueckZeilen.back() != r))
                b.zurueckZeilen.push_back(r);
        }
    }
    return b;
}

bool csvWertKleiner(const QVariant& a, const QVariant& b)
{
    // The kind decides before the value: the number 10 comes before the text `9`. Equal values
    // must give false both ways, as std::stable_sort requires a strict order.
    const int ra = artRang(a), rb = artRang(b);
    if (ra != rb)
        return ra < rb;
    switch (ra) {
    case 0:
        return !a.toBool() && b.toBool();
    case 1:
        return a.toDouble() < b.toDouble();
    case 2: {
        const QDate da = a.toDate(), db = b.toDate();
        // An invalid date comes before every valid one, and two invalid dates count as equal.
        if (da.isNull() || db.isNull())
            return da.isNull() && !db.isNull();
        return da < db;
    }
    case 3:
        // Texts in the German name order of the program's lists (Ärmel with A, Bäcker before
        // Becker), so that the automatic exam numbers follow the order staff read.
        return namensfolgeVor(a.toString(), b.toString());
    default:
        return false;
    }
}

std::vector<size_t> sortierFolge(const CsvZeilen& zeilen, int spalte)
{
    // `spalte` counts from 1. The result names the old index for each new place: the names C, A, B
    // give 1, 2, 0.
    const int i = spalte - 1;
    std::vector<size_t> folge(zeilen.size());
    for (size_t n = 0; n < folge.size(); ++n)
        folge[n] = n;
    // csvWertKleiner's order, with each text's name-order key made once per row instead of twice
    // per comparison, and the values compared where they stand.
    const QVariant leer;
    std::vector<const QVariant*> werte(zeilen.size());
    std::vector<QString> schluessel(zeilen.size());
    for (size_t n = 0; n < zeilen.size(); ++n) {
        // A row too short for this column is compared as an empty value, which ranks behind
        // logicals, numbers, dates and texts. The pointers lead into `zeilen`, so no row may be
        // moved before the sort is done.
        werte[n] = i < zeilen[n].size() ? &zeilen[n][i] : &leer;
        if (artRang(*werte[n]) == 3)
            schluessel[n] = namensfolge(werte[n]->toString());
    }
    // The sort is stable: rows with equal values keep their former order, so sorting by one column
    // and then another keeps the first order within equal values.
    std::stable_sort(folge.begin(), folge.end(), [&](size_t a, size_t b) {
        const int ra = artRang(*werte[a]), rb = artRang(*werte[b]);
        if (ra == 3 && rb == 3)
            return schluessel[a] < schluessel[b];
        return csvWertKleiner(*werte[a], *werte[b]);
    });
    return folge;
}

void sortiereZeilen(CsvZeilen& zeilen, int spalte)
{
    const std::vector<size_t> folge = sortierFolge(zeilen, spalte);
    CsvZeilen sortiert;
    sortiert.reserve(zeilen.size());
    // `folge` holds each old index exactly once, so the rows can be moved instead of copied.
    for (size_t n : folge)
        sortiert.push_back(std::move(zeilen[n]));
    zeilen = std::move(sortiert);
}

int neuePosition(Taste taste, int p, int n, int k, int t)
{
    // Rows count from 1: `p` is the current row, `n` the last, `t` the topmost visible one and `k`
    // the number of visible rows.
    k = std::max(k, 1);
    switch (taste) {
    case Taste::Runter:
        return p < n ? p + 1 : p;
    case Taste::Hoch:
        return p > 1 ? p - 1 : p;
    case Taste::BildRunter: {
        // The first page-down goes to the last visible row, the next one a page further. With t =
        // 1 and k = 10, row 3 leads to 10 and row 10 to 19, but never beyond `n`.
        const int letzte = t + k - 1;
        return std::min(p == letzte ? p + k - 1 : letzte, n);
    }
    case Taste::BildHoch:
        // The mirror image: with t = 11 and k = 10, row 15 leads to 11 and row 11 to 2, but never
        // above row 1.
        return std::max(p == t ? p - (k - 1) : t, 1);
    case Taste::Ende:
        return n;
    case Taste::Anfang:
        return 1;
    case Taste::Andere:
        break;
    }
    return p;
}

QString zellenText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return DTOC(v.toDate());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case QMetaType::Double:
        // Fifteen digits keep the rounding noise of binary fractions out of sight: 0.1 + 0.2 is
        // shown as 0,3.
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default:
        return v.toString();
    }
}

void ImportVorschau::setup(const QStringList& spalten, CsvZeilen& zeilen, const QString& teil,
                           const tables::Importwerte& tabelle, std::vector<int> dateiZeilen)
{
    spalten_ = spalten;
    dateiZeilen_ = std::move(dateiZeilen);
    tabelle_ = tabelle;
    // Only the address is kept: the caller's rows must outlive their use here, and spaltenKlick()
    // reorders them in place.
    zeilen_ = &zeilen;
    gesperrt.clear();
    zurueckText.clear();
    zurueckListe = {};
    lok = true;
    okAktiv = false;
    selektAktiv = true;
    selektText = kAlleInitial;
    markiert.assign(zeilen.size(), false);
    listeNeu = true;
    umordnung.clear();
    txt101 = QString::number(anzahl());
    txt103 = teil;
    mle1 = QStringLiteral("Prüfen Sie die Daten optisch auf Richtigkeit. Ein Prüflauf auf grobe "
                          "Fehler wird automatisch ausgelöst.") +
           kCrLf;
}

bool ImportVorschau::pruefen()
{
    // befundZeigen() stands on the left so that the window state is set in any case. With held
    // rows alone the answer is false, although the other rows can still be read in.
    return befundZeigen(PRUEFDATEN(spalten_, *zeilen_, tabelle_, dateiZeilen_), true) &&
           zurueckText.isEmpty();
}

bool ImportVorschau::befundZeigen(const Befund& b, bool alleWaehlen)
{
    // Built anew from each check, because a sort gives the held rows other places.
    gesperrt.assign(zeilen_->size(), false);
    for (const int r : b.zurueckZeilen)
        gesperrt[size_t(r - 1)] = true;
    zurueckText = b.zurueck;
    zurueckListe = b.zurueckListe;
    const QString zurueck = b.zurueck.isEmpty()
                                ? QString()
                                : b.zurueck +
                                      QStringLiteral("Diese Zeilen werden zurückgehalten und nicht "
                                                     "eingelesen.") +
                                      kCrLf;
    if (b.ersteZeile == 0) {
        mle1 += zurueck.isEmpty() ? QStringLiteral("Prüflauf >keine Fehler erkannt.")
                                  : kCrLf + zurueck +
                                        QStringLiteral("Die übrigen Zeilen können eingelesen "
                                                       "werden.");
        // After setup() the label is not kReset, so this call marks all rows.
        if (alleWaehlen)
            umschalten();
        return true;
    }
    // A blocking fault leaves just the first faulty row marked and scrolls to it. With `lok`
    // false, neither a click nor umschalten() can make OK active again; in this code only setup()
    // sets it back.
    sichtbar = b.ersteZeile;
    mle1 += kCrLf + b.text + zurueck +
            QStringLiteral("Beheben Sie die angezeigten Fehler in der CSV-Datei per Text-Editor "
                           "(nicht mit Excel) !");
    selektAktiv = false;
    markiert.assign(zeilen_->size(), false);
    markiert[size_t(b.ersteZeile - 1)] = true;
    lok = false;
    okAktiv = false;
    return false;
}

void ImportVorschau::umschalten()
{
    // The button's label is the state: kReset takes all marks away, any other label sets them all.
    if (selektText == kReset) {
        alleMarkieren(false);
        selektText = kAlle;
        okAktiv = false;
    } else {
        alleMarkieren(true);
        selektText = kReset;
        // An empty list leaves OK active, while a list whose rows are all held back does not.
        okAktiv = lok && (zeilen_->empty() || einlesbar());
    }
    txt102 = QString::number(zaehle());
    txt104.clear();
    txt105.clear();
}

bool ImportVorschau::klick(const std::vector<bool>& neu)
{
    // In an empty list no click can hit a row, so it is accepted and changes nothing.
    if (anzahl() == 0)
        return true;
    markiert = neu;
    // Brought to one mark per row: missing flags count as not selected, surplus ones are dropped.
    markiert.resize(zeilen_->size(), false);
    txt102 = QString::number(zaehle());
    const auto erste = std::find(markiert.begin(), markiert.end(), true);
    const bool etwas = erste != markiert.end();
    if (etwas) {
        // With several rows selected, the first one supplies the number and the name shown.
        const int p = int(erste - markiert.begin()) + 1;
        txt104 = QString::number(p);
        txt105 = nameInZeile(p);
    }
    okAktiv = lok && einlesbar();
    return etwas;
}

void ImportVorschau::spaltenKlick(int spalte, const std::vector<bool>& sel)
{
    if (anzahl() <= 1 || spalte < 1 || spalte > spalten_.size())
        return;
    // The rows move with their selection: a sort changes the order, not what is chosen.
    std::vector<bool> vorher = sel;
    vorher.resize(zeilen_->size(), false);
    const std::vector<size_t> folge = sortierFolge(*zeilen_, spalte);
    CsvZeilen sortiert;
    sortiert.reserve(folge.size());
    markiert.assign(folge.size(), false);
    for (size_t n = 0; n < folge.size(); ++n) {
        sortiert.push_back(std::move((*zeilen_)[folge[n]]));
        // Each mark follows its row: if `folge` is 1, 2, 0 and old row 0 was selected, the mark is
        // now on row 2.
        markiert[n] = vorher[folge[n]];
    }
    *zeilen_ = std::move(sortiert);
    // The line numbers move only if there is one for each row; without them the check names rows
    // by their place in the list.
    if (dateiZeilen_.size() == folge.size()) {
        std::vector<int> nr(folge.size());
        for (size_t n = 0; n < folge.size(); ++n)
            nr[n] = dateiZeilen_[folge[n]];
        dateiZeilen_ = std::move(nr);
    }
    listeNeu = true;
    // Hands the same new-to-old mapping to whoever shows the list.
    umordnung = folge;
    mle1 = QStringLiteral("Neue Sortierung- Prüfen Sie die Daten optisch auf Richtigkeit. Ein "
                          "Prüflauf auf grobe Fehler wird automatisch ausgelöst.") +
           kCrLf;
    // The check runs again (its first faulty row has moved); a sound list keeps its selection.
    if (befundZeigen(PRUEFDATEN(spalten_, *zeilen_, tabelle_, dateiZeilen_), false)) {
        // Reached only without a blocking fault; otherwise befundZeigen() has already replaced the
        // selection by the faulty row.
        const int n = zaehle();
        okAktiv = lok && einlesbar();
        txt102 = QString::number(n);
        txt104.clear();
        txt105.clear();
    }
}

void ImportVorschau::taste(Taste t, const std::vector<bool>& sel, int k, int oben)
{
    const auto erste = std::find(sel.begin(), sel.end(), true);
    if (anzahl() <= 1 || erste == sel.end())
        return;
    // The move starts from the first selected row. Only the number and name shown are updated;
    // `markiert` stays as it is.
    const int p = neuePosition(t, int(erste - sel.begin()) + 1, anzahl(), k, oben);
    txt104 = QString::number(p);
    txt105 = nameInZeile(p);
}

CsvZeilen ImportVorschau::ausgewaehlt(const std::vector<bool>& sel) const
{
    CsvZeilen out;
    // The rows are copied in list order. While no check has run, `gesperrt` is empty and no row
    // counts as held.
    for (size_t i = 0; i < zeilen_->size() && i < sel.size(); ++i)
        if (sel[i] && !(i < gesperrt.size() && gesperrt[i]))
            out.push_back((*zeilen_)[i]);
    return out;
}

QString ImportVorschau::nameInZeile(int p) const
{
    // `p` counts from 1. The name is empty without a NAME column, for a place outside the list and
    // for a row that ends before that column.
    const int c = spalten_.indexOf(QStringLiteral("NAME"));
    if (c < 0 || p < 1 || p > anzahl())
        return {};
    const CsvZeile& z = (*zeilen_)[size_t(p - 1)];
    return c < z.size() ? zellenText(z[c]) : QString();
}

void ImportVorschau::alleMarkieren(bool an)
{
    markiert.assign(zeilen_->size(), an);
}

bool ImportVorschau::einlesbar() const
{
    // The same test as in ausgewaehlt(), so OK depends on at least one row that would really be
    // handed on.
    for (size_t i = 0; i < markiert.size(); ++i)
        if (markiert[i] && !(i < gesperrt.size() && gesperrt[i]))
            return true;
    return false;
}

int ImportVorschau::zaehle() const
{
    return int(std::count(markiert.begin(), markiert.end(), true));
}

} // namespace edk::imports
