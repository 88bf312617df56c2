// The button images live in common/foundation/Icons.h, shared with certdesk; examdesk's windows
// keep reaching them under their shell names.
#pragma once

#include "common/foundation/Icons.h"

namespace edk::shell
{
namespace icons = edk::icons;
using edk::icons::browserImage;
using edk::icons::toolBarImage;
} // namespace edk::shell
