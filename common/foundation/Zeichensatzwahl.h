// The one decision between the two single-byte code pages another program's file or table may be
// written in (Windows ANSI, CP1252, and DOS OEM, CP850), made from its whole content and used by
// every reader of such text: the CSV and ODAV imports (Csv_Leser), the DBF imports, the table
// browser's append and the points and chamber-software imports (Dbf_Zeichensatz).
//
// A byte beyond ASCII fits a code page when it reads there as a character a name or an address
// holds, in its place: no control, no line of a box drawing, no sign that stands where another
// code page has a letter (keinNamenszeichen), no "ß" after anything but a vowel, no capital
// between a capital and a small letter ("RÚka"). A byte that fits both code pages (E1 "á"/"ß",
// E9 "é"/"Ú") is no evidence for either; a byte that fits one only is evidence for it.
//
// The file's verdict (Urteil):
// - it fits the page it is read in when no byte fits the other page only and none fits neither;
// - it mixes the two when bytes fit each page only (then no row beyond ASCII is stored, each is
//   named in both readings);
// - else it is written in another code page (no row beyond ASCII is stored).
// In a file that fits its page, a row whose bytes are no evidence for that page and whose other
// reading holds more German letters ("Strauá" against "Strauß") fits both equally and is held
// back with both readings named: nothing is stored in a code page its letters contradict.
#pragma once

#include "platform/system/codepage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace edk
{

// "ANSI (CP1252)", "OEM (CP850)", "OEM (CP437)": a code page as findings name it.
QString zeichensatzName(sys::CodePage cp);

// The bytes a text read in `cp` came from (a character the page lacks becomes '?', which the
// reader never produced).
QByteArray zeichensatzBytes(const QString& text, sys::CodePage cp);

// True when the DBF file `datei` names no code page in its header (byte 29 is 0, as DOS tools
// leave it) and `engine`, the page the engine reads it in, is ANSI or OEM 850: its texts are
// weighed (Zeichensatzwahl) before any of them is stored.
bool dbfOhneZeichensatz(const QString& datei, sys::CodePage engine);

// How the bytes of a text fit the two code pages.
struct Zeichensatzbeleg {
    qsizetype nurEigene = 0;        // bytes that fit the page read in only
    qsizetype nurAndere = 0;        // bytes that fit the other page only
    qsizetype weder = 0;            // bytes that fit neither
    qsizetype erstesUnpassend = -1; // the offset of the first byte that does not fit the own page
    void dazu(const Zeichensatzbeleg& b);
};

class Zeichensatzwahl
{
  public:
    enum class Urteil { Eigene, Gemischt, Andere };

    // `eigene`: the page the text is read in; the other of ANSI and OEM is its rival.
    Zeichensatzwahl() : Zeichensatzwahl(sys::CodePage::Ansi1252) {}
    explicit Zeichensatzwahl(sys::CodePage eigene);

    // The evidence of one text (a whole file, a row, a field): added to the whole's.
    Zeichensatzbeleg text(QByteArrayView bytes);
    // The evidence of a text without adding it.
    Zeichensatzbeleg beleg(QByteArrayView bytes) const;

    // The same for a text as a reader decoded it in the own page (a table's field as the engine
    // read it).
    void gelesen(const QString& text) { this->text(zeichensatzBytes(text, eigene_)); }
    QString befundGelesen(const QString& text) const
    {
        return befund(zeichensatzBytes(text, eigene_));
    }

    Urteil urteil() const;
    sys::CodePage eigene() const { return eigene_; }
    sys::CodePage andere() const { return andere_; }

    // Why a text of the whole (its bytes) cannot be stored as read in the own page, by the
    // whole's verdict (see above), both readings named; empty when it can.
    QString befund(QByteArrayView bytes) const;

  private:
    bool passt(QByteArrayView bytes, qsizetype i, sys::CodePage cp) const;
    QString lesung(QByteArrayView bytes, sys::CodePage cp) const;

    sys::CodePage eigene_, andere_;
    Zeichensatzbeleg ganz_;
    QString erstesFremd_; // the first character of the whole that does not fit the own page
};

} // namespace edk
