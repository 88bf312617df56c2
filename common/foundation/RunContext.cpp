#include "common/foundation/RunContext.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/MainWindowServices.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QFile>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace edk
{

RunContext::RunContext()
    : renameFile([](const QString& from, const QString& to) { return QFile::rename(from, to); }),
      defaultMainWindow_(std::make_unique<MainWindowServices>(*this))
{
    setStartValues();
    keepFreedMemory();
}

// Memory the program frees stays with it for its next run, up to 64 MB, instead of going back
// to the system at once: a run over a season's tables (the record-chain check, index builds, a
// result list) takes and frees tens of megabytes, and every page the system hands out anew costs
// a fault on its first use, which on some machines costs more than the run's own work on it.
void RunContext::keepFreedMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

RunContext::~RunContext()
{
    // The platform's widgets answer through the box layer this context installed; it goes with
    // the context.
    if (ui_ && &ui::current() == ui_)
        ui::install(nullptr);
}

MainWindowServices& RunContext::mainWindow() const
{
    return mainWindow_ ? *mainWindow_ : *defaultMainWindow_;
}

void RunContext::setStartValues(const QString& programFolder)
{
    PROGRAMMTITEL = QStringLiteral("Zivavevedezariz OZ21 Udev 1+2");
    VERSIONSDATUM = QStringLiteral("23/11/20");
    PRODUKTWORT = QStringLiteral("Torvex");
    QString dir = programFolder;
    if (dir.isEmpty() && QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    PROGRAMMPFAD = withSlash(dir);
    mainWindow().endWithoutQuestions();
    RESSOURCEN_HINWEIS = true;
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

} // namespace edk
