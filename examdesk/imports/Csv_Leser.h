// Reading of ";"-separated files record by record, for the CSV import. The bytes (at most the
// size cap, whatever the source) are read first and their encoding decided once for the whole
// file: UTF-8 or UTF-16 (LE, BE) after its byte-order mark, and UTF-8 when every byte beyond
// ASCII belongs to a valid UTF-8 character (a spreadsheet's "CSV UTF-8" without the mark);
// otherwise ANSI (CP1252) or, with the OEM box, OEM (CP850), also when a few byte pairs happen to
// form UTF-8 characters ("ß" before a no-break space). A UTF-16 file without its mark is not read
// at all (utf16OhneMarke). A file is never read in the other code, so nothing is stored garbled.
// The text is then decoded a block at a time and cut into records at line ends outside quoted
// fields.
//
// A byte that is no character of the file's encoding comes out as a character the import's
// pre-check refuses (common/tables/Importwerte.h): U+FFFD for a broken UTF-8 sequence, the C1
// control of the same number for a byte CP1252 leaves undefined. The imports hold such a record
// back before that with the encoding named (KodierungsPruefung), and so a record of a file read
// in a single-byte code page whose characters no name holds (see there).
#pragma once

#include "common/foundation/Importzeile.h"
#include "common/foundation/Zeichensatzwahl.h"
#include "platform/system/codepage.h"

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

// True when `bytes` hold a valid UTF-8 sequence beyond ASCII, whatever else they hold.
bool utf8Zeichen(QByteArrayView bytes);

// The encoding a file's bytes are read in, decided once for the whole file: the mark's, else
// UTF-8 (`utf8`) when every byte beyond ASCII belongs to a valid UTF-8 sequence and not all of
// them are pairs by chance (utf8Bild's `zufall`), else the single-byte code page (`gemischt`
// when the file holds UTF-8 characters as well).
struct CsvKodierung {
    Textmarke marke = Textmarke::Keine;
    bool utf8 = false;     // UTF-8 (with or without its mark) or UTF-16, read as Unicode
    bool gemischt = false; // UTF-8 characters beside bytes that are no UTF-8 (utf8Bild)
};
CsvKodierung csvKodierung(QByteArrayView bytes);
// The encoding's name as a finding gives it: "UTF-8", "UTF-16", "ANSI (CP1252)", "OEM (CP850)"
// (`oem`: the single-byte file is read as OEM).
QString kodierungsName(const CsvKodierung& k, bool oem);

// The check of a file's records against the encoding it was read in, made before their values
// are checked. The encoding is one for the whole file, and so is the verdict: a record is held
// back with the encoding named when
// - the file mixes UTF-8 characters with bytes that are no UTF-8 (csvKodierung): every record
//   beyond ASCII, named in both readings where the file is read in its single-byte code page;
// - the file is read as UTF-8 after its mark and the record holds a byte that is no UTF-8;
// - the file is a UTF-16 file and the record holds half of a surrogate pair (read as U+FFFD);
// - the file is read in a single-byte code page and the one decision between ANSI and OEM over
//   the whole file (common/foundation/Zeichensatzwahl.h) does not let the record stand as read.
class KodierungsPruefung
{
  public:
    // `bytes`: the whole file, `k` its encoding as csvKodierung found it (the bytes are not
    // weighed for it again); `oem`: a single-byte file is read as OEM (CP850), not ANSI.
    KodierungsPruefung(QByteArrayView bytes, const CsvKodierung& k, bool oem);
    // The finding of a record; empty when it holds nothing of the above.
    QString befund(const QString& satz) const;

  private:
    bool utf8_ = false, utf16_ = false, gemischt_ = false;
    QString name_;
    Zeichensatzwahl wahl_; // the single-byte reading's decision over the whole file
};

// The text of a whole file's bytes in its encoding `k` (csvKodierung; `oem`: CP850 over
// CP1252), its mark left out; a null text for a UTF-16 file without its mark. For files read
// whole, not by records.
QString csvDateiText(QByteArrayView bytes, const CsvKodierung& k, bool oem);

class CsvLeser
{
  public:
    // Reads from `in` (open for reading) at most `maxBytes` bytes; `oem` picks CP850 over
    // CP1252 for files that are not UTF-8.
    CsvLeser(QIODevice& in, bool oem, qint64 maxBytes);
    // The file was read as UTF-8.
    bool utf8() const { return utf8_; }
    // The finding of a record read in this file's encoding (KodierungsPruefung).
    QString kodierungsBefund(const QString& satz) const { return kodierung_.befund(satz); }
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
    QByteArray roh_; // the file's bytes, at most the size cap
    KodierungsPruefung kodierung_{QByteArrayView(), CsvKodierung(), false};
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
