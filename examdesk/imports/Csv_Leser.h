// Reading of ";"-separated files record by record, for the CSV import. The bytes (at most the
// size cap, whatever the source) are read first and their encoding decided once for the whole
// file: UTF-8 or UTF-16 (LE, BE) after its byte-order mark, and UTF-8 when most of the file's
// characters beyond ASCII are valid UTF-8 sequences (a spreadsheet's "CSV UTF-8" without the
// mark, also with a few stray bytes of another code page in it); otherwise ANSI (CP1252) or, with
// the OEM box, OEM (CP850). A UTF-16 file without its mark is not read at all (utf16OhneMarke). A
// file is never read in the other code, so nothing is stored garbled. The text is then decoded a
// block at a time and cut into records at line ends outside quoted fields.
//
// A byte that is no character of the file's encoding comes out as a character the import's
// pre-check refuses (common/tables/Importwerte.h): U+FFFD for a broken UTF-8 sequence, the C1
// control of the same number for a byte CP1252 leaves undefined.
#pragma once

#include "common/foundation/Importzeile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace edk::imports
{

// Cuts a text into records at its line ends, one character at a time: CR LF, LF and a lone CR
// each end a record (CR LF is one line end). A line end inside a quoted field (one that starts
// with '"') stays in its record; with `anfuehrung` false the file knows no quoting and every line
// end ends its record.
class SatzTeiler
{
  public:
    explicit SatzTeiler(bool anfuehrung = true) : anfuehrung_(anfuehrung) {}
    // Takes the next character: true when it ended the record in `satz` (the line end is not
    // part of the record), else the character was added to `satz` or skipped.
    bool zeichen(QChar c, QString& satz);

  private:
    bool anfuehrung_;
    bool quote_ = false, feldAnfang_ = true, geschlossen_ = false, lfFolgt_ = false;
};

// The records of a whole text (the last one also without a line end), cut as SatzTeiler does; an
// empty line is an empty record (without quoting, record n is line n of the text).
QStringList csvSaetze(const QString& text, bool anfuehrung = true);

// True when `bytes` are valid UTF-8 (no overlong form, no surrogate, nothing beyond U+10FFFF,
// no sequence cut off at the end).
bool gueltigesUtf8(QByteArrayView bytes);

// True when `bytes` hold more valid UTF-8 sequences beyond ASCII than bytes that begin none
// (stray bytes of a single-byte code page).
bool meistUtf8(QByteArrayView bytes);

// The encoding a file's bytes are read in, decided once for the whole file as described above:
// the mark's, else UTF-8 (`utf8`) when meistUtf8, else the single-byte code page.
struct CsvKodierung {
    Textmarke marke = Textmarke::Keine;
    bool utf8 = false; // UTF-8 (with or without its mark) or UTF-16, read as Unicode
};
CsvKodierung csvKodierung(QByteArrayView bytes);

// The text of a whole file's bytes in that encoding (`oem`: CP850 over CP1252), its mark left
// out; a null text for a UTF-16 file without its mark. For files read whole, not by records.
QString csvDateiText(QByteArrayView bytes, bool oem);

class CsvLeser
{
  public:
    // Reads from `in` (open for reading) at most `maxBytes` bytes; `oem` picks CP850 over
    // CP1252 for files that are not UTF-8.
    CsvLeser(QIODevice& in, bool oem, qint64 maxBytes);
    // The file was read as UTF-8.
    bool utf8() const { return utf8_; }
    // The next record into `satz`; false at the end of the file or when reading stops. A record
    // longer than `grenze` characters is not read on: zuLang() then tells, and `satz` holds its
    // first grenze + 1 characters.
    bool naechster(QString& satz, qsizetype grenze);
    bool zuLang() const { return zuLang_; }
    // More than `maxBytes` bytes came from the file (one that grew, or no plain file).
    bool zuGross() const { return zuGross_; }
    // The file is UTF-16 without its byte-order mark: it gives no record.
    bool utf16OhneMarke() const { return utf16OhneMarke_; }

  private:
    bool nachfuellen();

    const bool oem_;
    QByteArray roh_;             // the file's bytes, at most the size cap
    qsizetype rohPos_ = 0;       // the next byte to decode
    bool abgeschnitten_ = false; // more bytes came than the cap allows
    bool utf8_ = false, zuLang_ = false, zuGross_ = false, utf16OhneMarke_ = false;
    QString puffer_;
    qsizetype pos_ = 0;
    SatzTeiler teiler_;
};

// A CSV line cut at ";" outside quotes; quoted fields unquoted ("" gives "). The line loses its
// trailing blanks first; an empty line gives one empty part.
QStringList csvTeile(const QString& zeile);

} // namespace edk::imports
