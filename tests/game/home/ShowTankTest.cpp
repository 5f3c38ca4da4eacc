// The new-car and new-avatar reveal "ui_show_tank" and the blueprint dialog over the shipped frame templates,
// with a recording showroom and top bar.
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/garage/ui/BlueprintConfirmDialogLogic.h"
#include "game/garage/ui/ShowTankFrameLogic.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/home/HomeTestSupport.h"
#include "tests/game/rooms/ShowroomDoubles.h"
#include "tests/game/social/support/GlobalSoundClips.h"

namespace skarn::test {
namespace {

// Fixture for both dialogs. The showroom double writes its calls into one list, so tests compare
// exact calls and their order, while the titles and buttons are those of the real frame templates.
class RevealTest : public HomeTest {
protected:
    RevealTest() {
        for (auto [name, builder] :
             {std::pair{"ui_show_tank.prefab", HomeTemplates::ShowTankFrame()},
              std::pair{"ui_blueprint_confirm_dialog.prefab", HomeTemplates::BlueprintDialog()}}) {
            store_->Add(name, builder);
            res_->AddAsset(name, store_->bundle());
        }
        // The pointer is taken before the move, since the scene manager owns the map afterwards.
        auto room = std::make_unique<RecordingShowroomMap>(&calls);
        showroom = room.get();
        gm().SceneMgr().SetMap(std::move(room));
        topBar = gm().AddView(std::make_unique<RecordingTopBarView>());
        // The car reveals pass this avatar on to the showroom, where it shows up as "av_1" in the
        // recorded call.
        gm().GetModel<UserModel>()->SetAvatarID("av_1");
        // Only "av_1" gets a row; its title is the text the avatar reveal is expected to show.
        TableBlobWriter a = TableBlobWriter::fromSchema("avatar");
        a.row({{"id", Str("av_1")}, {"title", Str("ID_AV_1")}});
        ResetTable<avatar>(a);
        TableBlobWriter r = TableBlobWriter::fromSchema("redeemers");
        // The large icon named here is what the blueprint dialog has to put on its image.
        r.row({{"id", Str("car_a_bp")}, {"type", Str("tank_blueprint")}, {"icon_large", Str("bp_a_large")}});
        ResetTable<redeemers>(r);
    }
    ~RevealTest() override { avatar::ResetForTest(); }

    eng::SceneObject* Root(const char* id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->Root() : nullptr;
    }
    eng::SceneObject* Obj(const char* path) { return ui::FindObj(Root(ShowTankFrameLogic::RES_ID), path); }
    std::string Text(const char* id, const char* path) {
        auto* t = ui::FindComp<eng::Text>(Root(id), path);
        return t ? t->text() : "<none>";
    }
    // Runs the button's listeners directly, without pointer input. The frame and the button must
    // exist.
    void Click(const char* id, const char* path) {
        ui::FindComp<eng::Button>(Root(id), path)->onClick.Invoke();
    }
    // Sends the landing event in place of the showroom's animation. The argument is a null car,
    // but it is stored as a scene object pointer because std::any gives a value back only as its
    // exact type.
    static void Land() {
        eng::SceneObject* car = nullptr;
        const std::any arg = car;
        orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::TANK_BIRTH_LAND,
                                                       orn::AnimEventArgs(&arg, 1));
    }
    bool Ready(const char* id) {
        return StepUntil([&] { return StateOf(id) == FS::Ready; });
    }
    // Either end state will do: a closed frame may be dropped or kept hidden.
    bool Gone(const char* id) {
        return StepUntil([&] { return StateOf(id) == FS::Closed || StateOf(id) == FS::Hide; });
    }

