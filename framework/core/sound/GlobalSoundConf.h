#pragma once
// The game's sound configuration: sound key -> the text of its cue, read from the built-in text resource
// PATH. Text format: lines split at "\n" (a trailing "\r" dropped); the first line names the columns,
// separated by "|" ("key" and "value"; a missing name means column 0); every later line is split at "|"
// and stored when its key and value cells are both non-empty (cells are not trimmed).
// - Main thread only; one table per host (the whole run). Reading never fails: a line with too few cells
//   is skipped and, for a duplicate key, the first line wins.
#include <string>
#include <string_view>

#include "framework/core/containers/OrderedMap.h"

namespace orn {

class GlobalSoundConf {
public:
    static constexpr const char* PATH = "audio/skarn_sound_config";
    using Table = OrderedMap<std::string, std::string>;

    static const Table& Dic();
    static bool IsReady();
    // Empties the table, reads the resource, fills the table, releases the resource, sets IsReady.
    static void LoadSoundConf();
    // Loads first if not ready; the key's text, or "".
    static const std::string& GetSoundConf(std::string_view key);
    static Table Parse(std::string_view text);
};

} // namespace orn
