// LibreOffice as a converter for the formats this layer does not write itself (.doc/.dot in and
// out, PDF and plain text for checks). It runs headless with a private profile in a temporary
// folder, so a LibreOffice the user has open cannot take the job, writes into a private output
// folder and is killed after a time limit. Success is judged by the output file, not the exit
// code.
#pragma once

#include <QString>

namespace wordproc
{

// The full path of `soffice` on the PATH, or empty when there is none.
QString officeProgram();

// Converts `input` with the LibreOffice filter `filter` (e.g. "docx", "doc:MS Word 97", "pdf")
// into the folder `outDir`; the result is `outDir`/<base of input>.<ext>. False with a German
// `error` when LibreOffice is missing, fails, or runs past `timeoutMs`.
// A negative `timeoutMs` takes the process-wide limit (officeTimeoutMs()).
bool convertWithOffice(const QString& input, const QString& filter, const QString& ext,
                       const QString& outDir, QString* outFile, QString* error, int timeoutMs = -1);

// The time limit of one LibreOffice run, 120 s unless set otherwise.
int officeTimeoutMs();
void setOfficeTimeoutMs(int ms);

} // namespace wordproc
