/*
 * Keeps one named blob of server content up to date and caches it in the local database. Once
 * started, a blob first looks for a cached row and only then becomes ready; server descriptions
 * that arrive earlier are kept and applied at that moment. OnRefresh is where both sources meet:
 * it compares the server's hash with the held one and either confirms the content or replaces,
 * saves and announces it. Timer ticks, single refreshes and the service's bulk refresh all end
 * there. Asynchronous answers hold the blob weakly, so a pending request does not prolong its
 * life.
 */
#include "framework/res/metadata/Metadata.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/res/db/DB.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/res/metadata/MetadataUserData.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/time/Clock.h"
#include "protocol/login.pb.h"

namespace orn {

namespace {

const char* const kSelectSql = "SELECT * FROM METADATA WHERE name=?";
const char* const kSaveSql = "INSERT OR REPLACE INTO METADATA(name,hash,ts,data) VALUES(?,?,?,?)";

// Tested by explicit ranges, so the result does not depend on the locale. Characters with a
// meaning in a URL, such as '/', '?' and '%', fail.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
}

} // namespace

bool Metadata::IsLegalName(std::string_view name) {
    // "." and ".." consist of permitted characters but would act as path steps once appended to
    // REFRESH_PATH, so they are refused by name. Dots elsewhere are fine: "a..b" passes, and so
    // does a name of exactly 64 characters, while 65 fail.
    if (name.empty() || name.size() > MAX_NAME_LENGTH || name == "." || name == "..") return false;
    for (char c : name) {
        if (!IsNameChar(c)) return false;
    }
    return true;
}

Metadata::Metadata(std::string name, int period, const proto::MetadataInfoResp* serverInfo)
    : name(std::move(name)), period(period) {
    // The message is copied, so the caller's object need not outlive the constructor. Nothing is
    // applied yet: OnRefresh takes it up once the cache has been looked at.
    if (serverInfo) serverMdInfo = std::make_unique<proto::MetadataInfoResp>(*serverInfo);
}

Metadata::~Metadata() {
    CoroutineMgr::ClearInterval(job);
}

// The entry holds the client version that last wrote this blob's row. With AppId "app1" and name
// "shop" the key is "app1.metadata.version.shop". LoadFromDB and SaveToDB must build the same key,
// or the cached row would never be accepted.
std::string Metadata::PrefKey() const {
    const std::string appId = owner ? owner->Config().AppId : std::string();
    return appId + ".metadata.version." + name;
}

void Metadata::OnStart() {
    // Adding the same blob again runs OnStart again; without this the earlier timer would go on
    // beside the new one.
    CoroutineMgr::ClearInterval(job);
    // A period of zero or less would refresh every frame; such a blob is refreshed only on demand.
    if (period > 0) {
        std::weak_ptr<Metadata> weak = weak_from_this();
        // The timer takes milliseconds as an int. The product is formed in 64 bits and then
        // capped: a period of 300 gives 300000, while 3000000 would give 3000000000 and is cut to
        // 2147483647 instead of overflowing.
        job = CoroutineMgr::SetInterval(
            [weak] {
                if (auto self = weak.lock()) self->AutoRefresh();
            },
            static_cast<int>(std::min<std::int64_t>(std::int64_t{period} * 1000, INT32_MAX)));
    }
    LoadFromDB();
}

void Metadata::OnDestroy() {
    CoroutineMgr::ClearInterval(job);
}

void Metadata::AutoRefresh() {
    // The service's switch is read at each tick, so turning it off or on takes effect without
    // restarting the blob timers.
    if (owner && owner->AutoRefresh) {
        Logger::LogMsg("auto refresh metadata:{0}", name);
        Refresh(false, nullptr);
    } else {
        Logger::LogMsg("auto refresh is disabled:{0}", name);
    }
}

void Metadata::InitWithServerMetadata(const proto::MetadataInfoResp& info) {
    KeepServerInfo(info);
    // Before the blob is ready the description is only stored; LoadFromDB or OnDBLoaded applies it
    // later. Applying it at once would let the late database row overwrite newer server content.
    if (ready) OnRefresh();
}

void Metadata::KeepServerInfo(const proto::MetadataInfoResp& info) {
    if (!serverMdInfo) {
        serverMdInfo = std::make_unique<proto::MetadataInfoResp>(info);
    } else {
        serverMdInfo->CopyFrom(info);
    }
}

