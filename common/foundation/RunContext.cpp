#include "common/foundation/RunContext.h"

#include "common/foundation/MainWindowHooks.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QFile>

namespace edk
{

namespace
{

RunContext* installed = nullptr;

} // namespace

RunContext::RunContext()
    : renameFile([](const QString& from, const QString& to) { return QFile::rename(from, to); }),
      hooks_(std::make_unique<MainWindowHooks>(*this))
{
    setStartValues();
}

RunContext::~RunContext() = default;

MainWindowServices& RunContext::mainWindow() const
{
    return mainWindow_ ? *mainWindow_ : *hooks_;
}

void RunContext::setStartValues()
{
    PROGRAMMTITEL = QStringLiteral("Zivavevedezariz OZ21 Udev 1+2");
    VERSIONSDATUM = QStringLiteral("23/11/20");
    PRODUKTWORT = QStringLiteral("Torvex");
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    PROGRAMMPFAD = dir;
    ENDE_OHNE_ABFRAGE = true;
    RESSOURCEN_HINWEIS = true;
    WARNGRDAT_AKTIV = true;
    RECHTESTRING = QStringLiteral("J ");
    BENUTZERNAME.clear();
}

ui::Ui& RunContext::ui() const
{
    return ui_ ? *ui_ : ui::current();
}

void RunContext::setUi(ui::Ui* ui)
{
    ui_ = ui;
    // The short forms of platform/ui reach the boxes through its own pointer; both answer alike.
    ui::install(ui);
}

RunContext& run()
{
    if (installed)
        return *installed;
    // Before a program or test installs its own context (static set-up, tools) there is one of
    // the process, built on first use.
    static RunContext processDefault;
    return processDefault;
}

RunContext* installRunContext(RunContext* context)
{
    RunContext* previous = installed;
    installed = context;
    ui::install(context ? context->uiOverride() : nullptr);
    return previous;
}

ScopedRunContext::~ScopedRunContext()
{
    installRunContext(previous_);
}

} // namespace edk
