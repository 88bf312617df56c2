// Conversion between the single-byte code pages of DBF files (Windows ANSI 1252, DOS OEM 850
// and 437) and UTF-8, plus upper/lower case of code-page bytes.
//
// The tables are our own, complete for all 256 byte values, so that conversion needs no iconv
// and gives the same result on every machine. Bytes 0x00..0x7F are ASCII in every code page.
// Bytes that Windows leaves undefined in 1252 (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control of the same number, so that every byte survives a round trip. UTF-8 input that the
// code page cannot hold (or that is not valid UTF-8) becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace sys
{

// Code pages by their Windows numbers.
enum class CodePage : int { Ansi1252 = 1252, Oem850 = 850, Oem437 = 437 };

// Code-page bytes -> UTF-8.
std::string toUtf8(std::string_view bytes, CodePage cp);
// UTF-8 -> code-page bytes; characters the code page lacks become '?'.
std::string fromUtf8(std::string_view utf8, CodePage cp);
// The first character of `utf8` that code page `cp` has no place for (as UTF-8; a sequence that
// is no UTF-8 as its bytes), empty when the code page holds every character: what fromUtf8 would
// turn into '?'.
std::string missingIn(std::string_view utf8, CodePage cp);
// Re-encodes bytes from one code page into another ('?' where the target lacks a character).
std::string convert(std::string_view bytes, CodePage from, CodePage to);

// Unicode code point of one code-page byte.
char32_t toUnicode(unsigned char b, CodePage cp);
// Code-page byte of a code point, or 0 when the code page lacks it (code point 0 gives 0 too).
unsigned char fromUnicode(char32_t c, CodePage cp);

// Upper and lower case of one byte, umlauts and accented letters included (ß has no
// single-byte capital and stays as it is).
unsigned char toUpperCp(unsigned char b, CodePage cp);
unsigned char toLowerCp(unsigned char b, CodePage cp);
std::string upperCp(std::string_view bytes, CodePage cp);
std::string lowerCp(std::string_view bytes, CodePage cp);

} // namespace sys
