// The xHandwerk participant import: the check of a participant file, the outside XSLT step for a
// file in the announcement form, the write step that stores one participant into a candidate
// record, and the run that takes every participant of the file into the candidate table.
//
// The file is read bounded (kMaxXmlBytes) and parsed as XML; a file that is not well-formed is
// refused before anything is stored. Values stored into fields pass the check of every import
// (common/tables/Importwerte.h). The run finds known candidates by the exact training-contract
// number, asks before it overwrites a stored record (naming whether it carries the file's period
// and part), holds back a participant without surname or first name, with a birth date that cannot
// be read, with a reference the reader could not resolve or with a value the check refuses, appends
// new records with their chain keys, and leaves a stored value in place where the file carries
// none; automatic exam numbers skip the numbers taken in their period. Everything it does goes into
// the import log.
//
// The XML reading lives in XHW_Teilnahmedatei.cpp, the XSLT step in XHW_Import.cpp, the write step
// in XHW_Schreibschritt.cpp, the run in XHW_ImportRun.cpp; the write step and the run are each a
// class with one method per step behind the functions declared here.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Tabellenzugang.h"
#include "common/tables/Pruefnummern.h"
#include "examdesk/xhandwerk/XML_Scanner.h"
#include "platform/system/codepage.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace tables
{
class Db;
}

