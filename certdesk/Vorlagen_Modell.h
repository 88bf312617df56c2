// The model of the template window VORL_WND: the list of VORLAGEN rows for the chosen trade
// area, part and kind (or all rows), the selection key CSEL_, and the entry states "browsing",
// "new row" (LNEU_) and "changing a row" (LEDIT_) with the rules of every button and field.
// The window only shows this state and forwards the user's actions.
//
// Rows are addressed by record number. Before a row is rewritten or deleted it is locked and
// read again; a row that another workstation changed, deleted or moved by packing is refused
// with a message and the list is refilled.
#pragma once

#include "certdesk/Vorlagen_Tabelle.h"
#include "common/foundation/UnsavedInput.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

// certdesk's file-name test: the 19 characters that may not stand in a template name (blanks
// are removed first). The cleaning form drops them all; the testing form names the first one of
// the list that occurs in a box "Dateiname" and answers false.
QString DATEINAMENTEXT(QWidget* owner, const QString& name);
bool DATEINAMENTEXT_PRUEFEN(edk::RunContext& context, QWidget* owner, const QString& name);

class VorlagenModell
{
  public:
    // Boxes and the template table go through `context` (not owned; it outlives the model).
    explicit VorlagenModell(edk::RunContext& context) : context_(context) {}

    enum Knopf {
        Teil1,
        Teil2,
        Niederschrift,
        Zeugnis,
        NichtBestanden,
        AlleAnzeigen,
        Textuebernahme
    };

    // --- what the window shows ---
    QString beschreibung, datei, position; // SLE1, SLE2, SLE3
    QString kennung;                       // TXT11: trade area, part digit, kind digit
    bool bearbeitbar = false;              // editable look (else read-only grey)
    bool listeAktiv = false;
    bool okAktiv = false, wahlAktiv = false, neuAktiv = false, delAktiv = false, saveAktiv = false;
    bool textuebernahmeAktiv = false, textuebernahme = false; // CHK3
    bool nichtBestandenAktiv = false, nichtBestanden = false; // CHK1
    bool alleAnzeigen = false;                                // CHK2
    bool teil2 = false;                                       // RDB2 pressed (else RDB1)
    bool zeugnis = false;                                     // RDB4 pressed (else RDB3)
    int berufIndex = 0;                                       // CB1, 0-based
    enum class Fokus { Keiner, Beschreibung, Datei } fokus = Fokus::Keiner;

    // --- state ---
    QString CSEL_, COLDSEL_;
    std::vector<VorlagenZeile> ALIST_;
    uint32_t NRECNO_ = 0;
    bool LNEU_ = false, LEDIT_ = false;
    // A new row or a picked row was edited and not saved: closing, another pick and "Neu" ask.
    UnsavedInput eingabe;

    // --- set-up and actions ---
    edk::RunContext& context_;
    QWidget* owner = nullptr;
    QString datenpfad;
    QStringList berufe;
    // Hands a file to the desktop (CALLEXPLORER).
    std::function<void(const QString&)> oeffnen;

    bool SETUP(const QString& beruf);
    void FILLBOX();
    void LISTVIEWMOUSEBUTTONDOWN(int row); // -1: a click on free space
    void BUTTONCLICK(Knopf k, bool an);
    void LISTBOXSELECT(int index);
    void PSHNEU();
    // "Wahl": the file chosen in the dialog (empty: cancelled).
    void PSHWAHL(const QString& gewaehlt);
    void PSHSAVE();
    void PSHDEL();
    void PSHOK();
    // "Beenden": true when the window may close. Unsaved edits are asked about every time;
    // dropping them closes.
    bool PSHCANCEL();
    void EDITCHANGE();
    // A field's text changed by the user (typed or chosen by "Wahl"): an edit of the entry.
    void feldGeaendert();
    void beschreibungVerlassen(); // EDITFOCUSCHANGE of SLE1 losing the focus

  private:
    // Before the key (trade area, part, kind) changes: typed edits belong to the key they were
    // made under, so they are never carried to another one unasked. False: the key stays.
    bool schluesselWechselErlaubt();
    void RESET();
    void BUTTONSET();
    void schluesselGeaendert();
    // The picked row still stands as listed (the table is left on it).
    bool zeileUnveraendert(tables::Db& db);
    void meldeGeaendert(const QString& wozu);

    // The entry's fields were typed into (or "Wahl" chose a file) since it began; a key changed
    // on its own is no such edit: picking a row and then another key moves that row.
    bool getippt_ = false;
};

} // namespace edk::certdesk
