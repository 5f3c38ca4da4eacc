#pragma once
// The component of a grass patch: a static collider that blinks the grass when a bullet, projectile or
// explosion touches it while it is fully shown, and each frame the fade: half transparent (0.45) while a
// living ally of the local camp stands within grass_vision tiles of the grass's own LB tile on both axes,
// shown otherwise.
// - Main thread only. The allies are the local camp's players when the grass starts.
// - The fade goes through a GrassAlphaControl made by the installed factory (the battle's transparency
//   control); until one is installed, a plain fader moves the opacity one of gradientLevels steps per call
//   and writes it to the batch copies' "_alpha". The fading and the blinking control are handed the one
//   batch control of the grass (each destroys it; the first destruction counts).
// - A steady Update allocates nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/actors/MapElementComp.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Renderer;
}

namespace skarn {

class BattleMaterialFieldControl;
class BattleTransparentControl;
class ClientPhxCollider;
class DynamicBatchMaterialControl;
class BattleMaterialCollectionMgr;
class MatFieldAnimator;
class PlayerComp;

// What the grass asks of its fading control.
struct GrassAlphaConfig {
    int gradientLevels = 7;
    std::string transparentField = "_alpha";
    eng::Weak<eng::SceneObject> target;
    std::vector<eng::Renderer*> renderers;
    float semiTransparentValue = 0.45f;
    int batchingStrt = 2; // MaterialMgr
    BattleMaterialCollectionMgr* MaterialMgr = nullptr;
    bool setShadow = true;
    int transparentQueueOffset = -1;
};

class GrassAlphaControl {
public:
    virtual ~GrassAlphaControl() = default;
    virtual void Show(bool fade) = 0;
    virtual void SemiTransparentShow() = 0;
    virtual float Transparent() const = 0;
    virtual void Destroy() = 0;
    // The battle's transparency control behind this one, null for another fader.
    virtual BattleTransparentControl* Transparency() { return nullptr; }
};

class GrassComp : public MapElementComp {
public:
    using AlphaControlFactory =
        std::function<std::unique_ptr<GrassAlphaControl>(const GrassAlphaConfig&,
                                                         const std::shared_ptr<DynamicBatchMaterialControl>&)>;
    // Null puts the plain fader back.
    static void SetAlphaControlFactory(AlphaControlFactory f);
    // Installs the battle's transparency control (the battle stage does, once per match).
    static void InstallTransparentControl();

    explicit GrassComp(BattleMapElementData data);
    ~GrassComp() override;
    std::string ID() const override { return "GrassComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    bool SwitchSharedMatCheck() const;
    void OnCollideEnter(ClientPhxCollider& other);
    bool IsTileVisToGrass(int x, int y) const;
    bool IsTileVisToGrass(int x, int y, int vision) const;

    GrassAlphaControl* AlphaControl() const { return alphaControl.get(); }
    BattleMaterialFieldControl* FieldControl() const { return fieldControl.get(); }
    DynamicBatchMaterialControl* Dbm() const { return dbm.get(); }
    const std::vector<BattlePlayerData>& Alliances() const { return alliances; }

private:
    void Unsubscribe();
    PlayerComp* Ally(std::size_t i);

    std::unique_ptr<GrassAlphaControl> alphaControl;
    std::unique_ptr<BattleMaterialFieldControl> fieldControl;
    eng::Weak<MatFieldAnimator> matFieldAnimator;
    std::shared_ptr<DynamicBatchMaterialControl> dbm;
    eng::Weak<ClientPhxColliderComp> colliderComp;
    std::vector<BattlePlayerData> alliances;
    std::vector<std::string> allyIds_; // actor ids as text, made once
    std::vector<eng::Weak<PlayerComp>> allyComps_;
    std::weak_ptr<ClientPhxCollider> subscribed_;
    int enterSub_ = 0;
};

} // namespace skarn
