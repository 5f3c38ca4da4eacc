#pragma once
// Makes sure a bundle's file and its direct dependencies' files are cached before anybody opens it. Requests
// for a bundle being fetched join it; a file several loading bundles need counts for all of them; every
// requester is told once, with 0 or the failed file's load status.
// - Listeners run under the (re-entrant) lock; a request made from inside one waits for the next Update.
// - Answers come on the thread where the file became ready: inside GetBundle for cached files.
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/res/bundles/BundleListeners.h"

namespace orn {

class ResMgr;
class ResLoader;
class BundleDepMap;
struct ResLoadStatus;

class BundleMgr {
public:
    explicit BundleMgr(ResMgr& owner) : owner_(owner) {}

    ResLoader& Loader() const;
    const BundleDepMap& DepMap() const;

    void Start() {}
    void Update() { UpdateWaitMap(); }
    void Shutdown() { Clear(); }
    void Clear();

    void GetBundle(const std::string& name, BundleLoadListener listener);
    std::vector<std::string> GetRemoteBundles(const std::string& name) const;
    void OnLoadFinish(const std::string& fileName, const ResLoadStatus& status);
    void UpdateWaitMap();

    bool IsLoading(const std::string& name) const;
    std::size_t waitingCount() const;

private:
    void Fetch(const std::vector<std::string>& files);

    ResMgr& owner_;
    mutable std::recursive_mutex syncRoot;
    OrderedMap<std::string, std::vector<BundleLoadListener>> funcMap;
    OrderedMap<std::string, std::vector<std::string>> loadingMap;
    bool in_call_back = false;
    OrderedMap<std::string, std::vector<BundleLoadListener>> waitMap;
};

} // namespace orn
