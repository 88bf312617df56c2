#include "common/tables/Reindex.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tables
{

namespace
{
using edk::kCrLf;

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

// Deletes index files of the data path. `keep` lists orders whose files must stay (their
// table could not be opened exclusively); `only` when not empty confines the deletion.
void deleteIndexFiles(edk::RunContext& context, const QStringList& keep, const QStringList& only)
{
    const QString mask = QStringLiteral("*") + indexExtension(context);
    for (const QFileInfo& fi : QDir(dataPath(context)).entryInfoList({mask}, QDir::Files)) {
        const QString order = fi.completeBaseName().toUpper();
        if (keep.contains(order))
            continue;
        if (!only.isEmpty() && !only.contains(order))
            continue;
        QFile::remove(fi.filePath());
    }
}

// Packs the open table, builds the chosen orders of it and closes it; each failure adds a line
// with the file and the reason to `errors`. With `keep` the close hands over what the table holds
// of its records, for the caller's next open of it.
std::unique_ptr<Db::KeptRecords> buildTable(edk::RunContext& context, QWidget* owner, Db& db,
                                            const QString& table, const QString& index,
                                            const QString& caption, QStringList& errors,
                                            bool keep = false)
{
    const QString tableFileName = dataPath(context) + table + QStringLiteral(".DBF");
    auto progress = context.mainWindow().progress(owner, caption);
    progress->setCaption(caption);
    if (db.recordCount() > 0 && !db.pack()) {
        context.ui().error(nullptr, QStringLiteral("Indizieren"),
                           QStringLiteral("Fehler beim Packen") + kCrLf + QStringLiteral("Datei ") +
                               tableFileName + kCrLf + db.lastError());
        errors << QStringLiteral("Datei ") + tableFileName +
                      QStringLiteral(" (Fehler beim Packen): ") + db.lastError();
    }
    // The table's orders are built together, in one pass over its records.
    std::vector<const IndexOrder*> orders;
    std::vector<Db::IndexJob> jobs;
    for (const IndexOrder& o : indexOrders()) {
        if (o.table != table || (!index.isEmpty() && index != o.order))
            continue;
        orders.push_back(&o);
        jobs.push_back({indexPath(context, o.order), o.keyExpr, false, {}});
    }
    const uint32_t count = db.recordCount();
    uint32_t n = 0;
    // The texts name the index by data path and order, the file gets the driver's extension.
    const auto shown = [&](size_t i) { return dataPath(context) + orders[i]->order; };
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
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].built)
            continue;
        context.ui().error(nullptr, QStringLiteral("Indizieren"),
                           QStringLiteral("Fehler bei Indizierung") + kCrLf +
                               QStringLiteral("Datei ") + tableFileName + kCrLf +
                               QStringLiteral("Index ") + shown(i));
        errors << QStringLiteral("Index ") + jobs[i].path + QStringLiteral(": ") +
                      (jobs[i].error.isEmpty() ? QStringLiteral("konnte nicht erstellt werden")
                                               : jobs[i].error);
    }
    std::unique_ptr<Db::KeptRecords> kept;
    if (keep)
        kept = db.closeKeepingRecords();
    else
        db.close();
    progress->end();
    return kept;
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