void Metadata::LoadFromDB() {
    DB* db = owner ? owner->Database() : nullptr;
    const std::string cachedVersion = db ? eng::Prefs::GetString(PrefKey()) : std::string();
    // The null test must come first: a non-null db implies a non-null owner, which the version
    // comparison then dereferences.
    if (!db || cachedVersion.empty() || cachedVersion != owner->Config().Version) {
        // A row saved by another client version is not trusted: the server's full data is awaited.
        ready = true;
        OnRefresh();
        return;
    }
    std::weak_ptr<Metadata> weak = weak_from_this();
    db->Read2(kSelectSql,
              [weak](const SqliteException* error, const DataTable& table) {
                  if (auto self = weak.lock()) self->OnDBLoaded(error, table);
              },
              {name});
}

void Metadata::OnDBLoaded(const SqliteException* error, const DataTable& table) {
    // Set whatever the outcome, and before OnRefresh, which does nothing on a blob that is not
    // ready. A failed read thus leaves a blob without content that can still be refreshed from the
    // server.
    ready = true;
    if (error) {
        Logger::LogExceptionAsError(*error, "load metadata from db err:{0}", name);
    } else if (table.RowCount() > 1) {
        Logger::LogError("duplicate metadata found:{0}", name);
    } else if (table.RowCount() == 1) {
        const DataRow& row = table[0];
        const std::string* h = row.GetText("hash");
        const DbBytes* d = row.GetBlob("data");
        if (!d || !h) {
            // A NULL (or non-blob) data column is no cached content; the server's description fills it.
            Logger::LogMsg("no metadata data in db:{0}", name);
        } else {
            hash = *h;
            data = *d;
            // Cached content can already be read through Data(), but no handler hears of it until
            // the server confirms its hash.
            dataSource = "local";
            Logger::LogMsg("load metadata from db:{0}:{1}:{2}", name, *hash, data->size());
        }
    } else {
        Logger::LogMsg("no metadata in db:{0}", name);
    }
    OnRefresh();
}

// Decides between three outcomes. Say the cache gave hash "h1": a server "h1" changes the source
// from "local" to "server" and raises one "local" update; a repeated "h1" raises nothing; "h2"
// with data replaces the content, saves it and raises "server". Wrong names, empty hashes and new
// hashes without data are logged, and the held content stays.
void Metadata::OnRefresh() {
    if (!serverMdInfo || !ready) return;
    const proto::MetadataInfoResp& info = *serverMdInfo;
    if (info.name() != name) {
        Logger::LogError("mismatch metadata:{0},{1}", name, info.name());
        return;
    }
    if (info.hash().empty()) {
        Logger::LogError("refresh metadata with empty hash:{0}", name);
        return;
    }
    // Compared before the test for empty data, so an answer that only confirms the hash may leave
    // the data out.
    if (hash && info.hash() == *hash) {
        if (dataSource == "local") {
            dataSource = "server";
            RaiseUpdated("local");
        }
        return;
    }
    if (info.data().empty()) {
        Logger::LogError("refresh metadata with empty data:{0},{1}", name, info.name());
        return;
    }
    hash = info.hash();
    data = Bytes(info.data().begin(), info.data().end());
    SaveToDB();
    dataSource = "server";
    RaiseUpdated("server");
}

void Metadata::SaveToDB() {
    DB* db = owner ? owner->Database() : nullptr;
    if (!db) return;
    Logger::LogMsg("save metadata to db:{0}:{1}:{2}", name, hash.value_or(""), data ? data->size() : 0);
    const auto ts = static_cast<std::int64_t>(eng::DateTime::UtcNow().ToUnixSeconds());
    std::weak_ptr<Metadata> weak = weak_from_this();
    const std::string version = owner->Config().Version;
    db->Write2(kSaveSql,
               [weak, version](const SqliteException* error, bool ok) {
                   auto self = weak.lock();
                   if (!self) return;
                   // The version entry follows the row, never the other way round. After a client
                   // update from 1.0 to 1.1 the entry stays at 1.0 until a row has been written
                   // under 1.1, so a failed write leaves the old row unaccepted at the next start.
                   if (!error && ok) {
                       eng::Prefs::SetString(self->PrefKey(), version);
                       eng::Prefs::Save();
                   } else if (error) {
                       Logger::LogExceptionAsError(*error, "save metadata to db err:{0}", self->name);
                   } else {
                       Logger::LogError("save metadata to db err:{0}", self->name);
                   }
               },
               {name, hash.value_or(""), ts, data.value_or(Bytes())});
}

