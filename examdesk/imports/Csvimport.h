// The CSV import window without widgets: reading a ";"-separated candidate file into columns and
// records, the offered fields of PRUEFUNG, linking columns to fields (by hand, automatically, by
// a mapping file), the presets of Teil, periods and exam numbers, and the state of the buttons.
//
// Reading. The file is opened for reading only and shared, so a read-only file or one a
// spreadsheet holds open can be imported. Bytes are UTF-8 when the file starts with a UTF-8
// byte-order mark or is valid UTF-8 with bytes beyond ASCII, else ANSI (CP1252), or OEM (CP850)
// with the OEM box (Csv_Leser.h). Fields that a spreadsheet quoted
// ("..." with "" inside) are unquoted, so a quoted ";" or line break stays inside its field;
// other fields are kept as written. The file is read record by record. A blank line, or one of
// separators and blanks only, is skipped, and the lines skipped are named in a box and in the
// run's protocol. A line longer than its limit (header 1000, data 2000 characters) is never
// split: it ends the reading with its number at once, like a line whose column count differs from
// the header's. A file larger than kMaxDateiBytes is refused with a box, as is a UTF-16 file
// without its byte-order mark.
//
// Mapping files ("*.STU" in the folder "Struktur/" of the data path) hold one line "CC;FF" CR LF
// per linked column: the column number and the number of the field among the offered fields.
//
// Boxes go through platform/ui; the window mirrors the public state after every step.
#pragma once

