#include "common/tables/Tabellen_Pruefung.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Abbruchreste.h"
#include "common/tables/Berufe.h"
#include "common/tables/DataPathChecks.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Leerungskopie.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Reorg.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "platform/ui/ui.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/file_swap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tables
{

namespace
{
using edk::kCrLf;

struct FillRule {
    QString table, field, value;
    bool overwrite;
};
// No table has fill rules: a new field starts empty in every record.
const std::vector<FillRule>& fillRules()
{
    static const std::vector<FillRule> rules;
    return rules;
}
} // namespace

QString whatToDoWithUnusableFile(const QString& denied)
{
    if (!denied.isEmpty())
        return QStringLiteral("Dieser Benutzer darf die Datei ") + denied +
               QStringLiteral(" nicht schreiben.") + kCrLf +
               QStringLiteral("Was zu tun ist: Bitten Sie den Verwalter des Datenordners, die "
                              "Rechte dieser Datei für alle Nutzer der Datenbank freizugeben.");
    return QStringLiteral("Was zu tun ist: Holen Sie die Datei aus der letzten Datensicherung "
                          "zurück oder lassen Sie sie vom Administrator prüfen und entfernen. Ist "
                          "sie nur gerade von einem anderen Arbeitsplatz belegt, starten Sie das "
                          "Programm später erneut.");
}

namespace
{
// The name of the user `uid`, else its number.
QString userName(uid_t uid)
{
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_name &&
        *pw.pw_name)
        return QString::fromLocal8Bit(pw.pw_name);
    return QStringLiteral("mit der Nummer ") + QString::number(uid);
}
} // namespace

QString refusedSwapRecordText(const xbase::SwapRecovery& r, const QString& file,
                              xbase::SwapSubject subject)
{
    const QString record = QString::fromStdString(r.refusedRecord);
    const QString folder = QFileInfo(record).absolutePath();
    struct stat rec {
    }, dir{};
    const bool known = ::lstat(QFile::encodeName(record).constData(), &rec) == 0;
    const bool sticky =
        ::stat(QFile::encodeName(folder).constData(), &dir) == 0 && (dir.st_mode & S_ISVTX);
    const bool dataFolder = subject == xbase::SwapSubject::Folder;
    // A record this user may read but not write is refused all the same: following it takes
    // its lock and changes it.
    const bool readable =
        ::faccessat(AT_FDCWD, QFile::encodeName(record).constData(), R_OK, AT_EACCESS) == 0;
    QString text = r.deniedFile.empty() ? QString::fromStdString(r.message)
                   : readable
                       ? QStringLiteral("Dieser Benutzer darf die Datei ") + record +
                             QStringLiteral(" lesen, aber nicht schreiben; um ihr zu folgen, "
                                            "muss das Programm sie sperren und ändern.")
                       : QStringLiteral("Dieser Benutzer darf die Datei ") + record +
                             QStringLiteral(" nicht lesen.");
    text += kCrLf + kCrLf + QStringLiteral("Die Datei ") + record;
    // A record beside the data folder is one of a restore that replaces the folder whole: the
    // start goes on with the folder as it stands, and the record stays where it is. Without the
    // folder, the data lie under the second names the record gives them: nothing is used.
    const bool folderThere = dataFolder && QFileInfo(file).isDir();
    if (dataFolder)
        text +=
            QStringLiteral(" ist der Vermerk eines abgebrochenen Einspielens einer "
                           "Datensicherung in den Datenordner ") +
            file +
            (folderThere ? QStringLiteral(". Das Programm ist ihm nicht gefolgt und hat ihn "
                                          "unverändert stehen lassen; der Datenordner wird so "
                                          "verwendet, wie er jetzt ist.")
                         : QStringLiteral(". Der Datenordner fehlt; seine Daten liegen in den "
                                          "versteckten Ordnern daneben, die der Vermerk nennt. Das "
                                          "Programm ist ihm nicht gefolgt und hat ihn und diese "
                                          "Ordner unverändert stehen lassen."));
    else
        text += QStringLiteral(" ist der Vermerk eines abgebrochenen Laufs an ") + file +
                QStringLiteral(". Das Programm folgt ihm nicht; solange er dort steht, kann ") +
                file + QStringLiteral(" nicht geöffnet werden.");
    const QString owner = known ? userName(rec.st_uid) : QString();
    if (known)
        text += kCrLf + QStringLiteral("Der Vermerk gehört dem Benutzer ") + owner +
                QStringLiteral(".");
    text += kCrLf + kCrLf + QStringLiteral("Was zu tun ist: ");
    if (folderThere)
        text += QStringLiteral("Prüfen Sie, ob die Daten vollständig sind; fehlt etwas, spielen "
                               "Sie die Datensicherung erneut ein. ");
    else if (dataFolder)
        text += QStringLiteral("Lassen Sie den Systembetreuer den vollständigen der beiden "
                               "versteckten Ordner wieder unter dem Namen des Datenordners "
                               "einsetzen (der mit der Endung .alt hält die Daten von vor der "
                               "Wiederherstellung). ");
    text += QStringLiteral("Entfernen darf den Vermerk ");
    if (sticky)
        text += (known ? QStringLiteral("nur der Benutzer ") + owner +
                             QStringLiteral(" oder der Eigentümer des Ordners ")
                       : QStringLiteral("nur sein Eigentümer oder der Eigentümer des Ordners ")) +
                userName(dir.st_uid);
    else
        text += QStringLiteral("jeder Benutzer, der im Ordner ") + folder +
                QStringLiteral(" schreiben darf");
    text += QStringLiteral(". Bitten Sie ihn, die Datei ") + record;
    if (dataFolder)
        text += QStringLiteral(" zu löschen; bis dahin nennt jeder Start des Programms sie "
                               "erneut.");
    else
        text += QStringLiteral(" zu löschen, und starten Sie das Programm danach erneut; die "
                               "Datenbank-Überprüfung prüft dann die Tabelle. Ist sie beschädigt "
                               "oder fehlt sie, holen Sie sie aus der letzten Datensicherung "
                               "zurück.");
    return text;
}

