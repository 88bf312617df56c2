// File operations of the backup and the restore: a copy that is checked against its source
// (size and SHA-256) before it counts, the SHA-256 of a file, and the walk of a folder tree.
//
// Copies and renames go through a FileOperations object handed to the run (the disk by default),
// so that tests can make any single one fail and prove that a failed run leaves nothing behind.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
    // source's SHA-256 (lower-case hex) and size. This default copies and then reads the source
    // again; the disk does both in one read.
    virtual bool copyHashed(const QString& from, const QString& to, QByteArray& hash,
                            qint64& size) const;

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
};

// A folder trimmed, with '/' separators and without a closing '/'.
QString ohneSlash(const QString& path);

// SHA-256 of the file's content as lower-case hex; empty when it cannot be read.
QByteArray sha256Datei(const QString& path);

// Copies `from` to `to` (folders of `to` created) and checks the copy: same size and same
// SHA-256 as the source. `hash` receives the source's hash. False when any step failed; a
// failed copy is removed again.
bool kopiereGeprueft(const QString& from, const QString& to, QByteArray* hash = nullptr,
                     const FileOperations& files = DiskFiles{});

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

} // namespace edk::admin
