#pragma once
// Before the log-in, when package files are to be cached: fetches every file the file index places in the
// installed package (storage "stream") into the cache, counting bytes for the preload step's bar.
// - Main thread only; see AssetPreTracker. Only "stream_asset" records are refreshed.
#include <vector>

#include "game/startup/login/AssetPreTracker.h"

namespace skarn {

class AssetPreLoader : public AssetPreTracker {
public:
    using PreLoadStatus = AssetPreStatus;

    explicit AssetPreLoader(orn::ResMgr* res = nullptr);

    void Start();
    const std::vector<PreLoadStatus>& PreLoadStatusList() const { return Records(); }
};

} // namespace skarn
