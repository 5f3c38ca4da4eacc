// The debug overlay and its window scripted through the immediate-mode GUI record, the skin's scaling, the
// gizmo service and the GUI content record.
#include <cmath>
#include <limits>

#include "framework/core/scene/Map.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/config/AppDef.h"
#include "game/services/DebugSeams.h"
#include "game/services/DebugStatsService.h"
#include "game/services/GizmosBehaviour.h"
#include "game/services/GizmosService.h"
#include "game/services/ReportLogsService.h"
#include "game/services/ServiceHelper.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/debug/Gizmos.h"
#include "platform/engine/debug/ImmediateGui.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/input/InputSnapshot.h"
#include "tests/game/services/ServicesTestSupport.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace skarn::test {
namespace {

using Gui = eng::ImmediateGui;
using Kind = eng::GuiCallKind;

// A state that carries nothing but the id it is given. Tests use it to make "HomeState" or
// "BattleState" the active state, which the window's panels ask for.
class NamedState : public orn::State {
public:
    explicit NamedState(std::string id) : id_(std::move(id)) {}
    std::string ID() const override { return id_; }

private:
    std::string id_;
};

// Stands in for the service the overlay reads the round trip from. The value is a public field, so
// a test can change it between two readings without registering the service again.
class FakeStage : public orn::Service, public IRoundTripSource {
public:
    std::string ID() const override { return SERVICE_ID; }
    std::int64_t Rtt() const override { return rtt; }
    std::int64_t rtt = 0;
};

// A map whose four containers are separate scene objects. A toggle that reached the wrong
// container would therefore switch off an object the test can check.
class FakeBattleMap : public orn::Map, public IBattleMapContainers {
public:
    std::string ID() const override { return "BattleMap"; }
    eng::Transform* PlayerContainer() const override { return player->transform(); }
    eng::Transform* GfxContainer() const override { return gfx->transform(); }
    eng::Transform* MapElementContainer() const override { return elements->transform(); }
    eng::Transform* Environment() const override { return env->transform(); }
    eng::SceneObject* player = eng::SceneObject::Create("players");
    eng::SceneObject* gfx = eng::SceneObject::Create("gfx");
    eng::SceneObject* elements = eng::SceneObject::Create("elements");
    eng::SceneObject* env = eng::SceneObject::Create("env");
};

// Sets the environment in the constructor, before a test adds the overlay, because the overlay's
// first visibility depends on it. The destructor puts the defaults back, so a test that switches
// to production leaves nothing behind for the next one.
class DebugOverlayTest : public ServicesTest {
protected:
    DebugOverlayTest() { AppDef::Env = "development"; }
    ~DebugOverlayTest() override { AppDef::ResetDefaults(); }

