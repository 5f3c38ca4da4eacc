// The shipped input frame template under a touch: its layout and joysticks, the attack group's clips and
// their end events, and a finger that reaches the battle touch strategy and the pointer in the same frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/flow/BattleInputStrategies.h"
#include "game/battle/ui/BattleInputTemplate.h"
#include "game/battle/ui/BattleRoller.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/input/TouchDriver.h"
#include "tests/framework/ui/input/InputRec.h"

namespace skarn {
namespace {

using orn::testing::Lines;

// Keeps the end events in the order they arrive, so a test can check both which clip ended and how
// often. The macro's list carries the two method names that the listeners later ask for as
// strings, so a renamed method has to change in both places.
class EndHearer : public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(EndHearer, eng::Tracked, (OnShow)(OnHide))
public:
    void OnShow() { heard.push_back("show end"); }
    void OnHide() { heard.push_back("hide end"); }
    std::vector<std::string> heard;
};

// Builds the input frame under a screen canvas and feeds the strategy's roll actions through Route
// to a joystick. The touch path and the pointer path write to one log, which is how the last test
// compares their order.
class BattleInputScreenTest : public orn::testing::InputFixture {
protected:
    // The event system, canvas and raycaster are what let a driven touch become pointer events on
    // the template's buttons. The action callback and the strategy are in place before the one
    // step at the end, and whatever that step logs is cleared, so a test starts with an empty log.
    BattleInputScreenTest() {
        eng::SceneObject::Create("EventSystem")->AddComponent<eng::EventSystem>();
        eng::SceneObject* canvas = eng::SceneObject::Create("canvas");
        canvas->AddComponent<eng::RectTransform>();
        canvas->AddComponent<eng::Canvas>()->SetRenderMode(eng::RenderMode::ScreenSpaceOverlay);
        canvas->AddComponent<eng::Raycaster>();
        root = eng::SceneObject::Create(BattleInputTemplate::FRAME, canvas->transform());
        root->AddComponent<eng::RectTransform>();
        BattleInputTemplate::Builder()(*root);
        rec.listener.callBack = [this](const std::shared_ptr<orn::InputAction>& a) { Route(*a); };
        input.SetStrategy(std::make_shared<BattleInputTouchStrategy>());
        th().Step();
        log.clear();
    }
    // The dispatcher is a single shared instance and a test's listeners point at an EndHearer on
    // its stack. Clearing it here keeps those registrations from reaching the next test.
    ~BattleInputScreenTest() override { orn::AnimationEventDispatcher::Instance().Clear(); }

    // Gives null for a path that is not there, which the layout test uses to report a missing
    // control. Other callers use the result directly and so need the path to exist. Inactive
    // objects are found too, as the item templates show.
    eng::SceneObject* At(const char* path) const {
        eng::Transform* t = root->transform()->Find(path);
        return t != nullptr ? t->sceneObject() : nullptr;
    }
    static eng::RectTransform* Rt(eng::SceneObject* o) {
        return dynamic_cast<eng::RectTransform*>(o->transform());
    }
    // The transform's position serves directly as a touch position because the canvas is a
    // screen-space overlay.
    static eng::Vector2 Centre(eng::SceneObject* o) {
        const eng::Vector3 p = o->transform()->position();
        return {p.x, p.y};
    }
    // Prefixes a log entry with the running frame count, so comparing two logs checks the frame of
    // an entry as well as its order.
    std::string Frame() const { return "f" + std::to_string(eng::Host::Current().FrameCount()) + " "; }

