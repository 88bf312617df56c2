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

// The part of `name` before its first dot, in capitals: the stem its table's files share.
std::string baseStem(const std::string& name)
{
    return upper(name.substr(0, name.find('.')));
}

bool tableKindExt(const std::string& ext, const std::string& own)
{
    return ext == "DBF" || ext == "FPT" || ext == "DBT" || ext == "CDX" || ext == "NTX" ||
           ext == "IDX" || (!own.empty() && ext == own);
}

// Whether `name` is a swap record or the working name of one: another run's, never a file of a
// run.
bool recordName(const std::string& name)
{
    const std::string n = upper(name);
    return n.rfind("~SW_", 0) == 0 || n.rfind("~SN_", 0) == 0;
}

// Whether `name` is one of the working names the runs give the files of the table `stem`: the
// pack's and the copy-back's names (they begin with "~"), the import's temporary table (the
// stem and "_IMP"), a name made of one of the table's own and a further extension (its stem and
// a dot: a new memo file ".NEU" among them), and the reorganisation's ("RG" and six hexadecimal
// digits). A swap record is none.
bool workingNameOf(const std::string& name, const std::string& stem)
{
    const std::string n = upper(name);
    if (recordName(n))
        return false;
    if (n.rfind('~', 0) == 0 || n.rfind(stem + "_IMP", 0) == 0 || n.rfind(stem + ".", 0) == 0)
        return true;
    if (n.size() < 8 || n.compare(0, 2, "RG") != 0)
        return false;
    for (size_t i = 2; i < 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(n[i])))
            return false;
    return true;
}

bool listed(const SwapIndexFiles& files, const std::string& name)
{
    const std::string n = upper(name);
    return std::any_of(files.begin(), files.end(),
                       [&](const std::string& f) { return upper(f) == n; });
}

// Why `name` cannot be the file of `role` in a record of `subject`; empty when it can. A record
// beside a table names only that table's files: its data files and index files (the table's
// stem), the index files its definition opens (`indexFiles`), and working and second names made
// for them; never a live file of the table as a working or second name.
std::string nameFault(const std::string& name, Role role, SwapSubject subject,
                      const std::string& subjectName, const SwapIndexFiles& indexFiles)
{
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxName)
        return named(name) + " nennt keine Datei in ihrem Ordner";
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return named(name) + " ist kein Dateiname in ihrem Ordner";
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
    const std::string ext = extensionOf(name);
    const std::string own = extensionOf(subjectName);
    const std::string stem = baseStem(subjectName);
    const bool tableKind = tableKindExt(ext, own);
    const bool indexKind = ext == "CDX" || ext == "NTX" || ext == "IDX";
    const bool ownStem = baseStem(name) == stem;
    // A live file of the table: a data file or index file under the table's stem alone.
    const bool liveFile = tableKind && upper(name) == stem + "." + ext;
    switch (role) {
    case Role::Target:
        ok = tableKind && (ownStem || (indexKind && listed(indexFiles, name)));
        break;
    case Role::Temp:
        ok = (tableKind || ext == "NEU") && !liveFile && !listed(indexFiles, name) &&
             workingNameOf(name, stem);
        break;
    case Role::Backup:
        ok = ext == "BAK" && workingNameOf(name, stem);
        break;
    }
    return ok ? std::string()
              : named(name) + " gehört zu keiner Datei der Tabelle " + subjectName +
                    " eines solchen Laufs";
}

} // namespace

// Why `pairs` cannot stand in a record of `subject`; empty when they can. Every name stands
// once.
std::string pairsFault(const std::vector<SwapPair>& pairs, SwapSubject subject,
                       const std::string& subjectName, const SwapIndexFiles& indexFiles)
{
    std::set<std::string> seen;
    for (const SwapPair& p : pairs)
        for (const auto& [name, role] :
             {std::pair<const std::string&, Role>{p.target, Role::Target},
              {p.temp, Role::Temp},
              {p.backup, Role::Backup}}) {
            if (std::string why = nameFault(name, role, subject, subjectName, indexFiles);
                !why.empty())
                return why;
            if (!seen.insert(upper(name)).second)
                return named(name) + " steht mehrfach darin";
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
