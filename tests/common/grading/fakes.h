// In-memory tables for the grading tests: records as field maps, a data path as a map of tables.
#pragma once

#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenzugang.h"
#include "common/grading/Zahl.h"

#include <QMap>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace gradingtest
{

using Record = QMap<QString, QString>;

// Held by shared pointer, so every MemTable on it and the test itself see the same records. A
// write through one handle shows at once in the others.
struct TableData {
    QStringList fields;          // the table's structure
    std::vector<Record> records; // record n at index n - 1
    // Counts successful writes only; a refused one leaves it unchanged.
    int writes = 0;
    QStringList refuseLockFields; // writes to these fields fail (lock refused)
};

// One record as a Satz.
class RecordSatz : public edk::Satz
{
  public:
    explicit RecordSatz(Record r, QStringList fields = {})
        : rec_(std::move(r)), fields_(std::move(fields))
    {
    }
    // A field missing from the record reads as an empty string, the same as a blank one;
    // hasField() is what tells the two apart.
    QString text(const QString& f) const override { return rec_.value(f); }
    bool hasField(const QString& f) const override
    {
        // Without a field list the record's own keys serve as the structure. With one, a field can
        // exist although the record holds no value for it.
        return fields_.isEmpty() ? rec_.contains(f) : fields_.contains(f);
    }
    Record& rec() { return rec_; }

  private:
    Record rec_;
    QStringList fields_;
};

// A cursor over shared table data. Each handle has its own position, starting at record 1, so
// moving one does not disturb another.
class MemTable : public edk::Tabelle
{
  public:
    explicit MemTable(std::shared_ptr<TableData> d) : d_(std::move(d)) {}
    QString text(const QString& f) const override
    {
        // The cursor starts at 1 even when the table has no records, so reading an empty table
        // must end here with an empty text.
        if (cur_ < 1 || cur_ > count())
            return {};
        return d_->records[static_cast<size_t>(cur_ - 1)].value(f);
    }
    bool hasField(const QString& f) const override { return d_->fields.contains(f); }
    int count() const override { return static_cast<int>(d_->records.size()); }
    bool goTo(int n) override
    {
        // A refused move leaves the cursor on the record where it stood.
        if (n < 1 || n > count())
            return false;
        cur_ = n;
        return true;
    }
    int recno() const override { return cur_; }
    bool write(const QString& f, const QString& v) override
    {
        // Checked before anything changes, so a refused field keeps its old value, as with a real
        // lock failure.
        if (d_->refuseLockFields.contains(f))
            return false;
        // Needs an existing record under the cursor. The value is stored even if the field is not
        // in the table's field list.
        d_->records[static_cast<size_t>(cur_ - 1)][f] = v;
        ++d_->writes;
        return true;
    }

  private:
    std::shared_ptr<TableData> d_;
    int cur_ = 1;
};

class MemDb : public edk::Tabellenzugang
{
  public:
    std::map<QString, std::shared_ptr<TableData>> tables; // by name without ".DBF"
    std::map<QString, QDate> headerDates;                 // by relative file name
    QStringList opened;
    struct Copy {
        QString installPath, fileName, period;
        QDate ref;
    };
    std::vector<Copy> copies;

    std::unique_ptr<edk::Tabelle> open(const QString& name) override
    {
        // Noted before the lookup, so names that were not found are listed as well.
        opened << name;
        auto it = tables.find(name);
        if (it == tables.end())
            return nullptr;
        // Each call gives a new cursor on the same data, so a table opened twice shares its
        // records but not its position.
        return std::make_unique<MemTable>(it->second);
    }
    bool exists(const QString& rel) const override
    {
        QString n = rel;
        // Accepts a name with or without the extension, since the map keys have none. The
        // comparison is case-sensitive.
        if (n.endsWith(QLatin1String(".DBF")))
            n.chop(4);
        return tables.count(n) > 0;
    }
    std::optional<QDate> headerDate(const QString& rel) const override
    {
        // Looked up exactly as passed, extension included, and independently of `tables`; a date
        // can be set for a file that has no table here.
        auto it = headerDates.find(rel);
        if (it == headerDates.end())
            return std::nullopt;
        return it->second;
    }
    void zeitraumCopy(QWidget*, const QString& installPath, const QString& fileName,
                      const QString& period, const QDate& ref) override
    {
        // Only records the request; no table is created or changed, so tests check the arguments
        // in `copies`.
        copies.push_back({installPath, fileName, period, ref});
    }
};

// Field list of a weighting table record.
inline QStringList wichtungFields(bool withFg2 = true)
{
    QStringList f{"VO", "TEIL", "WIG", "BERUF", "KZ", "DATUM"};
    // The first digit of a field name is the group and the second the sub-area, so U23 belongs to
    // sub-area 3 of group 2.
    for (int g = 1; g <= 5; ++g) {
        f << QStringLiteral("GT%1").arg(g) << QStringLiteral("GW%1").arg(g);
        for (int k = 1; k <= 5; ++k)
            f << QStringLiteral("U%1%2").arg(g).arg(k) << QStringLiteral("B%1%2").arg(g).arg(k)
              << QStringLiteral("G%1%2").arg(g).arg(k);
    }
    f << "SGT1"
      << "SG1"
      << "SGT2"
      << "SG2";
    // Leaving the field out models a table whose structure lacks it, which hasField() reports
    // differently from a blank FG2.
    if (withFg2)
        f << "FG2";
    return f;
}

// A weighting record: part, trade area, and per group {title, weight, sub-area weights}.
struct GroupDef {
    QString title;
    QString weight;
    QStringList subWeights; // up to five texts; "" is a blank weight
};

inline Record wichtungRecord(const QString& teil, const QString& kz,
                             const std::vector<GroupDef>& groups, const QString& fg2 = "20",
                             const QString& sg1 = "", const QString& sg2 = "",
                             const QString& datum = "01.02.2024", const QString& vo = "VO2021")
{
    Record r;
    r["VO"] = vo;
    r["TEIL"] = teil;
    r["KZ"] = kz;
    r["DATUM"] = datum;
    r["FG2"] = fg2;
    r["SG1"] = sg1;
    r["SG2"] = sg2;
    for (size_t g = 0; g < groups.size(); ++g) {
        const int gi = static_cast<int>(g) + 1;
        r[QStringLiteral("GT%1").arg(gi)] = groups[g].title;
        r[QStringLiteral("GW%1").arg(gi)] = groups[g].weight;
        for (int k = 1; k <= groups[g].subWeights.size(); ++k) {
            const QString w = groups[g].subWeights[k - 1];
            r[QStringLiteral("G%1%2").arg(gi).arg(k)] = w;
            // A blank weight leaves number and title unset but keeps its slot. Weights "30", "",
            // "70" in group 1 fill U11 and U13 with 1 and 3, and U12 stays absent.
            if (!w.isEmpty()) {
                r[QStringLiteral("U%1%2").arg(gi).arg(k)] = QString::number(k);
                r[QStringLiteral("B%1%2").arg(gi).arg(k)] = QStringLiteral("Teil %1").arg(k);
            }
        }
    }
    return r;
}

// A packed group record: 21 entries (negative = blank), two flags, weight, points, max, grade.
inline QString packGroup(const std::vector<int>& entries, bool f1 = false, bool f2 = false,
                         const QString& tail = QString())
{
    QString s;
    // Always writes 21 entries of three characters, filling up with blanks, so the flags land in
    // columns 64 and 65 and the tail starts at 66. Entries must not exceed 999, or all later
    // columns shift. {90, -1, 5} begins " 90", three blanks, "  5".
    for (int i = 0; i < 21; ++i) {
        const int v = i < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(i)] : -1;
        s += v < 0 ? QStringLiteral("   ") : QStringLiteral("%1").arg(v, 3);
    }
    s += f1 ? "T" : "F";
    s += f2 ? "T" : "F";
    s += tail;
    return s;
}

