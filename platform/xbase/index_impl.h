// Internal: the state behind xbase::Index, shared by the files of the index front end:
// index.cpp (open, keys, cursor and checks), index_build.cpp (bulk builds) and index_change.cpp
// (a change as the table sees it, turned into the moves of the file's owner,
// shared_index_file.h).
#pragma once

#include "platform/xbase/cdx_tree.h"
#include "platform/xbase/index.h"
#include "platform/xbase/ntx_tree.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

namespace xbase
{

class IndexImpl
{
  public:
    IndexFormat format = IndexFormat::CDX;
    std::string path;
    std::string tag;
    std::string keyText;
    std::string forText;
    std::unique_ptr<Expression> key;
    std::unique_ptr<Expression> cond;
    std::shared_ptr<detail::CdxFile> cdxFile;
    std::unique_ptr<detail::Tree> tree;
    Type keyType = Type::Character;
    int keyLen = 0;
    int keyDec = 0;
    bool unique = false;
    bool descending = false;
    bool found = false;
    bool readOnly = false;
    // Damage met by any access; the index takes no changes after it (only a rebuild helps).
    std::string damage;
    // The whole tree passed the structure check (once per open, before the first change).
    bool structureChecked = false;
    // This tag takes part in the change its file's owner runs (beginChange .. endChange): its
    // tree's cache holds changes of it, which go when the change is taken back. The state of the
    // change itself (journaled, committed, pages written) is the owner's (file()).
    bool takesPart = false;
    // This tag's beginChange took the file's update lock itself (or declared the file held
    // alone): the end of the change gives it back (giveBackOwnLock).
    bool locksItself = false;
    // The file carried the mark of a change that its writer never finished, and this tag's keys
    // were not brought in line since (each tag of a compound file is put right on its own).
    bool interrupted = false;

    detail::SharedIndexFile& file() const { return tree->owner(); }
    void giveBackOwnLock()
    {
        if (!locksItself)
            return;
        locksItself = false;
        detail::HeldUpdateLock lock(file()); // adopted and given back with the scope
        lock.adopt();
    }

    std::string encode(const Value& v) const;
    void corrupt(Error& err, const std::string& detail) const
    {
        err.set(ErrorCode::CorruptIndex,
                "Die Indexdatei \"" + path + "\" ist beschädigt: " + detail);
    }
    bool lockFailed(Error& err) const
    {
        err.set(ErrorCode::LockFailed, "Die Indexdatei " + path + " kann nicht gesperrt werden.");
        return false;
    }
    void ioError(Error& err, const std::string& detail, bool writing) const
    {
        err.set(writing ? ErrorCode::WriteFailed : ErrorCode::ReadFailed,
                std::string(writing ? "Fehler beim Schreiben der Indexdatei \""
                                    : "Fehler beim Lesen der Indexdatei \"") +
                    path + "\": " + detail);
    }
    // Runs f, turning the trees' exceptions into err; returns false on failure.
    template <class F> bool guard(Error& err, bool writing, F&& f)
    {
        try {
            f();
            return true;
        } catch (const detail::CorruptPage& e) {
            tree->resetCursor();
            damage = e.what();
            corrupt(err, damage);
        } catch (const detail::IoFailure& e) {
            tree->resetCursor();
            ioError(err, e.what(), writing);
            err.deniedFile = e.deniedFile;
        } catch (const std::bad_alloc&) {
            // Memory ran out: no damage of the file. A read fails; a change kept in memory
            // (journaled) fails and is taken back by its caller. Only where changed pages may
            // have been half made in a cache that goes to the file as it is (a change without
            // a journal) the index takes no more changes.
            tree->resetCursor();
            if (writing && !(takesPart && file().journaling())) {
                damage = "zu wenig Arbeitsspeicher während einer Änderung";
                corrupt(err, damage);
            } else {
                err.set(writing ? ErrorCode::WriteFailed : ErrorCode::ReadFailed,
                        "Zu wenig Arbeitsspeicher für die Indexdatei \"" + path + "\"");
            }
        } catch (const std::length_error&) {
            tree->resetCursor();
            damage = "unmögliche Größe";
            corrupt(err, damage);
        }
        return false;
    }
    // Before a change: a tree with known damage, or one that fails the structure check, takes
    // none, since a change would hide keys further. The whole tree is walked before the first
    // change of this open; after that every change checks the pages on its own path (the trees
    // do it while they insert or remove), so that what other workstations wrote in between is
    // checked where it is changed without a walk of the whole file per record.
    bool changeable(Error& err)
    {
        if (!readable(err))
            return false;
        if (!damage.empty()) {
            corrupt(err, damage);
            return false;
        }
        if (structureChecked)
            return true;
        if (!guard(err, false, [&] { tree->verify(); }))
            return false;
        structureChecked = true;
        return true;
    }
    uint32_t position(bool ok) { return ok && tree->valid() ? tree->current().recno : 0; }
    // False (CorruptIndex) while the file carries the mark of an unfinished change.
    bool readable(Error& err) const
    {
        if (!interrupted)
            return true;
        corrupt(err, "eine Änderung wurde unterbrochen, der Index muss neu aufgebaut werden");
        return false;
    }
};

inline std::string upperAscii(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether the index file at `path` is an NTX file (by its name, else by its header).
bool looksLikeNtx(const std::string& path);

// The file's base name in upper case: the tag name of a file that names none.
inline std::string baseName(const std::string& path)
{
    return upperAscii(std::filesystem::path(path).stem().string());
}

} // namespace xbase
