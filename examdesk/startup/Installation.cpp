#include "examdesk/startup/Installation.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Datenpfad.h"
#include "examdesk/startup/Startchecks.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace edk::startup
{

namespace
{

const QString kUser = QStringLiteral("HKCU");
const QString kMachine = QStringLiteral("HKLM");

QString quietValue(edk::RunContext& context, const QString& hive, const QString& name)
{
    return GETREG_EINZELWERT(context, nullptr, hive, QString(), name, false).trimmed();
}

// True when `path` is a folder or could be made as one: its nearest existing ancestor is a
// writable folder.
bool folderCanBeMade(const QString& path)
{
    QFileInfo at(QDir::cleanPath(path));
    while (!at.exists()) {
        const QString parent = at.absolutePath();
        if (parent == at.absoluteFilePath())
            return false;
        at = QFileInfo(parent);
    }
    return at.isDir() && at.isWritable();
}

} // namespace

const QStringList& standardFolders()
{
    static const QStringList names{QStringLiteral("Escape"), QStringLiteral("Struktur"),
                                   QStringLiteral("Formular"), QStringLiteral("Temp")};
    return names;
}

bool layDownStandardFolders(const QString& dataPath)
{
    bool made = true;
    for (const QString& name : standardFolders())
        made = ordnerAnlegen(withSlash(dataPath) + name) && made;
    return made;
}

QString defaultDataPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return withSlash(QDir::cleanPath(base + QStringLiteral("/KARNO/DATEN")));
}

bool ERSTINSTALLATION(edk::RunContext& context)
{
    for (const QString& hive : {kUser, kMachine})
        for (const char* name : {"InstallPath", "UserPath"})
            if (!quietValue(context, hive, QString::fromLatin1(name)).isEmpty())
                return false;

    // The folder itself is made with the data path's contents, after the single-instance
    // check: a start that is refused leaves no data folder behind.
    const QString path = defaultDataPath();
    if (path.isEmpty() || !folderCanBeMade(path))
        return false; // nothing written: the start-up ends with the data-path box

    // The update check's switch gets its default from the settings catalogue (off without the
    // address of an update server).
    // The folder is the user's own data path, never the installation's: the end of the program
    // would otherwise offer to copy another data path's tables over it.
    const RegWerte values{{QStringLiteral("UserPath"), path},
                          {QStringLiteral("Setup"), context.VERSIONSDATUM}};
    return SAVEREGISTRY(context, nullptr, kUser, QString(), values, false);
}

bool DATENPFADEINRICHTEN_ERSTSTART(edk::RunContext& context, QWidget* owner)
{
    Settings& settings = context.settings();
    const QString data = settings.UserPath.trimmed();
    const QString install = settings.InstallPath.trimmed();
    if (data.isEmpty())
        return false;
    const bool firstStartsOwn =
        !defaultDataPath().isEmpty() && samePathForm(data) == samePathForm(defaultDataPath());
    const bool installations = !install.isEmpty() && samePathForm(data) == samePathForm(install);
    const QDir dir(data);
    // A folder that cannot be listed is not taken for an empty one.
    const bool missingOrEmpty =
        !dir.exists() ||
        (dir.isReadable() &&
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
             .isEmpty());
    if (!missingOrEmpty)
        return false;
    // Any other data path is laid down only as the folder an administrator made for it: there,
    // empty, and named as a data folder. A folder that is missing may be a share that is not
    // mounted; it fails the data-path check instead.
    const bool namedEmptyFolder = QFileInfo(data).isDir() && tables::datenOrdnerName(data);
    if (!firstStartsOwn && !installations && !namedEmptyFolder)
        return false;
    if (!tables::DATENPFADANLEGEN(context, owner, data))
        return false;
    // The candidate table is this workstation's own: its stamp is the one to compare with.
    if (!fileNoCase(settings.UserPath, QStringLiteral("PRUEFUNG.DBF")).isEmpty())
        tables::recordUserDate(context, settings.UserPath);
    if (!firstStartsOwn && !installations)
        context.ui().information(owner, QStringLiteral("Benutzer-Datenpfad"),
                                 QStringLiteral("Der in den Einstellungen gespeicherte "
                                                "Datenpfad") +
                                     edk::kCrLf + data + edk::kCrLf +
                                     QStringLiteral("war leer. Er wurde als neuer Datenpfad mit "
                                                    "leeren Tabellen und dem Ordner des "
                                                    "aktuellen Zeitraums eingerichtet."));
    return true;
}

} // namespace edk::startup
