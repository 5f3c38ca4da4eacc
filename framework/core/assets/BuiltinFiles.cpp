#include "framework/core/assets/BuiltinFiles.h"

#include <string>

#include "platform/engine/app/Paths.h"

namespace orn {

bool IsSafeBuiltinPath(std::string_view p) {
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        std::string_view seg = p.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

std::vector<std::filesystem::path> BuiltinRoots() {
    // The repository's built-in folder serves runs whose data folder has no copy.
    return {std::filesystem::path(eng::Paths::dataPath()) / "resources", std::filesystem::path(ORN_BUILTIN_RES_DIR)};
}

bool FindBuiltinFile(std::string_view path, std::initializer_list<std::string_view> exts,
                     std::filesystem::path& out) {
    if (!IsSafeBuiltinPath(path)) return false;
    for (const auto& root : BuiltinRoots()) {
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
