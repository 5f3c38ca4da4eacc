// The showroom map's scene, camera foci, car model, hologram, birth and teardown over the real resource
// manager and the shipped templates.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/CameraAI.h"
#include "framework/core/scene/GameCamera.h"
#include "game/battle/actors/CarAppearance.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/render/ArtScripts.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/rooms/RoomSeams.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/Transform.h"
#include "tests/game/home/showroom/ShowroomKit.h"

namespace skarn::test {
namespace {

using Pos = IShowroom::CamFocusPos;

// Compares whole entries, so "SetTrigger:ToCarMid" is not satisfied by a logged
// "SetTrigger:ToCarMidInstant". The focus tests depend on that to tell an animated move from an
// instant one.
bool Has(const std::vector<std::string>& calls, const std::string& c) {
    return std::find(calls.begin(), calls.end(), c) != calls.end();
}

// The search includes inactive objects, because several tests look into a car that is still
// hidden. ResolvePaths has to run before TankBody, Track or CharacterParent is read. Returns null
// for a null car or one without the component; Body and Track dereference the result unchecked, so
// they need a car that has it.
TankLogicHangingPoint* Hp(eng::SceneObject* car) {
    auto* hp = car ? car->GetComponentInChildren<TankLogicHangingPoint>(true) : nullptr;
    if (hp) hp->ResolvePaths();
    return hp;
}

eng::Renderer* Body(eng::SceneObject* car) {
    return Hp(car)->TankBody.Get()->sceneObject()->GetComponent<eng::Renderer>();
}
eng::Renderer* Track(eng::SceneObject* car) {
    return Hp(car)->Track.Get()->sceneObject()->GetComponent<eng::Renderer>();
}

// Material names without the " (Instance)" of the copies a renderer makes of its shared materials.
std::vector<std::string> MaterialNames(eng::Renderer* r) {
    std::vector<std::string> out;
    for (const auto& m : r->sharedMaterials()) {
        // An empty slot keeps its place as "<null>", so a comparison of two lists also notices a
        // slot that was lost or moved.
        std::string n = m ? m->name() : "<null>";
        // Loops because a copy of a copy can carry the suffix more than once: "m (Instance)
        // (Instance)" becomes "m" after two rounds. The 11 in the erase is the length of "
        // (Instance)" with its leading space, and both have to change together.
        for (std::size_t at; (at = n.find(" (Instance)")) != std::string::npos;)
            n.erase(at, 11);
        out.push_back(n);
    }
    return out;
}

float AngleBetween(eng::Quaternion a, eng::Quaternion b) {
    return eng::Quaternion::Angle(a, b);
}

using HomeMapSceneTest = ShowroomTest;

TEST_F(HomeMapSceneTest, ALoadedSceneCachesItsPartsPutsTheCameraAtTheMiddleAndRaisesOnce) {
    // The listener must be subscribed before the load finishes to see its one call, so this test
    // starts the load without waiting and polls IsSceneLoaded itself.
    Install(false);
    std::vector<int> raised;
    map->SubscribeSceneLoaded([&](int err) { raised.push_back(err); });
    ASSERT_TRUE(Until([&] { return map->IsSceneLoaded(); }));
    EXPECT_EQ(raised, std::vector<int>{0});
    ASSERT_NE(map->CarPlatformTransform(), nullptr);
    EXPECT_EQ(map->CarPlatformTransform()->parent(), map->CarRotateTransform());
    EXPECT_EQ(map->CarRotateTransform()->sceneObject()->name(), "001_taizi_top");
    EXPECT_EQ(map->AvatarPlatformTransform()->parent(), map->AvatarRotateTransform());
    EXPECT_EQ(map->AvatarRotateTransform()->sceneObject()->name(), "002_taizi_top");
    ASSERT_NE(Cam(), nullptr);
    EXPECT_TRUE(Has(Cam()->calls(), "SetTrigger:ToCarMidInstant")) << "at the middle at once";
    EXPECT_EQ(sm().Camera().CameraAI().ID(), "HomeCameraAI");
    // The trigger is logged during the load, but the animator's parameters and state are checked
    // after a few frames have run. The same frames would also expose a second raise, which the
    // size check below looks for.
    e.Step(3);
    EXPECT_TRUE(Cam()->GetBool("CarMid"));
    EXPECT_FALSE(Cam()->GetBool("Avatar"));
    EXPECT_EQ(Cam()->currentStateName(), "CarMid");
    EXPECT_EQ(raised.size(), 1u);
    // One listener while the map lives; the teardown test expects this count to be back at 0.
    EXPECT_EQ(
        orn::AnimationEventDispatcher::Instance().ListenerCount(orn::AnimationEvents::CAMERA_ANIMATION_END),
        1u);
}

TEST_F(HomeMapSceneTest, AnotherNameOrAnErrorIsLoggedAndTheLoadGoesOn) {
    Install();
    // A second map, never installed, is told about a load by hand while the scene from Install is
    // active. Both complaints are logged, yet it finds the platforms in that scene and counts as
    // loaded: neither the wrong name nor error 3 stops the caching.
    HomeMap other(e.res.get(), eng::RandomGenerator(1));
    other.OnSceneLoaded("sc_elsewhere", 3);
    EXPECT_TRUE(HasError("levelName is not equal to sceneName"));
    EXPECT_TRUE(HasError("scene load failed:sc_elsewhere"));
    EXPECT_TRUE(other.IsSceneLoaded());
    EXPECT_NE(other.CarPlatformTransform(), nullptr);
}

TEST_F(HomeMapSceneTest, ASceneWithoutRootCachesNothingAndReportsMinusOne) {
    HomeMap m(e.res.get(), eng::RandomGenerator(1));
    std::vector<int> raised;
    m.SubscribeSceneLoaded([&](int err) { raised.push_back(err); });
    // The load itself reports 0, but without a root the map passes -1 to its listener, so a
    // listener can tell a broken scene from a good one.
    m.OnSceneLoaded(HomeMap::SCENE_NAME, 0); // the active scene has no "/root"
    EXPECT_FALSE(m.IsSceneLoaded());
    EXPECT_EQ(m.CarPlatformTransform(), nullptr);
    EXPECT_EQ(raised, std::vector<int>{-1});
    EXPECT_TRUE(HasError("showroom scene has no /root"));
    int called = 0;
    // Before the scene is ready a request is refused with a log line. Its callback is dropped,
    // neither run at once nor queued, which the 40 frames below confirm.
    m.ChangeCameraFocusPos(Pos::Avatar, false, [&] { ++called; });
    EXPECT_TRUE(HasLine("Scene is not ready yet."));
    e.Step(40);
    EXPECT_EQ(called, 0) << "a refused request keeps no callback";
}

TEST_F(HomeMapSceneTest, FocusRequestsRunEachCallbackExactlyOnce) {
    // One request that will be superseded: the target, whether it is asked for as instant, and the
    // trigger that must reach the camera. In the third case the instant flag is set but the
    // animated trigger is expected.
    struct Case {
        const char* what;
        Pos first;
        bool instant;
        const char* trigger;
    };
    const Case cases[] = {
        {"animated to the avatar", Pos::Avatar, false, "SetTrigger:ToAvatar"},
        {"instant to the left", Pos::AvatarLeft, true, "SetTrigger:ToAvatarLeftInstant"},
        {"instant to the right moves animated", Pos::CarRight, true, "SetTrigger:ToCarRight"},
    };
    Install();
    e.Step(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back at the middle first: the position already reached answers at once, and still moves.
        int atMiddle = 0;
        // Each round starts from the middle, whatever position the previous one ended on. The
        // callback may run later than the call, hence the wait, and CarMid is asserted before
        // anything is measured.
        map->ChangeCameraFocusPos(Pos::CarMiddle, true, [&] { ++atMiddle; });
        Until([&] { return atMiddle > 0; });
        e.Step(2);
        ASSERT_TRUE(Cam()->GetBool("CarMid"));
        Cam()->ClearCalls();
        // Asking for the position already reached runs the callback inside the call, so the count
        // is checked without a step. The animated trigger is still sent.
        int again = 0;
        map->ChangeCameraFocusPos(Pos::CarMiddle, false, [&] { ++again; });
        EXPECT_EQ(again, 1);
        EXPECT_TRUE(Has(Cam()->calls(), "SetTrigger:ToCarMid"));
        Cam()->ClearCalls();

        int first = 0, second = 0;
        map->ChangeCameraFocusPos(c.first, c.instant, [&] { ++first; });
        EXPECT_TRUE(Has(Cam()->calls(), c.trigger));
        EXPECT_EQ(first, 0);
        // Superseding runs the older callback inside the new call, before any frame passes, while
        // the new one waits for the camera. This holds in the first case too, where both requests
        // name Avatar: the second replaces the first rather than joining it.
        map->ChangeCameraFocusPos(Pos::Avatar, false, [&] { ++second; });
        EXPECT_EQ(first, 1) << "superseded counts as done";
        EXPECT_EQ(second, 0);
        ASSERT_TRUE(Until([&] { return second > 0; }));
        // Sixty more frames give a late duplicate the chance to show up; the counts must not move,
        // and the camera must have ended on the second request's target.
        e.Step(60);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 1);
        EXPECT_EQ(again, 1);
        EXPECT_TRUE(Cam()->GetBool("Avatar"));
        EXPECT_FALSE(Cam()->GetBool("CarMid"));
    }
}

TEST_F(HomeMapSceneTest, ACallbackThatAsksAgainIsSupersededAndEveryCallbackStillRunsOnce) {
    Install();
    e.Step(2);
    int first = 0, nested = 0, last = 0;
    // The order when the AvatarLeft request comes in: it supersedes Avatar and runs that callback
    // (first = 1), which asks for CarRight from inside. The AvatarLeft request then supersedes
    // this one as well (nested = 1) and stays as the pending one. The outer request wins, so the
    // camera ends at AvatarLeft and the sum is 3.
    map->ChangeCameraFocusPos(Pos::Avatar, false, [&] {
        ++first;
        map->ChangeCameraFocusPos(Pos::CarRight, false, [&] { ++nested; });
    });
    map->ChangeCameraFocusPos(Pos::AvatarLeft, false, [&] { ++last; });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(nested, 1) << "its request was superseded by the one running";
    EXPECT_EQ(last, 0);
    ASSERT_TRUE(Until([&] { return last > 0; }));
    e.Step(60);
    EXPECT_EQ(first + nested + last, 3);
    EXPECT_TRUE(Cam()->GetBool("AvatarLeft"));
}

TEST_F(HomeMapSceneTest, TheEndOfFrameUpdateDoesNothingOnceTheMapIsGone) {
    Install();
    e.Step(2);
    // Two maps share one scene and one camera here. The second is told of the load by hand,
    // because it is not the installed map.
    auto other = std::make_unique<HomeMap>(e.res.get(), eng::RandomGenerator(1));
    other->OnSceneLoaded(HomeMap::SCENE_NAME, 0);
    e.Step(2);
    // The map is destroyed in the same frame as its request, before the camera's bools are
    // updated. If the pending update still ran, AvatarLeft would become true; instead the camera
    // keeps the CarMid set by the installed map.
    other->ChangeCameraFocusPos(Pos::AvatarLeft, false, nullptr);
    other.reset();
    e.Step(2);
    EXPECT_FALSE(Cam()->GetBool("AvatarLeft"));
    EXPECT_TRUE(Cam()->GetBool("CarMid"));
}

using HomeMapCarTest = ShowroomTest;

TEST_F(HomeMapCarTest, TheShownCarIsNotReloadedAndItsTurntableTurnsBackIn03Seconds) {
    Install();
    ShowCar(CarA());
    e.Step(5);
    eng::SceneObject* car = map->CarModel();
    eng::Transform* turn = map->CarRotateTransform();
    const eng::Quaternion placed = turn->localRotation();
    turn->Rotate(eng::Vector3(0, 90, 0), eng::Space::World);
    // The same car with no effect and no forced show: the model pointer must stay the same, and
    // the call's visible effect is to start the turn back from 90 degrees.
    map->UpdateCarModel(CarA(), AVATAR, "", false);
    EXPECT_EQ(map->CarModel(), car);
    // At 60 frames a second, 9 frames are 0.15 s of the 0.3 s turn, so about 45 of the 90 degrees
    // should be left; 30 to 60 leaves room for a frame more or less. The 10 frames after that
    // bring the total to about 0.32 s, past the end.
    e.Step(9); // 0.15 s: halfway
    const float mid = AngleBetween(turn->localRotation(), placed);
    EXPECT_GT(mid, 30.0f);
    EXPECT_LT(mid, 60.0f);
    e.Step(10);
    EXPECT_NEAR(AngleBetween(turn->localRotation(), placed), 0.0f, 1e-3f);
    // The angle alone cannot tell q from -q, as both describe the same rotation. Comparing the
    // components requires the stored value itself to be back.
    const eng::Quaternion q = turn->localRotation();
    for (float a : {q.x - placed.x, q.y - placed.y, q.z - placed.z, q.w - placed.w})
        EXPECT_NEAR(a, 0.0f, 1e-5f);
    e.Step(5);
    EXPECT_EQ(map->CarModel(), car);
    EXPECT_TRUE(car->activeSelf());
}

TEST_F(HomeMapCarTest, AHiddenCarOrAForcedShowPlaysTheBirth) {
    Install();
    ShowCar(CarA());
    e.Step(40);
    // Two ways to get a birth out of a car that is already loaded: hidden with no force, then
    // visible with force. The last argument of UpdateCarModel is therefore !hidden.
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "forced");
        if (hidden) map->EnableCarModel(false, false, false);
        ASSERT_EQ(map->CarModel()->activeSelf(), !hidden);
        eng::Animator* a = CarAnimator();
        a->ClearCalls();
        map->UpdateCarModel(CarA(), AVATAR, "", !hidden);
        EXPECT_TRUE(map->CarModel()->activeSelf());
        // The birth takes two steps. The call itself shows the car and sets birth_pre; the next
        // frame clears it and sends the birth trigger. Checking both sides of the single step
        // catches a trigger sent too early as well as one never sent.
        EXPECT_TRUE(a->GetBool("birth_pre"));
        EXPECT_FALSE(Has(a->calls(), "SetTrigger:birth"));
        e.Step();
        EXPECT_FALSE(a->GetBool("birth_pre"));
        EXPECT_TRUE(Has(a->calls(), "SetTrigger:birth"));
        // Lets this birth run on before the next round clears the call log and starts another.
        e.Step(60);
    }
}

