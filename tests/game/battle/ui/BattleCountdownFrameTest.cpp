// The count-down frame on its shipped template: the start count-down and its clip, the respawn and time-out
// blinks, the end banner and its end clip, and what a destroyed frame no longer does.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/net/NetHooks.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/TextHelpers.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/ui/BattleCountdownFrameLogic.h"
#include "game/services/LocHooks.h"
#include "game/services/LocLangService.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/battle/ui/BattleHudKit.h"
#include "tests/game/social/support/GlobalSoundClips.h"

namespace skarn::test {
namespace {

// Drives the count-down frame through bus events and checks which of its four groups shows, what
// its clips and sounds do, and when the completion given with a start event runs. The fixture
// loads the frame without opening it; the events open and close it, and the tests step time to let
// that finish. The completion is the shared thread: it is held while a start count-down runs, and
// is dropped by the end banner, the forced deactivation and the frame's destruction. The end
// banner instead waits for a second event before its clip may signal.
constexpr const char* kId = BattleCountdownFrameLogic::RES_ID;

class EndHearer : public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(EndHearer, eng::Tracked, (OnEnd))
public:
    void OnEnd() { ++heard; }
    int heard = 0;
};

// The shipped string table, as the resource manager hands it over.
class TableHandle : public orn::IAssetHandle {
public:
    explicit TableHandle(std::string text) : asset_(std::move(text)) {}
    const std::string& Name() const override { return name_; }
    // The method is const but has to hand out a mutable pointer, hence the cast. The asset is a
    // member, so the pointer is valid only as long as the handle lives.
    eng::Object* Asset() const override { return const_cast<orn::TextAsset*>(&asset_); }
    // Counting does nothing here because the handle is a local of the test and ends with its
    // scope.
    int RefCount() const override { return 1; }
    void AddRef() override {}
    void Release() override {}

private:
    std::string name_ = "festring.txt";
    orn::TextAsset asset_;
};

class CountdownFrameTest : public HudFixture {
protected:
    CountdownFrameTest() {
        // The fixture keeps its own share of the logic, so tests can still question it after the
        // frame is destroyed.
        logic = std::make_shared<BattleCountdownFrameLogic>();
        Load(kId, CORE_LAYER, logic);
    }
    // Which groups show, in the order start, end, respawn, time-out.
    std::string Groups() {
        std::string out;
        for (const char* g : {"start", "end", "respawn", "time_out"}) {
            eng::SceneObject* o = Part(kId, g);
            // Names are joined with single spaces, giving "start end" if two groups showed at once
            // and an empty string if none does. Comparing the whole string therefore also proves
            // that the other groups are off.
            if (o != nullptr && o->activeSelf()) out += std::string(out.empty() ? "" : " ") + g;
        }
        return out;
    }
    eng::Animator* Anim(const char* group) { return Comp<eng::Animator>(kId, group); }
    void Emit(const orn::Event& e) { bus().EmitEvent(e); }
    void EmitGeneral(std::string_view name) { bus().EmitEvent(orn::GeneralEvent(std::string(name))); }
    // Opening and closing are not checked in the same frame as the event; three steps give them
    // time to finish.
    void Settle() { th().Step(3); }

    std::shared_ptr<BattleCountdownFrameLogic> logic;
};

// Past the bound too: an endless count-down (a configuration's 1e39 reads as +inf) would stop the clip.
TEST_F(CountdownFrameTest, ANonPositiveOrEndlessCountDownCompletesAtOnceAndShowsNothing) {
    // NaN is listed because it compares false with everything, so a bare "d <= 0" or "d > MAX"
    // check would let it pass as a valid length.
    for (float d : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity(), BattleStartCountDownTxtEvent::MAX_DURATION * 2}) {
        int calls = 0;
        Emit(BattleStartCountDownTxtEvent(d, [&] { ++calls; }));
        // The completion has already run when Emit returns, before any step.
        EXPECT_EQ(calls, 1) << d;
        Settle();
        EXPECT_FALSE(Ready(kId)) << d;
        // The lambda refers to this iteration's calls, so a completion still held here would later
        // write to a variable that is gone.
        EXPECT_FALSE(logic->HasCallback());
        th().Step(5);
        EXPECT_EQ(calls, 1) << d;
    }
    Emit(BattleStartCountDownTxtEvent(0, nullptr)); // no completion given: nothing to call
    EXPECT_FALSE(logic->HasCallback());
}

