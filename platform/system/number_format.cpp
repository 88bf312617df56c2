#include "platform/system/number_format.h"

#include <clocale>

namespace sys
{

void useCNumberFormat()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace sys
