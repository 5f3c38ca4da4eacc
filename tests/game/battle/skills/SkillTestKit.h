#pragma once
// Fixture of the skill tests: a running application whose resources come from the kit's in-memory bundle
// store (so the object pools load the kit's effect templates), the battle tables and models with the
// standard match logged in, a physics world, a collider world and a fake battle stage, and tanks built on
// the kit's car model with fire points. Caster records get their skill (effect type and parameter records)
// set by the test, whatever the tables say.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/flow/CasterPlayer.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankAnimatorComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/map/MapModel.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxFactory.h"
#include "game/battle/physics/phxWorld.h"
#include "game/battle/skills/params/EffectParams.h"
#include "game/battle/skills/params/SFXParams.h"
#include "game/data/Tables.h"
#include "game/data/params/AFXParams.h"
#include "game/services/ObjectPoolService.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "platform/engine/scene/SceneObject.h"
#include "server/content/MatchBuilder.h"
#include "tests/framework/core/support/FakeAssetSource.h"
#include "tests/game/battle/actors/ActorKit.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/EffectPoolKit.h"
#include "tests/support/battle/FakeBattleStage.h"
#include "tests/support/ui/GuiFixture.h"

namespace skarn::test {

// What a caster record says of its skill.
struct SkillSpec {
    SkillSpec() = default;
    SkillSpec(std::string type, std::shared_ptr<const EffectParam> e = nullptr,
              std::shared_ptr<const SFXParam> s = nullptr, std::shared_ptr<const AFXParam> a = nullptr,
              std::shared_ptr<const CamShakeParam> cs = nullptr)
        : effectType(std::move(type)), effect(std::move(e)), sfx(std::move(s)), afx(std::move(a)),
          shake(std::move(cs)) {}
    std::string effectType;
    std::shared_ptr<const EffectParam> effect;
    std::shared_ptr<const SFXParam> sfx;
    std::shared_ptr<const AFXParam> afx;
    std::shared_ptr<const CamShakeParam> shake;
};

inline void ApplySkill(CasterPlayer& c, const SkillSpec& s) {
    auto row = std::make_shared<skill_level_up>();
    row->id = "test_lv1";
    row->effect_type = s.effectType;
    c.CasterSKillLevelUp = row;
    c.CasterSkillEffectParam = s.effect;
    c.CasterSkillSFXParam = s.sfx;
    c.CasterSkillAFXParam = s.afx;
    c.CasterSkillCamShakeParam = s.shake;
}

class SkillFixture : public orn::testing::GuiFixture {
protected:
    explicit SkillFixture(SockMgrMaker sockets = {}) : GuiFixture(std::move(sockets)) {
        orn::AnimationEventDispatcher::Instance().Clear();
        tables = std::make_unique<BattleTables>(false);
        model = gm().AddModel(std::make_unique<BattleModel>());
        layouts = gm().AddModel(std::make_unique<MapModel>());
        model->SubscribeRebuild();
        layouts->SubscribeRebuild();
        tables->FillAll();
        Login(MatchBuilder::Standard().Build());
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        phx3dGlobal::Init();
        world = phxWorld::NewWorld(phxWorldParam{0, 16, 16, 16}, phxVect3(100, 100, 100));
        clock = std::make_unique<MatchClock>(orn::App::Clock());
        colliders.OnStart();
        auto stage = std::make_unique<FakeBattleStage>();
        fake = stage.get();
        fake->clock = clock.get();
        fake->colliders = &colliders;
        fake->phx = world.get();
        fake->playing = true;
        scene().SetStage(std::move(stage));
        EffectPoolKit::RegisterAll(store(), res(), 0.5f);
        pools = gm().AddService(std::make_unique<ObjectPoolService>(true));
        th().ClearLines();
    }
    // The match clock leaves the application's clock before the application goes.
    void TearDown() override {
        if (orn::App::Instance() != nullptr && fake != nullptr) fake->clock = nullptr;
        clock.reset();
        if (orn::App::Instance() != nullptr)
            gm().SoundMgr().RemoveSoundPlayer(orn::SoundPlayerHelper::BATTLE_MULTI);
        orn::testing::GuiFixture::TearDown();
    }
    ~SkillFixture() override {
        orn::App::Destroy();
        colliders.OnDestroy();
        world.reset();
        phx3dGlobal::ResetForTest();
        orn::AnimationEventDispatcher::Instance().Clear();
        tables.reset();
    }

    orn::GameMgr& gm() { return *orn::App::Instance()->GetGameMgr(); }
    orn::SceneMgr& scene() { return gm().SceneMgr(); }
    orn::EventMgr& bus() { return gm().EventMgr(); }

