// What a swap record may name and who may have written it (see file_swap_names.h).
#include "platform/xbase/file_swap_names.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace xbase::detail
{

namespace
{

constexpr size_t kMaxName = 255;

enum class Role { Target, Temp, Backup };

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The extension of `name` in capitals, without its dot; empty without one.
std::string extensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : upper(name.substr(dot + 1));
}

} // namespace

std::string named(const std::string& name)
{
    return "der Name \"" + name + "\"";
}

namespace
{

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// Whether `ext` (without its dot) is written as the runs write it: all capitals or all small
// letters.
bool oneCase(const std::string& ext)
{
    return std::none_of(ext.begin(), ext.end(),
                        [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }) ||
           std::none_of(ext.begin(), ext.end(),
                        [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; });
}

// Whether `name` is the pack's working name of one of its runs: "~PK", the process and the run
// number ("~PK" digits "_" digits "_"), then `rest` exactly.
bool packName(std::string_view name, std::string_view rest)
{
    if (!name.starts_with("~PK") || !name.ends_with(rest) || name.size() <= 3 + rest.size())
        return false;
    const std::string_view tag = name.substr(3, name.size() - 3 - rest.size());
    const size_t mid = tag.find('_');
    return tag.size() >= 4 && tag.back() == '_' && mid != std::string_view::npos &&
           mid + 1 < tag.size() - 1 && allDigits(tag.substr(0, mid)) &&
           allDigits(tag.substr(mid + 1, tag.size() - mid - 2));
}

// Whether `name` is a reorganisation's working name: "RG", six hexadecimal capitals, "N_", then
// `rest` exactly.
bool reorgName(std::string_view name, std::string_view rest)
{
    if (name.size() != 10 + rest.size() || !name.starts_with("RG") || !name.ends_with(rest) ||
        name.substr(8, 2) != "N_")
        return false;
    return std::all_of(name.begin() + 2, name.begin() + 8, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
    });
}

// Whether `name` is the whole-file import's temporary file for `target` (stem "." ext): the
// stem, "_IMP", the process, then the target's extension.
bool importName(const std::string& name, const std::string& target)
{
    const size_t dot = target.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::string stem = target.substr(0, dot) + "_IMP";
    const std::string ext = target.substr(dot);
    return name.size() > stem.size() + ext.size() && name.starts_with(stem) &&
           name.ends_with(ext) &&
           allDigits(
               std::string_view(name).substr(stem.size(), name.size() - stem.size() - ext.size()));
}

bool indexExt(const std::string& ext)
{
    return ext == "CDX" || ext == "NTX" || ext == "IDX";
}

// Whether `name` is one of the table's own files as a run replaces it: the table itself, its
// memo or index file under the table's own stem (exactly as the table's name spells it, the
// extension in capitals or small letters), or an index file that the table's definition opens.
bool tableFile(const std::string& name, const std::string& subjectName,
               const SwapIndexFiles& indexFiles)
{
    if (name == subjectName)
        return true;
    const size_t dot = subjectName.rfind('.');
    const std::string stem = dot == std::string::npos ? subjectName : subjectName.substr(0, dot);
    const std::string ext = name.size() > stem.size() ? name.substr(stem.size() + 1) : "";
    const std::string up = upper(ext);
    if (name.size() > stem.size() + 1 && name.compare(0, stem.size(), stem) == 0 &&
        name[stem.size()] == '.' && oneCase(ext) && (up == "FPT" || up == "DBT" || indexExt(up)))
        return true;
    // The definition names its index files as the program spells them; the folder may hold
    // them in other letter case.
    return indexExt(extensionOf(name)) &&
           std::any_of(indexFiles.begin(), indexFiles.end(),
                       [&](const std::string& f) { return upper(f) == upper(name); });
}

// The working names the runs give the new file of `target`: the pack's ("~PK" tag and the
// target's name; "I_" before an index file's), the reorganisation's ("RG" tag "N_" and the
// name), the whole-file import's (the stem, "_IMP" and the process), the copy-back's ("~UB_"
// and the name as the table's definition spells it, which may differ from the target's in
// letter case) and a memo file kept beside (the name and ".NEU").
bool tempOf(const std::string& name, const std::string& target)
{
    return packName(name, target) || packName(name, "I_" + target) || reorgName(name, target) ||
           importName(name, target) || upper(name) == upper("~UB_" + target) ||
           name == target + ".NEU";
}

// The second names the runs give the old file of `target`: the pack's ("~PK" tag, the name and
// ".BAK"), the reorganisation's and the import's (the name and ".BAK"; for an index file the
// reorganisation's tag before it) and the copy-back's ("~UB_ALT_", the name and ".BAK").
bool backupOf(const std::string& name, const std::string& target)
{
    const std::string bak = target + ".BAK";
    return packName(name, bak) || name == bak || reorgName(name, bak) || name == "~UB_ALT_" + bak;
}

