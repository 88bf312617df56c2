#include "common/tables/Tabellen_Dienste.h"

#include "common/foundation/RunContext.h"

namespace tables
{

Dienste& dienste()
{
    return edk::run().mainWindowHooks().tables;
}

std::unique_ptr<Fortschritt> makeProgress(QWidget* owner, const QString& caption)
{
    return edk::run().mainWindow().progress(owner, caption);
}

void showReport(QWidget* owner, const QString& text)
{
    edk::run().mainWindow().showReport(owner, text);
}

} // namespace tables
