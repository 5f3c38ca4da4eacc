/*
 * Keeps the books for one run of downloads: records, kinds and update-server URLs sit in three
 * parallel vectors, and a map leads from a name to its position in them. A run goes through Reset,
 * AddRecord for each entry and EndListing before its requests are sent. Complete then counts
 * answers and settles the status, while Update works out the byte figures and the progress, which
 * stand still unless it is called.
 */
#include "game/startup/login/AssetPreTracker.h"

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/res/files/CacheAssetMgr.h"

namespace skarn {

AssetPreTracker::AssetPreTracker(orn::ResMgr* res, orn::CacheAssetMgr* cache) : res_(res), cache_(cache) {}

AssetPreTracker::~AssetPreTracker() = default;

orn::ResMgr* AssetPreTracker::Res() const {
    // A manager given to the constructor wins; otherwise it is looked up on each call. The result
    // is null without an application or when its manager is of another class, so callers check it.
    if (res_ != nullptr) return res_;
    orn::App* app = orn::App::Instance();
    return app ? dynamic_cast<orn::ResMgr*>(app->GetResMgr()) : nullptr;
}

orn::CacheAssetMgr* AssetPreTracker::Cache() const {
    if (cache_ != nullptr) return cache_;
    orn::App* app = orn::App::Instance();
    return app ? dynamic_cast<orn::CacheAssetMgr*>(app->GetCacheAssetMgr()) : nullptr;
}

float AssetPreTracker::FileProgress(orn::ResMgr& res, const std::string& name,
                                    const std::string& otaUrl) const {
    const orn::ResLoader& loader = res.Loader();
    // Once the index no longer places the file on the server, or when no URL was kept, the
    // loader's own figure is used.
    if (!otaUrl.empty() && loader.FsMgr().FileInServer(name)) return loader.Downloader().GetProgress(otaUrl);
    return loader.GetLoadProgress(name);
}

float AssetPreTracker::ImageProgress(orn::CacheAssetMgr& cache, const std::string& url) const {
    return cache.GetDownloadProgress(url);
}

std::uint64_t AssetPreTracker::Reset() {
    records_.clear();
    kinds_.clear();
    otaUrls_.clear();
    index_.clear();
    status_ = ST_LOADING;
    totalFiles_ = finishedFiles_ = 0;
    totalLength_ = finishedLength_ = 0;
    progress_ = 0.0f;
    return ++run_;
}

bool AssetPreTracker::AddRecord(std::string_view type, const std::string& name, std::int64_t length) {
    // The map stores the position the record is about to take, so the three vectors must each grow
    // by one before this method returns true.
    if (!index_.emplace(name, records_.size()).second) {
        orn::Logger::LogWarning("duplicate pre-download entry:{0}", name);
        return false;
    }
    AssetPreStatus r;
    r.type = std::string(type);
    r.name = name;
    // A negative length counts as 0, so it cannot pull the byte total down.
    r.length = length < 0 ? 0 : length;
    records_.push_back(std::move(r));
    const Kind kind = type == TYPE_ASSET          ? K_ASSET
                      : type == TYPE_IMAGE        ? K_IMAGE
                      : type == TYPE_STREAM_ASSET ? K_STREAM
                                                  : K_OTHER;
    kinds_.push_back(kind);
    orn::ResMgr* res = kind == K_ASSET ? Res() : nullptr;
    otaUrls_.push_back(res != nullptr ? res->Loader().GetOtaUrl(name) : std::string());
    totalLength_ += records_.back().length;
    ++totalFiles_;
    return true;
}

void AssetPreTracker::EndListing() {
    // An empty run gets no completions, so without this it would stay at ST_LOADING.
    if (totalFiles_ != 0) return;
    status_ = ST_SUCCESS;
    progress_ = 1.0f;
}

void AssetPreTracker::Update() {
    // Keeps the full progress set by EndListing and avoids dividing by a file count of zero below.
    if (totalFiles_ == 0) return;
    orn::ResMgr* res = (refreshMask_ & (K_ASSET | K_STREAM)) != 0 ? Res() : nullptr;
    orn::CacheAssetMgr* cache = (refreshMask_ & K_IMAGE) != 0 ? Cache() : nullptr;
    double sum = 0.0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        AssetPreStatus& r = records_[i];
        const Kind k = kinds_[i];
        if (!r.finished && (refreshMask_ & k) != 0) {
            if (k == K_IMAGE) {
                if (cache != nullptr) r.progress = ImageProgress(*cache, r.name);
            } else if (res != nullptr) {
                r.progress = FileProgress(*res, r.name, otaUrls_[i]);
            }
        }
        // With 300 bytes at 0.5 and 100 bytes at 1.0 the sum is 250 and the progress 250 / 400 =
        // 0.625.
        sum += static_cast<double>(r.length) * static_cast<double>(r.progress);
    }
    finishedLength_ = static_cast<std::int64_t>(sum);
    // Files listed with no bytes to weigh them by: count finished files instead.
    progress_ = totalLength_ > 0 ? static_cast<float>(sum / static_cast<double>(totalLength_))
                                 : static_cast<float>(finishedFiles_) / static_cast<float>(totalFiles_);
}

void AssetPreTracker::Complete(const std::string& name, int err, const char* failLine) {
    auto it = index_.find(name);
    if (it == index_.end()) {
        orn::Logger::LogWarning("pre-download completion without record:{0}", name);
        return;
    }
    AssetPreStatus& r = records_[it->second];
    if (r.finished) {
        orn::Logger::LogWarning("pre-download completion repeated:{0}", name);
        return;
    }
    // A failed file also counts as finished with full progress, so Finished can turn true after a
    // failure; only the status tells the two apart.
    r.finished = true;
    r.progress = 1.0f;
    ++finishedFiles_;
    if (err != 0) {
        status_ = ST_FAILED;
        orn::Logger::LogError(failLine, name, err);
    }
    if (finishedFiles_ == totalFiles_ && status_ != ST_FAILED) status_ = ST_SUCCESS;
}

void AssetPreTracker::OnFetchFile(const std::string& name, const std::string&, int err) {
    Complete(name, err, failLine_);
}

} // namespace skarn