    // The frame's routing of roll actions to the movement joystick, as the input frame does it.
    void Route(const orn::InputAction& a) {
        // The start is logged before the area check, so a touch outside con_left still leaves its
        // 101 entry but never starts the joystick. Moves and ends are passed on unfiltered, and
        // the roller itself has to ignore those of a roll it did not start.
        if (a.id == BattleInputActionID::IA_BATTLE_ROLL_START) {
            const auto& s = static_cast<const BattleRollStartAction&>(a);
            log.push_back(Frame() + "101#" + std::to_string(s.touchFingerId));
            if (eng::RectTransformUtility::RectangleContainsScreenPoint(*Rt(At("con_left")), s.pos, nullptr))
                move->RollStart(s, nullptr, {});
        } else if (a.id == BattleInputActionID::IA_BATTLE_ROLL_MOVE) {
            const auto& m = static_cast<const BattleRollMoveAction&>(a);
            log.push_back(Frame() + "102#" + std::to_string(m.touchFingerId));
            // The last argument turns the zero-delta check off, so a move is not dropped for
            // having no delta.
            move->RollMove(
                m, [this](const BattleContext::InputActionParam& p) { params.push_back(p); }, false);
        } else if (a.id == BattleInputActionID::IA_BATTLE_ROLL_END) {
            const auto& e = static_cast<const BattleRollEndAction&>(a);
            log.push_back(Frame() + "103#" + std::to_string(e.touchFingerId));
            // With true the end counts only for the finger that began the roll.
            move->RollEnd(e, true);
        }
    }
    eng::TouchDriver& drv() { return eng::TouchDriver::Of(eng::Host::Current()); }

    eng::SceneObject* root = nullptr;
    // Null until a test creates it. Route uses it without a check on moves and ends, so a test
    // that drives a finger must set it first.
    std::unique_ptr<BattleRoller> move;
    std::vector<std::string> log;
    std::vector<BattleContext::InputActionParam> params;
};

TEST_F(BattleInputScreenTest, TheTemplateCarriesTheControlsTheFrameLooksFor) {
    EXPECT_FLOAT_EQ(Rt(root)->rect().width, 1920);
    // The movement area takes 40 percent of the width, 768 of 1920, and the full height.
    EXPECT_FLOAT_EQ(Rt(At("con_left"))->rect().width, 1920 * 0.4f);
    EXPECT_FLOAT_EQ(Rt(At("con_left"))->rect().height, 1080);
    BattleRoller moveRoller(At("con_left/con_roller"));
    BattleRoller skillRoller(At("con_right/con_skill_roller"));
    // A radius is half the base rectangle's side, so 120 on both axes stands for a 240 by 240
    // base.
    EXPECT_FLOAT_EQ(moveRoller.RadiusX(), 120);
    EXPECT_FLOAT_EQ(moveRoller.RadiusY(), 120);
    EXPECT_FLOAT_EQ(skillRoller.RadiusX(), 100);
    EXPECT_NE(moveRoller.Knob(), nullptr);
    EXPECT_NE(skillRoller.Knob(), nullptr);
    for (const char* p :
         {"con_right/con_right_atk_skill", "con_right/con_right_abi_skill", "con_right/main_skill_pos",
          "con_right/sub_skill_pos", "con_right/special_skill_pos", "con_right/ball_skill_pos"})
        EXPECT_NE(At(p), nullptr) << p;
    for (const char* item : {"skill_main_item_prefab", "skill_sub_item_prefab", "skill_special_item_prefab",
                             "skill_ball_item_prefab"}) {
        SCOPED_TRACE(item);
        eng::SceneObject* t = At((std::string("con_right/") + item).c_str());
        // An assertion and not an expectation, because the lines below use the object. A missing
        // item ends the whole test, not just this pass of the loop.
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->activeSelf()) << "templates are cloned, never shown";
        EXPECT_NE(t->GetComponent<eng::Image>(), nullptr);
        for (const char* c : {"btn_skill", "img_skill", "img_skill/disable", "img_skill/img_cool_down",
                              "tutorial_cursor", "cd_anim"})
            EXPECT_NE(t->transform()->Find(c), nullptr) << c;
        EXPECT_NE(t->transform()->Find("btn_skill")->sceneObject()->GetComponent<orn::OrnPressButton>(),
                  nullptr);
        // Comparing presence with this flag checks both ways: the special item must have the three
        // power objects and the other three items must not.
        const bool special = std::string(item) == "skill_special_item_prefab";
        for (const char* g : {"activate_power", "activate_power_bg", "full"})
            EXPECT_EQ(t->transform()->Find(g) != nullptr, special) << g;
    }
}

