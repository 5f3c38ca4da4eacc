/*
 * Checks resource names, handles paths, computes MD5 and writes files so that a target appears
 * under its name only once it is complete. FileSink carries the main flow: Open creates a partial
 * file, Write passes bytes through an optional inflater and the size cap to the file and the
 * hasher, and Finish checks the result and renames it. Full blocks go to BlockHasher's thread
 * through a bounded queue, which keeps their order. A caller stops at the first result other than
 * OK and aborts or drops the sink, because Finish judges the stream's end and the digest, not
 * earlier Write results.
 */
#include "framework/res/files/ResFiles.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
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

// Names are joined to folders and URLs, so a passing name must stay one plain path segment: '/' is
// not in the table, and "." and ".." are refused apart because their characters are.
bool IsSafeResName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (char c : name)
        if (!kNameChars.ok[static_cast<unsigned char>(c)]) return false;
    return true;
}

std::string JoinPath(std::string_view a, std::string_view b) {
    std::string out(a);
    // An empty first part also gets the slash, so "" and "x" give "/x".
    if (out.empty() || out.back() != '/') out += '/';
    out += b;
    return out;
}

std::string LastUrlSegment(std::string_view url) {
    // The query goes first, because it may hold a slash of its own: "a/b.txt?p=1/2" must give
    // "b.txt" and not "2". A path ending in a slash gives an empty string.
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
    // fread returns 0 at the end of the file and on an error alike; ferror tells the two apart.
    // After a failed read `out` holds the bytes read so far.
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

// Hashes a sink's bytes in order on a thread of its own, a block at a time, so the writing thread pays a copy
// and the hash of one block runs while the next is received and written. A file shorter than a block is
// hashed on the writing thread and never starts one.
class BlockHasher {
public:
    static constexpr std::size_t BLOCK = std::size_t{1} << 18;
    // 4 MiB of slack: a hasher or a writer that a busy machine holds up for a while does not stall the other.
    static constexpr std::size_t MAX_BLOCKS = 16;

    BlockHasher() { spare_.reserve(MAX_BLOCKS); } // the thread's returns never allocate
    ~BlockHasher() { Stop(); }
    BlockHasher(const BlockHasher&) = delete;
    BlockHasher& operator=(const BlockHasher&) = delete;

    void Add(const unsigned char* p, std::size_t n) {
        while (n > 0) {
            // cur_ never grows past BLOCK: with 200 KiB held and 100 KiB arriving, 56 KiB complete
            // the block, which is handed over, and 44 KiB start the next one.
            const std::size_t take = std::min(n, BLOCK - cur_.size());
            cur_.insert(cur_.end(), p, p + take);
            p += take;
            n -= take;
            if (cur_.size() == BLOCK) Hand();
        }
    }
    // Waits for the blocks handed over; ends the hash.
    std::string HexDigest() {
        // Joining first puts every full block into the hash before the remainder in cur_, and from
        // then on this thread alone uses md5_.
        Join(false);
        md5_.Update(cur_.data(), cur_.size());
        cur_.clear();
        return md5_.HexDigest();
    }
    // Drops what still waits; returns once the thread is gone.
    void Stop() { Join(true); }

private:
    // Passes the full cur_ to the hashing thread and gets an empty buffer back. The thread starts
    // with the first full block; if that fails, alone_ stays set and blocks are hashed here, still
    // in order.
    void Hand() {
        if (!thread_.joinable() && !alone_) {
            try {
                thread_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                alone_ = true; // no thread to be had: hash here
            }
        }
        if (alone_) {
            md5_.Update(cur_.data(), cur_.size());
            cur_.clear();
            return;
        }
        std::unique_lock<std::mutex> lk(mu_);
        full_.push_back(std::move(cur_));
        cv_.notify_all();
        // made_ counts the buffers and starts at 1 for cur_. With 16 made and none spare, the
        // writer waits here until the thread returns one, so the blocks hold at most 16 * 256 KiB
        // = 4 MiB.
        cv_.wait(lk, [this] { return !spare_.empty() || made_ < MAX_BLOCKS; });
        if (!spare_.empty()) {
            cur_ = std::move(spare_.back());
            spare_.pop_back();
        } else {
            ++made_;
            cur_ = {};
            lk.unlock();
            cur_.reserve(BLOCK);
        }
    }
    void Run() {
        std::unique_lock<std::mutex> lk(mu_);
        for (;;) {
            cv_.wait(lk, [this] { return stop_ || closing_ || !full_.empty(); });
            // stop_ leaves at once, even with blocks waiting, while closing_ lets the loop go on
            // until full_ is empty. So HexDigest gets every block, and Stop waits for one block at
            // most.
            if (stop_ || full_.empty()) return;
            std::vector<unsigned char> b = std::move(full_.front());
            full_.pop_front();
            // Hashing runs unlocked, or the writer would be held up in Hand meanwhile. clear()
            // keeps the capacity, so the buffer can be refilled without a new allocation.
            lk.unlock();
            md5_.Update(b.data(), b.size());
            b.clear();
            lk.lock();
            spare_.push_back(std::move(b));
            cv_.notify_all();
        }
    }
    void Join(bool drop) {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lk(mu_);
            (drop ? stop_ : closing_) = true;
        }
        cv_.notify_all();
        thread_.join();
    }

    Md5 md5_; // the thread's while it runs
    std::vector<unsigned char> cur_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::vector<unsigned char>> full_;
    std::vector<std::vector<unsigned char>> spare_;
    std::size_t made_ = 1;
    bool closing_ = false;
    bool stop_ = false;
    bool alone_ = false;
    std::thread thread_;
};
} // namespace