TEST_F(HomeMapCarTest, CarAndAvatarArriveAndTheCallbackRunsOnceWithTheAvatarSeated) {
    Install();
    std::vector<eng::SceneObject*> got;
    map->GetCarAndAvatarModel(CarA(), AVATAR, [&](eng::SceneObject* car) { got.push_back(car); });
    ASSERT_TRUE(Until([&] { return !got.empty(); }));
    // Ten frames beyond the first answer, so that a second call for the same request would be
    // counted.
    e.Step(10);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0], map->CarModel());
    eng::SceneObject* avatar = map->AvatarInCar();
    ASSERT_NE(avatar, nullptr);
    // Seated means parented to the car's CharacterParent with a neutral local position, scale and
    // rotation, so the hanging point alone decides where the avatar sits.
    EXPECT_EQ(avatar->transform()->parent(), Hp(got[0])->CharacterParent.Get());
    EXPECT_EQ(avatar->transform()->localPosition(), eng::Vector3::zero());
    EXPECT_EQ(avatar->transform()->localScale(), eng::Vector3::one());
    EXPECT_NEAR(AngleBetween(avatar->transform()->localRotation(), eng::Quaternion::identity()), 0.0f, 1e-4f);
    EXPECT_TRUE(avatar->activeSelf());
    EXPECT_FALSE(got[0]->activeSelf()) << "a load leaves the car hidden";
    std::string car, seated;
    map->GetCurCarAndAvatarName(car, seated);
    EXPECT_EQ(car, "tank_skin_a.prefab");
    EXPECT_EQ(seated, "avatar_a_in_tank.prefab");

    // The body casts and receives shadows, the avatar casts only.
    for (auto* r : got[0]->GetComponentsInChildren<eng::SkinnedMeshRenderer>(true)) {
        // The avatar hangs below the car, so the car's search also finds its renderers. They are
        // left out here because they must not receive shadows, unlike the body.
        if (r->sceneObject()->transform()->IsChildOf(avatar->transform())) continue;
        EXPECT_EQ(r->shadowCastingMode, eng::ShadowCastingMode::On);
        EXPECT_TRUE(r->receiveShadows);
    }
    for (auto* r : avatar->GetComponentsInChildren<eng::SkinnedMeshRenderer>(true)) {
        EXPECT_EQ(r->shadowCastingMode, eng::ShadowCastingMode::On);
        EXPECT_FALSE(r->receiveShadows);
    }

    // The paint row's three colours.
    auto* look = got[0]->GetComponentInChildren<CarAppearance>(true);
    ASSERT_NE(look, nullptr);
    ASSERT_NE(look->colorAndDecalMat, nullptr);
    // The expected colours go through SetPaint on a material with the same shader, so the
    // comparison does not depend on how the hex strings are converted.
    eng::Material expected(look->colorAndDecalMat->shader());
    CarAppearance::SetPaint(&expected, "D04030FF", "F0E0C0FF", "202020FF");
    for (const char* c : {"_color01", "_color02", "_color03"})
        EXPECT_EQ(look->colorAndDecalMat->GetColor(c), expected.GetColor(c)) << c;
}

