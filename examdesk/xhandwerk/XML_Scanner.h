// Scanners that cut element texts and attribute strings out of a participant file by fixed
// opening and closing texts. They work on the decoded file text, search exactly and
// case-sensitively and decode nothing (values stored into fields go through xmlWert first).
//
// One cut, from a search start s, for opening text O, closing text C and the with-tags switch:
//  1. p = first place of O at or after s; none: nothing is cut.
//  2. c = the character after O.
//  3. When C does not occur at or after c, "/>" takes its place (a self-closing element).
//  4. q = first place of the closing text at or after c; none: nothing is cut.
//  5. The cut runs from p to the end of the closing text (with tags) or from c to just before
//     q (without), white space removed at both ends; without tags it then goes through
//     TAGS2WERT.
//  6. The scan goes on right after the closing text, or at c when nothing was cut.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace edk::xhw
{

struct TagBeschreibung {
    QString oeffnen;      // opening text, e.g. "<Nachname>" or "<Ausbildungsberuf"
    QString schliessen;   // closing text, e.g. "</Nachname>" or "/>"
    bool mitTags = false; // keep opening and closing text in the value
    QString wert;         // filled by the scanner
};
using TagListe = std::vector<TagBeschreibung>;

// Works through `liste` in its order with one running search position, so the elements must
// stand in the text in the order of the list: an entry whose opening text is not found keeps
// its value and the next entry is searched from the same place. Returns `liste`.
TagListe& TAGS2ARRAY(const QString& text, TagListe& liste);

// Told after each occurrence how far a scan is: the position reached, the text's length and the
// values cut so far. Returns false to stop the scan there.
using Weiter = std::function<bool(qsizetype pos, qsizetype laenge, qsizetype werte)>;

// The values of all occurrences of `tag` in text order. Once "/>" has taken the place of the
// closing text, it stays the closing text for the rest of the scan. The scan's time grows with
// the text's length, also when closing texts are missing. `weiter` (may be empty) can stop it;
// the values cut until then are returned.
QStringList TAGSLOOP(const QString& text, const TagBeschreibung& tag, const Weiter& weiter = {});

// The value of the first occurrence of `tag` in the whole text, or an empty text.
QString TAGEINZEL2STRING(const QString& text, const TagBeschreibung& tag);

// A value with every `"/>` and every `">` shortened to `"`.
QString TAGS2WERT(const QString& value);

} // namespace edk::xhw
