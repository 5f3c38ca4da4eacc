#pragma once
// The engine's system copy buffer: one string per host, separate from any platform clipboard.
// Main thread only.
#include <string>
#include <string_view>

namespace eng {

class SystemCopyBuffer {
public:
    static std::string Get();
    static void Set(std::string_view text);
};

} // namespace eng
