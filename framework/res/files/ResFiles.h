#pragma once
// File-level helpers of the resource loader, the download tasks and the URL cache: the resource-name rule,
// path and URL pieces, MD5 and a checked file writer (optional zlib inflation, size cap, MD5, a partial file
// "<path>.<n>.part" of its own per writer, renamed into place only once complete and verified).
// - Stateless functions are safe on any thread; one FileSink is used by one thread at a time.
// - A sink's MD5 of a long file is taken on a thread the sink owns, beside the writes; Finish waits for it,
//   Abort and the destructor stop it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orn {

// 1-255 characters of [A-Za-z0-9._-], and neither "." nor "..".
bool IsSafeResName(std::string_view name);
// One "/" between the parts unless the first already ends with one.
std::string JoinPath(std::string_view a, std::string_view b);
// The last "/"-separated segment of the URL's path, without query and fragment.
std::string LastUrlSegment(std::string_view url);
// 32 hexadecimal digits.
bool IsMd5Hex(std::string_view s);
std::string Md5Hex(const void* data, std::size_t n);
inline std::string Md5Hex(std::string_view s) {
    return Md5Hex(s.data(), s.size());
}
// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);
bool FileExists(const std::string& path);
void RemoveFile(const std::string& path);

// Caps: inflation and streamed files without a known length; bodies received into memory.
constexpr std::int64_t MAX_FILE_BYTES = std::int64_t{256} << 20;
constexpr std::int64_t MAX_MEMORY_BYTES = std::int64_t{64} << 20;

class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    void Update(const void* data, std::size_t n);
    std::string HexDigest(); // lower case; ends the hash
private:
    void* ctx_;
};

class FileSink {
public:
    enum Result { OK = 0, WRITE_ERROR, INFLATE_ERROR, TOO_LARGE, CHECKSUM_MISMATCH };

    FileSink();
    ~FileSink(); // an unfinished sink removes its partial file
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Writes to a partial file of its own, "<target>.<n>.part" (n unique in the process). `inflate` runs the
    // bytes through a zlib (RFC 1950) inflater; `cap` bounds the bytes written (<= 0: MAX_FILE_BYTES).
    // Without `digest` no MD5 is taken: Md5Digest stays empty and Finish refuses an expected MD5.
    Result Open(const std::string& target, bool inflate, std::int64_t cap, bool digest = true);
    Result Write(const void* data, std::size_t n);
    // Ends the stream; when `expectedMd5` is 32 hex digits the file's MD5 must match it (any case). On OK the
    // file is renamed onto the target (replacing it); otherwise the partial file is removed.
    Result Finish(std::string_view expectedMd5 = {});
    void Abort();
    std::int64_t Written() const { return written_; }
    const std::string& Md5Digest() const { return md5_; }
    static const char* Describe(Result r);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::int64_t written_ = 0;
    std::string md5_;
};

} // namespace orn