bool REINDEX(edk::RunContext& context, QWidget* owner, bool lAsk, const QString& table,
             const QString& index, bool chains)
{
    if (lAsk && !context.ui().askYesNo(owner, QStringLiteral("Anfrage"),
                                       QStringLiteral("Wünschen Sie eine erneute Indizierung ?")))
        return false;
    edk::MainWindowServices& main = context.mainWindow();
    main.setBusyPointer(true);
    main.enableMainMenu(false);
    context.ui().processEvents();

    const bool doCandidates = table.isEmpty() || table == QLatin1String("PRUEFUNG");
    const bool doExaminers = table.isEmpty() || table == QLatin1String("PRUEFER");
    // One line per failure: the file and the reason, for the closing box.
    QStringList errors;

    // Each selected table is opened exclusively before any of its index files is touched.
    // A selected table that could not be opened exclusively keeps its old (or missing) index
    // files: the run did not do its work and counts that as a failure.
    auto openAlone = [&](const QString& name) {
        if (OPENDB(context, name, false))
            return true;
        const QString why = context.engine().lastError();
        errors << QStringLiteral("Datei ") + tableFile(context, name) + QStringLiteral(": ") +
                      (why.isEmpty() ? QStringLiteral("nicht exklusiv zu öffnen") : why);
        return false;
    };
    const bool candidatesOpen = doCandidates && openAlone(QStringLiteral("PRUEFUNG"));
    const bool examinersOpen = doExaminers && openAlone(QStringLiteral("PRUEFER"));

    if (table.isEmpty() && index.isEmpty()) {
        QStringList keep;
        if (!candidatesOpen)
            keep << ordersOf(QStringLiteral("PRUEFUNG")) << QStringLiteral("INPERSNR");
        if (!examinersOpen)
            keep << ordersOf(QStringLiteral("PRUEFER"));
        deleteIndexFiles(context, keep, {});
    } else if (index.isEmpty()) {
        // A run confined to one table renews all of that table's files (and the imports'
        // INPERSNR of the candidate table, which they rebuild when missing).
        if (candidatesOpen)
            deleteIndexFiles(context, {},
                             ordersOf(QStringLiteral("PRUEFUNG")) << QStringLiteral("INPERSNR"));
        if (examinersOpen)
            deleteIndexFiles(context, {}, ordersOf(QStringLiteral("PRUEFER")));
    }

    if (candidatesOpen) {
        // The chain check reads the records the builds just read: the close hands it what the
        // builds hold of them.
        std::unique_ptr<Db::KeptRecords> kept = buildTable(
            context, owner, *context.runTables().SERVER_PRUEFUNG, QStringLiteral("PRUEFUNG"), index,
            QStringLiteral("Indiziere Datenbanken Prüfung"), errors, chains);
        const QString report = main.checkRequirements(owner);
        if (!report.isEmpty()) {
            main.showReport(owner,
                            QStringLiteral("** Prüfung der Anforderungen je TAB **") + kCrLf +
                                kCrLf + report + kCrLf +
                                QStringLiteral("** Starten Sie die Plausibilitätsprüfung !! **"));
        }
        if (chains) {
            // The table was held alone for its index files a moment ago: the check holds it
            // alone again when it can.
            const FolgenErgebnis r = FOLGENUMMER(context, owner, false, 0, true, std::move(kept));
            if (!r.berichte.empty())
                main.showReport(owner, folgeBerichtText(r.berichte));
        }
    }
    if (examinersOpen)
        buildTable(context, owner, *context.runTables().SERVER_PRUEFER, QStringLiteral("PRUEFER"),
                   index, QStringLiteral("Indiziere Datenbanken Prüfer"), errors);

    main.setBusyPointer(false);
    main.showStatusText(QStringLiteral("Ende der Indizierung"));
    main.enableMainMenu(true);

    if (!errors.isEmpty()) {
        context.ui().information(
            owner, QStringLiteral("Problem !"),
            QStringLiteral("beim Indizieren sind ") + QString::number(errors.size()) +
                QStringLiteral(" Fehler aufgetreten !") + kCrLf + kCrLf + errors.join(kCrLf));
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

bool INDEX_PRUEF(edk::RunContext& context, QWidget* owner)
{
    bool ok = true;
    for (const IndexOrder& o : indexOrders()) {
        // A file left by a writer that ended in the middle of a change is rebuilt like a
        // missing one, before anybody reads it.
        const QString path = indexPath(context, o.order);
        const bool exists = QFileInfo::exists(path);
        // A file whose keys disagree with the records (left stale by a cut-off run, or copied
        // in by hand) is rebuilt too, with the usual box.
        const bool interrupted = exists && context.engine().indexInterrupted(path);
        const bool disagrees = exists && !interrupted &&
                               context.engine().indexDisagrees(
                                   dataPath(context) + o.table + QStringLiteral(".DBF"), path);
        if (disagrees)
            context.ui().information(owner, QStringLiteral("Datenbank-Reorganisation"),
                                     QStringLiteral("Die Indexdatei ") + path + kCrLf +
                                         QStringLiteral("stimmt nicht mit der Datenbank ") +
                                         o.table + QStringLiteral(".DBF überein.") + kCrLf +
                                         QStringLiteral("Sie wird jetzt neu erstellt."));
        if (!disagrees && !interrupted && (!o.startupTest || exists))
            continue;
        ok = REINDEX(context, owner, false, o.table, o.order) && ok;
    }
    return ok;
}

} // namespace tables
