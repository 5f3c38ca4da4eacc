/*
 * Builds a ZIP in a ".part" file beside the target and renames it into place only once the archive
 * has closed without error; separately, it collects the text lines of a file index. The entry
 * paths are checked before anything touches the disk, so a refused path leaves an existing target
 * as it was. The two halves do not know each other: the caller feeds the same files to both.
 */
#include "framework/res/package/PackageWriter.h"

#include <openssl/evp.h>
#include <zip.h>

#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/engine/text/Hex.h"

namespace orn {
namespace {

// 2020-01-01 00:00:00 UTC: every entry gets it, so rebuilds are byte for byte equal.
constexpr std::time_t kEntryTime = 1577836800;

// Walks the slash-separated parts and refuses empty, "." and ".." ones. "a/b" passes and "a//b"
// fails. "a/" fails too: after the slash, start is 2, equal to the size, so the loop runs once
// more and meets an empty part.
bool SafeEntryPath(std::string_view p) {
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
    for (std::size_t start = 0; start <= p.size();) {
        const std::size_t slash = p.find('/', start);
        const std::string_view part =
            p.substr(start, slash == std::string_view::npos ? p.size() - start : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

} // namespace

bool WritePackageZip(const std::string& zipPath, const std::vector<PackageEntry>& entries, std::string& err) {
    for (const auto& e : entries) {
        if (!SafeEntryPath(e.path)) {
            err = "unsafe entry path: " + e.path;
            return false;
        }
    }
    const std::string tmp = zipPath + ".part";
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    int zerr = 0;
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (z == nullptr) {
        err = "cannot create " + tmp;
        return false;
    }
    for (const auto& e : entries) {
        // The archive reads the buffers at close; the entries outlive it.
        zip_source_t* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t idx =
            src ? zip_file_add(z, e.path.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            // libzip takes over the source only when the add succeeds, so after a failure it is
            // still ours to free.
            if (src != nullptr) zip_source_free(src);
            err = "cannot add " + e.path + ": " + zip_strerror(z);
            zip_discard(z);
            std::filesystem::remove(tmp, ec);
            return false;
        }
        const auto i = static_cast<zip_uint64_t>(idx);
        zip_set_file_compression(z, i, e.deflateZip ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        zip_file_set_mtime(z, i, kEntryTime, 0);
    }
    if (zip_close(z) != 0) {
        err = std::string("cannot write the archive: ") + zip_strerror(z);
        // A failed zip_close leaves the archive open, so it must still be discarded, after its
        // error text has been read.
        zip_discard(z);
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, zipPath, ec);
    if (ec) {
        err = "cannot move the archive into place: " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

std::string Md5Hex(std::string_view bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &len, EVP_md5(), nullptr);
    // Only the first len bytes of the buffer are filled: 16 for MD5, which gives 32 hex digits.
    return eng::LowerHex(std::span<const std::uint8_t>(d, len));
}

// The flag is only recorded, nothing is compressed here. Add("a.txt", "abc") appends
// "a.txt:900150983cd24fb0d6963f7d28e17f72|3|false" and a newline.
PackageIndex& PackageIndex::Add(const std::string& name, const std::string& bytes, bool compressed) {
    text_ += name + ":" + Md5Hex(bytes) + "|" + std::to_string(bytes.size()) + "|" +
             (compressed ? "true" : "false") + "\n";
    return *this;
}

PackageIndex& PackageIndex::AddLine(const std::string& line) {
    text_ += line + "\n";
    return *this;
}

} // namespace orn