namespace edk::xhw
{

// --- File check -----------------------------------------------------------------------------

// `MehrereTeilnahmen`: more than one examination element "Teilnahme", which one import cannot
// take whole.
enum class Dateiform { Teilnahme, Meldung, Keine, MehrereTeilnahmen };

// A file without a declaration at its start is UTF-8 by the XML rules (`utf8`); a declaration
// from "<?xml" to "?>" upper-cased names VERSION=, and `utf8` tells whether it names UTF-8 or no
// encoding (then the file is UTF-8 by the XML rules).
bool xmlKopfOk(const QString& text, bool& utf8);
// Whether a participant file's text is well-formed XML, read by an XML parser that loads no DTD
// and no external entity: one root element and nothing but comments, processing instructions
// and white space beside it, the XML declaration only at the very start, every element closed
// in order, every "&" the start of a reference, no "]]>" in text, no "<" in an attribute value,
// no attribute twice in one element and every namespace prefix bound. A reference that names no
// character is well-formed: its participant is held back by the run. A file with a document type
// declaration is refused as well (`dokumenttyp`): its entities could name other files, so it
// is neither read nor handed to a converter.
struct XmlBefund {
    bool wohlgeformt = true;
    bool dokumenttyp = false; // refused for its document type declaration
    int zeile = 0;            // the line the parser stopped at, counted from 1
    QString grund;            // why, in the user's words
    // "die XML-Datei ist nicht wohlgeformt (Zeile 7: ...), ABBRUCH !" for the window's box.
    QString kastenText() const;
};
XmlBefund xmlPruefen(const QString& text);

// Participant form (one element "Teilnahme" anywhere, or more), announcement form (the root
// element "gp:Teilnahmemeldung"), or neither; a text that is not well-formed is neither.
Dateiform dateiform(const QString& text);
// A participant file's characters, decoded once, as every later reader gets them: by its
// byte-order mark (UTF-8, UTF-16 LE or BE), else by the encoding its declaration names (UTF-8, or
// ISO-8859-1, Windows-1252 and US-ASCII read as the ANSI code page), else, by the XML rules, as
// UTF-8 (a declaration without an encoding, or none). `fehler` (then `text` is empty) names why a
// file is refused: an encoding this program does not decode itself (UTF-7, ISO-2022-JP, an unknown
// name), a file in UTF-32 or EBCDIC (told by its first bytes and named), UTF-16 without its mark,
// a UTF-16 declaration over bytes that are no UTF-16 (named as UTF-8 when they are), a
// declaration after white space (XML allows nothing before it), a declaration that names its
// encoding in a form XML does not allow (encoding=""), bytes that
// are not the UTF-8 the file names or is read in, or a single-byte name over bytes that hold
// UTF-8 characters (the finding shows a word in both readings: "MÃ¼ller" and "Müller"). A mark
// decides whatever the declaration names.
struct Dateitext {
    QString text;
    QString fehler; // "die XML-Datei ..., ABBRUCH !" for the window's box
};
Dateitext dateiLesen(QByteArrayView bytes);
// dateiLesen's text: empty for a refused file.
QString dateiText(const QByteArray& bytes);
// What a converter is handed: exactly the characters the check read, in UTF-8, the declaration
// naming UTF-8, so that no second reader decodes the file another way.
QByteArray konverterEingabe(const QString& text);
// The largest participant file the window reads (a real one is far smaller); a larger one is
// refused before it is read.
constexpr qint64 kMaxXmlBytes = qint64(16) << 20;

// The trade named by a reference: "Energie- und Gebäudetechnik", "Automatisierungstechnik",
// "Informations- und Telekommunikationstechnik", or empty.
QString berufAusReferenz(const QString& referenz);

// Period ("2024SO") and part ("1", "2") named by the attribute values jahr, zeitraum and
// zeitpunkt (`jahrDa`: the attribute jahr is there); `prefix` (may be null) gets "T" or "G"
// with a known part. Unknown: left empty.
void periodeAus(bool jahrDa, const QString& jahr, const QString& zeitraumText,
                const QString& zeitpunkt, QString& zeitraum, QString& teil, QString* prefix);

// One earlier examination piece of a participant: the element "Uebernahme".
struct Uebernahme {
    QString referenz; // its attribute referenz
    QString punkte;   // its text
};

// The values of one participant element, read once from the parsed file: what the write step
// stores, and what the run checks before anything of the participant is stored. A value is the
// text of its element: character data with its references decoded, a CDATA section as written,
// comments left out, white space at both ends removed. Children are found by namespace (that of
// the examination element) and local name, in any order.
struct Teilnehmer {
    QString avnr;              // "Ausbildungsnummer"
    QString ausbildungsnummer; // the same, for the closing log line
    QStringList avnrAlt;       // every "AusbildungsnummerAlt"
    QString nachname, vorname, geschlecht, geburt, strasse, plz, ort;
    QString betriebsnummer, betriebsname, befreiungWiso;
    bool firmenadresse = false;   // the element holds "Betriebsadresse"
    QString fStrasse, fPlz, fOrt; // the firm's street with its house number, postcode, town
    QString wiederholung, nummer;
    std::vector<Uebernahme> uebernahmen;    // earlier examination pieces
    bool ablegung = false;                  // the element holds "Ablegung"
    QString ablegungZeitraum, ablegungTeil; // what the examination taken names, or empty
    QStringList offeneVerweise; // references of stored values the reader could not resolve
    // What the reader could not take whole, each a finding that holds the participant back: an
    // element it reads given in another namespace or twice, a participant inside another.
    QStringList befunde;
    QString name() const { return nachname + QStringLiteral(", ") + vorname; }
    // The texts the record takes from the file, by field (`avnrText`: the run's AVNR; the exam
    // number under the field of part `teil`); a value the file leaves empty, which keeps the
    // stored one, is left out.
    std::vector<std::pair<QString, QString>> texte(const QString& avnrText,
                                                   const QString& teil) const;
};

// What the examination's element "Teilnahme" says and the participants inside it.
struct Durchfuehrung {
    QString zeitraum;      // "2024SO"; empty without jahr
    QString teil;          // "1", "2", or empty when the tag names no known part
    QString prefix;        // "T" or "G" with the part, else empty (the window keeps its own)
    QString berufGefunden; // trade of the reference, empty when unknown
    std::vector<Teilnehmer> pruefling; // the "Pruefling" elements in file order
    bool abgebrochen = false;          // `weiter` stopped the reading of the participants
    XmlBefund befund;                  // not well-formed: no participant is read
};
// The participants of the first element "Teilnahme" of the file. `weiter` (may be empty)
// follows the reading of the participants (position and length in bytes of the file's UTF-8
// text) and can stop it.
Durchfuehrung DURCHFUEHRUNG(const QString& text, const Weiter& weiter = {});

// Numbering rules of the window: the start lowered when start + count passes 99999 (`beimPruefen`:
// by the count, else to 99999 - count), and the digits of the highest automatic number,
// start + count - 1 (at least 1).
int nummerStart(int start, int anzahl, bool beimPruefen);
int nummerStellen(int start, int anzahl);

// --- Outside XSLT step ----------------------------------------------------------------------

// "Import.xml": the converted file in the exchange folder, removed again after the run.
QString importXmlDatei();

// XMLKONVERT: runs the command line `kommando` (%1 the input file, %2 "Import.xml" in the
// exchange folder `ordner`, each one argument with its absolute path) without a shell, in a
// private working folder that holds copies of the program folder's "karno.xsl" (and jar files
// when the command names jar files); a program named with a path is taken from the program
// folder too, and xsltproc gets "--nowrite" (its "-o %2" result is taken from its standard
// output). Nothing beside the input file is used: the file is read and checked first (xmlPruefen),
// and the converter gets the checked bytes as a copy in its working folder, so that a file with
// a document type declaration, whose entities could name other files, never reaches it (the
// box "Fehler" names why). Refuses with the box "Problem" when the program is not found or a
// needed file is missing from the program folder. A stale "Import.xml" is removed first. True when
// the program ended with code 0 within `zeitlimitMs` and left a non-empty "Import.xml". `pump`
// serves the windows while it waits; `abbrechen` ends the program. A failure without a box of its
// own puts its cause into `grund` (when given) for the caller's box: a folder that takes no
// "Import.xml", a file that cannot be read or copied, or the converter's end with its exit code
// and the line of its error output that names the fault.
bool XMLKONVERT(RunContext& context, QWidget* owner, const QString& kommando, const QString& ordner,
                const QString& eingabe, int zeitlimitMs = 10000,
                const std::function<void()>& pump = {}, const std::function<bool()>& abbrechen = {},
                QString* grund = nullptr);

// --- Write step -----------------------------------------------------------------------------

struct Nummerierung {
    bool automatisch = true; // CHK1: generate missing exam numbers
    int start = 1;           // SLE1
    int stellen = 2;         // SLE2
    QString prefix;          // SLE5
    bool andererTeil = true; // CHK2: fill the empty number of the other part too
};

// The characters of the longest automatic number of `anzahl` participants: the prefix and the
// digits, at least as many as the highest number has.
int nummerLaenge(const Nummerierung& n, int anzahl);

struct ImportKontext {
    QString zeitraum; // the file's period (window)
    QString teil;     // the file's part (window)
    Nummerierung nummer;
    GradingSettings settings;                       // WichtungT1, Beruf, ...
    sys::CodePage codepage = sys::CodePage::Oem850; // of the candidate table
    // The exam numbers taken per period; null: numbers are not checked.
    std::shared_ptr<tables::Pruefnummern> nummern;
};

// One repeater handed to the repeat-examination dialog after the run's loop.
struct Wiederholer {
    int recno = 0;
    int teil = 0;
    QString wiederholung;
    QString avnr;
    QString name;
};

// Stores participant `t` (position `pos` in the file, `neu` for a record appended for it)
// into the current, locked record of `db`. Appends its log lines to `log` and a repeater to
// `wiederholer`. `abbruch` is set when the group definition of a WiSo exemption is missing.
// Returns why the record did not get a value it was meant to get (a value the field cannot
// take, an exam number taken in its period, a write that failed); empty when it got all.
QStringList SCHREIBSCHRITT(RunContext& context, QWidget* owner, tables::Db& db,
                           Tabellenzugang& grading, const ImportKontext& k, const Teilnehmer& t,
                           int pos, bool neu, const QString& avnr, QString& log,
                           std::vector<Wiederholer>& wiederholer, bool& abbruch);

// The sentence of question and log for a record that keeps its stored period `gespeichert` of
// part `teil` while the file names `datei`.
QString zeitraumBleibt(const QString& teil, const QString& gespeichert, const QString& datei);

// --- The run --------------------------------------------------------------------------------

// The window around the run.
class ImportFenster
{
  public:
    virtual ~ImportFenster() = default;
    virtual void SETCONTROLS(bool frei) = 0;
    virtual void setLaeuft(bool aktiv) = 0; // LTURN_
    virtual void zaehler(int uebergangen, int neu, int ueberschrieben) = 0;
    virtual void speicher() = 0;   // refresh the memory figure
    virtual void ereignisse() = 0; // let pending window events run
    virtual void okFreigeben() = 0;
    // The participants of the file again (DURCHFUEHRUNG of the window, which updates its fields).
    virtual std::vector<Teilnehmer> durchfuehrung() = 0;
    // The numbering controls as they stand now.
    virtual Nummerierung nummerierung() = 0;
    // Runs the repeat-examination dialog for one repeater: -1 set-up failed, 1 stored, 0 left.
    virtual int wiederholerDialog(const Wiederholer& w) = 0;
    virtual void nachLauf() = 0; // the owner shows the changed data; the indexes are rebuilt
    virtual void protokollZeigen(const QString& datei) = 0; // enables "Protokoll" and opens it
    // The cancel request of the window's run: the run stops before its next participant once it
    // is raised (also by a cancelled question or a failed write) and takes it back at its end.
    virtual CancelToken& abbruch() = 0;
};

struct ImportAuftrag {
    QString exportPfad;  // exchange folder, ends with '/'
    QString datei;       // MLE1
    QString konvertiert; // TXT107 ("Import.xml" or empty)
    QString zeitraum;    // TXT105
    QString teil;        // TXT108
    QString anzahl;      // TXT101
};

class XHW_Import
{
  public:
    XHW_Import(RunContext& context, QWidget* owner, Tabellenzugang& grading,
               const GradingSettings& settings, ImportFenster& fenster);
    // PSHOK: the whole run. CPDATEI names its log afterwards.
    void PSHOK(const ImportAuftrag& a);
    QString CPDATEI;
    int uebergangen = 0, neu = 0, ueberschrieben = 0;
    int nichtGeschrieben = 0; // participants whose writes did not reach the table (named)

  private:
    RunContext& context_;
    QWidget* owner_;
    Tabellenzugang& grading_;
    GradingSettings s_;
    ImportFenster& fenster_;
};

// The memory figure of the import window: free physical memory in MB, width 7, 3 decimals.
QString speicherText();

} // namespace edk::xhw
