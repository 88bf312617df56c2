/*
 * Upper-cases the trimmed name as code page 850 bytes, whereas QString's own toUpper would turn
 * "ß" into "SS".
 */
#include "common/grading/Namensschluessel.h"

#include "platform/system/codepage.h"

#include <string>

namespace edk
{

QString namensschluessel(const QString& name)
{
    const std::string bytes = sys::fromUtf8(name.trimmed().toStdString(), sys::CodePage::Oem850);
    return QString::fromStdString(
        sys::toUtf8(sys::upperCp(bytes, sys::CodePage::Oem850), sys::CodePage::Oem850));
}

} // namespace edk
