/*
 * Looks up the target service in the composition at each call; construction stores just the
 * reference, so this object can exist before the tools, exchange or administration services it
 * leads to.
 */
#include "examdesk/startup/AreaForwarders.h"

#include "examdesk/admin/Services.h"
#include "examdesk/escape_odav/Services.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/tools/Services.h"

namespace edk::startup
{

void AreaForwarders::openDatabaseTools(QWidget* owner)
{
    composition_.tools().openDatabaseTools(owner);
}

void AreaForwarders::openPersonnelNumbers(QWidget* owner, uint32_t recordNumber)
{
    composition_.tools().openPersonnelNumbers(owner, recordNumber);
}

// Reached through the escape pointer that candidateNeighbours fills in.
void AreaForwarders::openInterfaceChooser(QWidget* owner)
{
    composition_.escape().openInterfaceChooser(owner);
}

void AreaForwarders::showFileStructure(QWidget* owner, const QString& file)
{
    composition_.tools().showFileStructure(owner, file);
}

void AreaForwarders::openTradeAreas(QWidget* owner, const QString& code)
{
    composition_.admin().openTradeAreas(owner, code);
}

} // namespace edk::startup