void Metadata::RaiseUpdated(std::string_view source) {
    Logger::LogMsg("refresh metadata from source:{0},{1}", name, source);
    // Keep this blob alive and walk the list as it was: handlers may remove the blob or change the list.
    auto self = weak_from_this().lock();
    // Copies the pointer, not the list. Adding or removing a handler installs a new list, so a
    // handler removed during this walk is still called in this round, and one added is first
    // called in the next.
    const auto list = handlers;
    if (!list) return;
    // Exceptions are caught per handler, so one that fails does not keep the later ones from being
    // told.
    for (const auto& [id, fn] : *list) {
        try {
            (*fn)(*this);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "metadata updated handler failed:{0}", name);
        } catch (...) {
            Logger::LogError("metadata updated handler failed:{0}", name);
        }
    }
}

Metadata::HandlerId Metadata::AddMDUpdatedHandler(MDUpdatedHandler handler) {
    // Builds a new list instead of changing the current one, which RaiseUpdated may be walking.
    // The entries are shared pointers, so the handler functions themselves are not copied.
    auto next = std::make_shared<HandlerList>(handlers ? *handlers : HandlerList{});
    const HandlerId id = nextHandlerId++;
    next->emplace_back(id, std::make_shared<MDUpdatedHandler>(std::move(handler)));
    handlers = std::move(next);
    return id;
}

void Metadata::RemoveMDUpdatedHandler(HandlerId id) {
    if (!handlers) return;
    auto next = std::make_shared<HandlerList>();
    for (const auto& e : *handlers) {
        if (e.first != id) next->push_back(e);
    }
    handlers = std::move(next);
}

std::optional<nlohmann::json> Metadata::JsonValue() const {
    if (!data) return std::nullopt;
    // The last argument turns parse exceptions off; bad input comes back as a discarded value
    // instead. The JSON text "null" is valid and gives a filled optional holding a null value,
    // unlike missing data.
    auto j = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

namespace {

void CallWaiters(const std::string& name, int code, const std::vector<Metadata::RefreshCb>& waiters) {
    for (const auto& cb : waiters) {
        try {
            cb(name, code);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "metadata refresh callback failed:{0}", name);
        }
    }
}

} // namespace

void Metadata::EndRefresh(int code) {
    inrefresh = false;
    std::vector<RefreshCb> waiters;
    // The list is emptied before the callbacks run. One that calls Refresh again opens a new
    // request, and later waiters join a fresh list rather than the one being walked.
    waiters.swap(waiting);
    CallWaiters(name, code, waiters);
}

// Example: A's call sends the request, and B's call before the answer only joins the waiting list.
// When the answer comes, A's callback runs first and B's after it, both with the same code.
void Metadata::Refresh(bool block, RefreshCb callback) {
    if (!ready) return;
    if (inrefresh) {
        // Answered with the open refresh's code: no second request, and no caller left waiting.
        if (callback) waiting.push_back(std::move(callback));
        return;
    }
    HttpRouter* router = owner ? owner->Router() : nullptr;
    if (!router) {
        Logger::LogError("refresh metadata failed:{0},{1},{2}", name, HttpResponse::ERR_UNKNOWN, 0);
        if (callback) callback(name, HttpResponse::ERR_UNKNOWN);
        return;
    }
    inrefresh = true;
    auto queries = std::make_shared<HttpQueries>();
    // No content yet: an absent value, so the query still carries "hash=".
    if (hash && !hash->empty()) {
        queries->insert_or_assign("hash", *hash);
    } else {
        queries->insert_or_assign("hash", std::nullopt);
    }
    std::weak_ptr<Metadata> weak = weak_from_this();
    router->Get(
        std::string(MetadataService::REFRESH_PATH) + name, queries,
        [weak, callback](HttpRequest&, HttpResponse& rsp) {
            auto self = weak.lock();
            if (!self) return;
            // The code tells how the request and its decoding went, not whether content changed:
            // if OnRefresh turns the description down, the callbacks still get this value.
            int code = rsp.ErrorCode;
            if (rsp.OK()) {
                auto info = rsp.PbMsg<proto::MetadataInfoResp>();
                if (info) {
                    self->KeepServerInfo(*info);
                    self->OnRefresh();
                } else {
                    code = HttpResponse::ERR_UNKNOWN;
                    Logger::LogError("refresh metadata failed:{0},{1},{2}", self->name, code, rsp.HttpCode);
                }
            } else {
                Logger::LogError("refresh metadata failed:{0},{1},{2}", self->name, rsp.ErrorCode,
                                 rsp.HttpCode);
            }
            // Cleared first, so a callback that throws cannot leave the blob marked open for good.
            self->inrefresh = false;
            std::vector<RefreshCb> waiters;
            waiters.swap(self->waiting);
            if (callback) callback(self->name, code);
            CallWaiters(self->name, code, waiters);
        },
        true, MetadataService::HttpTimeout, MakeMetadataUserData(block));
}

} // namespace orn
