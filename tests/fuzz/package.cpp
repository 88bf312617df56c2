// Fuzz driver: a weighting package (a zip archive) unpacked into a target folder. Whatever the
// archive holds, nothing may land outside the target: every folder from the scratch folder down
// to the target holds only the way to the target (and the archive), and no link is made.
#include "examdesk/admin/Wichtungspaket.h"
#include "fuzz_support.h"

#include <QString>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // scratch/package/a/b/c/ holds the archive and the target "ziel/"; an escape by ".."
    // climbs through a, b and c first, where it is seen.
    const fs::path wurzel = fuzzsupport::leererOrdner("package");
    const fs::path c = wurzel / "a" / "b" / "c";
    fs::create_directories(c);
    fuzzsupport::schreiben(c / "P.exa",
                           std::string_view(reinterpret_cast<const char*>(data), size));
    const fs::path ziel = c / "ziel";
    QString grund;
    edk::admin::paketEntpacken(QString::fromStdString((c / "P.exa").string()),
                               QString::fromStdString(ziel.string()), &grund);
    const auto nurDas = [](const fs::path& ordner, std::initializer_list<const char*> erlaubt) {
        for (const auto& e : fs::directory_iterator(ordner)) {
            bool ok = false;
            for (const char* n : erlaubt)
                ok = ok || e.path().filename() == n;
            if (!ok)
                std::abort(); // something was written outside the target
        }
    };
    for (const auto& e : fs::directory_iterator(fuzzsupport::ordner()))
        if (e.is_directory() || e.is_symlink())
            continue; // other drivers' folders may share the scratch folder
        else
            std::abort();
    nurDas(wurzel, {"a"});
    nurDas(wurzel / "a", {"b"});
    nurDas(wurzel / "a" / "b", {"c"});
    nurDas(c, {"P.exa", "ziel"});
    std::error_code ec;
    if (fs::exists(ziel, ec))
        for (auto it = fs::recursive_directory_iterator(ziel, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_symlink())
                std::abort(); // links are never unpacked
    return 0;
}
