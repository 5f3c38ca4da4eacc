// Layers: building from a configuration, backs, blockers and closers, the top-mode rule, the settings
// records and the authored configuration.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/app/App.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/widget/OrnEmptyRaycast.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/framework/ui/frames/RecLogic.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace orn::testing {
namespace {

using FS = GUIFrame::FrameState;
using RM = GUIRenderMode;

// Builds a layer record with its flags off; a test sets the ones it needs. topMode is the mode a
// modal layer takes while it is the highest one displayed. It defaults to ScreenSpaceCamera here,
// whereas a fresh record has ScreenSpaceOverlay.
GUIFrameLayer MakeLayer(const char* name, int order, RM mode, RM topMode = RM::ScreenSpaceCamera) {
    GUIFrameLayer l;
    l.SetName(name);
    l.Order = order;
    l.Mode = mode;
    l.TopMode = topMode;
    return l;
}

// Registers three full-screen screens but prepares no layers. A test builds the layers it needs
// through Prepare, and one that does not call it works on a manager without layers.
class GUIFrameMgrLayerTest : public GuiFixture {
protected:
    GUIFrameMgrLayerTest() {
        for (const char* id : {"ui_a", "ui_b", "ui_c"})
            AddScreen(guikit::FullScreen(id));
    }
    // Steps at most 20 frames and returns false if the state is not reached. The frame is looked
    // up again on each step, because it may not be there yet or may have gone.
    bool StepTo(const std::string& id, FS state) {
        return th().StepUntil([&] { return fm().GetFrame(id) && fm().GetFrame(id)->State() == state; }, 20);
    }
    // The result of Find is used directly, so the layer must be prepared and path must name an
    // existing child of it.
    eng::SceneObject* Part(const std::string& layer, const char* path) {
        return Layer(layer)->LayerTransform->Find(path)->sceneObject();
    }
    // (back active, blocker active, closer graphic enabled)
    std::tuple<bool, bool, bool> Flags(const std::string& layer) {
        // Back and blocker are judged by whether their objects are active, the closer by whether
        // its raycast component is enabled.
        return {Part(layer, "other/back")->activeSelf(), Part(layer, "other/blocker")->activeSelf(),
                Part(layer, "other/closer")->GetComponent<OrnEmptyRaycast>()->enabled()};
    }
};

TEST_F(GUIFrameMgrLayerTest, StartCreatesRootCanvasesAndTheEventSystem) {
    ASSERT_NE(fm().ScreenOverlayRoot(), nullptr);
    ASSERT_NE(fm().ScreenCamRoot(), nullptr);
    EXPECT_EQ(fm().ScreenOverlayRoot()->sceneObject()->name(), "root_screen_overlay");
    EXPECT_EQ(fm().ScreenCamRoot()->sceneObject()->name(), "root_screen_cam");
    EXPECT_FLOAT_EQ(fm().ScreenCamRoot()->planeDistance(), 0.5f);
    ASSERT_NE(fm().ScreenCamRoot()->worldCamera(), nullptr);
    EXPECT_EQ(fm().ScreenCamRoot()->worldCamera(), App::GameMgr().SceneMgr().Camera().EngineCamera());
    ASSERT_NE(fm().EventSystem(), nullptr);
    EXPECT_EQ(fm().EventSystem()->name(), "orn_eventsystem");
    EXPECT_EQ(eng::EventSystem::current(), fm().EventSystem()->GetComponent<eng::EventSystem>());
    // One switch drives both roots, so hiding the UI leaves neither canvas showing.
    fm().SetCanvasesActive(false);
    EXPECT_FALSE(fm().ScreenCamRoot()->sceneObject()->activeSelf());
    EXPECT_FALSE(fm().ScreenOverlayRoot()->sceneObject()->activeSelf());
    fm().SetCanvasesActive(true);
    EXPECT_TRUE(fm().ScreenCamRoot()->sceneObject()->activeSelf());
}

TEST_F(GUIFrameMgrLayerTest, PrepareSortsAndParentsLayersAndStartsWithEverythingOff) {
    GUIFrameLayer c3 = MakeLayer("c3", 3, RM::ScreenSpaceOverlay, RM::ScreenSpaceOverlay);
    // c3 has all three flags on, yet no screen is displayed, so its back, blocker and closer must
    // stay off after Prepare.
    c3.GreyBack = c3.Block = c3.CloseWhenClickOut = true;
    GUIFrameLayer c1 = MakeLayer("c1", 1, RM::ScreenSpaceCamera);
    GUIFrameLayer c2 = MakeLayer("c2", 2, RM::ScreenSpaceCamera);
    c2.GreyBack = true;
    // The layers are passed out of order on purpose: Prepare must sort them by Order.
    Prepare(MakeConfig({c3, c1, c2}));
    std::vector<std::string> names;
    for (GUIFrameLayer* l : fm().Layers())
        names.push_back(l->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"c1", "c2", "c3"}));
    struct Case {
        const char* name;
        int order;
        eng::Canvas* root;
    } cases[] = {{"c1", 1, fm().ScreenCamRoot()},
                 {"c2", 2, fm().ScreenCamRoot()},
                 {"c3", 3, fm().ScreenOverlayRoot()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUIFrameLayer* l = Layer(c.name);
        ASSERT_NE(l->LayerTransform, nullptr);
        EXPECT_EQ(l->LayerTransform->sceneObject()->name(), c.name);
        EXPECT_EQ(l->LayerTransform->parent(), c.root->sceneObject()->transform());
        // A layer's content gets twice its order and its back parts one less, so they lie between
        // this layer's content and that of the layer below. For c2 that is 4 and 3, above c1's
        // content at 2.
        EXPECT_EQ(l->LayerTransform->sceneObject()->GetComponent<eng::Canvas>()->sortingOrder, 2 * c.order);
        EXPECT_EQ(Part(c.name, "other")->GetComponent<eng::Canvas>()->sortingOrder, 2 * c.order - 1);
        EXPECT_EQ(Flags(c.name), std::make_tuple(false, false, false));
        EXPECT_EQ(fm().GetGUIFrameLayer(l->LayerTransform), l);
        EXPECT_EQ(fm().GetStackCount(l), 0);
        EXPECT_FALSE(fm().HasOpeningFrame(l));
    }
}

