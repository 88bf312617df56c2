// A picture of a folder tree for tests that prove that a run left files alone.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace testsupport
{

// Every entry below `root` as it stands, by its path relative to `root`: folders, links with
// their targets, other special files, and regular files with their bytes (their size only when
// large). Links are never followed. Two calls compare equal when nothing below `root` changed.
inline std::map<std::string, std::string> treeOf(const std::string& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st)) {
            out[rel] = "link to " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(st)) {
            out[rel] = "folder";
        } else if (fs::is_regular_file(st)) {
            const auto size = fs::file_size(it->path());
            if (size > 65536) {
                out[rel] = "large file of " + std::to_string(size) + " bytes";
            } else {
                std::ifstream f(it->path(), std::ios::binary);
                out[rel] = std::string(std::istreambuf_iterator<char>(f), {});
            }
        } else {
            out[rel] = "special file";
        }
    }
    return out;
}

} // namespace testsupport
