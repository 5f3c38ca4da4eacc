// The camera shake: the script alone over a camera at the origin looking along +z (its view's ground point
// is the camera itself), then the main camera's manager on the kit's stage with the presets answered by the
// test, and the shipped presets read back from the built package.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "game/battle/cameras/BattleCameraShakeMgr.h"
#include "game/battle/cameras/BattleConstraintedSquintCameraAI.h"
#include "game/battle/cameras/CameraShake.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/skills/params/SFXParams.h"
#include "game/data/Tables.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/assets/bundle/BundleWriter.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/game/battle/flow/CameraKit.h"

namespace skarn::test {
namespace {

// Moves the camera by strength × the curve's value 1 from the first step on.
CameraShakeData Flat(float duration = 0.5f, float startTime = 0) {
    CameraShakeData d;
    d.Key = "flat";
    d.StartTime = startTime;
    // Strength 1 on x alone, with a curve that stays at 1, makes the camera's x offset equal to
    // weight times magnitude whenever it is read, so a test can take the weight straight off the
    // position.
    d.DirectionStrength = {1, 0, 0};
    d.Curve = std::make_shared<const eng::AnimationCurve>(eng::AnimationCurve::Constant(0, 10, 1));
    d.Duration = duration;
    return d;
}

// A camera and a shake script wired together by hand: a request goes straight in through
// ReceiveShake and the next step moves cam.
class CameraShakeTest : public orn::testing::CoreFixture {
protected:
    CameraShakeTest() {
        cam = eng::SceneObject::Create("cam")->transform();
        shake = eng::SceneObject::Create("shake")->AddComponent<CameraShake>();
        shake->catchedCamTrans = cam;
        th().Step();
    }
    eng::Transform* cam = nullptr;
    CameraShake* shake = nullptr;
};

// The expected weights fit a straight fall from 1 at distance 0 to 0.2 at the range of 10: at 5
// units it is 1 - 0.8 * 5 / 10 = 0.6, and at (6, 0, 8), which is 10 away, 0.2 * 2 = 0.4. Just past
// the range, at 10.01, the request is dropped.
TEST_F(CameraShakeTest, TheWeightFallsToTheRatioAtTheRangeAndNothingBeyond) {
    struct Case {
        eng::Vector3 cause;
        float magnitude;
        bool heard;
        float offset; // of the first step, along x
    };
    const Case cases[] = {
        {{0, 0, 0}, 1, true, 1},
        {{5, 3, 0}, 1, true, 0.6f}, // the height does not count
        {{6, 0, 8}, 2, true, 0.4f}, // exactly at the range: the ratio, times the magnitude
        {{0, 0, 10.01f}, 1, false, 0},
        // A table's magnitude is kept only up to the bound: past it, below 0 or no number shakes nothing.
        {{0, 0, 0}, CameraShake::MAX_MAGNITUDE, true, CameraShake::MAX_MAGNITUDE},
        {{0, 0, 0}, 1e30f, false, 0},
        {{0, 0, 0}, std::numeric_limits<float>::infinity(), false, 0},
        {{0, 0, 0}, std::numeric_limits<float>::quiet_NaN(), false, 0},
        {{0, 0, 0}, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cause.x + c.cause.z << " magnitude " << c.magnitude);
        // Each case must begin from rest: a running shake yields only to a nearer cause, and the
        // camera keeps its last offset until something places it, so both the shake and the
        // position are reset.
        shake->StopShake();
        cam->SetPosition({0, 0, 0});
        shake->ReceiveShake(Flat(), c.cause, c.magnitude);
        EXPECT_EQ(shake->Started(), c.heard);
        th().Step();
        EXPECT_NEAR(cam->position().x, c.offset, 1e-5);
    }
    // One warning for each of the four bad magnitudes: 1e30, infinity, NaN and -1. The case beyond
    // the range logs none.
    EXPECT_EQ(th().CountLines(eng::LogKind::Warning), 4);
}

TEST_F(CameraShakeTest, OnlyANearerCauseReplacesTheRunningShake) {
    shake->ReceiveShake(Flat(), {5, 0, 0}, 1);
    th().Step(3);
    // (0, 0, 5) is as far from the origin as the running cause, (8, 0, 0) farther. Both ask for
    // magnitude 4, so a takeover that kept the cause but changed the strength would show too.
    for (eng::Vector3 farther : {eng::Vector3(0, 0, 5), eng::Vector3(8, 0, 0)}) {
        shake->ReceiveShake(Flat(), farther, 4);
        EXPECT_EQ(shake->catchedEftPos, eng::Vector3(5, 0, 0));
        EXPECT_FLOAT_EQ(shake->magnitude, 1);
    }
    // The timer has to have moved by now, or the check for 0 after the next request would prove
    // nothing.
    EXPECT_GT(shake->timer, 0);
    shake->ReceiveShake(Flat(), {3, 0, 0}, 4);
    EXPECT_EQ(shake->catchedEftPos, eng::Vector3(3, 0, 0));
    EXPECT_FLOAT_EQ(shake->magnitude, 4);
    EXPECT_FLOAT_EQ(shake->timer, 0) << "a new shake from its start";
    EXPECT_TRUE(shake->Started());
}

TEST_F(CameraShakeTest, AStartTimeHoldsTheCameraAndTheShakeEndsAfterDurationPlusStartTime) {
    shake->ReceiveShake(Flat(0.3f, 0.2f), {0, 0, 0}, 1);
    th().StepFor(0.18);
    EXPECT_EQ(cam->position(), eng::Vector3(0, 0, 0)) << "untouched before the start time";
    int frames = 0;
    // The bound of 100 frames turns a shake that does not end into a wrong count instead of a
    // hang.
    while (shake->Started() && frames < 100) {
        th().Step();
        ++frames;
    }
    // 0.5 s of timer at one step a frame, less the 0.18 s stepped above.
    EXPECT_NEAR(frames, 19, 1);
    EXPECT_NE(cam->position(), eng::Vector3(0, 0, 0)) << "the last offset stays until the camera is placed";
    EXPECT_EQ(shake->shakePosition, eng::Vector3(0, 0, 0));
}

TEST_F(CameraShakeTest, TheScriptTakesItsLastOffsetOffAStillCamera) {
    CameraShakeData d = Flat();
    // A rising curve gives each step a different offset: after 10 frames of 1/60 s the last one is
    // at most about 0.17, while offsets added up without taking the previous one off would come to
    // several times that.
    d.Curve = std::make_shared<const eng::AnimationCurve>(eng::AnimationCurve::Linear(0, 0, 1, 1));
    shake->ReceiveShake(d, {0, 0, 0}, 1);
    cam->SetPosition({2, 0, 0});
    th().Step(10);
    // The camera holds only the last step's offset on top of where it was put.
    EXPECT_NEAR(cam->position().x - 2, shake->shakePosition.x, 1e-5);
    EXPECT_GT(shake->shakePosition.x, 0.1f);
}

TEST_F(CameraShakeTest, ATriggerStartsTheFirstShakeOfTheSceneAndNeedsNone) {
    eng::SceneObject* t = eng::SceneObject::Create("trigger");
    // The object is inactive while the component is added, so the shake starts on the activation
    // below and not on AddComponent.
    t->SetActive(false);
    t->AddComponent<CameraShakeTrigger>();
    t->SetActive(true);
    EXPECT_TRUE(shake->Started());
    EXPECT_FALSE(CameraShake::IsVector3Valid(shake->catchedEftPos)) << "no cause: full strength";
    th().Step(5); // the default curve starts at 0 and moves along y
    EXPECT_NE(cam->position(), eng::Vector3(0, 0, 0));

    eng::DestroyImmediate(shake->sceneObject());
    t->SetActive(false);
    t->SetActive(true); // no shake in the scene: nothing
    th().Step();
}

TEST(CameraShakeDataBaseTest, ReadsPresetsAndRefusesBadText) {
    std::string err;
    auto db = CameraShakeDataBase::Parse(
        R"({"List":[{"Key":"a","StartTime":0.1,"DirectionStrength":[1,2,3],"Speed":2,)"
        R"("Curve":[[0,0,0,0],[1,5,0,0]],"Duration":0.4},{"Key":"b"}]})",
        err);
    ASSERT_NE(db, nullptr) << err;
    ASSERT_EQ(db->List.size(), 2u);
    const CameraShakeData& a = db->List[0];
    EXPECT_EQ(a.DirectionStrength, eng::Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(a.Curve->Evaluate(1), 5);
    EXPECT_EQ(a.Clone().Curve, a.Curve) << "a clone shares the curve";
    // An entry needs no more than its Key: the missing curve stays null and the missing duration
    // becomes 1.
    EXPECT_EQ(db->List[1].Curve, nullptr) << "the default curve";
    EXPECT_FLOAT_EQ(db->List[1].Duration, 1);

    // In order: no text, a root that is not an object, a List that is not an array, an entry
    // without a Key, a speed too large for a float, a curve key with two numbers instead of four,
    // and a string inside a vector. One bad entry refuses the whole text.
    for (const char* bad :
         {"", "[]", R"({"List":{}})", R"({"List":[{"StartTime":1}]})",
          R"({"List":[{"Key":"a","Speed":1e40}]})", R"({"List":[{"Key":"a","Curve":[[0,1]]}]})",
          R"({"List":[{"Key":"a","DirectionStrength":[1,"2",3]}]})"}) {
        err.clear();
        EXPECT_EQ(CameraShakeDataBase::Parse(bad, err), nullptr) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
}

// Runs the real camera manager while the kit holds back the asset requests; a test decides through
// Answer when, and with what, the presets arrive. That makes the states before, after and without
// them reachable.
class BattleCameraShakeMgrTest : public CameraKit {
protected:
    void SetUp() override {
        CameraKit::SetUp();
        db.List.push_back(Flat());
        CameraShakeData shipped = Flat();
        shipped.Key = "fx_p_FireballExplosion";
        db.List.push_back(shipped);
    }
    // Fetched anew on each call, as the manager goes when the main camera stops and ShakeMgr is
    // null from then on. Do not keep the pointer across a camera switch.
    BattleCameraShakeMgr* Shakes() { return mgr->MainCamera()->ShakeMgr(); }
    // Answers the pending preset request; false when none is pending.
    bool Answer(orn::IAssetHandle* h, int err = 0) {
        for (auto it = res->asked.begin(); it != res->asked.end(); ++it) {
            if (it->first != CameraShakeDataBase::ASSET_NAME) continue;
            // The listener is moved out and its entry erased before the call, so a listener that
            // asks for another asset cannot disturb the iterator, and a request is answered once.
            auto l = std::move(it->second);
            res->asked.erase(it);
            l(CameraShakeDataBase::ASSET_NAME, h, err);
            return true;
        }
        return false;
    }
    // A cause at this point is at distance 0, so the shake runs at full weight wherever the camera
    // has been placed.
    eng::Vector3 Centre() { return Shakes()->Shake()->GetCatchedCamCenterToGround(); }

    CameraShakeDataBase db;
    KitHandle handle{CameraShakeDataBase::ASSET_NAME, &db};
};

TEST_F(BattleCameraShakeMgrTest, TheMainCameraStepsTheShakeOncePerFrameFromWhereItPlacedItself) {
    mgr->SwitchToNormalCam();
    ASSERT_NE(Shakes(), nullptr);
    EXPECT_FALSE(Shakes()->IsReady());
    Emit(BattleCameraShakeEvent(Centre(), "flat", 1));
    EXPECT_FALSE(Shakes()->Shake()->Started()) << "not heard before the presets are in";
    ASSERT_TRUE(Answer(&handle));
    EXPECT_EQ(handle.refs, 1);
    EXPECT_FLOAT_EQ(Shakes()->Shake()->ShakeRange, 10) << "the kit's battle_conf";

    th().Step();
    const eng::Vector3 placed = Cam().Position();
    Emit(BattleCameraShakeEvent(Centre(), "fx_p_FireballExplosion.prefab", 1));
    ASSERT_TRUE(Shakes()->Shake()->Started()) << "the effect's name finds its preset";
    int frames = 0;
    while (Shakes()->Shake()->Started() && frames < 100) {
        th().Step();
        ++frames;
        if (Shakes()->Shake()->Started()) {
            // The camera has been placed anew this frame, so the previous offset must not be taken
            // off it: placed + 1 - 1 would read 0 here, and offsets piling up would read 2 or
            // more.
            EXPECT_NEAR(Cam().Position().x - placed.x, 1, 1e-4) << "one offset on the placed camera";
        }
    }
    // 0.5 s at 60 frames a second is 30 steps; a shake stepped twice per frame would be over after
    // about 15.
    EXPECT_NEAR(frames, 30, 1) << "a 0.5 s preset lasts 0.5 s";
    th().Step();
    EXPECT_NEAR(Cam().Position().x, placed.x, 1e-4) << "placed again without the offset";

    Emit(BattleCameraShakeEvent(Centre(), "unknown", 1));
    EXPECT_FALSE(Shakes()->Shake()->Started());

    mgr->NextCameraAI(); // the main camera stops: its manager and shake object go, the reference too
    EXPECT_EQ(mgr->MainCamera()->ShakeMgr(), nullptr);
    EXPECT_EQ(handle.refs, 0);
    mgr->SwitchToNormalCam();
    EXPECT_TRUE(Answer(&handle)) << "each start loads the presets again";
    EXPECT_EQ(handle.refs, 1);
}

TEST_F(BattleCameraShakeMgrTest, AFailedOrForeignAssetIsLoggedAndNoRequestIsHeard) {
    eng::CurveAsset other;
    KitHandle foreign{CameraShakeDataBase::ASSET_NAME, &other};
    struct Case {
        orn::IAssetHandle* h;
        int err;
    };
    // No asset with an error, the right asset with an error, and an asset of the wrong type
    // without one. Each has to be refused, so neither the error code nor the handle is enough to
    // go by alone.
    for (const Case& c : {Case{nullptr, -1}, Case{&handle, 3}, Case{&foreign, 0}}) {
        mgr->SwitchToNormalCam();
        th().ClearLines();
        ASSERT_TRUE(Answer(c.h, c.err));
        EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "load asset failed: camera_data_base.asset"));
        EXPECT_FALSE(Shakes()->IsReady());
        Emit(BattleCameraShakeEvent(Centre(), "flat", 1));
        EXPECT_FALSE(Shakes()->Shake()->Started());
        mgr->NextCameraAI();
    }
    EXPECT_EQ(handle.refs, 0);
    EXPECT_EQ(foreign.refs, 0);

    // A load answered after the camera stopped takes no reference.
    mgr->SwitchToNormalCam();
    mgr->NextCameraAI();
    // The request outlives the manager: its listener runs after the manager has gone, and has to
    // leave the handle alone.
    EXPECT_TRUE(Answer(&handle));
    EXPECT_EQ(handle.refs, 0);
}

TEST_F(BattleCameraShakeMgrTest, EveryKeyTheBattleSendsHasAShippedPreset) {
    // The shipped asset's data, written into a bundle as the package builder writes it.
    std::ifstream in(std::string(ORN_SOURCE_DIR) + "/res/package/package.json");
    const nlohmann::json package = nlohmann::json::parse(in, nullptr, false);
    std::string payload;
    for (const auto& b : package["bundles"])
        for (const auto& a : b["assets"])
            if (a["name"] == CameraShakeDataBase::ASSET_NAME) {
                EXPECT_EQ(b["name"], "battle.bundle");
                EXPECT_EQ(a["kind"], CameraShakeDataBase::KIND);
                payload = a["data"].dump();
            }
    ASSERT_FALSE(payload.empty());
    std::string err;
    const std::string bytes =
        eng::BundleWriter()
            .Add(CameraShakeDataBase::ASSET_NAME, std::string(CameraShakeDataBase::KIND), payload)
            .Bytes(&err);
    ASSERT_FALSE(bytes.empty()) << err;

    CameraShakeDataBase::RegisterKind();
    auto bundle = eng::AssetBundle::LoadFromMemory(bytes, "battle.bundle", &err);
    ASSERT_NE(bundle, nullptr) << err;
    EXPECT_EQ(bundle->KindOf(CameraShakeDataBase::ASSET_NAME), CameraShakeDataBase::KIND);
    auto* shipped = bundle->LoadAsset<CameraShakeDataBase>(CameraShakeDataBase::ASSET_NAME);
    ASSERT_NE(shipped, nullptr);
    // The handle borrows an asset that the bundle owns, so the camera is stopped and its reference
    // back at 0 before the bundle is unloaded at the end.
    KitHandle h{CameraShakeDataBase::ASSET_NAME, shipped};
    mgr->SwitchToNormalCam();
    ASSERT_TRUE(Answer(&h));

    std::vector<std::string> keys = {"shake_tank_death",
                                     BattleCameraShakeEvent::ShortKey("fx_p_FireballExplosion.prefab")};
    // A skill may have no shake config, and a config may lack the muzzle or the explosion shake;
    // such rows add no key for what is missing.
    for (const auto& [id, row] : skill_basic::dic()) {
        const auto p = MakeCamShakeParam(row->camera_shake_config);
        if (p && p->cs_muzzle) keys.push_back(p->cs_muzzle->name);
        if (p && p->cs_explode) keys.push_back(p->cs_explode->name);
    }
    // Two keys are listed by hand above, so at least two must have come from the skill table.
    // Without this check an empty table would let the loop below pass on the fixed keys alone.
    EXPECT_GE(keys.size(), 4u) << "the kit's skills shake too";
    for (const std::string& k : keys) {
        const CameraShakeData* d = Shakes()->Find(k);
        ASSERT_NE(d, nullptr) << k;
        EXPECT_FLOAT_EQ(d->Duration, 0.5f) << k;
        EXPECT_EQ(d->DirectionStrength, eng::Vector3(0.3f, 0.3f, 0)) << k;
    }
    mgr->NextCameraAI();
    EXPECT_EQ(h.refs, 0);
    bundle->Unload(true);
}

} // namespace
} // namespace skarn::test
