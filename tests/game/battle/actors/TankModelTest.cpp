// Factory-built tanks with the kit car: the parameter tables, the model and driver figure set-up, size
// updates, start and destroy, the track scroll, and grass visibility.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BuffComp.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankAnimatorComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxWorld.h"
#include "game/battle/render/BattleBarrelControl.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/render/BattleFresnelControl.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/render/PlayerResizeEffect.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/data/Tables.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/actors/ActorKit.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace skarn {
namespace {

using W = test::TableBlobWriter;
using S = std::string;
using Strs = std::vector<std::string>;
using GGE = orn::GameGeneralEvents;
using TState = BattleTransparentControl::Request;

// An asset handle over a template object, counting references.
struct FakeHandle : orn::IAssetHandle {
    std::string name;
    eng::SceneObject* tpl = nullptr;
    // Starts at 0 and is not clamped, so a test sees 1 after one AddRef() and can tell a reference
    // given back from one still held.
    int refs = 0;
    const std::string& Name() const override { return name; }
    eng::Object* Asset() const override { return tpl; }
    int RefCount() const override { return refs; }
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
};

// Tile (x, 5) centre of the standard grid (tiles of 2, origin -30, -14).
eng::Vector3 TileCentre(float x) { return {-30.0f + 2 * x + 1, 0, -14.0f + 2 * 5 + 1}; }

// Stands up what a factory-built tank needs: the physics library and a world, a logged-in match, a
// fake stage that hands out the world, clock and colliders, and small content tables. Make()
// creates an actor, gives it the kit car and can seat a driver; the transparency control exists
// only once a driver is seated. Frames() steps the host, the match clock and the tanks together,
// and InGrass() reports a contact that lasts one update, so grass tests repeat the two in turn.
class TankModelTest : public test::BattleFlowTest {
protected:
    TankModelTest() {
        orn::AnimationEventDispatcher::Instance().Clear();
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        phx3dGlobal::Init();
        world = phxWorld::NewWorld(phxWorldParam{0, 16, 16, 16}, phxVect3(100, 100, 100));
        Login(test::MatchBuilder::Standard().Build());
        clock = std::make_unique<MatchClock>(orn::App::Clock());
        colliders.OnStart();
        auto stage = std::make_unique<test::FakeBattleStage>();
        // The stage holds plain pointers to fixture members, so it has to be taken down before the
        // world is reset.
        stage->phx = world.get();
        stage->clock = clock.get();
        stage->colliders = &colliders;
        stage->playing = true;
        orn::App::GameMgr().SceneMgr().SetStage(std::move(stage));
        std::string kv = test::BattleTables::Kvconf();
        // The 16 characters replaced are the grass_vision entry itself, put back with three more
        // keys. The tests count on them: 0.1 s of fading gives three levels, 0.5 s is the wait
        // after an attack, and 0.05 s holds back the killer camera.
        kv.replace(kv.find("\"grass_vision\":2"), 16,
                   R"("grass_vision":2,"grass_hidden_duration":0.1,"grass_hidden_start_time":0.5,)"
                   R"("car_destory_animation_duration":0.05)");
        tables->DeliverKvconf(kv);
        FillTables();
    }
    ~TankModelTest() override {
        // Tanks go first, while the colliders, dispatcher and stage that their teardown works with
        // still exist.
        for (auto& a : actors) a->OnDestroy();
        actors.clear();
        colliders.OnDestroy();
        orn::AnimationEventDispatcher::Instance().Clear();
        orn::App::GameMgr().SceneMgr().SetStage(nullptr);
        world.reset();
        phx3dGlobal::ResetForTest();
    }

    // Rows join by id: carId tank_a leads to skin_a and car_a, and a skill's id plus "_lv1" leads
    // to its level row and, through effect_type, to its trigger.
    static void FillTables() {
        auto tanks = W::fromSchema("tank");
        tanks.row({{"id", S("tank_a")},
                   {"radius", 1.5f},
                   {"height", 1.5f},
                   {"default_skin", S("skin_a")},
                   {"afx_config", S(R"({"afx_driving":{"name":"drive.ogg","volume":0.4}})")}});
        tank::Reset(tanks.bytes());
        auto skins = W::fromSchema("tank_skin");
        skins.row({{"id", S("skin_a")}, {"appearance", S("car_a")}});
        tank_skin::Reset(skins.bytes());
        auto paints = W::fromSchema("tank_paint");
        paints.row({{"id", S("paint_red")}, {"color_1", S("0xFF0000FF")}, {"color_2", S("0x00FF00FF")},
                    {"color_3", S("0x0000FFFF")}});
        tank_paint::Reset(paints.bytes());
        // One skill of each family, and one of an unknown type.
        const std::vector<std::pair<const char*, const char*>> skills = {
            {"mg", "machine_gun_dual"},   {"flame", "flame_thrower"}, {"sniper", "sniper_charge"},
            {"bounce", "sniper_bounce"},  {"sling", "throw_ball"},    {"missile", "flag_missile"},
            {"air", "air_strike"},        {"mine", "trace_mine"},     {"nova", "nova"},
            {"trap", "explode_trap"},     {"tele", "teleport"},       {"summon", "machine_gun_summon"},
            {"odd", "laser"}};
        auto basic = W::fromSchema("skill_basic");
        auto levels = W::fromSchema("skill_level_up");
        auto types = W::fromSchema("effect_types");
        for (const auto& [id, type] : skills) {
            basic.row({{"id", S(id)},
                       {"category", S("main_weapon")},
                       {"aim_params", S(R"({"camera_lift":1.5})")},
                       {"sfx_config", S(R"({"sfx_projectile":"p_{0}","sfx_dimiss":"gone_{0}","sfx_collision":"c"})")},
                       {"afx_config", S(R"({"afx_muzzle":{"name":"m.ogg"},"afx_explode":{"name":"x.ogg"}})")},
                       {"camera_shake_config", S(R"({"cs_explode":{"name":"boom","delay":0.2,"magnitude":2}})")}});
            // Every family gets the same JSON, and its record keeps the members it has. The two
            // spellings cadence and candence carry different numbers, so a value read through the
            // wrong one shows.
            levels.row({{"id", S(id) + "_lv1"},
                        {"effect_type", S(type)},
                        {"effect_params", S(R"({"cadence":0.25,"candence":0.5,"max_amount":4,"fire_by_turn":true})")},
                        {"buff_state", Strs{"shield", "", "stun"}}});
            // Only flame_thrower is held; the unknown type still has a valid trigger row, so its
            // fallback shows in the effect, sfx and afx records alone.
            types.row({{"id", S(type)}, {"effect_trigger", S(std::string(type) == "flame_thrower" ? "hold" : "once")}});
        }
        skill_basic::Reset(basic.bytes());
        skill_level_up::Reset(levels.bytes());
        effect_types::Reset(types.bytes());
        auto buffs = W::fromSchema("buff_states");
        // shield hides in grass and stun does not, and their sfx types differ, so these two rows
        // serve both the record tests and the visibility tests.
        buffs.row({{"id", S("shield")},
                   {"hidden_in_grass", true},
                   {"sfx_type", S("type_simple_loop")},
                   {"sfx_params", S(R"({"sfx_main":"fx_shield"})")},
                   {"afx_params", S(R"({"afx_main":{"name":"shield.ogg","loop":true}})")}});
        buffs.row({{"id", S("stun")}, {"hidden_in_grass", false}, {"sfx_type", S("type_three_stages")},
                   {"sfx_params", S(R"({"sfx_begin":"b","sfx_begin_time":0.5})")}});
        buff_states::Reset(buffs.bytes());
        auto avatars = W::fromSchema("avatar");
        avatars.row({{"id", S("pilot")}, {"prefab", S(R"({"standing":"s","in_battle":"pilot_battle"})")}});
        avatars.row({{"id", S("faceless")}, {"prefab", S("")}});
        avatar::Reset(avatars.bytes());
    }

