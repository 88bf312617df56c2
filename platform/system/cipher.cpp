#include "platform/system/cipher.h"

namespace edk::cipher
{

namespace
{

struct Range {
    char16_t first;
    int size;
};
// The two printable ranges of the ANSI code page that the cipher permutes within.
constexpr Range kRanges[] = {{0x20, 95}, {0xA0, 96}};

// The shift at `pos`: mixes the key character of that position with the position itself, so
// that equal characters in a row do not give equal output.
int shiftAt(const QString& key, qsizetype pos)
{
    const int k = key.at(pos % key.size()).unicode();
    return int((k * 31 + pos * 17 + (pos / key.size()) * 7) & 0x7FFFFFFF);
}

} // namespace

QString cipherText(const QString& text, const QString& key)
{
    if (key.isEmpty())
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        for (const Range& r : kRanges) {
            if (c < r.first || c >= r.first + r.size)
                continue;
            // Reflection x -> (s - x) mod n: applying it twice gives x back.
            const int x = c - r.first;
            const int y = ((shiftAt(key, i) - x) % r.size + r.size) % r.size;
            out[i] = QChar(char16_t(r.first + y));
            break;
        }
    }
    return out;
}

} // namespace edk::cipher
