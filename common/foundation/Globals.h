// Fixed values of both programs. What a run holds (folders, user, flags, settings) lives in its
// run context (RunContext.h), which this header brings along.
#pragma once

#include "common/foundation/RunContext.h"

#include <QString>

namespace edk
{

// Built-in default of the key string of the symmetric string cipher (14 characters). The key in
// force is the setting `Schluesseltext` when set (see SCHLUESSELTEXT), so that an installation
// can replace the built-in key without a new program.
extern const QString kStandardSchluessel;
// The cipher key string in force: the setting `Schluesseltext` (user hive) or the built-in one.
QString SCHLUESSELTEXT(edk::RunContext& context);

} // namespace edk
