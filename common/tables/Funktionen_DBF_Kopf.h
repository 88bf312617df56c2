// The probe of DBF files the program did not necessarily write itself: the first byte of the
// header (the dBASE version byte) chooses the table driver, "DBFNTX" (NTX index, DBT memo),
// "DBFCDX" (CDX index, FPT memo) or "DBFMDX" (dBASE IV, MDX index); anything else gets the
// run-wide default driver STANDARDTREIBER.
#pragma once

#include "common/foundation/RunContext.h"
#include <QFile>
#include <QString>
#include <memory>

class QWidget;

namespace edk
{

// The driver for the DBF file `file` (full path). A file that cannot be opened or read is
// reported once through DOS_ERRORBOX and gets the default driver, as does an empty file.
QString GETDRIVER(edk::RunContext& context, QWidget* owner, const QString& file);

// The driver for a version byte.
QString treiberFuerVersion(edk::RunContext& context, unsigned char versionByte);

// What BIN_OPEN does with a name that is no regular file.
enum class Stream {
    Refuse, // refused at once (a table, a header, anything of the data path)
    Read,   // read as it comes, a pipe as well (a source the user picked whose reader has limits)
};
// Opens a file for reading and writing (`readWrite`), or for reading only while other programs
// may go on reading and writing it; by default only a regular file, without waiting on a pipe at
// the name. Null after the box "Datei-Öffnungs-Fehler !" naming the file. The file is closed when
// the returned object goes.
std::unique_ptr<QFile> BIN_OPEN(edk::RunContext& context, QWidget* owner, const QString& file,
                                bool readWrite = true, Stream stream = Stream::Refuse);

} // namespace edk
