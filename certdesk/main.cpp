// certdesk: the print program for minutes, certificates and result tables.
#include "certdesk/App_Druck.h"
#include "certdesk/Context.h"
#include "common/foundation/Bildschirmschrift.h"
#include "common/foundation/RunContext.h"
#include "platform/system/memory.h"
#include "platform/system/number_format.h"

#include <QApplication>

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    QApplication app(argc, argv);
    sys::useCNumberFormat(); // the application object took the desktop's number format
    QApplication::setOrganizationName(QStringLiteral("KARNO"));
    QApplication::setApplicationName(QStringLiteral("certdesk"));
    edk::useFormFont();
    edk::RunContext context;
    edk::certdesk::Context kontext(context);
    edk::certdesk::APP start(kontext);
    start.START();
    return 0;
}
