// The ODAV candidate import without widgets: reading an "AZUBI-*.TXT" export of the chambers'
// training-contract software (";"-separated, 74 fields, no quoting, ANSI) and the run that
// appends new candidates to PRUEFUNG or, after a question, overwrites the one whose AVNR is
// stored. The protocol is collected and written once at the end (CP1252, CR LF).
//
// The file is opened read-only and shared; its encoding is decided as the CSV import decides it
// (csvKodierung): UTF-16 or UTF-8 by its byte-order mark, UTF-8 without the mark when it
// holds a UTF-8 character, else ANSI; UTF-16 without its mark is refused. CR LF, LF and a lone CR
// each end a line, as in the CSV import, so the line numbers of the findings are those of the file;
// a blank line is skipped and named. A row whose text does not fit the encoding the file is read in
// (KodierungsPruefung, with the encoding named), or would not arrive as written (the check of
// every import, common/tables/Importwerte.h) is held back and named. A stored AVNR counts as found
// only when it equals the number (trimmed). A new record is appended and filled under the file
// lock; an existing one is overwritten under its record lock. A failed append or a refused lock
// gets a protocol line and writes nothing anywhere. The "Zusatztext" fills an empty ZUSATZ, as in
// the CSV import.
#pragma once

#include "examdesk/imports/Csvimport.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

namespace edk::imports
{

struct OdavErgebnis {
    bool gelaufen = false; // PRUEFUNG was opened and the loop ran
    int behandelt = 0, geschrieben = 0, neu = 0, uebersprungen = 0;
    int zurueckgehalten = 0; // rows held back for faulty data (named in the protocol)
    int nummerVergeben = 0;  // rows held back for an exam number taken in the period (named)
    bool protokoll = false;  // the protocol file was written
};

class OdavImport : public ImportVorgaben
{
  public:
    explicit OdavImport(RunContext& context) : context_(context) {}

    static constexpr int kFelder = 74;
    static constexpr int kZeilenLaenge = 1000;

    // SETUP: presets of boxes, numbers and periods.
    void setup();
    // PSHDATEI after the dialog (`pfad` empty: nothing changes). True when records were read.
    bool dateiLesen(QWidget* owner, const QString& pfad);
    void setAutomatisch(bool an);
    void startNummerGeaendert(const QString& text);
    // PSHOK: the run. `geaendert` is called after each appended record (count shown).
    OdavErgebnis lauf(QWidget* owner, const std::function<void()>& geaendert = {});

    // State the window shows.
    std::vector<QStringList> zeilen; // ALIST_
    // Per row of `zeilen`: why its text does not fit the file's encoding (KodierungsPruefung);
    // empty when it does.
    std::vector<QString> kodierungsBefunde;
    QString datei; // MLE1
    QString txt102, txt103, txt104;
    // Why reading stopped before the end of the file: the line, its fault and the lines left
    // unread; empty when every line was read. The run's protocol repeats it.
    QString leseBefund;
    bool drehen = true;    // CHK2
    bool gleicheNr = true; // CHK5
    bool okAktiv = false, protAktiv = false, ansehenAktiv = false;
    bool lTurn = false;
    QString cdatei;
    CancelToken abbruch; // the run's cancel request (the window's cancel button or a question)

  private:
    RunContext& context_;
};

} // namespace edk::imports
