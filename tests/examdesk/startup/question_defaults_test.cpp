// Every question of both programs, in one table: the caller, what its "Ja" does and the reply
// that Return gives. A question whose "Ja" deletes, overwrites or drops something (or starts a
// program the box warns of) answers "Nein" to Return; every other question "Ja". The table is
// checked against the source tree: each question call found there (the question calls of
// platform/ui, the boxes with Yes/No buttons and the few wrappers that hand a caller's default on)
// has exactly one row, with the default the call names, and each row has its call. The destructive
// questions are also driven through their windows with Return (return_declines_test.cpp and the
// certdesk and common tests).
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace
{

// What "Ja" does.
enum class Ja {
    // Clearing a stored entry counts here too, such as the data path entry in
    // JAHRWAHL_WND::FOLDER, and so does marking a record as deleted.
    Deletes,    // deletes records, files or folders
    Overwrites, // replaces stored values, files or fields
    Drops,      // drops typed input or the window's state
    // Nothing stored is lost by the answer itself, yet Return has to decline, because the box
    // warns of what would be started.
    Runs,       // starts a program the box warns of
    Warned,     // stores what the box warns of (a number another candidate holds, missing
                // points as 0)
    Keeps,      // deletes, overwrites and drops nothing
    // Declines on Return although nothing is stored by "Ja", so it needs a value of its own beside
    // Keeps, which demands "Yes".
    Proposes,   // fills the form with values that are stored nowhere yet: Return leaves the form
                // showing what is stored
    Named,      // a wrapper: its callers name the default
    // The row holds the whole conditional expression, for example keepExisting?Yes:No, and one of
    // its branches has to be "No".
    Depends,    // the default depends on what "Ja" would replace (named in `def`)
};

struct Question {
    // Path below the source folder with forward slashes, compared as a whole with Call::file.
    const char* file;
    // Has to be spelt as callerAt returns it: the qualified name of a function defined at the
    // first column, or the bare name of the class or struct around the call.
    const char* caller;
    // Looked up in the arguments as they stand in the source, not in the text shown at run time.
    // Where one caller has several rows, each marker must occur in its own call only, since a call
    // that fits two rows fails the test.
    const char* marker; // a text of the call, where one caller asks more than once
    // Read by people only: it appears in the failure messages and is compared with nothing.
    const char* ja;
    Ja effect;
    // Written without blanks and without the ui::Reply:: prefix, because the scan removes both
    // before the comparison.
    const char* def; // the default as the call names it ("No", "Yes", or the expression)
};

// clang-format off
const Question kQuestions[] = {
    // certdesk
    {"certdesk/Druck_Ende.cpp", "ERFASSUNGSPROGRAMMSTARTEN", "", "starts examdesk", Ja::Keeps, "Yes"},
    {"certdesk/Druck_Ende.cpp", "TEMPDATEIENLOESCHEN", "", "deletes the left-over temp files", Ja::Deletes, "No"},
    {"certdesk/Druckausgabe.cpp", "OPENWORD", "bereits aktiv", "closes the word processor with its documents", Ja::Drops, "No"},
    {"certdesk/Druckausgabe.cpp", "OPENWORD", "neu angelegt", "starts a new document for a missing one", Ja::Keeps, "Yes"},
    {"certdesk/VBA_Word.cpp", "ISOFFICE", "", "goes on without a word processor", Ja::Keeps, "Yes"},
    {"certdesk/Vorlagen_Modell.cpp", "VorlagenModell::PSHDEL", "", "deletes the template record", Ja::Deletes, "No"},
    {"certdesk/Vorlagen_Modell.cpp", "VorlagenModell::PSHSAVE", "", "replaces the stored template parameters", Ja::Overwrites, "No"},
    {"certdesk/Vorlagen_Modell.cpp", "VorlagenModell::PSHWAHL", "", "copies the chosen file into the template folder (a name taken there is refused before)", Ja::Keeps, "Yes"},
    {"certdesk/Window_DRUCK.cpp", "DRUCK_WND::PSHDRUCK", "", "prints with the place and date shown", Ja::Keeps, "Yes"},
    // common
    {"common/foundation/Funktionen_Prozess.cpp", "confirmed", "", "runs the command asked about", Ja::Named, "defaultReply"},
    {"common/foundation/Funktionen_Prozess.cpp", "CMD_CREATEPROCESS", "", "starts the program", Ja::Keeps, "Yes"},
    {"common/foundation/Funktionen_Prozess.cpp", "ORDNERKOPIE", "", "copies the folder, over existing files unless they are kept", Ja::Depends, "keepExisting?Yes:No"},
    {"common/foundation/Funktionen_Prozess.cpp", "ORDNERLOESCHEN", "", "deletes the folder", Ja::Deletes, "No"},
    {"common/foundation/Shell_Oeffnen.cpp", "CALLEXPLORER", "", "opens the web link", Ja::Keeps, "Yes"},
    {"common/foundation/UnsavedInput.cpp", "UnsavedInput::dropAsked", "", "drops the typed input", Ja::Drops, "No"},
    {"common/foundation/dialogs/Systempruefung.cpp", "RESSOURCENINFO", "", "keeps showing the notice", Ja::Keeps, "Yes"},
    {"common/foundation/update/Funktionen_WinHTTP.cpp", "INTERNETUPDATE", "", "starts the verified installer", Ja::Keeps, "Yes"},
    {"common/grading/Anforderungen.cpp", "ANFORDERUNGSBERICHT", "", "writes the listed corrections", Ja::Overwrites, "No"},
    {"common/grading/Anforderungen.cpp", "PRUEFANFORDERUNGEN", "", "rewrites the candidate's group record and counts", Ja::Overwrites, "No"},
    {"common/grading/Gruppe.cpp", "PRUEFGRUPPE", "", "copies the period folder over the data path's", Ja::Overwrites, "No"},
    {"common/tables/Reindex.cpp", "REINDEX", "", "rebuilds the index files", Ja::Keeps, "Yes"},
    {"common/tables/Satzfolge.cpp", "writePlannedOnAnswer", "", "writes the listed chain corrections", Ja::Overwrites, "No"},
    {"common/tables/Tabellen_Reorg.cpp", "REORG", "", "takes the values the new layout changes into the table", Ja::Overwrites, "No"},
    {"common/tables/Tabellen_Struktur.cpp", "askStructureChange", "", "reorganises the table into the program's layout", Ja::Overwrites, "No"},
    {"common/tables/Tabellen_Struktur.cpp", "DAT_CREATE", "", "makes the table anew, empty", Ja::Deletes, "No"},
    {"common/tables/Tabellen_Zugriff.cpp", "ADD_REC", "", "tries the append again", Ja::Keeps, "Yes"},
    {"common/tables/Tabellen_Zugriff.cpp", "askLockRetry", "", "tries the lock again", Ja::Keeps, "Yes"},
    // examdesk: admin
    {"examdesk/admin/Window_INTUP.cpp", "INTUP_WND::PSHSAVE", "", "saves the settings typed in the window", Ja::Keeps, "Yes"},
    {"examdesk/admin/Window_JAHRWAHL.cpp", "JAHRWAHL_WND::FOLDER", "", "clears the stored data path entry", Ja::Deletes, "No"},
    {"examdesk/admin/Window_JAHRWAHL.cpp", "JAHRWAHL_WND::NEUERDATENPFAD", "", "lays a new data path into an empty folder", Ja::Keeps, "Yes"},
    {"examdesk/admin/Window_JAHRWAHL.cpp", "JAHRWAHL_WND::PFADINHALTCOPY", "", "copies the installation data into an empty folder", Ja::Keeps, "Yes"},
    {"examdesk/admin/Window_KONFIGBERUF.cpp", "KONFBERUF_WND::PSHDEL", "", "deletes the trade area with every period's folder", Ja::Deletes, "No"},
    {"examdesk/admin/Window_KPL_SICH_IMPORT.cpp", "SICHIMPORT_WND::PSHOK", "", "replaces the data path by the backup", Ja::Overwrites, "No"},
    {"examdesk/admin/Window_PFAD.cpp", "PFAD_WND::FOLDER", "", "clears the stored folder", Ja::Deletes, "No"},
    {"examdesk/admin/Window_PFAD.cpp", "PFAD_WND::PSHSAVE", "", "copies the old data path over the new one", Ja::Overwrites, "No"},
    {"examdesk/admin/Window_PFAD.cpp", "PFAD_WND::programmWahl", "", "clears the stored program", Ja::Deletes, "No"},
    {"examdesk/admin/Window_PFAD.cpp", "PFAD_WND::schalter", "leeren", "switches the login off and takes the user table out of use", Ja::Deletes, "No"},
    {"examdesk/admin/Window_PFAD.cpp", "PFAD_WND::schalter", "markieren", "switches the login on", Ja::Keeps, "Yes"},
    {"examdesk/admin/Window_SICHERN.cpp", "SICH_WND::PSHOK", "Quellpfades", "copies the whole data path into a new backup folder", Ja::Keeps, "Yes"},
    {"examdesk/admin/Window_SICHERN.cpp", "SICH_WND::PSHOK", "Alle Datenbanken", "copies the tables into a new backup folder", Ja::Keeps, "Yes"},
    // examdesk: candidates
    {"examdesk/candidates/Pruefer_Modell.cpp", "loeschePruefer", "", "deletes the examiner", Ja::Deletes, "No"},
    {"examdesk/candidates/Pruefling_Export.cpp", "auslagern", "", "writes the chosen data into a new folder", Ja::Keeps, "Yes"},
    {"examdesk/candidates/Pruefling_Loeschen.cpp", "loescheListe", "Lösch-Vorgang", "deletes every listed candidate with the tables", Ja::Deletes, "No"},
    {"examdesk/candidates/Pruefling_Loeschen.cpp", "loescheListe", "externe Dateien", "deletes a candidate with external files", Ja::Deletes, "No"},
    {"examdesk/candidates/Pruefling_Loeschen.cpp", "loescheSatz", "", "deletes the candidate with the tables", Ja::Deletes, "No"},
    {"examdesk/candidates/Pruefling_Speichern.cpp", "Speicherlauf::namePruefen", "", "saves beside a candidate of the same name", Ja::Keeps, "Yes"},
    {"examdesk/candidates/Pruefling_Speichern.cpp", "nummerFrei", "", "gives the candidate an exam number another candidate holds (Nein puts the stored one back)", Ja::Warned, "No"},
    {"examdesk/candidates/Pruefling_Speichern.cpp", "schreibeNummer", "", "replaces the stored exam number by one of another length", Ja::Overwrites, "No"},
    {"examdesk/candidates/Window_MEMO.cpp", "MEMO_WND::PSHOK", "", "opens a program or a file of an unexpected type", Ja::Runs, "No"},
    {"examdesk/candidates/Window_MEMO.cpp", "MEMO_WND::PSHWAHL", "", "drops the stored file link", Ja::Deletes, "No"},
    {"examdesk/candidates/Window_PRUEFLING.cpp", "SUCH_WND::PSHCANCEL", "", "drops the new candidate's input", Ja::Drops, "No"},
    {"examdesk/candidates/Window_PRUEFLING_Aktionen.cpp", "SUCH_WND::PSHAUSLAG", "", "deletes the exported candidates", Ja::Deletes, "No"},
    {"examdesk/candidates/Window_PRUEFLING_Satz.cpp", "SUCH_WND::UPDATE", "", "moves the candidate into the current trade area", Ja::Overwrites, "No"},
    {"examdesk/candidates/Window_PSET.cpp", "SET_WND::PSHDEL", "", "deletes the set record or its examiner", Ja::Deletes, "No"},
    // examdesk: capture
    {"examdesk/capture/Erfassungshinweise.cpp", "lueckenSpeichern", "", "saves the typed points with gaps as 0, over stored points", Ja::Warned, "No"},
    {"examdesk/capture/Prueferfamilie.cpp", "Prueferfamilie::PRUEFERUEBERNEHMEN", "", "adds the examiner to the examiner table", Ja::Keeps, "Yes"},
    {"examdesk/capture_gp1/ErfassungGP1.cpp", "ErfassungGP1::PSHCLEAR", "", "saves the typed points (Nein drops them)", Ja::Keeps, "Yes"},
    {"examdesk/capture_gp1/ErfassungGP1_Suche.cpp", "ErfassungGP1::PSHSUCH", "", "saves the typed points (Nein drops them)", Ja::Keeps, "Yes"},
    {"examdesk/capture_gp2/Bereichsseite_Eingabe.cpp", "Bereichsseite::BUTTONCLICK", "", "empties the WiSo points and saves the exemption", Ja::Deletes, "No"},
    {"examdesk/capture_gp2/ErfassungGP2.cpp", "ErfassungGP2::PSHCLEAR", "", "saves the typed points (Nein drops them)", Ja::Keeps, "Yes"},
    {"examdesk/capture_gp2/ErfassungGP2.cpp", "ErfassungGP2::PSHTEST", "", "shows a test candidate that is never stored", Ja::Keeps, "Yes"},
    {"examdesk/capture_gp2/ErfassungGP2_Suche.cpp", "ErfassungGP2::Suchlauf", "DB-Feld OK", "computes and stores the result anew", Ja::Overwrites, "No"},
    {"examdesk/capture_gp2/ErfassungGP2_Suche.cpp", "ErfassungGP2::Suchlauf", "vor der Wahl", "saves the typed points (Nein drops them)", Ja::Keeps, "Yes"},
    {"examdesk/capture_gp2/ErfassungGP2_Suche.cpp", "ErfassungGP2::Suchlauf", "manuell eintragen", "opens the entry of the Teil 1 result", Ja::Keeps, "Yes"},
    {"examdesk/capture_gp2/Ergebnisfeld.cpp", "Ergebnisfeld::muendlich", "", "deletes the oral supplementary examinations", Ja::Deletes, "No"},
    // examdesk: escape_odav
    {"examdesk/escape_odav/ESC_Import.cpp", "EscapeImportRun", "", "empties INNUNG of the candidates taken over", Ja::Deletes, "No"},
    {"examdesk/escape_odav/ODAV_Export.cpp", "OdavLauf", "", "opens the export file", Ja::Keeps, "Yes"},
    {"examdesk/escape_odav/Window_ESC.cpp", "ESC_WND::ZEIGPHLLROLL", "Anderer Fachbereich", "takes the candidates of another trade area over", Ja::Keeps, "Yes"},
    {"examdesk/escape_odav/Window_ESC.cpp", "ESC_WND::ZEIGPHLLROLL", "Feld 'JAHR'", "takes the current period for the run", Ja::Keeps, "Yes"},
    {"examdesk/escape_odav/Window_ESC.cpp", "ESC_WND::ZEIGPHLLROLL", "angelegt werden", "takes the proposed season for the run", Ja::Keeps, "Yes"},
    {"examdesk/escape_odav/Window_ESCOUT.cpp", "ESCOUT_WND::VERGLEICH", "", "exports from the other period", Ja::Keeps, "Yes"},
    {"examdesk/escape_odav/Window_ESCOUT.cpp", "ESCOUT_WND::ZEIGPZPR", "", "replaces a working copy that may hold results", Ja::Overwrites, "No"},
    {"examdesk/escape_odav/Window_ESCPARA.cpp", "ESCPARA_WND::PSHSTANDARD", "", "overwrites the filled fields with the defaults", Ja::Overwrites, "No"},
    // examdesk: groups
    {"examdesk/groups/ConfigContext.h", "ConfigContext", "", "the configuration's question", Ja::Named, "defaultReply"},
    {"examdesk/groups/GroupFileImport.cpp", "GroupFileImport::take", "", "replaces every field of the grid shown", Ja::Overwrites, "No"},
    {"examdesk/groups/GroupListExport.cpp", "GroupListExport::run", "", "writes a new list file", Ja::Keeps, "Yes"},
    {"examdesk/groups/Tabellen_Pflege.cpp", "verschieben", "wirklich gelöscht", "deletes the candidate's task tables", Ja::Deletes, "No"},
    {"examdesk/groups/Tabellen_Pflege.cpp", "verschieben", "JA = Verschieben", "moves the task tables (Nein leads to the question above)", Ja::Keeps, "Yes"},
    {"examdesk/groups/WeightingTableFolder.cpp", "WeightingTableFolder::ensure", "", "makes the missing weighting table", Ja::Keeps, "Yes"},
    {"examdesk/groups/Window_KONFIG.cpp", "KONFIG_WND::PSHSAVE", "", "overwrites the stored weighting", Ja::Overwrites, "No"},
    {"examdesk/groups/Window_KONFIG.cpp", "KONFIG_WND::TABELLESCHREIBENLEER", "Doppelklick", "makes a missing task table", Ja::Keeps, "Yes"},
    {"examdesk/groups/Window_KONFIG.cpp", "KONFIG_WND::TABELLESCHREIBENLEER", "bereits vorhanden", "opens the task table in an editor", Ja::Keeps, "Yes"},
    {"examdesk/groups/Window_KONFIG_Laden.cpp", "KONFIG_WND::ohneWichtung", "", "fills the empty fields with the weighting of the former period or trade area as a suggestion (nothing is stored)", Ja::Proposes, "No"},
    {"examdesk/groups/Window_SLEGRP.cpp", "SLEGRP_WND::EDITFOCUSCHANGE", "", "replaces a table that holds points", Ja::Drops, "No"},
    {"examdesk/groups/Window_SLEGRP_Dateien.cpp", "SLEGRP_WND::ersetzenErlaubt", "", "replaces a file holding points by one without them", Ja::Overwrites, "No"},
    {"examdesk/groups/Window_SLEGRP_Dateien.cpp", "SLEGRP_WND::PSHLADE", "", "offers a file from another folder", Ja::Keeps, "Yes"},
    {"examdesk/groups/Window_SLEGRP_Dateien.cpp", "SLEGRP_WND::PSHSAVE", "", "overwrites the stored empty master table", Ja::Overwrites, "No"},
    {"examdesk/groups/Window_SLEGRP_Dateien.cpp", "SLEGRP_WND::WARNSAVE", "", "saves the typed table (Nein drops it, Abbrechen keeps the window)", Ja::Keeps, "Yes"},
    // examdesk: imports
    {"examdesk/imports/Csvimport.cpp", "wirklich", "", "the link button's question", Ja::Named, "defaultReply"},
    {"examdesk/imports/Csvimport.cpp", "CsvImport::PSHDELETE", "", "drops every column link", Ja::Drops, "No"},
    {"examdesk/imports/Csvimport.cpp", "CsvImport::PSHFELDER", "", "links equal names, replacing the links shown", Ja::Depends, "verknuepft?No:Yes"},
    {"examdesk/imports/Csvimport.cpp", "CsvImport::linksFreigeben", "", "saves the links (Nein drops them, Abbrechen keeps them)", Ja::Keeps, "Yes"},
    {"examdesk/imports/Csvimport_Lauf.cpp", "Lauf", "", "replaces the candidate's stored values by the file's", Ja::Overwrites, "No"},
    {"examdesk/imports/dbf/Dbfimport_Lauf.cpp", "Lauf::lauf", "", "replaces the table by the file's records", Ja::Overwrites, "No"},
    {"examdesk/imports/dbf/Dbfimport_Rueckweg.cpp", "rueckwegNachholen", "", "keeps the way back's record for the next start (Nein gives it up, the tables stay in the move-out folder)", Ja::Keeps, "Yes"},
    {"examdesk/imports/dbf/Dbfimport_Tabellen.cpp", "TABELLENUEBERNAHME", "", "copies missing task tables (existing ones stay)", Ja::Keeps, "Yes"},
    {"examdesk/imports/Odavimport.cpp", "OdavImport::lauf", "", "overwrites the stored candidate (Nein skips it)", Ja::Overwrites, "No"},
    {"examdesk/imports/Punkteimport_Lauf.cpp", "Lauf", "", "overwrites every existing task table", Ja::Overwrites, "No"},
    // examdesk: printing
    {"examdesk/printing/Berichtsbogen.cpp", "notenBerichtigen", "", "writes the computed grades over the stored ones", Ja::Overwrites, "No"},
    // examdesk: shell
    {"examdesk/shell/Shell_Maintenance.cpp", "DBFNEU", "neu erzeugen", "makes the table anew, empty", Ja::Deletes, "No"},
    {"examdesk/shell/Shell_Maintenance.cpp", "DBFNEU", "Neuerstellung", "goes on to making tables anew", Ja::Deletes, "No"},
    {"examdesk/shell/Shell_Maintenance.cpp", "DELTEMPS", "Ergebnis-CSV", "deletes the temp CSV files", Ja::Deletes, "No"},
    {"examdesk/shell/Shell_Maintenance.cpp", "DELTEMPS", "Protokoll-TXT", "deletes the temp protocol files", Ja::Deletes, "No"},
    {"examdesk/shell/Shell_Maintenance.cpp", "STANDARDSHELLWINDOW::KPLSICHIMPORT", "", "goes on to the restore of a backup", Ja::Overwrites, "No"},
    {"examdesk/shell/Shell_Maintenance.cpp", "STANDARDSHELLWINDOW::KPLSICHIMPORTNOT", "", "ends the program (Nein goes to the restore, which asks again)", Ja::Keeps, "Yes"},
    {"examdesk/shell/Shell_Maintenance.cpp", "STANDARDSHELLWINDOW::TABELLENLOESCH", "", "deletes every period's task tables", Ja::Deletes, "No"},
    {"examdesk/shell/Standard_Shell.cpp", "STANDARDSHELLWINDOW::QUERYCLOSE", "Standard-Daten-Installationspfad", "copies the tables into the installation data path", Ja::Overwrites, "No"},
    {"examdesk/shell/Standard_Shell.cpp", "STANDARDSHELLWINDOW::QUERYCLOSE", "Datensicherung je", "opens the backup", Ja::Keeps, "Yes"},
    {"examdesk/shell/Standard_Shell.cpp", "STANDARDSHELLWINDOW::QUERYCLOSE", "wirklich beenden", "ends the program (open windows ask for themselves)", Ja::Keeps, "Yes"},
    {"examdesk/shell/Window_PASSW.cpp", "PASSW_WND::PSHCANCEL", "", "drops the typed name and password", Ja::Drops, "No"},
    {"examdesk/shell/Window_ZUGANG.cpp", "ZUGANG_WND::PSHDEL", "", "deletes the user", Ja::Deletes, "No"},
    {"examdesk/shell/Window_ZUGANG.cpp", "ZUGANG_WND::rechteBestaetigt", "", "saves a user without a right ticked with the capture right", Ja::Warned, "No"},
    // examdesk: tools
    {"examdesk/tools/Auslagerung.cpp", "Auslagerung", "", "moves out and deletes the passed candidates", Ja::Deletes, "No"},
    {"examdesk/tools/Werkzeug_Laeufe.cpp", "doppelteLoeschen", "", "deletes the doubled candidates", Ja::Deletes, "No"},
    {"examdesk/tools/Werkzeug_Laeufe.cpp", "zeitraeumeLoeschen", "wird jetzt gelöscht", "deletes the period", Ja::Deletes, "No"},
    {"examdesk/tools/Werkzeug_Laeufe.cpp", "zeitraeumeLoeschen", "Methode gewählt", "goes on to deleting periods", Ja::Deletes, "No"},
    {"examdesk/tools/Window_AVNRDAT.cpp", "AVNRDAT_WND::PSHDATEN", "", "copies the points over the new record's", Ja::Overwrites, "No"},
    {"examdesk/tools/Window_AVNRDAT.cpp", "AVNRDAT_WND::PSHMERGE", "", "rewrites the lower record's numbers", Ja::Overwrites, "No"},
    {"examdesk/tools/Window_AVNRDAT.cpp", "AVNRDAT_WND::PSHOK", "", "writes the data into the record and locks the old one", Ja::Overwrites, "No"},
    {"examdesk/tools/Window_AVNRDAT.cpp", "AVNRDAT_WND::PSHPRUEFLNEU", "", "ticks the copy over the new record's data", Ja::Overwrites, "No"},
    {"examdesk/tools/Window_EDIT_PERSNR.cpp", "EDIT_PERSNR_WND::PSHOK", "", "rewrites the personal numbers", Ja::Overwrites, "No"},
    {"examdesk/tools/Window_STD_DTA.cpp", "STDDATAWINDOW::APPEND_DBF", "gelöscht", "empties the table before the append", Ja::Deletes, "No"},
    {"examdesk/tools/Window_STD_DTA.cpp", "STDDATAWINDOW::APPEND_DBF", "angehängt", "appends records of another file", Ja::Keeps, "Yes"},
    {"examdesk/tools/Window_STD_DTA.cpp", "STDDATAWINDOW::APPEND_SATZ", "", "appends an empty record", Ja::Keeps, "Yes"},
    {"examdesk/tools/Window_STD_DTA.cpp", "STDDATAWINDOW::DELETE_SATZ", "", "marks the record deleted", Ja::Deletes, "No"},
    // examdesk: xhandwerk
    {"examdesk/xhandwerk/XHW_Export.cpp", "XHW_Export::PSHOK", "Anfrage", "overwrites the export file", Ja::Overwrites, "No"},
    {"examdesk/xhandwerk/XHW_Export.cpp", "XHW_Export::PSHOK", "Text-System", "opens the export file", Ja::Keeps, "Yes"},
    {"examdesk/xhandwerk/XHW_ImportRun.cpp", "ParticipantImportRun", "", "overwrites the stored candidate (Nein skips it)", Ja::Overwrites, "No"},
};
// clang-format on

// ---- the source scan ----------------------------------------------------------------------------

struct Call {
    // Relative to EDK_SOURCE_DIR, so that it can equal Question::file.
    QString file;
    // Empty when callerAt finds no function or type above the call; such a call fits no row and
    // fails the table test.
    QString caller;
    // The trimmed arguments joined with a comma and a blank, line comments left out. String
    // literals keep their quotation marks and escapes, so a marker cannot run across the seam of
    // two adjacent literals.
    QString text; // the arguments as written
    QString def;  // the default argument, blanks and "ui::Reply::" removed
    // Counted from 1 and used only to point to the call in a failure message.
    int line = 0;
};

// The question forms and which argument names the default. A box and a configuration question
// count through whatever receiver they are called (an object, a pointer, a context's ui()); a
// Qt question box called directly counts as well, so that it cannot pass the table unlisted.
struct Form {
    // Ends with the opening bracket, which keeps .ask( from matching .askYesNo( and lets the
    // argument splitting start right behind the match.
    const char* call;
    // Counted from 0: in askYesNo(this, "A", "B", ui::Reply::No) the default is argument 3, and in
    // a box call, with the kind and the buttons before it, argument 5.
    int defaultArg;
    bool onlyYesNo; // a box: only those with Yes/No buttons are questions of this kind
};
// A new wrapper that hands on a default needs a line here, otherwise its callers are not found.
// The receiver forms come in pairs, one for the dot and one for the arrow, and a call through
// either fits just one of them.
const Form kForms[] = {
    {"askYesNo(", 3, false},
    {"askAboutUnsavedInput(", 3, false},
    {".box(", 5, true},
    {"->box(", 5, true},
    {".ask(", 2, false},
    {"->ask(", 2, false},
    {"confirmed(", 3, false},
    {"wirklich(", 3, false},
    {"MYMESSAGEBOX(", 5, false},
    {"QMessageBox::question(", 4, false},
    {"QMessageBox::warning(", 4, true},
    {"QMessageBox::information(", 4, true},
    {"QMessageBox::critical(", 4, true},
};

// The arguments of the call whose "(" ends at `open`, split at the commas of its own level;
// string literals and comments are kept out of the splitting.
QStringList argumentsAt(const QString& src, qsizetype open, qsizetype* end)
{
    QStringList args;
    QString cur;
    // Starts at 1 because the call's own bracket is already open at this point. For the text this,
    // f(a, b), "x, y") the result is three arguments: the comma inside f is met at depth 2, and
    // the one inside the literal is never looked at.
    int depth = 1;
    qsizetype i = open;
    while (i < src.size() && depth > 0) {
        const QChar c = src[i];
        // A literal is copied in one piece, so commas and brackets in a message text neither split
        // an argument nor change the depth.
        if (c == QLatin1Char('"')) {
            qsizetype k = i + 1;
            // A backslash steps over the character after it as well, so an escaped quotation mark
            // does not end the literal.
            while (k < src.size() && src[k] != QLatin1Char('"'))
                k += src[k] == QLatin1Char('\\') ? 2 : 1;
            cur += src.mid(i, k - i + 1);
            i = k + 1;
            continue;
        }
        // The text of a line comment is jumped over and not copied, so a comma or bracket in it
        // does not count and a marker cannot match it.
        if (c == QLatin1Char('/') && i + 1 < src.size() && src[i + 1] == QLatin1Char('/')) {
            i = src.indexOf(QLatin1Char('\n'), i);
            continue;
        }
        // The three kinds of bracket share one counter, which keeps a braced list or an index with
        // commas inside its argument.
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
            ++depth;
        if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'))
            --depth;
        // Reached at the call's own closing bracket, which must not become part of the last
        // argument.
        if (depth == 0)
            break;
        // Only a comma at depth 1 separates arguments of this call; a deeper one belongs to a
        // nested call or list and is copied like any other character.
        if (c == QLatin1Char(',') && depth == 1) {
            args << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
        ++i;
    }
    // The last argument has no comma after it and is added here. A call with empty brackets
    // therefore yields one empty argument, not an empty list.
    args << cur.trimmed();
    *end = i;
    return args;
}

// The function a position lies in: the last line before it that starts in the first column and
// names a function, or the struct or class it belongs to.
QString callerAt(const QString& src, qsizetype pos)
{
    // Takes the first name that stands directly before a bracket, with its qualification: void
    // Fenster::knopf() gives Fenster::knopf. The tilde lets destructors through.
    static const QRegularExpression function(QStringLiteral("([\\w:~]+)\\s*\\("));
    const QStringList lines = src.left(pos).split(QLatin1Char('\n'));
    // The last piece of the split is the beginning of the call's own line, so the search starts
    // one line above it.
    for (qsizetype i = lines.size() - 2; i >= 0; --i) {
        const QString& l = lines[i];
        // Relies on the layout of the sources: function heads begin in the first column, while
        // bodies and continued parameter lists are indented. Braces, comments and preprocessor
        // lines in the first column are passed over as well.
        if (l.isEmpty() || l[0].isSpace() || QStringLiteral("}/#{").contains(l[0]) ||
            l.startsWith(QLatin1String("namespace")))
            continue;
        // A method written inside its class is indented and was skipped above, so the search ends
        // at the type's own line and the second word is taken: struct Lauf { gives Lauf. Every
        // question in such a type therefore shares one caller name, and only markers can tell them
        // apart.
        if (l.startsWith(QLatin1String("struct ")) || l.startsWith(QLatin1String("class ")))
            return l.section(QLatin1Char(' '), 1, 1);
        // A first-column line without a name before a bracket, such as a plain constant, does not
        // end the search; it goes on upwards.
        if (const QRegularExpressionMatch m = function.match(l); m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

// The question calls of one source file.
std::vector<Call> questionCallsIn(const QString& file, const QString& src)
{
    std::vector<Call> calls;
    // Each form is a separate pass over the text, so the calls come out grouped by form and not in
    // the order of the source.
    for (const Form& form : kForms) {
        const QString call = QLatin1String(form.call);
        // Goes on one character behind the last match and not behind its arguments, so a question
        // nested in the arguments of another call is found too.
        for (qsizetype at = src.indexOf(call); at >= 0; at = src.indexOf(call, at + 1)) {
            // A form that begins with a letter must not be the tail of a longer name, so
            // confirmed( is not taken out of a name like reconfirmed(. Forms that begin with a dot
            // or an arrow need no such check.
            if (call[0].isLetter() && at > 0 &&
                (src[at - 1].isLetterOrNumber() || src[at - 1] == QLatin1Char('_')))
                continue;
            qsizetype end = 0;
            // The length of the form includes its bracket, so the splitting begins with the first
            // character of the first argument.
            const QStringList args = argumentsAt(src, at + call.size(), &end);
            const QString text = args.join(QStringLiteral(", "));
            // A definition, not a call.
            if (text.contains(QLatin1String("RunContext&")))
                continue;
            // Buttons::YesNo is also contained in Buttons::YesNoCancel, so boxes with a third
            // button count as questions. A box with only an Ok button is dropped here.
            if (form.onlyYesNo && !text.contains(QLatin1String("Buttons::YesNo")) &&
                !text.contains(QLatin1String("QMessageBox::Yes")))
                continue;
            // A call with fewer arguments gives an empty default here instead of an access beyond
            // the list, and then fails the comparison with its row.
            QString def = args.value(form.defaultArg);
            // Brings line breaks, spacing and the two prefixes to one form: keepExisting ?
            // ui::Reply::Yes : ui::Reply::No becomes keepExisting?Yes:No, the way the table writes
            // it.
            def.remove(QRegularExpression(QStringLiteral("\\s")))
                .remove(QStringLiteral("ui::Reply::"))
                .remove(QStringLiteral("QMessageBox::"));
            calls.push_back({file, callerAt(src, at), text, def,
                             int(src.left(at).count(QLatin1Char('\n'))) + 1});
        }
    }
    return calls;
}

// Gathers the calls by reading the source files when the test runs, so the folder compiled in as
// EDK_SOURCE_DIR has to exist on the machine that runs it. The order follows the directory walk
// and carries no meaning.
std::vector<Call> questionCalls()
{
    std::vector<Call> calls;
    // A new top-level source folder has to be added here, or its questions stay out of the
    // comparison with the table.
    for (const char* top : {"certdesk", "common", "examdesk"}) {
        QDirIterator it(QStringLiteral(EDK_SOURCE_DIR "/") + QLatin1String(top), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Headers are read too, because questions are also asked from inline code; the table
            // has a row for groups/ConfigContext.h.
            if (!path.endsWith(QLatin1String(".cpp")) && !path.endsWith(QLatin1String(".h")))
                continue;
            QFile f(path);
            // A file that cannot be read is passed over at this point, but its rows then turn up
            // in the table test as rows without a call.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // Cuts the source folder and its slash off the path. The content is read as UTF-8
            // because markers such as "wirklich gelöscht" contain umlauts and have to be found in
            // it.
            for (Call& c : questionCallsIn(path.mid(QStringLiteral(EDK_SOURCE_DIR "/").size()),
                                           QString::fromUtf8(f.readAll())))
                calls.push_back(std::move(c));
        }
    }
    return calls;
}

// File and caller must be equal as a whole, while the marker only has to occur somewhere in the
// arguments. More than one row can fit a call; the table test decides whether that is an error.
bool matches(const Question& q, const Call& c)
{
    return c.file == QLatin1String(q.file) && c.caller == QLatin1String(q.caller) &&
           c.text.contains(QString::fromUtf8(q.marker));
}

// ---- the tests ----------------------------------------------------------------------------------

// The scan finds a question in every form it can take, whatever the receiver, and takes the
// default the call names; a box that asks nothing is no question.
TEST(QuestionDefaults, TheScanFindsEveryFormOfAQuestion)
{
    struct Case {
        // Names the case in the failure trace and plays no part in the check.
        const char* what;
        const char* call;
        const char* def; // nullptr: no question
    } cases[] = {
        {"askYesNo", "context_.ui().askYesNo(this, \"A\", \"B\", ui::Reply::No);", "No"},
        {"box through a reference",
         "ui.box(this, ui::Kind::Question, \"A\", \"B\", ui::Buttons::YesNo, ui::Reply::Yes);",
         "Yes"},
        {"box through a pointer",
         "ui->box(this, ui::Kind::Question, \"A\", \"B\", ui::Buttons::YesNoCancel,\n"
         "        ui::Reply::Yes);",
         "Yes"},
        {"ask through the configuration", "ctx_.ask(\"A\", \"B\", ui::Reply::No);", "No"},
        {"ask through another object", "konfig.ask(\"A\", \"B\", ui::Reply::Yes);", "Yes"},
        {"ask through a pointer", "konfig->ask(\"A\", \"B\", ui::Reply::Yes);", "Yes"},
        {"Qt question box",
         "QMessageBox::question(this, \"A\", \"B\", QMessageBox::Yes | QMessageBox::No,\n"
         "                      QMessageBox::Yes);",
         "Yes"},
        {"Qt warning box with Yes/No",
         "QMessageBox::warning(this, \"A\", \"B\", QMessageBox::Yes | QMessageBox::No,\n"
         "                     QMessageBox::No);",
         "No"},
        {"box that only informs",
         "ui->box(this, ui::Kind::Information, \"A\", \"B\", ui::Buttons::Ok, ui::Reply::Ok);",
         nullptr},
    };
    // The samples go through questionCallsIn directly, so the splitting, the caller search and the
    // clean-up of the default are tested without reading any source file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives the sample the layout callerAt relies on: the function head in the first column
        // and the call indented. Going up from the call, the line with the brace is skipped and
        // the head yields Fenster::knopf.
        const QString src = QStringLiteral("void Fenster::knopf()\n{\n    ") +
                            QString::fromUtf8(c.call) + QStringLiteral("\n}\n");
        const std::vector<Call> found = questionCallsIn(QStringLiteral("x.cpp"), src);
        if (!c.def) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        // Exactly one also shows that no two forms claim the same call, which would need two rows
        // in the table.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].caller, QStringLiteral("Fenster::knopf"));
        EXPECT_EQ(found[0].def, QString::fromLatin1(c.def));
    }
}

// The rule of the table itself: Return never deletes, overwrites or drops.
TEST(QuestionDefaults, ReturnAnswersNeinWhereJaDeletesOverwritesOrDrops)
{
    // Checks the rows only against the rule. That the rows tell the truth about the source is the
    // matter of the next test, so the two together tie the rule to the programs.
    for (const Question& q : kQuestions) {
        SCOPED_TRACE(std::string(q.file) + " " + q.caller + ": " + q.ja);
        // Has no default branch: a new value of Ja stays unchecked until it gets a case here.
        switch (q.effect) {
        case Ja::Deletes:
        case Ja::Overwrites:
        case Ja::Drops:
        case Ja::Runs:
        case Ja::Warned:
        case Ja::Proposes:
            // EXPECT_STREQ compares the characters; an ordinary comparison of the two const char
            // pointers would compare addresses.
            EXPECT_STREQ(q.def, "No");
            break;
        case Ja::Keeps:
            EXPECT_STREQ(q.def, "Yes");
            break;
        case Ja::Named:
            // The wrapper hands on its parameter, so there is no fixed reply to judge. Its callers
            // are judged by their own rows, since confirmed(, wirklich( and the ask forms are
            // searched for as well.
            EXPECT_STREQ(q.def, "defaultReply");
            break;
        case Ja::Depends:
            // Asks only that one branch is "No". Whether the condition picks it in the right case
            // cannot be told from the text, so that has to be read by hand when such a row
            // changes.
            EXPECT_TRUE(QString::fromLatin1(q.def).contains(QLatin1String("No")));
            break;
        }
    }
}

// Every question call of the source has its row, with the default the call names; every row
// has its call.
TEST(QuestionDefaults, EveryQuestionOfBothProgramsIsInTheTable)
{
    const std::vector<Call> calls = questionCalls();
    // A floor against a scan that found next to nothing, for instance because the source folder is
    // missing. It stops here with one clear failure instead of one for every row.
    ASSERT_GT(calls.size(), 100u);
    // Counts the calls per row. The address of a row can serve as the key because kQuestions is a
    // fixed array whose elements do not move.
    std::map<const Question*, int> found;
    for (const Call& c : calls) {
        SCOPED_TRACE(
            (c.file + QLatin1Char(':') + QString::number(c.line) + QLatin1Char(' ') + c.caller)
                .toStdString());
        // Collects every fitting row instead of stopping at the first, so that markers which do
        // not tell two questions apart are noticed.
        std::vector<const Question*> rows;
        for (const Question& q : kQuestions)
            if (matches(q, c))
                rows.push_back(&q);
        // Has to be an ASSERT, since rows.front() below needs a row. The test therefore ends at
        // the first call that does not fit; after adding its row, run it again to see the next.
        ASSERT_EQ(rows.size(), 1u) << "a question call without its row (or with several): "
                                   << c.text.left(160).toStdString();
        // The entry is created with 0 on first use, so the first call of a row makes it 1.
        ++found[rows.front()];
        // A default changed in the source without its row fails here, and the message shows what
        // "Ja" does, so the new default can be judged against it.
        EXPECT_EQ(c.def.toStdString(), rows.front()->def) << rows.front()->ja;
    }
    // Runs the other way, from the table to the source. A row never hit reads as 0, for example
    // after its function was renamed or its question removed. A count of 2 means that one row
    // covers two calls, which then need a row and a marker each.
    for (const Question& q : kQuestions)
        EXPECT_EQ(found[&q], 1) << "a row without its call: " << q.file << " " << q.caller << " "
                                << q.marker;
}

} // namespace