struct FileSink::Impl {
    std::string target;
    std::string part;
    std::FILE* f = nullptr;
    bool inflate = false;
    bool streamEnd = false;
    z_stream zs{};
    bool zInit = false;
    std::int64_t cap = 0;
    std::unique_ptr<BlockHasher> md5; // only when a digest is taken
    std::vector<unsigned char> out;

    ~Impl() { Close(); }
    void Close() {
        if (md5) md5->Stop();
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
    if (digest) impl_->md5 = std::make_unique<BlockHasher>();
    impl_->cap = cap > 0 ? cap : MAX_FILE_BYTES;
    std::error_code ec;
    auto parent = std::filesystem::path(target).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Each writer its own partial file: writers of one target never share or move each other's bytes.
    for (int attempt = 0; attempt < 16 && impl_->f == nullptr; ++attempt) {
        impl_->part = target + "." + std::to_string(g_partSerial.fetch_add(1) + 1) + ".part";
        // The "x" mode fails when the file exists, for example one left by an earlier run whose
        // numbers also began at 1. Only that error leads to the next number; anything else ends
        // the loop.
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
    auto put = [this](const void* bytes, std::size_t len) -> Result {
        // Checked before a byte of this piece is written, so the file never passes the cap: with a
        // cap of 100 and 90 written, 10 more bytes pass and 11 are refused.
        if (written_ + static_cast<std::int64_t>(len) > impl_->cap) return TOO_LARGE;
        // A block at a time, so a whole body written at once is hashed while its rest is written.
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t at = 0; at < len;) {
            const std::size_t piece = std::min(len - at, BlockHasher::BLOCK);
            if (std::fwrite(p + at, 1, piece, impl_->f) != piece) return WRITE_ERROR;
            if (impl_->md5) impl_->md5->Add(p + at, piece);
            at += piece;
            written_ += static_cast<std::int64_t>(piece);
        }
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
        // Other codes, such as a request for a preset dictionary, are failures. Z_BUF_ERROR only
        // says that no progress was possible; if nothing was produced either, the loop ends and
        // the next Write brings more input.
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
    if (impl_->md5) md5_ = impl_->md5->HexDigest();
    // An expected value that is not 32 hex digits is not compared, so an empty one means no check.
    if (r == OK && IsMd5Hex(expectedMd5)) {
        std::string want(expectedMd5);
        for (char& c : want)
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (want != md5_) r = CHECKSUM_MISMATCH;
    }
    // fclose can report a late write error, so its result counts, and the rename waits until the
    // file is closed.
    const bool closed = std::fclose(impl_->f) == 0;
    impl_->f = nullptr;
    if (r == OK && !closed) r = WRITE_ERROR;
    if (r == OK) {
        std::error_code ec;
        std::filesystem::rename(impl_->part, impl_->target, ec);
        if (ec) r = WRITE_ERROR;
    }
    if (r != OK) RemoveFile(impl_->part);
    // written_ and md5_ live outside Impl, so Written and Md5Digest still answer after this.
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