TEST_F(GUIFrameMgrLayerTest, BacksBlockersAndClosersFollowTheLastDisplayedScreen) {
    GUIFrameLayer multi = MakeLayer("multi", 1, RM::ScreenSpaceCamera);
    multi.AllowMulti = true;
    multi.GreyBack = multi.Block = true;
    Prepare(MakeConfig({multi}));
    auto a = Info("ui_a", "multi");
    // The flag inverts the layer's setting for this screen: GreyBack is true, so ui_a asks for no
    // back. The blocker is not inverted and stays on.
    a->InverseLayerGreyBack = true;
    fm().Open(a);
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    EXPECT_EQ(Flags("multi"), std::make_tuple(false, true, false));
    auto b = Info("ui_b", "multi");
    // Here the layer's CloseWhenClickOut is false, so inverting it turns the closer on. ui_b takes
    // the back and the blocker from the layer unchanged.
    b->InverseLayerCloseWhenClickOutside = true;
    fm().Open(b);
    ASSERT_TRUE(StepTo("ui_b", FS::Ready));
    EXPECT_EQ(Flags("multi"), std::make_tuple(true, true, true)) << "the screen walked last decides";
    fm().Close("ui_b");
    // With ui_b hidden, ui_a is the last displayed screen again and its own flags return.
    EXPECT_EQ(Flags("multi"), std::make_tuple(false, true, false)) << "a Hide screen does not count";
    fm().Close("ui_a");
    EXPECT_EQ(Flags("multi"), std::make_tuple(false, false, false));
}

TEST_F(GUIFrameMgrLayerTest, OnlyTheHighestDisplayedModalLayerUsesItsTopMode) {
    GUIFrameLayer low = MakeLayer("low", 1, RM::ScreenSpaceCamera, RM::ScreenSpaceOverlay);
    GUIFrameLayer high = MakeLayer("high", 2, RM::ScreenSpaceCamera, RM::ScreenSpaceOverlay);
    GUIFrameLayer same = MakeLayer("same", 3, RM::ScreenSpaceCamera, RM::ScreenSpaceCamera);
    // The top-mode rule looks at modal layers, so all three are modal. low and high would move to
    // the overlay root, same would not.
    for (GUIFrameLayer* l : {&low, &high, &same})
        l->Modal = l->StackControl = true;
    Prepare(MakeConfig({low, high, same}));
    // A layer's current mode is read from its parent: the camera root for ScreenSpaceCamera, the
    // overlay root for ScreenSpaceOverlay.
    eng::Transform* cam = fm().ScreenCamRoot()->sceneObject()->transform();
    eng::Transform* overlay = fm().ScreenOverlayRoot()->sceneObject()->transform();
    fm().Open(Info("ui_a", "low"));
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    EXPECT_EQ(fm().GetTopDisplayModalLayerName(), "low");
    EXPECT_EQ(Layer("low")->LayerTransform->parent(), overlay);
    fm().Open(Info("ui_b", "high"));
    ASSERT_TRUE(StepTo("ui_b", FS::Ready));
    EXPECT_EQ(fm().GetTopDisplayModalLayerName(), "high");
    EXPECT_EQ(Layer("high")->LayerTransform->parent(), overlay);
    EXPECT_EQ(Layer("low")->LayerTransform->parent(), cam) << "back to its Mode";
    fm().Open(Info("ui_c", "same"));
    ASSERT_TRUE(StepTo("ui_c", FS::Ready));
    EXPECT_EQ(fm().GetTopDisplayModalLayerName(), "same");
    EXPECT_EQ(Layer("same")->LayerTransform->parent(), cam) << "Mode equals TopMode: never moved";
    // same is now the highest, so high gives up its top mode although the new top layer does not
    // move itself.
    EXPECT_EQ(Layer("high")->LayerTransform->parent(), cam);
    fm().Close("ui_c");
    EXPECT_EQ(Layer("high")->LayerTransform->parent(), overlay);
}

