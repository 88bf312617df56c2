#include "examdesk/startup/Installation.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Mustervorlagen.h"
#include "common/tables/Tabellen_Pruefung.h"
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

// While the installation's data path is laid down, the notices of the table checks (a table
// "is created now", the built-in trade areas "are imported", the period folders "are made") are
// what an installer does silently; errors and questions still reach the user.
class QuietInstallerUi : public ui::Ui
{
  public:
    explicit QuietInstallerUi(ui::Ui& outer) : outer_(outer) {}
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
        made = QDir().mkpath(withSlash(dataPath) + name) && made;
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
    const RegWerte values{{QStringLiteral("InstallPath"), path},
                          {QStringLiteral("Setup"), context.VERSIONSDATUM}};
    return SAVEREGISTRY(context, nullptr, kUser, QString(), values, false);
}

bool DATENPFADEINRICHTEN_ERSTSTART(edk::RunContext& context, QWidget* owner)
{
    Settings& settings = context.settings();
    const QString data = settings.UserPath.trimmed();
    const QString install = settings.InstallPath.trimmed();
    if (data.isEmpty() || install.isEmpty() || samePathForm(data) != samePathForm(install))
        return false;
    const QDir dir(data);
    if (dir.exists() &&
        !dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
             .isEmpty())
        return false;
    if (!QDir().mkpath(data))
        return false;

    QuietInstallerUi quiet(context.ui());
    bool made = false;
    {
        ScopedRunUi quietBoxes(context, quiet);
        made = tables::DATENPFADEINRICHTEN(context, owner);
    }
    if (!made)
        return false;
    // The print program's sample templates, registered, so that it can print at once.
    tables::MUSTERVORLAGEN_ANLEGEN(context, context.PROGRAMMPFAD, settings.UserPath);
    // The candidate table is this workstation's own: its stamp is the one to compare with.
    const QString table = fileNoCase(settings.UserPath, QStringLiteral("PRUEFUNG.DBF"));
    if (!table.isEmpty()) {
        settings.UserDate = fileStamp(table);
        SAVEREG_EINZELWERT(context, nullptr, kUser, QString(), QStringLiteral("UserDate"),
                           settings.UserDate, false);
    }
    return true;
}

} // namespace edk::startup
