// Process-wide values that the start-up sets and many modules read.
//
// They are plain globals on purpose: the programs are single-threaded (everything runs on the
// thread of the windows), the values are set once at start-up or flipped by a few well-known
// places, and every reader wants them without plumbing. The settings read from the settings
// store live apart, in edk::settings() (Funktionen_REG.h).
//
// Paths end with the platform's separator '/'.
#pragma once

#include <QBrush>
#include <QString>

namespace edk
{

// --- Fixed values (start-up, before anything else) ---------------------------------------
// Title of the main program; part of its caption and of the single-instance check.
extern QString PROGRAMMTITEL; // "Zivavevedezariz OZ21 Udev 1+2"
// Version date of the program as yy/mm/dd; compared with the setting `Setup`.
extern QString VERSIONSDATUM; // "23/11/20"
// Product word of the settings key ("Software\KARNO\" + word + "\INIFolder").
extern QString PRODUKTWORT; // "Torvex"

// Built-in default of the key string of the symmetric string cipher (14 characters). The key in
// force is the setting `Schluesseltext` when set (see SCHLUESSELTEXT()), so that an installation
// can replace the built-in key without a new program.
extern const QString kStandardSchluessel;
// The cipher key string in force: the setting `Schluesseltext` (user hive) or the built-in one.
QString SCHLUESSELTEXT();

// --- Folders ------------------------------------------------------------------------------
extern QString PROGRAMMPFAD;   // folder of the executable, with trailing '/'
extern QString STARTDATENPFAD; // the data path as it was at start
extern QString STRUKTURPFAD;   // data path + "Struktur/" (CSV column-mapping files)
extern QString TEMPPFAD;       // writable temporary folder with trailing '/', or empty

// --- User and run state --------------------------------------------------------------------
extern QString RECHTESTRING;     // rights of the current user; "J " = administrator (default)
extern QString BENUTZERNAME;     // name of the logged-in user; empty without login
extern bool RESSOURCEN_HINWEIS;  // the low-resources warning may be shown
extern bool WARNGRDAT_AKTIV;     // warnings about a period's group file are on (setting WarnGrDat)
extern bool ENDE_OHNE_ABFRAGE;   // the main window closes without its closing questions
extern bool DATEN_GEAENDERT;     // data were saved since the last backup in this run
extern bool EINGABE_GEAENDERT;   // a capture window holds unsaved input
extern bool ABBRUCH_ANGEFORDERT; // a long run was asked to stop
// Indentation of the xHandwerk XML export: false until that export first runs, then true for
// the rest of the run (CSP returns blanks only while it is true).
extern bool XML_EINRUECKUNG;

// Remembered between windows: the state of check box CHK6 shared by the routing-sheet print
// window and the batch capture window (true at start), and the text the candidate search window
// keeps from its field SLE12 (empty at start).
extern bool CHK6_MERKER;
extern QString SLE12_SUCHTEXT;

// Run-wide default table driver: "DBFCDX" (CDX index, FPT memo) or "DBFNTX" (NTX index, DBT
// memo); the start-up decides it from the data path.
extern QString STANDARDTREIBER;

// --- Brushes (backgrounds of fields) -----------------------------------------------------------
extern QBrush PINSEL_EINGABE;  // editable fields
extern QBrush PINSEL_NURLESEN; // read-only fields of the capture pages
extern QBrush PINSEL_WEISS;    // white: fields made read-only by CLEARCONTROL
extern QBrush PINSEL_FARBE2;
extern QBrush PINSEL_FARBE3;
extern QBrush PINSEL_FARBE4;
extern QBrush PINSEL_ORANGE;

// Sets the fixed values and the flags as at the very start of a run: title, version date,
// product word, PROGRAMMPFAD from the running executable, ENDE_OHNE_ABFRAGE,
// RESSOURCEN_HINWEIS and WARNGRDAT_AKTIV true, RECHTESTRING "J ", BENUTZERNAME empty.
void setStartValues();

// Task tables: the text of the points field left last; the "+" key of a points field types it.
inline QString LETZTER_WERT;
// --- certdesk (print program) ---------------------------------------------------------------
// The text of the notice "Hinweis nach der Installation" after the administrator's values were
// taken over into the user's key; empty: the list of the taken values (examdesk's notice).
extern QString INSTALLATIONSHINWEIS;

// GP1 capture (shared with GP2 capture): recompute a capture page after every changed field, and
// the weight of the part-2 area Kundenauftrag in force (0 until a part-2 definition was read).
extern bool IMMER_RECHNEN;
extern double WICHTUNG_KUNDENAUFTRAG;
// GP2 capture and the repeat-record window: the Fachgespräch weight in percent of the part-2
// area Kundenauftrag in force (0 until a definition was read). Set by the set-up of the area-1
// page and by the repeat-record window for an xHandwerk participant; read by the part-2 capture.
extern double WICHTUNG_FACHGESPRAECH;

} // namespace edk
