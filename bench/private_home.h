// A benchmark's own home. `usePrivateHome()`, called first in a benchmark's main, makes a new
// folder (0700) under the machine's temp folder and points HOME, TMPDIR and the XDG folders into
// it for the rest of the run and for every program the benchmark starts: a benchmark neither reads
// nor changes the user's settings and files, and nothing another program left in the machine's
// /tmp changes its figures. The folder goes with everything in it when the program ends normally
// (a return from main or std::exit).
#pragma once

#include "platform/system/memory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace benchsupport
{

class PrivateHome
{
  public:
    PrivateHome()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string path =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/edk-bench-home-XXXXXX";
        if (::mkdtemp(path.data()) == nullptr) {
            std::perror("the benchmark's own home folder");
            std::exit(1);
        }
        root_ = path;
        for (const char* sub : {"/tmp", "/run"}) {
            std::error_code ec;
            std::filesystem::create_directory(root_ + sub, ec);
            std::filesystem::permissions(root_ + sub, std::filesystem::perms::owner_all, ec);
        }
        const std::pair<const char*, const char*> folders[] = {
            {"HOME", ""},
            {"TMPDIR", "/tmp"},
            {"XDG_RUNTIME_DIR", "/run"},
            {"XDG_CONFIG_HOME", "/.config"},
            {"XDG_DATA_HOME", "/.local/share"},
            {"XDG_CACHE_HOME", "/.cache"},
            {"XDG_CONFIG_DIRS", "/etc-xdg"},
        };
        for (const auto& [name, sub] : folders)
            ::setenv(name, (root_ + sub).c_str(), 1);
    }
    ~PrivateHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::string& path() const { return root_; }

  private:
    std::string root_;
};

// The folder of this run, made at the first call.
inline const std::string& usePrivateHome()
{
    static const PrivateHome home;
    return home.path();
}

// What a benchmark's main does first, before its QApplication: the heap on huge pages (see
// sys::heapOnHugePages), its own home, and the offscreen platform unless one was named.
inline void startBenchmark()
{
    sys::heapOnHugePages();
    usePrivateHome();
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0')
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace benchsupport
