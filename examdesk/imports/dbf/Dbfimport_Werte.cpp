/*
 * Tells whether a value would change a field of a blank record, and turns one record's values into
 * a single byte block and back. The block holds no field names or type marks, so packen and
 * entpacken must be given the same structure and must treat each field type alike. If one of them
 * gets a new type case without its match in the other, the fields after it are read from the wrong
 * offset.
 */
#include "examdesk/imports/dbf/Dbfimport_Werte.h"

#include <algorithm>
#include <cstring>

namespace edk::imports
{

// An empty text counts as blank too, since all_of holds for no characters. Numbers and logicals
// give false, so even a 0 is written.
bool schonLeer(const tables::StructField& f, const QVariant& v)
{
    if (const QString* t = alsText(v); f.type == 'C' && t)
        return std::all_of(t->cbegin(), t->cend(), [](QChar c) { return c == QLatin1Char(' '); });
    return f.type == 'D' && v.typeId() == QMetaType::QDate && v.toDate().isNull();
}

namespace
{

template <class T> void anhaengen(QByteArray& block, const T& v)
{
    block.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// `at` moves on by the full width even when the block is too short, so the reads after it fall
// short as well and give T's zero value instead of reading past the end.
template <class T> T nehmen(const QByteArray& block, qsizetype& at)
{
    T v{};
    if (at + qsizetype(sizeof v) <= block.size())
        std::memcpy(&v, block.constData() + at, sizeof v);
    at += qsizetype(sizeof v);
    return v;
}

} // namespace

QByteArray packen(const tables::Structure& s, const std::vector<QVariant>& werte)
{
    QByteArray block;
    // Room for the fields' widths at once: the block is not copied again as it grows.
    qsizetype platz = 0;
    for (const tables::StructField& f : s)
        platz += qsizetype(sizeof(double)) + f.length;
    block.reserve(platz);
    for (size_t k = 0; k < s.size() && k < werte.size(); ++k) {
        const QVariant& v = werte[k];
        switch (s[k].type) {
        case 'D':
            anhaengen<qint64>(block, v.toDate().toJulianDay());
            break;
        case 'N':
        case 'F':
            anhaengen<double>(block, v.toDouble());
            break;
        case 'L':
            anhaengen<char>(block, v.toBool() ? 1 : 0);
            break;
        default: {
            // The length plus one; 0 for a null text.
            const QString* gelesen = alsText(v);
            const QString text = gelesen ? *gelesen : v.toString();
            const QByteArray utf8 = text.toUtf8();
            // The added one keeps a null text apart from an empty one: null is stored as 0, empty
            // as 1, and "AB" as 3 followed by two bytes.
            anhaengen<qint32>(block, text.isNull() ? 0 : qint32(utf8.size()) + 1);
            block.append(utf8);
            break;
        }
        }
    }
    return block;
}

std::vector<QVariant> entpacken(const tables::Structure& s, const QByteArray& block)
{
    std::vector<QVariant> werte;
    werte.reserve(s.size());
    qsizetype at = 0;
    for (const tables::StructField& f : s) {
        switch (f.type) {
        case 'D':
            werte.emplace_back(QDate::fromJulianDay(nehmen<qint64>(block, at)));
            break;
        case 'N':
        case 'F':
            werte.emplace_back(nehmen<double>(block, at));
            break;
        case 'L':
            werte.emplace_back(nehmen<char>(block, at) != 0);
            break;
        default: {
            const qint32 laenge = nehmen<qint32>(block, at);
            if (laenge <= 0) {
                werte.emplace_back(QString());
                break;
            }
            // Read in place (a block cut short gives what it holds).
            const qsizetype n = std::clamp<qsizetype>(block.size() - at, 0, laenge - 1);
            werte.emplace_back(
                QString::fromUtf8(block.constData() + std::min(at, block.size()), n));
            // The stored length includes the added one, so a stored 3 skips two bytes.
            at += laenge - 1;
            break;
        }
        }
    }
    return werte;
}

} // namespace edk::imports