QString finishedRunText(xbase::SwapRecovery::Run run, const QString& file)
{
    using Run = xbase::SwapRecovery::Run;
    switch (run) {
    case Run::Pack:
        return QStringLiteral("Das Entfernen gelöschter Sätze (Packen) der Datei ") + file +
               QStringLiteral(", etwa nach einer Löschung in der Prüflingsliste, war an einem "
                              "Arbeitsplatz abgebrochen worden. Es wurde jetzt zu Ende geführt: "
                              "die gelöschten Sätze sind entfernt, alle anderen Sätze stehen in "
                              "der Datei.");
    case Run::Reorganisation:
        return QStringLiteral("Die abgebrochene Reorganisation der Datei ") + file +
               QStringLiteral(" wurde zu Ende geführt.");
    case Run::Import:
        return QStringLiteral("Der abgebrochene Import, der die Datei ") + file +
               QStringLiteral(" ersetzte, wurde zu Ende geführt; die Datei hält die "
                              "eingelesenen Sätze.");
    case Run::CopyBack:
    case Run::Other:
        break;
    }
    return QStringLiteral("Ein abgebrochener Lauf, der die Datei ") + file +
           QStringLiteral(" ersetzte, wurde zu Ende geführt.");
}

namespace
{
// Says that `file` is being replaced by another workstation's run, which did not end in time.
void tellBeingReplaced(edk::RunContext& context, QWidget* owner, const QString& file)
{
    context.ui().information(
        owner, QStringLiteral("Datenbank-Überprüfung"),
        QString::fromStdString(xbase::beingReplacedText(QFile::encodeName(file).toStdString())) +
            kCrLf + kCrLf +
            QStringLiteral("Es wurde nichts verändert. Bitte starten Sie das Programm erneut, "
                           "wenn der andere Arbeitsplatz fertig ist."));
}
} // namespace

