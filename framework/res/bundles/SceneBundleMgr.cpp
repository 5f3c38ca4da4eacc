/*
 * Carries a scene request from its name to the engine's scene load and back to the listeners.
 * GetScene finds the bundle through the owner's index and loader, stores the listener under the
 * scene name and lets DoLoadLevel start the load; OnSceneLoaded later answers the listeners stored
 * under loadedSceneName_. Start must have subscribed to the engine's notification, or the stored
 * listeners are never answered.
 */
#include "framework/res/bundles/SceneBundleMgr.h"

#include "framework/res/files/ResLoader.h"
#include "framework/res/bundles/ResMaps.h"
#include "framework/res/bundles/ResMgr.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneLoad.h"

namespace orn {

SceneBundleMgr::~SceneBundleMgr() {
    if (subscription_ != 0 && eng::Host::CurrentOrNull() != nullptr)
        eng::SceneManager::RemoveSceneLoaded(subscription_);
}

ResLoader& SceneBundleMgr::Loader() const {
    return owner_.Loader();
}

const ResIdxMap& SceneBundleMgr::IdxMap() const {
    return owner_.IdxMap();
}

void SceneBundleMgr::Start() {
    if (subscription_ != 0) return;
    subscription_ = eng::SceneManager::AddSceneLoaded(
        [this](eng::Scene& scene, eng::LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
}

void SceneBundleMgr::Shutdown() {
    if (subscription_ != 0) {
        eng::SceneManager::RemoveSceneLoaded(subscription_);
        subscription_ = 0;
    }
    Clear();
}

void SceneBundleMgr::Clear() {
    // Waiting listeners are dropped unanswered. loadedSceneName_ is kept, so the name can outlast
    // its bundle.
    scnListenerMap.clear();
    if (loadedSceneBundle_) {
        loadedSceneBundle_->Unload(true);
        loadedSceneBundle_.reset();
    }
}

std::size_t SceneBundleMgr::waitingCount(const std::string& scene) const {
    const auto* l = scnListenerMap.try_get(scene);
    return l ? l->size() : 0;
}

void SceneBundleMgr::GetScene(const std::string& name, SceneLoadListener listener) {
    if (name.empty()) {
        Logger::LogWarning("illegal scene name: {0}", name);
        return;
    }
    if (listener.Empty()) {
        Logger::LogWarning("listener is null");
        return;
    }
    // isSceneLoaded is true only while OnSceneLoaded runs its listeners, so this immediate answer
    // serves a listener that asks for the same scene again from inside its callback.
    if (name == loadedSceneName_ && isSceneLoaded) {
        SafeInvoke(listener, name, 0);
        return;
    }
    const std::string bundleName = IdxMap().GetBundle(name);
    if (bundleName.empty()) {
        Logger::LogError("can not find bundle for scene: {0}", name);
        return;
    }
    AddSceneLoadCallback(name, std::move(listener));
    std::shared_ptr<eng::AssetBundle> bundle = name == loadedSceneName_ ? loadedSceneBundle_ : nullptr;
    // Also reached when the name matches but Clear has already released the bundle: it is then
    // opened from its file again.
    if (!bundle) bundle = GetBundle(bundleName);
    if (!bundle) {
        Logger::LogError("there is no valid bundle for scene: {0}", name);
        return;
    }
    DoLoadLevel(name, bundle);
}

void SceneBundleMgr::AddSceneLoadCallback(const std::string& name, SceneLoadListener listener) {
    if (listener.Empty()) return;
    auto& list = scnListenerMap[name];
    for (const auto& l : list)
        if (l.SameAs(listener)) return;
    list.push_back(std::move(listener));
}

std::shared_ptr<eng::AssetBundle> SceneBundleMgr::GetBundle(const std::string& bundleName) {
    const std::string path = Loader().GetResPath(bundleName);
    if (path.empty()) {
        Logger::LogError("bundle is not in local file system: {0}", bundleName);
        return nullptr;
    }
    return eng::AssetBundle::LoadFromFile(path);
}

void SceneBundleMgr::DoLoadLevel(const std::string& name, const std::shared_ptr<eng::AssetBundle>& bundle) {
    const bool same = bundle == loadedSceneBundle_;
    eng::SceneManager::LoadScene(name, eng::LoadSceneMode::Single);
    // A reload from the open bundle must stop here, since the steps below would unload the bundle
    // that is in use.
    if (same) {
        loadedSceneName_ = name;
        return;
    }
    if (loadedSceneBundle_) {
        loadedSceneBundle_->Unload(false);
        loadedSceneBundle_.reset();
    }
    loadedSceneName_ = name;
    loadedSceneBundle_ = bundle;
}

void SceneBundleMgr::OnSceneLoaded(eng::Scene&, eng::LoadSceneMode) {
    isSceneLoaded = true;
    if (auto* list = scnListenerMap.try_get(loadedSceneName_)) {
        // The list is moved out and its entry erased before any call, so a listener may register
        // again without changing the list being walked.
        auto listeners = std::move(*list);
        scnListenerMap.erase(loadedSceneName_);
        // Copied because a listener that requests another scene changes loadedSceneName_ during
        // the loop.
        const std::string scene = loadedSceneName_;
        for (const auto& l : listeners)
            SafeInvoke(l, scene, 0);
    }
    isSceneLoaded = false;
}

} // namespace orn
