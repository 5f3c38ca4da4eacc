#pragma once
// The scene map of a match: loads the map's scene, finds its "root" and "environment" objects, makes the
// four containers the battle's objects go into, remembers the scene light, sets the ground tiling for the
// local camp and sizes the turf paint mesh.
// - Ready only on the completion naming its own scene; another name logs "levelName is not equal to
//   sceneName" and changes nothing.
// - The containers survive later scene loads and go only with OnDestroy. Fields are weak: an object a
//   scene load destroyed reads null.
// - Main thread only; the scene manager owns it.
#include <string>

#include "framework/core/scene/Map.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Transform;
class SceneObject;
} // namespace eng
namespace orn {
class ResMgr;
}

namespace skarn {

class BattleGroundControl;
class OrnGroundPaintMesh;

class BattleMap : public orn::Map {
public:
    static constexpr const char* MAP_ID = "BattleMap";
    // The scene named by the match model's set-up; resources of the application unless given.
    explicit BattleMap(orn::ResMgr* res = nullptr);
    BattleMap(std::string sceneName, orn::ResMgr* res);

    std::string ID() const override { return MAP_ID; }
    void OnStart() override;
    void OnDestroy() override;

    bool IsReady() const { return isSceneLoaded_; }
    const std::string& SceneName() const { return sceneName_; }
    void OnSceneLoaded(const std::string& levelName, int err);
    void ChangeLightDirByCamp(int camp, bool mirror);

    OrnGroundPaintMesh* PaintMesh() const { return paintMesh_.Get(); }
    skarn::BattleGroundControl* BattleGroundControl() const { return ground_.Get(); }
    eng::Transform* Light() const { return light_.Get(); }
    eng::Vector3 OriginalLightRot() const { return originalLightRot_; }
    eng::Transform* Root() const { return root_.Get(); }
    eng::SceneObject* Scene() const { return scene_.Get(); }
    eng::Transform* PlayerContainer() const { return player_.Get(); }
    eng::Transform* GfxContainer() const { return gfx_.Get(); }
    eng::Transform* MapElementContainer() const { return me_.Get(); }
    eng::Transform* ObjectContainer() const { return obj_.Get(); }
    eng::Transform* Environment() const { return environment_.Get(); }

private:
    orn::ResMgr* res_;
    std::string sceneName_;
    eng::Weak<OrnGroundPaintMesh> paintMesh_;
    eng::Weak<skarn::BattleGroundControl> ground_;
    eng::Weak<eng::Transform> light_;
    eng::Vector3 originalLightRot_{};
    eng::Weak<eng::Transform> root_;
    eng::Weak<eng::SceneObject> scene_;
    eng::Weak<eng::Transform> player_, gfx_, me_, obj_;
    eng::Weak<eng::Transform> environment_;
    bool isSceneLoaded_ = false;
};

} // namespace skarn