    std::vector<std::string> calls;
    RecordingShowroomMap* showroom = nullptr;
    RecordingTopBarView* topBar = nullptr;
};

constexpr const char* kTank = ShowTankFrameLogic::RES_ID;
constexpr const char* kDialog = BlueprintConfirmDialogLogic::RES_ID;
constexpr const char* kClip = "afx_ui_get_new_tank.ogg";

TEST_F(RevealTest, ACarRevealDropsTheNewCarAndTitlesItOnlyWhenItLands) {
    GlobalSoundClips sound;
    ASSERT_TRUE(sound.Start({kClip}, [&](const std::function<bool()>& p) { return StepUntil(p); }));
    auto& events = orn::AnimationEventDispatcher::Instance();
    // Taken after the sound has started and before the reveal opens, so the check at the end sees
    // only what the reveal itself added.
    const std::size_t others = events.ListenerCount(orn::AnimationEvents::TANK_BIRTH_LAND); // the sound's
    ShowTankFrameLogic::Open("car_a", "skin_a", "paint_a");
    ASSERT_TRUE(Ready(kTank));
    EXPECT_EQ(GlobalSoundClips::Plays(kClip), 1u);
    // The whole list is compared, so the order counts and a repeated model update would fail.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"EnableCarModel:000",
                                        "UpdateCarModel:paint_a,skin_a,av_1,fx_p_NewTankUnlocked.prefab,1"}));
    EXPECT_EQ(topBar->styles, std::vector<std::string>{"ui_show_tank:0:"});
    EXPECT_FALSE(Obj("btn_container/share")->activeSelf());
    // Stepping alone must not bring up the title; it waits for the landing event, not for a timer.
    th().Step(30);
    EXPECT_FALSE(Obj("title_container")->activeSelf()) << "no landing, no title";

    Land();
    EXPECT_TRUE(Obj("title_container")->activeSelf());
    EXPECT_EQ(Text(kTank, "title_container/title"), seams::LocString("ID_COMMON_GET_NEW_CAR_TITLE"));
    EXPECT_EQ(Text(kTank, "title_container/name_bg/tank_name"), "ID_CAR_A");

    // A second reveal while shown replays at once, without reopening.
    calls.clear();
    // The calls are compared with no step in between, so the shown frame has to take the new car
    // inside Open().
    ShowTankFrameLogic::Open("car_missing", "skin_a", "paint_b");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"EnableCarModel:000",
                                        "UpdateCarModel:paint_b,skin_a,av_1,fx_p_NewTankUnlocked.prefab,1"}));
    EXPECT_EQ(StateOf(kTank), FS::Ready);
    Land();
    EXPECT_EQ(Text(kTank, "title_container/name_bg/tank_name"), "car_missing") << "no tank row: the id";

    Click(kTank, "btn_container/share");
    EXPECT_GE(CountContaining("Share clicked"), 1);
    // Held weakly because closing may destroy the title object. Both a gone title and an inactive
    // one count as hidden below.
    eng::Weak<eng::SceneObject> title(Obj("title_container"));
    Click(kTank, "btn_container/back");
    EXPECT_TRUE(title.Get() == nullptr || !title.Get()->activeSelf());
    Land(); // after the transition out has begun: not heard
    EXPECT_TRUE(title.Get() == nullptr || !title.Get()->activeSelf());
    EXPECT_TRUE(Gone(kTank));
    // Back to the number from before the reveal, so the frame has removed its own landing
    // listener.
    EXPECT_EQ(events.ListenerCount(orn::AnimationEvents::TANK_BIRTH_LAND), others);
}

TEST_F(RevealTest, ARevealAnsweredWhileHomeStillOpensWaitsForItThenShows) {
    // The unlock's answer lands while "ui_home" is on its way in: the reveal is not refused but follows it.
    th().ClearLines();
    fm().Open(Info("ui_home", "ui_panel"));
    // Checks the premise: if home had already finished opening, the reveal would have nothing to
    // wait for.
    ASSERT_TRUE(fm().HasOpeningFrame(fm().GetGUIFrameLayer("ui_panel")));
    ShowTankFrameLogic::Open("car_a", "skin_a", "paint_a");
    EXPECT_FALSE(th().HasLine(eng::LogKind::Warning, "Opening,u should not open another frame."));
    ASSERT_TRUE(Ready(kTank));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"EnableCarModel:000",
                                        "UpdateCarModel:paint_a,skin_a,av_1,fx_p_NewTankUnlocked.prefab,1"}));
    // Two entries on the layer: the reveal was put on top of home and did not replace it.
    EXPECT_EQ(fm().GetLayerGUIFrameInfos(fm().GetGUIFrameLayer("ui_panel")).size(), 2u) << "home under it";
}

TEST_F(RevealTest, AnAvatarRevealPlaysTheRoleSelectAndTitlesAtOnceOrClosesOnFailure) {
    GlobalSoundClips sound;
    ASSERT_TRUE(sound.Start({kClip}, [&](const std::function<bool()>& p) { return StepUntil(p); }));
    // The form with one argument reveals an avatar. It needs no landing, so the title is already
    // up when the frame is ready.
    ShowTankFrameLogic::Open("av_1");
    ASSERT_TRUE(Ready(kTank));
    EXPECT_EQ(GlobalSoundClips::Plays(kClip), 1u);
    // The model has to come first, since the animation and the effect follow only when it could be
    // shown.
    EXPECT_EQ(calls, (std::vector<std::string>{"UpdateAvatarModel:av_1", "PlayAvatarAnim:Select_Roles",
                                               "PlayEffect:fx_p_NewTankUnlocked.prefab:0"}));
    EXPECT_TRUE(Obj("title_container")->activeSelf());
    EXPECT_EQ(Text(kTank, "title_container/title"), seams::LocString("ID_COMMON_GET_NEW_AVATAR_TITLE"));
    EXPECT_EQ(Text(kTank, "title_container/name_bg/tank_name"), "ID_AV_1");
    Land();
    EXPECT_EQ(Text(kTank, "title_container/name_bg/tank_name"), "ID_AV_1") << "a landing titles cars only";

    calls.clear();
    // Makes the showroom report that the avatar could not be shown. The recorded calls then stop
    // after the model update, with no animation and no effect.
    showroom->avatarShows = false;
    ShowTankFrameLogic::Open("av_2");
    EXPECT_EQ(calls, std::vector<std::string>{"UpdateAvatarModel:av_2"});
    // The one play is still that of the first reveal.
    EXPECT_EQ(GlobalSoundClips::Plays(kClip), 1u) << "no sound for an avatar that did not load";
    EXPECT_GE(CountContaining("fail to load avatar:av_2"), 1);
    EXPECT_TRUE(Gone(kTank));
}

