// The desktop hand-over moved to common/foundation, where certdesk uses it too.
#pragma once

#include "common/foundation/Shell_Oeffnen.h"
