// The aiming guide on the local kit tank: the cast direction and its cancel zone, the cast position and
// fire offset, the sling flight, the charge timer, the camera offsets, and the template's lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/flow/MatchClock.h"
#include "tests/game/battle/skills/AimGuideKit.h"

namespace skarn::test {
namespace {

constexpr float kSin45 = 0.70710678f;

class HeroSkillInstructorCompTest : public AimGuideFixture {
protected:
    // Steps `n` frames; the match time they took.
    float StepMatch(int n) {
        float sum = 0;
        for (int i = 0; i < n; ++i) {
            th().Step();
            sum += clock->DeltaTime();
        }
        return sum;
    }
};

TEST_F(HeroSkillInstructorCompTest, TheCastDirectionIsCancelledInsideTheZoneAndFullAtAndBeyondTheRim) {
    ASSERT_TRUE(guide->GetActive() == false);
    struct Case {
        std::int32_t skill;
        eng::Vector2 stick;
        float ratio;      // cancelRatio once shown
        eng::Vector2 out; // OutputDirParam
        bool cancelled;   // tinted as cancelled
    };
    const Case cases[] = {
        {SLING, {0.3f, 0}, 0.4f, {0, 0}, true},
        {SLING, {0, 0.4f}, 0.4f, {0, 0}, false}, // at the edge: no length, not tinted
        {SLING, {0.7f, 0}, 0.4f, {0.5f, 0}, false},
        {SLING, {0, -1}, 0.4f, {0, -1}, false},
        {SLING, {1.5f, 0}, 0.4f, {1, 0}, false},
        {SLING, {0, 0}, 0.4f, {0, 0}, true},
        {GUN, {0, 0}, 0, {0, 0}, false}, // a zero direction is no NaN
        {GUN, {0.3f, 0.4f}, 0, {0.3f, 0.4f}, false},
        {GUN, {3, 4}, 0, {0.6f, 0.8f}, false},
        {FLAG, {0.1f, 0}, 0.2f, {0, 0}, true},
        {AIR, {0.625f, 0}, 0.25f, {0.5f, 0}, false},
        // Equal velocities: only the rim casts, at full length.
        {EVEN_SLING, {0.9f, 0}, 1, {0, 0}, true},
        {EVEN_SLING, {1, 0}, 1, {1, 0}, false},
        // No velocities at all: no zone.
        {FLAT_SLING, {0.5f, 0}, 0, {0.5f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skill << " (" << c.stick.x << ", " << c.stick.y << ")");
        guide->ActiveInstructor(c.skill);
        EXPECT_FLOAT_EQ(guide->CancelRatio(), 0) << "0 until the first direction shows the indicator";
        Move(c.stick);
        EXPECT_NEAR(guide->CancelRatio(), c.ratio, 1e-6);
        const eng::Vector2 out = guide->OutputDirParam();
        EXPECT_NEAR(out.x, c.out.x, 1e-5);
        EXPECT_NEAR(out.y, c.out.y, 1e-5);
        guide->Update();
        const AimKind k = guide->Kind();
        eng::SceneObject* tinted = k == AimKind::Sling     ? P(Part::SlingArrow)
                                   : k == AimKind::Missile ? P(Part::MissileArrow)
                                                           : P(Part::GeneralRayMain);
        const char* prop = k == AimKind::Ray ? "_TintColor" : "_node_8848";
        const bool red = Mat(tinted)->GetColor(prop) == HeroSkillInstructorComp::canceledColor;
        EXPECT_EQ(red, c.cancelled);
        guide->DeactiveInstructor();
    }
}

TEST_F(HeroSkillInstructorCompTest, TheCastPositionIsTheMeanOfTheBindingPointsAndTheOffsetIsSignedByTheAim) {
    tank->Go()->transform()->SetPosition({3, 0, -2});
    struct Case {
        std::int32_t skill;
        std::vector<std::string> points;
    };
    for (const Case& c : {Case{GUN, {"Main1", "Main2"}}, Case{FRONT, {"Main1"}}, Case{BARE, {}}}) {
        SCOPED_TRACE(c.skill);
        guide->ActiveInstructor(c.skill);
        const eng::Vector3 want = c.points.empty() ? eng::Vector3() : FirePointsMean(c.points);
        EXPECT_NEAR(eng::Vector3::Distance(guide->CastPos(), want), 0, 1e-5);
        EXPECT_FLOAT_EQ(guide->CastHeight(), want.y);
    }
    // Main1 lies off the tank's centre: the offset is its ground distance, negative against the aim.
    guide->ActiveInstructor(FRONT);
    const eng::Vector3 d = guide->CastPos() - tank->Go()->transform()->position();
    const eng::Vector2 xz(d.x, d.z);
    ASSERT_GT(xz.magnitude(), 0.5f);
    EXPECT_NEAR(guide->GetFireOffsetXZMag(xz.normalized()), xz.magnitude(), 1e-5);
    EXPECT_NEAR(guide->GetFireOffsetXZMag(xz.normalized() * -1.0f), -xz.magnitude(), 1e-5);
}

TEST_F(HeroSkillInstructorCompTest, TheSlingThrowsFromTheCastHeightAndBendsItsArrowAlongTheFlight) {
    const float vy10 = 10 * kSin45;
    guide->ActiveInstructor(SLING);
    // Up and back in 2 vy / g, then the fall in 0.1 s steps while the fallen distance is at most h.
    EXPECT_NEAR(guide->GetServerT(10, 0), 2 * vy10 / 10 + 0.1f, 1e-5) << "h = 0 still takes one step";
    EXPECT_NEAR(guide->GetServerT(10, -1), 2 * vy10 / 10, 1e-5);
    EXPECT_NEAR(guide->GetServerT(10, 1), 2 * vy10 / 10 + 0.2f, 1e-5);
    EXPECT_NEAR(guide->GetDistance(10, -1), kSin45 * 10 * 2 * vy10 / 10, 1e-4);
    for (float h : {0.0f, 0.8f, 3.0f}) {
        const float exact = 2 * vy10 / 10 + (std::sqrt(2 * 10 * h + vy10 * vy10) - vy10) / 10;
        EXPECT_NEAR(guide->GetClientT(10, h), exact, 1e-5) << h;
        EXPECT_NEAR(guide->GetT(10, h), exact, 1e-4) << h;
    }
    EXPECT_GE(guide->GetClientT(10, -100), 0) << "a negative root is read as 0";

    // A stick of 0.7 throws at 7 from the cast height less the ball radius.
    Aim(SLING, {0.7f, 0});
    const eng::Vector3 c = guide->CastPos();
    const float h = c.y - 0.2f;
    const float r = guide->GetDistance(7, h) + guide->GetFireOffsetXZMag({1, 0});
    ASSERT_GT(r, 1);
    EXPECT_NEAR(guide->OutputDirParam().magnitude(), 0.5f, 1e-5);
    EXPECT_TRUE(Shown(P(Part::SlingCircle)));
    EXPECT_TRUE(Shown(P(Part::SlingArrow)));
    EXPECT_NEAR(P(Part::SlingCircle)->transform()->localPosition().x, r, 1e-4);
    EXPECT_NEAR(P(Part::SlingArrow)->transform()->localScale().x, guide->GetDistance(7, h), 1e-4);
    EXPECT_NEAR(eng::Vector3::Distance(P(Part::SlingArrow)->transform()->position(), c), 0, 1e-5);
    EXPECT_TRUE(guide->Shape().circle);
    EXPECT_NEAR(guide->Shape().circleCentre.x, P(Part::SlingCircle)->transform()->position().x, 1e-5);

    // Rows i and i + k take the flight's height at T i / k; the texture repeats 0.3 per started unit.
    auto* filter = P(Part::SlingArrow)->GetComponent<eng::MeshFilter>();
    const auto& v = filter->sharedMesh()->vertices();
    ASSERT_EQ(v.size(), 32u);
    const float T = guide->GetClientT(7, h), vy = 7 * kSin45;
    for (std::size_t i = 0; i < 16; ++i) {
        const float t = T * static_cast<float>(i) / 16;
        EXPECT_NEAR(v[i].y, vy * t - 5 * t * t, 1e-4) << i;
        EXPECT_FLOAT_EQ(v[i + 16].y, v[i].y) << i;
        EXPECT_FLOAT_EQ(v[i].x, static_cast<float>(i) / 15) << "x is kept";
    }
    const eng::Vector2 scale = Mat(P(Part::SlingArrow))->GetTextureScale("_MainTex");
    EXPECT_FLOAT_EQ(scale.x, 1);
    EXPECT_FLOAT_EQ(scale.y, std::ceil(guide->GetDistance(7, h)) * 0.3f);
    // The template's own mesh is untouched.
    auto* tpl =
        dynamic_cast<eng::SceneObject*>(const_cast<orn::IAssetHandle*>(guide->SkillInstructorRef())->Asset());
    ASSERT_NE(tpl, nullptr);
    const auto& shared = tpl->transform()
                             ->Find("instructor/sling_arrow")
                             ->sceneObject()
                             ->GetComponent<eng::MeshFilter>()
                             ->sharedMesh()
                             ->vertices();
    EXPECT_FLOAT_EQ(shared[5].y, 0);

    // At the cancel edge the circle sits at the throw distance of the minimum velocity.
    Move({0.4f, 0});
    EXPECT_NEAR(P(Part::SlingCircle)->transform()->localPosition().x,
                guide->GetDistance(4, h) + guide->GetFireOffsetXZMag({1, 0}), 1e-4);
    // The range is the full throw.
    EXPECT_NEAR(guide->skillRange(), guide->GetDistance(10, h), 1e-5);
    EXPECT_NEAR(guide->skillRadius(), 0.2f, 1e-6);
}

TEST_F(HeroSkillInstructorCompTest, ASlingWithoutGravityThrowsNothingAndSaysSoOncePerAim) {
    Aim(FLAT_SLING, {1, 0});
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(guide->GetServerT(10, 1), 0);
        EXPECT_FLOAT_EQ(guide->GetClientT(10, 1), 0);
        EXPECT_FLOAT_EQ(guide->GetDistance(10, 1), 0);
        guide->Update();
    }
    EXPECT_EQ(Count(eng::LogKind::Warning, "bad sling gravity:" + std::to_string(FLAT_SLING)), 1);
    for (const auto& p : P(Part::SlingArrow)->GetComponent<eng::MeshFilter>()->sharedMesh()->vertices())
        EXPECT_FLOAT_EQ(p.y, 0);
    // A fall that never ends is cut after 100 s of steps.
    guide->ActiveInstructor(SLING);
    const float t = guide->GetServerT(10, 1e30f);
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_NEAR(t, 2 * 10 * kSin45 / 10 + 100, 0.01);
    EXPECT_EQ(Count(eng::LogKind::Warning, "bad sling gravity:" + std::to_string(SLING)), 1);
}

TEST_F(HeroSkillInstructorCompTest, TheChargeTimerFollowsTheMatchClockAndStandsStillWhileBlocked) {
    Aim(CHARGE, {1, 0});
    const float three = StepMatch(3);
    ASSERT_GT(three, 0);
    EXPECT_NEAR(guide->ChargeTimer(), three, 1e-5);
    // Another skill's flag changes nothing; this skill's flag stops the timer until it clears.
    bus().EmitEvent(SkillInstructorCancelFlagEvent(SNIPER, true));
    EXPECT_FALSE(guide->CancelFlag());
    bus().EmitEvent(SkillInstructorCancelFlagEvent(CHARGE, true));
    EXPECT_TRUE(guide->CancelFlag());
    const float held = guide->ChargeTimer();
    th().Step(5);
    EXPECT_FLOAT_EQ(guide->ChargeTimer(), held);
    EXPECT_EQ(Mat(P(Part::GeneralRayMain))->GetColor("_TintColor"), HeroSkillInstructorComp::canceledColor);
    bus().EmitEvent(SkillInstructorCancelFlagEvent(CHARGE, false));
    const float two = StepMatch(2);
    EXPECT_NEAR(guide->ChargeTimer(), held + two, 1e-5);
    // The match's time scale counts.
    clock->TimeScale = 2;
    const float scaled = StepMatch(1);
    EXPECT_GT(scaled, 0.02f);
    EXPECT_NEAR(guide->ChargeTimer(), held + two + scaled, 1e-5);
    clock->TimeScale = 1;
    // The flag is kept across aims; a new aim starts the timer at 0.
    bus().EmitEvent(SkillInstructorCancelFlagEvent(CHARGE, true));
    guide->DeactiveInstructor();
    guide->ActiveInstructor(CHARGE);
    EXPECT_FLOAT_EQ(guide->ChargeTimer(), 0);
    EXPECT_TRUE(guide->CancelFlag());
}

TEST_F(HeroSkillInstructorCompTest, AChargeRayGrowsWithTheMatchClockAndTurnsToTheFullColour) {
    th().SetFrameDelta(0.25);
    Aim(CHARGE, {1, 0});
    EXPECT_FLOAT_EQ(guide->skillRange(), 4);
    EXPECT_FLOAT_EQ(P(Part::GeneralRay)->transform()->localScale().x, 4);
    float t = StepMatch(1);
    EXPECT_EQ(Mat(P(Part::GeneralRayMain))->GetColor("_TintColor"),
              HeroSkillInstructorComp::chargeStartColor);
    t += StepMatch(3); // 1 s
    EXPECT_NEAR(guide->ChargeTimer(), t, 1e-5);
    const float range = 4 + 6 * t / 2;
    EXPECT_NEAR(guide->skillRange(), range, 1e-4);
    EXPECT_NEAR(P(Part::GeneralRay)->transform()->localScale().x, range, 1e-4);
    EXPECT_NEAR(P(Part::GeneralRayEnd)->transform()->localScale().z, -2.0f / range, 1e-5);
    EXPECT_EQ(Mat(P(Part::GeneralRayEnd))->GetColor("_TintColor"), HeroSkillInstructorComp::chargeStartColor);
    th().Step(8);
    EXPECT_FLOAT_EQ(guide->skillRange(), 10);
    for (Part p :
         {Part::GeneralRayMain, Part::GeneralRayEnd, Part::GeneralBounceRayMain, Part::GeneralBounceRayEnd})
        EXPECT_EQ(Mat(P(p))->GetColor("_TintColor"), HeroSkillInstructorComp::chargeEndColor);
}

TEST_F(HeroSkillInstructorCompTest, EveryAimFrameMovesTheCameraAndTheResetFollowsTheDelayUnlessANewAimBegan) {
    const float a = 0.6f;
    Aim(GUN, {std::cos(a), std::sin(a)});
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_NEAR(offsets[0].offset.x, 2 * std::cos(a), 1e-5);
    EXPECT_NEAR(offsets[0].offset.y, 1.5f, 1e-6);
    EXPECT_NEAR(offsets[0].offset.z, 2 * std::sin(a), 1e-5);
    EXPECT_TRUE(offsets[0].smooth);
    th().Step(3); // the first frame's placement was the move's
    EXPECT_EQ(offsets.size(), 3u) << "one per frame while aiming";
    guide->DeactiveInstructor();
    offsets.clear();
    th().StepFor(0.4);
    EXPECT_TRUE(offsets.empty());
    th().StepFor(0.2);
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0].offset, eng::Vector3());
    EXPECT_FALSE(offsets[0].smooth);
    EXPECT_EQ(guide->CurrentSkillTargets(), std::nullopt);

