// The code page of a DBF file's texts for the DBF import, by the mark in its header (byte 29).
//
// The table engine reads the marks of the code pages the program writes (437, 850, 1252) and
// takes an unmarked file, or one with another mark, as its own default. A file marked with
// another code page (Windows Cyrillic, Central European, ...) is read here by that code page:
// the engine's text gives back the file's bytes (every byte of the engine's code pages survives
// the round trip), and those are decoded by the file's code page. A file without a mark is read
// as the engine reads it.
//
// A file without a mark names no code page: its texts are weighed, over the whole file, between
// ANSI and OEM (common/foundation/Zeichensatzwahl.h) while the file is read for its list, and a
// text that cannot stand as the engine read it is held back with both readings named
// (dbfTextBefund): both roads of the DBF import take the decision their list made.
#pragma once

#include "common/foundation/Zeichensatzwahl.h"
#include "platform/system/codepage.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace edk::imports
{

struct DbfZeichensatz {
    uint8_t kennung = 0;     // the header's mark (byte 29), 0 when none
    int codepage = 0;        // the Windows/DOS number of the file's code page, 0 when unmarked
    bool umkodieren = false; // the engine's reading must be decoded anew by `codepage`
    bool bekannt = true;     // false: a mark that names no code page known here
    // An unmarked file's texts weighed between ANSI and OEM (dbfTextWiegen); `gewogen` once the
    // whole file was.
    bool gewogen = false;
    Zeichensatzwahl wahl;
};

// The code page of the DBF file `datei` as its header names it (`engine`: the code page the
// table engine opened the file with).
DbfZeichensatz dbfZeichensatz(const QString& datei, sys::CodePage engine);

// The text of a field as the file holds it, from what the engine read (`gelesen`, decoded by
// `engine`): unchanged unless the file's code page differs; a byte that code page does not
// define comes out as U+FFFD.
QString dbfText(const QString& gelesen, sys::CodePage engine, const DbfZeichensatz& z);

// Adds a text of an unmarked file (`gelesen`, as the engine read it by `engine`) to its weighing;
// a marked file's texts weigh nothing.
void dbfTextWiegen(DbfZeichensatz& z, const QString& gelesen, sys::CodePage engine);
// Why a text of a weighed file cannot be stored as the engine read it (Zeichensatzwahl::befund);
// empty when it can, and for a file that was not weighed.
QString dbfTextBefund(const DbfZeichensatz& z, const QString& gelesen, sys::CodePage engine);

} // namespace edk::imports
