/*
 * Logs an exception that escaped a listener, without letting a failure of the logging itself reach
 * the invoking loop.
 */
#include "platform/engine/ui/event/Multicast.h"

#include <string>

#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"

namespace eng::detail {

void ReportListenerException(const char* where, const std::exception* ex) noexcept {
    try {
        Host* h = Host::CurrentOrNull();
        if (h == nullptr) {
            return;
        }
        // `ex` only picks the branch; CurrentException is not given it, so this must run inside
        // the caller's catch block.
        if (ex != nullptr) {
            h->log().CurrentException();
        } else {
            h->log().Write(LogKind::Exception,
                           std::string(where) + " listener threw a non-standard exception");
        }
    } catch (...) {
    }
}

} // namespace eng::detail
