#pragma once
// Puts text on the device clipboard and reads it back.
// - Main thread only. Failures never reach the caller: they are logged and GetText answers "".
#include <string>
#include <string_view>

namespace orn {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual void SetText(std::string_view text) = 0;
    virtual std::string GetText() = 0;
};

} // namespace orn