TEST_F(CountdownFrameTest, TheStartClipBlinksThreeToZeroThenCompletesOnceAndCloses) {
    GlobalSoundClips sounds;
    // The clips have to be loaded before the count-down starts, since the plays are counted by
    // clip name; the lambda steps the app while the loading is awaited.
    ASSERT_TRUE(sounds.Start({"afx_ui_countdown.ogg", "afx_ui_battle_start.ogg"},
                             [&](std::function<bool()> done) { return th().StepUntil(done, 10); }));
    int calls = 0;
    Emit(BattleStartCountDownTxtEvent(3.0f, [&] { ++calls; }));
    Settle();
    EXPECT_TRUE(Ready(kId));
    EXPECT_EQ(Groups(), "start");
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_countdown.ogg"), 1u) << "3 blinks at once";
    // By now the blinks for 2 and 1 have sounded as well, making 3 plays in all, and the
    // count-down still has a little under half a second left.
    th().StepFor(2.5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_countdown.ogg"), 3u);
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_battle_start.ogg"), 0u);
    // About 3.1 seconds have passed in total, just beyond the length of 3.
    th().StepFor(0.6);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_battle_start.ogg"), 1u) << "0 blinks with the start sound";
    EXPECT_FALSE(logic->HasCallback());
    Settle();
    EXPECT_FALSE(Ready(kId));
    EXPECT_EQ(Groups(), "");
    // Two idle seconds show that neither the completion nor a sound comes again once the frame has
    // closed.
    th().StepFor(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_countdown.ogg"), 3u);
}

TEST_F(CountdownFrameTest, WithoutItsClipTheCompletionRunsEveryFrameUntilTheForcedDeactivation) {
    int calls = 0;
    Emit(BattleStartCountDownTxtEvent(1.0f, [&] { ++calls; }));
    // With speed 0 the clip's end event never comes, which leaves the frame's own timer as the
    // only thing that can run the completion.
    Anim("start")->speed = 0; // the clip never reaches its end
    th().StepFor(0.9);
    EXPECT_EQ(calls, 0);
    th().StepFor(0.3);
    // 0.9 + 0.3 = 1.2 seconds is past the length of 1. The exact count depends on the number of
    // frames in the last 0.2 seconds, so only a lower bound is checked.
    EXPECT_GE(calls, 2) << "once per frame from the count-down's length on";
    EmitGeneral(orn::GameGeneralEvents::FORCE_DEACTIVE_COUNT_DOWN);
    // Read after the deactivation, so the comparison below covers only what happens once the frame
    // has been told to stop.
    const int seen = calls;
    th().StepFor(0.5);
    EXPECT_EQ(calls, seen);
    EXPECT_FALSE(Ready(kId));

    // A completion that leads to the forced deactivation, as the stage's does, runs once.
    calls = 0;
    Emit(BattleStartCountDownTxtEvent(0.5f, [&] {
        ++calls;
        // The deactivation arrives while the completion is still running, so the logic has to cope
        // with its callback being dropped from inside the call.
        EmitGeneral(orn::GameGeneralEvents::FORCE_DEACTIVE_COUNT_DOWN);
    }));
    Anim("start")->speed = 0;
    th().StepFor(1.5);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Ready(kId));
}

// The stage's completion enters regular play, whose forced deactivation closes the frame; the clip's end
// then finds it closed. A count-down that completes at once never opens it, and regular play still forces
// the deactivation. Neither asks a close of a frame that is not on show.
TEST_F(CountdownFrameTest, TheForcedDeactivationAfterTheCompletionClosesTheFrameOnlyIfItIsOnShow) {
    struct Case {
        const char* name;
        float duration;
        bool clipPlays;
    };
    for (const Case& c :
         {Case{"clip ends", 3.0f, true}, Case{"clip stalled", 1.0f, false}, Case{"at once", 0.0f, true}}) {
        SCOPED_TRACE(c.name);
        // Old log lines are cleared so that a warning found at the end belongs to this case.
        th().ClearLines();
        int calls = 0;
        Emit(BattleStartCountDownTxtEvent(c.duration, [&] {
            ++calls;
            EmitGeneral(orn::GameGeneralEvents::FORCE_DEACTIVE_COUNT_DOWN);
        }));
        if (!c.clipPlays) Anim("start")->speed = 0;
        // One second more than the length, which is 4, 2 and 1 seconds for the three cases.
        th().StepFor(c.duration + 1.0);
        // Stands for regular play forcing the deactivation again after a count-down that never
        // opened the frame.
        if (c.duration == 0.0f) EmitGeneral(orn::GameGeneralEvents::FORCE_DEACTIVE_COUNT_DOWN);
        Settle();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(Ready(kId));
        // This is the text logged when a close is asked of a frame that is not open.
        EXPECT_FALSE(th().HasLine(eng::LogKind::Warning, "u should not close"));
    }
}

TEST_F(CountdownFrameTest, RespawnAndTimeOutGroupsGiveWayAsTheirEventsSay) {
    Emit(BattleTimeOutBlinkEvent("9", "0xF6872599"));
    Settle();
    EXPECT_TRUE(Ready(kId));
    EXPECT_EQ(Groups(), "time_out");
    auto* timeOut = Comp<eng::Text>(kId, "time_out/txt_time");
    EXPECT_EQ(timeOut->text(), "9");
    // The string holds red, green, blue and alpha as two hex digits each: 0x87 is 135, so green is
    // 135 / 255, about 0.53, and 0x99 is 153, so alpha is 0.6.
    const eng::Color c = timeOut->color();
    EXPECT_NEAR(c.r, 0xF6 / 255.0f, 1e-5f);
    EXPECT_NEAR(c.g, 0x87 / 255.0f, 1e-5f);
    EXPECT_NEAR(c.b, 0x25 / 255.0f, 1e-5f);
    EXPECT_NEAR(c.a, 0x99 / 255.0f, 1e-5f);
    EXPECT_EQ(Calls(Anim("time_out")), (std::vector<std::string>{"blink"}));

    // A respawn count-down takes over from the time-out blink, and time-out blinks wait meanwhile.
    Emit(BattleRespawnTxtBlinkEvent("3"));
    EXPECT_EQ(Groups(), "respawn");
    EXPECT_EQ(Comp<eng::Text>(kId, "respawn/txt_time")->text(), "3");
    EXPECT_EQ(Calls(Anim("respawn")), (std::vector<std::string>{"blink"}));
    // Calls forgets everything the animator recorded, not just the entries that match its prefix,
    // so a second query finds nothing.
    EXPECT_EQ(Calls(Anim("respawn"), "Evaluate:").size(), 0u) << "calls were cleared";
    Emit(BattleTimeOutBlinkEvent("8", "0xFFFFFF99"));
    // The blink is dropped rather than kept for later: the text stays "9", and hiding the respawn
    // group below leaves no group showing.
    EXPECT_EQ(Groups(), "respawn");
    EXPECT_EQ(timeOut->text(), "9");
    Emit(BattleRespawnTxtHideEvent());
    Settle();
    EXPECT_EQ(Groups(), "");
    EXPECT_FALSE(Ready(kId));

    // A time-out blink during the start count-down is dropped too.
    Emit(BattleStartCountDownTxtEvent(3.0f, [] {}));
    Emit(BattleTimeOutBlinkEvent("7", "0xFFFFFF99"));
    EXPECT_EQ(Groups(), "start");
    // Still "9" from the first blink of the test, so the dropped event did not even touch the
    // hidden text.
    EXPECT_EQ(timeOut->text(), "9");
}

TEST_F(CountdownFrameTest, TheEndBannerStaysOpenAndItsClipSignalsOnceAfterTheServerResolves) {
    // The table is read from the source tree, so the text checked below is the one in the package,
    // and changing it there means changing it here.
    std::ifstream in(std::string(ORN_SOURCE_DIR) + "/res/package/festring.txt");
    std::stringstream table;
    table << in.rdbuf();
    auto* lang = gm().AddService(std::make_unique<LocLangService>());
    ASSERT_NE(lang, nullptr);
    TableHandle handle(table.str());
    lang->OnLoadLangFinish("festring.txt", &handle, 0);
    ASSERT_TRUE(lang->IsReady());
    LocHooks::Install();
    // The localiser is a global hook. Removing it in a destructor also covers the case where an
    // ASSERT leaves the test early, so later tests do not inherit it.
    struct Uninstall {
        ~Uninstall() { orn::NetHooks::SetLocaliser(nullptr); }
    } uninstall;
    const eng::Color gold(1, 0.8f, 0.2f, 1);
    int calls = 0;
    Emit(BattleStartCountDownTxtEvent(3.0f, [&] { ++calls; }));
    // Sent while the start count-down is still pending, to show that the banner takes the frame
    // over from it.
    Emit(BattleEndTxtBeginEvent("ID_BATTLE_ENDING_TXT_OVER", gold, 80));
    EXPECT_FALSE(logic->HasCallback()) << "the banner drops a pending completion";
    Settle();
    EXPECT_EQ(Groups(), "end");
    auto* loc = Comp<orn::LocalizationText>(kId, "end/txt_content");
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->LocalizationID(), std::optional<std::string>("ID_BATTLE_ENDING_TXT_OVER"));
    auto* txt = Comp<eng::Text>(kId, "end/txt_content");
    EXPECT_EQ(txt->text(), "Match over") << "the shipped text of the id";
    EXPECT_EQ(txt->fontSize, 80);
    EXPECT_EQ(txt->color(), gold);
    for (const char* deco : {"end/con_lt/img", "end/con_rt/img"})
        EXPECT_EQ(Comp<eng::Image>(kId, deco)->color(), gold) << deco;

    // A respawn hide leaves the banner's frame open.
    Emit(BattleRespawnTxtHideEvent());
    Settle();
    EXPECT_TRUE(Ready(kId));
    EXPECT_EQ(Groups(), "end");

    EndHearer hearer;
    auto listener = std::make_shared<orn::AnimationEventListener>(&hearer, "OnEnd");
    orn::AnimationEventDispatcher::Instance().Register(orn::AnimationEvents::BATTLE_END_ANIM_END, listener);
    // The banner may stay up for any time; only BattleEndTxtOverEvent lets its clip run to the
    // signal.
    th().StepFor(2);
    EXPECT_EQ(hearer.heard, 0) << "not before the server resolves";
    // Called for its side effect: it empties the record, so the check below counts only the three
    // steps after the event.
    Calls(Anim("end"));
    Emit(BattleEndTxtOverEvent());
    EXPECT_TRUE(logic->ServerOver());
    th().Step(3);
    EXPECT_EQ(Calls(Anim("end")), (std::vector<std::string>{"end", "end", "end"})) << "fired every frame";
    // The clip's end falls between this check and the next, roughly 0.8 to 1.1 seconds after the
    // three steps, although the trigger is set again in each frame. Restarting the clip on a
    // repeated trigger would keep it from ever ending.
    th().StepFor(0.8);
    EXPECT_EQ(hearer.heard, 0);
    th().StepFor(0.3);
    EXPECT_EQ(hearer.heard, 1);
    th().StepFor(2);
    EXPECT_EQ(hearer.heard, 1) << "the clip plays once";
    // The count-down of 3 seconds would have run out long ago, so its completion was dropped and
    // not merely delayed.
    EXPECT_EQ(calls, 0);
    // The hearer is a local, so its listener must leave the shared dispatcher before the test
    // returns.
    orn::AnimationEventDispatcher::Instance().UnRegister(orn::AnimationEvents::BATTLE_END_ANIM_END, listener);

    // A destroyed base closes the frame.
    Emit(BaseDestroyEvent(1, "101"));
    Settle();
    EXPECT_FALSE(Ready(kId));
}

TEST_F(CountdownFrameTest, ADestroyedFrameHearsNothingAndNeverCompletes) {
    int calls = 0;
    Emit(BattleStartCountDownTxtEvent(1.0f, [&] { ++calls; }));
    Settle();
    fm().Destroy(kId);
    th().Step(2);
    // Destroying the frame drops the completion at once and does not wait for the remaining time.
    EXPECT_FALSE(logic->HasCallback());
    th().StepFor(2);
    EXPECT_EQ(calls, 0);
    // Both kinds of event are sent again to show that the logic has left the bus, even though the
    // fixture still keeps it alive.
    Emit(BattleStartCountDownTxtEvent(0.5f, [&] { ++calls; }));
    Emit(BattleRespawnTxtBlinkEvent("2"));
    th().StepFor(1);
    EXPECT_EQ(calls, 0);
    // The events do not bring the frame back either.
    EXPECT_EQ(Frame(kId), nullptr);
}

} // namespace
} // namespace skarn::test
