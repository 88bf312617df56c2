#include "common/tables/Tabellen_Reorg.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Kettenverweise.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/file_swap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace tables
{

namespace
{

// The repeat links (VRECNO) of the new table `fresh`, which holds the records of `original`
// that are not marked as deleted: taken over in their order (`inOrder`), each link names the
// new number of the record it named (0 where that one was dropped; a value that named no record
// stays as it is); in another order, each is found again by its chain. False when a record could
// not be read or written.
bool verweiseUebernehmen(Db& original, Db& fresh, bool inOrder)
{
    if (!inOrder)
        return kettenVerweiseSetzen(fresh, {});
    VerweiseDerKopie kopie;
    uint32_t neu = 0;
    for (uint32_t r = 1; r <= original.recordCount(); ++r) {
        if (!original.goTo(r))
            return false;
        if (!original.deleted())
            kopie.kopiert(r, ++neu);
    }
    return neu == fresh.recordCount() && kopie.schreiben(fresh, original.recordCount());
}

using edk::kCrLf;
const QString kAbort = QStringLiteral("Der Vorgang wird abgebrochen.");
const QString kOriginalKept = QStringLiteral("Die ursprüngliche Datei ist unverändert erhalten.");

// Restores the data path and closes the wait box on every way out.
class RunGuard
{
  public:
    RunGuard(edk::RunContext& context, bool programFolder)
        : context_(context), saved_(dataPath(context))
    {
        if (programFolder)
            setDataPath(context_, programPath(context_));
        context_.mainWindow().showWaitBox(QStringLiteral("Datei-Reorganisation"));
        context_.ui().processEvents();
    }
    ~RunGuard()
    {
        setDataPath(context_, saved_);
        context_.mainWindow().closeWaitBox();
    }

  private:
    edk::RunContext& context_;
    QString saved_;
};

// The temporary files of one run; removed on every way out unless released.
class TempFiles
{
  public:
    void add(const QString& f) { files_ << f; }
    void removeNow()
    {
        for (const QString& f : files_)
            QFile::remove(f);
    }
    ~TempFiles() { removeNow(); }

  private:
    QStringList files_;
};

QString memoOf(edk::RunContext& context, const QString& dbf)
{
    return dbf.left(dbf.size() - 4) + memoExtension(context);
}

// The memo file beside a table, in whatever letter case it was written.
QString existingMemo(edk::RunContext& context, const QString& dbf)
{
    for (const QString& ext : {memoExtension(context), memoExtension(context).toLower()}) {
        const QString m = dbf.left(dbf.size() - 4) + ext;
        if (QFileInfo::exists(m))
            return m;
    }
    return {};
}

// Records of an open table that are not marked as deleted; -1 when one cannot be read.
long long visibleCount(Db& db)
{
    long long n = 0;
    const uint32_t count = db.recordCount();
    for (uint32_t i = 1; i <= count; ++i) {
        if (!db.goTo(i))
            return -1;
        if (!db.deleted())
            ++n;
    }
    return n;
}

long long visibleCount(edk::RunContext& context, const QString& file)
{
    std::unique_ptr<Db> db = context.engine().open(file, Share::Exclusive, true);
    if (!db || !db->isOpen())
        return -1;
    const long long n = visibleCount(*db);
    db->closeUnchanged();
    return n;
}

// The temporary tables of reorganisations of `file` that were cut off ("RG", six characters,
// S, I or N, "_" and the table's name): each one that nobody holds open any more goes, with its
// memo file. Runs after the swap recovery of the table's open, which has used what a cut-off
// swap named.
void removeLeftovers(edk::RunContext& context, const QString& file)
{
    const QFileInfo table(file);
    const QString folder = table.absolutePath();
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("RG??????[SIN]_") + table.fileName()},
                                QDir::Files | QDir::CaseSensitive)) {
        const QString dbf = folder + QLatin1Char('/') + name;
        {
            std::unique_ptr<Db> t = context.engine().open(dbf, Share::Exclusive);
            if (!t || !t->isOpen())
                continue; // another run is still writing it
        }
        const QString memo = existingMemo(context, dbf);
        QFile::remove(dbf);
        if (!memo.isEmpty())
            QFile::remove(memo);
    }
}

} // namespace

