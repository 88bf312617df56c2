// Folders and files that the program makes in a data path several users share.
//
// Whatever window or run makes one, it takes the mode and group its data folder gives
// (xbase::giveModeOfPath, the rule the tables follow): a folder gets the permission bits of the
// folder it is made in, the setgid bit included but never the sticky bit, and its group; a file
// gets that group and read and write bits for whoever may write its folder. So every member of
// the data folder's group reads, writes and replaces what another member's program laid down,
// with any umask. Backups, exports and protocols follow the same rule in whatever folder they are
// written into (ausgabeWieSeinOrdner).
//
// A copy or write that fails because this user lacks a right names the file or folder, its
// owner, group and rights, and what to do; any other failure keeps its own words.
#pragma once

#include <QString>
#include <functional>

#include <string_view>

namespace xbase
{
struct FileStepFailure;
}

namespace edk
{

class RunContext;

// Makes `path` and every missing folder above it; each folder made gets the mode and group of
// the folder it is made in, and its name is brought to the disk (the sync of the folder above
// it). True when `path` is a folder afterwards and every name made is on the disk.
bool ordnerAnlegen(const QString& path);

// Gives the file or folder this program has just made at `path` the mode and group its folder
// gives. A path that cannot be opened stays as it is.
void wieSeinOrdner(const QString& path);

// Gives the file `neu`, made to take the place of `ziel`, the mode and group of `ziel`; those its
// folder gives when `ziel` does not stand.
void wieDasErsetzte(const QString& neu, const QString& ziel);

// True when `path` lies below the data path of `context` (written below it; links are not
// resolved).
bool imDatenpfad(const RunContext& context, const QString& path);

// For a maker that writes wherever the user points it (a backup, an export, a protocol, a print
// into a file, a folder for them): gives the file or folder this program has just made at `path`
// the mode and group of its folder (wieSeinOrdner), in the data path and elsewhere, so that what
// one member of a group writes into the group's folder is the group's, and what anyone writes
// into a private folder stays private. It stays the user's own (read and written by him alone)
// in the program's temp folder of `context`, and outside the data path in a folder that
// everyone may write but only owners may clean up (the sticky bit, as /tmp): such a folder
// shares nothing with its other users.
void ausgabeWieSeinOrdner(const RunContext& context, const QString& path);
// ordnerAnlegen for such a maker: each folder made gets its mode by ausgabeWieSeinOrdner.
bool ausgabeOrdnerAnlegen(const RunContext& context, const QString& path);

// Copies the file `from` to `to`; an existing `to` is replaced only with `ersetzen` (the copy
// takes its mode and group), a file the copy makes gets the mode and group of its folder. The
// copy is written beside `to` under the working name (arbeitsname), brought to the disk, renamed
// into place and the folder's names brought to the disk (xbase::copyFileInPlace, fault steps
// "copy.<step>:<path>"): `to` holds the old file or the whole copy, and the copy is on the disk
// once this says true. `failed` (when given) says which step failed, for dateiSchrittText.
// `neu` (when given) gets the descriptor of the copy before it is written and takes its name.
[[nodiscard]] bool dateiKopieren(const QString& from, const QString& to, bool ersetzen = false,
                                 xbase::FileStepFailure* failed = nullptr,
                                 const std::function<void(int fd)>& neu = {});

// Removes the file `path` (a copy no longer needed, an original whose copy is on the disk) and
// brings the removal to the disk (xbase::removeFileDurably, fault step "<what>.remove:<path>").
// A file that is not there counts as removed.
[[nodiscard]] bool dateiEntfernen(const QString& path, std::string_view what = "remove",
                                  xbase::FileStepFailure* failed = nullptr);

// Brings the bytes of the file `path` and its name in its folder to the disk (fault steps
// "<what>.sync:<path>" and the folder's sync): a run that wrote the file through other means (a
// table it closed) relies on it, or removes another copy, only after this said true.
[[nodiscard]] bool dateiSyncen(const QString& path, std::string_view what,
                               xbase::FileStepFailure* failed = nullptr);

// German lines for a box about a file step that failed: what could not be done with which file
// and why, and a working file left beside it.
QString dateiSchrittText(const xbase::FileStepFailure& failed);

// "(Eigentümer: anna, Gruppe: pruefung, Rechte: rwxrws---)" for the file or folder at `path`;
// empty when it cannot be looked at.
QString besitzText(const QString& path);

// The name of the owner of the file or folder at `path` (his number when he has no name).
QString eigentuemer(const QString& path);

// Empty when this user may rename or remove `path` (see darfUmbenennen); otherwise German lines
// naming the file, its owner and the right that is missing, for a run that replaces the file by
// renaming (`lauf`: "Die Reorganisation"), and what to do.
QString umbenennenVerweigert(const QString& path, const QString& lauf);

// True when this user (by the effective ids) may rename or remove the entry `path` of its folder:
// he may write the folder, and where the folder lets only owners do that (the sticky bit), he
// owns the entry or the folder.
bool darfUmbenennen(const QString& path);

// Empty when this user may read `quelle` (empty: nothing to read) and write `ziel` (an existing
// file, or a file to make: its nearest existing folder; empty: nothing to write). Otherwise
// German lines that name the file or folder whose right is missing, its owner, group and rights,
// and what to do.
QString fehlendesRecht(const QString& quelle, const QString& ziel = {});

} // namespace edk
