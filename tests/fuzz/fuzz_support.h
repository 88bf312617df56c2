// What the fuzz drivers share: a private scratch folder for the files an input becomes, and the
// split of one input into several files.
//
// Inputs that stand for more than one file (a table and its memo file) hold the files one after
// the other, separated by kTrenner. A driver run rewrites its files from each input, so nothing
// of one input is seen by the next; the folder goes when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fuzzsupport
{

inline constexpr std::string_view kTrenner = "\n--8<--\n";

// The input cut at kTrenner (at most `anzahl` parts; the last keeps any further separators).
inline std::vector<std::string> teile(const uint8_t* data, size_t size, size_t anzahl)
{
    std::vector<std::string> out;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (out.size() + 1 < anzahl) {
        const size_t p = rest.find(kTrenner);
        if (p == std::string_view::npos)
            break;
        out.emplace_back(rest.substr(0, p));
        rest.remove_prefix(p + kTrenner.size());
    }
    out.emplace_back(rest);
    out.resize(anzahl);
    return out;
}

// The process's scratch folder, made on first use and removed (links not followed) at exit.
inline const std::filesystem::path& ordner()
{
    struct Ordner {
        std::filesystem::path pfad;
        Ordner()
        {
            const char* tmp = std::getenv("TMPDIR");
            std::string muster = std::string(tmp && *tmp ? tmp : "/tmp") + "/edk-fuzz-XXXXXX";
            if (!::mkdtemp(muster.data()))
                std::abort();
            pfad = muster;
        }
        ~Ordner()
        {
            std::error_code ec;
            std::filesystem::remove_all(pfad, ec);
        }
    };
    static const Ordner o;
    return o.pfad;
}

// A fresh, empty folder `name` inside the scratch folder.
inline std::filesystem::path leererOrdner(const std::string& name)
{
    const std::filesystem::path p = ordner() / name;
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
    std::filesystem::create_directories(p);
    return p;
}

inline void schreiben(const std::filesystem::path& p, std::string_view bytes)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace fuzzsupport
