// Bookmark filling: a value list of {bookmark name, value text} pairs written into the output
// document through the automation object, and the integer part of a number text.
#pragma once

#include "certdesk/VBA_Word.h"

#include <QString>
#include <vector>

namespace edk::certdesk
{

struct Wertepaar {
    QString name;
    QString wert;
    // A value templates may leave out (one a template of an earlier program has no bookmark
    // for): its missing bookmark is no missing value.
    bool freiwillig = false;
    bool operator==(const Wertepaar&) const = default;
};
using Werteliste = std::vector<Wertepaar>;

// TEXTMARKE: writes the pairs in list order. A pair whose bookmark exists is typed at the
// bookmark (an empty value types nothing); a pair whose bookmark is missing is skipped and, unless
// the pair is optional, sets the answer. True when at least one bookmark was missing.
bool TEXTMARKE(VBA_WORD& word, const Werteliste& liste);

// VORKOMMA: the text before the first ",", or the text unchanged without one (nothing trimmed
// or rounded: "86,5" gives "86", ",5" gives "", " " stays " ").
QString VORKOMMA(const QString& text);

} // namespace edk::certdesk
