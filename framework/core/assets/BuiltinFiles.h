#pragma once
// Where a built-in resource path lies: "<dataPath>/resources/<path><ext>" first, else the repository's
// built-in folder, for the first extension that exists. Shared by the built-in text and font sources.
// - Main thread only. A path that is absolute, has a backslash or an empty, "." or ".." segment is refused.
#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace orn {

bool FindBuiltinFile(std::string_view path, std::initializer_list<std::string_view> exts,
                     std::filesystem::path& out);

} // namespace orn
