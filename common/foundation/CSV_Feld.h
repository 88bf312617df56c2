// One field of the semicolon-separated tables both programs write (examdesk's result export,
// certdesk's result tables, the query result): the one rule for what a spreadsheet that opens
// the file reads.
//
// - The value is trimmed: padding of stored fields ("7    ") and of matrix titles ("Teil 2 ")
//   does not reach the file.
// - A number (optional sign, digits, decimal comma) keeps up to two decimals; one with more is
//   rounded to two, halves away from zero ("43,7142861" gives "43,71"). csvWertWieEsSteht()
//   leaves numbers as they stand, for a table whose cells must be followed by hand (the complex
//   result export's calculation matrix).
// - A text that a spreadsheet would take for a formula (first character "=", "+", "-" or "@")
//   gets an apostrophe in front; a number never does.
// - csvFeld() quotes a value that holds ";", a quote or a line break, doubling inner quotes.
//   csvFeldWieEsSteht() does the same for a table that writes numbers as they stand (the
//   query result), and csvFeldWieEsStehtBytes() on that table's 8-bit text.
#pragma once

#include <QString>
#include <string>

namespace edk
{

// The value as it goes into a field, without quotes.
QString csvWert(const QString& value);
// The same with a number written as it stands (all its decimals).
QString csvWertWieEsSteht(const QString& value);
// The value as one field of a line: csvWert(), quoted when it would break the line.
QString csvFeld(const QString& value);
// The value as one field of a line with numbers as they stand: csvWertWieEsSteht(), quoted when
// it would break the line.
QString csvFeldWieEsSteht(const QString& value);
// csvFeldWieEsSteht() on 8-bit text of a code page that keeps ASCII in place (CP1252): the value
// from `anfang` to the end of `out`, already trimmed, becomes its field in place.
void csvFeldWieEsStehtBytes(std::string& out, size_t anfang);

} // namespace edk
