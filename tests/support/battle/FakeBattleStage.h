#pragma once
// A stage standing in for the battle stage: an orn::Stage and IBattleStage whose parts the test sets.
// Install with SceneMgr::SetStage. Making one installs the caster look-ups the composition root installs
// for a real match (InstallBattleCasters). Main thread only.
#include <string>

#include "framework/core/scene/Stage.h"
#include "game/battle/actors/BattleCasters.h"
#include "game/battle/flow/IBattleStage.h"

namespace skarn::test {

class FakeBattleStage : public orn::Stage, public IBattleStage {
public:
    FakeBattleStage() { InstallBattleCasters(); }
    std::string ID() const override { return "FakeBattleStage"; }

    MatchClock* Clock() override { return clock; }
    bool IsPlaying() const override { return playing; }
    bool IsStartCountDown() const override { return countDown; }
    BattleMap* Map() override { return map; }
    phxWorld* PhxWorld() override { return phx; }
    ClientPhxColliderWorld* ColliderWorld() override { return colliders; }
    BattleActorMgr* ActorMgr() override { return actorMgr; }
    orn::RenderMgr* RenderMgr() override { return renderMgr; }
    const eng::AnimationCurve* DeadBlurCurve() override { return deadBlur; }
    skarn::BattleRenderMgr* BattleRenderMgr() override { return battleRender; }
    float ShowTime() const override { return showTime; }

    MatchClock* clock = nullptr;
    bool playing = false;
    bool countDown = false;
    BattleMap* map = nullptr;
    phxWorld* phx = nullptr;
    ClientPhxColliderWorld* colliders = nullptr;
    BattleActorMgr* actorMgr = nullptr;
    orn::RenderMgr* renderMgr = nullptr;
    const eng::AnimationCurve* deadBlur = nullptr;
    skarn::BattleRenderMgr* battleRender = nullptr;
    float showTime = 0;
};

} // namespace skarn::test