// Adds a shortcut that opens the dialog for a given count of the blueprint in the table. Either
// action may be null.
class BlueprintDialogTest : public RevealTest {
protected:
    void Show(std::int32_t count, std::function<void()> confirm, std::function<void()> cancel) {
        BlueprintConfirmDialogLogic::Open(RedeemerData("car_a_bp", count), std::move(confirm),
                                          std::move(cancel));
    }
};

TEST_F(BlueprintDialogTest, EachButtonRunsItsActionOnce150MsAfterTheCloseIsAsked) {
    // The second round opens the same dialog again after it has gone, so it also shows that the
    // first round's click does not block later ones.
    for (const char* button : {"BottomButtons/Confirm", "BottomButtons/Cancel"}) {
        SCOPED_TRACE(button);
        std::vector<std::string> ran;
        // Each action notes the frame's state at the moment it runs, which later shows whether the
        // close had been asked by then.
        Show(
            7, [&] { ran.push_back("confirm:" + std::to_string(static_cast<int>(StateOf(kDialog)))); },
            [&] { ran.push_back("cancel:" + std::to_string(static_cast<int>(StateOf(kDialog)))); });
        ASSERT_TRUE(Ready(kDialog));
        EXPECT_EQ(Text(kDialog, "Body/Redeemer/Quantity"), "7");
        auto* icon = ui::FindComp<orn::OrnImage>(Root(kDialog), "Body/Redeemer/IconBG/Icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->AssetName(), "bp_a_large");

        Click(kDialog, button);
        Click(kDialog, button); // a double tap
        // The first click decides. In the Cancel round this late Confirm must not run its action
        // either.
        Click(kDialog, "BottomButtons/Confirm");
        // 0.1 s is short of the 150 ms delay; the further 0.07 s below brings it to 0.17 s, just
        // past it.
        th().StepFor(0.1);
        EXPECT_TRUE(ran.empty());
        EXPECT_EQ(StateOf(kDialog), FS::Ready) << "the close waits for the delay";
        th().StepFor(0.07);
        ASSERT_EQ(ran.size(), 1u);
        const bool confirm = std::string(button) == "BottomButtons/Confirm";
        EXPECT_EQ(ran[0].substr(0, ran[0].find(':')), confirm ? "confirm" : "cancel");
        // The recorded state must differ from Ready, so the frame had left that state before the
        // action ran.
        EXPECT_NE(ran[0], (confirm ? "confirm:" : "cancel:") + std::to_string(static_cast<int>(FS::Ready)))
            << "the close was asked first";
        EXPECT_TRUE(Gone(kDialog));
        // More steps give the extra clicks time to run an action late, if they had been queued.
        th().Step(30);
        EXPECT_EQ(ran.size(), 1u);
    }
}

TEST_F(BlueprintDialogTest, AnOpenWhileShownUpdatesAtOnceAndUsesTheNewActions) {
    std::vector<std::string> ran;
    Show(
        7, [&] { ran.push_back("old"); }, nullptr);
    ASSERT_TRUE(Ready(kDialog));
    Show(
        3, [&] { ran.push_back("new"); }, nullptr);
    // Read without a step in between, so the shown dialog is updated inside Open().
    EXPECT_EQ(Text(kDialog, "Body/Redeemer/Quantity"), "3") << "at once";
    Click(kDialog, "BottomButtons/Confirm");
    th().StepFor(0.2);
    // The second call replaces the first one's action and does not add to it.
    EXPECT_EQ(ran, std::vector<std::string>{"new"});
    EXPECT_TRUE(Gone(kDialog));

    // No action: the button only closes.
    Show(2, nullptr, nullptr);
    ASSERT_TRUE(Ready(kDialog));
    Click(kDialog, "BottomButtons/Cancel");
    th().StepFor(0.2);
    EXPECT_TRUE(Gone(kDialog));
    // The list is unchanged, so the earlier "new" action was not kept for this opening.
    EXPECT_EQ(ran, std::vector<std::string>{"new"});
}

} // namespace
} // namespace skarn::test
