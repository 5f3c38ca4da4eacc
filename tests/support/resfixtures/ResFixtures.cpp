/*
 * Adapts test-side package entries to the shipped package writer and adds small file helpers.
 * Entry contents are prepared here, while the archive itself is written by the library.
 */
#include "tests/support/resfixtures/ResFixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/res/package/PackageWriter.h"
#include "server/files/FileRoutes.h"

namespace orn_test {

bool WritePackageZip(const std::string& zipPath, const std::vector<PackageEntry>& entries) {
    std::vector<orn::PackageEntry> files;
    files.reserve(entries.size());
    for (const auto& e : entries) {
        // Raw bytes win over the zlib flag, which wins over the plain bytes. An empty override
        // counts as not set. ZIP-level deflate is separate, so an entry can be a zlib stream and
        // deflated as well.
        std::string bytes = !e.rawOverride.empty() ? e.rawOverride
                            : e.zlib               ? skarn::test::ZlibCompress(e.bytes)
                                                   : e.bytes;
        files.push_back({"assets/res/" + e.name, std::move(bytes), e.deflateZip});
    }
    std::string err;
    return orn::WritePackageZip(zipPath, files, err);
}

std::string Md5Of(const std::string& bytes) {
    return orn::Md5Hex(bytes);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder to create.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // With the error_code form a failed lookup gives false instead of an exception.
    return std::filesystem::exists(path, ec);
}

} // namespace orn_test
