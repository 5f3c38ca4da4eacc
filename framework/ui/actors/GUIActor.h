#pragma once
// 3D objects shown over the interface: an actor is placed at the screen position of a target rectangle and
// drawn by the interface effect camera on the layer "ui_gfx"; a loader produces its object.
// - A loader that has been destroyed (replaced, or its actor removed) ignores a late load: no instance is
//   made and no reference taken.
// - Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "framework/core/assets/AssetSource.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class RectTransform;
class SceneObject;
class Transform;
} // namespace eng

namespace orn {

struct GUIActorTypeDef {
    static constexpr const char* UI_GFX = "ui_gfx";
};

class GUIActorLoader : public eng::Tracked {
public:
    // (loaded object or null, error number)
    using LoadFinishCallback = std::function<void(eng::SceneObject* go, int err)>;

    ~GUIActorLoader() override = default;
    virtual std::string ID() const { return {}; }
    virtual void OnStart() {}
    // Clears the callback and destroys the produced object.
    virtual void OnDestroy();
    virtual void Update() {}
    // Destroys the object held before, keeps the new one and tells the callback.
    virtual void LoadFinish(eng::SceneObject* go, int err);

    eng::SceneObject* Go() const { return go_.Get(); }
    const LoadFinishCallback& LoadFinishFunc() const { return func_; }
    void SetLoadFinishFunc(LoadFinishCallback f) { func_ = std::move(f); }

protected:
    bool destroyed_ = false;

private:
    eng::Weak<eng::SceneObject> go_;
    LoadFinishCallback func_;
};

class NullGUIActorLoader : public GUIActorLoader {
public:
    std::string ID() const override { return "NullGUIActorLoader"; }
};

struct GUIActorLoaderParam {};

struct SingleGUIGoLoaderParam {
    SingleGUIGoLoaderParam() = default;
    explicit SingleGUIGoLoaderParam(std::string name) : resName(std::move(name)) {}
    std::string resName;
};

// Loads one object asset by name and instantiates it; holds one reference on the asset.
class SingleGUIGoLoader : public GUIActorLoader {
public:
    ~SingleGUIGoLoader() override;
    void Load(const SingleGUIGoLoaderParam* param);
    void OnLoadRes(const std::string& name, IAssetHandle* handle, int err);
    void OnDestroy() override;

    const std::string& ResName() const { return resName; }
    IAssetHandle* Asset() const { return asset; }

private:
    std::string resName;
    IAssetHandle* asset = nullptr;
};

class GUIActor : public eng::Tracked {
public:
    explicit GUIActor(eng::RectTransform* target = nullptr);
    ~GUIActor() override;
    GUIActor(const GUIActor&) = delete;
    GUIActor& operator=(const GUIActor&) = delete;

    virtual void OnStart();
    virtual void OnDestroy();
    virtual void Update();
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnGUI() {}
    virtual void OnResLoaded(eng::SceneObject* go, int err);

    const std::string& ID() const { return id; }
    void SetID(std::string v) { id = std::move(v); }
    const std::string& Name() const { return name; }
    void SetName(std::string v) { name = std::move(v); }
    const std::string& Type() const { return type; }
    void SetType(std::string v) { type = std::move(v); }
    eng::SceneObject* Go() const { return go_.Get(); }
    void SetGo(eng::SceneObject* go);
    bool Active() const { return active; }
    void SetActive(bool v);
    GUIActorLoader& Loader() const { return *loader; }
    // Destroys the current loader, binds the new one (a null loader when none) and starts it.
    void SetLoader(std::unique_ptr<GUIActorLoader> l);
    eng::RectTransform* Target() const { return target_.Get(); }

    void UpdatePosition();
    static void SetLayerRecursively(eng::Transform* t, int layer);
    // The point of the effect camera's view covering the target's place on screen.
    static eng::Vector3 GetWorldPos(const eng::RectTransform* target);

private:
    eng::Weak<eng::RectTransform> target_;
    std::string id;
    std::string name;
    bool active = false;
    eng::Weak<eng::SceneObject> go_;
    std::unique_ptr<GUIActorLoader> loader;
    std::string type;
};

// An effect actor that asks for its own removal once its object exists and no particle system plays.
class GUIAutoDestroyActor : public GUIActor {
public:
    using GUIActor::GUIActor;
    void Update() override;
};

class GUIActorFactory {
public:
    static std::shared_ptr<GUIActor> CreateUIGfx(const std::string& res, eng::RectTransform* target);
    static std::shared_ptr<GUIAutoDestroyActor> CreateAutoDestroyUIGfx(const std::string& res,
                                                                       eng::RectTransform* target);
};

} // namespace orn
