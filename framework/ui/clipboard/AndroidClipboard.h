#pragma once
// The clipboard through the Java plug-in class "orn.plugin.Clipboard" (static "setText" and "getText"),
// bound on construction. A bridge error is logged; GetText then answers "".
#include <optional>

#include "framework/ui/clipboard/IClipboard.h"
#include "platform/android/JavaClass.h"

namespace orn {

class AndroidClipboard : public IClipboard {
public:
    AndroidClipboard();
    void SetText(std::string_view text) override;
    std::string GetText() override;

private:
    std::optional<eng::JavaClass> cb_;
};

} // namespace orn