// Puts `text` at 1-based position `pos` of `s`, padding with blanks.
inline void putAt(QString& s, int pos, const QString& text)
{
    // Grows the text only when it is too short: eight characters at position 72 need a length of
    // 79. The replacement then overwrites as many characters as it inserts, so later columns keep
    // their place.
    if (s.size() < pos - 1 + text.size())
        s = s.leftJustified(pos - 1 + text.size(), QLatin1Char(' '));
    s.replace(pos - 1, text.size(), text);
}

// GRUPPENPARAMETER as HOLEGRUPPE builds them: sub-area weights (texts, "" blank), talk-phase
// weights, group weight, Fachgespräch weight, group number text and title.
inline edk::Textzeilen groupParams(const QStringList& weights, const QString& s1 = "",
                                   const QString& s2 = "", const QString& groupWeight = "40",
                                   const QString& fg = "", const QString& group = "1",
                                   const QString& title = "Gruppe")
{
    // Rows 0 to 4 are the sub-areas, 5 and 6 the talk phases, 7 the title and group weight, 8 the
    // Fachgespräch weight and group number. The third column of rows 5 and 6 carries the sum and
    // the count of the sub-area weights.
    edk::Textzeilen p(9);
    double sum = 0;
    int n = 0;
    for (int k = 0; k < 5; ++k) {
        const QString w = k < weights.size() ? weights[k] : QString();
        if (w.isEmpty()) {
            // A blank or missing weight keeps its row with weight "0" and is not counted, so "30",
            // "", "70" give a count of 2 with the numbers 1 and 3.
            p[static_cast<size_t>(k)] = {"", "", "0"};
        } else {
            p[static_cast<size_t>(k)] = {QString::number(k + 1), "x", w};
            ++n;
        }
        sum += edk::toDouble(w);
    }
    p[5] = {s1, "", edk::formatPlain(sum)};
    p[6] = {s2, "", QString::number(n)};
    p[7] = {"", title, groupWeight};
    p[8] = {fg, group, ""};
    return p;
}

} // namespace gradingtest
