/*
 * Keeps the set of server blobs and connects them to the database, the router and the
 * configuration they work with. A started service accepts blobs, and adding one sets its owner
 * before starting it, because the blob reaches everything else through that pointer. Server
 * content comes in as a pushed list, which may create blobs, or as the answer to a bulk refresh,
 * which only updates known ones. Both hand each description to the blob, which decides by hash
 * what to do with it.
 */
#include "framework/res/metadata/MetadataService.h"

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/res/db/DB.h"
#include "framework/res/metadata/MetadataUserData.h"
#include "protocol/login.pb.h"

namespace orn {

MetadataService::MetadataService(MetadataServiceConfig config) : config(std::move(config)) {}

MetadataService::~MetadataService() {
    Clear();
}

// A configured source wins, even when it returns null. Otherwise the application's HTTP manager is
// used, and a missing application or a manager of another type gives null, which the refresh
// methods report as ERR_UNKNOWN.
HttpRouter* MetadataService::Router() const {
    if (config.Router) return config.Router();
    App* app = App::Instance();
    auto* mgr = app ? dynamic_cast<HttpMgr*>(app->GetHttpMgr()) : nullptr;
    return mgr ? &mgr->Router() : nullptr;
}

void MetadataService::OnStart() {
    AutoRefresh = true;
    Ready = true;
    if (config.DB == nullptr) {
        App* app = App::Instance();
        config.DB = app ? dynamic_cast<orn::DB*>(app->GetDB()) : nullptr;
    }
    // Database() returns the database only while this is true; without it blobs skip both the
    // cache read and the save, and live on server content alone.
    IsDBOK = config.DB != nullptr && config.DB->Ready();
    if (IsDBOK) {
        // Runs before the blobs' reads of this frame: scripts go first in a batch.
        config.DB->ExecScript2(
            "CREATE TABLE IF NOT EXISTS METADATA(name TEXT PRIMARY KEY, hash TEXT, ts INTEGER, data BLOB);",
            [](const SqliteException* error, bool) {
                if (error) Logger::LogExceptionAsError(*error, "create metadata table err");
            });
    }
}

void MetadataService::OnDestroy() {
    Clear();
}

void MetadataService::Clear() {
    for (auto& [name, md] : metadataDic) {
        md->OnDestroy();
        // Callers may still hold a blob through its shared pointer. With the owner cleared it
        // finds no service, rather than pointing at one that may be destroyed.
        md->owner = nullptr;
    }
    metadataDic.clear();
}

std::shared_ptr<Metadata> MetadataService::AddMetadata(std::shared_ptr<Metadata> metadata) {
    if (!Ready) {
        Logger::LogError("metadata service is not ready");
        return nullptr;
    }
    if (!metadata) return nullptr;
    if (!Metadata::IsLegalName(metadata->Name())) {
        Logger::LogError("illegal metadata name:{0}", metadata->Name());
        return nullptr;
    }
    auto it = metadataDic.find(metadata->Name());
    // A different blob under the same name is stopped and detached before it is replaced. When the
    // same object is added again it is left attached, and its OnStart replaces the timer.
    if (it != metadataDic.end() && it->second != metadata) {
        it->second->OnDestroy();
        it->second->owner = nullptr;
    }
    metadataDic.insert_or_assign(metadata->Name(), metadata);
    // Must precede OnStart, which looks up the database and the running version through the owner;
    // with none set, the cache would be skipped.
    metadata->owner = this;
    metadata->OnStart();
    return metadata;
}

void MetadataService::RemoveMetadata(std::string_view name) {
    auto it = metadataDic.find(name);
    if (it == metadataDic.end()) return;
    // This copy keeps the blob alive past the erase, which also matters when the given name is a
    // view of the blob's own name.
    auto md = it->second;
    md->OnDestroy();
    md->owner = nullptr;
    metadataDic.erase(name);
}

std::shared_ptr<Metadata> MetadataService::GetMetadata(std::string_view name) const {
    auto it = metadataDic.find(name);
    return it == metadataDic.end() ? nullptr : it->second;
}

// The caller gets its own list, so it may add or remove blobs while walking it.
std::vector<std::shared_ptr<Metadata>> MetadataService::Metadatas() const {
    std::vector<std::shared_ptr<Metadata>> out;
    out.reserve(metadataDic.size());
    for (const auto& [name, md] : metadataDic)
        out.push_back(md);
    return out;
}

void MetadataService::RefreshMetadata(std::string_view name, bool block, Metadata::RefreshCb callback) {
    if (!Ready) {
        Logger::LogError("metadata service is not ready");
        return;
    }
    auto md = GetMetadata(name);
    if (!md) {
        Logger::LogError("unknown metadata to refresh:{0}", name);
        return;
    }
    md->Refresh(block, std::move(callback));
}

void MetadataService::RefreshAll(bool block, RefreshAllMetadataCb callback) {
    if (!Ready) {
        Logger::LogError("metadata service is not ready");
        return;
    }
    HttpRouter* router = Router();
    if (!router) {
        Logger::LogError("refresh metadata all failed:{0},{1}", HttpResponse::ERR_UNKNOWN, 0);
        if (callback) callback(HttpResponse::ERR_UNKNOWN);
        return;
    }
    proto::MetadataInfoAllReq req;
    auto names = std::make_shared<std::vector<std::string>>();
    // Each blob is sent with the hash it holds, or with none if it has no content. Marking it as
    // in refresh makes a single Refresh during the request wait for this answer. The names are
    // noted so that exactly these are ended later: with "a" and "b" listed, a blob "c" added
    // meanwhile is not ended here.
    for (auto& [name, md] : metadataDic) {
        auto* item = req.add_metadatalist();
        item->set_name(name);
        if (md->Hash()) item->set_hash(*md->Hash());
        md->SetInRefresh(true);
        names->push_back(name);
    }
    std::weak_ptr<int> weak = alive;
    router->PostPbMsg(
        REFRESH_ALL_PATH, req,
        [this, weak, names, callback](HttpRequest&, HttpResponse& rsp) {
            // Tested before anything else, because the captured this is dangling once the service
            // is gone; the token expires together with the service.
            if (weak.expired()) return;
            int code = rsp.ErrorCode;
            if (rsp.OK()) {
                auto all = rsp.PbMsg<proto::MetadataInfoAllResp>();
                if (!all) {
                    code = HttpResponse::ERR_UNKNOWN;
                    Logger::LogError("refresh metadata all failed:{0},{1}", code, rsp.HttpCode);
                } else {
                    for (const auto& info : all->metadatalist()) {
                        // The shared pointer held here keeps the blob alive if one of its update
                        // handlers removes it from the service.
                        auto md = GetMetadata(info.name());
                        if (!md) {
                            Logger::LogWarning("unknown metadata with /metadata/refresh-all:{0}",
                                               info.name());
                            continue;
                        }
                        md->InitWithServerMetadata(info);
                    }
                }
            } else {
                Logger::LogError("refresh metadata all failed:{0},{1}", rsp.ErrorCode, rsp.HttpCode);
            }
            // Cleared first, so a callback that throws cannot leave the blobs marked open for good.
            for (const auto& n : *names) {
                if (auto md = GetMetadata(n)) md->EndRefresh(code);
            }
            // Runs last, after the new content is in place and the blobs' own waiters have been
            // answered, so it may start another refresh at once.
            if (callback) callback(code);
        },
        true, HttpTimeout, MakeMetadataUserData(block));
}

void MetadataService::InitWithServerMetadataList(const proto::MetadataInfoAllResp& list) {
    for (const auto& info : list.metadatalist()) {
        if (!Metadata::IsLegalName(info.name())) {
            Logger::LogError("illegal metadata name:{0}", info.name());
            continue;
        }
        if (auto md = GetMetadata(info.name())) {
            md->InitWithServerMetadata(info);
            continue;
        }
        // The description goes in through the constructor, so OnStart applies it after the cache
        // lookup: if the cached row has the same hash, it is confirmed rather than saved again.
        // With the default period of 300 the new blob refreshes every five minutes.
        auto md = std::make_shared<Metadata>(info.name(), config.DefaultPeriod, &info);
        if (AddMetadata(md)) Logger::LogWarning("unregistered metadata from server:{0}", info.name());
    }
}

} // namespace orn