bool waitForReplacement(edk::RunContext& context, QWidget* owner, const QString& file,
                        bool tellFailure)
{
    const bool over =
        xbase::waitForSwap(QFile::encodeName(file).toStdString(), xbase::updateLockWaitMs(), [&] {
            context.ui().processEvents();
            return true;
        });
    if (!over && tellFailure)
        tellBeingReplaced(context, owner, file);
    return over;
}

bool restoreCutOffSwap(edk::RunContext& context, QWidget* owner, const QString& file,
                       xbase::SwapSubject subject, bool tellFailure)
{
    const QString caption = QStringLiteral("Datenbank-Überprüfung");
    const auto told = [&](const QString& target, const QString& copy) {
        context.ui().information(owner, caption,
                                 QStringLiteral("Die Datei ") + target + kCrLf +
                                     QStringLiteral("wurde aus der Kopie ") + copy + kCrLf +
                                     QStringLiteral("wiederhergestellt."));
    };
    const auto recover = [&] {
        return xbase::recoverSwap(file.toStdString(), subject,
                                  subject == xbase::SwapSubject::TableFiles
                                      ? definedIndexFiles(file)
                                      : xbase::SwapIndexFiles());
    };
    xbase::SwapRecovery r = recover();
    // A run of another workstation that replaces the files now (a pack, a reorganisation, an
    // import) takes the name away on purpose until its new file comes: it is waited for, and
    // its record is looked at again once it is over. Nothing is put back meanwhile.
    for (int round = 0; r.kind == xbase::SwapRecovery::Kind::Busy && round < 3; ++round) {
        if (!waitForReplacement(context, owner, file, tellFailure))
            return false;
        r = recover();
    }
    if (r.kind == xbase::SwapRecovery::Kind::Busy) {
        if (tellFailure)
            tellBeingReplaced(context, owner, file);
        return false;
    }
    if (r.kind == xbase::SwapRecovery::Kind::Failed) {
        if (!tellFailure)
            return false;
        context.ui().information(owner, caption,
                                 r.refusedRecord.empty()
                                     ? QString::fromStdString(r.message) + kCrLf + kCrLf +
                                           whatToDoWithUnusableFile()
                                     : refusedSwapRecordText(r, file, subject));
        return false;
    }
    for (const auto& [target, copy] : r.restored)
        told(QString::fromStdString(target), QString::fromStdString(copy));
    // A run cut off after its new table stood is finished: the user is told which run, since
    // its end (the records a deletion removed gone for good) was never shown at its own
    // workstation.
    if (r.kind == xbase::SwapRecovery::Kind::Finished)
        context.ui().information(owner, caption, finishedRunText(r.run, file));
    // A table moved aside by a run that kept no record: its copy goes back under its name,
    // with the memo file moved aside together with it, each name brought to the disk before the
    // table is used. Only a plain file is taken back: a link in its place would make a file
    // elsewhere the table.
    const QString copy = file + QStringLiteral(".BAK");
    const auto plainFile = [](const QString& f) {
        const QFileInfo fi(f);
        return !fi.isSymLink() && fi.isFile();
    };
    if (!file.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive) || QFileInfo::exists(file) ||
        !plainFile(copy))
        return true;
    // Taken back only under a hold of the table's name, after a second look: a run that began
    // since has its own record, and its old file under the name of the copy is no leftover.
    xbase::SwapHold hold;
    for (int round = 0;; ++round) {
        xbase::Error err;
        if (hold.take(QFile::encodeName(file).toStdString(), err))
            break;
        if (!xbase::swapHeld(QFile::encodeName(file).toStdString()) || round == 2) {
            if (tellFailure)
                context.ui().information(owner, caption, QString::fromStdString(err.message));
            return false;
        }
        if (!waitForReplacement(context, owner, file, tellFailure))
            return false;
    }
    if (!QFileInfo::exists(file) && plainFile(copy)) {
        const auto zurueck = [](const QString& von, const QString& nach) {
            return xbase::renameDurably(QFile::encodeName(von).toStdString(),
                                        QFile::encodeName(nach).toStdString(), "bak.rename");
        };
        if (!zurueck(copy, file)) {
            context.ui().information(owner, caption,
                                     QStringLiteral("Die Datei ") + file +
                                         QStringLiteral(" kann nicht aus der Kopie ") + copy +
                                         QStringLiteral(" wiederhergestellt werden !"));
            return false;
        }
        told(file, copy);
        for (const char* ext : {".FPT", ".DBT"}) {
            const QString memo = QFileInfo(file).path() + QLatin1Char('/') +
                                 QFileInfo(file).completeBaseName() + QLatin1String(ext);
            if (!QFileInfo::exists(memo) && plainFile(memo + QStringLiteral(".BAK")) &&
                zurueck(memo + QStringLiteral(".BAK"), memo))
                told(memo, memo + QStringLiteral(".BAK"));
        }
    }
    return true;
}