    // Ids 1 to 3 are camp 1 and the rest camp 2, each with camp index (id - 1) % 3, so id 5 has
    // index 1. Skills are numbered from id * 100 + 1: the third skill of tank 4 is 403.
    static BattlePlayerData Player(std::int32_t id, std::vector<std::string> skills = {}) {
        BattlePlayerData p;
        p.actorId = id;
        p.carId = "tank_a";
        p.camp = id <= 3 ? 1 : 2;
        p.campIndex = (id - 1) % 3;
        p.maxHp = 100;
        p.spawnPostion = {4, 7, 1};
        p.spawnForward = {1, 0, 0}; // engine (1, 0, 0): yaw 90
        std::int32_t n = 1;
        for (auto& s : skills) p.skills.push_back(SkillData{id * 100 + n++, s, 1});
        return p;
    }

    // Plain pointers into an actor owned by `actors`, or by the scene once a test moves it there.
    // They stay good across that move but not past the actor's removal.
    struct Tank {
        orn::Actor* actor = nullptr;
        PlayerComp* comp = nullptr;
        eng::SceneObject* go = nullptr;
    };
    // A factory tank in the scene with the kit car delivered; `avatar` places a driver figure.
    Tank Make(BattlePlayerData data, bool avatar = true, eng::Vector3 at = TileCentre(4)) {
        const bool local = data.actorId == model->LocalPlayerId;
        auto a = local ? ActorFactory::CreateLocalPlayer(data) : ActorFactory::CreatePlayerComp(data);
        EXPECT_NE(a, nullptr);
        Tank t;
        t.actor = a.get();
        actors.push_back(std::move(a));
        t.comp = t.actor->CompMgr().GetComp<PlayerComp>();
        t.go = eng::SceneObject::Create("car");
        t.go->transform()->SetPosition(at);
        kit.Build(*t.go);
        // After this call the hanging points and the barrel control can be used, but without a
        // driver the tank is not ready. The second argument is 0 for a load that worked.
        t.actor->OnResLoaded(t.go, 0);
        // The entity places the model from its body: the body goes there too (physics: y and z swapped).
        t.actor->CompMgr().GetComp<EntityComp>()->Body()->SetPosition(phxVect3(at.x, at.z, at.y));
        t.go->transform()->SetPosition(at);
        if (avatar) Seat(t);
        colliders.Update();
        return t;
    }
    void Seat(Tank& t) {
        auto* tpl = eng::SceneObject::Create("pilot_tpl");
        test::BuildDriver(*tpl);
        auto* skin = eng::SceneObject::Create("skin", tpl->transform());
        skin->AddComponent<eng::SkinnedMeshRenderer>()->SetSharedMaterial(std::make_shared<eng::Material>(kit.shader));
        // One handle serves the whole fixture: seating a second tank changes its template and adds
        // to the same count, so refs is read while a single driver is seated.
        handle.tpl = tpl;
        handle.name = "pilot_battle";
        t.comp->OnLoadAvatarFinish("pilot_battle", &handle, 0);
    }
    // n frames of host time with every tank's update.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            th().Step();
            // The match clock moves at the same 1/60 s a step as the host, before the updates that
            // read it. Tanks moved into the scene are no longer in `actors` and get no update from
            // this loop.
            clock->CurrentTime += 1.0f / 60.0f;
            for (auto& a : actors) a->Update();
        }
    }
    // One stay contact with a grass box around the tank (or beside it).
    static void InGrass(const Tank& t, eng::Vector3 offset = {}) {
        // The box is 2 wide, so it reaches 1 from its centre: an offset of 1.8 still reports a
        // contact but leaves the tank's own centre outside.
        ClientAABBPhxCollider grass("grass");
        grass.SetMask(16);
        grass.SetBounds(eng::Bounds(t.go->transform()->position() + offset, {2, 2, 2}));
        t.comp->OnCollideStay(grass);
    }

    std::shared_ptr<phxWorld> world;
    std::unique_ptr<MatchClock> clock;
    ClientPhxColliderWorld colliders;
    test::CarKit kit;
    FakeHandle handle;
    std::vector<std::unique_ptr<orn::Actor>> actors;
};

// Compares the exact dynamic type. A dynamic_cast would also accept derived records, and then the
// plain base record expected for an unknown type could not be told from a specific one.
template <typename T, typename P> bool Is(const std::shared_ptr<P>& p) { return p && typeid(*p) == typeid(T); }