#include "common/foundation/CancelToken.h"
#include "examdesk/imports/Csv_Leser.h"
#include "examdesk/imports/Import_Vorschau.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::imports
{

// An offered field of PRUEFUNG (a row of the right list).
struct CsvFeld {
    QString nr; // two digits, counted over the offered fields
    QString name;
    char typ = 'C';
    int laenge = 0;
};

// A column of the CSV file (a row of the left list).
struct CsvSpalte {
    QString nr;   // two digits from "01"
    QString name; // header text in capitals, not trimmed
    QString feldNr;
    QString feldName; // empty: not linked
    bool verknuepft() const { return !feldName.isEmpty(); }
};

// The field names a table structure offers: every field whose name is not contained in the
// exclusion text (a containment test, not a list test), numbered from "01".
std::vector<CsvFeld> angeboteneFelder(RunContext& context);

// The default mapping-file name for a CSV path ("StrukturCSV_" + stem + "T1"/"T2" + ".STU"),
// or empty when the name has no period part or no Teil designation.
QString STRUKDATEINAME(const QString& csvPfad);

// Presets of the two periods: `zeitraum` a period (yyyySO/yyyyWI) or empty for the current one;
// `teil2` whether the file holds Teil 2 candidates. Years and winter marks of both periods.
// The Teil-1 period of a Teil-2 import is the user's to choose: the candidates took Teil 1 in
// some earlier period that neither the file nor the calendar tells, so the preset leaves it open
// (year 0) instead of guessing one.
struct Zeitraeume {
    int jahr1 = 0; // 0: not chosen yet
    bool winter1 = false;
    int jahr2 = 0;
    bool winter2 = false;
    bool teil1Offen() const { return jahr1 == 0; }
    QString periode1() const; // empty while open
    QString periode2() const;
};
Zeitraeume VORGABEZEITRAUM(const QString& zeitraum, bool teil2);

// What the user must choose while the Teil-1 period of a Teil-2 import is open.
QString teil1WaehlenHinweis();

// Why the rest of the program could not work with the two periods an import of Teil 1 or
// (`teil2`) Teil 2 gives its new records, as the text of the refusal; empty when they serve.
// An open Teil-1 period is refused first, with what to choose.
// Teil 2 follows Teil 1, so its period must lie after the Teil-1 period. The period of the part
// imported needs its weighting table in the data path, and so does the Teil-2 period of a Teil-1
// import unless it lies after the current period (the start lays down the coming ones).
QString zeitraumProblem(RunContext& context, const Zeitraeume& z, bool teil2);

// The sentence that names the blank lines (numbers in the file) a reading skipped.
QString leereZeilenText(const QList<int>& zeilen);
// The name of a row by its line in the file, as the findings name it: "Zeile >3<".
QString zeilenName(int zeile);
// The paragraph that names the rows a reading held back because their text does not fit the
// encoding the file is read in (file line, finding), one line each; empty when there are none.
QString kodierungsZeilenText(const std::vector<std::pair<int, QString>>& zeilen);

// The number of digits of `n` (n > 0).
int stellen(long long n);

// Exam-number presets of the import windows. After reading `anzahl` records: a start number
// whose sum with the count exceeds 99999 is lowered by the count. After the start number was
// typed: one above 99999 - count becomes 99999 - count. Both then set the digits to those of
// count + start when that sum is positive.
void nummernNachLesen(QString& start, QString& stellenText, long long anzahl);
void nummernGetippt(QString& start, QString& stellenText, long long anzahl);

// The presets both candidate-import windows share: automatic exam numbers with start number and
// digits, the "Zusatztext" and the two periods.
struct ImportVorgaben {
    bool automatisch = true; // CHK1
    QString sle1 = QStringLiteral("1"), sle5 = QStringLiteral("2");
    QString zusatz;        // SLE2
    Zeitraeume zeitraeume; // DTP3/CHK3, DTP4/CHK4
};

// The steps of the window that drop or replace links not yet saved in a mapping file.
enum class LinkSchritt { Schliessen, AndereDatei, Strukturdatei, Automatisch, Reset };

class CsvImport : public ImportVorgaben
{
  public:
    explicit CsvImport(RunContext& context) : context_(context) {}

    static constexpr int kKopfLaenge = 1000;
    static constexpr int kZeilenLaenge = 2000;
    // Larger files are refused before reading (a real candidate file is well under this).
    static constexpr qint64 kMaxDateiBytes = qint64(10) << 20;

    // SETUP: offered fields from PRUEFUNG, the number presets and the periods.
    void setup();

    // PSHDATEI after the dialog: `pfad` chosen (empty: nothing changes). Returns true when a
    // file was read that has columns and records (the window then offers the mapping file).
    bool dateiLesen(QWidget* owner, const QString& pfad);
    // What reading then does with the default mapping file and the equal names (step 12 after
    // the offer): the hint and the state of "automatische Verknüpfung".
    void nachStrukturAngebot(QWidget* owner);
    // The number of columns whose name equals an offered field's name.
    int gleichnamige() const;

    // Teil box, season boxes, exam numbers. The periods are preset again; a Teil-1 period the
    // user chose (`teil1Gewaehlt`) stays through a switch to Teil 2, otherwise Teil 2 leaves it
    // open and, when it was set before, makes the note of teil1Hinweis due.
    void setTeil2(bool an); // CHK6 clicked
    void vorgabeZeitraum(const QString& zeitraum = {});
    // The note what to choose, once, when the Teil-1 period was just left open (the window
    // shows it after it shows the open period).
    void teil1Hinweis(QWidget* owner);
    void setAutomatisch(bool an);                   // CHK1 clicked
    void startNummerGeaendert(const QString& text); // SLE1 edited

    // Linking by hand: `spalte`/`feld` 0-based rows, -1 for none. The double-click on the left
    // (`links` true) or right list; `leer` a click on an empty place.
    void doppelklick(QWidget* owner, bool links, int spalte, int feld);
    void VERBINDEN(QWidget* owner, int spalte, int feld);
    void PSHFELDER(QWidget* owner);
    void PSHDELETE(QWidget* owner);
    // The rule that enables "Name, Vorname zusammenfügen".
    void namensRegel();

    // Before `schritt` drops or replaces links that are not saved in a mapping file, one
    // question "Anfrage" with Ja/Nein/Abbrechen: "Ja" saves them through the save dialog first,
    // "Nein" lets the step drop them. Returns whether the step may go on; "Abbrechen", Escape,
    // a cancelled or failed save keep the links and the window as they are. Without unsaved
    // links nothing is asked. `gefragt` tells whether the question came.
    bool linksFreigeben(QWidget* owner, LinkSchritt schritt, bool* gefragt = nullptr);

    // Mapping files: save the links into `pfad` (after the dialog; empty: nothing), open and
    // apply `pfad`: its links replace the window's.
    void strukturSpeichern(QWidget* owner, const QString& pfad);
    void strukturOeffnen(QWidget* owner, const QString& pfad);
    // The save dialog in the data path's folder of mapping files, then strukturSpeichern.
    void strukturSpeichernUnter(QWidget* owner);
    // The name the save dialog proposes, and the folder of mapping files ("Struktur/" in the
    // data path in use).
    QString strukturVorschlag() const;
    QString strukturOrdner() const;

    // CONTROLSET: false locks the window for the run, true unlocks it.
    void controlSet(bool an);

    // The state the window shows and the run reads.
    std::vector<CsvFeld> felder;     // ALIST_
    std::vector<CsvSpalte> spalten;  // _SEL_ARRAY
    std::vector<QStringList> zeilen; // _AZEILEN
    std::vector<int> zeilenNr;       // the file line (1-based, head line 1) of each row
    QList<int> leereZeilen;          // blank lines skipped (numbers in the file)
    // Rows held back at reading (file line, finding): their text does not fit the file's
    // encoding (KodierungsPruefung).
    std::vector<std::pair<int, QString>> kodierungsZeilen;
    int nZahl = 0;          // _NZAHL
    bool geaendert = false; // _LCHANGED
    QString datei;          // MLE1
    QString txt102, txt103, txt104, txt105 = QStringLiteral("0");
    bool oem = false;           // CHK2
    bool teil2 = false;         // CHK6
    bool teil1Gewaehlt = false; // the user changed the Teil-1 period since the program set it
    bool teil1HinweisFaellig = false;
    bool namenFuegen = false; // CHK5
    bool namenFuegenAktiv = false;

    bool gesperrt = false; // CONTROLSET(false) in force
    bool okAktiv = false, dateiZeigenAktiv = false, felderAktiv = false, deleteAktiv = false;
    bool strucOeffnenAktiv = false, strucSpeichernAktiv = false, liste2Aktiv = false;
    bool protAktiv = true;
    int pruefVerzoegerung = kPruefVerzoegerungMs; // of the run's preview (tests shorten it)
    bool lTurn = false;                           // LTURN_: the run's import loop works
    QString cdatei;                               // CDATEI_: protocol of the last run
    bool liste1Neu = false;                       // the left list must be drawn again
    int sichtbar = -1;                            // column row to scroll into view
    // The run's cancel request (the window's cancel button raises it).
    CancelToken abbruch;

  private:
    RunContext& context_;
    int linkZahl() const;
};

} // namespace edk::imports
