#pragma once
// The file status table: the cache, package and server file indexes merged, in that order, into one entry
// per resource name saying where the file is taken from ("cache", "stream" or "server").
// - Thread-safe: one lock guards the three tables; every operation takes it.
// - Index lines whose name breaks the resource-name rule, or that lack a field or hold a non-decimal length,
//   are skipped with the warning "bad index line:" and the line number; the other lines load.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/containers/OrderedMap.h"

namespace orn {

struct FileStatus {
    std::string name;
    std::string storage;
    std::string checksum;
    std::int32_t length = 0;
    bool compressed = false;

    bool operator==(const FileStatus&) const = default;
};

// Hashes names for the tables. Not noexcept on purpose: the standard hash table then caches each node's hash,
// so a lookup does not rehash the names along a bucket chain.
struct ResNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class FileStatusMgr {
public:
    static constexpr std::string_view CACHE = "cache";
    static constexpr std::string_view STREAM = "stream";
    static constexpr std::string_view SERVER = "server";

    bool IsFileExists(std::string_view name) const;
    std::string FileStorage(std::string_view name) const;
    std::int32_t FileLength(std::string_view name) const;
    bool FileCompressed(std::string_view name) const;
    std::string FileChecksum(std::string_view name) const;
    bool FileInCache(std::string_view name) const { return Is(name, CACHE); }
    bool FileInStream(std::string_view name) const { return Is(name, STREAM); }
    bool FileInServer(std::string_view name) const { return Is(name, SERVER); }
    FileStatus GetFileStatus(std::string_view name) const;
    void SetFileStatus(const std::string& name, const FileStatus& status);
    void CacheFile(std::string_view name);

    void LoadFromCache(std::string_view text);
    void LoadFromStream(std::string_view text);
    void LoadFromServer(std::string_view text);

    std::vector<FileStatus> CacheFiles() const { return List(CACHE); }
    std::vector<FileStatus> StreamFiles() const { return List(STREAM); }
    std::vector<FileStatus> ServerFiles() const { return List(SERVER); }

    // The checksum the package or server index gives the name ("" when it gives none).
    std::string StreamChecksum(std::string_view name) const;
    std::string ServerChecksum(std::string_view name) const;

    // One cache index line per entry: "name:checksum|length|true\n".
    static std::string FormatCacheIndex(const std::vector<FileStatus>& entries);

private:
    enum class Source { Cache, Stream, Server };
    void Merge(std::string_view text, Source src);
    bool Is(std::string_view name, std::string_view storage) const;
    std::vector<FileStatus> List(std::string_view storage) const;

    mutable std::mutex fsSyncRoot;
    // One record per name: the entry and the checksums the package and server indexes give it (the package
    // and server checksum tables, kept beside the entry so a merge touches one record per line).
    // Checksum text stored in place when short (the usual 32 hex digits), so merging touches no heap.
    class Sum {
    public:
        void assign(std::string_view s) {
            if (s.size() <= sizeof(buf_)) {
                if (!s.empty()) std::memcpy(buf_, s.data(), s.size());
                len_ = static_cast<unsigned char>(s.size());
                long_.clear();
            } else {
                len_ = 0xff;
                long_.assign(s);
            }
        }
        std::string_view view() const {
            return len_ == 0xff ? std::string_view(long_) : std::string_view(buf_, len_);
        }

    private:
        char buf_[40];
        unsigned char len_ = 0;
        std::string long_;
    };
    enum class Where : unsigned char { None, Cache, Stream, Server, Other };
    // A compact entry (no heap for the usual names and checksums); FileStatus copies are made from it.
    struct Record {
        Where where = Where::None;
        bool compressed = false;
        bool inStream = false;
        bool inServer = false;
        std::int32_t length = 0;
        Sum checksum;
        Sum streamMD5;
        Sum serverMD5;
        std::string other; // a storage text outside the three, as SetFileStatus gave it
        std::string_view Storage() const;
        FileStatus ToStatus(const std::string& name) const;
    };
    OrderedMap<std::string, Record, ResNameHash, std::equal_to<>> fsDic;
};

} // namespace orn
