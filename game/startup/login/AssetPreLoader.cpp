/*
 * Fetches the files the index lists as stream files, as one run whose counting and completion the
 * base class handles.
 */
#include "game/startup/login/AssetPreLoader.h"

#include <string>

#include "framework/core/log/Logger.h"
#include "framework/res/bundles/ResMgr.h"

namespace skarn {

AssetPreLoader::AssetPreLoader(orn::ResMgr* res) : AssetPreTracker(res, nullptr) {
    // Update refreshes this kind alone, so Start has to list its files as TYPE_STREAM_ASSET.
    refreshMask_ = K_STREAM;
    failLine_ = "preload file failed:{0},{1}";
}

void AssetPreLoader::Start() {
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
    for (const orn::FileStatus& f : res->Loader().FsMgr().StreamFiles())
        if (AddRecord(TYPE_STREAM_ASSET, f.name, f.length)) fetch.push_back(f.name);
    EndListing();
    // Requests wait for the closed list: an answer arriving at once could otherwise match a
    // partial total and set success early.
    for (const std::string& name : fetch)
        res->FetchFile(name, listener);
}

} // namespace skarn