ReorgOutcome reorganiseFile(edk::RunContext& context, QWidget* owner, const QString& file,
                            const ReorgPlan& plan)
{
    ReorgOutcome out;
    // One exclusive open of the original from the count to the swap: nobody else can open,
    // change or swap the table meanwhile, and the records are read through it.
    std::unique_ptr<Db> original = context.engine().open(file, Share::Exclusive, true);
    if (!original || !original->isOpen()) {
        out.failed = ReorgStep::Open;
        return out;
    }
    out.expected = visibleCount(*original);
    if (out.expected < 0) {
        out.failed = ReorgStep::Open;
        return out;
    }
    // Every file the swap renames must be this user's to rename: in a folder with the sticky bit
    // another's file stops the run here, before anything is built or removed.
    {
        const QString memo = existingMemo(context, file);
        QStringList renamed{file, file + QStringLiteral(".BAK")};
        if (!memo.isEmpty())
            renamed << memo << memo + QStringLiteral(".BAK");
        for (const ReorgPlan::Index& ix : plan.indexes)
            renamed << ix.path;
        for (const QString& f : renamed) {
            if (!QFileInfo::exists(f))
                continue;
            out.rights = edk::umbenennenVerweigert(f, QStringLiteral("Die Reorganisation"));
            if (!out.rights.isEmpty()) {
                out.failed = ReorgStep::MoveAside;
                return out;
            }
        }
    }
    removeLeftovers(context, file);

    const QString tmpBase = QFileInfo(file).absolutePath() + QStringLiteral("/RG") +
                            QUuid::createUuid().toString(QUuid::Id128).left(6).toUpper();
    TempFiles temps;
    QString source;           // a sorted copy; empty: the held original
    QStringList sortedCopies; // with their memo files

    if (plan.physicalSort) {
        const QString sorted = tmpBase + QStringLiteral("S_") + QFileInfo(file).fileName();
        sortedCopies << sorted << memoOf(context, sorted);
        temps.add(sorted);
        temps.add(memoOf(context, sorted));
        if (!plan.structure.empty() &&
            (std::none_of(plan.structure.begin(), plan.structure.end(),
                          [](const StructField& f) { return f.name == QLatin1String("JAHR_G"); }) ||
             !context.engine().sortTo(*original, sorted,
                                      {QStringLiteral("JAHR_G"), QStringLiteral("AVNR")}))) {
            out.failed = ReorgStep::Sort;
            return out;
        }
        source = sorted;
    }
    if (!plan.sortField.isEmpty()) {
        const QString sorted = tmpBase + QStringLiteral("I_") + QFileInfo(file).fileName();
        sortedCopies << sorted << memoOf(context, sorted);
        temps.add(sorted);
        temps.add(memoOf(context, sorted));
        const QString from = source.isEmpty() ? file : source;
        auto progress =
            context.mainWindow().progress(owner, QStringLiteral("Indiziere Temporäre Datenbank"));
        progress->setCaption(QStringLiteral("Indiziere Temporäre Datenbank"));
        progress->setCount(uint32_t(out.expected));
        progress->updateText(QStringLiteral("Erstelle Index ") + tmpBase + QStringLiteral(" in ") +
                             from);
        const bool sortedOk = source.isEmpty()
                                  ? context.engine().sortTo(*original, sorted, {plan.sortField})
                                  : context.engine().sortTo(source, sorted, {plan.sortField});
        if (sortedOk) {
            source = sorted;
        } else {
            // Without the order the records are taken over unsorted.
            context.ui().error(owner, QString(),
                               QStringLiteral("Fehler bei Indizierung") + kCrLf +
                                   QStringLiteral("Datei ") + from + kCrLf +
                                   QStringLiteral("Index ") + plan.sortField);
        }
        progress->end();
    }

    // The new table under its temporary name.
    const QString fresh = tmpBase + QStringLiteral("N_") + QFileInfo(file).fileName();
    temps.add(fresh);
    temps.add(memoOf(context, fresh));
    if (!context.engine().create(fresh, plan.structure, plan.ansi)) {
        out.failed = ReorgStep::Create;
        return out;
    }
    {
        std::unique_ptr<Db> dst = context.engine().open(fresh, Share::Exclusive);
        bool ok = dst && dst->isOpen();
        // No value changes on its way into the new layout unasked: the values it would change are
        // named before the first record is taken over (a sorted copy holds the same values).
        bool takeChanged = false;
        if (ok && !context.engine().valueChanges(*dst, *original, out.changes,
                                                 std::numeric_limits<int>::max())) {
            dst->closeUnchanged(); // its failure is the one reported
            out.failed = ReorgStep::Copy;
            return out;
        }
        if (ok && !out.changes.isEmpty()) {
            if (!plan.acceptChanges || !plan.acceptChanges(out.changes)) {
                dst->closeUnchanged(); // nothing was taken over
                out.failed = ReorgStep::Values;
                return out;
            }
            takeChanged = true;
        }
        if (ok && takeChanged) {
            std::unique_ptr<Db> from =
                source.isEmpty() ? nullptr : context.engine().open(source, Share::Exclusive, true);
            ok = (!source.isEmpty() && (!from || !from->isOpen()))
                     ? false
                     : context.engine().appendChanged(*dst, from ? *from : *original) >= 0;
            if (from)
                from->closeUnchanged();
        } else if (ok) {
            ok = (source.isEmpty() ? context.engine().appendFrom(*dst, *original)
                                   : context.engine().appendFrom(*dst, source)) >= 0;
        }
        if (dst && dst->isOpen()) {
            ok = ok && dst->pack() && verweiseUebernehmen(*original, *dst, source.isEmpty());
            ok = ok && (!plan.fill || plan.fill(*original, *dst));
            ok = ok && dst->flush();
            ok = dst->close() && ok; // the exclusive copy reaches the disk at its close
        }
        if (!ok) {
            out.failed = ReorgStep::Copy;
            return out;
        }
    }
    // The sorted copies have served: they go before the swap, so that a run cut off after it
    // leaves none behind.
    for (const QString& f : sortedCopies)
        QFile::remove(f);
    out.got = visibleCount(context, fresh);
    if (out.got != out.expected) {
        out.failed = ReorgStep::Count;
        return out;
    }

    // The swap, while the original is still held: every old file -> its second name, every new
    // file -> its name. The swap record names each of these files from before the first index
    // file is built, so that a run cut off at any step is undone (or finished) by the next open
    // of the table or the next start.
    const QString memo = existingMemo(context, file);
    // The second name of an old file while the swap runs is the run's own, never one that
    // stands before the run (a copy an earlier run kept): the record of a run cut off puts back
    // only what this run moved.
    const auto secondName = [&](const QString& target) {
        return tmpBase + QStringLiteral("N_") + QFileInfo(target).fileName() +
               QStringLiteral(".BAK");
    };
    const QString freshMemo = memoOf(context, fresh);
    const QString newMemo = memoOf(context, file);
    const bool freshHasMemo = QFileInfo::exists(freshMemo);
    struct Move {
        QString target, temp, backup;
        bool existed = true;                   // an old file stands under the name
        bool replaced = true;                  // a new file takes the name
        ReorgStep asideFail = ReorgStep::None; // named when the old file cannot move aside
        ReorgStep takeFail = ReorgStep::None;  // ... when the new file cannot take the name
        QString index{};                       // the index file this is about, else empty
        bool dropBackup = true;                // the old file goes once the swap is done
        bool aside = false, moved = false;     // how far the swap got with it
    };
    std::vector<Move> moves{{.target = file,
                             .temp = fresh,
                             .backup = secondName(file),
                             .existed = true,
                             .replaced = true,
                             .asideFail = ReorgStep::MoveAside,
                             .takeFail = ReorgStep::TakeName,
                             .dropBackup = !plan.keepBackup}};
    if (!memo.isEmpty()) {
        const bool sameName = freshHasMemo && newMemo == memo;
        moves.push_back({.target = memo,
                         .temp = sameName ? freshMemo : memo + QStringLiteral(".NEU"),
                         .backup = secondName(memo),
                         .existed = true,
                         .replaced = sameName,
                         .asideFail = ReorgStep::MoveMemoAside,
                         .takeFail = ReorgStep::TakeMemoName,
                         .dropBackup = !plan.keepBackup});
    }
    if (freshHasMemo && newMemo != memo)
        moves.push_back({.target = newMemo,
                         .temp = freshMemo,
                         .backup = secondName(newMemo),
                         .existed = false,
                         .replaced = true,
                         .asideFail = ReorgStep::MoveMemoAside,
                         .takeFail = ReorgStep::TakeMemoName,
                         .dropBackup = true});
    for (const ReorgPlan::Index& ix : plan.indexes) {
        // The run's own names: the new file beside the new table, the old one's second name.
        const QString temp = tmpBase + QStringLiteral("N_") + QFileInfo(ix.path).fileName();
        const bool existed = QFileInfo::exists(ix.path);
        if (ix.keyExpr.isEmpty() && !existed)
            continue;
        temps.add(temp);
        moves.push_back({.target = ix.path,
                         .temp = temp,
                         .backup = secondName(ix.path),
                         .existed = existed,
                         .replaced = !ix.keyExpr.isEmpty(),
                         .asideFail = ReorgStep::MoveAside,
                         .takeFail = ReorgStep::TakeName,
                         .index = ix.path,
                         .dropBackup = true});
    }
    const auto pairsOf = [&](bool asideOnly) {
        std::vector<xbase::SwapPair> pairs;
        for (const Move& m : moves)
            if (!asideOnly || m.aside)
                pairs.push_back({m.target.toStdString(), m.temp.toStdString(),
                                 m.backup.toStdString(), m.existed});
        return pairs;
    };
    xbase::SwapRecord record;
    {
        xbase::SwapIndexFiles indexFiles;
        for (const ReorgPlan::Index& ix : plan.indexes)
            indexFiles.push_back(QFile::encodeName(QFileInfo(ix.path).fileName()).toStdString());
        xbase::Error err;
        if (!record.create(file.toStdString(), err, xbase::SwapSubject::TableFiles,
                           std::move(indexFiles)) ||
            !record.write(xbase::SwapRecord::Stage::Building, pairsOf(false), err)) {
            record.remove();
            out.failed = ReorgStep::MoveAside;
            return out;
        }
    }
    // Stops the run before the swap: the new files go, then the record that names them.
    const auto abandon = [&](ReorgStep step, const QString& index) {
        temps.removeNow();
        record.remove();
        out.failed = step;
        out.index = index;
        return out;
    };

    // The index files of the new table under their temporary names.
    if (std::any_of(moves.begin(), moves.end(), [](const Move& m) { return !m.index.isEmpty(); })) {
        std::unique_ptr<Db> dst = context.engine().open(fresh, Share::Exclusive);
        if (!dst || !dst->isOpen())
            return abandon(ReorgStep::Copy, {});
        auto progress =
            context.mainWindow().progress(owner, QStringLiteral("Datei-Reorganisation"));
        progress->setCaption(QStringLiteral("Datei-Reorganisation"));
        for (const Move& m : moves) {
            if (m.index.isEmpty() || !m.replaced)
                continue;
            const auto key =
                std::find_if(plan.indexes.begin(), plan.indexes.end(),
                             [&](const ReorgPlan::Index& ix) { return ix.path == m.index; });
            const QFileInfo shown(m.index);
            progress->setCount(uint32_t(out.got));
            progress->updateText(QStringLiteral("Erstelle Index ") + shown.path() +
                                 QLatin1Char('/') + shown.completeBaseName() +
                                 QStringLiteral(" in ") + file);
            uint32_t n = 0;
            if (!dst->createIndexAs(m.temp, shown.completeBaseName(), key->keyExpr,
                                    [&](uint32_t) { progress->updateBar(++n); })) {
                progress->end();
                dst->closeUnchanged(); // abandoned: its failure is the one reported
                return abandon(ReorgStep::Copy, m.index);
            }
        }
        if (!dst->close()) {
            progress->end();
            return abandon(ReorgStep::Copy, {});
        }
        progress->end();
    }

    const auto& rename = context.renameFile;
    // Puts every file back under its name; the record stays for the next open when that fails.
    const auto rollBack = [&](const Move& failed) {
        bool back = true;
        for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
            if (m->moved && !rename(m->target, m->temp))
                back = QFile::remove(m->target) && back;
            if (m->aside)
                back = rename(m->backup, m->target) && back;
        }
        if (back)
            record.remove();
        out.index = failed.index;
        return out;
    };
    {
        xbase::Error err;
        if (!record.write(xbase::SwapRecord::Stage::Swapping, pairsOf(false), err))
            return abandon(ReorgStep::MoveAside, {});
    }
    for (Move& m : moves) {
        if (!m.existed)
            continue;
        if (!rename(m.target, m.backup)) {
            out.failed = m.asideFail;
            return rollBack(m);
        }
        m.aside = true;
    }
    // The old files' second names reach the disk before a new file takes a name: a power cut
    // that kept a new file's name and lost an old file's second name would lose the old file.
    if (!xbase::syncFolder(QFile::encodeName(QFileInfo(file).absolutePath()).toStdString())) {
        out.failed = moves.front().asideFail;
        return rollBack(moves.front());
    }
    // The table's own name stays away until every other new file stands, and its new file comes
    // last: nobody opens the table with some of its files new and some old.
    for (size_t i = 1; i <= moves.size(); ++i) {
        Move& m = moves[i % moves.size()];
        if (!m.replaced)
            continue;
        if (!rename(m.temp, m.target)) {
            out.failed = m.takeFail;
            return rollBack(m);
        }
        m.moved = true;
    }
    // Every new file stands, whole on the disk: the record says that the run is done (a run cut
    // off from here on is finished, its second names removed). The old table and memo become
    // the user's copies under their ".BAK" names, in place of those an earlier run kept; a copy
    // that cannot take its name goes with the other second names.
    // The names reach the disk before the run goes on (the "done" stage syncs the folder; without
    // it the folder's own sync does): a folder that cannot be synced keeps the record, which the
    // next open finishes, and the run says that the new table did not take the name.
    {
        const std::vector<xbase::SwapPair> aside = pairsOf(true);
        xbase::Error err;
        if (aside.empty() || !record.write(xbase::SwapRecord::Stage::Done, aside, err)) {
            if (!xbase::syncFolder(
                    QFile::encodeName(QFileInfo(file).absolutePath()).toStdString())) {
                out.failed = ReorgStep::TakeName;
                return out;
            }
            record.remove();
        }
    }
    for (Move& m : moves) {
        if (m.dropBackup || !m.aside)
            continue;
        // One rename that replaces the earlier copy: the name holds the one copy or the other.
        const QString copy = m.target + QStringLiteral(".BAK");
        if (::rename(QFile::encodeName(m.backup).constData(),
                     QFile::encodeName(copy).constData()) == 0)
            m.aside = false;
        else
            m.dropBackup = true;
    }
    for (const Move& m : moves) {
        if (!m.dropBackup || !m.aside)
            continue;
        const bool removed = QFile::remove(m.backup);
        if (m.index.isEmpty())
            out.backupRemoved = removed && out.backupRemoved;
    }
    record.remove();
    // Released only now: whoever opens the table next finds the new one complete. It was only
    // held and read: its files were replaced, not written through it.
    original->closeUnchanged();
    return out;
}

