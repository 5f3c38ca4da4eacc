#include "platform/engine/app/SyncedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace eng {

namespace {

bool WriteAllTo(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool ReplaceFileSynced(const std::string& path, std::string_view bytes, std::string_view tmpSuffix,
                       std::string& error) {
    namespace fs = std::filesystem;
    const std::string tmp = path + std::string(tmpSuffix);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "open " + tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = WriteAllTo(fd, bytes);
    if (!ok) error = "write " + tmp + ": " + std::strerror(errno);
    // Synced before the rename: otherwise the new name can reach the disk ahead of the bytes.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = "sync " + tmp + ": " + std::strerror(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "close " + tmp + ": " + std::strerror(errno);
    }
    std::error_code ec;
    if (ok) {
        fs::rename(tmp, path, ec);
        if (ec) {
            ok = false;
            error = "rename " + tmp + ": " + ec.message();
        }
    }
    if (!ok) {
        fs::remove(tmp, ec);
        return false;
    }
    // The rename lives in the folder: synced too, or a power cut can bring the old name back. A failure here
    // leaves a complete file under one of the two names, so it is not an error of the write.
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace eng
