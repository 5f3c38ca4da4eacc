// The overlay: the tap area fitted over its target, the hands, taps passed on to the target's button, the
// animator hook and the seams other screens reach the walkthrough through.
#include "game/rooms/ui/GameModePopupFrameLogic.h"
#include "game/rooms/ui/RoomTemplates.h"
#include "game/tutorial/TutorialAnimatorCompHook.h"
#include "game/tutorial/ui/TutorialButton.h"
#include "game/ui/MatchLoading.h"
#include "game/ui/UiSeams.h"
#include "tests/game/tutorial/TutorialTestSupport.h"

namespace skarn::test {
namespace {

// The screen rectangle of a rect transform, through its root canvas's camera (none: screen space).
eng::Rect ScreenRect(const eng::RectTransform& rt) {
    eng::Vector3 corners[4];
    rt.GetWorldCorners(corners);
    eng::Canvas* c = eng::Canvas::Of(rt.sceneObject());
    const eng::Camera* cam = c != nullptr ? c->rootCanvas()->worldCamera() : nullptr;
    // The minima start far above and the maxima far below any screen coordinate, so the first
    // corner replaces all four values and the later ones widen the box from there.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const eng::Vector3& w : corners) {
        const eng::Vector3 s = cam != nullptr ? cam->WorldToScreenPoint(w) : w;
        minX = std::min(minX, s.x);
        minY = std::min(minY, s.y);
        maxX = std::max(maxX, s.x);
        maxY = std::max(maxY, s.y);
    }
    return eng::Rect::MinMaxRect(minX, minY, maxX, maxY);
}

class TutorialOverlayTest : public TutorialTest {
protected:
    // The order matters: the base class brings up the server, LogIn registers the tutorial
    // modules, and the walk screen must be open before a test can look up a target. The overlay
    // comes last. If it is not Ready within the frame limit, the fatal assertion makes the test
    // body be skipped, so the bodies may use the tap area without checking for it.
    void SetUp() override {
        TutorialTest::SetUp();
        LogIn();
        OpenWalkScreen();
        TutorialFrameLogic::Open(nullptr);
        ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Ready));
    }
    TutorialFrameLogic& overlay() { return TutorialFrameLogic::GetInstance(); }
    // Looks the area up again at each call. It dereferences the found object, so the overlay has
    // to be open.
    eng::RectTransform* AreaRect() { return static_cast<eng::RectTransform*>(ClickAreaObj()->transform()); }
    // The target's position as a point of the tap area's parent rectangle.
    eng::Vector2 ProjectedOnOverlay(const eng::SceneObject& target) {
        eng::Canvas* tc = eng::Canvas::Of(&target);
        const eng::Camera* cam = tc != nullptr ? tc->rootCanvas()->worldCamera() : nullptr;
        const eng::Vector3 w = target.transform()->position();
        const eng::Vector3 s = cam != nullptr ? cam->WorldToScreenPoint(w) : w;
        auto* parent = static_cast<eng::RectTransform*>(AreaRect()->parent());
        eng::Canvas* oc = eng::Canvas::Of(ClickAreaObj());
        eng::Vector2 local;
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        // The conversion goes through the overlay's own camera, while the step above used the
        // target's, since the two may sit on different canvases.
        EXPECT_TRUE(eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *parent, {s.x, s.y}, oc != nullptr ? oc->rootCanvas()->worldCamera() : nullptr, local));
        return local;
    }
    int clicks = 0;
};

// The walk buttons measure 100 by 40, so a fifth more gives 120 by 48. The area takes over the
// target's pivot, so the extra 20 by 8 would grow away from that pivot; the position has to be
// shifted to keep both centres together.
TEST_F(TutorialOverlayTest, TheTapAreaIsTheTargetEnlargedByAFifthAndCentredOnIt) {
    struct Case {
        const char* name;
        eng::Vector2 pivot;
        eng::Vector2 shift;
    };
    // The shift is (pivot - 0.5) times the extra size. For pivot (0, 0) that is -0.5 * 20 = -10
    // and -0.5 * 8 = -4; for (1, 1) it is +10 and +4; a centred pivot needs none.
    const Case cases[] = {{"pivot at the corner", {0.0f, 0.0f}, {-10.0f, -4.0f}},
                          {"pivot at the centre", {0.5f, 0.5f}, {0.0f, 0.0f}},
                          {"pivot at the top right", {1.0f, 1.0f}, {10.0f, 4.0f}}};
    eng::SceneObject* target = Target("home_chest_0");
    auto* trt = static_cast<eng::RectTransform*>(target->transform());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pivot is changed before the target is handed over again, because the fit under test
        // is the one made by that call.
        trt->SetPivot(c.pivot);
        overlay().SetReferSceneObject(target);
        eng::RectTransform* area = AreaRect();
        EXPECT_FLOAT_EQ(area->sizeDelta().x, 120.0f);
        EXPECT_FLOAT_EQ(area->sizeDelta().y, 48.0f);
        EXPECT_FLOAT_EQ(area->pivot().x, c.pivot.x);
        EXPECT_FLOAT_EQ(area->pivot().y, c.pivot.y);
        const eng::Vector2 projected = ProjectedOnOverlay(*target);
        EXPECT_NEAR(area->anchoredPosition().x, projected.x + c.shift.x, 1e-3f);
        EXPECT_NEAR(area->anchoredPosition().y, projected.y + c.shift.y, 1e-3f);
        // On the screen the area overhangs the target equally on every side.
        const eng::Rect t = ScreenRect(*trt);
        const eng::Rect a = ScreenRect(*area);
        EXPECT_NEAR(a.center().x, t.center().x, 0.5f);
        EXPECT_NEAR(a.center().y, t.center().y, 0.5f);
        // Comparing ratios makes the check independent of how the canvases scale to the screen:
        // 120 / 100 and 48 / 40 are both 1.2.
        EXPECT_NEAR(a.width / t.width, 1.2f, 1e-3f);
        EXPECT_NEAR(a.height / t.height, 1.2f, 1e-3f);
        EXPECT_TRUE(ClickAreaObj()->activeSelf());
    }
}

