#pragma once
// The languages the text tables carry, in column order. Adding a language means adding its constant here
// and to All, and a column to every table.
#include <array>
#include <string_view>

namespace skarn {

struct LangDef {
    static constexpr std::string_view ZH_HANS = "zh-Hans";
    static constexpr std::array<std::string_view, 1> All = {ZH_HANS};
};

} // namespace skarn
