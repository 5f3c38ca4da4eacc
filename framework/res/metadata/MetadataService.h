#pragma once
// Holds every server metadata blob by name (insertion order), caches them in the local database and keeps
// them in step with the server by hash: at start-up from the log-in answer, on demand, and on each blob's
// period.
// - Main thread only; database answers arrive in the database's frame update, server answers in the router's
//   dispatch.
// - The cached row of a blob is trusted only when the preferences entry "<AppId>.metadata.version.<name>"
//   equals the running version; it is set only after the row was written.
// - Names from the server become request paths only after Metadata::IsLegalName; others are refused with
//   "illegal metadata name:".
// - At start, with the database ready, it creates the METADATA table if missing (an existing user database is
//   never replaced by a newer package copy, so it may predate the table).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/res/metadata/Metadata.h"

namespace proto {
class MetadataInfoAllResp;
}

namespace orn {

class DB;
class HttpRouter;

struct MetadataServiceConfig {
    std::string AppId;
    std::string Version;
    // Period in seconds of blobs created from the server's list.
    int DefaultPeriod = 300;
    // The local database; none: the application's, when it has one (else no cache, IsDBOK false).
    orn::DB* DB = nullptr;
    // The router requests go through, read at each request; none: the application's HTTP manager's router.
    std::function<HttpRouter*()> Router;
};

class MetadataService : public Service {
public:
    static constexpr const char* SERVICE_ID = "MetadataService";
    static constexpr int HttpTimeout = 30000;
    static constexpr const char* REFRESH_PATH = "/metadata/refresh/";
    static constexpr const char* REFRESH_ALL_PATH = "/metadata/refresh-all";
    using RefreshAllMetadataCb = std::function<void(int errcode)>;

    explicit MetadataService(MetadataServiceConfig config);
    ~MetadataService() override;

    std::string ID() const override { return SERVICE_ID; }
    void OnStart() override;
    void OnDestroy() override;

    // Refused before Ready and for an illegal name; replaces a blob of the same name.
    std::shared_ptr<Metadata> AddMetadata(std::shared_ptr<Metadata> metadata);
    void RemoveMetadata(std::string_view name);
    std::shared_ptr<Metadata> GetMetadata(std::string_view name) const;
    std::vector<std::shared_ptr<Metadata>> Metadatas() const;
    void RefreshMetadata(std::string_view name, bool block, Metadata::RefreshCb callback);
    void RefreshAll(bool block, RefreshAllMetadataCb callback);
    void InitWithServerMetadataList(const proto::MetadataInfoAllResp& list);
    void Clear();

    bool AutoRefresh = false;
    bool IsDBOK = false;
    bool Ready = false;

    const MetadataServiceConfig& Config() const { return config; }
    orn::DB* Database() const { return IsDBOK ? config.DB : nullptr; }
    HttpRouter* Router() const;

private:
    MetadataServiceConfig config;
    OrderedMap<std::string, std::shared_ptr<Metadata>> metadataDic;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace orn
