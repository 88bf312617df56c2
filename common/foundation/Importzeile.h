// The checks every candidate import makes on one row of its file before the row becomes a
// candidate, shared by the CSV, ODAV, xHandwerk and chamber-software (ESCAPE) imports so that a
// row is judged the same way whichever path it comes by.
//
// A date text is read in every form the program itself writes (dd.mm.yyyy as shown and exported,
// ddmmyyyy of the ODAV files, yyyy-mm-dd of the XML files, yyyymmdd of DBF date fields) and the
// other forms of XSTRING2DATE. A text that names no date, or a day before 1900, is unreadable:
// the import holds the row back and names the text, it never stores an empty date in its place.
// An empty text (or the blank mask "  .  .    ") is an empty date, not an error. An XML date's
// time or zone after yyyy-mm-dd is ignored.
//
// A row that carries no name makes no candidate: it is held back and named, never stored as a
// nameless record.
//
// A text file of another program may be written in UTF-16 (a spreadsheet's "Unicode text"): with
// its byte-order mark it is read as such; without one it is told apart by its zero bytes, so that
// a reader refuses it with that reason instead of reading garbage.
#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace edk
{

struct ImportDatum {
    QDate datum;        // the date read; null for an empty or unreadable text
    bool lesbar = true; // false: the text is not empty and names no date
};

// Reads `text` as described above. `nichtNach` as for XSTRING2DATE (a birth date with a
// two-digit year lies on or before that day).
ImportDatum importDatum(const QString& text, const QDate& nichtNach = QDate());

// The finding for protocol and box: "Geburtsdatum >20041345< ist kein gültiges Datum".
QString datumBefund(const QString& feldText, const QString& text);

// The earliest day a reader takes (01.01.1900): an earlier one is a misread text or value.
QDate fruehesterTag();
// A date as a finding shows it: dd.mm.yyyy, a year below 1000 with its four digits ("10.06.0999").
QString befundDatum(const QDate& d);

// The birth-date rule of every reader, of the candidate window and of the plausibility check: a
// birth date lies between 01.01.1900 and 31 December of the year 15 years before `heute`'s year
// (a candidate is born before the year 14 years back, as the candidate window asks: at least 14
// years old), so never after today. `heute` is handed in: a run reads the day once (edk::heute,
// which a test pins).
QDate fruehestesGeburtsdatum(); // fruehesterTag()
QDate spaetestesGeburtsdatum(const QDate& heute);
// The rule for the user: "erlaubt: 01.01.1900 bis 31.12.2011, mindestens 14 Jahre alt".
QString geburtsdatumRegel(const QDate& heute);
// Why `d` is no plausible birth date ("Geburtsdatum >10.06.2206< ist nicht plausibel (erlaubt:
// ...)"); empty for a date within the rule and for the null date (no birth date is no finding
// here: a reader that needs one says so).
QString geburtsdatumBefund(const QDate& d, const QDate& heute);
// A birth date as a reader finds it written: read by importDatum (nichtNach `heute`), then held
// to the rule. The finding of a text that names no date (datumBefund) or of a date outside the
// rule; empty for an empty text and a plausible date.
QString geburtsdatumBefund(const QString& text, const QDate& heute);
// True for the field that holds the birth date (GEBDATUM, any case).
bool istGeburtsdatumsfeld(const QString& feld);

// True when `name` (as it would be stored, e.g. "Nachname, Vorname") holds no letter or digit.
bool nameFehlt(const QString& name);

// The finding for a row without a name ("kein Name angegeben"); the caller names the row.
QString nameBefund();

// The characters of `t` one by one, a surrogate pair as one: f(code, position, length) returns
// whether to go on.
template <class F> void jedesZeichen(const QString& t, F&& f)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t u = t[i].unicode();
        qsizetype laenge = 1;
        if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(t[i], t[i + 1]);
            laenge = 2;
        }
        if (!f(u, i, laenge))
            return;
        i += laenge - 1;
    }
}

// The kind of a character in a text that came from a file.
enum class Zeichenart { Text, Umbruch, Steuer, Unlesbar };
// A line break (CR, LF, the Unicode line and paragraph separators), another control character
// (the C0 and C1 ranges, DEL), U+FFFD (a reader's mark of a byte that is no character), or text.
Zeichenart zeichenart(char32_t u);
// The code of a character as a finding names it: "0x0D" below 256, else "U+FFFD".
QString zeichenCode(char32_t u);
// A value as a finding or a protocol shows it: every character that is not text written as its
// code in brackets ("Steuer, Stella[0x01]", "Hof 2[0x0D][0x0A]Hinterhaus"), and no more than
// `hoechstens` characters of the value (then "..." after them).
QString gezeigterWert(const QString& wert, qsizetype hoechstens = 80);

