// Text helpers of the xHandwerk exchange: code-page conversion between the program's
// single-byte code page and UTF-8, XML escaping for the files we write, and decoding of the
// character references of values read from a participant file.
#pragma once

#include "platform/system/codepage.h"

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace edk::xhw
{

// Code page numbers as the exchange names them: 0 the program's ANSI code page (Windows-1252),
// 65001 UTF-8; 1252, 850 and 437 name their single-byte code pages.
constexpr int CP_ANSI = 0;
constexpr int CP_UTF8 = 65001;

// The bytes of `text` read in code page `von` and written in code page `nach`. Every byte is
// kept, NUL included. Characters a single-byte target cannot hold, and byte sequences that are
// invalid UTF-8, become '?' there (U+FFFD in a UTF-8 target). An unknown code page number leaves
// the bytes unchanged.
std::string CODEPAGEKONVERT(std::string_view text, int von, int nach);
std::string ANSI2UTF8(std::string_view text);
std::string UTF82ANSI(std::string_view text);

// Text and attribute values for an XML file: & < > and " as entity references.
QString xmlText(const QString& value);
// Text for inside an XML comment: a "--" (not allowed there) is written "- -".
QString xmlKommentar(const QString& value);

// A value read from an XML file with the five predefined entity references and numeric
// character references (&#228; &#xE4;) decoded; anything else stays as written. A reference that
// cannot be resolved (an entity of a DTD, which the reader never loads, or a number that names no
// character) is added to `offen` (when given): such a text is no value to store.
QString xmlWert(const QString& value, QStringList* offen = nullptr);

} // namespace edk::xhw
