#pragma once
// Loaders bring in an actor's engine object and own it; the actor hears of it through LoadFinishFunc.
// - Main thread only. The base destroys its object when a different one arrives or the loader is destroyed.
#include <functional>
#include <string>

#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

using LoadFinishCallback = std::function<void(eng::SceneObject* go, int err)>;

// Base of the parameters that a game loader's own load operation takes.
class ActorLoaderParam {
public:
    virtual ~ActorLoaderParam() = default;
};

class ActorLoader : public eng::Tracked {
public:
    ~ActorLoader() override;
    virtual std::string ID() const { return {}; }
    virtual void OnStart() {}
    // Clears the callback and destroys the held object.
    virtual void OnDestroy();
    virtual void Update() {}
    // Destroys an earlier, different object, keeps `go` and reports it to the callback.
    virtual void LoadFinish(eng::SceneObject* go, int err);

    eng::SceneObject* Go() const { return go_.Get(); }
    const LoadFinishCallback& LoadFinishFunc() const { return func_; }
    void SetLoadFinishFunc(LoadFinishCallback f) { func_ = std::move(f); }

private:
    eng::Weak<eng::SceneObject> go_;
    LoadFinishCallback func_;
};

class NullActorLoader : public ActorLoader {
public:
    std::string ID() const override { return "NullActorLoader"; }
};

} // namespace orn
