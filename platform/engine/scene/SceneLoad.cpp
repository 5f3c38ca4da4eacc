/*
 * Loads scenes in two steps. LoadScene asks the registered sources for a builder and only records
 * the request; a hook in the SceneActivation phase of a later frame destroys the old roots,
 * creates the new scene, runs the builder and then calls the loaded listeners. Requests, sources
 * and listeners live in one state object per host.
 */
#include "platform/engine/scene/SceneLoad.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

namespace {

struct SceneLoadState : HostExtensionBase {
    Host& host;
    PhaseHookId hook;
    std::uint32_t nextId = 1;
    std::vector<std::pair<std::uint32_t, SceneSourceFn>> sources;
    std::vector<std::pair<std::uint32_t, SceneLoadedFn>> loaded;
    bool pending = false;
    std::int64_t requestFrame = 0;
    std::string pendingName;
    SceneBuilder pendingBuilder;

    explicit SceneLoadState(Host& h) : host(h) {
        // The hook captures this, so the destructor must remove it.
        hook = host.AddPhaseHook(Phase::SceneActivation, [this] { Activate(); });
    }
    ~SceneLoadState() override { host.RemovePhaseHook(hook); }

    void Activate() {
        // A request made in frame 10 is activated in frame 11 at the earliest, so the requesting
        // frame keeps its scene.
        if (!pending || host.FrameCount() <= requestFrame) return;
        // The request is cleared and moved out before any callback runs, so a builder or listener
        // may call LoadScene again without its request being lost.
        pending = false;
        SceneBuilder build = std::move(pendingBuilder);
        std::string name = std::move(pendingName);
        // GetRootObjects returns a copy, so destroying roots does not disturb this loop.
        for (SceneObject* root : host.ActiveScene().GetRootObjects())
            DestroyImmediate(root);
        Scene& scene = host.CreateScene(name);
        // Set before the builder runs, so that the builder sees the new scene as the active one.
        host.SetActiveScene(scene);
        try {
            if (build) build();
        } catch (...) {
            // A throwing builder is logged and the load goes on: the scene stays active and
            // listeners are still called.
            host.log().CurrentException();
        }
        auto listeners = loaded; // a listener may subscribe or leave while being called
        for (auto& [id, fn] : listeners) {
            try {
                fn(scene, LoadSceneMode::Single);
            } catch (...) {
                host.log().CurrentException();
            }
        }
    }
};

SceneLoadState& State() {
    return Host::Current().Extension<SceneLoadState>();
}

} // namespace

std::uint32_t SceneManager::AddSceneSource(SceneSourceFn source) {
    auto& s = State();
    // Sources and listeners draw ids from the same counter, so an id is not reused between the two
    // lists.
    s.sources.emplace_back(s.nextId, std::move(source));
    return s.nextId++;
}

void SceneManager::RemoveSceneSource(std::uint32_t id) {
    std::erase_if(State().sources, [id](const auto& p) { return p.first == id; });
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    auto& s = State();
    if (mode != LoadSceneMode::Single) {
        s.host.log().Error("only single scene loads are supported: " + std::string(name));
        return false;
    }
    // Sources are asked in the order they were added, and the first to return a builder wins. A
    // second request before activation replaces the first, while a name that is not found leaves
    // an earlier request in place.
    for (auto& [id, src] : s.sources) {
        SceneBuilder b = src(name);
        if (!b) continue;
        s.pending = true;
        s.requestFrame = s.host.FrameCount();
        s.pendingName = std::string(name);
        s.pendingBuilder = std::move(b);
        return true;
    }
    s.host.log().Error("scene not found: " + std::string(name));
    return false;
}

bool SceneManager::isLoadPending() {
    return State().pending;
}

std::uint32_t SceneManager::AddSceneLoaded(SceneLoadedFn fn) {
    auto& s = State();
    s.loaded.emplace_back(s.nextId, std::move(fn));
    return s.nextId++;
}

void SceneManager::RemoveSceneLoaded(std::uint32_t id) {
    std::erase_if(State().loaded, [id](const auto& p) { return p.first == id; });
}

} // namespace eng
