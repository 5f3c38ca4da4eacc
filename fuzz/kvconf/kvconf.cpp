// Hostile kvconf texts: a text either reads into a document or is refused; nothing escapes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/core/log/Logger.h"
#include "game/data/KVConfTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        orn::Logger::SetLevel(orn::Logger::LogLevel::None);
        return true;
    }();
    (void)quiet;
    const auto conf =
        skarn::KVConfTable::FromJsonText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (conf) (void)conf->battle_conf.start_animation_duration;
    return 0;
}