namespace
{
// Records of the candidate and examiner tables that are blank in every field are what an append
// cut off before its values were written leaves: no index holds them and no window can show
// them. They are deleted (marked) and counted in a box. A table that another program holds
// stays as it is.
void removeBlankRecords(edk::RunContext& context, QWidget* owner, const QString& file)
{
    std::unique_ptr<Db> db = context.engine().open(file, Share::Exclusive);
    if (!db || !db->isOpen())
        return;
    const Structure s = db->structure();
    int removed = 0;
    const uint32_t n = db->recordCount();
    for (uint32_t i = 1; i <= n; ++i) {
        if (!db->goTo(i) || db->deleted())
            continue;
        bool blank = true;
        for (const StructField& f : s)
            if (f.type != QLatin1Char('L') && !db->str(f.name).trimmed().isEmpty()) {
                blank = false;
                break;
            }
        if (blank && db->deleteRecord())
            ++removed;
    }
    // The exclusive open's deletions reach the disk at its close.
    const bool flushed = db->flush();
    const bool written = db->close() && flushed;
    if (removed > 0 && written)
        context.ui().information(owner, QStringLiteral("Datenbank-Überprüfung"),
                                 QStringLiteral("In der Datenbank ") + file + kCrLf +
                                     QStringLiteral("wurden ") + QString::number(removed) +
                                     QStringLiteral(" leere Datensätze eines abgebrochenen "
                                                    "Imports gelöscht."));
}

// What the first pass of the check found of one table.
struct TableFound {
    QString name, file;
    bool missing = false;
    Structure layout; // as the table's header gives it
};

// Opens the table shared and read-only, changing nothing, and takes its layout (when `layout` is
// not null). Empty when it reads right; otherwise the German reason that names it.
QString readProblem(edk::RunContext& context, const QString& file, Structure* layout)
{
    std::unique_ptr<Db> probe = context.engine().open(file, Share::Shared, true);
    if (probe && probe->isOpen()) {
        if (layout)
            *layout = probe->structure();
        probe->closeUnchanged();
        // A version byte that disagrees with the memo files beside the table is named, and
        // nothing of the data path is changed on either guess.
        return memoFormatDisagreement(file);
    }
    // A link at the table's name that leads to no file is told by where it leads and what to
    // do about a link.
    const bool linkToNothing = QFileInfo(file).isSymLink() && !QFileInfo::exists(file);
    const QString why =
        linkToNothing
            ? QString::fromStdString(xbase::errorText(xbase::kLinkedFile, file.toStdString()))
        : probe ? probe->lastError()
                : context.engine().lastError();
    // A file this user may not use: the reason says what to do already. A table that another
    // workstation holds now (an import, a reorganisation, a pack) is neither damaged nor to be
    // restored: the start names the run where it can tell it (an import that replaces the
    // table) and is only to be made again once that run is over.
    const QString run = linkToNothing ? QString() : tabelleAnderswoInArbeit(context, file);
    const bool inUse = !run.isEmpty() ||
                       (!linkToNothing && (context.engine().heldElsewhere(file) ||
                                           xbase::swapHeld(QFile::encodeName(file).toStdString())));
    const QString whatToDo =
        inUse ? kCrLf + kCrLf +
                    (run.isEmpty() ? QStringLiteral("Die Tabelle wird gerade von einem anderen "
                                                    "Arbeitsplatz benutzt.")
                                   : run) +
                    QStringLiteral(" Sie ist weder beschädigt noch fehlt sie. Bitte starten Sie "
                                   "das Programm erneut, wenn der andere Arbeitsplatz fertig ist.")
        : context.engine().deniedFile().isEmpty() && !linkToNothing
            ? kCrLf + kCrLf + whatToDoWithUnusableFile()
            : QString();
    return QStringLiteral("Die Datenbank ") + file + kCrLf +
           QStringLiteral("kann nicht geöffnet werden:") + kCrLf + why + whatToDo;
}

// The table as readProblem() finds it; a table that cannot be read (its memo file missing, its
// header damaged, a file that is no regular file or that this user may not read) is named with
// the reason: false.
bool readTable(edk::RunContext& context, QWidget* owner, TableFound& found)
{
    const QString problem = readProblem(context, found.file, &found.layout);
    if (problem.isEmpty())
        return true;
    context.ui().error(owner, QStringLiteral("Datenbank-Überprüfung"),
                       problem + kCrLf + QStringLiteral("Das Programm wird beendet."));
    return false;
}
} // namespace

