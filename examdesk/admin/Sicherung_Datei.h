// File operations of the backup and the restore: a copy that is checked against its source
// (size and SHA-256) before it counts, the SHA-256 of a file, and the walk of a folder tree.
//
// Copies and renames go through a FileOperations object handed to the run (the disk by default),
// so that tests can make any single one fail and prove that a failed run leaves nothing behind.
#pragma once

#include "common/foundation/CancelToken.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace edk
{
class RunContext;
}

namespace edk::admin
{

// The copies and renames of a backup or restore run.
class FileOperations
{
  public:
    virtual ~FileOperations() = default;
    // The plain copy of one file (target replaced, modification time kept).
    virtual bool copy(const QString& from, const QString& to) const = 0;
    // The rename of a file or folder.
    virtual bool rename(const QString& from, const QString& to) const = 0;
    // The copy of a checked copy: copies `from` to `to` (folders of `to` made) and gives the
    // source's SHA-256 (lower-case hex) and size. A file or folder it makes takes the rights and
    // group of the folder it is made in. This default copies and then reads the source again;
    // the disk does both in one read.
    virtual bool copyHashed(const QString& from, const QString& to, QByteArray& hash,
                            qint64& size) const;
    // True when copyHashed() may run on several threads at once.
    virtual bool parallel() const { return false; }

  protected:
    FileOperations() = default;
    FileOperations(const FileOperations&) = default;
    FileOperations& operator=(const FileOperations&) = default;
};

// The file operations on the disk: what every run uses unless a test hands in others.
class DiskFiles final : public FileOperations
{
  public:
    bool copy(const QString& from, const QString& to) const override;
    bool rename(const QString& from, const QString& to) const override;
    bool copyHashed(const QString& from, const QString& to, QByteArray& hash,
                    qint64& size) const override;
    bool parallel() const override { return true; }
};

// A folder trimmed, with '/' separators and without a closing '/'.
QString ohneSlash(const QString& path);

// Opens `path` with open(2)'s `flags` (O_CLOEXEC added; a file made gets 0666 less the umask)
// without ever waiting: only a regular file is opened, a pipe, device or folder at the name is
// refused with errno xbase::kNotRegularFile, so that nothing a backup or restore opens by its
// name holds the run for ever. -1 with errno set on failure.
int dateiOeffnen(const QString& path, int flags);

// SHA-256 of the file's content as lower-case hex; empty when it cannot be read.
QByteArray sha256Datei(const QString& path);

// Copies `from` to `to` (folders of `to` created) and checks the copy: same size and same
// SHA-256 as the source. `hash` receives the source's hash. False when any step failed; a
// failed copy is removed again.
bool kopiereGeprueft(const QString& from, const QString& to, QByteArray* hash = nullptr,
                     const FileOperations& files = DiskFiles{});

// The items 0 .. n-1 run as if one after the other: `eine(i)` answers 1 when item i is done and
// any other value for a failure that ends the run; `weiter` is asked before an item (false
// cancels, `abgebrochen` may receive it), `nachDatei` is told how many leading items are done.
// With `parallel` several threads take the items in list order and stop taking new ones after a
// failure or a cancel; both callbacks run on the calling thread. The result holds each item's
// answer, 0 for the items not run, so that the first failure in list order is the one reported.
std::vector<int> inReihe(size_t n, bool parallel, const std::function<int(size_t)>& eine,
                         const std::function<bool()>& weiter = {},
                         const std::function<void(size_t)>& nachDatei = {},
                         bool* abgebrochen = nullptr);

// One file of a copy run: source, target and, where known, the checksum the source must have.
struct Kopierauftrag {
    QString von, nach;
    QByteArray soll; // empty: any
};

struct Kopierlauf {
    enum class Ende { Fertig, Kopierfehler, Pruefsummenfehler, Abbruch };
    Ende ende = Ende::Fertig;
    size_t fertig = 0;              // the leading files copied and checked
    std::vector<QByteArray> summen; // their checksums, in list order
};

// Copies the files one after the other with kopiereGeprueft(), ending at the first whose copy
// fails or whose checksum is not its `soll`, and reports where. `weiter` is asked before each
// file (false cancels), `nachDatei` is told the number done after each. The disk copies on
// several threads (the copies are many small files, each waiting on the file system); the result
// is the one of the sequential run: the first failing file in list order, all files before it
// copied; both callbacks run on the calling thread.
Kopierlauf kopiereAlle(const std::vector<Kopierauftrag>& auftraege, const FileOperations& files,
                       const std::function<bool()>& weiter,
                       const std::function<void(size_t)>& nachDatei);

// Why the copy `a` failed: the right this user lacks to read its source or write its target,
// named with the file's owner and what to do; else that the copy does not match its source or
// could not be written.
QString kopierfehlerGrund(const Kopierauftrag& a);

// Why the folder `ordner` could not be made: the right this user lacks, else that it could not.
QString ordnerfehlerGrund(const QString& ordner);

// The `weiter` of a run of `context`: lets the window's events through at the first file and then
// at most every 25 ms (an event round per file costs more than the copy of a small file), and
// answers false once `abbruch` is raised.
std::function<bool()> ohneAbbruch(RunContext& context, const CancelToken& abbruch);

// Every file below `folder` (hidden ones included, links not followed) and every folder,
// relative to `folder` with '/' separators, sorted; folders end with '/'. Symbolic links are
// neither listed nor entered; `verweise` (may be null) receives them, relative and sorted.
QStringList baumEintraege(const QString& folder, QStringList* verweise = nullptr);

// Makes `to` a symbolic link with the same target text as the link `from` (a relative target
// stays relative). False when `from` is no link or `to` cannot be made.
bool verweisUebernehmen(const QString& from, const QString& to);

// The names for a message, one per line; beyond `hoechstens` a last line says how many more.
QString namenZeilen(const QStringList& namen, int hoechstens = 20);

// Removes a folder tree that this module made (staging and temporary folders); true when it is
// gone afterwards.
bool baumEntfernen(const QString& folder);

// How ordnerTauschen ended.
enum class OrdnerTausch {
    Fertig,    // `neu` stands as `ziel`, the older folder is gone
    Protokoll, // the swap could not begin (its record could not be written, or `alt` stands
               // already); nothing was renamed, `grund` says why
    Beiseite,  // the existing `ziel` could not be moved aside; nothing changed
    Einsetzen  // `neu` could not take the name; the older folder is back (or left to the record)
};
// Puts the complete folder `neu` in the place of `ziel`: an existing `ziel` moves to `alt`, `neu`
// takes the name, and `alt` goes only then (after `vorDemEntfernen`, may be empty). A swap record
// beside `ziel` names both renames, so that a run cut off between them is undone by
// xbase::recoverSwap; it stands on the disk before anything is renamed or removed. An `alt` that
// stands before the swap is never removed: the swap does not begin. `grund` gets the reason.
OrdnerTausch ordnerTauschen(const QString& ziel, const QString& neu, const QString& alt,
                            const FileOperations& files,
                            const std::function<void()>& vorDemEntfernen, QString& grund);

} // namespace edk::admin
