// An OOXML package held in memory: every part of the ZIP file by its name, read and written
// through libzip. Writing goes to a temporary file beside the target that is renamed onto it only
// when it is complete, so a failed write never leaves a half-written document.
#pragma once

#include <QString>
#include <cstddef>
#include <map>
#include <string>

namespace wordproc
{

// Caps of a readable package, far above any real template: each part and all parts together
// unpacked, and the number of entries.
struct PackageLimits {
    size_t partBytes = size_t(64) << 20;
    size_t totalBytes = size_t(256) << 20;
    size_t parts = 10000;
};

class Package
{
  public:
    // Part name (ZIP entry name, no leading "/") -> bytes, in name order.
    std::map<std::string, std::string> parts;

    using Limits = PackageLimits;

    // Reads every entry of the ZIP file `path`. False and `error` set when the file is missing,
    // is no ZIP file, an entry cannot be read or the package passes a cap; never throws.
    bool read(const QString& path, QString* error, const Limits& limits = Limits());
    // Writes the parts to `path` ("[Content_Types].xml" first). With `replace` false an existing
    // file is left untouched and the write fails. False and `error` set on any failure; the
    // target is then unchanged.
    bool write(const QString& path, bool replace, QString* error) const;

    bool has(const std::string& name) const { return parts.count(name) != 0; }

  private:
    bool readParts(const QString& path, QString* error, const Limits& limits);
};

} // namespace wordproc
