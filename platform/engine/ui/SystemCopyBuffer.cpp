/*
 * Both accessors reach the same extension object of the current host, so Get returns a copy of
 * what Set last stored there.
 */
#include "platform/engine/ui/SystemCopyBuffer.h"

#include "platform/engine/host/Host.h"

namespace eng {

namespace {
struct CopyBufferState : HostExtensionBase {
    std::string text;
};
} // namespace

std::string SystemCopyBuffer::Get() {
    return Host::Current().Extension<CopyBufferState>().text;
}

void SystemCopyBuffer::Set(std::string_view text) {
    Host::Current().Extension<CopyBufferState>().text = text;
}

} // namespace eng
