/*
 * Turns a slash-separated resource path into a file on disk: the path's shape is checked first,
 * then each root is probed with each extension in the caller's order.
 */
#include "framework/core/assets/BuiltinFiles.h"

#include <string>

#include "platform/engine/app/Paths.h"

namespace orn {

namespace {

// The repository's built-in folder, for runs whose data folder has no copy.
std::filesystem::path RepoBuiltinDir() {
    return std::filesystem::path(ORN_BUILTIN_RES_DIR);
}

bool SafePath(std::string_view p) {
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The <= lets a trailing slash be seen: for "a/" start reaches 2, the size, the last segment
    // is empty and the path is refused.
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        std::string_view seg = p.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool FindBuiltinFile(std::string_view path, std::initializer_list<std::string_view> exts,
                     std::filesystem::path& out) {
    if (!SafePath(path)) return false;
    const std::filesystem::path roots[] = {std::filesystem::path(eng::Paths::dataPath()) / "resources",
                                           RepoBuiltinDir()};
    // The root outranks the extension: the last extension in the data folder wins over the first
    // one in the repository's folder. `out` is written only on a match.
    for (const auto& root : roots) {
        for (std::string_view ext : exts) {
            std::filesystem::path p = root / (std::string(path) + std::string(ext));
            std::error_code ec;
            if (std::filesystem::is_regular_file(p, ec)) {
                out = p;
                return true;
            }
        }
    }
    return false;
}

} // namespace orn
