#pragma once
// Writes the installed-package ZIP and its file index: entries in the given order, each stamped with one
// fixed modification time, so that the same inputs always give the same bytes.
// - Entry paths are ZIP paths ("assets/res/<name>", "assets/orn.db"); a path that is absolute or climbs out
//   ("..") is refused. The bytes are stored as given (already zlib-compressed where the index says so).
// - Gives false and an error text on failure; no partial archive is left at the target path.
#include <string>
#include <string_view>
#include <vector>

namespace orn {

struct PackageEntry {
    std::string path;        // inside the archive
    std::string bytes;       // stored as is
    bool deflateZip = false; // ZIP-level compression of the entry (else stored)
};

bool WritePackageZip(const std::string& zipPath, const std::vector<PackageEntry>& entries, std::string& err);

// Lower-case hex MD5 of the bytes (the index's checksum).
std::string Md5Hex(std::string_view bytes);

// Index text: "name:<md5>|<length>|<true|false>\n" per file, MD5 and length of the file as the client uses
// it.
class PackageIndex {
public:
    PackageIndex& Add(const std::string& name, const std::string& bytes, bool compressed = false);
    PackageIndex& AddLine(const std::string& line); // verbatim, "\n" appended
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

} // namespace orn
