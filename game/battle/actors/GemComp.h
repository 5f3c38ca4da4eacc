#pragma once
// A gem's presentation ("game_mode_gem"): the flight out of its respawner, the pick-up flight into the picking
// tank, the drop flight from a destroyed tank, plain moves and the snapshot state. Messages that arrive before
// the model has loaded are remembered (the last pick, drop or move) and applied once on load.
// - Main thread only. Tween callbacks are bound to this component: once it is gone they do nothing.
// - A picker or dropper without scene object: a pick hides the gem at once, a drop puts it at the drop point
//   without flight.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/scene/ActorComp.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class TweenScale;
}
namespace orn {
class TweenBezierPosition;
}
namespace proto {
class GemInfo;
}

namespace skarn {

class GemComp : public orn::ActorComp {
public:
    static constexpr float PICK_SECONDS = 0.3f;
    static constexpr float DROP_SECONDS = 0.5f;

    GemComp(BattleGemData gemData, std::int32_t respawnerId);
    explicit GemComp(BattleGemData gemData);
    ~GemComp() override;
    std::string ID() const override { return "GemComp"; }
    void OnStart() override {}
    void OnDestroy() override {}
    void Update() override {}
    void LateUpdate() override {}
    void FixedUpdate() override {}
    void OnGUI() override {}
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    void OnPick(std::int32_t pickerId);
    void OnDrop(std::int32_t dropperId, eng::Vector3 pos, eng::Vector3 forward);
    void OnMove(eng::Vector3 pos);
    void SetInfo(const proto::GemInfo& info);

    const BattleGemData& GemData() const { return gemData; }
    const std::optional<std::string>& RespawnerId() const { return respawnerId; }
    orn::TweenBezierPosition* BezierTweener() const { return bezierTweener.Get(); }
    eng::TweenScale* ScaleTweener() const { return scaleTweener.Get(); }

private:
    void CheckInfo();
    // The plain flight: an arc 5 high; its finish disables it, then runs `finish`.
    void StartBezierTweener(eng::Vector3 start, eng::Vector3 end, float duration, std::function<void()> finish);
    // The lifted flight: a lift to height 3 at 0.3 of the way, with an update callback.
    void StartBezierTweener(eng::Vector3 start, eng::Vector3 end, float duration, std::function<void()> finish,
                            std::function<void()> update);
    orn::TweenBezierPosition* PrepareBezier(eng::Vector3 start, eng::Vector3 end, float duration);
    void StartScaleTweener(eng::Vector3 start, eng::Vector3 end, float duration);
    template <typename T> static void CheckAndDisableTweener(T* t);
    void SetOwnerActive(bool a);
    eng::SceneObject* ActorObject(const std::string& id) const;

    BattleGemData gemData;
    std::optional<std::string> respawnerId;
    eng::Weak<orn::TweenBezierPosition> bezierTweener;
    eng::Weak<eng::TweenScale> scaleTweener;
    std::unique_ptr<proto::GemInfo> info;
    bool picked = false;
    bool droped = false;
    eng::Vector3 dropedPos{};
    bool moved = false;
    eng::Vector3 movedPos{};
};

} // namespace skarn