QString listedChanges(const QStringList& changes)
{
    constexpr qsizetype kShown = 30;
    QString out = changes.mid(0, kShown).join(kCrLf);
    if (changes.size() > kShown)
        out += kCrLf + QStringLiteral("… und %1 weitere").arg(changes.size() - kShown);
    return out;
}

bool REORG(edk::RunContext& context, QWidget* owner, const QString& tableIn,
           const QString& sortFieldIn, bool programFolder, bool physicalSort)
{
    RunGuard guard(context, programFolder);
    QString table = tableIn;
    table.remove(QLatin1Char('*'));
    table.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString sortField = sortFieldIn.trimmed() == QLatin1String("keine Sortierung")
                                  ? QString()
                                  : sortFieldIn.trimmed();

    const QString folder = dataPath(context);
    const QString file = folder + table + QStringLiteral(".DBF");
    const QString baseName = QFileInfo(file).completeBaseName();
    Structure def;
    if (!definitionFor(baseName, def) || table.contains(QLatin1String("..")) ||
        !insideDataPath(context, file)) {
        context.ui().error(owner, QString(),
                           QStringLiteral("DAT_Create") + kCrLf + QStringLiteral("Datei ") +
                               folder + table + kCrLf + QStringLiteral("gibt es doch garnicht"));
        return false;
    }
    auto fail = [&](const QString& text) {
        context.ui().error(owner, QString(), text + kCrLf + kOriginalKept + kCrLf + kAbort);
        return false;
    };
    auto faulty = [&](const QString& text) {
        context.ui().error(owner, QString(), text);
        context.ui().information(owner, QStringLiteral("ACHTUNG !"),
                                 QStringLiteral("Datei-Reorganisation fehlerhaft.") + kCrLf +
                                     kOriginalKept);
        return false;
    };
    if (!QFileInfo::exists(file))
        return fail(QStringLiteral("Die Datei ") + file + QStringLiteral(" ist nicht vorhanden !"));

    ReorgPlan plan;
    plan.structure = def;
    plan.ansi = baseName == QLatin1String("ZUGANG");
    plan.sortField = sortField;
    plan.physicalSort = physicalSort;
    // The records get new numbers: the table's index files are built with it. In the program
    // folder only those that stand there are renewed.
    for (const IndexOrder& o : indexOrders()) {
        const QString index = folder + o.order + indexExtension(context);
        if (o.table == baseName.toUpper() && (!programFolder || QFileInfo::exists(index)))
            plan.indexes.push_back({index, o.keyExpr});
    }
    // The imports' own order of the candidates goes; they build it again when it is missing.
    if (baseName.toUpper() == QLatin1String("PRUEFUNG"))
        plan.indexes.push_back({folder + QStringLiteral("INPERSNR") + indexExtension(context), {}});
    plan.acceptChanges = [&](const QStringList& changes) {
        return context.ui().askYesNo(owner, QStringLiteral("Datei-Reorganisation"),
                                     QStringLiteral("Bei der Reorganisation von ") + file +
                                         QStringLiteral(" würden diese Werte verändert:") + kCrLf +
                                         kCrLf + listedChanges(changes) + kCrLf + kCrLf +
                                         QStringLiteral("Sollen die Werte so übernommen werden?") +
                                         kCrLf +
                                         QStringLiteral("Bei -Nein- bleibt die Datei unverändert."),
                                     ui::Reply::No);
    };
    const ReorgOutcome r = reorganiseFile(context, owner, file, plan);
    if (!r.rights.isEmpty())
        return fail(r.rights);
    if (!r.index.isEmpty() && r.failed == ReorgStep::Copy)
        return faulty(QStringLiteral("Fehler bei Indizierung") + kCrLf + QStringLiteral("Datei ") +
                      file + kCrLf + QStringLiteral("Index ") + r.index);
    if (!r.index.isEmpty())
        return fail(QStringLiteral("Die Indexdatei ") + r.index +
                    QStringLiteral(" konnte zur Reorganisation nicht ersetzt werden !"));
    switch (r.failed) {
    case ReorgStep::None:
        break;
    case ReorgStep::Open:
    case ReorgStep::MoveAside:
        return fail(QStringLiteral("DBF-Datei konnte zur Reorganisation nicht umbenannt werden !"));
    case ReorgStep::Sort:
        return fail(QStringLiteral("Die Datei ") + file +
                    QStringLiteral(" konnte nicht physikalisch sortiert werden !"));
    case ReorgStep::Create:
        return faulty(QStringLiteral("DAT_Create") + kCrLf + folder + table + kCrLf +
                      QStringLiteral("konnte nicht erzeugt werden"));
    case ReorgStep::Copy:
        return faulty(QStringLiteral("Temp-Datei konnte nicht übernommen werden"));
    case ReorgStep::Count:
        return faulty(QStringLiteral("Temp-Datei konnte nicht übernommen werden") + kCrLf +
                      QStringLiteral("Erwartet ") + QString::number(r.expected) +
                      QStringLiteral(" Datensätze, übernommen ") + QString::number(r.got));
    case ReorgStep::Values:
        return fail(QStringLiteral("Die Werte der Datei ") + file +
                    QStringLiteral(" passen nicht unverändert in die neue Struktur !"));
    case ReorgStep::MoveMemoAside:
        return fail(memoExtension(context) +
                    QStringLiteral("-Datei konnte zur Reorganisation nicht umbenannt werden !"));
    case ReorgStep::TakeName:
    case ReorgStep::TakeMemoName:
        return fail(QStringLiteral("Die neue Datei konnte nicht an die Stelle von ") + file +
                    QStringLiteral(" treten !"));
    }

    context.ui().information(owner, QStringLiteral("Hinweis"),
                             QStringLiteral("Datei-Reorganisation") + kCrLf + file + kCrLf +
                                 QStringLiteral("beendet."));
    return true;
}

} // namespace tables
