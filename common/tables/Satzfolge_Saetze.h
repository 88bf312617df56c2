// The record store of the chain check (internal to Satzfolge.cpp): the records of the candidate
// table as far as the chains need them, their texts in a few large blocks, the key lists that
// find a chain's records without reading the table again, and the local clock of the new time
// indexes.
#pragma once

#include "common/foundation/Funktionen_Diverse.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace tables::satzfolge
{

using edk::kCrLf;

// The text without its trailing blanks, in place.
inline QStringView rtrimmed(QStringView s)
{
    qsizetype n = s.size();
    const QChar* d = s.data();
    while (n > 0 && (d[n - 1] == u' ' || d[n - 1].isSpace())) // fields are padded with blanks
        --n;
    return s.left(n);
}
inline QString rtrim(QStringView s)
{
    return rtrimmed(s).toString();
}

// Where the last "_" stands in `s`, -1 when nowhere.
inline qsizetype lastUnderscore(QStringView s)
{
    for (qsizetype k = s.size(); k-- > 0;)
        if (s[k] == u'_')
            return k;
    return -1;
}

// The run-wide non-exact comparison: `a` differs from `b` when it does not begin with `b`.
inline bool differs(const QString& a, const QString& b)
{
    return !a.startsWith(b);
}

inline QString num3(int k)
{
    return QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
}
inline QString num2(int k)
{
    return QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
}

// A text value: the characters of a string it shares, or of the run's text store (see
// TextStore). The values read with a record stand in the store; a value the repair makes is a
// string of its own.
struct Text {
    QString owner; // null for characters in the store
    QStringView chars;

    Text() = default;
    Text(const QString& s) : owner(s), chars(owner) {} // the whole string
    explicit Text(QStringView stored) : chars(stored) {}
    QStringView view() const { return chars; }
    operator QStringView() const { return chars; }
    QString toString() const
    {
        return chars.data() == owner.constData() && chars.size() == owner.size() ? owner
                                                                                 : chars.toString();
    }
};

// The texts of a run's records, one after the other in blocks that never move: thousands of
// records cost a few allocations instead of one each, and go at once with the run.
class TextStore
{
  public:
    // A copy of `text` that stays valid as long as the store.
    QStringView keep(QStringView text)
    {
        if (blocks_.empty() || used_ + text.size() > size_) {
            size_ = std::max(kBlock, text.size());
            blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(size_)));
            used_ = 0;
        }
        char16_t* to = blocks_.back().get() + used_;
        std::copy(text.utf16(), text.utf16() + text.size(), to);
        used_ += text.size();
        return QStringView(to, text.size());
    }

  private:
    static constexpr qsizetype kBlock = qsizetype(1) << 18; // characters
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    qsizetype size_ = 0, used_ = 0;
};

// One record of the candidate table as far as the chains need it: the values as they stand in
// the file (`stored`) and as the repair wants them (`cur`).
struct Values {
    Text persnr, tindex; // as stored (padded)
    long vrecno = 0;
    bool zu1 = false, zu2 = false;
};

// Equal as the file stores them: text fields are padded with blanks. The repair compares the
// same shared or equally padded texts again and again: those are told apart without a scan of
// their blanks.
inline bool sameText(QStringView a, QStringView b)
{
    const qsizetype m = std::min(a.size(), b.size());
    if (a.size() == b.size() &&
        (a.data() == b.data() || std::memcmp(a.data(), b.data(), size_t(m) * sizeof(QChar)) == 0))
        return true;
    // Equal up to the first difference, and only blanks behind it on both sides.
    qsizetype k = 0;
    while (k < m && a[k] == b[k])
        ++k;
    return rtrimmed(a.mid(k)).isEmpty() && rtrimmed(b.mid(k)).isEmpty();
}
inline bool sameValues(const Values& a, const Values& b)
{
    return sameText(a.persnr, b.persnr) && sameText(a.tindex, b.tindex) && a.vrecno == b.vrecno &&
           a.zu1 == b.zu1 && a.zu2 == b.zu2;
}