TEST_F(HomeMapCarTest, MissingPartsAndFailedLoadsAnswerAsTheyMust) {
    // Works on a copy of the shipped rows and delivers it before Install. One added skin names a
    // real prefab that has no hanging points, the other names an asset that does not exist. Index
    // 3 selects the string alternative of TableValue.
    auto rows = BattleTables::GdsRows();
    for (auto& [name, list] : rows)
        if (name == "tank_skin") {
            list.push_back({{"id", TableValue(std::in_place_index<3>, std::string("skin_fx"))},
                            {"appearance", TableValue(std::in_place_index<3>,
                                                      std::string("fx_p_TankSkillUpgrade.prefab"))}});
            list.push_back(
                {{"id", TableValue(std::in_place_index<3>, std::string("skin_gone"))},
                 {"appearance", TableValue(std::in_place_index<3>, std::string("no_such.prefab"))}});
        }
    tables->DeliverGds(BattleTables::Gds(rows));
    Install();

    std::vector<eng::SceneObject*> got;
    map->GetCarAndAvatarModel({"paint_a", "skin_fx"}, AVATAR,
                              [&](eng::SceneObject* car) { got.push_back(car); });
    ASSERT_TRUE(Until([&] { return !got.empty(); }));
    e.Step(5);
    EXPECT_TRUE(HasError("could not find TankLogicHangingPoint in car."));
    // A car without hanging points is logged as an error but still delivered, and it becomes the
    // current model.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], map->CarModel());

    got.clear();
    map->GetCarAndAvatarModel({"paint_a", "skin_gone"}, AVATAR,
                              [&](eng::SceneObject* car) { got.push_back(car); });
    ASSERT_TRUE(Until([&] { return !got.empty(); }));
    e.Step(5);
    EXPECT_TRUE(HasError("fail to load asset."));
    // A failed load answers too: exactly one call, with null. A caller must check the car it is
    // given.
    EXPECT_EQ(got, std::vector<eng::SceneObject*>{nullptr});

    map->GetCarAndAvatarModel(CarA(), AVATAR, nullptr);
    EXPECT_TRUE(HasError("callback can not be null"));
}