std::string plainNameFault(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxName)
        return named(name) + " nennt keine Datei in ihrem Ordner";
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return named(name) + " ist kein Dateiname in ihrem Ordner";
    return {};
}

// Why `name` cannot be the file of `role` in a record of `subject`; empty when it can. A record
// beside a table names only that table's own files as targets, and as working and second names
// exactly the names the runs give the new and old file of that target.
std::string nameFault(const std::string& name, Role role, const std::string& target,
                      SwapSubject subject, const std::string& subjectName,
                      const SwapIndexFiles& indexFiles)
{
    if (std::string why = plainNameFault(name); !why.empty())
        return why;
    bool ok = false;
    if (subject == SwapSubject::Folder) {
        const std::string hidden = "." + subjectName;
        switch (role) {
        case Role::Target:
            ok = name == subjectName;
            break;
        case Role::Temp:
            ok = name == hidden + ".tmp" || name == hidden + ".neu";
            break;
        case Role::Backup:
            ok = name == hidden + ".alt";
            break;
        }
        return ok ? std::string() : named(name) + " gehört zu keiner Datei eines solchen Laufs";
    }
    switch (role) {
    case Role::Target:
        ok = tableFile(name, subjectName, indexFiles);
        break;
    case Role::Temp:
        ok = tempOf(name, target);
        break;
    case Role::Backup:
        ok = backupOf(name, target);
        break;
    }
    return ok ? std::string()
              : named(name) + " gehört zu keiner Datei der Tabelle " + subjectName +
                    " eines solchen Laufs";
}

} // namespace

SwapRecovery::Run runOf(const std::string& temp, const std::string& target)
{
    if (packName(temp, target))
        return SwapRecovery::Run::Pack;
    if (reorgName(temp, target))
        return SwapRecovery::Run::Reorganisation;
    if (importName(temp, target))
        return SwapRecovery::Run::Import;
    if (upper(temp) == upper("~UB_" + target))
        return SwapRecovery::Run::CopyBack;
    return SwapRecovery::Run::Other;
}

// Why `pairs` cannot stand in a record of `subject`; empty when they can. Every name stands
// once.
std::string pairsFault(const std::vector<SwapPair>& pairs, SwapSubject subject,
                       const std::string& subjectName, const SwapIndexFiles& indexFiles)
{
    std::set<std::string> seen;
    for (const SwapPair& p : pairs) {
        // The target first: the other two names are checked against it.
        if (std::string why =
                nameFault(p.target, Role::Target, p.target, subject, subjectName, indexFiles);
            !why.empty())
            return why;
        for (const auto& [name, role] :
             {std::pair<const std::string&, Role>{p.target, Role::Target},
              {p.temp, Role::Temp},
              {p.backup, Role::Backup}}) {
            if (std::string why = nameFault(name, role, p.target, subject, subjectName, indexFiles);
                !why.empty())
                return why;
            if (!seen.insert(upper(name)).second)
                return named(name) + " steht mehrfach darin";
        }
    }
    return {};
}

std::string caseTwinFault(const std::vector<SwapPair>& pairs, const fs::path& folder,
                          const std::string& subjectName)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // A second spelling that is a link to the other (as a share that ignores case shows
        // one file) is the same file, no twin.
        const auto aliasOf = [&](const std::string& link, const std::string& name) {
            std::error_code e;
            const fs::path at = (folder.empty() ? fs::path(".") : folder) / link;
            return fs::is_symlink(fs::symlink_status(at, e)) && fs::read_symlink(at, e) == name;
        };
        for (const SwapPair& p : pairs)
            if (p.target != subjectName && entry != p.target && upper(entry) == upper(p.target) &&
                !aliasOf(entry, p.target) && !aliasOf(p.target, entry))
                return named(p.target) + " ist nicht eindeutig: im Ordner liegt auch " + entry +
                       ", derselbe Name in anderer Schreibweise";
    }
    return {};
}

// Why the owner of the record (`record`: its status) may not replace `subjectName` in `folder`;
// empty when he may. In a folder with the sticky bit only the owner of a file or of the folder
// (or root) renames over it or removes it; elsewhere whoever may write the folder, as the
// record's owner did when he made the record there.
std::string ownerFault(const struct stat& record, const fs::path& folder,
                       const std::string& subjectName)
{
    struct stat dir {
    }, subject{};
    const fs::path subjectPath = folder / subjectName;
    if (record.st_uid == 0 || ::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0 ||
        !(dir.st_mode & S_ISVTX) || dir.st_uid == record.st_uid ||
        ::lstat(subjectPath.c_str(), &subject) != 0 || subject.st_uid == record.st_uid)
        return {};
    return "die Datei " + subjectPath.string() +
           " gehört einem anderen Benutzer als sie selbst, und in diesem Ordner darf nur ihr "
           "Eigentümer sie ersetzen";
}

} // namespace xbase::detail
