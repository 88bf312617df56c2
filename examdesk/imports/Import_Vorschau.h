// The CSV import preview without widgets: the pre-check of the converted rows, the selection
// toggle, the column sort, the click and key rules, and what "Aus&führen" hands back.
//
// A row is one converted CSV line: one value per column, in column order. Values are typed:
// QString (character and memo fields, trimmed), QDate (date fields; the null QDate is the
// empty date that an empty or unreadable cell gives), double (numbers) and bool (logicals).
// The model works on the caller's row list itself: a sort reorders it in place, and that order
// stays even when the preview is cancelled. Positions count from 1, as the window shows them.
#pragma once

#include "common/foundation/Importzeile.h"
#include "common/tables/Importwerte.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace edk::imports
{

using CsvZeile = QVariantList;
using CsvZeilen = std::vector<CsvZeile>;

// What the pre-check found: the finding lines (each ending in CR LF) and the first faulty row
// (0 when none) of the faults that hold the whole file; apart from them the rows held back
// alone, because a text would not arrive as written, with their finding lines.
struct Befund {
    QString text;
    int ersteZeile = 0;
    QString zurueck;
    std::vector<int> zurueckZeilen; // 1-based, ascending
    Zurueckgehaltene zurueckListe;  // the same rows, each named with its findings
};

// The pre-check over all rows in list order, and within a row over its values in column order.
// `spalten` holds the field name of every column; `tabelle` checks the values against the
// candidate table the rows go into. Beside the coarse faults it finds the texts that would not
// arrive as written (the check of every import, Importwerte.h); those hold back their own row.
// The texts name a row by its line in the file (`dateiZeilen`, one per row) when given, else by
// its place in the list; `ersteZeile` and `zurueckZeilen` are places in the list.
Befund PRUEFDATEN(const QStringList& spalten, const CsvZeilen& zeilen,
                  const tables::Importwerte& tabelle, const std::vector<int>& dateiZeilen = {});

// Strict order of two cell values for the column sort: texts over their whole length, the
// empty date before every date, numbers and logicals by value; values of different kinds by
// kind. Rows with equal values keep their order (the sort is stable).
bool csvWertKleiner(const QVariant& a, const QVariant& b);
// The positions of the rows in ascending order of their value at column `spalte` (1-based);
// equal values keep their order.
std::vector<size_t> sortierFolge(const CsvZeilen& zeilen, int spalte);
// Sorts the rows ascending by their value at column `spalte` (1-based), in place.
void sortiereZeilen(CsvZeilen& zeilen, int spalte);

// The keys the list reacts to.
enum class Taste { Runter, Hoch, BildRunter, BildHoch, Ende, Anfang, Andere };

// The row the list cursor reaches: `p` current row, `n` rows, `k` rows per page, `t` first
// visible row (all 1-based).
int neuePosition(Taste taste, int p, int n, int k, int t);

// The text a cell shows in the list: dates as dd.mm.yyyy (the empty date as its blank mask),
// numbers with a decimal comma, logicals as "T"/"F".
QString zellenText(const QVariant& v);

// The delay of the preview's pre-check after it opened.
inline constexpr int kPruefVerzoegerungMs = 1000;

// The state of the preview window.
class ImportVorschau
{
  public:
    static inline const QString kAlleInitial = QStringLiteral("ALLE Prüflinge selektierem");
    static inline const QString kAlle = QStringLiteral("ALLE Prüflinge selektieren");
    static inline const QString kReset = QStringLiteral("RESET Auswahl");

    // SETUP without the opening box: takes the columns and the caller's rows (kept by
    // reference), the part text, the check of the table the rows go into and the file line of
    // each row (the findings name rows by it; by their place in the list when none is given).
    void setup(const QStringList& spalten, CsvZeilen& zeilen, const QString& teil,
               const tables::Importwerte& tabelle, std::vector<int> dateiZeilen = {});

    // The pre-check applied to the window; true when it found nothing.
    bool pruefen();
    // The selection toggle.
    void umschalten();
    // A mouse click left `markiert` selected (one flag per row). False when the click left
    // no row selected (the window then asks why the user clicked into an empty field).
    bool klick(const std::vector<bool>& markiert);
    // A click on the head of column `spalte` (1-based) while `markiert` is selected: the rows
    // are sorted and keep their selection; nothing with one row or none.
    void spaltenKlick(int spalte, const std::vector<bool>& markiert);
    // A key pressed in the list, before the list moves (`k` rows per page, `t` first visible
    // row); `markiert` is the selection at that moment.
    void taste(Taste taste, const std::vector<bool>& markiert, int k, int t);
    // The selected rows in list order, without the rows held back.
    CsvZeilen ausgewaehlt(const std::vector<bool>& markiert) const;

    const QStringList& spalten() const { return spalten_; }
    const CsvZeilen& zeilen() const { return *zeilen_; }
    int anzahl() const { return zeilen_ ? int(zeilen_->size()) : 0; }

    // Window state, read by the view after every step.
    std::vector<bool> markiert;    // the list's selection as the model last set it
    std::vector<bool> gesperrt;    // the rows the last pre-check holds back
    QString zurueckText;           // their finding lines, for the run's protocol
    Zurueckgehaltene zurueckListe; // and for its closing box
    bool lok = true;               // no pre-check found a fault that holds the whole file
    bool okAktiv = false;          // "Aus&führen": a row that is not held back is selected
    bool selektAktiv = true;       // the toggle button
    QString selektText = kAlleInitial;
    QString mle1;
    QString txt101, txt102, txt103, txt104, txt105;
    int sichtbar = 0;      // row to scroll into view (0: none)
    bool listeNeu = false; // the list must be refilled from the rows
    // After a sort: the former position (0-based) of the row now at each position, so that the
    // list can move its lines instead of making them anew; empty when it must make them anew.
    std::vector<size_t> umordnung;

  private:
    // Shows a pre-check's findings; with none found and `alleWaehlen` the toggle selects every
    // row. True when nothing was found.
    bool befundZeigen(const Befund& b, bool alleWaehlen);
    QString nameInZeile(int p) const;
    void alleMarkieren(bool an);
    int zaehle() const;
    bool einlesbar() const; // a selected row is not held back

    QStringList spalten_;
    CsvZeilen* zeilen_ = nullptr;
    std::vector<int> dateiZeilen_; // the file line of each row, in list order (may be empty)
    tables::Importwerte tabelle_{{}, sys::CodePage::Oem850};
};

} // namespace edk::imports