    // A new aim inside the delay keeps its own offset.
    Aim(GUN, {1, 0});
    guide->DeactiveInstructor();
    Aim(GUN, {0, 1});
    offsets.clear();
    th().StepFor(1);
    ASSERT_FALSE(offsets.empty());
    for (const auto& o : offsets)
        EXPECT_NE(o.offset, eng::Vector3());

    // No forward move: not smooth. No aim parameters: no event and no reset.
    guide->DeactiveInstructor();
    th().StepFor(1);
    tank->SetAimParams({});
    offsets.clear();
    Aim(GUN, {1, 0});
    th().Step(2);
    guide->DeactiveInstructor();
    th().StepFor(1);
    EXPECT_TRUE(offsets.empty());
    PlayerComp::AimTable flat;
    flat.insert_or_assign(GUN, BattleAimParams{1, 0, 0});
    tank->SetAimParams(flat);
    Aim(GUN, {1, 0});
    ASSERT_FALSE(offsets.empty());
    EXPECT_FALSE(offsets.back().smooth);
}

TEST_F(HeroSkillInstructorCompTest, OnlyTheLocalPlayersDirectionsAreHeard) {
    guide->ActiveInstructor(GUN);
    bus().EmitEvent(ChoosingSkillDirEvent({0, 1}, 4));
    EXPECT_EQ(guide->DirParam(), eng::Vector2());
    EXPECT_FALSE(Shown(P(Part::GeneralRay)));
    Move({0, 1});
    EXPECT_EQ(guide->DirParam(), eng::Vector2(0, 1));
    EXPECT_TRUE(Shown(P(Part::GeneralRay)));
    // Along the barrel, with a tiny length.
    guide->ResetDir();
    const float b = tank->CurrentBarrelDegY() * 0.017453292f;
    EXPECT_NEAR(guide->DirParam().x, std::sin(b) * 0.0001f, 1e-9);
    EXPECT_NEAR(guide->DirParam().y, std::cos(b) * 0.0001f, 1e-9);
}

