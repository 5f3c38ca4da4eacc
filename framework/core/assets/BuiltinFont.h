#pragma once
// Built-in font stand-ins served through the engine's asset layer: a path without extension
// (e.g. "loc/font/english") names "<dataPath>/resources/<path>.font", else the same file in the repository's
// built-in folder. The file holds the font's display name on its first line.
// - Main thread only. Files over MAX_BYTES or without a name are refused.
// - The source keeps a loaded font until Unload; holders of the shared font keep it alive past that.
#include <cstddef>
#include <memory>
#include <string_view>

namespace eng {
class Font;
}

namespace orn {

class BuiltinFont {
public:
    static constexpr std::size_t MAX_BYTES = 4096;

    // Makes the source known to the current host's asset layer (once per host).
    static void RegisterSource();
    // Registers the source, then loads; null when missing or refused.
    static std::shared_ptr<eng::Font> Load(std::string_view path);
    // The source lets go of the font of `path` (no-op without a current host).
    static void Unload(std::string_view path);
};

} // namespace orn
