/*
 * Fetches a whole URL through the engine's blocking web request; on failure the output is emptied
 * and the error text is always filled in.
 */
#include "framework/res/db/SqliteDatabase.h"

#include "platform/engine/web/WebRequest.h"

namespace orn {

bool SqliteDatabase::ReadUrlBlocking(const std::string& url, std::vector<std::uint8_t>& out,
                                     std::string& err) {
    eng::WebRequest::ReadResult r = eng::WebRequest::ReadBlocking(url);
    if (!r.ok) {
        err = r.error.empty() ? std::string("read failed") : r.error;
        out.clear();
        return false;
    }
    out = std::move(r.bytes);
    return true;
}

} // namespace orn