    // Steps one frame after adding the service, so the record already holds a drawn pass when the
    // test first looks at it. The manager owns the service; the returned pointer is a plain view
    // of it.
    DebugStatsService* AddOverlay() {
        auto* svc = gm().AddService(std::make_unique<DebugStatsService>());
        th().Step();
        return svc;
    }
    // Keeps the order of drawing, so comparing the result with a list checks the order of the
    // controls, and that there are no extra ones, as well as their presence.
    static std::vector<std::string> Texts(Kind kind) {
        std::vector<std::string> out;
        for (const auto& c : Gui::Calls())
            if (c.kind == kind) out.push_back(c.text);
        return out;
    }
    // Returns the first match, or null if nothing like it was drawn. The pointer refers to an
    // entry of the record, so look it up again after a step instead of keeping it.
    static const eng::GuiCall* Find(Kind kind, const std::string& text) {
        for (const auto& c : Gui::Calls())
            if (c.kind == kind && c.text == text) return &c;
        return nullptr;
    }
    static bool HasLabel(const std::string& text) { return Find(Kind::Label, text) != nullptr; }
    // Matches by prefix, for labels whose tail changes from pass to pass, such as the frame-rate
    // line with its memory figures.
    static bool HasLabelStarting(const std::string& text) {
        for (const auto& t : Texts(Kind::Label))
            if (t.starts_with(text)) return true;
        return false;
    }
    // The click is armed first and taken by the pass that the step runs. What the click changes
    // may be missing from that same pass, so tests that look at the new drawing step once more.
    void Click(const std::string& label) {
        Gui::ClickNext(label);
        th().Step();
    }
    // Press and release get a frame each. Without the step in between, the key would be up again
    // before a frame had seen it down, and there would be no release to notice.
    void ReleaseTab() {
        eng::Input::Script().SetKey(eng::KeyCode::Tab, true);
        th().Step();
        eng::Input::Script().SetKey(eng::KeyCode::Tab, false);
        th().Step();
    }
    // Adds the state on first use only, so a test may activate the same id repeatedly without
    // registering it twice.
    void Activate(const std::string& id) {
        if (gm().GetState(id) == nullptr) gm().AddState(std::make_unique<NamedState>(id));
        gm().SetActiveState(id);
    }
    // The home screen "ui_home" ready on top of "ui_panel".
    void OpenHomeFrame() {
        // One layer with stack control holds both screens, so opening "ui_other" later puts it on
        // top of "ui_home" in the same layer.
        orn::GUIFrameLayer l;
        l.SetName("ui_panel");
        l.Order = 1;
        l.StackControl = true;
        Prepare(MakeConfig({l}));
        AddScreen(guikit::FullScreen("ui_home"));
        AddScreen(guikit::FullScreen("ui_other"));
        fm().Open(Info("ui_home", "ui_panel"));
        // Opening takes several frames. The predicate ends the wait as soon as a ready frame is on
        // top, and the limit of 20 keeps a failed opening from hanging the test.
        th().StepUntil([&] { return fm().GetTopFrameInReady("ui_panel") != nullptr; }, 20);
    }
};

// The fixture has already chosen "development", so the overlay is visible without any key. One
// press and release of Tab then hides it.
TEST_F(DebugOverlayTest, ShownFromTheStartInDevelopmentAndToggledByTab) {
    DebugStatsService* svc = AddOverlay();
    EXPECT_TRUE(svc->showDebug());
    EXPECT_TRUE(HasLabelStarting("fps:"));
    ReleaseTab();
    EXPECT_FALSE(svc->showDebug());
    EXPECT_TRUE(Gui::Calls().empty()); // hidden: nothing drawn
}

TEST_F(DebugOverlayTest, HiddenInProductionUntilTabIsReleased) {
    // Must come before AddOverlay, since it replaces the "development" set by the fixture's
    // constructor.
    AppDef::Env = "production";
    DebugStatsService* svc = AddOverlay();
    EXPECT_FALSE(svc->showDebug());
    eng::Input::Script().SetKey(eng::KeyCode::Tab, true);
    th().Step();
    EXPECT_FALSE(svc->showDebug()); // pressed, not yet released
    eng::Input::Script().SetKey(eng::KeyCode::Tab, false);
    // Two steps: the release has to be noticed, and a pass with the overlay visible has to be
    // recorded before the label is looked up.
    th().Step(2);
    EXPECT_TRUE(svc->showDebug());
    EXPECT_TRUE(HasLabelStarting("fps:"));
}

TEST_F(DebugOverlayTest, FrameRateOfTheLastWindow) {
    // Frames of 40 ms make the expected rate exact: 1000 / 40 = 25 frames a second, and 25 such
    // frames fill one second.
    th().SetFrameDelta(0.04);
    DebugStatsService* svc = AddOverlay();
    th().Step(25);
    EXPECT_FLOAT_EQ(svc->lastSecondFps(), 25.0f);
    // No stage service is registered here, so the round-trip part has its caption and no figure.
    EXPECT_TRUE(svc->StatsLabel().starts_with("fps:25 rtt: am:")) << svc->StatsLabel();
    // The memory figures of the drawn line may differ from a fresh one: find it by its frame-rate part.
    const eng::GuiCall* label = nullptr;
    // Searches the recorded calls, not a new StatsLabel() result, because the colour and style
    // checked below belong to the call that was drawn.
    for (const auto& c : Gui::Calls())
        if (c.kind == Kind::Label && c.text.starts_with("fps:25 rtt: am:")) label = &c;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->color.r, 1.0f); // red
    EXPECT_EQ(label->color.g, 0.0f);
    EXPECT_EQ(label->style, "StatsText");
    EXPECT_TRUE(HasLabel("ver: " + AppDef::Version));
    // Green tells the two colours apart: it is 0 in the red used for the label and 1 once the
    // former colour is back. A colour left red would tint what is drawn next.
    EXPECT_EQ(Gui::color().g, 1.0f); // restored after the label
}

