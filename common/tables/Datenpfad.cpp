#include "common/tables/Datenpfad.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/tables/Abbruchreste.h"
#include "common/tables/Mustervorlagen.h"
#include "common/tables/RunTables.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/file_swap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tables
{

namespace
{
using edk::kCrLf;

// A folder whose candidate table holds records (or cannot be read) is a user's data.
bool nutzerdaten(edk::RunContext& context, const QString& ordner)
{
    const QString tabelle = edk::fileNoCase(ordner, QStringLiteral("PRUEFUNG.DBF"));
    if (tabelle.isEmpty())
        return false;
    const auto db = context.engine().open(tabelle, Share::Shared, true);
    return !db || !db->isOpen() || db->recordCount() > 0;
}
} // namespace

namespace
{
// While a data path is laid down, the notices of the table checks (a table "is created now", the
// built-in trade areas "are imported", the period folder "is made") are what an installer does
// silently; errors and questions still reach the user.
class QuietNoticesUi : public ui::Ui
{
  public:
    explicit QuietNoticesUi(ui::Ui& outer) : outer_(outer) {}
    ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                  ui::Buttons buttons, ui::Reply defaultReply) override
    {
        if (kind == ui::Kind::Information && buttons == ui::Buttons::Ok)
            return ui::Reply::Ok;
        return outer_.box(owner, kind, caption, text, buttons, defaultReply);
    }
    void tone(int hz, int ms) override { outer_.tone(hz, ms); }
    void processEvents() override { outer_.processEvents(); }
    QString openFileName(QWidget* o, const QString& c, const QString& d, const QString& f) override
    {
        return outer_.openFileName(o, c, d, f);
    }
    QStringList openFileNames(QWidget* o, const QString& c, const QString& d,
                              const QString& f) override
    {
        return outer_.openFileNames(o, c, d, f);
    }
    QString saveFileName(QWidget* o, const QString& c, const QString& d, const QString& f) override
    {
        return outer_.saveFileName(o, c, d, f);
    }
    using ui::Ui::folder; // the choice with the new-folder button comes through this one
    QString folder(QWidget* o, const QString& c, const QString& d) override
    {
        return outer_.folder(o, c, d);
    }
    int exec(QDialog& dialog) override { return outer_.exec(dialog); }
    void wait(int ms) override { outer_.wait(ms); }

  private:
    ui::Ui& outer_;
};

bool leererOrdner(const QString& path)
{
    return QDir(path)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        .isEmpty();
}
} // namespace

