// Real pointer input through the layers: the blocker of a Block layer and the closer of a
// CloseWhenClickOut layer, with the layer events on the GUI bus.
#include <gtest/gtest.h>

#include <any>

#include "framework/core/events/EventMgr.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/framework/ui/frames/RecLogic.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace orn::testing {
namespace {

using FS = GUIFrame::FrameState;

// Screen 1280x720; a popup's body covers the centre, (100, 100) is outside it.
const eng::Vector2 CENTRE{640.0f, 360.0f};
const eng::Vector2 OUTSIDE{100.0f, 100.0f};

// Sends simulated clicks into stacked layers and checks where they land. Click counters on a
// screen's buttons show whether it was hit, and one bus handler, registered for both layer events,
// records which layer's blocker or closer took the click instead. A test opens its screens, steps
// them to Ready, attaches the counters and then clicks inside or outside the popup. Counters come
// after Ready because they look the button up under the frame's loaded root.
class GUILayerInputTest : public GuiFixture {
protected:
    GUILayerInputTest() {
        PrepareTestLayers();
        AddScreen(guikit::FullScreen("ui_panel_a"));
        AddScreen(guikit::Popup("ui_pop_a"));
        AddScreen(guikit::Popup("ui_pop_b"));
        AddScreen(guikit::Popup("ui_pop_slow", true));
        fm().EventMgr().RegisterHandler(GUILayerGeneralEvent::GUI_LAYER_CLICKED_BLOCKER,
                                        EventMgr::EventHandler(this, &GUILayerInputTest::OnLayerEvent));
        fm().EventMgr().RegisterHandler(GUILayerGeneralEvent::GUI_LAYER_CLOSED_BY_CLICKING_OUT,
                                        EventMgr::EventHandler(this, &GUILayerInputTest::OnLayerEvent));
    }
    void OnLayerEvent(const Event& e) {
        // The cast is unchecked and relies on this handler being registered for layer events
        // alone. The any_cast below needs exactly this pointer type in the body, const included,
        // and throws on another one.
        const auto& ge = static_cast<const GeneralEvent&>(e);
        const IGUILayer* layer = std::any_cast<const IGUILayer*>(ge.body);
        // Gives entries such as "GUIGeneralEvent.GUI_LAYER_CLICKED_BLOCKER:modal".
        busEvents.push_back(e.Name() + ":" + (layer ? layer->Name() : "null"));
    }
    bool StepTo(const std::string& id, FS state) {
        return th().StepUntil([&] { return fm().GetFrame(id) && fm().GetFrame(id)->State() == state; }, 20);
    }
    // Counts clicks on a screen's button ("Button" or "Body").
    int* CountClicks(const std::string& id, const char* path) {
        // Shared by the listener and the fixture, so the raw pointer returned stays valid for the
        // whole test even if the screen and its button are destroyed.
        auto counter = std::make_shared<int>(0);
        counters.push_back(counter);
        auto* b =
            fm().GetFrame(id)->Root()->transform()->Find(path)->sceneObject()->GetComponent<eng::Button>();
        b->onClick.AddListener([counter] { ++*counter; });
        return counter.get();
    }
    std::vector<std::string> busEvents;
    std::vector<std::shared_ptr<int>> counters;
    eng::PointerSim pointer;
};

TEST_F(GUILayerInputTest, BlockerCatchesClicksOutsideThePopup) {
    fm().Open(Info("ui_panel_a", "stack"));
    ASSERT_TRUE(StepTo("ui_panel_a", FS::Ready));
    int* panelClicks = CountClicks("ui_panel_a", "Button");
    // A control click: it proves that this point does hit the panel's button, so a count that
    // stays put later must be due to the blocker.
    pointer.Click(OUTSIDE);
    EXPECT_EQ(*panelClicks, 1) << "nothing above the panel yet";

    fm().Open(Info("ui_pop_a", "modal"));
    ASSERT_TRUE(StepTo("ui_pop_a", FS::Ready));
    int* popClicks = CountClicks("ui_pop_a", "Body");
    pointer.Click(CENTRE);
    EXPECT_EQ(*popClicks, 1);
    // A click on the popup's body stops at the popup and does not reach the blocker.
    EXPECT_TRUE(busEvents.empty());
    pointer.Click(OUTSIDE);
    EXPECT_EQ(*panelClicks, 1) << "the blocker lies between popup and panel";
    EXPECT_EQ(busEvents, (std::vector<std::string>{"GUIGeneralEvent.GUI_LAYER_CLICKED_BLOCKER:modal"}));
    EXPECT_EQ(fm().GetFrame("ui_pop_a")->State(), FS::Ready) << "a blocker closes nothing";

    fm().Close("ui_pop_a");
    // No step is needed first: the popup has no transition, so the close has already hidden it and
    // switched the blocker off.
    pointer.Click(OUTSIDE);
    EXPECT_EQ(*panelClicks, 2) << "the blocker is off once no screen is displayed";
}

TEST_F(GUILayerInputTest, ClickOutsideClosesTheReadyTopAndReopensThePrevious) {
    fm().Open(Info("ui_pop_a", "clickout"));
    ASSERT_TRUE(StepTo("ui_pop_a", FS::Ready));
    // One more update gives the layer's pending slot time to empty before the next open.
    th().Step();
    fm().Open(Info("ui_pop_b", "clickout"));
    ASSERT_TRUE(StepTo("ui_pop_b", FS::Ready));
    // ui_pop_a has to be hidden at this point, or its return to Ready below would prove nothing.
    ASSERT_EQ(fm().GetFrame("ui_pop_a")->State(), FS::Hide);
    int* bodyClicks = CountClicks("ui_pop_b", "Body");
    pointer.Click(CENTRE);
    EXPECT_EQ(*bodyClicks, 1);
    EXPECT_EQ(fm().GetFrame("ui_pop_b")->State(), FS::Ready);

    pointer.Click(OUTSIDE);
    EXPECT_EQ(busEvents,
              (std::vector<std::string>{"GUIGeneralEvent.GUI_LAYER_CLOSED_BY_CLICKING_OUT:clickout"}));
    // The close happens within the click itself; the reopening of ui_pop_a takes further steps.
    // The stack goes from two entries back to one.
    EXPECT_EQ(fm().GetFrame("ui_pop_b")->State(), FS::Hide);
    ASSERT_TRUE(StepTo("ui_pop_a", FS::Ready));
    EXPECT_EQ(fm().GetStackCount(Layer("clickout")), 1);
}

TEST_F(GUILayerInputTest, ClickOutsideWhileTheTopTransitionsInClosesNothing) {
    fm().Open(Info("ui_pop_slow", "clickout"));
    ASSERT_TRUE(StepTo("ui_pop_slow", FS::TransitionIn));
    // The closer acts only on a top that is Ready, so this click must leave the transition
    // running.
    pointer.Click(OUTSIDE);
    EXPECT_EQ(fm().GetFrame("ui_pop_slow")->State(), FS::TransitionIn);
    ASSERT_TRUE(StepTo("ui_pop_slow", FS::Ready));
    th().Step();
    pointer.Click(OUTSIDE);
    // The same click now starts the close. This popup has a scripted transition, so it is on its
    // way out rather than already hidden.
    EXPECT_EQ(fm().GetFrame("ui_pop_slow")->State(), FS::TransitionOut);
}

TEST_F(GUILayerInputTest, CloserEnabledByAScreenOnALayerWithoutClickOutCatchesButClosesNothing) {
    fm().Open(Info("ui_panel_a", "stack"));
    ASSERT_TRUE(StepTo("ui_panel_a", FS::Ready));
    int* panelClicks = CountClicks("ui_panel_a", "Button");
    auto pop = Info("ui_pop_a", "single");
    // The flag belongs to the screen and turns the closer on for a layer that does not normally
    // use one.
    pop->InverseLayerCloseWhenClickOutside = true;
    fm().Open(pop);
    ASSERT_TRUE(StepTo("ui_pop_a", FS::Ready));
    pointer.Click(OUTSIDE);
    EXPECT_EQ(*panelClicks, 0) << "the closer catches the click";
    EXPECT_EQ(fm().GetFrame("ui_pop_a")->State(), FS::Ready);
    // The event is raised although the popup stays open, so a listener must not take it as proof
    // that a screen was closed.
    EXPECT_EQ(busEvents,
              (std::vector<std::string>{"GUIGeneralEvent.GUI_LAYER_CLOSED_BY_CLICKING_OUT:single"}));
}

} // namespace
} // namespace orn::testing
