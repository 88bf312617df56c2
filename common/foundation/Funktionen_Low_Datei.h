// Whole-file streams and small file helpers.
//
// WRITE_STREAM writes a text into a file in one call (appending, or creating the file anew) and
// closes it again, so that a protocol file on disk is complete after every line. READ_STREAM
// reads a whole file (or its first bytes). Texts are byte strings in the ANSI code page
// (Windows-1252); the QString overloads convert at this edge. File errors are shown once, through
// DOS_ERRORBOX, with the German sentence of the error number.
//
// Error numbers are the Windows system error codes the programs have always shown
// (2 file not found, 3 path not found, 5 access denied, ...); dosFehlerAusErrno maps the
// platform's errno onto them.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/foundation/RunContext.h"
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace edk
{

// Writes `text` unchanged at the end of `fileName` (created when missing; emptied first when
// `newFile`). `asIs` false converts ANSI to OEM (CP850) first. True only when every byte was
// written; a failed create/open or a short write shows its box and gives false. A file it makes
// takes the rights and group of its folder (ausgabeWieSeinOrdner); in the program's temp folder
// it is its owner's alone.
bool WRITE_STREAM(edk::RunContext& context, QWidget* owner, const QByteArray& text,
                  const QString& fileName, bool asIs = true, bool newFile = false);
// The same for a text of the program, stored in the ANSI code page.
bool WRITE_STREAM(edk::RunContext& context, QWidget* owner, const QString& text,
                  const QString& fileName, bool asIs = true, bool newFile = false);

// A literal of the program (UTF-8 source text), stored in the ANSI code page.
inline bool WRITE_STREAM(edk::RunContext& context, QWidget* owner, const char* text,
                         const QString& fileName, bool asIs = true, bool newFile = false)
{
    return WRITE_STREAM(context, owner, QString::fromUtf8(text), fileName, asIs, newFile);
}

// The working name beside `fileName` under which a file is built before it gets its own name:
// "~" + its name + ".tmp" in the same folder.
QString arbeitsname(const QString& fileName);

// Ends a file that a run built entry by entry under the working name `arbeit` (arbeitsname of
// `ziel`): with `uebergeben` its bytes are brought to the disk (fault step
// "handover.sync:<arbeit>"), it takes the name `ziel` (step "handover.rename") and that name is
// brought to the disk; otherwise, and when a step of that fails, the working file goes, so that no
// file without its last entry is handed out. Gives 0, or the failed step's error number (the
// caller's box names `ziel` and why).
int arbeitsdateiAbschliessen(const QString& arbeit, const QString& ziel, bool uebergeben);

// Replaces the content of `fileName` with `text` (unchanged bytes): written beside it under a
// working name (arbeitsname), brought to the disk and renamed onto it when every byte was
// written, and the folder's names brought to the disk (xbase::putFileInPlace, fault steps
// "replace.<step>:<path>"), so that the file is either as it was or whole, also after a power
// cut, and the new one is on the disk once this says true. A failure shows the writer's box,
// naming `fileName` and why, and leaves no working file (or names the one it could not remove).
bool DATEI_ERSETZEN(edk::RunContext& context, QWidget* owner, const QByteArray& text,
                    const QString& fileName);

// A protocol that a run writes entry by entry. The file is created once and stays open over the
// run; the entries collect in memory and reach the file in one write when they are many, at
// flush() and at schliessen() (also when the writer ends), so that the protocol is complete when
// the run ends or fails. A run flushes before a box that waits for the user. The bytes are those
// WRITE_STREAM writes for the same texts (ANSI, unconverted), except that a character ANSI lacks
// is written as its code point (protokollAnsi); the file has the same mode, and a failure shows
// the same box, naming the file and the reason; after a failure every call gives false and writes
// nothing more.
class Protokolldatei
{
  public:
    Protokolldatei(edk::RunContext& context, QWidget* owner);
    ~Protokolldatei();
    Protokolldatei(const Protokolldatei&) = delete;
    Protokolldatei& operator=(const Protokolldatei&) = delete;

    // Creates `fileName` anew (emptied when it is there) and writes `kopf` to it at once.
    bool anlegen(const QString& fileName, const QString& kopf);
    // Appends `text` (written at the latest at the next flush).
    bool schreiben(const QString& text);
    // Writes what was collected.
    bool flush();
    // Writes what was collected and closes the file; true when every entry reached the file.
    bool schliessen();
    // Called before the box of a failure waits for the user: a run gives back what others wait
    // for (a table's file lock) there, not after the user has read the box.
    void setVorDerBox(std::function<void()> f) { vorDerBox_ = std::move(f); }

  private:
    void vorDerBox();

    edk::RunContext& context_;
    QWidget* owner_;
    QString fileName_;
    std::function<void()> vorDerBox_;
    QByteArray puffer_;
    int fd_ = -1;
    bool fehler_ = false;
};

// The system calls WRITE_STREAM and the protocol writers of this process made so far (stat, open,
// mode, seek, write, close). A benchmark or test adds them to the engine's own (xbase::ioCalls)
// to count a run's calls per row.
quint64 protokollAufrufe();

// Reads `count` bytes (default: the whole file) from the start of the file; `oem` converts
// OEM (CP850) to ANSI. Empty after an error (which shows its box) and for an empty file.
QByteArray READ_STREAM(edk::RunContext& context, QWidget* owner, const QString& fileName,
                       qint64 count = -1, bool oem = false);

// Shows an error box: `text` CR LF (when not blank), `fileName` CR LF (when not blank), and the
// German sentence of the error number.
void DOS_ERRORBOX(edk::RunContext& context, QWidget* owner, int error,
                  const QString& fileName = QString(), const QString& text = QString());
// The sentence DOS_ERRORBOX shows for an error number.
QString dosFehlerText(int error);
// The Windows error code for an errno value of the platform (`path`, when given, tells a
// missing file (2) from a missing folder (3)).
int dosFehlerAusErrno(int err, const QString& path = QString());

// The file-name part of a path: everything after the last separator ('/' or '\'), unchanged;
// without a separator the whole path without blanks at both ends.
QString FILENAME(const QString& path);
// A folder setting's text trimmed and ending in one separator: withSlash() of the trimmed
// text; an empty or all-blank path gives "".
QString BACKSLASH2PFAD(const QString& path);

// The memo file a DBF header asks for: ".DBT" for dBase III/IV tables with memo (version byte
// 0x83, 0x8B, 0xCB), ".FPT" for FoxPro (0xF5) and for Visual FoxPro tables (0x30, 0x31, 0x32)
// whose table flags (byte 28) mark a memo file; "" for every other table. `kopf` holds the
// header's first bytes; a header too short for the flags counts as one without them.
QString memoEndungAusKopf(const QByteArray& kopf);

// True when the DBF header marks a table that keeps its memo fields in a memo file beside it
// (see memoEndungAusKopf). False for every other header, for an empty file, and when the file
// cannot be opened ("Datei-Öffnungs-Fehler !") or read ("Lese-Fehler der Datenbankstruktur !"),
// both told through DOS_ERRORBOX.
bool CHECKMEMFILE(edk::RunContext& context, QWidget* owner, const QString& file);

// Record-file helpers. The caller owns every handle; these functions never close one they were
// given. Each tells its own failures through DOS_ERRORBOX or an error box.
//
// Creates (or empties) `file` and opens it for reading and writing. While `dontCreate` is true
// (the default) nothing is created and null is returned; null also after "Fehler bei
// Datei-Neuanlage !". The third argument is kept for callers and not used.
std::unique_ptr<QFile> BIN_CREATE(edk::RunContext& context, QWidget* owner, const QString& file,
                                  int unused = 0, bool dontCreate = true);
// Writes `text` whole at the handle's current position; `oem` converts ANSI to OEM (CP850)
// first. `length` is the record length the caller expects (0: the text's length). True only
// when exactly `length` bytes were written; otherwise the run's `cancel` token (when given) is
// raised and either the file error ("Schreib-Fehler in Binär-Datei !") or "Satz-Längen-Fehler"
// is shown.
bool BIN_W(edk::RunContext& context, QWidget* owner, QFile* handle, const QByteArray& text,
           qint64 length = 0, bool oem = false, CancelToken* cancel = nullptr);
// Reads `length` bytes at the current position into a text of exactly that length (blanks
// where the file ends first); `oemToAnsi` converts OEM (CP850) to ANSI. Empty after a read
// error ("Datei-Lesefehler !").
QByteArray BIN_LES(edk::RunContext& context, QWidget* owner, QFile* handle, qint64 length,
                   bool oemToAnsi = false);

// ANSI (Windows-1252) <-> text. Characters that code page lacks become '?'.
QByteArray toAnsi(const QString& text);
// ANSI for a protocol: a character that code page lacks is written as its code point
// in brackets ("[U+2019]"), so that the protocol names what it could not show.
QByteArray protokollAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

} // namespace edk