// With no camera on the target's canvas, its world position is used directly as the screen point.
// ProjectedOnOverlay follows the same rule, so the two results can be compared.
TEST_F(TutorialOverlayTest, ATargetOnACanvasWithoutCameraIsTakenAsScreenSpace) {
    eng::SceneObject* loose = eng::SceneObject::Create("loose_canvas");
    orn::tmpl::Root(*loose);
    loose->AddComponent<eng::Canvas>();
    eng::SceneObject& btn = orn::tmpl::At(*loose, "btn");
    btn.AddComponent<eng::Button>()->SetTargetGraphic(btn.AddComponent<eng::Image>());
    auto* rt = static_cast<eng::RectTransform*>(btn.transform());
    rt->SetSizeDelta({100.0f, 40.0f});
    rt->SetAnchoredPosition({30.0f, 20.0f});
    overlay().SetReferSceneObject(&btn);
    EXPECT_EQ(CountLines("no canvas camera for target"), 1);
    const eng::Vector2 projected = ProjectedOnOverlay(btn);
    // No shift is added to the expected position, which by the rule of the previous test fits a
    // target whose pivot is at its centre.
    EXPECT_NEAR(AreaRect()->anchoredPosition().x, projected.x, 1e-3f);
    EXPECT_NEAR(AreaRect()->anchoredPosition().y, projected.y, 1e-3f);
    // This canvas was created by the test and belongs to no frame, so the test has to remove it
    // itself.
    eng::Destroy(loose);
}