QStringList startTables(bool login)
{
    QStringList list = {QStringLiteral("PRUEFUNG"), QStringLiteral("PRUEFER"),
                        QStringLiteral("BERUFE"), QStringLiteral("PARAM")};
    if (login)
        list << QStringLiteral("ZUGANG");
    return list;
}

QString tableUnreadable(edk::RunContext& context, const QString& file)
{
    return readProblem(context, file, nullptr);
}

xbase::TailRepair putCountRight(edk::RunContext& context, QWidget* owner, const QString& file,
                                bool tellFailure)
{
    const std::string path = file.toStdString();
    const xbase::TailRepair r = xbase::putCountRight(path);
    const QString caption = QStringLiteral("Datenbank-Überprüfung");
    if (r.kind == xbase::TailRepair::Kind::Failed && tellFailure)
        context.ui().information(owner, caption,
                                 QStringLiteral("Der Satzzähler der Datenbank ") + file +
                                     QStringLiteral(" konnte nicht richtiggestellt werden:") +
                                     kCrLf + QString::fromStdString(r.message));
    if (const std::string text = xbase::tailRepairText(r, path); !text.empty())
        context.ui().information(owner, caption, QString::fromStdString(text));
    return r;
}

bool FUELLENEUEFELDER(edk::RunContext& context, QWidget* owner, const QString& folder,
                      const QString& table, const QString& field, const QString& value,
                      bool overwrite)
{
    const QString file = withSlash(folder) + table + QStringLiteral(".DBF");
    if (!QFileInfo::exists(file))
        return false;
    std::unique_ptr<Db> db = context.engine().open(file, Share::Exclusive);
    if (!db || !db->isOpen())
        return false;
    if (!db->hasField(field)) {
        db->closeUnchanged();
        context.ui().information(owner, QStringLiteral("Fehler !"),
                                 QStringLiteral("Das Feld ") + field +
                                     QStringLiteral(" ist in der Datenbank ") + table +
                                     QStringLiteral(" nicht vorhanden !") + kCrLf +
                                     QStringLiteral("Bitte reorganisieren Sie die Datenbank."));
        return false;
    }
    context.mainWindow().showWaitBox(QStringLiteral("Bitte warten, Fülle Feld ") + field +
                                     QStringLiteral(" in ") + table + QStringLiteral("-Datenbank"));
    context.ui().processEvents();
    bool ok = true;
    const uint32_t n = db->recordCount();
    for (uint32_t i = 1; i <= n; ++i) {
        db->goTo(i);
        if (db->deleted())
            continue;
        if (overwrite || db->str(field).trimmed().isEmpty())
            ok = db->putStr(field, value) && ok;
    }
    ok = db->flush() && ok;
    ok = db->close() && ok; // the exclusive open's writes reach the disk at its close
    context.mainWindow().closeWaitBox();
    return ok;
}