// What the first bytes of a text file say of its encoding.
enum class Textmarke { Keine, Utf8, Utf16LE, Utf16BE, Utf16OhneMarke };
Textmarke textmarke(QByteArrayView bytes);
// The text of a UTF-16 file of mark `m` (Utf16LE or Utf16BE), its mark left out; a character cut
// off at the end, and half of a surrogate pair, comes out as U+FFFD.
QString utf16Text(QByteArrayView bytes, Textmarke m);
// The refusal of a UTF-16 file without its byte-order mark, for the reader's box.
QString utf16OhneMarkeText();

// `text` with its letters composed (Unicode NFC): a letter followed by a combining mark, as Mac
// tools write "ü", is the one letter it shows. A text without a combining mark is returned as it
// is, without the cost of the normalisation.
QString zusammengesetzt(const QString& text);

// The length of the valid UTF-8 sequence that begins at byte `i` of `bytes` (1 for ASCII), or 0
// when none does (no overlong form, no surrogate, nothing beyond U+10FFFF, nothing cut off).
int utf8Laenge(QByteArrayView bytes, qsizetype i);
// What a text file's bytes beyond ASCII are when read as UTF-8. A byte pair of a single-byte code
// page can form a valid UTF-8 sequence by chance: "ß" or "Ü" followed by a no-break space, "“" or
// "–" in Windows-1252 is a two-byte sequence of the Hebrew to NKo scripts (U+0590 to U+07FF),
// which no name of this program's files is written in, and a letter "Ä" to "ß" of Windows-1252
// followed by its no-break space, closing quotation mark or dash ("CAFÉ“" is C9 93, "Ä–" is
// C4 96) reads as well in that code page as in UTF-8 (the leads C2 and C3, "Â" and "Ã", begin
// the Latin-1 letters of UTF-8 and are left out). Such a sequence counts as `zufall`; every other
// valid sequence beyond ASCII as `zeichen`.
struct Utf8Bild {
    qsizetype zeichen = 0;        // valid sequences beyond ASCII, but for those by chance
    qsizetype zufall = 0;         // valid two-byte sequences of U+0590 to U+07FF
    qsizetype fremd = 0;          // bytes beyond ASCII that begin no valid sequence
    qsizetype erstesZeichen = -1; // the offset of the first of `zeichen`
};
Utf8Bild utf8Bild(QByteArrayView bytes);
// The bytes around offset `at` up to the next blank, quote, "<", ">", ";" or line end on each
// side (at most 30 bytes each way): the word a finding shows in both of its readings.
QByteArrayView wortUm(QByteArrayView bytes, qsizetype at);

// The caption of an import run's closing box: "FERTIG !" only when every record the run wrote
// reached the table; `nichtGespeichert` records that did not (the protocol names them) make it say
// so instead, so that a run with lost writes is never reported as done.
QString laufEndeTitel(int nichtGespeichert);
// The first line of that box when `nichtGespeichert` records did not reach the table; empty
// otherwise.
QString nichtGespeichertZeile(int nichtGespeichert);

// The rows an import run held back, for the paragraph of its closing box: one wording on every
// import path. Each row is named as its path names it ("Satz >4< (Ausb.VertragNr. >502<)") with
// its findings; the box lists the first kImKasten rows, counts the others and says where the
// protocol that names them all lies.
class Zurueckgehaltene
{
  public:
    static constexpr int kImKasten = 5;
    // A further finding of the row `wer` (one named before gets the finding added).
    void merken(const QString& wer, const QString& befund);
    int anzahl() const { return int(zeilen_.size()); }
    // The name of row `n` of a file with its training-contract number (when it has one):
    // "Satz >4< (Ausb.VertragNr. >502<)".
    static QString satz(int n, const QString& avnr);
    // Empty without a held-back row; else two line breaks and the paragraph. `protokoll`: the
    // protocol's path (empty: none was written, the paragraph says nothing of it).
    QString kastenText(const QString& protokoll) const;

  private:
    std::vector<std::pair<QString, QStringList>> zeilen_;
};

} // namespace edk
