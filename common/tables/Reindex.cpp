#include "common/tables/Reindex.h"
#include "common/tables/Indexdateien.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Packen.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"
#include "platform/xbase/data_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tables
{

namespace
{
using edk::kCrLf;

const QString kCandidates = QStringLiteral("PRUEFUNG");
const QString kExaminers = QStringLiteral("PRUEFER");

QString indexPath(edk::RunContext& context, const QString& order)
{
    return dataPath(context) + order + indexExtension(context);
}

QStringList ordersOf(const QString& table)
{
    QStringList out;
    for (const IndexOrder& o : indexOrders())
        if (o.table == table)
            out << o.order;
    return out;
}

// What stood in a run's way, as far as it decides what the user is told to do: another program
// holding the table, a file that is a link or has a second name (its reason says what to do
// with it), a full disk, a right this user lacks (its reason names the file and who can give
// it), or anything else.
enum class Cause { Other, InUse, Link, Space, Rights };

// The cause of a failure that the engine's reason `why` tells: a full disk or quota is told by
// the system's own words in it.
Cause causeOf(const QString& why)
{
    for (const int e : {ENOSPC, EDQUOT})
        if (why.contains(QString::fromLocal8Bit(std::strerror(e))))
            return Cause::Space;
    return Cause::Other;
}

// One thing a run could not do: what (the file), why, and whether a box of its own named it
// with its reason already.
struct Failure {
    QString what;
    QString why;
    bool told = false;
    Cause cause = causeOf(why);
    // As the closing box lists it: the reason only where no box named it before.
    QString line() const { return told ? what : what + QStringLiteral(": ") + why; }
};

// What a run could not do, and whether a table was refused because another program or
// workstation has it open.
struct RunFailures {
    std::vector<Failure> failures;
    bool tableInUse = false;
    QString chainReport; // the chain check's report (what it wrote or would have written)
    QStringList lines() const
    {
        QStringList out;
        for (const Failure& f : failures)
            out << f.line();
        return out;
    }
};

// The run that packs the table as part of the re-index, as its refusal names it.
const QString kPackRun = QStringLiteral("Das Packen beim Indizieren (Datenbanken - Index neu)");

// True when the open table holds a record marked as deleted (the pack renumbers the records).
bool holdsDeleted(Db& db)
{
    for (uint32_t r = 1; r <= db.recordCount(); ++r)
        if (db.goTo(r) && db.deleted())
            return true;
    return false;
}

// Makes the files of `orders` unusable for every other open until they are built anew: each is
// marked as in the middle of a change, or removed where the mark cannot be written.
void setAside(edk::RunContext& context, Db& db, const QStringList& orders)
{
    for (const QString& order : orders) {
        const QString path = indexPath(context, order);
        if (QFileInfo::exists(path) && !db.markIndexStale(path))
            context.engine().removeIndexFile(path);
    }
}

// Why a run does not do a step, and what kind of cause that is.
struct Refusal {
    QString why; // empty: nothing stands in the way
    Cause cause = Cause::Other;
};

// Why the pack of `table` would be refused before it starts: a file of the table this user may
// not rename (a folder with the sticky bit), with its owner and who is to run it, or one of its
// files (an index file of `orders` included) that is a link, which no run writes through,
// with its target: the pack would renumber the records that file's keys point to; empty when
// nothing stands in the way.
Refusal packRefused(edk::RunContext& context, const QString& table, const QStringList& orders)
{
    const QString stem = table.left(table.size() - 4);
    const QString ext = memoExtension(context);
    QStringList files{table, stem + ext, stem + ext.toLower()};
    for (const QString& order : orders)
        files << indexPath(context, order);
    for (const QString& f : files)
        if (QFileInfo(f).isSymLink() &&
            xbase::caseAlias(QFile::encodeName(f).toStdString()).empty())
            return {QStringLiteral("Die Datei ") + f + QStringLiteral(" bleibt unverändert: ") +
                        QString::fromStdString(xbase::errorText(
                            xbase::kLinkedFile, QFile::encodeName(f).toStdString())) +
                        QLatin1Char('.'),
                    Cause::Link};
    for (const QString& f : {table, stem + ext, stem + ext.toLower()})
        if (QFileInfo::exists(f))
            if (const QString why = edk::umbenennenVerweigert(f, kPackRun); !why.isEmpty())
                return {why, Cause::Rights};
    return {};
}

// The run that builds the index files, as a refusal names it.
const QString kIndexRun = QStringLiteral("Das Indizieren (Datenbanken - Index neu)");

// Takes the index file at `path` off a second name it has (a hard link), so that it is built
// under its own name as a new file and the file the other name stands for stays as it is: the
// name at `path` is removed. Why that could not be done (the file is left as it is, and the
// run neither builds nor marks it); empty when the file has no second name or it was taken off.
Refusal takeOffSecondName(edk::RunContext& context, const QString& path)
{
    if (!hasSecondName(path))
        return {};
    const QString what = indexFileMismatch(path);
    if (context.engine().removeIndexFile(path) && !QFileInfo::exists(path))
        return {};
    const QString denied = edk::umbenennenVerweigert(path, kIndexRun);
    return {what + kCrLf + QStringLiteral("Sie bleibt unverändert und wird nicht neu erstellt: ") +
                (denied.isEmpty() ? QStringLiteral("ihr Name kann nicht entfernt werden.")
                                  : kCrLf + denied),
            Cause::Link};
}

// Why the index file of `job` was not built: where this user lacks a right on a file, that
// file with its owner, its rights and what to do; else the engine's reason.
QString buildFailure(const Db::IndexJob& job)
{
    if (!job.deniedFile.isEmpty())
        if (const QString recht = edk::fehlendesRecht({}, job.deniedFile); !recht.isEmpty())
            return recht;
    return job.error.isEmpty() ? QStringLiteral("konnte nicht erstellt werden") : job.error;
}

// Packs the open table, builds the chosen orders of it (and `extra`, files of its own besides
// the orders) and closes it; each failure adds its file and reason to `failures` (and, unless
// `quiet`, shows its box, which names the reason). A pack that removes records renumbers them:
// then every file of the table is built, whichever order was asked for. The engine builds each
// file in the place of the old one, so that a run cut off at any point leaves the old file, the
// whole new one or a file marked for the rebuild. With `keep` the close hands over what the
// table holds of its records, for the caller's next open of it.
std::unique_ptr<Db::KeptRecords> buildTable(edk::RunContext& context, QWidget* owner, Db& db,
                                            const QString& table, const QString& index,
                                            const std::vector<IndexOrder>& extra,
                                            const QString& caption, RunFailures& failures,
                                            bool quiet, bool keep = false)
{
    const QString tableFileName = dataPath(context) + table + QStringLiteral(".DBF");
    auto progress = context.mainWindow().progress(owner, caption);
    progress->setCaption(caption);
    const bool packRemoves = db.recordCount() > 0 && holdsDeleted(db);
    std::vector<IndexOrder> orders;
    for (const IndexOrder& o : indexOrders())
        if (o.table == table && (index.isEmpty() || index == o.order || packRemoves))
            orders.push_back(o);
    orders.insert(orders.end(), extra.begin(), extra.end());
    const auto tell = [&](const QString& box) {
        if (!quiet)
            context.ui().error(nullptr, QStringLiteral("Indizieren"), box);
    };
    // A file under a second name is built under its own name; one that cannot be taken off it
    // is left as it is, and so is the numbering of the records its keys point to (no pack).
    QStringList names;
    Refusal stuck;
    for (auto o = orders.begin(); o != orders.end();) {
        const QString path = indexPath(context, o->order);
        if (const Refusal r = takeOffSecondName(context, path); !r.why.isEmpty()) {
            tell(QStringLiteral("Fehler bei Indizierung") + kCrLf + QStringLiteral("Datei ") +
                 tableFileName + kCrLf + r.why);
            failures.failures.push_back({QStringLiteral("Index ") + path, r.why, !quiet});
            failures.failures.back().cause = r.cause;
            stuck = {QStringLiteral("Die Datei ") + tableFileName +
                         QStringLiteral(" wird nicht gepackt: die Indexdatei ") + path +
                         QStringLiteral(" wäre danach falsch."),
                     r.cause};
            o = orders.erase(o);
            continue;
        }
        names << o->order;
        ++o;
    }
    const auto packFailed = [&](const Refusal& r) {
        tell(QStringLiteral("Fehler beim Packen") + kCrLf + QStringLiteral("Datei ") +
             tableFileName + kCrLf + r.why);
        failures.failures.push_back(
            {QStringLiteral("Datei ") + tableFileName + QStringLiteral(" (Fehler beim Packen)"),
             r.why, !quiet});
        if (r.cause != Cause::Other)
            failures.failures.back().cause = r.cause;
    };
    if (db.recordCount() > 0) {
        // A pack that would be refused for want of a right is not begun (and is no failure
        // where it would remove nothing); the box of one that would names who may run it.
        // Before a pack that renumbers the records, the files to build are set aside.
        if (const Refusal refused =
                !stuck.why.isEmpty() ? stuck : packRefused(context, tableFileName, names);
            !refused.why.isEmpty()) {
            if (packRemoves)
                packFailed(refused);
        } else {
            if (packRemoves)
                setAside(context, db, names);
            if (!packen(db))
                packFailed({db.lastError(), causeOf(db.lastError())});
        }
    }
    // The table's orders are built together, in one pass over its records.
    std::vector<Db::IndexJob> jobs;
    for (const IndexOrder& o : orders)
        jobs.push_back({indexPath(context, o.order), o.keyExpr, {}, false, {}});
    const uint32_t count = db.recordCount();
    uint32_t n = 0;
    // The texts name the index by data path and order, the file gets the driver's extension.
    const auto shown = [&](size_t i) { return dataPath(context) + orders[i].order; };
    db.createIndexes(
        jobs,
        [&](size_t i) {
            const QString text = QStringLiteral("Erstelle Index ") + shown(i) +
                                 QStringLiteral(" in ") + tableFileName;
            progress->setCount(count);
            progress->updateText(text, QString::number(count));
            context.mainWindow().showStatusText(text);
            n = 0;
        },
        [&](uint32_t) { progress->updateBar(++n); });
    // The files of the table that were not built are told in one box, each reason once (a
    // right that is missing on several files stops the run once, not once per file).
    QStringList unbuilt;
    QStringList reasons;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (!jobs[i].built) {
            const QString why = buildFailure(jobs[i]);
            unbuilt << QStringLiteral("Index ") + shown(i);
            if (!reasons.contains(why))
                reasons << why;
            failures.failures.push_back({QStringLiteral("Index ") + jobs[i].path, why, !quiet});
            if (!jobs[i].deniedFile.isEmpty())
                failures.failures.back().cause = Cause::Rights;
            else if (QFileInfo(jobs[i].path).isSymLink())
                failures.failures.back().cause = Cause::Link;
        }
    if (!unbuilt.isEmpty())
        tell(QStringLiteral("Fehler bei Indizierung") + kCrLf + QStringLiteral("Datei ") +
             tableFileName + kCrLf + unbuilt.join(kCrLf) + kCrLf + reasons.join(kCrLf));
    // The exclusive open writes what waited for it (the memo, table and index files reach the
    // disk) at a checked flush, then at its close: either failing fails the run.
    std::unique_ptr<Db::KeptRecords> kept;
    bool written = db.flush();
    QString why = db.lastError();
    const bool closed = written && keep ? db.closeKeepingRecords(kept) : db.close();
    if (!closed && written) {
        written = false;
        why = db.lastError();
    }
    if (!written) {
        tell(QStringLiteral("Fehler bei Indizierung") + kCrLf + QStringLiteral("Datei ") +
             tableFileName + kCrLf + why);
        failures.failures.push_back({QStringLiteral("Datei ") + tableFileName, why, !quiet});
    }
    progress->end();
    return kept;
}

bool anyCause(const RunFailures& r, Cause c)
{
    return std::any_of(r.failures.begin(), r.failures.end(),
                       [&](const Failure& f) { return f.cause == c; });
}

// The full disk (or quota) that failed a run, in the system's words, and who can make room;
// `then`: what the user does after that.
QString fullDisk(const RunFailures& r, const QString& then)
{
    QStringList said;
    for (const int e : {ENOSPC, EDQUOT}) {
        const QString words = QString::fromLocal8Bit(std::strerror(e));
        for (const Failure& f : r.failures)
            if (f.why.contains(words) && !said.contains(words))
                said << words;
    }
    return QStringLiteral("Der Datenträger des Datenpfads ist voll (") +
           said.join(QStringLiteral(", ")) +
           QStringLiteral("): Schaffen Sie dort Platz, oder lassen Sie den Verwalter des "
                          "Datenordners das tun, und ") +
           then;
}

// What the user can do about the failures of a start's rebuild, by their causes: another
// workstation ends the program; a full disk is made room on; a link, a second name or a missing
// right is dealt with as its reason says; anything else gets both checks that could help.
QString whatToDo(const RunFailures& r)
{
    if (r.tableInUse)
        return QStringLiteral("Beenden Sie das Programm an allen anderen Arbeitsplätzen, die "
                              "diesen Datenpfad benutzen, und starten Sie es dann hier erneut.");
    if (anyCause(r, Cause::Other))
        return QStringLiteral("Prüfen Sie, ob im Datenpfad genügend Speicherplatz frei ist und "
                              "Sie dort Dateien anlegen und ändern dürfen, und starten Sie das "
                              "Programm dann erneut.");
    if (anyCause(r, Cause::Space))
        return fullDisk(r, QStringLiteral("starten Sie das Programm dann erneut."));
    return QStringLiteral("Was bei jeder Datei zu tun ist, steht bei ihr; starten Sie das "
                          "Programm danach erneut.");
}

// The run of REINDEX without its question and closing boxes. `quiet`: the tables are opened
// without their message and no failure shows a box of its own (the caller tells them at once).
// `held`: the open of `table` (one table) that the caller holds alone already, or null.
RunFailures reindexRun(edk::RunContext& context, QWidget* owner, const QString& table,
                       const QString& index, bool chains, bool quiet,
                       std::unique_ptr<Db> held = nullptr)
{
    edk::MainWindowServices& main = context.mainWindow();
    main.setBusyPointer(true);
    main.enableMainMenu(false);
    context.ui().processEvents();

    const bool doCandidates = table.isEmpty() || table == kCandidates;
    const bool doExaminers = table.isEmpty() || table == kExaminers;
    RunFailures failures;

    // Each selected table is opened exclusively before any of its index files is touched.
    // A selected table that could not be opened exclusively keeps its old (or missing) index
    // files: the run did not do its work and counts that as a failure. The tables are the
    // run's own: its progress windows and reports let other windows open and close the
    // tables' shared slots meanwhile.
    auto openAlone = [&](const QString& name) -> std::unique_ptr<Db> {
        if (std::unique_ptr<Db> own = openOwn(context, name, false, !quiet))
            return own;
        const QString file = tableFile(context, name);
        // A missing table never reached the engine: its last error is another call's.
        const bool da = QFileInfo::exists(file);
        const QString why = da ? context.engine().lastError() : QString();
        const QString denied = da ? context.engine().deniedFile() : QString();
        // A table that opens beside others but not alone is held by another program; one of
        // whose files is a link (read, never written) is not.
        const bool linked = QFileInfo(denied).isSymLink();
        const bool inUse = !linked && QFileInfo::exists(file) && [&] {
            const std::unique_ptr<Db> shared = context.engine().open(file, Share::Shared, true);
            return shared && shared->isOpen();
        }();
        failures.tableInUse = failures.tableInUse || inUse;
        Failure f{QStringLiteral("Datei ") + file,
                  !why.isEmpty() ? why
                  : inUse        ? QStringLiteral("wird von einem anderen Programm benutzt")
                  : !da          ? QStringLiteral("ist nicht vorhanden")
                                 : QStringLiteral("nicht exklusiv zu öffnen"),
                  false};
        if (inUse)
            f.cause = Cause::InUse;
        else if (linked)
            f.cause = Cause::Link;
        else if (!denied.isEmpty())
            f.cause = Cause::Rights;
        failures.failures.push_back(f);
        return nullptr;
    };
    // Records a run cut off before its count left behind it are taken into the table first (the
    // count repair of the start), so that no index file is built around them: a program that
    // counts the records by the file's size would find them without keys, and the next append
    // would write over them. A table that got records back has every index file built, whichever
    // was asked for; one whose count cannot be put right is a failure (the engine refuses to
    // build around such records).
    const auto takeInBehindCount = [&](const QString& name) {
        const QString file = tableFile(context, name);
        if (!QFileInfo::exists(file))
            return false;
        const xbase::TailRepair r = putCountRight(context, owner, file, !quiet);
        if (r.kind == xbase::TailRepair::Kind::Failed)
            failures.failures.push_back(
                {QStringLiteral("Datei ") + file, QString::fromStdString(r.message), !quiet});
        return r.kind == xbase::TailRepair::Kind::Kept && r.kept > 0;
    };
    // A table the caller holds alone already is built through its open, so that nobody opens
    // it in between; that open put its count right.
    const auto alone = [&](const QString& name) -> std::unique_ptr<Db> {
        if (held && name == table)
            return std::move(held);
        return openAlone(name);
    };
    const bool candidatesTakenIn = doCandidates && !held && takeInBehindCount(kCandidates);
    const bool examinersTakenIn = doExaminers && !held && takeInBehindCount(kExaminers);
    const std::unique_ptr<Db> candidates = doCandidates ? alone(kCandidates) : nullptr;
    const std::unique_ptr<Db> examiners = doExaminers ? alone(kExaminers) : nullptr;

    // The index file the imports make for themselves goes with a run over the candidate table's
    // files (the imports build it again when missing); other programs' index files stay. One
    // that this user may not remove (another's, in a folder with the sticky bit) is built anew
    // with the others, so that a pack's new numbering reaches it too.
    std::vector<IndexOrder> extra;
    if (candidates && (index.isEmpty() || candidatesTakenIn)) {
        const QString persnr = indexPath(context, persnrOrder().order);
        if (!context.engine().removeIndexFile(persnr) && QFileInfo::exists(persnr))
            extra.push_back(persnrOrder());
    }

    if (candidates) {
        // The chain check reads the records the builds just read: the close hands it what the
        // builds hold of them.
        std::unique_ptr<Db::KeptRecords> kept = buildTable(
            context, owner, *candidates, kCandidates, candidatesTakenIn ? QString() : index, extra,
            QStringLiteral("Indiziere Datenbanken Prüfung"), failures, quiet, chains);
        const QString report = main.checkRequirements(owner);
        if (!report.isEmpty()) {
            main.showReport(owner,
                            QStringLiteral("** Prüfung der Anforderungen je TAB **") + kCrLf +
                                kCrLf + report + kCrLf +
                                QStringLiteral("** Starten Sie die Plausibilitätsprüfung !! **"));
        }
        if (chains) {
            // The table was held alone for its index files a moment ago: the check holds it
            // alone again when it can. It changes stored records only when the user agrees:
            // what it would write is listed in one question ("Nein" by default), and its report
            // says what was written.
            const FolgenErgebnis r = FOLGENUMMER(context, owner, true, 0, true, std::move(kept));
            failures.chainReport = folgeProtokollText(r);
            if (!failures.chainReport.isEmpty())
                main.showReport(owner, failures.chainReport);
        }
    }
    if (examiners)
        buildTable(context, owner, *examiners, kExaminers, examinersTakenIn ? QString() : index, {},
                   QStringLiteral("Indiziere Datenbanken Prüfer"), failures, quiet);

    main.setBusyPointer(false);
    main.showStatusText(QStringLiteral("Ende der Indizierung"));
    main.enableMainMenu(true);
    return failures;
}

// The start's judgement of one table's index files: the files that disagree with the table, why
// each file that is not what its name says is not (another order's copy, a second name), and
// whether any file is missing, was left in the middle of a change or by a cut-off build.
struct TableFindings {
    QStringList disagreeing;
    QStringList notTheirName;
    bool due = false;
};

TableFindings examine(edk::RunContext& context, const QString& table)
{
    TableFindings f;
    QStringList present; // the files to compare with the records, read once for all of them
    for (const QString& order : ordersOf(table)) {
        const QString path = indexPath(context, order);
        if (!QFileInfo::exists(path) || context.engine().indexInterrupted(path))
            f.due = true;
        else if (const QString why = indexFileMismatch(path); !why.isEmpty())
            f.notTheirName << why;
        else
            present << path;
    }
    // The imports' own index file of the candidates, left marked by a run cut off after its
    // pack or not what its name says, is built anew with the others (or removed).
    if (table == persnrOrder().table) {
        const QString persnr = indexPath(context, persnrOrder().order);
        if (context.engine().indexInterrupted(persnr))
            f.due = true;
        else if (const QString why = indexFileMismatch(persnr); !why.isEmpty())
            f.notTheirName << why;
    }
    if (!present.isEmpty())
        f.disagreeing = context.engine().indexesDisagreeing(tableFile(context, table), present);
    f.due = f.due || !f.disagreeing.isEmpty() || !f.notTheirName.isEmpty();
    return f;
}
} // namespace

const std::vector<IndexOrder>& indexOrders()
{
    static const std::vector<IndexOrder> orders{
        {QStringLiteral("INNR"), QStringLiteral("PRUEFUNG"), QStringLiteral("JAHR+PNR"), true},
        {QStringLiteral("INNRG2"), QStringLiteral("PRUEFUNG"), QStringLiteral("JAHR_G+PNR_G"),
         true},
        {QStringLiteral("INNAME"), QStringLiteral("PRUEFUNG"), QStringLiteral("Upper(NAME)"), true},
        {QStringLiteral("INAVNR"), QStringLiteral("PRUEFUNG"), QStringLiteral("AVNR"), true},
        {QStringLiteral("INTIND"), QStringLiteral("PRUEFUNG"), QStringLiteral("TINDEX"), false},
        {QStringLiteral("INPRNAME"), QStringLiteral("PRUEFER"), QStringLiteral("UPPER(PRNAME)"),
         true},
    };
    return orders;
}

const IndexOrder& persnrOrder()
{
    static const IndexOrder order{QStringLiteral("INPERSNR"), QStringLiteral("PRUEFUNG"),
                                  QStringLiteral("PERSNR"), false};
    return order;
}

std::vector<std::string> definedIndexFiles(const QString& table)
{
    const QString stem = QFileInfo(table).completeBaseName().toUpper();
    QStringList orders;
    for (const IndexOrder& o : indexOrders())
        if (o.table == stem)
            orders << o.order;
    if (stem == persnrOrder().table)
        orders << persnrOrder().order;
    std::vector<std::string> files;
    for (const QString& o : orders)
        for (const char* ext : {".CDX", ".NTX"})
            files.push_back(QFile::encodeName(o + QLatin1String(ext)).toStdString());
    return files;
}

namespace
{

// The end of a REINDEX run: the failures told in one box, else the closing box (`lAsk`) and the
// marker of a due re-index removed.
bool reindexEnd(edk::RunContext& context, QWidget* owner, bool lAsk, const RunFailures& failures,
                QString* chainReport)
{
    if (chainReport)
        *chainReport = failures.chainReport;
    if (!failures.failures.empty()) {
        // A full disk is named once more here: it is why every file failed.
        context.ui().information(
            owner, QStringLiteral("Problem !"),
            QStringLiteral("beim Indizieren sind ") + QString::number(failures.failures.size()) +
                QStringLiteral(" Fehler aufgetreten !") + kCrLf + kCrLf +
                failures.lines().join(kCrLf) +
                (anyCause(failures, Cause::Space)
                     ? kCrLf + kCrLf +
                           fullDisk(failures, QStringLiteral("indizieren Sie dann erneut."))
                     : QString()));
        return false;
    }
    if (lAsk)
        context.ui().information(nullptr, QStringLiteral("Hinweis"),
                                 QStringLiteral("bin fix und fertig mit dem Indizieren"));
    const QString marker = programPath(context) + QStringLiteral("Reindex.dat");
    if (!programPath(context).isEmpty() && QFileInfo::exists(marker))
        QFile::remove(marker);
    return true;
}

} // namespace

bool REINDEX(edk::RunContext& context, QWidget* owner, bool lAsk, const QString& table,
             const QString& index, bool chains, QString* chainReport)
{
    if (lAsk && !context.ui().askYesNo(owner, QStringLiteral("Anfrage"),
                                       QStringLiteral("Wünschen Sie eine erneute Indizierung ?"),
                                       ui::Reply::Yes))
        return false;
    return reindexEnd(context, owner, lAsk, reindexRun(context, owner, table, index, chains, false),
                      chainReport);
}

bool REINDEX(edk::RunContext& context, QWidget* owner, std::unique_ptr<Db> held,
             const QString& table, bool chains, QString* chainReport)
{
    return reindexEnd(context, owner, false,
                      reindexRun(context, owner, table, {}, chains, false, std::move(held)),
                      chainReport);
}

bool INDEX_PRUEF(edk::RunContext& context, QWidget* owner)
{
    RunFailures failures;
    QStringList tables;
    for (const QString& table : {kCandidates, kExaminers}) {
        const TableFindings f = examine(context, table);
        if (!f.due)
            continue;
        // One box names every file found wrong and why.
        QStringList found = f.notTheirName;
        if (f.disagreeing.size() == 1)
            found << QStringLiteral("Die Indexdatei ") + f.disagreeing.front() + kCrLf +
                         QStringLiteral("stimmt nicht mit der Datenbank ") + table +
                         QStringLiteral(".DBF überein.");
        else if (!f.disagreeing.isEmpty())
            found << QStringLiteral("Die Indexdateien") + kCrLf + f.disagreeing.join(kCrLf) +
                         kCrLf + QStringLiteral("stimmen nicht mit der Datenbank ") + table +
                         QStringLiteral(".DBF überein.");
        if (!found.isEmpty())
            context.ui().information(
                owner, QStringLiteral("Datenbank-Reorganisation"),
                found.join(kCrLf) + kCrLf +
                    QStringLiteral("Die Indexdateien der Datenbank werden jetzt neu erstellt."));
        // Every file of the table in one run: one pack, one pass, one chain check.
        const RunFailures r = reindexRun(context, owner, table, {}, table == kCandidates, true);
        if (r.failures.empty())
            continue;
        failures.failures.insert(failures.failures.end(), r.failures.begin(), r.failures.end());
        failures.tableInUse = failures.tableInUse || r.tableInUse;
        tables << tableFile(context, table);
    }
    if (failures.failures.empty())
        return true;
    // One box says what could not be done, why, and what to do; the start ends after it.
    context.ui().information(
        owner, QStringLiteral("Indexprüfung beim Programmstart"),
        QStringLiteral("Die Indexdateien der Datenbank ") + tables.join(QStringLiteral(", ")) +
            QStringLiteral(" müssen neu erstellt werden, das war jetzt nicht möglich:") + kCrLf +
            kCrLf + failures.lines().join(kCrLf) + kCrLf + kCrLf + whatToDo(failures) + kCrLf +
            QStringLiteral("Das Programm wird jetzt beendet."));
    return false;
}

} // namespace tables
