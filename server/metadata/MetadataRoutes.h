#pragma once
// The test server's metadata routes over a scripted blob store of name -> (hash, bytes):
// - GET "/metadata/refresh/<name>?hash=<h>": a stored name whose hash equals <h> is answered with {Name,
// Hash};
//   a different hash with {Name, Hash, Data}; a name not in the store with code 20 (WERR_METADATA_UNKNOWN).
// - POST "/metadata/refresh-all" (a MetadataInfoAllReq): answered with a MetadataInfoAllResp describing every
//   stored blob in store order, with Data only where the request's hash for that name differs or is missing.
// - Either route can be made to fail with a code (0 restores normal answers).
// Thread-safe: the server calls the routes on its own threads while the test scripts the store.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/TestServer.h"

namespace skarn::test {

class MetadataRoutes {
public:
    static constexpr std::int32_t WERR_METADATA_UNKNOWN = 20;

    // Installs the routes on `server` (before or after it starts); the server must outlive the routes' use.
    explicit MetadataRoutes(TestServer& server);
    ~MetadataRoutes();
    MetadataRoutes(const MetadataRoutes&) = delete;
    MetadataRoutes& operator=(const MetadataRoutes&) = delete;

    void SetBlob(const std::string& name, const std::string& hash, const std::string& bytes);
    void RemoveBlob(const std::string& name);
    // The stored blobs as (name, bytes), in store order.
    std::vector<std::pair<std::string, std::string>> Blobs() const;
    void FailRefresh(std::int32_t code);
    void FailRefreshAll(std::int32_t code);

private:
    struct State;
    std::shared_ptr<State> state;
    TestServer& server;
};

} // namespace skarn::test