    void Login(const proto::SCBattleMatchLogin& m) {
        GridInfo gi;
        gi.DWidth = m.matchinfo().grid().dwidth();
        gi.DHeight = m.matchinfo().grid().dheight();
        gi.Dxy = m.matchinfo().grid().dxy();
        gi.Dz = m.matchinfo().grid().dz();
        gi.Scope = m.matchinfo().grid().scope();
        NetOptimizeHelper::SetMapId(m.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(gi);
        TileHelper::SetStaticParamsBy(m.matchinfo().mapid());
        model->Reset();
        auto data = BattleMapData::Deserialize(m.matchinfo());
        model->UpdateLocalPlayerId(m.playerid());
        model->UpdateMapData(data);
    }

    // A tank of the match's player `id` in the scene, on the kit's car model (fire points Main1, Main2,
    // Special1, Special2, Avatar), with a player component and an animator.
    PlayerComp& AddTank(std::int32_t id, eng::Vector3 at = {}) {
        auto actor = std::make_unique<orn::Actor>();
        actor->SetID(std::to_string(id));
        actor->SetName("tank" + std::to_string(id));
        actor->SetType(std::string("tank"));
        eng::SceneObject* go = eng::SceneObject::Create("tank" + std::to_string(id));
        kit.Build(*go);
        go->transform()->SetPosition(at);
        eng::Transform* root = go->transform()->Find("tank_root");
        root->sceneObject()->AddComponent<eng::Animator>();
        // A driver figure with its own animator under the character mount.
        eng::SceneObject::Create("driver", root->Find("seat"))->AddComponent<eng::Animator>();
        auto body = phxFactory::CreateCarBody(*world, "tank_a");
        if (body) body->SetPosition(phxVect3(orn::Vector3Extension::SwapYZ(at)));
        actor->CompMgr().AddComp(std::make_unique<EntityComp>(body));
        auto* comp =
            actor->CompMgr().AddComp(std::make_unique<PlayerComp>(model->GetPlayerDataByActorId(id)));
        actor->CompMgr().AddComp(std::make_unique<TankAnimatorComp>());
        orn::Actor* raw = scene().AddActor(std::move(actor));
        raw->OnResLoaded(go, 0);
        return *comp;
    }

    // A spawn record whose caster record carries `skill`.
    std::shared_ptr<const SkillActorRespawnData> Spawn(const SkillActorSpawn& s, const SkillSpec& skill) {
        auto d = std::make_shared<SkillActorRespawnData>(s);
        if (d->CasterPlayer) ApplySkill(*d->CasterPlayer, skill);
        return d;
    }
    std::shared_ptr<const SkillSummonRespawnData> Summon(const SkillSummonRespawn& s,
                                                         const SkillSpec& skill) {
        auto d = std::make_shared<SkillSummonRespawnData>(s);
        ApplySkill(d->CasterPlayer, skill);
        return d;
    }
    static SkillActorSpawn SpawnRec(std::int32_t caster, std::int32_t actor, std::int32_t skill,
                                    eng::Vector3 serverPos = {}, eng::Vector3 serverFwd = {1, 0, 0}) {
        SkillActorSpawn s;
        s.CasterId = caster;
        s.ActorId = actor;
        s.SkillId = skill;
        s.ServerPostion = serverPos;
        s.ServerForward = serverFwd;
        return s;
    }

    // Steps until the actor's pooled object has arrived.
    bool Arrived(const orn::Actor* a) {
        return a != nullptr && th().StepUntil([&] { return a->Go() != nullptr; }, 20);
    }
    orn::Actor* Find(std::int32_t id) { return scene().GetActor(static_cast<std::int64_t>(id)); }
    // Actors of `type` in the scene, in registry order.
    std::vector<orn::Actor*> OfType(std::string_view type) { return scene().GetActorsByType(type); }
    // The pooled resource names of the scene's effect actors.
    std::vector<std::string> EffectNames() {
        std::vector<std::string> out;
        for (orn::Actor* a : OfType("effect")) {
            auto* l = dynamic_cast<ObjectPoolLoader*>(&a->Loader());
            out.push_back(l ? l->ResName() : "?");
        }
        return out;
    }
    bool HasEffect(const std::string& res) {
        auto n = EffectNames();
        return std::find(n.begin(), n.end(), res) != n.end();
    }
    int Count(eng::LogKind kind, const std::string& text) {
        int n = 0;
        for (const auto& l : th().Lines(kind))
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

    // The battle sound player over clips of the kit's asset source; AudioRecorder then sees the plays.
    void UseSounds(const std::vector<std::string>& clips) {
        auto* player = static_cast<orn::MultiSoundPlayer*>(gm().SoundMgr().AddSoundPlayer(
            orn::SoundPlayerHelper::BATTLE_MULTI, std::make_unique<orn::MultiSoundPlayer>()));
        player->SetAssetSource(&sounds);
        for (const auto& c : clips) {
            sounds.AddClip(c, 0.5f);
            player->Register(c);
        }
        th().Step(2);
        eng::AudioRecorder::Clear();
    }
    static std::vector<eng::AudioRecord> Plays(const std::string& clip) {
        return eng::AudioRecorder::Find(eng::AudioCall::Play, clip);
    }
    static std::vector<eng::AudioRecord> Stops(const std::string& clip) {
        return eng::AudioRecorder::Find(eng::AudioCall::Stop, clip);
    }

    orn::testing::FakeAssetSource sounds;
    std::unique_ptr<BattleTables> tables;
    BattleModel* model = nullptr;
    MapModel* layouts = nullptr;
    std::shared_ptr<phxWorld> world;
    std::unique_ptr<MatchClock> clock;
    ClientPhxColliderWorld colliders;
    FakeBattleStage* fake = nullptr;
    ObjectPoolService* pools = nullptr;
    CarKit kit;
};

// The skill fixture with the battle's actor manager over the tanks the test places itself (it loads
// nothing), hearing the map events on the game bus, and the factory's tables reset.
class SkillMgrFixture : public SkillFixture {
protected:
    SkillMgrFixture() {
        ActorFactory::ResetForTest();
        auto saved = model->MapData;
        model->MapData = nullptr;
        mgr = std::make_unique<BattleActorMgr>();
        model->MapData = saved;
        mgr->RegisterEventHandler();
        fake->actorMgr = mgr.get();
    }
    void TearDown() override {
        mgr->Destroy();
        fake->actorMgr = nullptr;
        SkillFixture::TearDown();
    }

    std::unique_ptr<BattleActorMgr> mgr;
};

} // namespace skarn::test