TEST_F(GUIFrameMgrLayerTest, DuplicateLayerNameIsRefused) {
    Prepare(MakeConfig({MakeLayer("x", 1, RM::ScreenSpaceCamera), MakeLayer("x", 2, RM::ScreenSpaceCamera)}));
    // The first record with a name wins: the one with Order 1 stays, and the second leaves no
    // transform under the root.
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "duplicate layer:x"));
    ASSERT_EQ(fm().Layers().size(), 1u);
    EXPECT_EQ(fm().Layers()[0]->Order, 1);
    EXPECT_EQ(fm().ScreenCamRoot()->sceneObject()->transform()->childCount(), 1);
}

TEST_F(GUIFrameMgrLayerTest, UnknownLayerWarnsAndNothingOpensBeforePrepare) {
    EXPECT_EQ(fm().GetGUIFrameLayer("ui_panel"), nullptr);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "no layer:ui_panel"));
    // Without a Prepare call there is no layer to open on, so the request is dropped and no later
    // frame brings it up.
    fm().Open(Info("ui_a", "ui_panel"));
    th().Step(3);
    EXPECT_EQ(fm().GetFrame("ui_a"), nullptr);
}

TEST_F(GUIFrameMgrLayerTest, TheAuthoredConfigurationHasTheTenLayers) {
    GUIFrameLayerConfig* conf = GUIFrameLayerConfig::LoadBuiltin();
    ASSERT_NE(conf, nullptr);
    // Rows are compared by index, so they must stand in the configuration's own order, which here
    // is also ascending Order.
    struct Row {
        const char* name;
        int order;
        bool stack, multi, modal, grey, block, clickOut;
        RM mode;
    } rows[] = {
        {"ui_background", 0, false, true, false, false, false, false, RM::ScreenSpaceCamera},
        {"ui_panel", 1, true, false, false, false, false, false, RM::ScreenSpaceCamera},
        {"ui_dock", 2, false, true, false, false, false, false, RM::ScreenSpaceCamera},
        {"ui_floating_panel", 3, false, false, false, false, false, false, RM::ScreenSpaceCamera},
        {"ui_scene", 4, false, true, false, false, false, false, RM::ScreenSpaceCamera},
        {"ui_popup", 5, true, false, true, true, true, false, RM::ScreenSpaceCamera},
        {"ui_game_core", 6, false, true, false, false, false, false, RM::ScreenSpaceCamera},
        {"ui_dialog", 7, true, false, true, true, true, false, RM::ScreenSpaceCamera},
        {"ui_global", 8, false, true, false, false, false, false, RM::ScreenSpaceCamera},
        {"ui_foreground", 9, false, true, false, false, false, false, RM::ScreenSpaceOverlay},
    };
    // This has to stop the test on a mismatch, because the loop indexes both lists with the same
    // i.
    ASSERT_EQ(conf->Layers.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const GUIFrameLayer& l = *conf->Layers[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(l.Name(), r.name);
        EXPECT_EQ(l.Order, r.order);
        EXPECT_EQ(l.StackControl, r.stack);
        EXPECT_EQ(l.AllowMulti, r.multi);
        EXPECT_EQ(l.Modal, r.modal);
        EXPECT_EQ(l.GreyBack, r.grey);
        EXPECT_EQ(l.Block, r.block);
        EXPECT_EQ(l.CloseWhenClickOut, r.clickOut);
        EXPECT_EQ(l.Mode, r.mode);
        // TopMode equals Mode in all rows, so even the modal popup and dialog layers stay under
        // their own root when they become the top one.
        EXPECT_EQ(l.TopMode, r.mode);
    }
    EXPECT_EQ(GUIFrameLayerConfig::LoadBuiltin(), conf) << "one asset per host";
    Prepare(*conf);
    ASSERT_EQ(fm().Layers().size(), 10u);
    for (const char* name :
         {GUIFrameLayerType::UI_BACKGROUND, GUIFrameLayerType::UI_PANEL, GUIFrameLayerType::UI_DOCK,
          GUIFrameLayerType::UI_FLOATING_PANEL, GUIFrameLayerType::UI_SCENE, GUIFrameLayerType::UI_POPUP,
          GUIFrameLayerType::UI_GAME_CORE, GUIFrameLayerType::UI_DIALOG, GUIFrameLayerType::UI_GLOBAL,
          GUIFrameLayerType::UI_FOREGROUND}) {
        ASSERT_NE(Layer(name), nullptr) << name;
        EXPECT_NE(Layer(name)->LayerTransform, nullptr);
        EXPECT_NE(Layer(name), conf->Layers[0].get()) << "the manager works on clones";
    }
    EXPECT_EQ(Layer("ui_foreground")->LayerTransform->parent(),
              fm().ScreenOverlayRoot()->sceneObject()->transform());
    // The shared asset must come out of Prepare without a transform, since a later load returns
    // the same object.
    EXPECT_EQ(conf->Layers[0]->LayerTransform, nullptr);
}

TEST(GUIFrameLayerSettings, DefaultsCloneAndSort) {
    // No fixture stands behind this test, so it brings up its own host.
    eng::TestHost th;
    GUIFrameLayer fresh;
    EXPECT_EQ(fresh.Name(), "");
    EXPECT_EQ(fresh.Order, 0);
    EXPECT_FALSE(fresh.GreyBack || fresh.Block || fresh.StackControl || fresh.AllowMulti ||
                 fresh.CloseWhenClickOut || fresh.Modal);
    EXPECT_EQ(fresh.Mode, RM::ScreenSpaceOverlay);
    EXPECT_EQ(fresh.TopMode, RM::ScreenSpaceOverlay);
    EXPECT_EQ(fresh.LayerTransform, nullptr);

    GUIFrameLayer src = MakeLayer("src", 4, RM::ScreenSpaceCamera, RM::ScreenSpaceOverlay);
    src.GreyBack = src.Modal = true;
    // The clone is a separate record: changing a flag or the name on it must not reach the source.
    auto clone = src.Clone();
    EXPECT_EQ(clone->Name(), "src");
    EXPECT_EQ(clone->Order, 4);
    EXPECT_TRUE(clone->GreyBack && clone->Modal);
    EXPECT_EQ(clone->TopMode, RM::ScreenSpaceOverlay);
    clone->GreyBack = false;
    clone->SetName("other");
    EXPECT_TRUE(src.GreyBack);
    EXPECT_EQ(src.Name(), "src");

    GUIFrameLayerConfig conf;
    for (int order : {3, 1, 2})
        conf.Layers.push_back(std::make_shared<GUIFrameLayer>(MakeLayer("l", order, RM::ScreenSpaceCamera)));
    // Orders 3, 1, 2 come back as 1, 2, 3, so the first result is the record at index 1. The
    // sorting is done on a separate list of pointers.
    auto sorted = conf.SortLayers();
    EXPECT_EQ(sorted[0]->Order, 1);
    EXPECT_EQ(sorted[1]->Order, 2);
    EXPECT_EQ(sorted[2]->Order, 3);
    EXPECT_EQ(sorted[0], conf.Layers[1]) << "the same records";
    EXPECT_EQ(conf.Layers[0]->Order, 3) << "the configuration keeps its order";
}

// FromJson returns null when the structure is wrong: the text is not JSON, the root is no object,
// Layers is no array, or an entry in it is no object. A single field of the wrong type or with an
// unknown mode does not fail the parse; it keeps its default.
TEST(GUIFrameLayerSettings, JsonIsReadStrictlyWithoutThrowing) {
    eng::TestHost th;
    struct Case {
        const char* text;
        bool ok;
        std::size_t layers;
    } cases[] = {
        {R"({"Layers":[]})", true, 0},
        {R"({"Layers":[{"Name":"a","Order":2,"Mode":1,"StackControl":true}]})", true, 1},
        {R"({"Layers":[{"Name":"a","Order":"2","Mode":7}]})", true, 1}, // wrong types keep defaults
        {R"({"Layers":{}})", false, 0},
        {R"([1,2])", false, 0},
        {R"({"Layers":[1]})", false, 0},
        {"not json", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto conf = GUIFrameLayerConfig::FromJson(c.text);
        EXPECT_EQ(conf != nullptr, c.ok);
        if (conf) EXPECT_EQ(conf->Layers.size(), c.layers);
    }
    // The string "2" does not become 2 and Mode 7 is not accepted, so Order stays 0 and Mode stays
    // ScreenSpaceOverlay, as in a fresh record.
    auto conf = GUIFrameLayerConfig::FromJson(R"({"Layers":[{"Name":"a","Order":"2","Mode":7}]})");
    EXPECT_EQ(conf->Layers[0]->Order, 0);
    EXPECT_EQ(conf->Layers[0]->Mode, RM::ScreenSpaceOverlay);
}

} // namespace
} // namespace orn::testing