// Tank 4 carries one skill of each family, in the order that gives ids 401 to 413, and the three
// record maps are checked row by row. 413 has a type no family claims, and must come back as the
// plain base records rather than be left out.
TEST_F(TankModelTest, EachFamilyGetsItsRecordClasses) {
    Tank t = Make(Player(4, {"mg", "flame", "sniper", "bounce", "sling", "missile", "air", "mine", "nova", "trap",
                             "tele", "summon", "odd"}),
                  false);
    const PlayerComp& p = *t.comp;
    struct Row {
        std::int32_t id;
        bool effect, sfx, afx;
    };
    const auto& e = p.SkillEffectParams();
    const auto& s = p.SkillSFXParams();
    const auto& a = p.SkillAFXParams();
    const std::vector<Row> rows = {
        {401, Is<machine_gun_dual>(e.at(401)), Is<MachineGunBulletSFX>(s.at(401)), Is<MachineGunBulletAFX>(a.at(401))},
        {402, Is<flame_thrower>(e.at(402)), Is<FlameThrowerSFX>(s.at(402)), Is<FlameThrowerAFX>(a.at(402))},
        {403, Is<sniper_charge>(e.at(403)), Is<SniperBulletSFX>(s.at(403)), Is<SniperBulletAFX>(a.at(403))},
        {404, Is<sniper_bounce>(e.at(404)), Is<SniperBounceBulletSFX>(s.at(404)), Is<SniperBounceBulletAFX>(a.at(404))},
        {405, Is<throw_ball>(e.at(405)), Is<SlingBombSFX>(s.at(405)), Is<SlingBombAFX>(a.at(405))},
        {406, Is<flag_missile>(e.at(406)), Is<FlagMissileSFX>(s.at(406)), Is<FlagMissileAFX>(a.at(406))},
        {407, Is<air_strike>(e.at(407)), Is<AirStrikeSFX>(s.at(407)), Is<AirStrikeAFX>(a.at(407))},
        {408, Is<trace_mine>(e.at(408)), Is<TraceMineSFX>(s.at(408)), Is<TraceMineAFX>(a.at(408))},
        {409, Is<nova>(e.at(409)), Is<NovaSFX>(s.at(409)), Is<NovaAFX>(a.at(409))},
        {410, Is<explode_trap>(e.at(410)), Is<ExplodeTrapSFX>(s.at(410)), Is<ExplodeTrapAFX>(a.at(410))},
        {411, Is<teleport>(e.at(411)), Is<TeleportSFX>(s.at(411)), Is<TeleportAFX>(a.at(411))},
        {412, Is<machine_gun_summon>(e.at(412)), Is<MachineGunSummonSFX>(s.at(412)),
         Is<MachineGunSummonAFX>(a.at(412))},
        {413, Is<EffectParam>(e.at(413)), Is<SFXParam>(s.at(413)), Is<AFXParam>(a.at(413))},
    };
    for (const Row& r : rows) {
        EXPECT_TRUE(r.effect) << r.id;
        EXPECT_TRUE(r.sfx) << r.id;
        EXPECT_TRUE(r.afx) << r.id;
    }
    // Values come through by exact member name.
    EXPECT_TRUE(static_cast<const machine_gun_dual&>(*e.at(401)).fire_by_turn);
    // The helper reads the member spelled cadence, 0.25; flame_thrower has the other spelling and
    // gets 0.5.
    EXPECT_FLOAT_EQ(EffectParamHelper::GetCadence(e.at(401).get()), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<const flame_thrower&>(*e.at(402)).candence, 0.5f);
    EXPECT_EQ(static_cast<const MachineGunBulletSFX&>(*s.at(401)).sfx_dimiss, "gone_{0}");
    EXPECT_EQ(SFXParamHelper::GetSFXHit(s.at(404).get()), "c");
    EXPECT_EQ(AFXParamHelper::GetAFXExplode(a.at(403).get()).name, "x.ogg");
    // The same JSON names an explode sound for this skill too, yet for a machine gun the helper
    // returns an empty entry.
    EXPECT_TRUE(AFXParamHelper::GetAFXExplode(a.at(401).get()).name.empty());
    EXPECT_TRUE(Is<EffectHoldTriggerParam>(p.EffectTriggerParams().at(402)));
    EXPECT_TRUE(Is<EffectOnceTriggerParam>(p.EffectTriggerParams().at(413)));
    EXPECT_FLOAT_EQ(p.AimParams().at(401).camera_lift, 1.5f);
    ASSERT_NE(p.SkillCamSkaleParams().at(401), nullptr);
    // A shake the JSON does not name stays null, so callers have to test the pointer before using
    // it.
    EXPECT_EQ(p.SkillCamSkaleParams().at(401)->cs_muzzle, nullptr);
    EXPECT_EQ(p.SkillCamSkaleParams().at(401)->cs_explode->name, "boom");
    EXPECT_EQ(p.TankAfx().afx_driving.name, "drive.ogg");
    EXPECT_FLOAT_EQ(p.TankAfx().afx_driving.volume, 0.4f);

    // The shared states are read once, the empty id skipped, in first-seen order.
    std::vector<std::string> states;
    for (const auto& [id, rec] : p.BuffSFXParams()) states.push_back(id);
    EXPECT_EQ(states, (Strs{"shield", "stun"}));
    // The cast rests on sfx_type: type_simple_loop makes the simple record and type_three_stages
    // the three-stage one.
    EXPECT_EQ(static_cast<const BuffSimpleSFX&>(*p.BuffSFXParams().at("shield")).sfx_main, "fx_shield");
    EXPECT_FLOAT_EQ(static_cast<const BuffThreeStageSFX&>(*p.BuffSFXParams().at("stun")).sfx_begin_time, 0.5f);
    EXPECT_TRUE(static_cast<const BuffAFX&>(*p.BuffAFXParams().at("shield")).afx_main.loop);
    EXPECT_EQ(p.Hp(), 100);
}

