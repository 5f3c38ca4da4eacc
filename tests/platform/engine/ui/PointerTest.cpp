/*
 * Checks how pointer input finds its target in the UI and what events come out of it. The hit
 * tests place overlapping buttons on canvases and ask the event system which object is on top at a
 * screen point. The pointer tests drive simulated moves, presses and releases, then look at click
 * counts, the selection or a shared log of events. The scroll tests add a drag on top of a press,
 * where the press has to be given up and the value change is reported later in the frame loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/host/Host.h"
#include "tests/platform/engine/ui/UiFixture.h"

namespace {

using eng::PointerSim;
using eng::SceneObject;
using eng::Vector2;

// Records every pointer event its object receives, into a shared log.
class Recorder : public eng::Behaviour,
                 public eng::IPointerEnterHandler,
                 public eng::IPointerExitHandler,
                 public eng::IPointerUpHandler {
public:
    // Not owned and used without a check, so it has to be set before the pointer first reaches the
    // object.
    std::vector<std::string>* log = nullptr;
    // Mutes enter and exit, so that a log compared as a whole holds just the releases.
    bool upsOnly = false;
    void OnPointerEnter(eng::PointerEvent&) override {
        if (!upsOnly) {
            log->push_back("enter:" + sceneObject()->name());
        }
    }
    void OnPointerExit(eng::PointerEvent&) override {
        if (!upsOnly) {
            log->push_back("exit:" + sceneObject()->name());
        }
    }
    void OnPointerUp(eng::PointerEvent&) override { log->push_back("up:" + sceneObject()->name()); }
};

class HitTest : public uitest::UiTest {
protected:
    eng::EventSystem* es = MakeEventSystem();

    SceneObject* TopAt(Vector2 screen) { return es->RaycastTop(screen).gameObject; }
};

TEST_F(HitTest, SortingOrderRaycastTargetGroupsAndRaycasters) {
    eng::Canvas* low = MakeCanvas("Low", 4);
    eng::Canvas* high = MakeCanvas("High", 19);
    eng::Button* a = MakeButton("A", low->sceneObject(), {0, 0});
    eng::Button* b = MakeButton("B", high->sceneObject(), {0, 0});
    // Screen turns an offset from the canvas centre into pixels: with a 1920 by 1080 screen, (10,
    // 10) becomes (970, 550). Both buttons cover that point.
    const Vector2 p = Screen({10, 10});

    EXPECT_EQ(TopAt(p), b->sceneObject());
    b->targetGraphic()->raycastTarget = false;
    EXPECT_EQ(TopAt(p), a->sceneObject());
    b->targetGraphic()->raycastTarget = true;

    // A group that blocks no raycasts takes its subtree out.
    auto* group = high->sceneObject()->AddComponent<eng::CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(TopAt(p), a->sceneObject());
    group->blocksRaycasts = true;
    EXPECT_EQ(TopAt(p), b->sceneObject());

    // Without a raycaster on its canvas a graphic is never hit.
    high->sceneObject()->GetComponent<eng::Raycaster>()->SetEnabled(false);
    EXPECT_EQ(TopAt(p), a->sceneObject());
    // With the second raycaster off as well there is nothing left to hit, and the result is null.
    low->sceneObject()->GetComponent<eng::Raycaster>()->SetEnabled(false);
    EXPECT_EQ(TopAt(p), nullptr);
}

TEST_F(HitTest, SortingLayerComesBeforeOrder) {
    const int top = eng::SortingLayer::Add("Top");
    eng::Canvas* high = MakeCanvas("HighOrder", 500);
    eng::Canvas* layered = MakeCanvas("TopLayer", -10);
    layered->sortingLayerID = top;
    MakeButton("A", high->sceneObject(), {0, 0});
    eng::Button* b = MakeButton("B", layered->sceneObject(), {0, 0});
    EXPECT_EQ(TopAt(Screen({0, 0})), b->sceneObject());
    EXPECT_EQ(eng::SortingLayer::NameToID("Default"), 0);
    EXPECT_EQ(eng::SortingLayer::Add("Top"), top);
    EXPECT_EQ(eng::SortingLayer::IDToName(top), "Top");
}

TEST_F(HitTest, NestedCanvasNeedsItsOwnRaycasterAndInheritsOrder) {
    eng::Canvas* root = MakeCanvas("Root", 10);
    eng::Canvas* other = MakeCanvas("Other", 5);
    MakeButton("Under", other->sceneObject(), {0, 0});
    SceneObject* nestedObj = UiObject("Nested", root->sceneObject());
    auto* nested = nestedObj->AddComponent<eng::Canvas>();
    eng::Button* inner = MakeButton("Inner", nestedObj, {0, 0});
    const Vector2 p = Screen({0, 0});

    // A canvas inside a canvas takes over its graphics, and the raycaster of the root does not
    // reach them. Inner is therefore passed over and the hit falls through to Under, although
    // Under's canvas has the lower order, 5 against 10.
    EXPECT_EQ(TopAt(p)->name(), "Under");
    nestedObj->AddComponent<eng::Raycaster>();
    EXPECT_EQ(TopAt(p), inner->sceneObject());
    EXPECT_EQ(nested->effectiveSortingOrder(), 10);
    // Until here the nested canvas took its order of 10 from the root. With the override its own 1
    // counts, which is below Other's 5.
    nested->overrideSorting = true;
    nested->sortingOrder = 1;
    EXPECT_EQ(TopAt(p)->name(), "Under");
}

TEST_F(HitTest, TransparentCatchesOverlayBeatsCameraLaterWinsInCanvas) {
    SceneObject* camObj = eng::SceneObject::Create("Camera");
    auto* cam = camObj->AddComponent<eng::Camera>();
    eng::Canvas* camCanvas = MakeCanvas("CamCanvas", 100, eng::RenderMode::ScreenSpaceCamera);
    camCanvas->SetWorldCamera(cam);
    camCanvas->SetPlaneDistance(10);
    eng::Button* camButton = MakeButton("CamButton", camCanvas->sceneObject(), {0, 0}, {800, 100});
    const Vector2 p = Screen({0, 0});
    EXPECT_EQ(TopAt(p), camButton->sceneObject());

    eng::Canvas* overlay = MakeCanvas("Overlay", -5);
    eng::Button* first = MakeButton("First", overlay->sceneObject(), {0, 0});
    first->targetGraphic()->SetColor(eng::Color(1, 1, 1, 0));
    EXPECT_EQ(TopAt(p), first->sceneObject())
        << "overlay before screen-camera, and transparent still catches";

    eng::Button* second = MakeButton("Second", overlay->sceneObject(), {50, 0});
    EXPECT_EQ(TopAt(p), second->sceneObject()) << "later in hierarchy wins";
    second->transform()->SetAsFirstSibling();
    EXPECT_EQ(TopAt(p), first->sceneObject());
    // At 140 the point is past First's right edge yet still inside Second, which sits 50 further
    // right; at 300 it is past both and reaches the wide camera button, which ends at 400.
    EXPECT_EQ(TopAt(Screen({140, 0})), second->sceneObject());
    EXPECT_EQ(TopAt(Screen({300, 0})), camButton->sceneObject());
}

class PointerSimTest : public uitest::UiTest {
protected:
    eng::EventSystem* es = MakeEventSystem();
    eng::Canvas* canvas = MakeCanvas("Canvas");
    PointerSim ptr;
    std::vector<std::string> log;

    // The listener keeps a reference to n, so the counter must outlive any click on the button.
    static int Counter(eng::Button* b, int& n) {
        b->onClick.AddListener([&n] { ++n; });
        return 0;
    }
};

TEST_F(PointerSimTest, ClickIsPressAndReleaseOnOneButton) {
    eng::Button* a = MakeButton("A", canvas->sceneObject(), {-300, 0});
    eng::Button* b = MakeButton("B", canvas->sceneObject(), {300, 0});
    int clicksA = 0, clicksB = 0;
    Counter(a, clicksA);
    Counter(b, clicksB);

    ptr.Down(Screen({-300, 0}));
    EXPECT_TRUE(a->isPointerDown());
    ptr.Up(Screen({-300, 0}));
    EXPECT_EQ(clicksA, 1);
    EXPECT_FALSE(a->isPointerDown());

    ptr.Down(Screen({-300, 0}));
    // Press and release hit different buttons: neither may count a click, and A must still lose
    // its pressed state.
    ptr.Up(Screen({300, 0}));
    EXPECT_EQ(clicksA, 1) << "release over another object is no click";
    EXPECT_EQ(clicksB, 0);
    EXPECT_FALSE(a->isPointerDown());
}

TEST_F(PointerSimTest, DownSelectsFirstSelectableUpTheChainAndSubmitClicksIt) {
    eng::Button* a = MakeButton("A", canvas->sceneObject(), {0, 0});
    // The icon lies over the button and takes the hit, but has no button of its own, so the press
    // has to climb to A for both selection and click.
    SceneObject* icon = Box("Icon", a->sceneObject(), {0, 0}, {50, 50});
    icon->AddComponent<eng::Image>();
    int clicks = 0;
    Counter(a, clicks);

    ptr.Down(Screen({0, 0}));
    EXPECT_EQ(es->currentSelectedGameObject(), a->sceneObject());
    ptr.Up(Screen({0, 0}));
    EXPECT_EQ(clicks, 1);

    ptr.Submit();
    EXPECT_EQ(clicks, 2);

    ptr.Click(Screen({700, 400}));
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr) << "a press on nothing drops the selection";
    ptr.Submit();
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerSimTest, EnterAndExitFollowHoveredChain) {
    SceneObject* panel = Box("Panel", canvas->sceneObject(), {0, 0}, {800, 400});
    panel->AddComponent<eng::Image>();
    SceneObject* left = Box("Left", panel, {-200, 0}, {200, 200});
    left->AddComponent<eng::Image>();
    SceneObject* right = Box("Right", panel, {200, 0}, {200, 200});
    right->AddComponent<eng::Image>();
    for (SceneObject* o : {panel, left, right}) {
        o->AddComponent<Recorder>()->log = &log;
    }

    // Left spans x from -300 to -100 inside the panel. Entering a child enters its parent too,
    // child first.
    ptr.Move(Screen({-200, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"enter:Left", "enter:Panel"}));
    log.clear();
    // Panel is an ancestor of both the old and the new target, so it stays hovered and gets
    // neither exit nor enter.
    ptr.Move(Screen({200, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"exit:Left", "enter:Right"}));
    log.clear();
    ptr.Move(Screen({0, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"exit:Right"}));
    log.clear();
    ptr.Move(Screen({900, 500}));
    EXPECT_EQ(log, (std::vector<std::string>{"exit:Panel"}));
}

// Down handlers on one object: the first destroys the second at once and deactivates a hovered parent.
class Wrecker : public eng::Behaviour, public eng::IPointerDownHandler {
public:
    eng::Component* victim = nullptr;
    int downs = 0;
    void OnPointerDown(eng::PointerEvent&) override {
        ++downs;
        if (victim != nullptr) {
            eng::DestroyImmediate(victim);
            victim = nullptr;
        }
    }
};

TEST_F(PointerSimTest, HandlerMayDestroyOtherHandlersDuringDispatch) {
    SceneObject* o = Box("Target", canvas->sceneObject(), {0, 0}, {100, 100});
    o->AddComponent<eng::Image>();
    auto* first = o->AddComponent<Wrecker>();
    auto* second = o->AddComponent<Wrecker>();
    first->victim = second;
    eng::Weak<Wrecker> w(second);
    ptr.Down(Screen({0, 0}));
    EXPECT_EQ(first->downs, 1);
    EXPECT_FALSE(w) << "destroyed before its turn, so never called";
    ptr.Up(Screen({0, 0}));

    // Destroying the pressed object between press and release is harmless too.
    ptr.Down(Screen({0, 0}));
    // The simulator has pressed this object and must not reach for it on the move or the release.
    eng::DestroyImmediate(o);
    ptr.Move(Screen({5, 5}));
    ptr.Up(Screen({5, 5}));
    EXPECT_EQ(es->RaycastTop(Screen({0, 0})).gameObject, nullptr);

    // And lifting on the very spot: the release looks again instead of trusting the press's hit.
    SceneObject* again = Box("Again", canvas->sceneObject(), {0, 0}, {100, 100});
    again->AddComponent<eng::Image>();
    ptr.Down(Screen({0, 0}));
    eng::DestroyImmediate(again);
    ptr.Up(Screen({0, 0}));
    EXPECT_EQ(es->RaycastTop(Screen({0, 0})).gameObject, nullptr);
}

class ScrollTest : public PointerSimTest {
protected:
    // Builds a 400 by 400 view with content 1000 tall, so 600 can be scrolled. Anchoring and
    // pivoting the content at its top centre makes anchoredPosition.y the distance scrolled: 0 at
    // the top end, 600 at the bottom.
    void SetUp() override {
        SceneObject* view = Box("Scroll", canvas->sceneObject(), {0, 0}, {400, 400});
        view->AddComponent<eng::Image>();
        scroll = view->AddComponent<eng::ScrollArea>();
        SceneObject* contentObj = UiObject("Content", view);
        content = Rt(contentObj);
        content->SetAnchors({0.5f, 1}, {0.5f, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({400, 1000});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        scroll->horizontal = false;
        inner = MakeButton("Inner", contentObj, {0, -100});
        // The button is hung from the content's top edge. The position is set again because it is
        // measured from the anchors, which have just moved.
        Rt(inner->sceneObject())->SetAnchors({0.5f, 1}, {0.5f, 1});
        Rt(inner->sceneObject())->SetAnchoredPosition({0, -100});
        auto* rec = inner->sceneObject()->AddComponent<Recorder>();
        rec->log = &log;
        rec->upsOnly = true;
        Counter(inner, clicks);
        scroll->onValueChanged.AddListener([this](Vector2 v) {
            changes.push_back(v);
            phases.push_back(eng::Host::Current().CurrentPhase());
        });
        th.Step();
    }
    eng::ScrollArea* scroll = nullptr;
    eng::RectTransform* content = nullptr;
    eng::Button* inner = nullptr;
    int clicks = 0;
    std::vector<Vector2> changes;
    std::vector<eng::Phase> phases;
    // Inner button centre: viewport top (540 + 200) less 100.
    const Vector2 press{960, 640};
};

TEST_F(ScrollTest, DragPastThresholdMovesContentAndCancelsInnerClick) {
    ptr.Down(press);
    ptr.Move({960, 649});
    EXPECT_FALSE(ptr.data().dragging) << "9 px is under the threshold";
    log.clear();
    // This is 20 px from the press. The content follows the whole distance, including the part
    // travelled before the threshold was passed.
    ptr.Move({960, 660});
    EXPECT_TRUE(ptr.data().dragging);
    EXPECT_TRUE(scroll->dragging());
    EXPECT_NEAR(content->anchoredPosition().y, 20, 1e-4f);
    // Starting the drag sends the pressed button its pointer-up at once, so the later release is
    // no click and sends no second one.
    EXPECT_EQ(log, (std::vector<std::string>{"up:Inner"}));
    EXPECT_FALSE(inner->isPointerDown());
    ptr.Up({960, 660});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(log.size(), 1u) << "no second pointer-up";
    EXPECT_FALSE(scroll->dragging());

    EXPECT_TRUE(changes.empty()) << "value-changed waits for the late phase";
    th.Step();
    // Of the 600 that can be scrolled 20 are used, which leaves 580 / 600, about 0.967.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(phases[0], eng::Phase::LateUpdate);
    // 1 with the content's top at the view's top, 0 at its bottom.
    EXPECT_NEAR(changes[0].y, 580.0f / 600.0f, 1e-5f);
    th.Step(3);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ScrollTest, SmallTravelStillClicksAndDragIsClamped) {
    ptr.Down(press);
    ptr.Move({960, 645});
    ptr.Up({960, 645});
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-4f);

    // Dragging down past the top end and up past the bottom end stops at each end.
    ptr.Down(press);
    // 100 px down would put the content at -100, and the next move, 860 px above the press, at
    // 860. Both are held to the range 0 to 600.
    ptr.Move({960, 540});
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-4f);
    ptr.Move({960, 1500});
    EXPECT_NEAR(content->anchoredPosition().y, 600, 1e-4f);
    ptr.Up();
    th.Step();
    // The moves of the drag all fall into one frame, so a single change is reported, with the end
    // value.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].y, 0.0f, 1e-5f);
}

} // namespace