TEST_F(HomeMapCarTest, PreloadCallsBackOnceAlsoAfterAFailureAndLeavesTheCarHidden) {
    Install();
    int done = 0;
    // The counter runs through the whole test: 1 for the loaded car, 2 for the same car again, 3
    // for an unknown skin, 4 for a car without avatar, 5 for the superseded preload.
    map->PreloadCar(CarB(), AVATAR, [&] { ++done; });
    ASSERT_TRUE(Until([&] { return done > 0; }));
    e.Step(10);
    EXPECT_EQ(done, 1);
    ASSERT_NE(map->CarModel(), nullptr);
    EXPECT_FALSE(map->CarModel()->activeSelf());
    EXPECT_EQ(map->CarModel()->transform()->parent(), map->CarPlatformTransform());
    map->PreloadCar(CarB(), AVATAR, [&] { ++done; });
    EXPECT_EQ(done, 2) << "already there: at once";

    map->PreloadCar({"paint_a", "skin_none"}, AVATAR, [&] { ++done; });
    ASSERT_TRUE(Until([&] { return done > 2; }));
    e.Step(10);
    EXPECT_EQ(done, 3);

    // Without an avatar id the car comes alone.
    map->PreloadCar(CarA(), "", [&] { ++done; });
    ASSERT_TRUE(Until([&] { return done > 3; }));
    EXPECT_FALSE(map->HasAvatar());
    EXPECT_FALSE(map->CarModel()->activeSelf());

    // A preload superseded by a new request still hears back once, with no car.
    std::vector<eng::SceneObject*> preload;
    map->PreloadCar(CarB(), AVATAR, [&] { ++done; });
    // The superseded preload is answered inside this call, so done is 5 before a frame passes. The
    // vector collects what the replacing request delivers, and that too must be a single answer.
    map->GetCarAndAvatarModel(CarA(), AVATAR, [&](eng::SceneObject* car) { preload.push_back(car); });
    EXPECT_EQ(done, 5);
    ASSERT_TRUE(Until([&] { return !preload.empty(); }));
    e.Step(10);
    EXPECT_EQ(done, 5);
    ASSERT_EQ(preload.size(), 1u);
}

