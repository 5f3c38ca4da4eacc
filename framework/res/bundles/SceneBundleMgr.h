#pragma once
// Switches the engine to a scene that lives in a bundle: opens the scene's bundle from its cached file, asks
// the engine to load the scene by name (single mode), keeps the current scene's bundle open and closes the
// previous one (keeping what was read from it). Requesters are answered once, on the next scene-loaded
// notification, with the name of the scene last handed to the engine (whatever scene the notification
// names). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/res/bundles/BundleListeners.h"

namespace eng {
class AssetBundle;
class Scene;
enum class LoadSceneMode;
} // namespace eng

namespace orn {

class ResMgr;
class ResLoader;
class ResIdxMap;

class SceneBundleMgr {
public:
    explicit SceneBundleMgr(ResMgr& owner) : owner_(owner) {}
    ~SceneBundleMgr();
    SceneBundleMgr(const SceneBundleMgr&) = delete;
    SceneBundleMgr& operator=(const SceneBundleMgr&) = delete;

    ResLoader& Loader() const;
    const ResIdxMap& IdxMap() const;

    void Start();
    void Update() {}
    void Shutdown();
    void Clear();

    void GetScene(const std::string& name, SceneLoadListener listener);
    void AddSceneLoadCallback(const std::string& name, SceneLoadListener listener);
    std::shared_ptr<eng::AssetBundle> GetBundle(const std::string& bundleName);
    void DoLoadLevel(const std::string& name, const std::shared_ptr<eng::AssetBundle>& bundle);
    void OnSceneLoaded(eng::Scene& scene, eng::LoadSceneMode mode);

    const std::string& loadedSceneName() const { return loadedSceneName_; }
    const std::shared_ptr<eng::AssetBundle>& loadedSceneBundle() const { return loadedSceneBundle_; }
    std::size_t waitingCount(const std::string& scene) const;

private:
    ResMgr& owner_;
    bool isSceneLoaded = false;
    std::string loadedSceneName_;
    std::shared_ptr<eng::AssetBundle> loadedSceneBundle_;
    OrderedMap<std::string, std::vector<SceneLoadListener>> scnListenerMap;
    std::uint32_t subscription_ = 0;
};

} // namespace orn
