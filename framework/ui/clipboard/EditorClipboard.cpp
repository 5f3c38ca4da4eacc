/*
 * Passes text straight to and from the engine's copy buffer and holds no state itself.
 */
#include "framework/ui/clipboard/EditorClipboard.h"

#include "platform/engine/ui/SystemCopyBuffer.h"

namespace orn {

void EditorClipboard::SetText(std::string_view text) {
    eng::SystemCopyBuffer::Set(text);
}

std::string EditorClipboard::GetText() {
    return eng::SystemCopyBuffer::Get();
}

} // namespace orn