// The record's text fields that never change during a run, one after the other in one string
// (a record costs one allocation for them, not one per field).
enum TextField { kAvnr, kName, kPlz, kJahrG, kVpjahr, kWh, kTextFields };

struct Rec {
    uint32_t recno = 0;
    bool deleted = false;
    int avKey = -1;   // the record's list under its AV number (see ChainRun::byAv_)
    int nameKey = -1; // the record's list under its upper-case name (see ChainRun::byName_)
    int timeKey = -1; // the list under its current time index's prefix (see ChainRun::byTindex_)
    int stemKey = -1; // the list under its current personal number's stem (ChainRun::byStem_)
    // The TextField values as stored (padded), one after the other, followed by the personal
    // number and the time index as read (the `stored` values share them) and the upper-case
    // name without trailing blanks (the key of byName_); in the run's TextStore.
    QStringView text;
    int end[kTextFields] = {};  // where each of them ends in `text`
    int used[kTextFields] = {}; // where each of them ends without its trailing blanks
    QDate datum, gebdatum;
    Values stored, cur;

    int from(TextField f) const { return f == kAvnr ? 0 : end[f - 1]; }
    QStringView field(TextField f) const { return text.mid(from(f), end[f] - from(f)); }
    // The value without its trailing blanks.
    QStringView trimmedField(TextField f) const { return text.mid(from(f), used[f] - from(f)); }
    QStringView avnr() const { return field(kAvnr); }
    QStringView name() const { return field(kName); }
    QStringView plz() const { return field(kPlz); }
    QStringView jahrG() const { return field(kJahrG); }
    QStringView vpjahr() const { return field(kVpjahr); }
    QStringView wh() const { return field(kWh); }
    QStringView trimmedAvnr() const { return trimmedField(kAvnr); }
    QStringView trimmedName() const { return trimmedField(kName); }
    QStringView trimmedPlz() const { return trimmedField(kPlz); }
};

// Appends out.mid(`from`, `size`) in upper case: letters of the ASCII range directly, any other
// text as QString::toUpper() writes it.
inline void appendUpper(QString& out, qsizetype from, qsizetype size)
{
    for (const QChar c : QStringView(out).mid(from, size))
        if (c.unicode() >= 0x80)
            return void(out += out.mid(from, size).toUpper());
    const qsizetype at = out.size();
    out.resize(at + size);
    QChar* d = out.data();
    for (qsizetype k = 0; k < size; ++k) {
        const QChar c = d[from + k];
        d[at + k] = c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c;
    }
}

