#pragma once
// Loading a scene by name. Scene sources (open bundles, code) answer a name with a builder that creates the
// scene's roots; the builder is captured when LoadScene is called, so the source may go away afterwards.
// - LoadScene never acts inside the call: in the scene-activation phase of the next frame the active
//   scene's roots are destroyed (objects kept across scene loads stay), a new active scene of that name gets
//   the built roots, and sceneLoaded listeners run once, in subscription order.
// - A later LoadScene before activation replaces the pending one. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace eng {

class Scene;

enum class LoadSceneMode { Single, Additive };

using SceneBuilder = std::function<void()>;
// Null when the source does not know the scene.
using SceneSourceFn = std::function<SceneBuilder(std::string_view sceneName)>;
using SceneLoadedFn = std::function<void(Scene&, LoadSceneMode)>;

class SceneManager {
public:
    static std::uint32_t AddSceneSource(SceneSourceFn source);
    static void RemoveSceneSource(std::uint32_t id);
    // Single mode only. False (with an error line) when no source knows the scene; nothing is pending then.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static bool isLoadPending();

    static std::uint32_t AddSceneLoaded(SceneLoadedFn fn);
    static void RemoveSceneLoaded(std::uint32_t id);
};

} // namespace eng
