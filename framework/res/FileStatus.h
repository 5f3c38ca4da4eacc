#pragma once
// The file status table: the cache, package and server file indexes merged, in that order, into one entry
// per resource name saying where the file is taken from ("cache", "stream" or "server").
// - Thread-safe: one lock guards the three tables; every operation takes it.
// - Index lines whose name breaks the resource-name rule, or that lack a field or hold a non-decimal length,
//   are skipped with the warning "bad index line:" and the line number; the other lines load.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/OrderedMap.h"

namespace orn {

struct FileStatus {
    std::string name;
    std::string storage;
    std::string checksum;
    std::int32_t length = 0;
    bool compressed = false;

    bool operator==(const FileStatus&) const = default;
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
    OrderedMap<std::string, FileStatus> fsDic;
    OrderedMap<std::string, std::string> streamMD5;
    OrderedMap<std::string, std::string> serverMD5;
};

} // namespace orn