TEST_F(BattleInputScreenTest, TheAttackGroupsClipsEndWithTheirEventsAfterPointThreeSeconds) {
    EndHearer h;
    auto show = std::make_shared<orn::AnimationEventListener>(&h, "OnShow");
    auto hide = std::make_shared<orn::AnimationEventListener>(&h, "OnHide");
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.Register(orn::AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_SHOW_END, show);
    d.Register(orn::AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_HIDE_END, hide);
    // No host step runs in this test, so the clips advance only by the times given to Evaluate.
    auto* anim = At("con_right/con_right_atk_skill")->GetComponent<eng::Animator>();
    ASSERT_NE(anim, nullptr);
    anim->SetTrigger("hide");
    // A zero step lets the animator take the trigger without using up any of the clip's time.
    anim->Evaluate(0);
    anim->Evaluate(0.25f);
    EXPECT_TRUE(h.heard.empty());
    // 0.25 + 0.06 = 0.31, just past the 0.3 second end. The check before it shows that the event
    // does not come early.
    anim->Evaluate(0.06f);
    EXPECT_EQ(h.heard, std::vector<std::string>{"hide end"});
    anim->Evaluate(1.0f);
    EXPECT_EQ(h.heard.size(), 1u) << "the hidden group stays hidden";
    anim->SetTrigger("show");
    anim->Evaluate(0);
    // The whole clip passes in one step here, and the end event must still come once.
    anim->Evaluate(0.31f);
    EXPECT_EQ(h.heard, (std::vector<std::string>{"hide end", "show end"}));
}

TEST_F(BattleInputScreenTest, AFingerGivesRollActionsAndPointerEventsInTheSameFramesWithItsId) {
    move = std::make_unique<BattleRoller>(At("con_left/con_roller"));
    auto* press = At("con_right/skill_main_item_prefab/btn_skill")->GetComponent<orn::OrnPressButton>();
    // The item is inactive in the template and a touch cannot hit an inactive button, so it is
    // shown for this test. Its press component could be fetched before that.
    At("con_right/skill_main_item_prefab")->SetActive(true);
    press->onPressDown.Add([this](const eng::PointerEvent& e) {
        log.push_back(Frame() + "press#" + std::to_string(e.pointerId) + " " + orn::testing::Pt(e.position));
    });
    press->onPressUp.Add(
        [this](const eng::PointerEvent& e) { log.push_back(Frame() + "up#" + std::to_string(e.pointerId)); });

    // A finger on the movement area rolls the joystick.
    const eng::Vector2 start = Centre(At("con_left/con_roller"));
    drv().Press(3, start);
    th().Step();
    // Read after the step, when the count is still the one the callbacks saw during it.
    const std::string f1 = Frame();
    drv().Drag(3, start + eng::Vector2{60, 0});
    th().Step();
    const std::string f2 = Frame();
    // A drag of 60 is within the radius of 120, so the knob follows it in full, and the parameter
    // checked below is 60 / 120 = 0.5.
    EXPECT_NEAR(move->Knob()->localPosition().x, 60, 1e-3);
    drv().Release(3);
    th().Step();
    const std::string f3 = Frame();
    EXPECT_EQ(log, (Lines{f1 + "101#3", f2 + "102#3", f3 + "103#3"}));
    ASSERT_FALSE(params.empty());
    EXPECT_NEAR(params.back().arg0, 0.5f, 1e-4);
    EXPECT_FALSE(move->RollerStarted());

    // A finger on a skill button reaches its press handler in the frame of its 101, with its id and place.
    log.clear();
    const eng::Vector2 btn = Centre(At("con_right/skill_main_item_prefab/btn_skill"));
    drv().Press(7, btn);
    th().Step();
    const std::string g1 = Frame();
    drv().Release(7);
    th().Step();
    const std::string g2 = Frame();
    // Within one frame the pointer event comes before the roll action, on the press as on the
    // release. A change in the order of the two paths shows up here even if both still arrive.
    EXPECT_EQ(log, (Lines{g1 + "press#7 " + orn::testing::Pt(btn), g1 + "101#7", g2 + "up#7", g2 + "103#7"}));
    EXPECT_FALSE(move->RollerStarted()) << "a touch outside the movement area does not start it";
}

} // namespace
} // namespace skarn