bool DAT_PRUEF(edk::RunContext& context, QWidget* owner, const QStringList& tablesIn, bool reindex)
{
    const QStringList list = tablesIn.isEmpty() ? startTables(loginOn(context)) : tablesIn;
    const QString dp = dataPath(context);
    // First every table is read, and nothing of the data path changes until all of them read
    // right: a damaged table is named and is neither taken for an old layout nor reorganised,
    // and the start does not go on without it. Only a run that replaced a table's files and
    // was cut off is put back first, so that the table is read as it stands.
    std::vector<TableFound> found;
    bool ok = true;
    for (const QString& name : list) {
        TableFound t;
        t.name = name;
        t.file = dp + name + QStringLiteral(".DBF");
        bool usable = true;
        for (int look = 0;; ++look) {
            usable = restoreCutOffSwap(context, owner, t.file) &&
                     // So is an empty-then-append of the table browser that was cut off
                     // (Leerungskopie.h).
                     abgebrocheneLeerung(context, owner, t.file) != Leerung::Verweigert;
            t.missing = !QFileInfo::exists(t.file) && !QFileInfo(t.file).isSymLink();
            // A name away while a run of another workstation that began since holds the table
            // is no missing table: that run is waited for, and the table looked at again.
            if (!usable || !t.missing || !xbase::swapHeld(QFile::encodeName(t.file).toStdString()))
                break;
            if (look == 2 || !waitForReplacement(context, owner, t.file)) {
                if (look == 2)
                    tellBeingReplaced(context, owner, t.file);
                usable = false;
                break;
            }
        }
        if (!usable) {
            ok = false;
            continue;
        }
        if (!t.missing && !readTable(context, owner, t)) {
            ok = false;
            continue;
        }
        found.push_back(std::move(t));
    }
    if (!ok)
        return false;

    bool reorganised = false;
    // Tables that got back records behind their count: their index files are rebuilt.
    QStringList kept;
    for (TableFound& t : found) {
        const QString& name = t.name;
        const QString& file = t.file;
        if (t.missing) {
            context.ui().information(
                owner, QStringLiteral("Datenbank-Überprüfung"),
                QStringLiteral("Die Datenbank ") + name + QStringLiteral(".DBF konnte im Pfad") +
                    kCrLf + dp + kCrLf + QStringLiteral("nicht gefunden werden.") + kCrLf + kCrLf +
                    QStringLiteral("Die Datei wird jetzt neu angelegt !"));
            // DAT_CREATE has told the reason when it fails; the start must not go on without
            // the table.
            const bool made = DAT_CREATE(context, owner, dp + name, false, true);
            // A table that stands by now (another workstation made it or brought it back) is
            // left as it is and checked like one found at the first look.
            if (!made && (QFileInfo::exists(file) || QFileInfo(file).isSymLink())) {
                t.missing = false;
                if (!readTable(context, owner, t)) {
                    ok = false;
                    continue;
                }
            } else {
                ok = made && ok;
            }
            if (made && name == QLatin1String("PARAM") && OPENDB(context, name)) {
                std::unique_ptr<Db> db = std::move(context.runTables().SERVER_PARAM);
                PARAM_VORBELEGEN(context, owner, *db);
                if (!db->close()) {
                    ok = false;
                    context.ui().error(owner, QStringLiteral("Fehler !"),
                                       QStringLiteral("Die Datei ") + name +
                                           QStringLiteral(" konnte nicht geschrieben werden !") +
                                           kCrLf + db->lastError());
                }
            }
            if (t.missing || made)
                continue;
        }
        if (const xbase::TailRepair r = putCountRight(context, owner, file);
            r.kind == xbase::TailRepair::Kind::Kept && r.kept > 0)
            kept << name;
        Structure def;
        if (!definitionFor(name, def)) {
            context.ui().information(owner, QStringLiteral("Fehler"),
                                     QStringLiteral("Struktur ") + name +
                                         QStringLiteral(" nicht bekannt!"));
            ok = false;
            continue;
        }
        if (sameLayout(t.layout, def)) {
            if (name == QLatin1String("PRUEFUNG") || name == QLatin1String("PRUEFER"))
                removeBlankRecords(context, owner, file);
            continue;
        }
        // A structure change changes the table: only when the user agrees.
        if (!askStructureChange(context, owner, QStringLiteral("Datenbank-Strukturprüfung"),
                                dp + name + QStringLiteral(".DBF"), t.layout, def)) {
            ok = false;
            break;
        }
        if (REORG(context, owner, name)) {
            reorganised = true;
            for (const FillRule& r : fillRules()) {
                if (r.table != name)
                    continue;
                if (!FUELLENEUEFELDER(context, owner, dp, name, r.field, r.value, r.overwrite))
                    context.ui().information(owner, QStringLiteral("Datenbank-Felder füllen"),
                                             QStringLiteral("Das zugefügte Feld ") + r.field +
                                                 QStringLiteral(" in ") + name +
                                                 QStringLiteral(" wurde nicht gefüllt !"));
            }
        } else {
            context.ui().information(owner, QStringLiteral("Datenbank-Reorganisation"),
                                     QStringLiteral("Die Datei ") + dp + name +
                                         QStringLiteral(".DBF") +
                                         QStringLiteral(" konnte nicht reorganisiert werden !"));
            ok = false;
        }
    }
    // With every swap of the main tables undone or finished, what runs that were cut off left
    // beside them and in the program's temp folder goes (quietly: none of it was the user's).
    if (tablesIn.isEmpty())
        removeCutOffLeftovers(dp, context.tempFolder());
    bool reindexed = true;
    if (reindex && reorganised) {
        reindexed = REINDEX(context, owner, false);
    } else {
        for (const QString& name : kept)
            if (std::any_of(indexOrders().begin(), indexOrders().end(),
                            [&](const IndexOrder& o) { return o.table == name; }))
                reindexed = REINDEX(context, owner, false, name) && reindexed;
    }
    if (!reindexed) {
        context.ui().information(
            owner, QStringLiteral("Datenbank-Reindex konnte nicht fehlerfrei ausgeführt werden !"),
            QString());
        return false;
    }
    return ok;
}

