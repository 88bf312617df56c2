// The packed form of a finished page's display list. A document that is output at its end (to a
// preview, a printer or a file chosen after the build) holds every page until then; a page of a
// long list holds hundreds of operations and table cells, each a fixed-size record of 24 to 36
// bytes. Packed, an operation is a tag byte and its fields as variable-length numbers (most
// coordinates, sizes and text numbers take one to three bytes), and a cell repeats no font,
// colour or table that the cell before it named. Unpacking gives back the same list, operation
// by operation, so a packed page renders exactly as it was drawn.
#pragma once

#include "platform/printkit/model.h"

namespace printkit::detail
{

// The packed form of a list whose texts are the document's (not a streamed page's own texts).
// The list's tools are not kept: a finished page draws nothing more.
PackedList pack(const DrawList& list);
// The list a packed one was made from, with the document's default tools in force.
DrawList unpack(const PackedList& packed, const Tools& defaults);

} // namespace printkit::detail