TEST_F(HomeMapCarTest, HidingAHiddenCarOnlyTurnsThePlatformBack) {
    Install();
    ShowCar(CarA());
    e.Step(2); // the birth's second step
    // Hides the car early, while its birth is still fresh. The log is cleared before the second
    // hide, so a birth trigger found at the end could only come from after it.
    map->EnableCarModel(false, false, false);
    eng::Transform* turn = map->CarRotateTransform();
    const eng::Quaternion placed = turn->localRotation();
    turn->Rotate(eng::Vector3(0, 45, 0), eng::Space::World);
    CarAnimator()->ClearCalls();
    map->EnableCarModel(false, false, false);
    // Twenty frames are about 0.33 s, enough for the 0.3 s turn to finish. A call that finds the
    // car already hidden must still start that turn.
    e.Step(20);
    EXPECT_FALSE(map->CarModel()->activeSelf());
    EXPECT_NEAR(AngleBetween(turn->localRotation(), placed), 0.0f, 1e-3f);
    EXPECT_FALSE(Has(CarAnimator()->calls(), "SetTrigger:birth"));
}

TEST_F(HomeMapCarTest, TheBirthEffectPlaysWithTheBirthWhetherItArrivesBeforeOrAfterTheCar) {
    Install();
    // Same bundle, asked first: the effect is there when the car lands on the stage.
    map->UpdateCarModel(CarA(), AVATAR, "fx_p_NewTankUnlocked.prefab", true);
    ASSERT_TRUE(Until([&] { return map->CarModel() && map->CarModel()->activeSelf(); }));
    ASSERT_NE(map->BirthEffect(), nullptr);
    EXPECT_TRUE(map->BirthEffect()->activeSelf());
    EXPECT_EQ(map->BirthEffect()->transform()->parent(), map->CarPlatformTransform());

    // A served effect comes after a car from the cache: the birth has started and the effect shows on
    // arrival.
    map->UpdateCarModel(CarB(), AVATAR, LATE_FX, true);
    ASSERT_TRUE(Until([&] { return map->CarModel() && map->CarModel()->activeSelf(); }));
    // The effect of the previous car must be gone by now as well; a leftover would make this
    // non-null and let the wait below pass at once.
    ASSERT_EQ(map->BirthEffect(), nullptr) << "the effect is still downloading";
    EXPECT_TRUE(CarAnimator()->GetBool("birth_pre"));
    ASSERT_TRUE(Until([&] { return map->BirthEffect() != nullptr; }));
    EXPECT_TRUE(map->BirthEffect()->activeSelf());
    EXPECT_TRUE(map->CarModel()->activeSelf());
}

