#pragma once
// The clipboard over the engine's system copy buffer (the editor's choice; the facade does not pick it).
#include "framework/ui/clipboard/IClipboard.h"

namespace orn {

class EditorClipboard : public IClipboard {
public:
    void SetText(std::string_view text) override;
    std::string GetText() override;
};

} // namespace orn