namespace
{
// The folder's own name: `path` without the separators at its end.
QString ordnerSelbst(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

bool restoreLeftDataBeside(const QString& path)
{
    const QString ordner = ordnerSelbst(path);
    if (ordner.isEmpty())
        return false;
    const QFileInfo alt(restoreSecondName(ordner));
    return xbase::swapPending(QFile::encodeName(ordner).toStdString()) || alt.exists() ||
           alt.isSymLink();
}

CutOffRestore followCutOffRestore(edk::RunContext& context, QWidget* owner, const QString& path)
{
    const QString ordner = ordnerSelbst(path);
    if (ordner.isEmpty() || !xbase::swapPending(QFile::encodeName(ordner).toStdString()))
        return CutOffRestore::None;
    const QString caption = QStringLiteral("Datenbank-Überprüfung");
    const xbase::SwapRecovery r =
        xbase::recoverSwap(QFile::encodeName(ordner).toStdString(), xbase::SwapSubject::Folder);
    switch (r.kind) {
    case xbase::SwapRecovery::Kind::None:
        return CutOffRestore::None; // its run ended meanwhile
    case xbase::SwapRecovery::Kind::Busy:
        context.ui().information(
            owner, QStringLiteral("Benutzer-Datenpfad"),
            QStringLiteral("Der Datenpfad ") + ordner +
                QStringLiteral(" wird gerade an einem anderen Arbeitsplatz aus einer "
                               "Datensicherung wiederhergestellt.") +
                kCrLf +
                QStringLiteral("Starten Sie das Programm erneut, wenn die Wiederherstellung "
                               "beendet ist."));
        return CutOffRestore::Running;
    case xbase::SwapRecovery::Kind::Undone:
    case xbase::SwapRecovery::Kind::Finished:
        context.ui().information(
            owner, caption,
            QStringLiteral("Eine abgebrochene Wiederherstellung des Datenpfades ") + ordner +
                (r.kind == xbase::SwapRecovery::Kind::Undone
                     ? QStringLiteral(" wurde rückgängig gemacht; der Datenpfad ist wie vor der "
                                      "Wiederherstellung.")
                     : QStringLiteral(" wurde zu Ende geführt; der Datenpfad ist der aus der "
                                      "Datensicherung wiederhergestellte.")));
        return CutOffRestore::Followed;
    case xbase::SwapRecovery::Kind::Failed:
        break;
    }
    context.ui().information(owner, caption,
                             r.refusedRecord.empty()
                                 ? QString::fromStdString(r.message) + kCrLf + kCrLf +
                                       whatToDoWithUnusableFile()
                                 : refusedSwapRecordText(r, ordner, xbase::SwapSubject::Folder));
    return CutOffRestore::Refused;
}

bool DATENPFADANLEGEN(edk::RunContext& context, QWidget* owner, const QString& path)
{
    const QString neu = withSlash(path);
    if (neu.isEmpty() || !leererOrdner(neu))
        return false;
    // A restore cut off in its swap may have left the data under a second name beside the
    // folder: an empty data path laid down at its name would hide them.
    if (restoreLeftDataBeside(neu)) {
        context.ui().information(
            owner, QStringLiteral("Benutzer-Datenpfad"),
            QStringLiteral("Neben dem Datenpfad ") + ordnerSelbst(neu) +
                QStringLiteral(" liegen der Vermerk oder der alte Ordner einer abgebrochenen "
                               "Wiederherstellung einer Datensicherung. Ein neuer, leerer "
                               "Datenpfad wird dort nicht angelegt."));
        return false;
    }
    if (!edk::ordnerAnlegen(neu))
        return false;
    // The run's own data path, driver and trade areas come back whatever happens; the tables
    // opened for the new path are closed first.
    struct Zurueck {
        edk::RunContext& c;
        const QString pfad = c.settings().UserPath;
        const QString treiber = c.STANDARDTREIBER;
        const QStringList berufe = c.runTables().BERUFSLISTE;
        const QStringList ordner = c.runTables().BERUFSORDNER;
        ~Zurueck()
        {
            DATABASECLOSE(c);
            c.settings().UserPath = pfad;
            c.STANDARDTREIBER = treiber;
            c.runTables().BERUFSLISTE = berufe;
            c.runTables().BERUFSORDNER = ordner;
        }
    } zurueck{context};
    DATABASECLOSE(context);
    setDataPath(context, neu);
    context.STANDARDTREIBER = QStringLiteral("DBFCDX"); // a new data path keeps CDX and FPT files
    bool made = false;
    {
        QuietNoticesUi quiet(context.ui());
        edk::ScopedRunUi quietBoxes(context, quiet);
        made = DATENPFADEINRICHTEN(context, owner);
    }
    // The print program's sample templates, registered, so that it can print at once.
    if (made)
        MUSTERVORLAGEN_ANLEGEN(context, context.PROGRAMMPFAD, neu);
    DATABASECLOSE(context);
    if (!made) {
        // Nothing half-made stays: the folder was empty.
        for (const QFileInfo& fi : QDir(neu).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::System)) {
            std::error_code ec;
            std::filesystem::remove_all(QFile::encodeName(fi.filePath()).toStdString(), ec);
        }
    }
    return made;
}

QString startdatenPfad(edk::RunContext& context)
{
    const QString nutzer = edk::BACKSLASH2PFAD(context.settings().UserPath);
    QStringList kandidaten;
    if (!context.settings().InstallPath.trimmed().isEmpty())
        kandidaten << edk::BACKSLASH2PFAD(context.settings().InstallPath.trimmed());
    if (!context.PROGRAMMPFAD.isEmpty())
        kandidaten << edk::BACKSLASH2PFAD(context.PROGRAMMPFAD) + QStringLiteral("DATEN/");
    const QString eigener = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString& ort :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (ort != eigener)
            kandidaten << edk::BACKSLASH2PFAD(ort) + QStringLiteral("examdesk/DATEN/");
    for (const QString& k : kandidaten)
        if (k.compare(nutzer, Qt::CaseInsensitive) != 0 && QFileInfo(k).isDir() &&
            !nutzerdaten(context, k))
            return k;
    return {};
}

namespace
{
// The last folder of `path` with its leading separator, in upper case ("/DATEN_2013"); a final
// separator is ignored.
QString letzterOrdner(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int from = p.size() >= 2 ? p.lastIndexOf(QLatin1Char('/'), p.size() - 2) : -1;
    return (from >= 0 ? p.mid(from) : QLatin1Char('/') + p).toUpper();
}
} // namespace

bool datenOrdnerName(const QString& path)
{
    return letzterOrdner(path).contains(QLatin1String("/DATEN"));
}

bool PRUEFDATENPFADNAME(edk::RunContext& context, QWidget* owner, const QString& path)
{
    if (datenOrdnerName(path))
        return true;
    QString shown = letzterOrdner(path);
    shown.replace(QLatin1Char('/'), QLatin1Char('\\'));
    context.ui().information(
        owner, QStringLiteral("Fehler"),
        QStringLiteral("Der Name des Daten-Verzeichnisses ") + shown +
            QStringLiteral(" ist so nicht zulässig!") + kCrLf +
            QStringLiteral("Der Name muss \\DATEN sein, oder als \\DATEN mit zusätzlichen Infos "
                           "(z.B. _Torvex_IT oder ein Datum im ANSI Format _20130805) enden.") +
            kCrLf + QStringLiteral("Bitte neu auswählen oder neuen Ordner \\DATEN anlegen."));
    return false;
}

QString datenpfadHindernis(const QString& pathIn)
{
    QString path = pathIn.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return {};
    // Each folder from the root down: the first part that is missing ends the walk (the rest
    // could be made), the first that is no folder or cannot be entered is the reason.
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString above = QStringLiteral("/");
    for (qsizetype from = 1;;) {
        const qsizetype slash = full.indexOf(QLatin1Char('/'), from);
        const QString part = slash < 0 ? full : full.left(slash);
        const QString shown = QDir::toNativeSeparators(part);
        struct stat st {
        };
        if (::stat(QFile::encodeName(part).constData(), &st) != 0) {
            const int err = errno;
            if (err == ENOENT)
                return {};
            if (err == EACCES)
                return QStringLiteral("Der Ordner ") + QDir::toNativeSeparators(above) +
                       QStringLiteral(" darf von diesem Benutzer nicht geöffnet werden.");
            if (err == ELOOP)
                return shown + QStringLiteral(" ist eine Verknüpfung, die im Kreis verweist.");
            if (err == ENAMETOOLONG)
                return QStringLiteral("Der Pfad ist zu lang.");
            return shown + QStringLiteral(" kann nicht gelesen werden (Systemfehler ") +
                   QString::number(err) + QStringLiteral(").");
        }
        if (!S_ISDIR(st.st_mode))
            return shown + (S_ISREG(st.st_mode) ? QStringLiteral(" ist eine Datei und kein Ordner.")
                                                : QStringLiteral(" ist kein Ordner."));
        if (slash < 0) {
            if (::access(QFile::encodeName(part).constData(), R_OK | X_OK) != 0)
                return QStringLiteral("Der Ordner ") + shown +
                       QStringLiteral(" darf von diesem Benutzer nicht gelesen werden.");
            return {};
        }
        above = part;
        from = slash + 1;
    }
}

QString programmEndeNachRettung()
{
    return QStringLiteral("Abbruch des Programms") + kCrLf +
           QStringLiteral("Zuvor können Sie nachfolgend den Datenpfad prüfen oder eine "
                          "Datensicherung einspielen.");
}

bool PRUEFDATENPFADORDNER(edk::RunContext& context, QWidget* owner, const QString& pathIn,
                          bool followed)
{
    QString path = pathIn.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString caption = QStringLiteral("Benutzer-Datenpfad");
    const QString named =
        QStringLiteral("Der in den Einstellungen gespeicherte Datenpfad ") + kCrLf + pathIn + kCrLf;
    if (const QString why = datenpfadHindernis(path); !why.isEmpty()) {
        context.ui().information(owner, caption,
                                 named + QStringLiteral("kann nicht verwendet werden:") + kCrLf +
                                     why + kCrLf + kCrLf + programmEndeNachRettung());
        return false;
    }
    // A restore cut off between its renames leaves the data folder under a hidden name; one cut
    // off before them leaves the folder it was building beside it (removed quietly when it is
    // this user's and can go whole: none of it was the user's, the backup holds it all; named
    // when it stays).
    if (!path.isEmpty()) {
        if (!followed)
            followCutOffRestore(context, owner, path);
        QString left;
        removeCutOffRestoreFolder(path, &left);
        if (!left.isEmpty())
            context.ui().information(owner, caption, left);
    }
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        context.ui().information(owner, caption,
                                 named + QStringLiteral("ist nicht vorhanden!") + kCrLf + kCrLf +
                                     programmEndeNachRettung());
        return false;
    }
    return true;
}

