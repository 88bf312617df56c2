// The line reader for text files: the next line of a file the caller opened, for the loops that
// read task tables, lists and import files line by line.
#pragma once

#include <QString>

#include "common/foundation/RunContext.h"

class QFile;
class QWidget;

namespace edk
{

// Reads the next line from the current position of `file`: the characters up to the next line
// end (CR LF; a lone LF or CR ends a line too), at most `maxLength` of them (the rest of a longer
// line comes with the next call); the line end is not part of the result and the position
// moves behind it. An empty line, the single end-of-file character 26 and the end of the file
// give an empty text. A read error shows the box "Lese-Fehler in Binär-Datei !" and gives an
// empty text. The bytes are ANSI (Windows-1252), or OEM (CP850) with `oem`. `size` is accepted
// for the callers' sake and changes nothing.
QString STRING_LES(edk::RunContext& context, QWidget* owner, QFile& file, int maxLength,
                   qint64 size, bool oem);

} // namespace edk
