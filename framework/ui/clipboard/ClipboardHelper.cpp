/*
 * Forwards static clipboard calls to one implementation kept in a function-local static, which
 * Clipboard fills whenever it finds the slot empty.
 */
#include "framework/ui/clipboard/ClipboardHelper.h"

#include <memory>

#include "framework/ui/clipboard/AndroidClipboard.h"

namespace orn {

namespace {

struct ClipboardState {
    std::unique_ptr<IClipboard> clipboard;
};

ClipboardState& State() {
    static ClipboardState state;
    return state;
}

} // namespace

IClipboard& ClipboardHelper::Clipboard() {
    ClipboardState& s = State();
    if (!s.clipboard) s.clipboard = std::make_unique<AndroidClipboard>();
    return *s.clipboard;
}

void ClipboardHelper::SetText(std::string_view text) {
    Clipboard().SetText(text);
}

std::string ClipboardHelper::GetText() {
    return Clipboard().GetText();
}

// A reference taken earlier from Clipboard dangles after this, so it must be fetched again.
void ClipboardHelper::ResetForTest() {
    State().clipboard.reset();
}

} // namespace orn