// Values 1 to 4 select a hand; 0, 5 and -1 stand for none and for both sides out of range. The
// target is set once and the cases run on the same overlay, so each change also has to hide the
// hand shown before it.
TEST_F(TutorialOverlayTest, EachHandPositionShowsItsOneHand) {
    struct Case {
        std::int32_t hand;
        const char* shown;
    };
    const Case cases[] = {{0, nullptr},    {1, "HandUp"}, {2, "HandRight"}, {3, "HandBottom"},
                          {4, "HandLeft"}, {5, nullptr},  {-1, nullptr}};
    overlay().SetReferSceneObject(Target("home_chest_0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hand);
        overlay().SetHandPosition(c.hand);
        for (const char* name : {"HandUp", "HandRight", "HandBottom", "HandLeft"}) {
            eng::SceneObject* h = ui::FindObj(ClickAreaObj(), name);
            ASSERT_NE(h, nullptr) << name;
            // The null check comes first because building a std::string from a null pointer is
            // undefined behaviour.
            EXPECT_EQ(h->activeSelf(), c.shown != nullptr && std::string(c.shown) == name) << name;
        }
    }
}

// Down and Up are sent separately instead of through TapArea, so that the pressed state in between
// can be observed on both the area and the target.
TEST_F(TutorialOverlayTest, PressAndReleaseReachTheTargetsPointerHandling) {
    overlay().StartTutorialStep(Target("home_chest_0"), TutorialFrameLogic::HAND_BOTTOM);
    eng::Button* target = TargetButton("home_chest_0");
    pointer.Down(ScreenPointOf(ClickAreaObj()));
    EXPECT_TRUE(target->isPointerDown());
    EXPECT_TRUE(overlay().ClickArea()->isPointerDown());
    pointer.Up();
    EXPECT_FALSE(target->isPointerDown());
}

// Covers a plain button and an animated one. A count of 2 would mean that one tap had been
// delivered twice, 0 that it had been lost.
TEST_F(TutorialOverlayTest, ATapClicksTheTargetExactlyOnceWhateverItsButton) {
    struct Case {
        const char* id;
    };
    const Case cases[] = {{"home_chest_0"}, {"anim_btn"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        int n = 0;
        TargetButton(c.id)->onClick.AddListener([&n] { ++n; });
        overlay().StartTutorialStep(Target(c.id), TutorialFrameLogic::HAND_BOTTOM);
        TapArea();
        EXPECT_EQ(n, 1);
        // The listener holds a reference to n, which ends with this loop pass, so it must be gone
        // before the next one.
        TargetButton(c.id)->onClick.RemoveAllListeners();
    }
}

// Two steps are started without a tap between them. Had the first binding survived the second
// call, the tap would have raised the first counter too.
TEST_F(TutorialOverlayTest, ARetargetedAreaTapsOnlyTheNewTarget) {
    int first = 0, second = 0;
    TargetButton("home_chest_0")->onClick.AddListener([&first] { ++first; });
    TargetButton("home_chest_unlock")->onClick.AddListener([&second] { ++second; });
    overlay().StartTutorialStep(Target("home_chest_0"), TutorialFrameLogic::HAND_BOTTOM);
    overlay().StartTutorialStep(Target("home_chest_unlock"), TutorialFrameLogic::HAND_UP);
    TapArea();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// Three ways of having nothing to click: an image without a button, a null target, and a target
// that disappears after binding. The first two must leave no listener on the area.
TEST_F(TutorialOverlayTest, ATapWithoutAButtonOrTargetDoesNothing) {
    overlay().StartTutorialStep(Target("no_button"), TutorialFrameLogic::HAND_BOTTOM);
    EXPECT_EQ(CountLines("btn == null"), 1);
    EXPECT_EQ(overlay().ClickArea()->onClick.GetRuntimeListenerCount(), 0u);
    // TapArea asserts that the area is active, so this also shows that the area stays up when its
    // target has no button.
    TapArea();
    overlay().SetReferSceneObject(nullptr);
    EXPECT_EQ(CountLines("referSceneObject == null"), 1);
    EXPECT_EQ(overlay().ClickArea()->onClick.GetRuntimeListenerCount(), 0u);

    // A target destroyed after it was bound.
    int n = 0;
    TargetButton("home_chest_0")->onClick.AddListener([&n] { ++n; });
    overlay().StartTutorialStep(Target("home_chest_0"), TutorialFrameLogic::HAND_BOTTOM);
    eng::Destroy(Target("home_chest_0"));
    // A frame runs between the destruction and the tap, so the overlay is tapped with its target
    // already gone.
    th().Step();
    TapArea();
    EXPECT_EQ(n, 0);
}

// The walk has not started yet, so it refuses the first event and logs that, which proves the
// event arrived. The second event, ui_home_ready, is the one that starts it.
TEST_F(TutorialOverlayTest, AnAnimationEventFeedsTheWalk) {
    eng::SceneObject* o = Target("chest_flip_0");
    auto* hook = o->AddComponent<TutorialAnimatorCompHook>();
    hook->EmitEvent("chest_flip_0_start");
    EXPECT_EQ(CountLines("Tutorial emit animator event id: chest_flip_0_start"), 1);
    EXPECT_EQ(CountLines("cannot start state mechine"), 1) << "the walk saw it";
    hook->EmitEvent("ui_home_ready");
    EXPECT_TRUE(walk()->Started());
}

TEST_F(TutorialOverlayTest, OtherScreensReachTheWalkThroughTheSeams) {
    // One controller object implements both interfaces, so both seams must lead back to it.
    ASSERT_EQ(seams::TutorialTargets(), static_cast<ITutorialTargets*>(ctl));
    ASSERT_EQ(seams::TutorialBridge(), static_cast<ITutorialBridge*>(ctl));
    AddScreen("ui_game_mode_popup.prefab", RoomTemplates::GameModePopup());
    auto info = Info("ui_game_mode_popup", "ui_popup");
    // Replaces the empty logic that Info supplies, so the popup runs its real code when it opens.
    info->Logic = std::make_shared<GameModePopupFrameLogic>(0, eng::Vector2{0.0f, 0.0f});
    fm().Open(info);
    ASSERT_TRUE(StepTo("ui_game_mode_popup", FS::Ready));
    eng::SceneObject* battle = ui::FindObj(fm().GetFrame("ui_game_mode_popup")->Root(), "Buttons/Battle");
    ASSERT_NE(battle, nullptr);
    // OpenWalkScreen already registered the walk screen's own button under this id, so equality
    // shows that the popup's registration replaced it.
    EXPECT_EQ(mgr().GetSceneObject("game_mode_battle_btn"), battle);
    // Which of the two lines is logged depends on how far the walk has come. Their sum must be 1,
    // so the event arrived once, whatever the state.
    EXPECT_EQ(CountLines("eventName mismatch:ui_home_ready!=game_mode_popup_transition_in_end") +
                  CountLines("cannot start state mechine"),
              1)
        << "its in-transition's end reached the walk";

    BattleMatchLoadingView view;
    EXPECT_FALSE(view.NeedTutorialAsset()) << "fte_battle is finished";
    // The same view object has to give a new answer after this change, so a result remembered from
    // the first call would fail here.
    model->SetTutorialFinished("fte_battle", false);
    EXPECT_TRUE(view.NeedTutorialAsset());
    auto logic = ctl->MakeTutorialMatchLoadingLogic();
    EXPECT_NE(dynamic_cast<ITutorialMatchLoading*>(logic.get()), nullptr) << "the view casts it so";
}

} // namespace
} // namespace skarn::test
