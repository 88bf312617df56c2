// The structure of one DBF file as the structure window shows it: the path, whether the header
// marks the text as ANSI, the driver that fits the file, the fields and the physical number of
// records (deleted ones included). Read without changing any process-wide setting: the engine
// takes memo kind and code page from the file itself.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::tools
{

struct DateiInfo {
    QString path;
    QString format; // "ANSI-Format" or "ASCCI-Format"
    QString driver; // "DBFCDX", "DBFNTX", ...
    int fieldCount = 0;
    qint64 recordCount = 0;
    // One row per field: name, type letter, length, decimals, alias.
    std::vector<QStringList> rows;
    bool opened = false; // false: the table could not be opened (the user was told)
};

// Reads the structure of `path`. A file that cannot be opened as a table is told in a box and
// gives the header probe only (no rows, counts 0).
DateiInfo dateiInfoLesen(RunContext& context, QWidget* owner, const QString& path);

// "ANSI-Format" when the header's code-page mark names the Windows code page, else
// "ASCCI-Format" (the program's own spelling).
QString formatText(unsigned char codePageMark);

} // namespace edk::tools
