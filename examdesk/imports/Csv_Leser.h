// Reading of ";"-separated files record by record, for the CSV import: the bytes are decoded a
// block at a time (UTF-8 after a byte-order mark, else ANSI or OEM) and cut into records at line
// ends outside quoted fields, so only one block and the record in work are ever held, however
// large or broken the file is.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <QStringList>

class QIODevice;

namespace edk::imports
{

// Cuts a text into records at its line ends, one character at a time; a line end inside a
// quoted field (one that starts with '"') stays in its record. CR LF is one line end.
class SatzTeiler
{
  public:
    // Takes the next character: true when it ended the record in `satz` (the line end is not
    // part of the record), else the character was added to `satz` or skipped.
    bool zeichen(QChar c, QString& satz);

  private:
    bool quote_ = false, feldAnfang_ = true, geschlossen_ = false, lfFolgt_ = false;
};

// The records of a whole text (the last one also without a line end).
QStringList csvSaetze(const QString& text);

class CsvLeser
{
  public:
    // Reads from `in` (open for reading) at most `maxBytes` bytes; `oem` picks CP850 over
    // CP1252 for files without a byte-order mark.
    CsvLeser(QIODevice& in, bool oem, qint64 maxBytes);
    // The next record into `satz`; false at the end of the file or when reading stops. A record
    // longer than `grenze` characters is not read on: zuLang() then tells, and `satz` holds its
    // first grenze + 1 characters.
    bool naechster(QString& satz, qsizetype grenze);
    bool zuLang() const { return zuLang_; }
    // More than `maxBytes` bytes came from the file (one that grew, or no plain file).
    bool zuGross() const { return zuGross_; }

  private:
    bool nachfuellen();

    QIODevice& in_;
    const bool oem_;
    const qint64 maxBytes_;
    qint64 gelesen_ = 0;
    bool erster_ = true, utf8_ = false, zuLang_ = false, zuGross_ = false;
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QString puffer_;
    qsizetype pos_ = 0;
    SatzTeiler teiler_;
};

// A CSV line cut at ";" outside quotes; quoted fields unquoted ("" gives "). The line loses its
// trailing blanks first; an empty line gives one empty part.
QStringList csvTeile(const QString& zeile);

} // namespace edk::imports
