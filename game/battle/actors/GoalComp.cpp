/*
 * Reacts to goals scored against one camp. Loading a model registers the event handler and builds
 * the blink control for the glowing mesh; each goal event then passes a camp filter before the
 * feed event and the blink. Release undoes this set-up, both before a new model and on
 * destruction.
 */
#include "game/battle/actors/GoalComp.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/battle/scene/BattleCues.h"
#include "game/battle/actors/MapElementArt.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/render/BattleMaterialFieldControl.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {
constexpr float BLINK_SECONDS = 0.3f;

} // namespace

GoalComp::GoalComp(BattleMapElementData d, me_goal_params p)
    : MapElementComp(std::move(d)), param(p), handlers_(&seams::GameBus) {}
GoalComp::~GoalComp() = default;

void GoalComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    MapElementComp::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    // A repeated load would otherwise register the handler twice and keep a control on the old
    // model's renderer.
    Release();
    auto* hp = go->GetComponentInChildren<GoalHangingLogic>(true);
    hangingPoints = hp;
    if (hp == nullptr) return;
    handlers_.Register(
        {{BallGoalEvent::NAME, orn::EventMgr::EventHandler::Bind<&GoalComp::OnBallGoalEvent>(this)}});
    MatFieldControlConfig conf;
    conf.min = 2.08f;
    conf.max = 10.0f;
    conf.field = "_specular";
    eng::Transform* eft = hp->GetEft();
    // Without a mesh renderer the control is still built, with an empty renderer list.
    if (auto* r = eft ? eft->sceneObject()->GetComponent<eng::MeshRenderer>() : nullptr) conf.renderers.push_back(r);
    fieldControl = std::make_unique<BattleMaterialFieldControl>(std::move(conf));
}

void GoalComp::OnBallGoalEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const BallGoalEvent*>(&e);
    // A camp does not score in its own goal: for a goal of camp 1, ScoreCamp 1 is skipped and
    // ScoreCamp 2 goes on.
    if (ev == nullptr || param.camp == ev->ScoreCamp) return;
    battle_cues::Emit(BattleTxtGoalInfoEvent(param.camp, ev->ActorId));
    if (fieldControl) fieldControl->Blink(BLINK_SECONDS);
}

// Can run repeatedly: the control is null after the first call.
void GoalComp::Release() {
    handlers_.Unregister();
    if (fieldControl) fieldControl->Destroy();
    fieldControl.reset();
}

void GoalComp::OnDestroy() {
    MapElementComp::OnDestroy();
    Release();
}

} // namespace skarn