// About 2000 frames share one second, the last of them taking all of it. That is roughly half a
// millisecond a frame, which counts as an average of 0 ms, so the rate becomes infinite and the
// label must spell it out as a word.
TEST_F(DebugOverlayTest, ZeroMillisecondAverageShowsInfinity) {
    th().SetFrameDelta(0.0005);
    DebugStatsService* svc = AddOverlay();
    th().Step(1999); // 0 ms each
    th().SetFrameDelta(1.0);
    th().Step();
    EXPECT_TRUE(std::isinf(svc->lastSecondFps()));
    EXPECT_TRUE(svc->StatsLabel().starts_with("fps:infinity ")) << svc->StatsLabel();
}

TEST_F(DebugOverlayTest, RoundTripFromTheStageService) {
    DebugStatsService* svc = AddOverlay();
    // With no stage service the label reads the same as with a round trip of 0: the caption stays
    // and the figure is left out.
    EXPECT_NE(svc->StatsLabel().find(" rtt: am:"), std::string::npos);
    auto* stage = gm().AddService(std::make_unique<FakeStage>());
    struct Case {
        std::int64_t rtt;
        const char* shown;
    };
    // Only the positive value is printed, with its unit: 123 gives "rtt:123ms". Both 0 and -5
    // leave the figure out. No step is needed between cases, because StatsLabel() builds its text
    // from the current value on each call.
    for (const Case& c : {Case{0, " rtt: am:"}, Case{123, " rtt:123ms am:"}, Case{-5, " rtt: am:"}}) {
        stage->rtt = c.rtt;
        EXPECT_NE(svc->StatsLabel().find(c.shown), std::string::npos) << c.rtt;
    }
}

TEST_F(DebugOverlayTest, ButtonsSnapshotReportLogsAndDebugWindow) {
    DebugStatsService* svc = AddOverlay();
    EXPECT_EQ(Texts(Kind::Button),
              (std::vector<std::string>{"snapshot", "Report Logs", "show debug window"}));
    std::vector<std::string> lines;
    // Puts the level's number in front of the text, so one string comparison covers both. The
    // snapshot is expected at level 0 and the report at level 3.
    auto id = orn::Logger::AddLogListener([&](orn::Logger::LogLevel lv, const std::string& l) {
        lines.push_back(std::to_string(static_cast<int>(lv)) + l);
    });
    Click("snapshot");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("0msg:\nresources memory snapshot:\n"));

    // Registered before "Report Logs" is clicked, since that button's work is done by this
    // service. The snapshot above did not need it.
    auto* logs = gm().AddService(std::make_unique<ReportLogsService>());
    EXPECT_EQ(ServiceHelper::ReportLogsService(), logs);
    // A marker line. Finding it inside the report shows that the report carries earlier log output
    // and not just the exception.
    orn::Logger::LogMsg("before the report");
    Click("Report Logs");
    bool reported = false;
    // Looks through all the lines, because the report need not be the last one logged. A single
    // line has to satisfy the level, the exception type and the marker together.
    for (const auto& l : lines)
        if (l.starts_with("3") &&
            l.find("exception:\ntype: skarn::ReportLogsService::ManualException\n") != std::string::npos &&
            l.find("before the report\n") != std::string::npos)
            reported = true;
    EXPECT_TRUE(reported) << (lines.empty() ? std::string() : lines.back());
    EXPECT_NE(Find(Kind::Button, "show debug window"), nullptr); // the rest of the pass was drawn
    // The listener writes to the local vector by reference, so it is removed while the vector
    // still exists. The clicks that follow are not captured.
    orn::Logger::RemoveLogListener(id);

    EXPECT_FALSE(svc->showDebugWindows());
    Click("show debug window");
    EXPECT_TRUE(svc->showDebugWindows());
    th().Step();
    // The window's buttons come after the overlay's own three. There is no "Back" among them,
    // because the window opens on the root panel.
    EXPECT_EQ(Texts(Kind::Button),
              (std::vector<std::string>{"snapshot", "Report Logs", "show debug window", "HOME_TOGGLE_OBJ",
                                        "BATTLE_TOGGLE_OBJ", "Close"}));
}

