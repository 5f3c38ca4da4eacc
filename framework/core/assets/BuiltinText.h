#pragma once
// Built-in text and JSON data files served through the engine's asset layer: a path without extension
// (e.g. "audio/skarn_sound_config") names "<dataPath>/resources/<path>.txt" or ".json", else the same file
// in the repository's built-in folder. Loads give a TextAsset that the source keeps until Unload.
// - Main thread only. Files over MAX_BYTES are refused.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene/Object.h"

namespace orn {

class TextAsset : public eng::Object {
public:
    explicit TextAsset(std::string t) : text(std::move(t)) {}
    std::string text;
};

class BuiltinText {
public:
    static constexpr std::size_t MAX_BYTES = 1 << 20;

    // Makes the source known to the current host's asset layer (once per host).
    static void RegisterSource();
    // True when `path` names a built-in text file (nothing is loaded or logged).
    static bool Exists(std::string_view path);
    // Registers the source, then loads through eng::Assets::LoadBuiltin; null when missing.
    static TextAsset* Load(std::string_view path);
    // Drops the loaded asset of `path` (pointers to it are then invalid).
    static void Unload(std::string_view path);
    // The texts of the ".txt" files directly in `folder`, in file-name order: from the data folder's copy
    // when it has the folder, else from the repository's. Unreadable or oversized files are left out;
    // nothing stays loaded.
    static std::vector<std::string> LoadFolder(std::string_view folder);
};

} // namespace orn