TEST_F(TankModelTest, ModelAndDriverSetUp) {
    BattlePlayerData data = Player(4);
    data.paint.Paint = "paint_red";
    Tank t = Make(data, false);
    PlayerComp& p = *t.comp;
    EXPECT_EQ(t.actor->CompMgr().GetComp<EntityComp>()->ControlRotationTrans.Get(), p.HangingPoint()->MoveDown.Get());
    auto* painted = p.HangingPoint()->TankBody->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>();
    const eng::Color red = BattleHelper::ConvertColorString("0xFF0000FF");
    // Paint goes to this renderer's material and not to the template's, which other tanks may
    // share.
    EXPECT_EQ(painted->sharedMaterial()->GetColor("_color01"), red); // the body copy
    EXPECT_NE(kit.body->GetColor("_color01"), red);                  // the template's material untouched
    ASSERT_NE(p.BarrelControl(), nullptr);
    // From spawnForward (1, 0, 0), which is yaw 90.
    EXPECT_NEAR(p.BarrelControl()->CurrentBarrelDegY(), 90.0f, 1e-3);
    EXPECT_FALSE(p.BarrelControl()->Config().Check); // not the local tank
    // A loaded car is not enough: readiness waits until the driver has been seated or given up,
    // and the transparency control waits for a figure.
    EXPECT_FALSE(p.IsReady());
    EXPECT_EQ(p.TransparentControl(), nullptr);

    Seat(t);
    EXPECT_TRUE(p.IsReady());
    EXPECT_EQ(handle.refs, 1);
    eng::Transform* seat = p.HangingPoint()->CharacterParent.Get();
    ASSERT_GE(seat->childCount(), 1);
    eng::SceneObject* driver = seat->GetChild(0)->sceneObject();
    EXPECT_NE(driver->GetComponent<AvatarLogicHangingPoint>(), nullptr);
    auto* skin = driver->transform()->Find("skin")->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>();
    EXPECT_FALSE(skin->receiveShadows);
    EXPECT_EQ(skin->shadowCastingMode, eng::ShadowCastingMode::On);

    ASSERT_NE(p.TransparentControl(), nullptr);
    const auto& tc = p.TransparentControl()->Config();
    EXPECT_EQ(tc.gradientLevels, 3); // floor(0.1 / 0.033)
    EXPECT_EQ(tc.transparentField, "_alpha");
    EXPECT_EQ(tc.transparentQueueOffset, -2);
    EXPECT_FLOAT_EQ(tc.semiTransparentValue, 0.5f);
    EXPECT_TRUE(tc.setShadow);
    EXPECT_EQ(tc.target.Get(), t.go);
    auto* bodyR = p.HangingPoint()->TankBody->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>();
    auto* trackR = p.HangingPoint()->Track->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>();
    // Body, track, then the driver's skin: the list cannot be complete before the driver is
    // seated, and all three must fade together.
    ASSERT_EQ(tc.renderers.size(), 3u);
    EXPECT_EQ(tc.renderers[0].Get(), bodyR);
    EXPECT_EQ(tc.renderers[1].Get(), trackR);
    EXPECT_EQ(tc.renderers[2].Get(), skin);
    const auto& fc = p.FresnelControl()->Config();
    EXPECT_EQ(fc.fresnelColorField, "_fresnelColor");
    EXPECT_EQ(fc.fresnelValueField, "_fre");
    // The driver is left out of the blink. These are the renderers' own materials, so a blink on
    // this tank does not colour another.
    ASSERT_EQ(fc.mats.size(), 2u);
    EXPECT_EQ(fc.mats[0], bodyR->material());
    EXPECT_EQ(fc.mats[1], trackR->material());
    EXPECT_EQ(fc.blinkColor, eng::Color(1, 0, 0, 1));
    EXPECT_EQ(fc.normalColor, eng::Color(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(p.Transparent(), 1.0f);

    // The local tank's barrel reports changes.
    Tank local = Make(Player(1));
    EXPECT_TRUE(local.comp->BarrelControl()->Config().Check);
    // Asking for the yaw it already has is no change; the unchecked barrel of another tank would
    // answer true.
    EXPECT_FALSE(local.comp->BarrelControl()->ChangeBarrel(local.comp->BarrelControl()->CurrentBarrelDegY()));
    EXPECT_TRUE(local.comp->BarrelControl()->ChangeBarrel(10.0f));
}

// There are three ways for the lookup to find no figure: no user card, a card naming an avatar
// without a row, and a row with an empty prefab. Each must end in one log line and a tank that is
// ready but has no transparency control.
TEST_F(TankModelTest, DriverLookUpAtTheEndOfTheFrame) {
    struct Case {
        const char* what;
        const char* avatar; // null: no user card
        const char* log;
    };
    const std::vector<Case> cases = {{"no card", nullptr, "no avatar for tank:5"},
                                     {"no row", "nobody", "no avatar for tank:5"},
                                     {"empty prefab", "faceless", "no avatar for tank:5"}};
    for (const auto& c : cases) {
        model->EnemyQuickMatchUsers.clear();
        if (c.avatar != nullptr) {
            BattleModel::MatchUserInfo card;
            // Index 1 in the enemy camp is where Player(5) sits: (5 - 1) % 3 = 1.
            card.CampIndex = 1;
            card.Avatar = c.avatar;
            model->AddQuickMatchEnemy(card);
        }
        th().ClearLines();
        Tank t = Make(Player(5), false);
        // Make() has returned, yet the lookup has not run: it waits for the end of the frame,
        // which the Step() below brings.
        EXPECT_EQ(Errors(c.log), 0) << c.what; // not before the frame ends
        EXPECT_FALSE(t.comp->IsReady()) << c.what;
        th().Step();
        EXPECT_EQ(Errors(c.log), 1) << c.what;
        // Settled without a figure: ready, never hidden.
        EXPECT_TRUE(t.comp->IsReady()) << c.what;
        EXPECT_EQ(t.comp->TransparentControl(), nullptr) << c.what;
        // The actor stays in `actors`, so the fixture's destructor calls OnDestroy() on it again;
        // the call has to bear repeating.
        t.actor->OnDestroy();
    }
}

TEST_F(TankModelTest, FailedDriverLoadIsLoggedOnceAndSettles) {
    Tank t = Make(Player(4), false);
    t.comp->OnLoadAvatarFinish("pilot_battle", nullptr, 3);
    t.comp->OnLoadAvatarFinish("pilot_battle", nullptr, 3);
    EXPECT_EQ(Errors("load avatar:pilot_battle failed."), 1);
    EXPECT_TRUE(t.comp->IsReady());
    EXPECT_FALSE(t.comp->AvatarLoaded());
    InGrass(t);
    Frames(20); // no figure: the update stops early, nothing fades
    EXPECT_TRUE(t.go->activeSelf());
    EXPECT_FLOAT_EQ(t.comp->Transparent(), 1.0f);
}

// A second answer for the driver (a late or repeated load) is refused: one figure, one reference.
TEST_F(TankModelTest, ASecondDriverLoadIsRefused) {
    Tank t = Make(Player(4));
    eng::Transform* seat = t.comp->HangingPoint()->CharacterParent.Get();
    const int figures = seat->childCount();
    const auto* control = t.comp->TransparentControl();
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(handle.refs, 1);
    th().ClearLines();
    t.comp->OnLoadAvatarFinish("pilot_battle", &handle, 0);
    EXPECT_EQ(handle.refs, 1);
    EXPECT_EQ(seat->childCount(), figures);
    EXPECT_EQ(t.comp->TransparentControl(), control);
    EXPECT_EQ(Errors("load avatar:pilot_battle failed."), 0);
    t.actor->OnDestroy();
    EXPECT_EQ(handle.refs, 0);
}

// A size change shows in Size() at once, while a PlayerResizeEffect animates the model for a
// second. There is at most one effect: a change that arrives while it runs gives it a new target.
TEST_F(TankModelTest, SizeUpdatesStartOneResizeEffect) {
    Tank t = Make(Player(4));
    PlayerComp& p = *t.comp;
    EXPECT_FLOAT_EQ(p.Size(), 1.5f);
    p.OnActorPropertyUpdate(CarPropertyDef::SIZE, 3.0f);
    EXPECT_FLOAT_EQ(p.Size(), 3.0f);
    // 3.0 / 1.5 = 2, already set before the effect has had an update.
    EXPECT_EQ(t.go->transform()->localScale(), eng::Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(p.tankRoot()->localScale().x, 0.72f);
    auto effects = t.actor->CompMgr().GetComps<PlayerResizeEffect>();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_FLOAT_EQ(effects[0]->SrcRadius(), 1.5f);
    EXPECT_FLOAT_EQ(effects[0]->DstRadius(), 3.0f);
    EXPECT_FLOAT_EQ(effects[0]->Duration(), 1.0f);
    p.OnActorPropertyUpdate(CarPropertyDef::SIZE, 4.5f); // the effect still runs: it takes the new size
    EXPECT_FLOAT_EQ(p.Size(), 4.5f);
    EXPECT_EQ(t.actor->CompMgr().GetComps<PlayerResizeEffect>().size(), 1u);
    // The same object is read again: it was retargeted, not replaced, so the pointer from the
    // first change is still good.
    EXPECT_FLOAT_EQ(effects[0]->DstRadius(), 4.5f);
    EXPECT_EQ(Warnings("add duplicate actor comp: PlayerResizeEffect"), 0);
    p.OnActorPropertyUpdate(CarPropertyDef::FRICTION_MU, 9.0f);
    // RADIUS sounds like the size, yet it leaves the 4.5 set through SIZE as it was.
    p.OnActorPropertyUpdate(CarPropertyDef::RADIUS, 9.0f);
    EXPECT_FLOAT_EQ(p.Size(), 4.5f);
    p.OnActorPropertyUpdate(CarPropertyDef::MASS, 7.0f);
    EXPECT_FLOAT_EQ(p.Mass, 7.0f);
    // 70 frames are longer than the effect's 1.0 s, or 60 frames; effects[0] must not be read
    // after this.
    Frames(70); // the effect ends and removes itself
    EXPECT_TRUE(t.actor->CompMgr().GetComps<PlayerResizeEffect>().empty());
}

// Changes that come while a resize runs: the model always ends at the size the tank has last.
TEST_F(TankModelTest, AResizeDuringAResizeEndsAtTheLatestSize) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> changes; // frames before the change, the new size
    };
    // Sizes start from 1.5. Waits of 18 and 50 frames fall inside the one-second effect and 80
    // falls after it, so the list covers turning back, several changes with no frame between, a
    // late change and a fresh start.
    const Case cases[] = {
        {"back within 0.3 s", {{0, 2.25f}, {18, 1.5f}}},
        {"three in one frame", {{0, 3.0f}, {0, 0.75f}, {0, 2.25f}}},
        {"shrink then grow late", {{0, 0.75f}, {50, 3.0f}}},
        {"after the first ended", {{0, 3.0f}, {80, 1.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tank t = Make(Player(4));
        PlayerComp& p = *t.comp;
        for (const auto& [wait, size] : c.changes) {
            // Frames(0) does nothing, so changes with a wait of 0 land in the same frame. Tanks
            // from earlier cases are still in `actors` and are updated as well.
            Frames(wait);
            p.OnActorPropertyUpdate(CarPropertyDef::SIZE, size);
        }
        const float last = c.changes.back().second;
        Frames(1);
        EXPECT_NE(t.actor->CompMgr().GetComp<PlayerResizeEffect>(), nullptr) << "the last change animates";
        Frames(70);
        EXPECT_TRUE(t.actor->CompMgr().GetComps<PlayerResizeEffect>().empty());
        EXPECT_FLOAT_EQ(p.Size(), last);
        EXPECT_NEAR(t.go->transform()->localScale().x, last / 1.5f, 1e-5f);
        EXPECT_NEAR(t.go->transform()->localScale().z, last / 1.5f, 1e-5f);
    }
}

// Handler and listener counts are read with the tank in place and again after its component is
// destroyed, so a leftover registration shows as a count that does not go back down.
TEST_F(TankModelTest, StartHooksUpAndDestroyLeavesNothing) {
    auto& bus = orn::App::GameMgr().EventMgr();
    const std::vector<std::string> named = {std::string(ChoosingSkillDirEvent::NAME),
                                            std::string(GGE::ACTIVE_TANK_SMOKE), std::string(BaseDestroyEvent::NAME)};
    std::vector<std::size_t> before;
    // Other handlers may already be registered, so the checks are relative to these counts. The
    // dispatcher's counts can be absolute because the constructor cleared it.
    for (const auto& n : named) before.push_back(bus.HandlerCount(n));
    Tank t = Make(Player(1));
    // The local tank's aiming guide hears the directions too; it stays when the player component goes.
    if (t.actor->CompMgr().GetComp<HeroSkillInstructorComp>() != nullptr) ++before[0];
    for (std::size_t i = 0; i < named.size(); ++i) EXPECT_EQ(bus.HandlerCount(named[i]), before[i] + 1) << named[i];
    auto& d = orn::AnimationEventDispatcher::Instance();
    for (auto e : {orn::AnimationEvents::TANK_DEAD_TRIGGER_GFX, orn::AnimationEvents::TANK_DEAD_END,
                   orn::AnimationEvents::TANK_BIRTH_LAND}) {
        EXPECT_EQ(d.ListenerCount(e), 1u) << e;
    }
    bool hasCollider = false;
    for (const auto& [id, c] : colliders.DynamicColliders()) hasCollider |= id == "1";
    EXPECT_TRUE(hasCollider);

    // Set so that the destroy event sent below has something to change if a handler were still
    // listening.
    t.comp->respawnTxtBlink = true;
    // The component alone is destroyed, not the actor, which is why the aiming guide's handler
    // still counts in before[0].
    t.comp->OnDestroy();
    colliders.Update();
    for (std::size_t i = 0; i < named.size(); ++i) EXPECT_EQ(bus.HandlerCount(named[i]), before[i]) << named[i];
    for (auto e : {orn::AnimationEvents::TANK_DEAD_TRIGGER_GFX, orn::AnimationEvents::TANK_DEAD_END,
                   orn::AnimationEvents::TANK_BIRTH_LAND}) {
        EXPECT_EQ(d.ListenerCount(e), 0u) << e;
    }
    bus.EmitEvent(BaseDestroyEvent(1, "9"));
    EXPECT_TRUE(t.comp->respawnTxtBlink); // reached nothing
    for (const auto& [id, c] : colliders.DynamicColliders()) EXPECT_NE(id, "1");
    EXPECT_EQ(handle.refs, 0);
    EXPECT_EQ(t.comp->TransparentControl(), nullptr);
    EXPECT_TRUE(t.comp->SkillEffectParams().empty());
}

// The track offset follows the model's own movement along its facing: no change while it stands,
// and down when it goes backwards.
TEST_F(TankModelTest, TrackStandsStillAndRunsBackWhenReversing) {
    Tank t = Make(Player(4));
    auto* trackR = t.comp->HangingPoint()->Track->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>();
    Frames(1); // the model was placed after it loaded
    // Compared with this value rather than 0, as the placement jump may already have moved the
    // offset.
    const float standing = t.comp->uvAnimOffset;
    Frames(3);
    EXPECT_FLOAT_EQ(t.comp->uvAnimOffset, standing);
    // The body faces physics +x; moving the model along -x is reversing.
    phxBody* body = t.actor->CompMgr().GetComp<EntityComp>()->Body();
    for (int i = 0; i < 3; ++i) {
        const phxVect3 at = body->Position();
        // Half a unit against the spawn facing in each frame. The body is moved and not the model,
        // because the entity sets the model's place from it.
        body->SetPosition(phxVect3(at.x - 0.5f, at.y, at.z));
        Frames(1);
    }
    EXPECT_LT(t.comp->uvAnimOffset, standing);
    EXPECT_FLOAT_EQ(trackR->material()->GetTextureOffset("_diff").y, t.comp->uvAnimOffset);
    EXPECT_FLOAT_EQ(trackR->material()->GetTextureOffset("_normal").y, t.comp->uvAnimOffset);
}

// ---- visibility ----

// What one frame's decision asked of the transparency control; delays start at 0.7 so the ones set show.
struct Decision {
    const char* what;
    bool grass;
    std::int32_t actor; // 2 ally of the local tank, 4 enemy
    // damaging, atking and dieing are put on the tank before the update; allyNear places the local
    // tank one tile away instead of eight.
    bool damaging, atking, dieing, allyNear;
    TState state;
    float hideDelay, semiDelay;
};

TEST_F(TankModelTest, DecisionTable) {
    // No decision writes 0.7, so a delay that still reads 0.7 was left alone.
    const float k = 0.7f;
    // Grass comes first: outside it both delays go to 0, even while firing. Inside, an enemy's
    // rows touch at most the hide delay and an ally's at most the half-show delay. A hit or an
    // attack gives 0.5, the configured wait. Being hit outranks dying, as "own hit" is also dying
    // and still gets 0.5, and it outranks being seen, as "enemy hit" has an ally near.
    const std::vector<Decision> cases = {
        {"no grass, enemy", false, 4, false, false, false, false, TState::Show, 0, 0},
        {"no grass, own", false, 2, false, true, false, false, TState::Show, 0, 0},
        {"enemy hit", true, 4, true, false, false, true, TState::Show, 0.5f, k},
        {"enemy firing", true, 4, false, true, false, false, TState::Show, 0.5f, k},
        {"enemy dying", true, 4, false, false, true, false, TState::Show, 0, k},
        {"enemy seen", true, 4, false, false, false, true, TState::Show, 0, k},
        {"enemy alone", true, 4, false, false, false, false, TState::Hide, k, k},
        {"own hit", true, 2, true, false, true, false, TState::Show, k, 0.5f},
        {"own firing", true, 2, false, true, false, false, TState::Show, k, 0.5f},
        {"own dying", true, 2, false, false, true, false, TState::Show, k, 0},
        {"own alone", true, 2, false, false, false, false, TState::SemiShow, k, k},
    };
    auto& scene = orn::App::GameMgr().SceneMgr();
    for (const auto& c : cases) {
        Tank t = Make(Player(c.actor), true, TileCentre(4));
        // Tile 5 is one tile from the tank and tile 12 is eight; just the first is near enough for
        // the local side to see an enemy in the grass.
        Make(Player(1), true, TileCentre(c.allyNear ? 5 : 12)); // the local tank
        // Sight looks for allies among the scene's actors, so the tanks have to be there. The
        // pointers in t stay valid because only ownership moves.
        for (auto& a : actors) scene.AddActor(std::move(a));
        actors.clear();
        if (c.damaging) t.comp->SetDamaging(true);
        if (c.atking) t.actor->CompMgr().GetComp<TankAnimatorComp>()->StartLoopAtk();
        if (c.dieing) t.comp->SetDieing(true);
        auto& cfg = t.comp->TransparentControl()->Config();
        cfg.delayHideDuration = k;
        cfg.delaySemishowDuration = k;
        if (c.grass) InGrass(t);
        EXPECT_EQ(t.comp->stayingGrass, c.grass) << c.what;
        EXPECT_EQ(t.comp->VisibleToLocalPlayerAlliances(), c.allyNear || c.actor < 4) << c.what;
        // Called directly and once, without a host step, so LastRequest() and the delays belong to
        // a single decision.
        t.comp->Update();
        EXPECT_EQ(t.comp->TransparentControl()->LastRequest(), c.state) << c.what;
        EXPECT_FLOAT_EQ(cfg.delayHideDuration, c.hideDelay) << c.what;
        EXPECT_FLOAT_EQ(cfg.delaySemishowDuration, c.semiDelay) << c.what;
        EXPECT_FALSE(t.comp->stayingGrass) << c.what; // cleared by the frame
        // The next case uses the same ids, so these must go. Each case has either 4 or 2, so one
        // of these calls names an actor that is not there.
        scene.RemoveActor(std::string_view("4"));
        scene.RemoveActor(std::string_view("2"));
        scene.RemoveActor(std::string_view("1"));
        th().Step();
    }
}

TEST_F(TankModelTest, EnemyAloneFadesOutAndShowsWhileFiring) {
    Tank t = Make(Player(4));
    std::vector<float> fade;
    for (int i = 0; i < 8 && t.go->activeSelf(); ++i) {
        // Repeated before each frame, since the update clears the contact; a missed one would
        // count as leaving the grass and show the tank.
        InGrass(t);
        Frames(1);
        fade.push_back(t.comp->Transparent());
    }
    // The check a frame after the request, three levels down, the last level again, then the finish.
    const std::vector<float> want = {1.0f, 2.0f / 3, 1.0f / 3, 0.0f, 0.0f, 0.0f};
    ASSERT_EQ(fade.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(fade[i], want[i], 1e-5) << i;
    EXPECT_FALSE(t.go->activeSelf());

    // Firing shows it at once; it hides again grass_hidden_start_time after the last shot.
    auto* anim = t.actor->CompMgr().GetComp<TankAnimatorComp>();
    anim->SniperAtk(0.0f);
    EXPECT_TRUE(t.go->activeSelf());
    for (int i = 0; i < 5; ++i) {
        InGrass(t);
        Frames(1);
    }
    EXPECT_FLOAT_EQ(t.comp->Transparent(), 1.0f);
    anim->StopLoopAtk(); // the attack ends
    int frames = 0;
    // The limit of 120 frames ends the loop if the tank stays visible, and the range check below
    // then fails.
    while (t.go->activeSelf() && frames < 120) {
        InGrass(t);
        Frames(1);
        ++frames;
    }
    // 0.5 s of waiting (30 frames) plus the check and the three fade levels.
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 36);
}

TEST_F(TankModelTest, EnemyStaysShownForAlliesBallAndBuffs) {
    struct Case {
        const char* what;
        std::function<void(Tank&)> setUp;
        bool shown;
    };
    // For hiding, the two buffs differ by hidden_in_grass: stun keeps the tank shown, shield does
    // not. The ally stands two tiles away, which the sight still covers.
    const std::vector<Case> cases = {
        {"alone", [](Tank&) {}, false},
        {"ally within sight",
         [this](Tank&) { Make(Player(2), true, TileCentre(6)); }, true},
        {"with the ball",
         [this](Tank&) {
             model->MapData->ballData = BattleBallData{};
             model->MapData->ballData->CatcherId = 4;
         },
         true},
        {"non-hiding buff",
         [](Tank& t) { t.actor->CompMgr().GetComp<BuffComp>()->AddBuff(1, "stun", 4, 1, 3); }, true},
        {"hiding buff", [](Tank& t) { t.actor->CompMgr().GetComp<BuffComp>()->AddBuff(2, "shield", 4, 1, 3); }, false},
        {"centre outside the box", [](Tank&) {}, true},
    };
    auto& scene = orn::App::GameMgr().SceneMgr();
    for (const auto& c : cases) {
        // The ball case writes into the shared map data; left there, it would keep tank 4 shown in
        // the cases after it.
        model->MapData->ballData.reset();
        Tank t = Make(Player(4), true, TileCentre(4));
        c.setUp(t);
        // The scene knows the tanks, so the alliance sight finds them.
        for (auto& a : actors) scene.AddActor(std::move(a));
        actors.clear();
        const bool outside = std::string(c.what) == "centre outside the box";
        // Ten frames are enough for an undelayed hide, which takes about six.
        for (int i = 0; i < 10; ++i) {
            InGrass(t, outside ? eng::Vector3(1.8f, 0, 0) : eng::Vector3());
            Frames(1);
            // `actors` is empty here, so Frames() moves host and clock alone and the tank has to
            // be updated by hand.
            t.comp->Update();
        }
        EXPECT_EQ(t.go->activeSelf(), c.shown) << c.what;
        EXPECT_FLOAT_EQ(t.comp->Transparent(), c.shown ? 1.0f : 0.0f) << c.what;
        for (const char* id : {"4", "2"}) scene.RemoveActor(std::string_view(id));
        th().Step();
    }
}

// The local tank is only half hidden from its own player: it stops at 0.5, stays active and loses
// its shadow. An attack makes it opaque, and it dims again after the configured half second.
TEST_F(TankModelTest, OwnTankTurnsHalfTransparentAndOpaqueAfterFiring) {
    Tank t = Make(Player(1));
    for (int i = 0; i < 6; ++i) {
        InGrass(t);
        Frames(1);
    }
    EXPECT_FLOAT_EQ(t.comp->Transparent(), 0.5f);
    EXPECT_TRUE(t.go->activeSelf());
    auto* bodyR = t.comp->HangingPoint()->TankBody->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>();
    EXPECT_EQ(bodyR->shadowCastingMode, eng::ShadowCastingMode::Off);
    EXPECT_FLOAT_EQ(bodyR->material()->GetFloat("_alpha"), 0.5f);

    auto* anim = t.actor->CompMgr().GetComp<TankAnimatorComp>();
    anim->FlagMissileAtk();
    for (int i = 0; i < 5; ++i) {
        InGrass(t);
        Frames(1);
    }
    EXPECT_FLOAT_EQ(t.comp->Transparent(), 1.0f);
    // This attack ends through the clip's end callback, not StopLoopAtk(); the wait is counted
    // from here.
    anim->OnTankAtkEnd(t.comp->tankRoot()->sceneObject()); // the clip ends
    EXPECT_FALSE(anim->Atking());
    int opaque = 0;
    for (int i = 0; i < 60; ++i) {
        InGrass(t);
        Frames(1);
        // An exact compare is enough, since the first level down is already 5/6.
        if (t.comp->Transparent() == 1.0f) ++opaque;
    }
    // Opaque for the half second after the attack, then down again.
    EXPECT_GE(opaque, 29);
    EXPECT_LE(opaque, 32);
    EXPECT_FLOAT_EQ(t.comp->Transparent(), 0.5f);
}

// UPDATE_TANK_INSTRUCTOR_ACTIVE is expected once for the hide and once for the show, so eight
// frames in grass add one entry and not eight.
TEST_F(TankModelTest, DyingTankShowsAtOnceAndFadesAreAnnounced) {
    std::vector<std::string> seen;
    struct Ctx {
        std::vector<std::string>* seen;
    } ctx{&seen};
    orn::App::GameMgr().EventMgr().RegisterHandler(
        std::string(GGE::UPDATE_TANK_INSTRUCTOR_ACTIVE),
        orn::EventMgr::EventHandler(&ctx, [](void* c, const orn::Event& e) {
            static_cast<Ctx*>(c)->seen->push_back(e.Name());
        }));
    Tank t = Make(Player(4));
    for (int i = 0; i < 8; ++i) {
        InGrass(t);
        Frames(1);
    }
    EXPECT_FALSE(t.go->activeSelf());
    EXPECT_EQ(seen.size(), 1u); // the hide
    // Set away from 0 so that the zeros read below can only come from the death.
    t.comp->TransparentControl()->Config().delayHideDuration = 0.5f;
    t.comp->TransparentControl()->Config().delaySemishowDuration = 0.5f;
    // 0 is the hit points left, so this blow kills.
    t.comp->OnDamage(0, 1);
    EXPECT_TRUE(t.go->activeSelf());
    EXPECT_EQ(t.comp->TransparentControl()->Config().delayHideDuration, 0.0f); // a dying tank fades at once
    EXPECT_EQ(t.comp->TransparentControl()->Config().delaySemishowDuration, 0.0f);
    Frames(4);
    EXPECT_FLOAT_EQ(t.comp->Transparent(), 1.0f);
    EXPECT_EQ(seen.size(), 2u); // the show
    InGrass(t);
    Frames(10); // no hit points: neither hidden nor half-shown
    EXPECT_FLOAT_EQ(t.comp->Transparent(), 1.0f);
}

TEST_F(TankModelTest, NoSkillsRespawnBarrelKillerViewAndActions) {
    Tank t = Make(Player(4));
    PlayerComp& p = *t.comp;
    EXPECT_TRUE(p.SkillEffectParams().empty());
    EXPECT_TRUE(p.EffectTriggerParams().empty());
    EXPECT_TRUE(p.BuffSFXParams().empty());
    EXPECT_EQ(p.Hp(), p.MaxHp());

    // A server respawn turns the barrel to the entity's new forward.
    p.OnDamage(0, 1);
    ActorRespawn back;
    back.HP = 50;
    back.ServerPostion = {2, 3, 0};
    back.ServerForward = {0, 1, 0}; // engine (0, 0, 1): yaw 0
    p.Respawn(back);
    // The barrel stood at 90 from the spawn facing, so 0 shows that the respawn turned it.
    EXPECT_NEAR(p.BarrelControl()->CurrentBarrelDegY(), 0.0f, 1e-3);
    EXPECT_EQ(p.Hp(), 50);

    std::vector<std::string> seen;
    struct Ctx {
        std::vector<std::string>* seen;
    } ctx{&seen};
    auto on = [](void* c, const orn::Event& e) {
        std::string s = e.Name();
        if (auto* q = dynamic_cast<const SquintCamChangeTargetEvent*>(&e)) s += ":" + std::to_string(q->actorId);
        static_cast<Ctx*>(c)->seen->push_back(s);
    };
    auto& bus = orn::App::GameMgr().EventMgr();
    bus.RegisterHandler(std::string(SquintCamChangeTargetEvent::NAME), orn::EventMgr::EventHandler(&ctx, on));
    bus.RegisterHandler(std::string(GGE::BATTLE_KILLER_VIEW), orn::EventMgr::EventHandler(&ctx, on));
    p.killerId = 2;
    p.DoChangeCamFollowingKiller();
    // One frame is 0.017 s, short of the configured 0.05 s; the 0.1 s below goes past it.
    th().Step();
    EXPECT_TRUE(seen.empty()); // after the destroy animation's time
    th().StepFor(0.1);
    EXPECT_EQ(seen, (Strs{std::string(SquintCamChangeTargetEvent::NAME) + ":2", std::string(GGE::BATTLE_KILLER_VIEW)}));

    p.RecordAction({1, 0, 0});
    p.RecordAction({4, 0, 0});
    // 1 and 4 are kept together and read as 5. The 2 that follows replaces both and brings its own
    // arguments.
    EXPECT_EQ(p.LastAction, 5);
    p.RecordAction({2, 0.5f, -1});
    EXPECT_EQ(p.LastAction, 2);
    EXPECT_FLOAT_EQ(p.LastRollerActionParam.arg0, 0.5f);
}

} // namespace
} // namespace skarn