// Adds the two things the hologram tests share: switching the profile flag the hologram depends
// on, and counting the locked material on a renderer.
class HologramTest : public ShowroomTest {
protected:
    void Profile(bool holo) {
        // Created once and then kept, so later calls in the same test change the profile of the
        // same manager.
        if (!sm().GetRenderMgr<GlobalRenderMgr>()) sm().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
        proto::PerformanceProfile p;
        p.mutable_advancedeffect()->set_enableholoscope(holo);
        sm().GetRenderMgr<GlobalRenderMgr>()->PerformanceMgr()->SetPerformanceProfile(p);
    }
    static int Locks(eng::Renderer* r) {
        // Counted by cleaned name, so a renderer's own "(Instance)" copy of the locked material is
        // found too.
        const auto names = MaterialNames(r);
        return static_cast<int>(
            std::count(names.begin(), names.end(), HomeMap::CAR_LOCKED_MAT_INSTANCE_NAME));
    }
};

TEST_F(HologramTest, AnUnownedCarIsAHologramOnlyWithTheProfileFlagAndLosesItOnceOwned) {
    struct Case {
        const char* what;
        bool own; // the player owns the car from this case on
        bool flag;
        bool hologram;
    };
    // The rounds build on each other with one and the same car. Round three repeats round two to
    // prove that the count stays at 1 instead of growing to 2. Round four needs the hologram from
    // before, since it checks that owning the car takes the material and the fade component off
    // again.
    const Case cases[] = {{"unowned, flag off", false, false, false},
                          {"unowned, flag on", false, true, true},
                          {"again: the material is not added twice", false, true, true},
                          {"owned, flag on", true, true, false}};
    // Another car is owned, so car A counts as unowned until the last round.
    OwnCar("tank_b", "skin_b");
    Install();
    ShowCar(CarA());
    eng::SceneObject* car = map->CarModel();
    // The baseline for all rounds. With the hologram the body list must be this plus one entry at
    // the end; without it both lists must match exactly, order included.
    const std::vector<std::string> plainBody = MaterialNames(Body(car));
    const std::vector<std::string> plainTrack = MaterialNames(Track(car));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile(c.flag);
        if (c.own) OwnCar("tank_a", "skin_a");
        // Hiding and showing again makes the map look at ownership and the profile flag anew. The
        // car pointer is checked afterwards to prove that no reload did the work.
        map->EnableCarModel(false, false, false);
        map->EnableCarModel(true, false, false);
        e.Step(5);
        ASSERT_EQ(map->CarModel(), car);
        auto* bodyAlpha = Hp(car)->TankBody.Get()->sceneObject()->GetComponent<ArtAlphaControl>();
        auto* trackAlpha = Hp(car)->Track.Get()->sceneObject()->GetComponent<ArtAlphaControl>();
        EXPECT_EQ(bodyAlpha != nullptr, c.hologram);
        EXPECT_EQ(trackAlpha != nullptr, c.hologram);
        EXPECT_EQ(Locks(Body(car)), c.hologram ? 1 : 0);
        EXPECT_EQ(Locks(Track(car)), c.hologram ? 1 : 0);
        if (c.hologram) {
            EXPECT_FLOAT_EQ(bodyAlpha->Alpha, 0.5f);
            EXPECT_EQ(bodyAlpha->Field, "_alpha");
            EXPECT_EQ(bodyAlpha->AlphaOffset, -1);
            EXPECT_EQ(trackAlpha->AlphaOffset, -2);
            std::vector<std::string> body = plainBody;
            body.push_back(HomeMap::CAR_LOCKED_MAT_INSTANCE_NAME);
            EXPECT_EQ(MaterialNames(Body(car)), body) << "appended after the car's own";
        } else {
            EXPECT_EQ(MaterialNames(Body(car)), plainBody) << "the others keep their order";
            EXPECT_EQ(MaterialNames(Track(car)), plainTrack);
        }
    }
}

