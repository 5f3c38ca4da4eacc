#include "framework/res/files/ResFiles.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/engine/text/Hex.h"

namespace orn {

namespace {
struct NameChars {
    bool ok[256] = {};
    NameChars() {
        for (int c = 0; c < 256; ++c)
            ok[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    }
};
const NameChars kNameChars;
} // namespace

bool IsSafeResName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (char c : name)
        if (!kNameChars.ok[static_cast<unsigned char>(c)]) return false;
    return true;
}

std::string JoinPath(std::string_view a, std::string_view b) {
    std::string out(a);
    if (out.empty() || out.back() != '/') out += '/';
    out += b;
    return out;
}

std::string LastUrlSegment(std::string_view url) {
    auto cut = url.find_first_of("?#");
    if (cut != std::string_view::npos) url = url.substr(0, cut);
    auto slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

bool IsMd5Hex(std::string_view s) {
    if (s.size() != 32) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

Md5::Md5() : ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_md5(), nullptr);
}
Md5::~Md5() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
}
void Md5::Update(const void* data, std::size_t n) {
    if (n > 0) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, n);
}
std::string Md5::HexDigest() {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), d, &len);
    return eng::LowerHex(std::span<const std::uint8_t>(d, len));
}

std::string Md5Hex(const void* data, std::size_t n) {
    Md5 m;
    m.Update(data, n);
    return m.HexDigest();
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    out.clear();
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void RemoveFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

namespace {
constexpr std::size_t kChunk = 1u << 16;
std::atomic<std::uint64_t> g_partSerial{0}; // numbers the partial files of this process
} // namespace

struct FileSink::Impl {
    std::string target;
    std::string part;
    std::FILE* f = nullptr;
    bool inflate = false;
    bool digest = true;
    bool streamEnd = false;
    z_stream zs{};
    bool zInit = false;
    std::int64_t cap = 0;
    Md5 md5;
    std::vector<unsigned char> out;

    ~Impl() { Close(); }
    void Close() {
        if (zInit) inflateEnd(&zs);
        zInit = false;
        if (f != nullptr) std::fclose(f);
        f = nullptr;
    }
};

FileSink::FileSink() = default;
FileSink::~FileSink() {
    Abort();
}

const char* FileSink::Describe(Result r) {
    switch (r) {
    case OK:
        return "ok";
    case WRITE_ERROR:
        return "write failed";
    case INFLATE_ERROR:
        return "inflate failed";
    case TOO_LARGE:
        return "file too large";
    case CHECKSUM_MISMATCH:
        return "checksum mismatch";
    }
    return "unknown";
}

FileSink::Result FileSink::Open(const std::string& target, bool inflate, std::int64_t cap, bool digest) {
    Abort();
    impl_ = std::make_unique<Impl>();
    written_ = 0;
    md5_.clear();
    impl_->target = target;
    impl_->inflate = inflate;
    impl_->digest = digest;
    impl_->cap = cap > 0 ? cap : MAX_FILE_BYTES;
    std::error_code ec;
    auto parent = std::filesystem::path(target).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Each writer its own partial file: writers of one target never share or move each other's bytes.
    for (int attempt = 0; attempt < 16 && impl_->f == nullptr; ++attempt) {
        impl_->part = target + "." + std::to_string(g_partSerial.fetch_add(1) + 1) + ".part";
        impl_->f = std::fopen(impl_->part.c_str(), "wbx");
        if (impl_->f == nullptr && errno != EEXIST) break;
    }
    if (impl_->f == nullptr) {
        impl_->part.clear();
        impl_.reset();
        return WRITE_ERROR;
    }
    if (inflate) {
        if (inflateInit(&impl_->zs) != Z_OK) {
            Abort();
            return INFLATE_ERROR;
        }
        impl_->zInit = true;
        impl_->out.resize(kChunk);
    }
    return OK;
}

FileSink::Result FileSink::Write(const void* data, std::size_t n) {
    if (!impl_ || impl_->f == nullptr) return WRITE_ERROR;
    auto put = [this](const void* p, std::size_t len) -> Result {
        if (written_ + static_cast<std::int64_t>(len) > impl_->cap) return TOO_LARGE;
        if (len > 0 && std::fwrite(p, 1, len, impl_->f) != len) return WRITE_ERROR;
        if (impl_->digest) impl_->md5.Update(p, len);
        written_ += static_cast<std::int64_t>(len);
        return OK;
    };
    if (!impl_->inflate) return put(data, n);
    if (n == 0) return OK;
    if (impl_->streamEnd) return INFLATE_ERROR; // bytes after the end of the stream
    auto& zs = impl_->zs;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zs.avail_in = static_cast<uInt>(n);
    while (zs.avail_in > 0 && !impl_->streamEnd) {
        zs.next_out = impl_->out.data();
        zs.avail_out = static_cast<uInt>(impl_->out.size());
        int rc = ::inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return INFLATE_ERROR;
        const std::size_t produced = impl_->out.size() - zs.avail_out;
        if (Result r = put(impl_->out.data(), produced); r != OK) return r;
        if (rc == Z_STREAM_END) impl_->streamEnd = true;
        if (rc == Z_BUF_ERROR && produced == 0) break;
    }
    if (impl_->streamEnd && zs.avail_in > 0) return INFLATE_ERROR;
    return OK;
}

FileSink::Result FileSink::Finish(std::string_view expectedMd5) {
    if (!impl_ || impl_->f == nullptr) return WRITE_ERROR;
    Result r = OK;
    if (impl_->inflate && !impl_->streamEnd) r = INFLATE_ERROR; // truncated stream
    if (r == OK && std::fflush(impl_->f) != 0) r = WRITE_ERROR;
    if (impl_->digest) md5_ = impl_->md5.HexDigest();
    if (r == OK && IsMd5Hex(expectedMd5)) {
        std::string want(expectedMd5);
        for (char& c : want)
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (want != md5_) r = CHECKSUM_MISMATCH;
    }
    const bool closed = std::fclose(impl_->f) == 0;
    impl_->f = nullptr;
    if (r == OK && !closed) r = WRITE_ERROR;
    if (r == OK) {
        std::error_code ec;
        std::filesystem::rename(impl_->part, impl_->target, ec);
        if (ec) r = WRITE_ERROR;
    }
    if (r != OK) RemoveFile(impl_->part);
    impl_.reset();
    return r;
}

void FileSink::Abort() {
    if (!impl_) return;
    impl_->Close();
    RemoveFile(impl_->part);
    impl_.reset();
}

} // namespace orn
