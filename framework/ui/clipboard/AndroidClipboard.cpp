/*
 * Sends text to and reads it from static Java methods on a class looked up once at construction;
 * without that class SetText does nothing and GetText answers an empty string.
 */
#include "framework/ui/clipboard/AndroidClipboard.h"

#include "framework/core/log/Logger.h"

namespace orn {

AndroidClipboard::AndroidClipboard() : cb_(eng::JavaClass::Find(eng::JavaBridge::CLIPBOARD_CLASS)) {
    // Logged once, here; the later calls on an unbound object stay silent.
    if (!cb_) Logger::LogError("clipboard class not found: {0}", eng::JavaBridge::CLIPBOARD_CLASS);
}

void AndroidClipboard::SetText(std::string_view text) {
    if (!cb_) return;
    eng::JavaCallResult r = cb_->CallStatic("setText", {eng::JavaValue(std::string(text))});
    if (!r.Ok()) Logger::LogError("clipboard setText failed: {0}", r.error);
}

std::string AndroidClipboard::GetText() {
    if (!cb_) return {};
    eng::JavaCallResult r = cb_->CallStatic("getText");
    if (!r.Ok()) {
        Logger::LogError("clipboard getText failed: {0}", r.error);
        return {};
    }
    return r.AsString();
}

} // namespace orn