void PARAM_VORBELEGEN(edk::RunContext& context, QWidget* owner, Db& db)
{
    for (const ParamRow& row : builtInParamRows()) {
        const bool added = ADD_REC(context, owner, &db, [&row](Db& r) {
            return r.putStr(QStringLiteral("TEIL"), QString::fromUtf8(row.teil)) &&
                   r.putStr(QStringLiteral("FOLGE"), QString::fromUtf8(row.folge)) &&
                   r.putStr(QStringLiteral("BEZ"), QString::fromUtf8(row.bez)) &&
                   r.putStr(QStringLiteral("WICHT"), QString::fromUtf8(row.wicht));
        });
        if (!added)
            break;
    }
}

bool DATENPFADEINRICHTEN(edk::RunContext& context, QWidget* owner)
{
    const QString dp = dataPath(context);
    if (dp.isEmpty() || !edk::ordnerAnlegen(dp))
        return false;
    if (!DAT_PRUEF(context, owner, {}, false))
        return false;
    HOLEBERUFE(context, owner);
    const QString current = currentPeriod();
    if (!periodPresent(context, current) && !createPeriodFolder(context, owner, current))
        return false;
    // Every index file, INTIND included (the chains need it); the new tables hold no chains.
    if (!REINDEX(context, owner, false, {}, {}, false))
        return false;
    PRUEFZEITSTRUC(context, owner);
    return true;
}

} // namespace tables
