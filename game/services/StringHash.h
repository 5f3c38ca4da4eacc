#pragma once
// A string hash for maps keyed by std::string that are searched with std::string_view, without building a
// key string per lookup.
#include <cstddef>
#include <functional>
#include <string_view>

namespace skarn {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

} // namespace skarn
