#pragma once
// One named server configuration blob, kept in step with the server by content hash and cached in the local
// database's METADATA table.
// - Main thread only. Owned by MetadataService through std::shared_ptr; database and server answers that
//   arrive after the blob was removed are dropped.
// - Not Ready until the database cache has been looked at; refreshes are refused before.
// - MDUpdatedEvent is raised once each time content is put in place ("server") or the cached content is
//   confirmed ("local"); handlers may add or remove handlers while it runs (copy-on-write list).
// - A name passes IsLegalName before it is ever used: it becomes part of a request path.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/serial/ProtoBufUtil.h"

namespace proto {
class MetadataInfoResp;
}

namespace orn {

class MetadataService;
class DataTable;
class SqliteException;

class Metadata : public std::enable_shared_from_this<Metadata> {
public:
    using Bytes = std::vector<std::uint8_t>;
    using MDUpdatedHandler = std::function<void(Metadata& metadata)>;
    using HandlerId = std::uint64_t;
    using RefreshCb = std::function<void(const std::string& name, int errcode)>;

    static constexpr std::size_t MAX_NAME_LENGTH = 64;
    // 1 to 64 characters of [A-Za-z0-9_.-], and neither "." nor "..".
    static bool IsLegalName(std::string_view name);

    Metadata(std::string name, int period, const proto::MetadataInfoResp* serverInfo = nullptr);
    ~Metadata();
    Metadata(const Metadata&) = delete;
    Metadata& operator=(const Metadata&) = delete;

    // Called by the service when the blob is added: starts the refresh timer, then looks at the cache.
    void OnStart();
    void OnDestroy();

    // While a refresh is open, a second one sends nothing: its callback gets the open one's code.
    void Refresh(bool block, RefreshCb callback);
    void AutoRefresh();
    void InitWithServerMetadata(const proto::MetadataInfoResp& info);

    const std::string& Name() const { return name; }
    int Period() const { return period; }
    const std::optional<std::string>& Hash() const { return hash; }
    const std::optional<Bytes>& Data() const { return data; }
    bool Ready() const { return ready; }
    bool InRefresh() const { return inrefresh; }
    const std::string& DataSource() const { return dataSource; }
    MetadataService* Owner() const { return owner; }

    // Data parsed as JSON; none without data or when it is not JSON.
    std::optional<nlohmann::json> JsonValue() const;
    // Data decoded as the message type; none without data or when it does not decode.
    template <typename T> std::optional<T> PbValue() const {
        if (!data) return std::nullopt;
        return ProtoBufUtil::Deserialize<T>(std::span<const std::uint8_t>(*data));
    }

    HandlerId AddMDUpdatedHandler(MDUpdatedHandler handler);
    void RemoveMDUpdatedHandler(HandlerId id);

private:
    friend class MetadataService;
    using HandlerList = std::vector<std::pair<HandlerId, std::shared_ptr<MDUpdatedHandler>>>;

    void LoadFromDB();
    void OnDBLoaded(const SqliteException* error, const DataTable& table);
    void OnRefresh();
    void SaveToDB();
    void RaiseUpdated(std::string_view source);
    void SetInRefresh(bool on) { inrefresh = on; }
    // Ends the open refresh: the callbacks that waited on it get its code.
    void EndRefresh(int code);
    void KeepServerInfo(const proto::MetadataInfoResp& info);
    std::string PrefKey() const;

    bool ready = false;
    std::string name;
    int period;
    std::optional<std::string> hash;
    std::optional<Bytes> data;
    std::shared_ptr<const HandlerList> handlers;
    HandlerId nextHandlerId = 1;
    std::string dataSource = "none";
    bool inrefresh = false;
    std::vector<RefreshCb> waiting; // asked while a refresh was open
    std::unique_ptr<proto::MetadataInfoResp> serverMdInfo;
    CoroutineMgr::TimeoutHandle job;
    MetadataService* owner = nullptr;
};

} // namespace orn
