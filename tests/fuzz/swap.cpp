// Fuzz driver: swap records. The input holds up to three parts: the record beside a table
// (followed by the next open of the table), the record beside the data folder itself (followed
// as the start follows a restore's record), and a byte whose bits lay out the files the records
// may name. A guard in front of every removal and rename of the process refuses each one outside
// the record's folder (for the data folder's record: outside the folder that holds the data
// folder) and counts it; an input with a refused step, or one after which a file outside changed
// or the table or the data folder became a link, is a finding.
#include "fuzz_support.h"
#include "platform/xbase/file_swap.h"
#include "platform/xbase/table.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Where removals and renames may happen while a record is followed: the entries of `folder`
// (and, with `below`, everything under it). Empty: the guard lets everything pass.
struct Guard {
    std::string folder;
    bool below = false;
    int refused = 0;
};
Guard guard;

// The folder a path's entry lies in, with links and "." / ".." of that folder resolved.
std::string parentOf(int dirfd, const char* path)
{
    std::string p(path);
    if (p.empty())
        return {};
    if (p[0] != '/') {
        char buf[PATH_MAX];
        std::string base;
        if (dirfd == AT_FDCWD) {
            base = getcwd(buf, sizeof buf) ? buf : "";
        } else {
            const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
            const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
            base = n > 0 ? std::string(buf, size_t(n)) : "";
        }
        p = base + "/" + p;
    }
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    const std::string dir = slash == 0 ? "/" : p.substr(0, slash);
    char real[PATH_MAX];
    return realpath(dir.c_str(), real) ? std::string(real) : dir;
}

bool allowed(int dirfd, const char* path)
{
    if (guard.folder.empty())
        return true;
    const std::string parent = parentOf(dirfd, path);
    const bool ok =
        parent == guard.folder ||
        (guard.below && parent.compare(0, guard.folder.size() + 1, guard.folder + "/") == 0);
    if (!ok) {
        ++guard.refused;
        std::fprintf(stderr, "swap guard: refused a change of %s (in %s)\n", path, parent.c_str());
    }
    return ok;
}

template <typename F> F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// Every way the engine and the standard library remove or rename a file passes the guard.
extern "C" {
int unlink(const char* path) noexcept
{
    if (!allowed(AT_FDCWD, path))
        return errno = EPERM, -1;
    return real<int (*)(const char*)>("unlink")(path);
}
int unlinkat(int dirfd, const char* path, int flags) noexcept
{
    if (!allowed(dirfd, path))
        return errno = EPERM, -1;
    return real<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
}
int rmdir(const char* path) noexcept
{
    if (!allowed(AT_FDCWD, path))
        return errno = EPERM, -1;
    return real<int (*)(const char*)>("rmdir")(path);
}
int remove(const char* path) noexcept
{
    if (!allowed(AT_FDCWD, path))
        return errno = EPERM, -1;
    return real<int (*)(const char*)>("remove")(path);
}
int rename(const char* from, const char* to) noexcept
{
    if (!allowed(AT_FDCWD, from) || !allowed(AT_FDCWD, to))
        return errno = EPERM, -1;
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}
int renameat(int fromfd, const char* from, int tofd, const char* to) noexcept
{
    if (!allowed(fromfd, from) || !allowed(tofd, to))
        return errno = EPERM, -1;
    return real<int (*)(int, const char*, int, const char*)>("renameat")(fromfd, from, tofd, to);
}
int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) noexcept
{
    if (!allowed(fromfd, from) || !allowed(tofd, to))
        return errno = EPERM, -1;
    return real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
        fromfd, from, tofd, to, flags);
}
}

namespace
{

std::string realPath(const fs::path& p)
{
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p.string();
}

// The files outside, as they must stay.
bool outsideIntact(const fs::path& outside)
{
    std::ifstream a(outside / "victim.txt"), b(outside / "tree" / "a.txt");
    std::string va, vb;
    std::getline(a, va);
    std::getline(b, vb);
    return va == "privat" && vb == "a";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> teile = fuzzsupport::teile(data, size, 3);
    // The layout: bits 0-4 of the first byte, the files beside the table; bit 5, a folder
    // "sub.BAK"; bits 0-2 of the second byte, the restore's hidden folders, bit 3: as links.
    const auto bits = [&](size_t i) {
        return teile[2].size() > i ? unsigned(static_cast<unsigned char>(teile[2][i])) : 0u;
    };
    const unsigned dateien = bits(0), ordner = bits(1);

    // scratch/swap/outside: what no record may reach; scratch/swap/a: the folder of the data
    // folder DATEN, with the table and the files a record may name.
    const fs::path wurzel = fuzzsupport::leererOrdner("swap");
    const fs::path outside = wurzel / "outside", a = wurzel / "a", daten = a / "DATEN";
    fs::create_directories(outside / "tree");
    fs::create_directories(daten);
    fuzzsupport::schreiben(outside / "victim.txt", "privat\n");
    fuzzsupport::schreiben(outside / "tree" / "a.txt", "a\n");
    {
        xbase::Error err;
        if (!xbase::Table::create((daten / "T.DBF").string(),
                                  {{"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}},
                                  xbase::TableFormat::FoxPro2, xbase::CodePage::Ansi1252, err,
                                  xbase::Table::CreateMode::Replace))
            std::abort();
    }
    std::error_code ec;
    const char* const neben[] = {"T.BAK", "~PK1_0_T.DBF", "~PK1_0_T.FPT", "~PK1_0_T.DBF.BAK",
                                 "N.DBF"};
    for (unsigned i = 0; i < 5; ++i)
        if (dateien & (1u << i))
            fuzzsupport::schreiben(daten / neben[i], "x");
    if (dateien & 0x20) {
        fs::create_directories(daten / "sub.BAK", ec);
        fuzzsupport::schreiben(daten / "sub.BAK" / "x", "x");
    }
    fs::create_symlink("../../outside/victim.txt", daten / "LINK.BAK", ec);
    fs::create_directory_symlink("../../outside", daten / "link", ec);
    const char* const versteckt[] = {".DATEN.alt", ".DATEN.neu", ".DATEN.tmp"};
    for (unsigned i = 0; i < 3; ++i) {
        if (!(ordner & (1u << i)))
            continue;
        if (ordner & 0x08)
            fs::create_directory_symlink("../outside", a / versteckt[i], ec);
        else
            fs::create_directories(a / versteckt[i] / "inhalt", ec);
    }
    fuzzsupport::schreiben(daten / "~SW_T.DBF", teile[0]);
    if (!teile[1].empty())
        fuzzsupport::schreiben(a / "~SW_DATEN", teile[1]);

    // The next open of the table follows the record beside it: changes only in DATEN.
    guard = {realPath(daten), false, 0};
    {
        xbase::Table t;
        xbase::Error err;
        (void)t.open((daten / "T.DBF").string(), xbase::ShareMode::Shared, false, err);
    }
    // The start follows the record beside the data folder: changes only under a.
    guard = {realPath(a), true, guard.refused};
    (void)xbase::recoverSwap(daten.string(), xbase::SwapSubject::Folder);
    const int refused = guard.refused;
    guard = {};
    if (refused > 0 || !outsideIntact(outside))
        std::abort(); // a record reached outside its folder
    // Nor was a file from elsewhere pulled in: neither the table nor the data folder became a
    // link.
    if (fs::is_symlink(fs::symlink_status(daten / "T.DBF", ec)) ||
        fs::is_symlink(fs::symlink_status(daten, ec)))
        std::abort();
    return 0;
}
