#include "examdesk/imports/dbf/Dbfimport_Zieltausch.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_swap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <vector>

namespace edk::imports
{

Zieltausch::Zieltausch(RunContext& context, QWidget* owner, bool kandidaten, const QString& ziel)
    : context_(context), w(owner), kandidaten_(kandidaten), ziel(ziel)
{
}

Zieltausch::~Zieltausch() = default;

void Zieltausch::freigeben()
{
    zielHalter.reset();
}

std::unique_ptr<tables::Db> Zieltausch::uebergeben()
{
    return std::move(zielHalter);
}

QString Zieltausch::basis() const
{
    return tables::dataPath(context_) +
           (kandidaten_ ? QStringLiteral("PRUEFUNG") : QStringLiteral("PRUEFER"));
}
QString Zieltausch::temporaer() const
{
    return tables::importTabelle(basis(), QCoreApplication::applicationPid());
}
// Removes the temporary table with its memo and duplicate-check index files.
void Zieltausch::temporaerWeg() const
{
    for (const char* e : {".DBF", ".FPT", ".DBT", "_X.CDX", "_X.NTX"})
        QFile::remove(temporaer() + QString::fromLatin1(e));
}

// The temporary tables of imports that were cut off (another process id in the name):
// each one that nobody holds open any more goes, with its memo and index files.
void Zieltausch::liegengebliebeneWeg() const
{
    const QFileInfo b(basis());
    for (const QString& name :
         QDir(b.path()).entryList({tables::importTabellenMuster(b.fileName())}, QDir::Files)) {
        const QString rest = b.path() + QLatin1Char('/') + name.chopped(4);
        if (rest == temporaer())
            continue;
        {
            std::unique_ptr<tables::Db> t =
                context_.engine().open(rest + ".DBF", tables::Share::Exclusive);
            if (!t || !t->isOpen())
                continue; // another import is still writing it
        }
        for (const char* e : {".DBF", ".FPT", ".DBT", "_X.CDX", "_X.NTX"})
            QFile::remove(rest + QString::fromLatin1(e));
    }
}

// A new, empty table under a temporary name that later replaces the target; false (the user
// told why) when the target is used by another program or the table cannot be made.
bool Zieltausch::neuesZiel()
{
    // Only a target that nobody else uses may be replaced; it stays held until the swap.
    zielHalter = context_.engine().open(basis() + ".DBF", tables::Share::Exclusive);
    if (QFileInfo::exists(basis() + ".DBF") && (!zielHalter || !zielHalter->isOpen())) {
        zielHalter.reset();
        context_.ui().information(
            w, QStringLiteral("Wichtiger Hinweis !!"),
            QStringLiteral("Datei ") + ziel +
                QStringLiteral(" wird von einem anderen Programm benutzt,") + kCrLf +
                QStringLiteral("das Einlesen von Daten ist daher nicht möglich."));
        return false;
    }
    temporaerWeg();
    liegengebliebeneWeg();
    const tables::Structure def =
        kandidaten_ ? tables::DBSTRUC_PRUEFUNG() : tables::DBSTRUC_PRUEFER();
    if (!context_.engine().create(temporaer() + ".DBF", def, false)) {
        zielHalter.reset();
        context_.ui().warning(
            nullptr, QStringLiteral("Wichtiger Hinweis !!"),
            QStringLiteral("Datei ") + ziel + QStringLiteral(" konnte nicht erzeugt werden,") +
                kCrLf + QStringLiteral("das Einlesen von Daten ist daher nicht möglich.") + kCrLf +
                QStringLiteral("Kopieren Sie Ihre alte Datei manuell in das") + kCrLf +
                QStringLiteral("Datenbank-Verzeichnis."));
        return false;
    }
    return true;
}

// Swap: the old files become ".BAK", the complete temporary table takes the target's names.
// Undone file by file when a rename fails; false then, with the target as it was.
bool Zieltausch::tauschen(std::unique_ptr<tables::Db> neu)
{
    const QString b = basis();
    const QString tmp = temporaer();
    if (xbase::failAt("import.swap")) {
        neu->closeUnchanged(); // dropped: the temporary table goes
        zielHalter.reset();
        temporaerWeg();
        return false;
    }
    // The swap record names every rename below, so that an import cut off between two of
    // them is undone by the next open of the table or the next start.
    std::vector<xbase::SwapPair> paare;
    for (const char* e : {".DBF", ".FPT", ".DBT"}) {
        const QString ext = QString::fromLatin1(e);
        if (QFileInfo::exists(tmp + ext))
            paare.push_back({(b + ext).toStdString(), (tmp + ext).toStdString(),
                             (b + ext + ".BAK").toStdString(), QFileInfo::exists(b + ext)});
    }
    // The table's index files describe the old records: they go aside with the old table and
    // come back only with it, so that nobody, this program or another, finds the new table with
    // keys of records that are gone. The closing re-index (or the next start) builds them for
    // the new one.
    const xbase::SwapIndexFiles indexDateien = tables::definedIndexFiles(b + ".DBF");
    QStringList indexe;
    const QString ordner = QFileInfo(b).path() + QLatin1Char('/');
    for (const std::string& name : indexDateien) {
        const QString index = ordner + QFile::decodeName(name.c_str());
        const QFileInfo fi(index);
        if (!fi.isFile() || fi.isSymLink())
            continue;
        indexe << index;
        paare.push_back({index.toStdString(),
                         (ordner + fi.completeBaseName() + "_IMP" +
                          QString::number(QCoreApplication::applicationPid()) + "." + fi.suffix())
                             .toStdString(),
                         (index + ".BAK").toStdString(), true});
    }
    for (const auto& p : paare)
        QFile::remove(QString::fromStdString(p.backup));
    xbase::SwapRecord protokoll;
    xbase::Error err;
    // The new table's last writes come before the record, which brings its files to the disk:
    // a table whose writes fail is not put in place. From here the swap record tells others of
    // the import.
    bool steht = neu->flush() && neu->unlockAll() &&
                 protokoll.create((b + ".DBF").toStdString(), err, xbase::SwapSubject::TableFiles,
                                  indexDateien) &&
                 protokoll.write(xbase::SwapRecord::Stage::Swapping, paare, err);
    // The new table stays held by the open that filled it: under its temporary name while it
    // takes the target's (the hold goes with the file), then under the target's name until the
    // run's closing re-index has built its index files (uebergeben), so that no other open finds
    // the new table without them. Its duplicate-check index does not go with it.
    for (const char* e : {"_X.CDX", "_X.NTX"})
        QFile::remove(tmp + QString::fromLatin1(e));
    if (!steht) {
        neu->closeUnchanged(); // dropped: its failure is the one reported
        protokoll.remove();
        zielHalter.reset();
        temporaerWeg();
        return false;
    }
    // The table's own name is away while the memo file changes its own, and its new file comes
    // last: nobody opens the table with its new records and the old notes.
    QStringList endungen, beiseiteGelegt, eingesetzt;
    for (const char* e : {".FPT", ".DBT", ".DBF"})
        if (QFileInfo::exists(tmp + QString::fromLatin1(e)))
            endungen << QString::fromLatin1(e);
    const auto beiseite = [&](const QString& ext) {
        if (!QFileInfo::exists(b + ext))
            return true;
        if (xbase::failAt("import.rename") || !QFile::rename(b + ext, b + ext + ".BAK"))
            return false;
        beiseiteGelegt << ext;
        return true;
    };
    bool ok = beiseite(QStringLiteral(".DBF"));
    QStringList indexeBeiseite;
    for (const QString& index : indexe) {
        ok = ok && !xbase::failAt("import.rename") && QFile::rename(index, index + ".BAK");
        if (!ok)
            break;
        indexeBeiseite << index;
    }
    // An old file's second name reaches the disk before the new file takes its name: a power
    // cut that kept the new name and lost the second one would lose the old file.
    const std::string namenOrdner = QFile::encodeName(QFileInfo(b).absolutePath()).toStdString();
    for (const QString& ext : endungen) {
        ok = ok && (ext == QLatin1String(".DBF") || beiseite(ext)) &&
             xbase::syncFolder(namenOrdner) && !xbase::failAt("import.rename") &&
             QFile::rename(tmp + ext, b + ext);
        if (!ok)
            break;
        eingesetzt << ext;
    }
    // The old files carry their second names now, or are put back under their names (the
    // table's last). The open that holds the new table goes by the target's name from here on;
    // where it cannot follow the rename, an open of that name takes the hold at once.
    zielHalter.reset();
    if (ok && !neu->renamedTo(b + ".DBF")) {
        neu.reset();
        neu = context_.engine().open(b + ".DBF", tables::Share::Exclusive);
    }
    if (ok && neu && neu->isOpen())
        zielHalter = std::move(neu);
    else if (neu)
        neu->closeUnchanged(); // dropped: the target is as it was
    if (!ok) {
        bool zurueck = true;
        for (const char* e : {".FPT", ".DBT", ".DBF"}) {
            const QString ext = QString::fromLatin1(e);
            if (eingesetzt.contains(ext))
                QFile::remove(b + ext);
            if (ext == QLatin1String(".DBF"))
                for (const QString& index : indexeBeiseite)
                    zurueck = QFile::rename(index + ".BAK", index) && zurueck;
            if (beiseiteGelegt.contains(ext))
                zurueck = QFile::rename(b + ext + ".BAK", b + ext) && zurueck;
        }
        temporaerWeg();
        if (!zurueck)
            return false; // the record stays: the next open puts back what is missing
    }
    // The old table and memo stay as ".BAK" copies for the user; the old index files, of no
    // use to anyone, go. (A record left standing here is finished by the next open, which keeps
    // those copies too.)
    for (const QString& index : indexeBeiseite)
        QFile::remove(index + ".BAK");
    // The new names reach the disk (the "done" stage syncs the folder) before the import is
    // told done: a power cut after that never brings the old table back. Where the stage cannot
    // be written, the record stays and the next open finishes the run; the folder is synced on
    // its own then, and a folder that cannot be synced fails the import.
    if (ok && !protokoll.write(xbase::SwapRecord::Stage::Done, paare, err))
        return xbase::syncFolder(QFile::encodeName(QFileInfo(b).absolutePath()).toStdString());
    if (!xbase::failAt("import.swapped"))
        protokoll.remove();
    return ok;
}

} // namespace edk::imports
