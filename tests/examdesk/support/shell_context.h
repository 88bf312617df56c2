// The folders and settings a test's main window reads from its run context, set as plain fields
// and applied to the context in one step. Given a settings file, the settings store points at it
// (and the machine's at a file beside it) while the object lives and at its default places again
// when it ends; without one, the store stays where the test's fixture put it.
#pragma once

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Kontext.h"
#include "platform/registry/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <optional>

namespace testsupport
{

class ShellContext
{
  public:
    // `context` is not owned and must outlive the object.
    explicit ShellContext(edk::RunContext& context, const QString& settingsFile = {})
        : programDir(QCoreApplication::applicationDirPath() + QLatin1Char('/')), context_(context),
          ownStore_(!settingsFile.isEmpty())
    {
        if (ownStore_)
            registry::setLocations(
                settingsFile,
                QFileInfo(settingsFile).dir().filePath(QStringLiteral("machine.ini")));
    }
    ~ShellContext()
    {
        if (ownStore_)
            registry::setLocations({}, {});
    }
    ShellContext(const ShellContext&) = delete;
    ShellContext& operator=(const ShellContext&) = delete;

    // Empty folders leave the context's own value in place.
    QString programDir;
    QString data;
    QString install;
    QString temp;
    QString textProg;
    QString tableProg;
    bool wndMove = true;
    std::optional<bool> ntx; // unset leaves the context's driver

    // Writes the fields to the context; call again after changing one.
    void apply() const
    {
        if (!programDir.isEmpty())
            context_.PROGRAMMPFAD = programDir;
        if (!data.isEmpty())
            tables::setDataPath(context_, data);
        if (!install.isEmpty())
            context_.settings().InstallPath = install;
        if (!temp.isEmpty())
            context_.setTempFolder(temp);
        context_.settings().TextProg = textProg;
        context_.settings().TabellenProg = tableProg;
        context_.settings().WndMove = wndMove;
        if (ntx)
            context_.STANDARDTREIBER = *ntx ? QStringLiteral("DBFNTX") : QStringLiteral("DBFCDX");
    }

    // Writes one value to the user's settings key.
    void writeSetting(const QString& name, const QString& value) const
    {
        edk::SAVEREG_EINZELWERT(context_, nullptr, QStringLiteral("HKCU"), {}, name, value, false);
    }

  private:
    edk::RunContext& context_;
    bool ownStore_;
};

} // namespace testsupport