// Replaces the served locked material with an unusable one. The constructor is the place for it
// because it runs before SetUp and the test body.
class HologramMaterialFailsTest : public HologramTest {
protected:
    HologramMaterialFailsTest() { lockMat = "{}"; } // the material kind refuses it
};

TEST_F(HologramMaterialFailsTest, AFailedMaterialLoadIsLoggedAndTheFadeStays) {
    Profile(true);
    OwnCar("tank_b", "skin_b");
    Install();
    ShowCar(CarA());
    e.Step(5);
    EXPECT_TRUE(HasError("load car locked mat failed:"));
    eng::SceneObject* car = map->CarModel();
    // Fade and material are independent: the fade component is on the body although the material
    // never arrived, and no locked material is counted.
    EXPECT_NE(Hp(car)->TankBody.Get()->sceneObject()->GetComponent<ArtAlphaControl>(), nullptr);
    EXPECT_EQ(Locks(Body(car)), 0);
}

TEST_F(HologramTest, TeardownReleasesEveryHandleAndLeavesThePlainCamera) {
    Profile(true);
    OwnCar("tank_b", "skin_b");
    // In place before Install, so that the map can subscribe to it; the counts of 1 before and 0
    // after the teardown rest on that.
    sm().SetOperationMgr(std::make_unique<HomeOpMgr>());
    Install();
    // From here on one feature after another is used, so the map holds a handle of each kind
    // listed in names. NewTankUnlocked is asked for twice, as a free effect and as a birth effect,
    // and both uses have to be given back.
    ShowCar(CarA());
    map->UpdateAvatarModel(AVATAR, nullptr);
    map->UpdateChestModel("chest_box_silver.prefab");
    map->PlayEffectOnCarPlatform("fx_p_TankSkillUpgrade.prefab");
    map->PlayCarUpgradeMat();
    map->PlayEffect("fx_p_NewTankUnlocked.prefab", IShowroom::EffectPos::Tank);
    map->UpdateCarModel(CarA(), AVATAR, "fx_p_NewTankUnlocked.prefab", false);
    map->OnAvatarAreaPressDown();
    e.Step(30);
    ASSERT_NE(map->ChestModel(), nullptr);
    ASSERT_NE(map->FreeEffect(), nullptr);
    // Weak pointers, so the test itself does not keep the copies alive and can see later whether
    // they were destroyed.
    std::vector<std::weak_ptr<eng::Material>> copies;
    for (const auto& m : Body(map->CarModel())->sharedMaterials())
        if (m && (m->name() == HomeMap::CAR_LOCKED_MAT_INSTANCE_NAME ||
                  m->name() == HomeMap::CAR_UPGRADE_MAT_NAME))
            copies.push_back(m);
    EXPECT_EQ(copies.size(), 2u) << "the hologram and the glow copies are on the body";

    const std::vector<std::string> names = {"tank_skin_a.prefab",           "avatar_a_in_tank.prefab",
                                            "avatar_a_standing.prefab",     "chest_box_silver.prefab",
                                            "fx_p_TankSkillUpgrade.prefab", "fx_p_NewTankUnlocked.prefab",
                                            HomeMap::CAR_LOCKED_MAT_NAME,   HomeMap::CAR_UPGRADE_MAT_NAME};
    std::vector<orn::IAssetHandle*> handles;
    // Asking the same manager again gives access to the handle the map uses. The request by itself
    // leaves no reference behind, so the test adds its own; a count of at least 2 then shows that
    // the map holds one too.
    for (const std::string& n : names) {
        orn::IAssetHandle* got = nullptr;
        bool answered = false;
        e.res->GetAssetAsync(n, orn::AssetListener([&](const std::string&, orn::IAssetHandle* h, int) {
                                 got = h;
                                 if (h) h->AddRef(); // held by the test across the teardown
                                 answered = true;
                             }));
        ASSERT_TRUE(Until([&] { return answered; })) << n;
        ASSERT_NE(got, nullptr) << n;
        EXPECT_GE(got->RefCount(), 2) << n << ": the map holds it";
        handles.push_back(got);
    }
    auto* ops = sm().GetOperationMgr<HomeOpMgr>();
    EXPECT_EQ(ops->SubscriberCount(), 1u);

    // Replacing the map destroys it, so map must not be used after this line.
    sm().SetMap(std::make_unique<orn::NullMap>());
    e.Step(3);
    // With the map gone, a count of 2 would be a handle it forgot and 0 one it released too often.
    // The test then drops its own reference.
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(handles[i]->RefCount(), 1) << names[i] << ": only the test's reference is left";
        handles[i]->Release();
    }
    for (const auto& w : copies)
        EXPECT_TRUE(w.expired());
    EXPECT_EQ(
        orn::AnimationEventDispatcher::Instance().ListenerCount(orn::AnimationEvents::CAMERA_ANIMATION_END),
        0u);
    EXPECT_EQ(ops->SubscriberCount(), 0u);
    EXPECT_FALSE(sm().Camera().Orthographic());
    EXPECT_NE(sm().Camera().CameraAI().ID(), "HomeCameraAI");
}

