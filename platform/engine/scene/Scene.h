#pragma once
// A scene: a named, ordered set of root objects owned by the host. The persistent scene holds the
// objects kept across scene loads. Main thread only.
#include <string>
#include <vector>

namespace eng {

class SceneObject;
class Transform;

class Scene {
public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    void SetLoaded(bool l) { loaded_ = l; }
    int rootCount() const { return static_cast<int>(roots_.size()); }
    std::vector<SceneObject*> GetRootObjects() const;
    const std::vector<Transform*>& roots() const { return roots_; }
    // Destroys (deferred) every root object of this scene.
    void DestroyAll();

    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

private:
    friend class Transform;
    friend class SceneObject;
    friend struct HostImpl;
    friend struct Cloner;
    std::string name_;
    int buildIndex_;
    bool loaded_ = true;
    std::vector<Transform*> roots_;
};

} // namespace eng
