#include "tests/support/resfixtures/ResFixtures.h"

#include <openssl/evp.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/server/files/FileRoutes.h"

namespace orn_test {

bool WritePackageZip(const std::string& zipPath, const std::vector<PackageEntry>& entries) {
    std::error_code ec;
    std::filesystem::remove(zipPath, ec);
    int err = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr) return false;
    std::vector<std::string> datas; // must outlive zip_close
    datas.reserve(entries.size());
    bool ok = true;
    for (const auto& e : entries) {
        if (!e.rawOverride.empty()) {
            datas.push_back(e.rawOverride);
        } else {
            datas.push_back(e.zlib ? skarn::test::ZlibCompress(e.bytes) : e.bytes);
        }
        const std::string& d = datas.back();
        zip_source_t* src = zip_source_buffer(z, d.data(), d.size(), 0);
        if (src == nullptr) {
            ok = false;
            break;
        }
        const zip_int64_t idx = zip_file_add(z, ("assets/res/" + e.name).c_str(), src, ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            ok = false;
            break;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx),
                                 e.deflateZip ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (!ok) {
        zip_discard(z);
        return false;
    }
    return zip_close(z) == 0;
}

std::string Md5Of(const std::string& bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &len, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[d[i] >> 4];
        out += hex[d[i] & 15];
    }
    return out;
}

IndexWriter& IndexWriter::Add(const std::string& name, const std::string& bytes, bool compressed) {
    text_ += name + ":" + Md5Of(bytes) + "|" + std::to_string(bytes.size()) + "|" +
             (compressed ? "true" : "false") + "\n";
    return *this;
}

IndexWriter& IndexWriter::AddLine(const std::string& line) {
    text_ += line + "\n";
    return *this;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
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
    return std::filesystem::exists(path, ec);
}

} // namespace orn_test
