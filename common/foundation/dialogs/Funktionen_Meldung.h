// A message box chosen by a kind letter, answering in the programs' reply numbering
// (0 Abort, 1 Cancel, 2 Ignore, 3 No, 4 OK, 5 Retry, 6 Yes), whichever box was used.
#pragma once

#include "common/foundation/RunContext.h"
#include <QString>
#include <cstdint>

class QWidget;

namespace edk
{

// Kind letters: "F" question, "W" warning, "I" information, "E" error; any other: no icon.
// nButtons: 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel;
// plus 0x100 to make the second button the one Return presses, 0x200 the third (a question
// whose first answer deletes, overwrites or drops something adds 0x100).
// A nonzero nIcon (0x10 stop, 0x20 question, 0x30 exclamation, 0x40 information) overrides the
// kind letter.
int MYMESSAGEBOX(edk::RunContext& context, QWidget* oOwner, const QString& cKind,
                 const QString& cCaption, const QString& cText, std::uint16_t nButtons = 0,
                 std::uint16_t nIcon = 0);

} // namespace edk
