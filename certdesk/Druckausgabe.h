// The print run of certdesk's main window (FORMULARDRUCK) and the start of the document layer
// (OPENWORD): the listed candidates, as far as the user's selection names them and they are
// printable, become one protected document of minutes or certificates in the data path's
// "Temp/", or one CSV result table (Druckausgabe_CSV.h).
//
// The run reaches the main window, the value builders of the forms and the grading only through
// DruckFenster, so it is tested without the window. After "Fertig" the saved document is handed
// to the desktop; a cancelled or failed run leaves no document behind.
// The run reads the candidates through a candidate table of its own, closed when the run ends:
// the boxes it shows and the events it lets through may run code that opens and closes the
// candidate table's shared slot, and that never reaches the run's table.
#pragma once

#include "certdesk/Kandidatenliste.h"
#include "certdesk/Textmarken.h"
#include "certdesk/VBA_Word.h"
#include "common/foundation/CancelToken.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Matrix.h"
#include "common/tables/Tabellen_Engine.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

enum class FormularArt { Niederschrift, Zeugnis, TabelleCsv, TabelleEscape };

// Process-wide values of certdesk's start-up that the run reads.
struct Laufeinstellungen {
    QString datenpfad;  // with trailing '/'
    QString tempPfad;   // TempPath, with trailing '/'
    QString beruf;      // "1".."8"
    QStringList berufe; // trade-area names, entry n-1 for code n
    bool officeDocx = true;
    QString schutzPasswort;
};

// The settings as certdesk holds them (the settings of the run context, certdesk's own
// settings, the trade-area list, the document password DOKUMENTPASSWORT()).
class Context;
Laufeinstellungen laufEinstellungen(Context& kontext);

// What the run needs of the main window DRUCK_WND. The window implements the controls; the
// grading services have working defaults over common/grading and the data path.
class DruckFenster
{
  public:
    virtual ~DruckFenster();

    // The run context the print run works in (flags, message boxes).
    virtual edk::RunContext& context() = 0;
    virtual QWidget* widget() = 0;
    virtual FormularArt formularArt() const = 0;
    virtual bool nurAusgewaehlte() const = 0; // "nur ausgewählte Prüflinge"
    virtual QString gruppenFeld() const = 0;  // edit beside "alle Prüflinge der Gruppe"
    virtual bool teil2Angekreuzt() const = 0; // part box ticked = Teil 2
    virtual QString zeitraum() const = 0;     // year of "Zeitraum" + "SO"/"WI"
    virtual bool ortUndDatum() const = 0;     // "Ort und Datum drucken ?"
    virtual QString ortText() const = 0;
    virtual QDate pruefungsTag() const = 0;         // "Tag der Prüfung"
    virtual bool druckVorlage() const = 0;          // "Druck Vorlage"
    virtual const Zeilen& liste() const = 0;        // ALIST_
    virtual bool zeileAusgewaehlt(int i) const = 0; // list item i (0-based) selected
    virtual int anzahlAusgewaehlt() const = 0;
    // Progress bar position (0..100) and the count text beside "gedruckt".
    virtual void fortschritt(int position, const QString& zaehler) = 0;
    // The value builders: fill the form just inserted into OWORD_'s document for the record the
    // run stands on in its own candidate table `satz`.
    virtual void DRUCK_NIEDERSCHRIFT(tables::Db& satz) = 0;
    virtual void DRUCK_ZEUGNIS(tables::Db& satz) = 0;
    // Hands a finished file to the desktop (CALLEXPLORER).
    virtual void oeffne(const QString& file) = 0;
    // The form of the candidate `name` lacked the bookmark "ORT"; the main window collects the
    // message for its box after the run. Nothing by default.
    virtual void formularUnvollstaendig(const QString& name);

    // TEXTMARKE over OWORD_: writes each value at its bookmark when the document has it; true
    // when at least one bookmark was missing (false without a document layer).
    bool TEXTMARKE(const Werteliste& werte);
    // Grading: the whole Teil-2 definition of a period (HOLEGRUPPE; empty after its box, with
    // the run's cancel request raised), the weight comparison and the result matrix of the
    // record `satz` stands on.
    virtual edk::Textzeilen holeGruppe(const QString& zeitraum, const QString& beruf,
                                       const QString& vo);
    virtual QString wichtungsvergleich(tables::Db& satz, const std::vector<double>& gewichte);
    virtual edk::Ergebnismatrix ausgabematrix(tables::Db& satz, bool teil2,
                                              const QString& zeitraum);

    // Fields of the window that the run writes.
    bool LGP_ = false;
    bool LBESTANDEN_ = false;
    bool LTURN_ = false;
    std::unique_ptr<VBA_WORD> OWORD_;
    // The cancel request of the print run: the window's cancel button and a missing definition
    // raise it; the run takes it back at its start and end.
    edk::CancelToken cancel;
};

// OPENWORD: a layer with an open document (the start document, or a new blank one), or null
// after the user was told why.
std::unique_ptr<VBA_WORD> OPENWORD(edk::RunContext& context, QWidget* owner,
                                   const QString& startDokument);

// FORMULARDRUCK.
void FORMULARDRUCK(DruckFenster& w, const Laufeinstellungen& e);

// A name in `folder` that is not taken: `stem` + `ext`, else `stem` + "_2" + `ext`, "_3", ...
QString freierName(const QString& folder, const QString& stem, const QString& ext);

} // namespace edk::certdesk