// Walks through the panels with neither a home nor a battle state active, so both panels show
// their refusal text while navigation still works.
TEST_F(DebugOverlayTest, WindowPanelsCloseAndBack) {
    DebugStatsService* svc = AddOverlay();
    Click("show debug window");
    Click("BATTLE_TOGGLE_OBJ");
    // The panel's name is the button's text with "_PANEL" added. The name changes with the click
    // itself; the panel's content is checked after one more step.
    EXPECT_EQ(svc->currentPanel(), "BATTLE_TOGGLE_OBJ_PANEL");
    th().Step();
    EXPECT_TRUE(HasLabel("Current State is Not Battle State!"));
    Click("Close");
    EXPECT_FALSE(svc->showDebugWindows());
    Click("show debug window");
    th().Step();
    EXPECT_EQ(svc->currentPanel(), "BATTLE_TOGGLE_OBJ_PANEL"); // reopens on the same panel
    Click("Back");
    EXPECT_EQ(svc->currentPanel(), "root");
    Click("Back"); // the root has no parent
    EXPECT_EQ(svc->currentPanel(), "root");
    Click("HOME_TOGGLE_OBJ");
    th().Step();
    EXPECT_TRUE(HasLabel("Current State is Not Home State!"));
    const eng::GuiCall* close = Find(Kind::Button, "Close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->style, "Button");
}

TEST_F(DebugOverlayTest, HomeTogglesActOnlyOnAChange) {
    DebugStatsService* svc = AddOverlay();
    OpenHomeFrame();
    Activate("HomeState");
    // The toggles find their targets by name, so these bare objects are enough: "chejian002" and
    // "background" for the garage, "root" for the tanks and "VFX" for the particles.
    eng::SceneObject* body = eng::SceneObject::Create("chejian002");
    eng::SceneObject* back = eng::SceneObject::Create("background");
    // Two objects share the name on purpose. Acting on the first match alone would leave the
    // second tank visible and fail the test.
    eng::SceneObject* tank1 = eng::SceneObject::Create("root");
    eng::SceneObject* tank2 = eng::SceneObject::Create("root");
    eng::SceneObject* holder = eng::SceneObject::Create("holder");
    // Made as a child of another object, so the particle toggle has to reach an object that is not
    // at the top of the scene.
    eng::SceneObject* vfx = eng::SceneObject::Create("VFX", holder->transform());
    Click("show debug window");
    Click("HOME_TOGGLE_OBJ");
    th().Step();
    EXPECT_EQ(Texts(Kind::Toggle), (std::vector<std::string>{"Garage", "Tank & Avatar", "UI", "Particle"}));
    EXPECT_EQ(Find(Kind::Toggle, "Garage")->style, "ToggleOn");

    th().Step(3); // no change: nothing acts
    EXPECT_TRUE(body->activeSelf());
    Click("Garage");
    EXPECT_FALSE(body->activeSelf());
    EXPECT_FALSE(back->activeSelf());
    th().Step();
    // Looked up after a further step, so the style comes from a pass drawn with the new value.
    EXPECT_EQ(Find(Kind::Toggle, "Garage")->style, "ToggleOff");
    Click("Tank & Avatar");
    EXPECT_FALSE(tank1->activeSelf());
    EXPECT_FALSE(tank2->activeSelf());
    Click("Particle");
    EXPECT_FALSE(vfx->activeSelf());
    // The object is inactive by now, so this second click also checks that a target can still be
    // reached after it has been switched off.
    Click("Particle");
    EXPECT_TRUE(vfx->activeSelf());
    // Two clicks bring the interface back to where it was, ready for the next frame to open on it.
    Click("UI");
    Click("UI");

    // Another frame on top: the panel says so and touches nothing.
    fm().Open(Info("ui_other", "ui_panel"));
    // Waits for the new screen itself to be the top ready frame. Waiting for a non-null frame
    // would not do, because "ui_home" already satisfies that.
    th().StepUntil([&] { return fm().GetTopFrameInReady("ui_panel") == fm().GetFrame("ui_other"); }, 20);
    th().Step();
    EXPECT_TRUE(HasLabel("Current Frame is Not Home Frame!"));
    EXPECT_TRUE(Texts(Kind::Toggle).empty());
    (void)svc;
}

TEST_F(DebugOverlayTest, BattleTogglesActThroughTheMapContainers) {
    AddOverlay();
    auto map = std::make_unique<FakeBattleMap>();
    // Taken before the move, because SetMap receives ownership and the test still needs to look at
    // the containers.
    FakeBattleMap* m = map.get();
    gm().SceneMgr().SetMap(std::move(map));
    Activate("BattleState");
    Click("show debug window");
    Click("BATTLE_TOGGLE_OBJ");
    th().Step();
    EXPECT_EQ(Texts(Kind::Toggle),
              (std::vector<std::string>{"Tank & Avatar", "Particles", "Map Elements", "Static Scene", "UI"}));
    Click("Particles");
    // Checked together with the player container, so the toggle is shown to hide its own container
    // and leave another one alone. The second click further down brings it back.
    EXPECT_FALSE(m->gfx->activeSelf());
    EXPECT_TRUE(m->player->activeSelf());
    Click("Static Scene");
    EXPECT_FALSE(m->env->activeSelf());
    Click("Particles");
    EXPECT_TRUE(m->gfx->activeSelf());
}

TEST_F(DebugOverlayTest, AlignedRects) {
    eng::Screen::SetResolution(1000, 500);
    struct Case {
        float w, h;
        int align;
        eng::Rect expected;
    };
    using A = DebugStatsService;
    // A size of at most 1 is a share of the screen: 0.5 by 0.5 gives 500 by 250, and 1 by 1 the
    // full 1000 by 500. Centring halves the space left, (1000 - 100) / 2 = 450 and (500 - 50) / 2
    // = 225, while right and bottom use all of it, 900 and 450. Where opposite flags are joined,
    // left wins over right and top over bottom.
    const Case cases[] = {
        {100, 50, A::None, {0, 0, 100, 50}},
        {0.5f, 0.5f, A::None, {0, 0, 500, 250}},
        {100, 50, A::CenterMiddle, {450, 225, 100, 50}},
        {100, 50, A::RightTop, {900, 0, 100, 50}},
        {100, 50, A::Right | A::Left, {0, 0, 100, 50}},
        {100, 50, A::Bottom, {0, 450, 100, 50}},
        {100, 50, A::Bottom | A::Top, {0, 0, 100, 50}},
        {1, 1, A::Center | A::Bottom, {0, 0, 1000, 500}},
    };
    for (const Case& c : cases) {
        eng::Rect r = A::GetAlignedRect(c.w, c.h, c.align);
        EXPECT_EQ(r.x, c.expected.x) << c.align;
        EXPECT_EQ(r.y, c.expected.y) << c.align;
        EXPECT_EQ(r.width, c.expected.width) << c.align;
        EXPECT_EQ(r.height, c.expected.height) << c.align;
    }
}

TEST_F(DebugOverlayTest, SkinScalesFiveStylesOnTallScreens) {
    eng::Screen::SetResolution(2048, 1536);
    // The unscaled skin is the yardstick, so the test compares ratios and keeps working if the
    // asset's font sizes are edited.
    const DebugPanelSkin asset = DebugPanelSkin::LoadAsset();
    const DebugPanelSkin big = DebugPanelSkin::Load();
    EXPECT_EQ(big.Text.fontSize, 2 * asset.Text.fontSize);
    EXPECT_EQ(big.ConsoleLog.fontSize, 2 * asset.ConsoleLog.fontSize);
    EXPECT_EQ(big.StatsButton.fontSize, 2 * asset.StatsButton.fontSize);
    EXPECT_EQ(big.ToggleOn.fontSize, 2 * asset.ToggleOn.fontSize);
    EXPECT_EQ(big.ToggleOff.fontSize, 2 * asset.ToggleOff.fontSize);
    EXPECT_EQ(big.Button.fontSize, asset.Button.fontSize);
    EXPECT_EQ(big.StatsText.fontSize, asset.StatsText.fontSize);
    // With a size of 0 the doubling checks above would hold without any scaling, so this rules
    // that out.
    EXPECT_GT(asset.Text.fontSize, 0);
    // Scaling has to work on a copy. If it wrote to the shared asset, this second load would
    // double the size again, to four times the original.
    EXPECT_EQ(DebugPanelSkin::Load().Text.fontSize, big.Text.fontSize); // the asset did not change
    eng::Screen::SetResolution(1024, 768);
    EXPECT_EQ(DebugPanelSkin::Load().Text.fontSize, asset.Text.fontSize);
}

TEST_F(DebugOverlayTest, GizmosAddRemoveAndDestroy) {
    auto* svc = gm().AddService(std::make_unique<GizmosService>());
    EXPECT_EQ(ServiceHelper::GizmosService(), svc);
    eng::SceneObject* a = eng::SceneObject::Create("a");
    eng::SceneObject* b = eng::SceneObject::Create("b");
    eng::SceneObject* plain = eng::SceneObject::Create("plain");
    int drawnA = 0, drawnB = 0;
    svc->AddGizmosBehaviour(a, [&] { ++drawnA; });
    svc->AddGizmosBehaviour(b, [&] { ++drawnB; });
    // A null object is ignored and not counted, hence the count of 2 below.
    svc->AddGizmosBehaviour(nullptr, [] {});
    EXPECT_EQ(svc->Count(), 2u);
    th().Step();
    eng::Gizmos::DrawAll();
    EXPECT_EQ(drawnA, 1);
    EXPECT_EQ(drawnB, 1);

    svc->RemoveGizmosBehaviour(plain); // never had one: nothing changes
    svc->RemoveGizmosBehaviour(nullptr);
    EXPECT_EQ(svc->Count(), 2u);
    svc->RemoveGizmosBehaviour(a);
    // Removal has to take the component off the object as well as the entry out of the service,
    // otherwise the callback would go on drawing.
    EXPECT_EQ(a->GetComponent<GizmosBehaviour>(), nullptr);
    EXPECT_EQ(svc->Count(), 1u);
    eng::Gizmos::DrawAll();
    EXPECT_EQ(drawnA, 1);
    // The second drawing still reaches b, which goes from 1 to 2, while a stays at 1.
    EXPECT_EQ(drawnB, 2);

    // The step lets the destruction take effect while the service still lists the object, so the
    // removal below meets an entry whose object is gone.
    eng::Destroy(b);
    th().Step();
    gm().RemoveService(svc); // a destroyed object is skipped
    eng::SceneObject* c = eng::SceneObject::Create("c");
    auto svc2 = std::make_unique<GizmosService>();
    svc2->AddGizmosBehaviour(c, [] {});
    // Called by hand, as this service was not given to the manager. Here the object is still
    // alive, so the test can see its component being taken away.
    svc2->OnDestroy();
    EXPECT_EQ(c->GetComponent<GizmosBehaviour>(), nullptr);
    EXPECT_EQ(svc2->Count(), 0u);
}

TEST_F(DebugOverlayTest, ClearGuiContentEmptiesTheRecord) {
    eng::SceneObject* img = eng::SceneObject::Create("img");
    // All three fields start out filled, so a field that was not cleared would show.
    eng::GuiContent content{"text", img, "tip"};
    orn::SysUtil::ClearGuiContent(content);
    EXPECT_EQ(content.text, "");
    EXPECT_EQ(content.image, nullptr);
    EXPECT_EQ(content.tooltip, "");
}

} // namespace
} // namespace skarn::test
