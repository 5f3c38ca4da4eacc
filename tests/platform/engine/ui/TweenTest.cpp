/*
 * Steps tween components frame by frame on a test host and checks the values they write to canvas
 * groups, graphics, transforms and cameras. Each fixture test starts with one object holding a
 * canvas group, and most add a fade from 0 to 1 whose callback raises a shared counter. Time moves
 * only when a test calls Step or StepFor, so values read straight after a call show what that call
 * did by itself. The later tests cover order between behaviours, changes made from callbacks, and
 * cloning in mid-run.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/tween/Easing.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace {

using eng::TweenMethod;

// The ease-in and ease-out midpoints follow a quarter sine wave: sin(45°) is 0.70711 and 1 -
// cos(45°) is 0.29289. Bounce-out at 0.5 lies on its second arc, 7.5625 * (0.5 - 1.5/2.75)^2 +
// 0.75 = 0.765625, and bounce-in is its mirror, 1 - 0.765625 = 0.234375.
TEST(EasingTest, ValuesAtHalfAndEnds) {
    struct Case {
        TweenMethod m;
        float half;
    };
    const Case cases[] = {
        {TweenMethod::Linear, 0.5f},        {TweenMethod::EaseIn, 0.29289f},
        {TweenMethod::EaseOut, 0.70711f},   {TweenMethod::EaseInOut, 0.5f},
        {TweenMethod::BounceIn, 0.234375f}, {TweenMethod::BounceOut, 0.765625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.m));
        // The midpoints get a tolerance because the table holds rounded constants. The ends are
        // compared exactly, since a finished tween must land on its target and not just near it,
        // and inputs outside 0..1 clamp to the nearer end.
        EXPECT_NEAR(eng::Ease(c.m, 0.5f), c.half, 1e-5f);
        EXPECT_EQ(eng::Ease(c.m, 0.0f), 0.0f);
        EXPECT_EQ(eng::Ease(c.m, 1.0f), 1.0f);
        EXPECT_EQ(eng::Ease(c.m, -1.0f), 0.0f);
        EXPECT_EQ(eng::Ease(c.m, 2.0f), 1.0f);
    }
    // In-out is symmetric about the middle; bounce-out touches 1 at each bounce's end.
    EXPECT_NEAR(eng::Ease(TweenMethod::EaseInOut, 0.25f) + eng::Ease(TweenMethod::EaseInOut, 0.75f), 1.0f,
                1e-6f);
    // The first arc is 7.5625 * t^2, and 2.75^2 is 7.5625, so at t = 1/2.75 it reaches 1.
    EXPECT_NEAR(eng::Ease(TweenMethod::BounceOut, 1.0f / 2.75f), 1.0f, 1e-6f);
}

// Members are initialised in declaration order, so the host exists before the object and its
// canvas group are created, and it is destroyed after the other members.
class TweenTest : public ::testing::Test {
protected:
    eng::TestHost th;
    eng::SceneObject* obj = eng::SceneObject::Create("Fade");
    eng::CanvasGroup* group = obj->AddComponent<eng::CanvasGroup>();
    int finished = 0;

    // Builds a 0.4 s fade from 0 to 1. The fields are set before ResetToBeginning because the
    // reset writes `from` to the group at once, which is why alpha is already 0 before the first
    // step.
    eng::TweenAlpha* Fade(float delay = 0.0f) {
        auto* t = obj->AddComponent<eng::TweenAlpha>();
        t->from = 0;
        t->to = 1;
        t->duration = 0.4f;
        t->delay = delay;
        t->SetOnFinished([this] { ++finished; });
        t->ResetToBeginning();
        t->PlayForward();
        return t;
    }
};

TEST_F(TweenTest, AlphaLinearHalfwayAndFinishesOnce) {
    eng::TweenAlpha* t = Fade();
    EXPECT_EQ(group->alpha, 0.0f);
    // 0.2 s of a 0.4 s fade is factor 0.5, so alpha is 0 + 0.5 * (1 - 0) = 0.5; the second 0.2 s
    // brings it to exactly 1.
    th.StepFor(0.2);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
    EXPECT_TRUE(t->enabled());
    th.StepFor(0.2);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(t->enabled());
    // Ten more frames show that a tween which has disabled itself does not report its end again.
    th.Step(10);
    EXPECT_EQ(finished, 1);
}

TEST_F(TweenTest, DelayShiftsAndResetAppliesFrom) {
    eng::TweenAlpha* t = Fade(0.1f);
    // These 0.1 s only use up the delay, so alpha has not moved yet. The next 0.2 s are the first
    // half of the 0.4 s duration.
    th.StepFor(0.1);
    EXPECT_NEAR(group->alpha, 0.0f, 1e-4f);
    th.StepFor(0.2);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
    // No step follows the reset or the factor write, so both must reach the group within the call.
    t->ResetToBeginning();
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_EQ(t->tweenFactor(), 0.0f);
    t->SetTweenFactor(0.75f);
    EXPECT_NEAR(group->alpha, 0.75f, 1e-6f) << "writing the factor samples at once";
}

TEST_F(TweenTest, DisablingMidRunCallsNothing) {
    eng::TweenAlpha* t = Fade();
    th.StepFor(0.2);
    t->SetEnabled(false);
    float at = group->alpha;
    // One second is well past the 0.2 s the fade had left, so a tween still running would have
    // reached 1 and raised the counter.
    th.StepFor(1.0);
    EXPECT_EQ(group->alpha, at);
    EXPECT_EQ(finished, 0);
}

TEST_F(TweenTest, UnscaledRunsAtTimeScaleZero) {
    eng::TweenAlpha* t = Fade();
    eng::Time::SetTimeScale(0);
    th.StepFor(0.2);
    EXPECT_EQ(group->alpha, 0.0f) << "game-time tween stands still";
    // The flag is switched on a tween already under way. Alpha then reaches 0.5 and not 1, so the
    // 0.2 s spent at time scale zero are not made up afterwards.
    t->ignoreTimeScale = true;
    th.StepFor(0.2);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
}

TEST_F(TweenTest, BeginReusesComponentAndSetOnFinishedReplaces) {
    // The second Begin finds the component made by the first and gives it a new duration and
    // target, so the object still holds a single TweenAlpha.
    auto* a = eng::TweenAlpha::Begin(obj, 0.5f, 0.25f);
    auto* b = eng::TweenAlpha::Begin(obj, 0.2f, 0.0f);
    EXPECT_EQ(a, b);
    EXPECT_EQ(obj->GetComponents<eng::TweenAlpha>().size(), 1u);
    EXPECT_EQ(b->duration, 0.2f);
    int first = 0, second = 0;
    b->SetOnFinished([&] { ++first; });
    b->SetOnFinished([&] { ++second; });
    // 0.2 s is enough only if the second duration took over; under the first one the tween would
    // be at 0.4 of its way and no callback would have run.
    th.StepFor(0.2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(group->alpha, 0.0f);
}

TEST_F(TweenTest, FinishedCallbackMayDestroyTheObject) {
    eng::TweenAlpha* t = Fade();
    eng::Weak<eng::SceneObject> w(obj);
    int other = 0;
    // Three callbacks are now queued: the fixture's counter, this one and the one below. The last
    // must still run although the object has been given up for destruction in between.
    t->AddOnFinished([this] { eng::Destroy(obj); });
    t->AddOnFinished([&other] { ++other; });
    // The fade ends at 0.4 s, so the rest of the 0.5 s leaves time for the destruction to be
    // carried out and the weak reference to empty.
    th.StepFor(0.5);
    EXPECT_FALSE(w);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(other, 1);
}

TEST_F(TweenTest, AlphaFallsBackToGraphicAndOtherTweenersDriveTheirProperty) {
    eng::SceneObject* g = eng::SceneObject::Create("Graphic");
    auto* img = g->AddComponent<eng::Image>();
    // This object has no CanvasGroup, so the tween writes the alpha of the image's colour. With a
    // duration of zero the final value is applied inside Begin and the component is left disabled.
    auto* ta = eng::TweenAlpha::Begin(g, 0.0f, 0.25f);
    EXPECT_FALSE(ta->enabled());
    EXPECT_EQ(img->color().a, 0.25f);

    eng::SceneObject* child = eng::SceneObject::Create("Child", g->transform());
    // The child was created before its parent moved and is carried along, so its world x is 100
    // when the position tween begins.
    g->transform()->SetPosition({100, 0, 0});
    auto* tp = eng::TweenPosition::Begin(child, 0.5f, {10, 0, 0}, true);
    auto* ts = eng::TweenScale::Begin(child, 0.5f, {3, 3, 3});
    ts->method = TweenMethod::EaseOut;
    // Half of 0.5 s gives world x = 100 + 0.5 * (10 - 100) = 55. The scale tween uses ease-out,
    // which is 0.70711 at the middle, so it stands at 1 + 2 * 0.70711 = 2.41421.
    th.StepFor(0.25);
    EXPECT_NEAR(child->transform()->position().x, 55.0f, 1e-3f) << "world space from (100,0,0) to (10,0,0)";
    EXPECT_NEAR(child->transform()->localScale().x, 1.0f + 2.0f * 0.70711f, 1e-3f);
    EXPECT_TRUE(tp->enabled());

    auto* tr = child->AddComponent<eng::TweenRotation>();
    tr->from = {0, 0, 0};
    tr->to = {0, 90, 0};
    tr->duration = 0.5f;
    // No PlayForward is needed here: an added tween is enabled and runs forward, reaching 45 of 90
    // degrees after half its duration.
    tr->ResetToBeginning();
    th.StepFor(0.25);
    EXPECT_NEAR(child->transform()->localEulerAngles().y, 45.0f, 1e-2f);

    auto* cam = eng::SceneObject::Create("Cam")->AddComponent<eng::Camera>();
    auto* tf = eng::TweenFov::Begin(cam->sceneObject(), 0.5f, 30.0f);
    th.StepFor(0.5);
    EXPECT_EQ(cam->fieldOfView, 30.0f);
    EXPECT_FALSE(tf->enabled());
}

TEST_F(TweenTest, ADerivedTweenersOwnUpdateIsCalled) {
    // Overrides Update itself, not the sampling hook, so the count rises only if the host makes
    // the virtual call even for a type derived from a built-in tween.
    struct OwnUpdate : eng::TweenAlpha {
        int updates = 0;
        void Update() override {
            ++updates;
            TweenAlpha::Update();
        }
    };
    auto* t = obj->AddComponent<OwnUpdate>();
    t->from = 0.0f;
    t->to = 1.0f;
    t->duration = 0.4f;
    th.StepFor(0.2);
    EXPECT_GT(t->updates, 0);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
}

// Tweens are stepped with the other behaviours' updates in creation order, whatever runs of them the host
// hands over together; what a callback removes or adds, or an update throws, acts as with one update call
// per behaviour.
TEST_F(TweenTest, TweensStepInCreationOrderAmongOtherBehaviours) {
    // Copies the alphas at the moment its own Update runs. Comparing them with values read between
    // steps tells whether a tween wrote before or after this behaviour in the same frame.
    struct Watch : eng::Behaviour {
        std::vector<const eng::CanvasGroup*> groups;
        std::vector<float> seen;
        void Update() override {
            for (const eng::CanvasGroup* g : groups) {
                seen.push_back(g->alpha);
            }
        }
    };
    // Counts before it may throw, so `updates` includes a failing call.
    struct Throwing : eng::TweenAlpha {
        int updates = 0;
        bool fail = false;

    protected:
        void OnUpdate(float f, bool done) override {
            ++updates;
            if (fail) {
                throw std::runtime_error("update failed");
            }
            TweenAlpha::OnUpdate(f, done);
        }
    };
    // Begin fixes the target at 1; `from` is then forced to 0 and the reset writes it, so each
    // fade starts from a known alpha.
    auto fade = [](eng::SceneObject* o, float duration) {
        auto* t = eng::TweenAlpha::Begin(o, duration, 1.0f);
        t->from = 0.0f;
        t->ResetToBeginning();
        return t;
    };
    auto object = [](const char* name) {
        eng::SceneObject* o = eng::SceneObject::Create(name);
        o->AddComponent<eng::CanvasGroup>();
        return o;
    };
    eng::SceneObject* o1 = object("A");
    eng::SceneObject* o2 = object("B");
    eng::SceneObject* o3 = object("C");
    auto* g1 = o1->GetComponent<eng::CanvasGroup>();
    auto* g2 = o2->GetComponent<eng::CanvasGroup>();
    auto* g3 = o3->GetComponent<eng::CanvasGroup>();
    // The order of these creations is what the test measures: first watcher, first fade, second
    // watcher, second fade, throwing tween, third fade. Moving a line changes the expected values
    // below.
    auto* before = o1->AddComponent<Watch>();
    eng::TweenAlpha* t1 = fade(o1, 0.05f);
    auto* between = o2->AddComponent<Watch>();
    eng::TweenAlpha* t2 = fade(o2, 1.0f);
    auto* derived = eng::SceneObject::Create("D")->AddComponent<Throwing>();
    fade(o3, 1.0f);
    before->groups = {g1};
    between->groups = {g1, g2};
    th.Step();
    const float a1 = g1->alpha, a2 = g2->alpha;
    th.Step();
    // One group watched over two frames gives 2 entries, two groups give 4. Index 1 of the first
    // list and indexes 2 and 3 of the second therefore belong to the second frame.
    ASSERT_EQ(before->seen.size(), 2u);
    ASSERT_EQ(between->seen.size(), 4u);
    EXPECT_EQ(before->seen[1], a1) << "runs before the tween created after it";
    EXPECT_EQ(between->seen[2], g1->alpha) << "sees the earlier tween's write of this frame";
    EXPECT_EQ(between->seen[3], a2) << "but not the later one's";
    EXPECT_NE(g2->alpha, a2);
    EXPECT_EQ(derived->updates, 2) << "a derived tweener's override is called";

    // Finishing, the first tween's callback destroys the second and adds a tween that waits a frame; the
    // derived one throws: the tween after it in the same run still steps.
    eng::TweenAlpha* added = nullptr;
    // The first fade lasts 0.05 s and ends on the third step, so the callback runs in the middle
    // of that frame's updates, before the destroyed tween's turn.
    t1->SetOnFinished([&] {
        eng::DestroyImmediate(t2);
        added = fade(o2, 1.0f);
    });
    derived->fail = true;
    const float b2 = g2->alpha, b3 = g3->alpha;
    th.Step();
    EXPECT_EQ(g1->alpha, 1.0f);
    EXPECT_FALSE(t1->enabled());
    EXPECT_EQ(g2->alpha, 0.0f) << "only the added tween's reset wrote it";
    // Alpha was above 0 before this step, so the 0 just read can only come from the reset inside
    // the callback.
    EXPECT_NE(b2, 0.0f);
    EXPECT_GT(g3->alpha, b3) << "the tween after a throwing update still steps";
    EXPECT_TRUE(th.HasLine(eng::LogKind::Exception, "update failed"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->tweenFactor(), 0.0f) << "an added behaviour waits for the next update phase";
    th.Step();
    EXPECT_GT(added->tweenFactor(), 0.0f);
}

// Clones an object while its two tweens are running. The copies must keep settings and progress
// but write to the copy's own transform and group.
TEST_F(TweenTest, AClonedRunningTweenGoesOnFromItsPlaceOnItsOwnObject) {
    eng::SceneObject* src = eng::SceneObject::Create("Src");
    auto* srcGroup = src->AddComponent<eng::CanvasGroup>();
    auto* move = eng::TweenPosition::Begin(src, 1.0f, {100, 0, 0});
    auto* fade = eng::TweenAlpha::Begin(src, 1.0f, 0.0f);
    move->delay = 0.1f;
    move->method = TweenMethod::EaseIn;
    // Stops in mid-run: neither one-second tween has ended, and the move's delay is over by the
    // time its factor is checked below.
    for (int i = 0; i < 15; ++i) {
        th.Step();
    }
    eng::SceneObject* copy = eng::Instantiate(src);
    auto* cmove = copy->GetComponent<eng::TweenPosition>();
    auto* cfade = copy->GetComponent<eng::TweenAlpha>();
    ASSERT_NE(cmove, nullptr);
    ASSERT_NE(cfade, nullptr);
    EXPECT_EQ(cmove->delay, 0.1f);
    EXPECT_EQ(cmove->method, TweenMethod::EaseIn);
    EXPECT_EQ(cmove->tweenFactor(), move->tweenFactor());
    const eng::Vector3 srcAt = src->transform()->localPosition();
    auto* copyGroup = copy->GetComponent<eng::CanvasGroup>();
    ASSERT_NE(copyGroup, nullptr);
    // Puts values on the copy that neither tween would produce. If a cloned tween still wrote to
    // the source, the copy would keep -5 and 0.5 and the comparisons below would fail.
    copy->transform()->SetLocalPosition({-5, -5, -5});
    copyGroup->alpha = 0.5f;
    th.Step();
    // Both stepped the same frame from the same state; each wrote its own object.
    EXPECT_EQ(cmove->tweenFactor(), move->tweenFactor());
    EXPECT_GT(move->tweenFactor(), 0.0f);
    EXPECT_EQ(copy->transform()->localPosition().x, src->transform()->localPosition().x);
    EXPECT_GT(src->transform()->localPosition().x, srcAt.x);
    EXPECT_EQ(cfade->tweenFactor(), fade->tweenFactor());
    EXPECT_EQ(copyGroup->alpha, srcGroup->alpha);
    EXPECT_LT(srcGroup->alpha, 1.0f);
}

} // namespace
