/*
 * Checks the UI test kit and the framework's built-in templates by loading them, instantiating
 * them and looking at the resulting components. Loads from the fake store are asynchronous: a
 * request is made, the host is stepped, and only then are status and asset read. Loads from a
 * catalogue or by built-in path return the template directly. In each case the template is a
 * prototype, and the tests work on clones made with Instantiate.
 */
#include <gtest/gtest.h>

#include "platform/engine/ui/UiBuiltins.h"

#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/UiKit.h"

namespace {

using uikit::FakeBundleStore;
using uikit::Tpl;

// Counts OnCreate calls. The counter is static because the test hands over a value and never sees
// the instances made from it; it is shared, so a test must set it to 0 first.
class CreateCounter : public eng::Behaviour {
public:
    static inline int creates = 0;
    void OnCreate() override { ++creates; }
};

class UiKitTest : public ::testing::Test {
protected:
    eng::TestHost th;
    // Registered under the bundle name "ui", the name the LoadAsync calls below pass; it is
    // declared after the host and so created after it.
    std::shared_ptr<FakeBundleStore> store = FakeBundleStore::Register("ui");
};

TEST_F(UiKitTest, TemplateLoadsOnNextStepAndInstancesAreIndependent) {
    CreateCounter::creates = 0;
    store->Add(Tpl("ui_sample").Root(CreateCounter{}).Child("Body/Title", eng::Text{}));
    eng::SceneObject* loaded = nullptr;
    // The callback writes to the local `loaded`, which stays in scope beyond the step that
    // completes the request.
    eng::AssetRequest req =
        eng::Assets::LoadAsync("ui", "ui_sample.prefab", [&](const eng::AssetRequestState& r) {
            loaded = dynamic_cast<eng::SceneObject*>(r.asset);
        });
    EXPECT_FALSE(req->isDone) << "never inside the call";
    EXPECT_EQ(CreateCounter::creates, 0) << "templates run no hooks";
    th.Step();
    ASSERT_TRUE(req->isDone);
    EXPECT_EQ(req->status, eng::ASSET_OK);
    ASSERT_NE(loaded, nullptr);
    // The template stays inactive while its clones come up active, which keeps it out of the
    // running scene.
    EXPECT_FALSE(loaded->activeInHierarchy());
    EXPECT_EQ(eng::SceneObject::Find("ui_sample"), nullptr) << "templates are not found in the scene";
    EXPECT_EQ(store->LoadCount("ui_sample.prefab"), 1);

    eng::SceneObject* a = eng::Instantiate(loaded);
    eng::SceneObject* b = eng::Instantiate(loaded);
    // Two clones give two calls, and none came from the load, so hooks run for instances only.
    EXPECT_EQ(CreateCounter::creates, 2);
    EXPECT_TRUE(a->activeInHierarchy());
    auto* ta = a->transform()->Find("Body/Title")->sceneObject()->GetComponent<eng::Text>();
    auto* tb = b->transform()->Find("Body/Title")->sceneObject()->GetComponent<eng::Text>();
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    // Text set on one clone must not show up in the other, which would happen if they shared the
    // component.
    ta->SetText("first");
    EXPECT_EQ(tb->text(), "");
    // "Body" was named only as part of the path "Body/Title"; the kit creates such in-between
    // nodes with a RectTransform as well.
    EXPECT_NE(dynamic_cast<eng::RectTransform*>(a->transform()->Find("Body")), nullptr);
}

TEST_F(UiKitTest, ScriptedFailureLatencyAndUnknownName) {
    store->Add(uikit::SampleScreen(false));
    // The latency applies to assets the store knows. The unknown name is answered on the first
    // step, while the scripted failure stays pending until the third.
    store->SetLatency(3);
    // The scripted status reaches the request unchanged, as -5 with a null asset.
    store->Fail("ui_sample.prefab", -5);
    eng::AssetRequest failed = eng::Assets::LoadAsync("ui", "ui_sample.prefab");
    eng::AssetRequest unknown = eng::Assets::LoadAsync("ui", "ui_nothing.prefab");
    th.Step();
    EXPECT_TRUE(unknown->isDone);
    EXPECT_EQ(unknown->status, eng::ASSET_NOT_FOUND);
    EXPECT_FALSE(failed->isDone);
    th.Step(2);
    EXPECT_TRUE(failed->isDone);
    EXPECT_EQ(failed->status, -5);
    EXPECT_EQ(failed->asset, nullptr);

    store->ClearFailures();
    eng::AssetRequest ok = eng::Assets::LoadAsync("ui", "ui_sample.prefab");
    // Three steps are needed again because clearing the failures leaves the latency in place.
    th.Step(3);
    EXPECT_EQ(ok->status, eng::ASSET_OK);
    // The failed load counts as well, so one failure and one success make 2.
    EXPECT_EQ(store->LoadCount("ui_sample.prefab"), 2);
    EXPECT_TRUE(th.HasLine(eng::LogKind::Warning, "ui_nothing.prefab"));
}

TEST_F(UiKitTest, SampleWithAndWithoutTransitionAnimator) {
    for (bool withAnimator : {false, true}) {
        SCOPED_TRACE(withAnimator);
        uikit::Tpl t = uikit::SampleScreen(withAnimator);
        // A local catalogue returns the template at once, so this test never steps the host.
        eng::TemplateCatalog cat("x");
        cat.Add(t.assetName(), t.Builder());
        eng::SceneObject* inst = eng::Instantiate(cat.Get("ui_sample.prefab"));
        EXPECT_EQ(inst->GetComponent<eng::Animator>() != nullptr, withAnimator);
        eng::Transform* close = inst->transform()->Find("Body/Close");
        ASSERT_NE(close, nullptr);
        auto* button = close->sceneObject()->GetComponent<eng::Button>();
        EXPECT_EQ(button->targetGraphic(), close->sceneObject()->GetComponent<eng::Image>())
            << "the clone's button targets the clone's image";
        if (withAnimator) {
            // The animator is already in its first state right after Instantiate, before any frame
            // has passed.
            EXPECT_EQ(inst->GetComponent<eng::Animator>()->currentStateName(), "Idle");
        }
    }
}

TEST_F(UiKitTest, FrameworkBuiltinsLoadByPath) {
    // The kit registers the shipped templates into the host's one built-in catalogue.
    EXPECT_EQ(uikit::RegisterBuiltins(), eng::TemplateCatalog::Builtin());
    // Registering again, through the kit or the framework, returns the same catalogue, so callers
    // need not check whether it was done before.
    EXPECT_EQ(eng::UiBuiltins::Register(), eng::TemplateCatalog::Builtin());
    auto* overlay = dynamic_cast<eng::SceneObject*>(eng::Assets::LoadBuiltin(uikit::CANVAS_OVERLAY_PATH));
    auto* cam = dynamic_cast<eng::SceneObject*>(eng::Assets::LoadBuiltin(uikit::CANVAS_CAM_PATH));
    auto* es = dynamic_cast<eng::SceneObject*>(eng::Assets::LoadBuiltin(uikit::EVENTSYSTEM_PATH));
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(es, nullptr);
    // An unknown path gives null and not an empty object, so the casts above would yield null for
    // a missing template too.
    EXPECT_EQ(eng::Assets::LoadBuiltin("orn/uiframework/nothing"), nullptr);
    EXPECT_EQ(eng::LayerMask::NameToLayer("ui_gfx"), uikit::UI_GFX_LAYER_INDEX);

    eng::SceneObject* canvasObj = eng::Instantiate(overlay);
    auto* canvas = canvasObj->GetComponent<eng::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->renderMode(), eng::RenderMode::ScreenSpaceOverlay);
    EXPECT_NE(canvasObj->GetComponent<eng::Raycaster>(), nullptr);
    // The camera variant is told apart from the overlay one by its render mode, read from a clone.
    EXPECT_EQ(eng::Instantiate(cam)->GetComponent<eng::Canvas>()->renderMode(),
              eng::RenderMode::ScreenSpaceCamera);
    // Instantiating is enough to make the event system current; no step is needed.
    eng::Instantiate(es);
    EXPECT_NE(eng::EventSystem::current(), nullptr);
}

} // namespace
