/*
 * Lists the files placed on the update server and the images not yet cached, requests them, and
 * turns each answer into the completion of its record. Start fills the list through AddRecord,
 * closes it with EndListing and only then sends requests; the base class keeps the counts, sums
 * and status. The callbacks carry the run id, so an answer to an earlier Start is dropped.
 */
#include "game/startup/login/AssetPreDownloader.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/res/files/CacheAssetMgr.h"

namespace skarn {
namespace {

void EraseAll(std::string& s, std::string_view what) {
    // The search resumes at the erased position, not after it, so two occurrences in a row both
    // go.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at))
        s.erase(at, what.size());
}

} // namespace

AssetPreDownloader::AssetPreDownloader(orn::ResMgr* res, orn::CacheAssetMgr* cache)
    : AssetPreTracker(res, cache) {
    refreshMask_ = K_ASSET | K_IMAGE;
    failLine_ = "download ota asset failed:{0},{1}";
}

// For example, "a/pic-2048.png" is cut to "pic-2048", then to "2048", and gives 2048. The name
// needs exactly one dash: "pic.png" and "my-pic-20.png" both give -1.
std::int64_t AssetPreDownloader::ImageSize(const std::string& url) {
    std::string s = url;
    EraseAll(s, "https://");
    EraseAll(s, "http://");
    std::string_view name = s;
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name = name.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || name.find('-', dash + 1) != std::string_view::npos) return -1;
    const std::string_view part = name.substr(dash + 1);
    std::int32_t size = 0;
    // The digits must fill the whole part: "20x" stops early and gives -1, as does a number above
    // 2147483647, which is out of range. A size of 0 is accepted.
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), size);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || size < 0) return -1;
    return size;
}

void AssetPreDownloader::Start(const std::vector<std::string>& preloadImages) {
    // Reset comes before the readiness check, so even a Start that returns early retires the
    // callbacks of the run before it.
    const std::uint64_t run = Reset();
    orn::ResMgr* res = Res();
    if (res == nullptr || !res->IsReady()) {
        orn::Logger::LogError("res mgr is not ready");
        return;
    }
    const orn::FileFetchListener listener(
        this, [this, run](const std::string& name, const std::string& path, int err) {
            if (CurrentRun(run)) OnFetchFile(name, path, err);
        });
    std::vector<std::string> fetch;
    for (const orn::FileStatus& f : res->Loader().FsMgr().ServerFiles())
        if (AddRecord(TYPE_ASSET, f.name, f.length)) fetch.push_back(f.name);
    orn::CacheAssetMgr* cache = Cache();
    std::vector<std::string> images;
    for (const std::string& url : preloadImages) {
        if (!orn::CacheAssetMgr::IsValidUrl(url)) continue;
        // An image already cached is neither counted nor requested. Without a cache each image is
        // skipped, so the request loop below never touches a null pointer.
        if (cache == nullptr || cache->IsLocalCached(url)) continue;
        const std::int64_t size = ImageSize(url);
        if (size < 0) {
            orn::Logger::LogError("invalid img name to pre download:{0}", url);
            continue;
        }
        if (AddRecord(TYPE_IMAGE, url, size)) images.push_back(url);
    }
    EndListing();
    // Everything is listed before the first request: an answer inside a request then never sees a partial
    // total and ends the run early.
    for (const std::string& name : fetch)
        res->FetchFile(name, listener);
    for (const std::string& url : images)
        cache->GetAsset(url, orn::SafeAction::Wrap<const std::string&, const orn::CacheAssetStatus&>(
                                 this, [this, run](const std::string& u, const orn::CacheAssetStatus& st) {
                                     if (CurrentRun(run)) OnDownloadImg(u, st);
                                 }));
}

void AssetPreDownloader::OnDownloadImg(const std::string& url, const orn::CacheAssetStatus& st) {
    // The URL is the record's key, so it must come back exactly as it was listed.
    Complete(url, st.status, "download cache asset failed:{0},{1}");
}

} // namespace skarn