TEST_F(HomeMapCarTest, AnAssetArrivingAfterTheMapIsGoneIsNotKept) {
    Install();
    map->UpdateCarModel(CarA(), AVATAR, "", false);
    // The car request is still under way when the map goes. The 30 frames let the asset arrive
    // with nobody left to take it.
    sm().SetMap(std::make_unique<orn::NullMap>());
    e.Step(30);
    orn::IAssetHandle* got = nullptr;
    bool answered = false;
    e.res->GetAssetAsync("tank_skin_a.prefab",
                         orn::AssetListener([&](const std::string&, orn::IAssetHandle* h, int) {
                             got = h;
                             answered = true;
                         }));
    ASSERT_TRUE(Until([&] { return answered; }));
    ASSERT_NE(got, nullptr);
    // The test adds no reference in its callback, so any count above 0 would have been left by the
    // late arrival for the destroyed map.
    EXPECT_EQ(got->RefCount(), 0);
}

TEST_F(HomeMapSceneTest, TheLobbySeamsReachTheInstalledMapAndItsCallbackWaitsForTheMiddle) {
    Install();
    // Both seams must answer with the installed map itself, seen through its two interfaces.
    ASSERT_EQ(seams::Showroom(), static_cast<IShowroom*>(map));
    ASSERT_EQ(seams::ShowroomCar(), static_cast<IShowroomCar*>(map));
    int shown = 0;
    // Moves the camera away from the middle first. From the middle the request below would be
    // answered inside the call, and there would be no wait to observe.
    map->ChangeCameraFocusPos(Pos::Avatar, true, nullptr);
    e.Step(3);
    // As a lobby frame's OnPreShow: show once the camera is at the middle.
    seams::Showroom()->ChangeCameraFocusPos(Pos::CarMiddle, false, [&] { ++shown; });
    e.Step(10);
    EXPECT_EQ(shown, 0) << "still moving";
    ASSERT_TRUE(Until([&] { return shown > 0; }));
    e.Step(40);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Cam()->GetBool("CarMid"));
}

} // namespace
} // namespace skarn::test
