#pragma once
// The clipboard facade: on first use it creates an AndroidClipboard and keeps it for the process.
// - Main thread only; the lazy creation takes no lock.
#include <string>
#include <string_view>

namespace orn {

class IClipboard;

class ClipboardHelper {
public:
    static IClipboard& Clipboard();
    static void SetText(std::string_view text);
    static std::string GetText();
    // Forgets the implementation, so the next use creates a new one.
    static void ResetForTest();
};

} // namespace orn