TEST_F(HeroSkillInstructorCompTest, NothingShowsBeforeTheTemplateAndDestroyLetsItGo) {
    // A second guide on another tank, not loaded yet.
    PlayerComp& other = AddTank(2, {5, 0, 0});
    auto* early = other.Owner()->CompMgr().AddComp(std::make_unique<HeroSkillInstructorComp>());
    early->ActiveInstructor(GUN);
    EXPECT_FALSE(early->GetActive());
    early->SetInstructorDir({1, 0});
    EXPECT_EQ(early->DirParam(), eng::Vector2()) << "ignored";
    early->Update();
    EXPECT_FALSE(early->Shape().shown);
    ASSERT_TRUE(th().StepUntil([&] { return early->Get(Part::Root) != nullptr; }, 10));
    EXPECT_FALSE(Shown(early->Get(Part::Instructor)));
    EXPECT_EQ(res().RefCount(std::string(HeroSkillInstructorComp::PREFAB)), 2);
    early->OnDestroy();

    // The local guide: placed under the tank's parent, hidden until aimed.
    EXPECT_EQ(P(Part::Root)->transform()->parent(), tank->Go()->transform()->parent());
    EXPECT_FALSE(Shown(P(Part::Instructor)));
    tank->Go()->transform()->SetPosition({2, 0, 1});
    guide->Update();
    EXPECT_EQ(P(Part::Root)->transform()->position(), eng::Vector3(2, 0, 1));
    const orn::IAssetHandle* handle = guide->SkillInstructorRef();
    ASSERT_NE(handle, nullptr);
    eng::Weak<eng::SceneObject> root(P(Part::Root));
    guide->OnDestroy();
    th().Step();
    EXPECT_EQ(root.Get(), nullptr);
    EXPECT_EQ(guide->SkillInstructorRef(), nullptr);
    EXPECT_EQ(handle->RefCount(), 0);
    EXPECT_EQ(bus().HandlerCount(SkillInstructorCancelFlagEvent::NAME), 0u);

    // A completion after destroy takes nothing.
    PlayerComp& third = AddTank(3, {-5, 0, 0});
    auto* late = third.Owner()->CompMgr().AddComp(std::make_unique<HeroSkillInstructorComp>());
    late->OnDestroy();
    th().Step(5);
    EXPECT_EQ(late->Get(Part::Root), nullptr);
    EXPECT_EQ(res().RefCount(std::string(HeroSkillInstructorComp::PREFAB)), 0);
}

} // namespace
} // namespace skarn::test
