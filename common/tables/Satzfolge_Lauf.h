// The chain check's run over the candidate table (internal to Satzfolge.cpp): the records loaded
// once, the chain of a record collected by its keys, the repair worked out member by member, and
// the writes, each under its record lock (or the run's file lock), of only the values that differ
// from the file.
#pragma once

#include "common/tables/Satzfolge.h"
#include "common/tables/Satzfolge_Saetze.h"

#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QTime>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace tables::satzfolge
{

class ChainRun
{
  public:
    ChainRun(edk::RunContext& context, QWidget* owner, Db& db)
        : context_(context), owner_(owner), db_(db)
    {
    }

    // The whole-table run keeps the file lock from its first write on (others get their usual
    // lock question meanwhile) instead of a lock round-trip per record, and gives it up while a
    // box waits for the user and at the end. When another workstation holds a record, the file
    // lock is not taken and every write locks its record alone. A run that writes nothing
    // locks nothing.
    void keepTableLocked() { keepLock_ = true; }
    // The table is open exclusively: no other workstation can change a record between its
    // read and its write, so a write does not read the record's values again.
    void heldAlone() { alone_ = true; }
    // Called once, before the first time index is written.
    void beforeTimeIndexWrite(std::function<void()> f) { beforeTimeIndex_ = std::move(f); }
    // Under the file lock the records written wait for the unlock: when it cannot write them,
    // they are taken back (see takeBackHeld).
    void releaseTable()
    {
        if (tableHeld_ && !db_.unlockAll())
            takeBackHeld(0);
        held_.clear();
        tableHeld_ = false;
    }
    // The records whose writes did not reach the file (under the file lock, or noted), since
    // the last call.
    std::vector<uint32_t> takeUnsaved() { return std::exchange(unsaved_, {}); }
    void noteUnsaved(uint32_t i) { unsaved_.push_back(i); }

    bool load()
    {
        const uint32_t n = db_.recordCount();
        recs_.reserve(n);
        mark_.assign(size_t(n) + 1, 0);
        for (KeyLists* k : {&byAv_, &byName_, &byTindex_, &byStem_})
            k->reserve(n);
        // Every record reads the same fields: their positions are found once.
        auto pos = [&](const char* name) { return db_.fieldPos(QString::fromLatin1(name)); };
        const int text[kTextFields] = {pos("AVNR"),   pos("NAME"),   pos("PLZ"),
                                       pos("JAHR_G"), pos("VPJAHR"), pos("WH")};
        const int datum = pos("DATUM"), gebdatum = pos("GEBDATUM");
        QString line;
        // The records' keys go into the lists a few records after they were read (see
        // KeyLists::prepare), in record order.
        struct Keys {
            uint32_t recno;
            std::array<QStringView, 4> key; // AV number, upper-case name, time prefix, stem
            std::array<size_t, 4> hash;
        };
        std::array<Keys, 16> pending;
        size_t waiting = 0;
        auto addPending = [&] {
            for (size_t k = 0; k < waiting; ++k) {
                const Keys& p = pending[k];
                Rec& r = rec(p.recno);
                r.avKey = byAv_.add(p.key[0], p.hash[0], p.recno);
                r.nameKey = byName_.add(p.key[1], p.hash[1], p.recno);
                r.timeKey = byTindex_.add(p.key[2], p.hash[2], p.recno);
                r.stemKey = byStem_.add(p.key[3], p.hash[3], p.recno);
            }
            waiting = 0;
        };
        for (uint32_t i = 1; i <= n; ++i) {
            if (waiting == pending.size())
                addPending();
            if (!db_.goTo(i))
                return false;
            Rec& r = recs_.emplace_back();
            r.recno = i;
            if (db_.deleted()) {
                r.deleted = true; // kept for numbering, never part of a chain
                continue;
            }
            // The record's texts are put together in one string, kept in the store.
            line.resize(0); // keeps its room
            for (int f = 0; f < kTextFields; ++f) {
                const int from = int(line.size());
                db_.appendStrAt(text[f], line);
                r.end[f] = int(line.size());
                r.used[f] = from + int(rtrimmed(QStringView(line).mid(from)).size());
            }
            const int persnrFrom = int(line.size());
            db_.appendStrAt(valuePos(kPersnr), line);
            const int tindexFrom = int(line.size());
            db_.appendStrAt(valuePos(kTindex), line);
            const int upperFrom = int(line.size());
            appendUpper(line, r.from(kName), r.used[kName] - r.from(kName));
            r.text = texts_.keep(line);
            r.datum = db_.dateAt(datum);
            if (gebdatum >= 0)
                r.gebdatum = db_.dateAt(gebdatum);
            // The values and keys share the record's text, complete from here on.
            r.stored = values(Text(r.text.mid(persnrFrom, tindexFrom - persnrFrom)),
                              Text(r.text.mid(tindexFrom, upperFrom - tindexFrom)));
            r.cur = r.stored;
            // By the AV number, the upper-case name and the current time prefix and stem.
            Keys& p = pending[waiting++];
            p.recno = i;
            p.key = {r.trimmedAvnr(), r.text.mid(upperFrom), timePrefix(r.cur.tindex),
                     stemOf(r.cur.persnr)};
            p.hash = {byAv_.prepare(p.key[0]), byName_.prepare(p.key[1]),
                      byTindex_.prepare(p.key[2]), byStem_.prepare(p.key[3])};
        }
        addPending();
        return true;
    }

    // The values of the current record that the repair writes, with its personal number and
    // time index as read already, or read here.
    Values values(Text persnr, Text tindex)
    {
        Values v;
        v.persnr = std::move(persnr);
        v.tindex = std::move(tindex);
        v.vrecno = long(db_.numAt(valuePos(kVrecno)));
        v.zu1 = db_.logAt(valuePos(kZu1));
        v.zu2 = db_.logAt(valuePos(kZu2));
        return v;
    }
    Values values() { return values(db_.strAt(valuePos(kPersnr)), db_.strAt(valuePos(kTindex))); }
    enum ValueField { kPersnr, kTindex, kVrecno, kZu1, kZu2 };
    int valuePos(ValueField f)
    {
        if (valuePos_[0] == -2)
            for (int k = 0; k < 5; ++k)
                valuePos_[k] = db_.fieldPos(
                    QString::fromLatin1(std::array{"PERSNR", "TINDEX", "VRECNO", "ZU1", "ZU2"}[k]));
        return valuePos_[f];
    }

    uint32_t count() const { return uint32_t(recs_.size()); }
    // A time index was written (or its write tried).
    bool wroteTimeIndex() const { return wroteTimeIndex_; }
    bool isDeleted(uint32_t i) const { return recs_[i - 1].deleted; }
    Rec& rec(uint32_t i) { return recs_[i - 1]; }

    static QStringView stemOf(QStringView persnr)
    {
        const qsizetype us = lastUnderscore(persnr);
        return persnr.left(us >= 0 ? us : rtrimmed(persnr).size());
    }
    static QStringView timePrefix(QStringView tindex) { return tindex.left(22); }
    void setTindex(Rec& r, const Text& v)
    {
        const bool moved = timePrefix(r.cur.tindex) != timePrefix(v);
        r.cur.tindex = v;
        if (moved && !r.deleted) {
            if (!v.owner.isNull())
                kept_.push_back(v.owner); // the key's text
            r.timeKey = byTindex_.add(timePrefix(v), r.recno);
        }
    }
    void setPersnr(Rec& r, const Text& v)
    {
        const bool moved = stemOf(r.cur.persnr) != stemOf(v);
        r.cur.persnr = v;
        if (moved && !r.deleted) {
            if (!v.owner.isNull())
                kept_.push_back(v.owner); // the key's text
            r.stemKey = byStem_.add(stemOf(v), r.recno);
        }
    }
    void setCur(Rec& r, const Values& v)
    {
        setTindex(r, v.tindex);
        setPersnr(r, v.persnr);
        r.cur = v;
    }
    // The records whose current time index begins with `prefix` (22 characters), ascending.
    std::vector<uint32_t> withTimePrefix(QStringView prefix)
    {
        std::vector<uint32_t> out;
        byTindex_.forEach(byTindex_.keyOf(prefix), [&](uint32_t j) {
            if (timePrefix(rec(j).cur.tindex) == prefix)
                out.push_back(j);
        });
        return sortedUnique(out);
    }
    // The records whose current personal number has the stem `stem`, ascending.
    std::vector<uint32_t> withStem(QStringView stem)
    {
        std::vector<uint32_t> out;
        byStem_.forEach(byStem_.keyOf(stem), [&](uint32_t j) {
            if (stemOf(rec(j).cur.persnr) == stem)
                out.push_back(j);
        });
        return sortedUnique(out);
    }
    static std::vector<uint32_t>& sortedUnique(std::vector<uint32_t>& v)
    {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }

    // A check that asks first: commit() only notes the records it would write, and
    // writePlanned() writes them once the user agreed.
    void planOnly() { plan_ = true; }
    bool planning() const { return plan_; }
    const std::set<uint32_t>& planned() const { return planned_; }
    // What the repair writes into record i, one line ("" when nothing).
    QString plannedLine(uint32_t i)
    {
        const Rec& r = rec(i);
        QString out;
        auto change = [&](const char* field, const QString& from, const QString& to) {
            out += QStringLiteral("  ") + QLatin1String(field) + QStringLiteral(" >") + from +
                   QStringLiteral("< -> >") + to + QLatin1Char('<');
        };
        auto yes = [](bool v) { return v ? QStringLiteral("T") : QStringLiteral("F"); };
        if (!sameText(r.cur.persnr, r.stored.persnr))
            change("PERSNR", rtrim(r.stored.persnr), rtrim(r.cur.persnr));
        if (r.cur.vrecno != r.stored.vrecno)
            change("VRECNO", QString::number(r.stored.vrecno), QString::number(r.cur.vrecno));
        if (!sameText(r.cur.tindex, r.stored.tindex))
            change("TINDEX", rtrim(r.stored.tindex), rtrim(r.cur.tindex));
        if (r.cur.zu1 != r.stored.zu1)
            change("ZU1", yes(r.stored.zu1), yes(r.cur.zu1));
        if (r.cur.zu2 != r.stored.zu2)
            change("ZU2", yes(r.stored.zu2), yes(r.cur.zu2));
        return out.isEmpty()
                   ? out
                   : QStringLiteral("Satz >") + QString::number(i) + QLatin1Char('<') + out + kCrLf;
    }
    // Writes what the planning noted; returns the lines of the records that could not be
    // written.
    QString writePlanned()
    {
        plan_ = false;
        QString failed;
        for (uint32_t i : planned_)
            if (!commit(i))
                failed += QStringLiteral("Satz >") + QString::number(i) +
                          QStringLiteral("< konnte nicht gespeichert werden.") + kCrLf;
        planned_.clear();
        return failed;
    }

    // Writes the fields of record i that differ from the file, under the record lock.
    bool commit(uint32_t i)
    {
        Rec& r = rec(i);
        if (sameValues(r.cur, r.stored))
            return true;
        if (plan_) {
            planned_.insert(i);
            return true;
        }
        if (beforeTimeIndex_ && !sameText(r.cur.tindex, r.stored.tindex))
            std::exchange(beforeTimeIndex_, {})();
        if (!db_.goTo(i))
            return false;
        if (keepLock_ && !tableHeld_)
            tableHeld_ = db_.lockFile();
        if (!LOCK(context_, owner_, &db_, QStringLiteral("R")))
            return false;
        // The lock re-read the record: when another workstation changed these fields since
        // they were read, nothing is overwritten.
        if (!alone_ && !sameValues(values(), r.stored)) {
            if (!tableHeld_)
                (void)db_.unlockAll(); // this lock wrote nothing: nothing waits for it
            return false;
        }
        bool ok = true;
        if (!sameText(r.cur.persnr, r.stored.persnr))
            ok = db_.putStr(QStringLiteral("PERSNR"), r.cur.persnr.toString()) && ok;
        if (!sameText(r.cur.tindex, r.stored.tindex)) {
            wroteTimeIndex_ = true;
            ok = db_.putStr(QStringLiteral("TINDEX"), r.cur.tindex.toString()) && ok;
        }
        if (r.cur.vrecno != r.stored.vrecno)
            ok = db_.putNum(QStringLiteral("VRECNO"), double(r.cur.vrecno)) && ok;
        if (r.cur.zu1 != r.stored.zu1)
            ok = db_.putLog(QStringLiteral("ZU1"), r.cur.zu1) && ok;
        if (r.cur.zu2 != r.stored.zu2)
            ok = db_.putLog(QStringLiteral("ZU2"), r.cur.zu2) && ok;
        ok = db_.flush() && ok;
        // The unlock may be where the record's keys reach the disk: its failure fails the write.
        if (!tableHeld_)
            ok = db_.unlockAll() && ok;
        if (ok)
            r.stored = r.cur;
        if (ok && tableHeld_)
            held_.push_back(i);
        else if (tableHeld_)
            takeBackHeld(i); // a batch that ended with this flush may have failed with it
        return ok;
    }

    // After a batch under the file lock failed: each record written since the lock was taken
    // reads what the file holds, so that nothing unwritten is kept as written; those that differ
    // from what was written are noted as unsaved (but `except`, which its caller reports).
    void takeBackHeld(uint32_t except)
    {
        for (uint32_t j : sortedUnique(held_)) {
            Rec& r = rec(j);
            if (!db_.goTo(j)) {
                if (j != except)
                    unsaved_.push_back(j); // not known to be written
                continue;
            }
            const Values onFile = values();
            if (sameValues(onFile, r.cur))
                continue;
            r.stored = onFile;
            setCur(r, onFile);
            if (j != except)
                unsaved_.push_back(j);
        }
        held_.clear();
    }

    QString newTimeIndex(uint32_t i) { return neuerZeitindex(rec(i).datum, i, clock_.now()); }

    // The chain of record i: its members (record numbers), doubtful name/postcode links and
    // the records that share its AV number under another name (two people, one number typed
    // twice: reported, never linked).
    std::vector<uint32_t> collect(uint32_t i, std::vector<uint32_t>& doubtful,
                                  std::vector<uint32_t>& doubledAv)
    {
        Rec& r = rec(i);
        // Most records stand alone: a record that is the only entry under each of its keys
        // finds itself by its time index and nothing else.
        if (byAv_.entries(r.avKey) <= 1 && byName_.entries(r.nameKey) <= 1 &&
            byTindex_.entries(r.timeKey) <= 1 && byStem_.entries(r.stemKey) <= 1)
            return {i};
        std::vector<uint32_t> members;
        const uint32_t stamp = ++stamp_; // mark_[j] == stamp: j is a member already
        auto in = [&](uint32_t j) { return mark_[j] == stamp; };
        auto add = [&](uint32_t j) {
            if (!in(j)) {
                mark_[j] = stamp;
                members.push_back(j);
            }
        };
        const QStringView name = r.trimmedName();

        // 1. AV number, while the name agrees too.
        const QStringView av = r.trimmedAvnr();
        if (!av.isEmpty())
            byAv_.forEach(r.avKey, [&](uint32_t j) {
                if (rec(j).trimmedName() == name)
                    add(j);
                else
                    doubledAv.push_back(j);
            });

        // 2. Time index: the records whose first 22 characters match, in index order, while
        //    their name equals.
        {
            std::vector<uint32_t> hits = withTimePrefix(timePrefix(r.cur.tindex));
            std::sort(hits.begin(), hits.end(), [&](uint32_t a, uint32_t b) {
                const int c = rec(a).cur.tindex.view().compare(rec(b).cur.tindex.view());
                return c < 0 || (c == 0 && a < b);
            });
            for (uint32_t j : hits) {
                if (rec(j).trimmedName() != name)
                    break;
                add(j);
            }
        }

        // 3. Name and postcode, in the order of the upper-case name, while name and postcode
        //    equal. Only collected here; decided after the personal-number search.
        std::vector<uint32_t> byNamePlz;
        const QStringView plz = r.trimmedPlz();
        if (!name.isEmpty() && !plz.isEmpty()) {
            bool equal = true; // the list is in record order
            byName_.forEach(r.nameKey, [&](uint32_t j) {
                const Rec& o = rec(j);
                equal = equal && o.trimmedName() == name && o.trimmedPlz() == plz;
                if (equal)
                    byNamePlz.push_back(j);
            });
        }

        // 4. Personal number stem.
        std::vector<uint32_t> byPersnr; // ascending
        const QStringView pn = r.cur.persnr;
        const qsizetype us = lastUnderscore(pn);
        const QStringView stem = us >= 0 ? pn.left(us) : pn;
        if (!stem.trimmed().isEmpty()) {
            for (uint32_t j : withStem(stem))
                if (j != i && rec(j).trimmedName() == name)
                    byPersnr.push_back(j);
        }

        for (uint32_t j : byNamePlz) {
            if (in(j) || std::binary_search(byPersnr.begin(), byPersnr.end(), j))
                continue;
            const Rec& o = rec(j);
            const QStringView oav = o.trimmedAvnr();
            const bool otherContract = !av.isEmpty() && !oav.isEmpty() && oav != av;
            const bool sameBirth =
                r.gebdatum.isValid() && o.gebdatum.isValid() && r.gebdatum == o.gebdatum;
            if (otherContract && !sameBirth) {
                doubtful.push_back(j);
                continue;
            }
            add(j);
        }
        for (uint32_t j : byPersnr)
            add(j);
        return members;
    }

    // Record j as a chain member: with the values the repair wants, or with `stored` the values
    // as the file holds them.
    FolgeGlied member(uint32_t j, bool stored = false)
    {
        const Rec& r = rec(j);
        const Values& v = stored ? r.stored : r.cur;
        FolgeGlied g;
        g.avnr = r.avnr().trimmed().toString();
        g.name = r.name().trimmed().toString();
        g.persnr = v.persnr.view().trimmed().toString();
        g.jahrG = r.jahrG().toString();
        const QStringView wh = r.wh().trimmed();
        g.wiederholung = wh.isEmpty() ? QString() : wh.right(1).toString();
        g.vpjahr = r.vpjahr().trimmed().toString();
        g.recno = j;
        g.vrecno = v.vrecno;
        g.tindex = v.tindex.toString();
        return g;
    }

    // Repairs a chain of two or more members (sorted by record number); appends to `prot`.
    void repair(std::vector<FolgeGlied>& m, QString& prot)
    {
        const int n = int(m.size());
        QString carried;
        int lastRep = 0;
        QString chainIndex;
        for (int K = 1; K <= n - 1; ++K) {
            FolgeGlied& P = m[size_t(K - 1)];
            FolgeGlied& F = m[size_t(K)];
            FolgeGlied& first = m[0];
            Rec& pr = rec(P.recno);
            Rec& fr = rec(F.recno);

            if (P.avnr == F.avnr && !P.jahrG.trimmed().isEmpty() && !(P.jahrG < F.jahrG)) {
                prot += QStringLiteral("Reihenfolge des Prüfungszeitraums stimmt nicht. Satz >") +
                        QString::number(F.recno) + QStringLiteral("< >") + F.jahrG +
                        QStringLiteral("< vorheriger Satz >") + QString::number(P.recno) +
                        QStringLiteral("< >") + P.jahrG + QStringLiteral("<") + kCrLf;
            }

            if (K == 1) {
                if (pr.cur.vrecno != 0) {
                    pr.cur.vrecno = 0;
                    P.vrecno = 0;
                }
                if (P.persnr.isEmpty()) {
                    const QString nr = QStringLiteral("F") + P.avnr + QStringLiteral("_000");
                    setPersnr(pr, nr);
                    P.persnr = nr;
                    carried = nr;
                    prot += QStringLiteral("Personal-Nummer >") + nr +
                            QStringLiteral("< aus AV-Nummer des 1. Satzes ") +
                            QString::number(P.recno) + QStringLiteral(" erstellt.") + kCrLf;
                }
                chainIndex = pr.cur.tindex.toString();
                if (!ownTimeIndex(chainIndex, P.recno)) {
                    chainIndex = newTimeIndex(P.recno);
                    setTindex(pr, chainIndex);
                    P.tindex = chainIndex;
                    prot += QStringLiteral("neuen Zeitindex >") + chainIndex +
                            QStringLiteral("< in Satz >") + QString::number(P.recno) +
                            QStringLiteral("< erstellt.") + kCrLf;
                }
            }

            const QString folge = QStringLiteral("Folge > ") + QString::number(K + 1);
            const QString tindexBefore = fr.cur.tindex.toString();

            if (differs(first.name, F.name)) {
                prot += folge + QStringLiteral("< ** Name >") + F.name +
                        QStringLiteral("< in Satz >") + QString::number(F.recno) +
                        QStringLiteral("< ungleich zu Name >") + first.name +
                        QStringLiteral(" in Satz >") + QString::number(first.recno) +
                        QStringLiteral("< **") + kCrLf;
            }
            if (differs(P.avnr, F.avnr)) {
                prot += folge + QStringLiteral("< ** Wechsel der AV-Nummer Satz >") +
                        QString::number(P.recno) + QStringLiteral("< von >") + P.avnr +
                        QStringLiteral("< zu >") + F.avnr + QStringLiteral("< in Satz >") +
                        QString::number(F.recno) +
                        QStringLiteral("< ** - ** Verweis auf vorherigen Satz >") +
                        QString::number(P.vrecno) + QStringLiteral("<") + kCrLf;
            }
            if (!F.wiederholung.isEmpty()) {
                const int rep = F.wiederholung.toInt();
                prot += folge + QStringLiteral("< ** Wiederholung >") + F.wiederholung +
                        QStringLiteral("<");
                if (P.avnr == F.avnr && rep <= lastRep)
                    prot += QStringLiteral(" * Fehler in Folge *");
                prot += kCrLf;
                lastRep = rep;
            }
            if (F.persnr.isEmpty()) {
                if (!carried.isEmpty()) {
                    const int cu = carried.lastIndexOf(QLatin1Char('_'));
                    if (cu >= 0)
                        carried = carried.left(cu + 1) + num3(K);
                    F.persnr = carried;
                    setPersnr(fr, carried);
                    prot += folge + QStringLiteral("< Personal-Nummer >") + carried +
                            QStringLiteral("< aus dem 1.Satz übernommen.") + kCrLf;
                }
            } else {
                const int fa = first.persnr.lastIndexOf(QLatin1Char('_'));
                const int A = fa >= 0 ? fa + 1 : int(first.persnr.size());
                const int fb = F.persnr.lastIndexOf(QLatin1Char('_'));
                const int B = fb >= 0 ? fb + 1 : int(F.persnr.size());
                if (first.persnr.left(A) != F.persnr.left(B)) {
                    // A first number without "_" never matches its followers' stems, so every
                    // run reports their numbers again; the write itself only happens when the
                    // value changes.
                    const QString nr = first.persnr.left(A) +
                                       (fa >= 0 ? QString() : QStringLiteral("_")) + num3(K);
                    F.persnr = nr;
                    setPersnr(fr, nr);
                    prot += folge + QStringLiteral("< Personal-Nummer >") + nr +
                            QStringLiteral("< aus dem 1.Satz neu generiert.") + kCrLf;
                }
                if (fa >= 0 && A == B && F.persnr.right(3).toInt() != K) {
                    const QString nr = first.persnr.left(A) + num3(K);
                    F.persnr = nr;
                    setPersnr(fr, nr);
                }
            }
            if (F.vrecno != long(P.recno)) {
                F.vrecno = long(P.recno);
                fr.cur.vrecno = long(P.recno);
            }
            if (!chainIndex.trimmed().isEmpty()) {
                const QString want = chainIndex.left(22) + QStringLiteral("_") + num2(K);
                if (rtrim(fr.cur.tindex) != want) {
                    setTindex(fr, want);
                    F.tindex = want;
                }
            }
            if (differs(P.avnr, F.avnr) && differs(P.name, F.name)) {
                // A different person: a chain of its own from here on. A record that already
                // stands as its own start keeps its time index, so that a second run writes
                // nothing.
                QString idx = tindexBefore;
                if (!ownTimeIndex(idx, F.recno)) {
                    idx = newTimeIndex(F.recno);
                    prot += QStringLiteral("neuen Zeitindex >") + idx +
                            QStringLiteral("< in Satz >") + QString::number(F.recno) +
                            QStringLiteral("< erstellt.") + kCrLf;
                }
                chainIndex = idx;
                setTindex(fr, idx);
                F.tindex = idx;
                setPersnr(fr, F.avnr);
                F.persnr = F.avnr;
                fr.cur.vrecno = 0;
                F.vrecno = 0;
            }

            if (!pr.cur.zu1 && !pr.cur.zu2) {
                pr.cur.zu1 = true;
                pr.cur.zu2 = true;
                if (commit(P.recno)) {
                    prot += QStringLiteral("Folge > ") + QString::number(K) +
                            QStringLiteral("< Satz >") + QString::number(P.recno) +
                            QStringLiteral(" hat Folgesatz >") + QString::number(F.recno) +
                            QStringLiteral("< - T1 und T2 wurde gesperrt.") + kCrLf;
                    releaseTable(); // the box waits for the user
                    if (!plan_)     // a check asks once for all its writes instead
                        context_.ui().information(owner_, QStringLiteral("Hinweis"),
                                                  pr.name().toString() + kCrLf +
                                                      QString::number(n) + kCrLf + kCrLf +
                                                      QStringLiteral("gesperrt"));
                }
            }
            for (uint32_t j : {P.recno, F.recno}) {
                if (!commit(j)) {
                    setCur(rec(j), rec(j).stored); // what could not be written is not pretended
                    prot += QStringLiteral("Satz >") + QString::number(j) +
                            QStringLiteral("< konnte nicht gespeichert werden.") + kCrLf;
                }
            }
        }
    }

    QString doubledAvLine(uint32_t i, uint32_t j)
    {
        const Rec& a = rec(std::min(i, j));
        const Rec& b = rec(std::max(i, j));
        return QStringLiteral("Doppelte AVNR >") + rtrim(a.avnr()) + QStringLiteral("< in Satz >") +
               QString::number(a.recno) + QStringLiteral("< >") + rtrim(a.name()) +
               QStringLiteral("< und Satz >") + QString::number(b.recno) + QStringLiteral("< >") +
               rtrim(b.name()) +
               QStringLiteral("<: verschiedene Namen - nicht verknüpft, bitte prüfen.") + kCrLf;
    }

    QString doubtfulLine(uint32_t i, uint32_t j)
    {
        const Rec& a = rec(i);
        return QStringLiteral("Zweifelhafte Verknüpfung: Satz >") +
               QString::number(std::min(i, j)) + QStringLiteral("< und Satz >") +
               QString::number(std::max(i, j)) + QStringLiteral("< haben gleichen Namen >") +
               rtrim(a.name()) + QStringLiteral("< und gleiche PLZ >") + rtrim(a.plz()) +
               QStringLiteral("<, aber verschiedene AV-Nummern >") +
               rtrim(rec(std::min(i, j)).avnr()) + QStringLiteral("< >") +
               rtrim(rec(std::max(i, j)).avnr()) +
               QStringLiteral("< - nicht verknüpft, bitte prüfen.") + kCrLf;
    }

    // The pairs of records reported already: (0 doubtful link, 1 doubled AV number, lower
    // record, higher record).
    std::set<std::tuple<int, uint32_t, uint32_t>> reportedPairs;

  private:
    edk::RunContext& context_;
    QWidget* owner_;
    Db& db_;
    bool keepLock_ = false, tableHeld_ = false, wroteTimeIndex_ = false, plan_ = false,
         alone_ = false;
    std::function<void()> beforeTimeIndex_;
    std::set<uint32_t> planned_;
    std::vector<uint32_t> held_;             // written since the file lock was taken
    std::vector<uint32_t> unsaved_;          // see takeUnsaved
    int valuePos_[5] = {-2, -2, -2, -2, -2}; // PERSNR, TINDEX, VRECNO, ZU1, ZU2; -2 not yet found
    TextStore texts_; // the records' texts (Rec::text and their stored values)
    std::vector<Rec> recs_;
    LocalClock clock_;
    std::vector<uint32_t> mark_; // per record number: the collect() that took it (stamp_)
    uint32_t stamp_ = 0;
    KeyLists byAv_;   // by AV number without trailing blanks
    KeyLists byName_; // by upper-case name without trailing blanks
    // The records (not deleted) by the first 22 characters of their current time index and by
    // the stem of their current personal number (the text before its last "_", or the whole
    // number without trailing blanks), so that a chain is found without reading every record
    // again. A change of either value notes the record under its new key; an entry under a key
    // the record has left stays behind and is passed over when read (withTimePrefix, withStem).
    KeyLists byTindex_;
    KeyLists byStem_;
    // The keys view the records' texts (in texts_) and the values the run made, kept here for
    // the run's length.
    std::vector<QString> kept_;
};

} // namespace tables::satzfolge
