// The program's symmetric string cipher: a length-preserving text cipher keyed with a key text.
//
// Every character in one of the two printable ranges of the ANSI code page (blank to "~", and
// no-break space to "ÿ") is replaced by another character of the same range; characters outside
// both ranges pass unchanged. The replacement at each position depends only on the key and the
// position, and the operation is its own inverse: cipherText(cipherText(t, k), k) == t. So the
// same call enciphers and deciphers, the result has the length of the input and stays writable
// into an ANSI (CP1252) text field.
//
// This keeps stored names and rights from being read at a glance; it is not protection for
// secrets (passwords are stored as salted slow hashes, never with this cipher).
#pragma once

#include <QString>

namespace edk::cipher
{

// Enciphers or deciphers `text` with `key`. An empty key returns the text unchanged.
QString cipherText(const QString& text, const QString& key);

} // namespace edk::cipher