// Record numbers listed under text keys, each list in the order its entries were added. A key is
// a view of text that its caller keeps unchanged and alive as long as the lists (no copy of its
// characters), the entries stand in one array, and both are found through an open-addressed
// table: no allocation per key or per entry, and a lookup by a view of the text. Each key counts
// its entries, so that a record alone under its key is seen without walking the list.
class KeyLists
{
  public:
    KeyLists() { rehash(0); }
    void reserve(size_t keys)
    {
        keys_.reserve(keys);
        nodes_.reserve(keys);
        rehash(keys);
    }
    // Adds `recno` to the list of `key`; returns the key's number.
    int add(QStringView key, uint32_t recno) { return add(key, qHash(key), recno); }
    // The hash of `key`, its slot fetched into the cache meanwhile: a run that adds the keys of
    // many records takes their hashes first and adds them a few records later, so that it does
    // not wait for each slot in turn.
    size_t prepare(QStringView key) const
    {
        const size_t h = qHash(key);
        __builtin_prefetch(&slots_[h & (slots_.size() - 1)]);
        return h;
    }
    // add() with the hash from prepare().
    int add(QStringView key, size_t h, uint32_t recno)
    {
        size_t slot = 0;
        int k = find(key, h, slot);
        if (k < 0) {
            k = int(keys_.size());
            keys_.push_back({key.data(), int(key.size()), -1, -1, 0});
            slots_[slot] = {k, tag(h)};
            if (full(keys_.size(), slots_.size()))
                rehash(keys_.size());
        }
        nodes_.push_back({recno, -1});
        const int node = int(nodes_.size()) - 1;
        Key& e = keys_[size_t(k)];
        (e.tail < 0 ? e.head : nodes_[size_t(e.tail)].next) = node;
        e.tail = node;
        ++e.entries;
        return k;
    }
    // The number of entries in the list of key number `k` (0 for -1).
    int entries(int k) const { return k < 0 ? 0 : keys_[size_t(k)].entries; }
    // The number of `key`, -1 when nothing was listed under it.
    int keyOf(QStringView key) const
    {
        size_t slot = 0;
        return find(key, qHash(key), slot);
    }
    // Calls f(recno) for the list of key number `k` (none for -1), in the order added.
    template <typename F> void forEach(int k, F&& f) const
    {
        for (int n = k < 0 ? -1 : keys_[size_t(k)].head; n >= 0; n = nodes_[size_t(n)].next)
            f(nodes_[size_t(n)].recno);
    }

  private:
    struct Key {
        const QChar* text; // see the class comment
        int size;
        int head, tail;
        int entries;
    };
    struct Node {
        uint32_t recno;
        int next;
    };
    static QStringView text(const Key& e) { return QStringView(e.text, e.size); }
    // The key's number, or -1 with `slot` where it would go.
    int find(QStringView key, size_t h, size_t& slot) const
    {
        const size_t mask = slots_.size() - 1;
        for (slot = h & mask;; slot = (slot + 1) & mask) {
            const Slot& at = slots_[slot];
            if (at.key < 0)
                return -1;
            // The slot's part of the hash spares a look at keys that cannot match.
            if (at.tag == tag(h) && text(keys_[size_t(at.key)]) == key)
                return at.key;
        }
    }
    // The table holds up to 7 keys in 10 slots: a probe stays short, and the table small (a
    // run lists every record of the table four times).
    static bool full(size_t keys, size_t size) { return keys * 10 > size * 7; }
    void rehash(size_t keys)
    {
        size_t size = 16;
        while (full(keys + 1, size))
            size *= 2;
        slots_.assign(size, Slot{});
        for (size_t k = 0; k < keys_.size(); ++k) {
            const size_t h = qHash(text(keys_[k]));
            size_t slot = h & (size - 1);
            while (slots_[slot].key >= 0)
                slot = (slot + 1) & (size - 1);
            slots_[slot] = {int(k), tag(h)};
        }
    }

    std::vector<Key> keys_;
    std::vector<Node> nodes_;
    struct Slot {
        int key = -1; // -1: empty
        uint32_t tag = 0;
    };
    static uint32_t tag(size_t hash) { return uint32_t(hash >> 32) ^ uint32_t(hash); }
    std::vector<Slot> slots_;
};

// The local time of day, as QTime::currentTime() gives it, without reading the time-zone file
// again for every call: a run makes a time index for each of thousands of records. The local
// time of a second is worked out once; the next calls in that second take it over.
class LocalClock
{
  public:
    QTime now()
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec != second_) {
            if (!localtime_r(&now.tv_sec, &local_))
                return QTime::currentTime();
            second_ = now.tv_sec;
        }
        return QTime(local_.tm_hour, local_.tm_min, std::min(local_.tm_sec, 59),
                     int(now.tv_nsec / 1000000));
    }

  private:
    time_t second_ = -1;
    tm local_{};
};

inline bool ownTimeIndex(const QString& tindex, uint32_t recno)
{
    return tindex.count(QLatin1Char('_')) >= 3 && tindex.mid(16, 6).toLong() == long(recno);
}

} // namespace tables::satzfolge