bool PRUEFDATENPFAD(edk::RunContext& context, QWidget* owner, const QString& pathIn,
                    const QString& file, bool folderChecked)
{
    QString path = pathIn;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString caption = QStringLiteral("Benutzer-Datenpfad");

    if (!folderChecked && !PRUEFDATENPFADORDNER(context, owner, pathIn))
        return false;
    // A table swap cut off leaves the table beside its copy. A record that cannot be followed
    // stays and stops the table check of the start, whose box names it: it is told there once.
    if (!file.isEmpty())
        restoreCutOffSwap(context, owner, withSlash(path) + file, xbase::SwapSubject::TableFiles,
                          false);

    // The entries of the folder; a path without its final separator names only the folder's
    // own entry.
    QStringList entries;
    if (path.endsWith(QLatin1Char('/'))) {
        entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                       QDir::System);
    } else if (QFileInfo::exists(path)) {
        entries << QFileInfo(path).fileName();
    }

    PRUEFDATENPFADNAME(context, owner, path.toUpper());

    const QString period = currentPeriod();
    bool hasPeriod = false;
    for (const QString& e : entries)
        hasPeriod = hasPeriod || e.contains(period);
    if (entries.isEmpty() || !hasPeriod) {
        QString text = QStringLiteral("Der in den Einstellungen gespeicherte Datenpfad ") + kCrLf +
                       pathIn + kCrLf;
        text += entries.isEmpty()
                    ? QStringLiteral("ist nicht vorhanden")
                    : QStringLiteral("enthält keine gültige Verzeichnisstruktur (Jahres-Ordner ") +
                          period + QStringLiteral(" fehlt)");
        text += QStringLiteral("!") + kCrLf + kCrLf + programmEndeNachRettung();
        context.ui().information(owner, caption, text);
        return false;
    }

    // The probe is a new file of this start's own (O_EXCL), made as every file of the data path
    // is made: without waiting on a pipe at the name. Whatever stands at the name already (a
    // left-over, another start's probe, a link) is neither written, followed nor removed: the
    // probe takes a name beside it.
    QString testFile;
    int fd = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        testFile = withSlash(path) + (attempt == 0
                                          ? QStringLiteral("TEST.DAT")
                                          : QStringLiteral("TEST_%1_%2.DAT")
                                                .arg(::getpid())
                                                .arg(QRandomGenerator::global()->bounded(1000000)));
        const std::string testName = QFile::encodeName(testFile).toStdString();
        fd = xbase::createDataFile(testName, O_WRONLY | O_EXCL | O_CLOEXEC, testName);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int err = errno;
        context.ui().information(owner, caption,
                                 QStringLiteral("Im Datenpfad ") + kCrLf + pathIn + kCrLf +
                                     QStringLiteral("kann keine TestDatei erzeugt werden.") +
                                     kCrLf + QStringLiteral("DOS-Fehler ") + testFile +
                                     QStringLiteral(": ") +
                                     QString::fromStdString(xbase::errorText(err)) + kCrLf + kCrLf +
                                     programmEndeNachRettung());
        return false;
    }
    ::close(fd);
    QFile::remove(testFile);

    // A link at the table's name that leads to no file (a circle of links, a name that does not
    // stand) is no missing table: the table check names the link and where it leads. Nor is a
    // name that another workstation's run has away while it replaces the table's files (its
    // swap record held): the table check waits for that run and says so, and no restore is
    // offered for a data path that is whole.
    const QString table = withSlash(path) + file;
    const auto away = [&] { return !QFileInfo::exists(table) && !QFileInfo(table).isSymLink(); };
    if (!file.isEmpty() && away() && !xbase::swapHeld(QFile::encodeName(table).toStdString()) &&
        away()) {
        context.ui().information(owner, QStringLiteral("Benutzer-Laufwerk"),
                                 QStringLiteral("Die Datei ") + file +
                                     QStringLiteral(" konnte nicht im Verzeichnis") + kCrLf +
                                     pathIn + kCrLf + QStringLiteral("gefunden werden!") + kCrLf +
                                     kCrLf + programmEndeNachRettung());
        return false;
    }

    // There are no drive letters here: the drive test of the original has nothing to test.
    if (!programPath(context).isEmpty())
        QDir::setCurrent(programPath(context));
    return true;
}

} // namespace tables
