// The match room's player slots: empty and occupied panels per role, a newcomer's fade-in and late draw,
// the kick dialog, the leaver's bubble and its time-out, the inviting loop, a container of another name,
// and listeners that come and go while an animation event is being dispatched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/Tables.h"
#include "game/rooms/ui/MatchRoomAnimEvtHook.h"
#include "platform/engine/scene/SceneObject.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/rooms/MatchRoomTestSupport.h"

namespace skarn::test {
namespace {

using Hook = MatchRoomAnimEvtHook;

// Checks the two member slots beside the local player: left takes the first other member, right
// the next. Entering or pushing a group fills them, animation events then trigger the delayed
// drawing and the bubble time-out, and the tests read panels, texts and recorded animator calls.
// Most of the order matters, since a slot may be emptied or dropped between an event and its
// effect. The fixture supplies one country flag and one paint, so other ids count as unknown.
class MatchRoomPlayerItemTest : public MatchRoomTest {
protected:
    void SetUp() override {
        MatchRoomTest::SetUp();
        using W = TableBlobWriter;
        // Picks the table value's alternative by index, so a string cannot end up as another type
        // through conversion.
        auto str = [](const std::string& s) { return TableValue(std::in_place_index<3>, s); };
        const std::string flags = W::fromSchema("country_code").row({{"id", str("us")}, {"icon", str("flag_us")}}).bytes();
        country_code::Reset(std::string_view(flags));
        const std::string paints =
            W::fromSchema("tank_paint").row({{"id", str("p1")}, {"icon_large", str("paint_1")}}).bytes();
        tank_paint::Reset(std::string_view(paints));
    }
    // The tables are global, so they are reset here to keep these rows out of later tests.
    void TearDown() override {
        country_code::ResetForTest();
        tank_paint::ResetForTest();
        MatchRoomTest::TearDown();
    }
    // Counts over all recorded calls since the animator's record was last cleared, so tests clear
    // it first.
    int CountTrigger(const std::string& path, const std::string& trigger) {
        int n = 0;
        for (const auto& c : Anim(path)->calls())
            if (c == "SetTrigger:" + trigger) ++n;
        return n;
    }
    // "?" means that there is no image at the path, while an empty string means an image without
    // an asset; a wrong path therefore cannot pass as an empty icon.
    std::string AssetOf(const std::string& path) {
        auto* img = ui::FindComp<orn::OrnImage>(Root(), path);
        return img ? img->AssetName() : "?";
    }
};

TEST_F(MatchRoomPlayerItemTest, AnEmptySlotOffersTheInviteButtonOnlyToTheLeader) {
    // u1 is the local player, so the first round sees the room as leader and the second as member.
    // With two members the right slot is empty in both.
    for (const std::string leader : {"u1", "u2"}) {
        SCOPED_TRACE(leader);
        if (fm().GetFrame(ID) != nullptr) {
            fm().Close(ID);
            ASSERT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(ID)); }, 60));
        }
        Enter({{"u1"}, {"u2"}}, leader);
        ASSERT_TRUE(Right()->IsEmpty());
        EXPECT_TRUE(Shown("right_container/info_empty"));
        EXPECT_TRUE(Shown("right_container/content_empty"));
        EXPECT_FALSE(Shown("right_container/info_player"));
        EXPECT_FALSE(Shown("right_container/content_player"));
        EXPECT_FALSE(Shown("right_container/content_empty/status_waiting"));
        EXPECT_EQ(TextOf("right_container/info_empty/info"), "<ID_MATCH_ROOM_NO_FRIEND>");
        EXPECT_EQ(Shown("right_container/content_empty/btn_invite/icon"), leader == "u1");
    }
    // The invite button opens the friend panel.
    fm().Close(ID);
    ASSERT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(ID)); }, 60));
    Enter({{"u1"}});
    Click("right_container/content_empty/btn_invite/icon");
    EXPECT_TRUE(Logic()->ShowFriendList());
}

// The leader u2 is entered without a ready mark, yet the slot has to show ready. The kick button
// stays hidden because the viewer is only a member.
TEST_F(MatchRoomPlayerItemTest, AMemberSeesTheLeadersSlotReadyOnTheOwnerBackground) {
    Enter({{"u2"}, {"u1"}}, "u2");
    ASSERT_EQ(Left()->UID(), "u2");
    EXPECT_TRUE(Left()->IsRoomOwner());
    EXPECT_TRUE(Left()->IsReady()) << "the leader is never shown preparing";
    EXPECT_TRUE(Shown("left_container/content_player/status_ready"));
    EXPECT_FALSE(Shown("left_container/content_player/status_prepare"));
    EXPECT_TRUE(Shown("left_container/info_player/bg_owner"));
    EXPECT_FALSE(Shown("left_container/info_player/bg"));
    EXPECT_FALSE(Shown("left_container/info_player/btn_kick"));
}

// Drawing happens in two stages. The car icon appears with the update itself, while name, flag,
// portrait, ready mark and kick button wait for the event at the end of the fade.
TEST_F(MatchRoomPlayerItemTest, ANewcomerFadesInWithItsCarAndIsDrawnWhenTheFadeEnds) {
    Enter({{"u1"}});
    // Removes the calls made while entering, so the comparison below holds just those caused by
    // the update.
    Anim("left_container/content_player")->ClearCalls();
    Push({{"u1"}, {"u2", true, "p1", "us"}});
    EXPECT_EQ(Left()->UID(), "u2");
    EXPECT_EQ(Anim("left_container/content_player")->calls(),
              (std::vector<std::string>{"SetTrigger:fade_in", "Evaluate:0"}));
    EXPECT_TRUE(Shown("left_container/content_player"));
    EXPECT_FALSE(Shown("left_container/content_empty"));
    EXPECT_TRUE(Shown("left_container/content_player/bg/icon_car"));
    EXPECT_EQ(AssetOf("left_container/content_player/bg/icon_car"), "paint_1");
    // u2 is already ready in the update, but neither mark may show until the fade has ended.
    EXPECT_FALSE(Shown("left_container/content_player/status_ready"));
    EXPECT_FALSE(Shown("left_container/content_player/status_prepare"));
    EXPECT_EQ(TextOf("left_container/info_player/name"), "");
    EXPECT_TRUE(Portrait("left_container")->calls.empty());

    // Enough frames for the fade to finish and raise its event, which starts the second stage.
    th().Step(10);
    EXPECT_EQ(TextOf("left_container/info_player/name"), "n_u2");
    EXPECT_EQ(AssetOf("left_container/info_player/country"), "flag_us");
    EXPECT_EQ(Portrait("left_container")->calls,
              (std::vector<std::pair<std::string, std::string>>{{"pic_u2", "frame_u2"}}));
    EXPECT_TRUE(Shown("left_container/content_player/status_ready"));
    EXPECT_TRUE(Shown("left_container/info_player/btn_kick"));
    // Both slots redraw on any slot's fade-in.
    EXPECT_TRUE(Shown("right_container/content_empty"));
}

TEST_F(MatchRoomPlayerItemTest, AMemberWithoutPaintOrFlagKeepsNoIconAndTheFlag) {
    Enter({{"u1"}, {"u2", false, "p_unknown", ""}});
    EXPECT_FALSE(Shown("left_container/content_player/bg/icon_car")) << "an unknown paint counts as none";
    // The image exists but has no asset, as an empty country code finds no row in the flag table.
    EXPECT_EQ(AssetOf("left_container/info_player/country"), "");
    EXPECT_TRUE(Shown("left_container/content_player/status_prepare"));
}

TEST_F(MatchRoomPlayerItemTest, KickAsksFirstAndPostsTheMemberShownAtThatMoment) {
    // The {0} in the text is filled with the member's name, so u2 gives "Kick n_u2?".
    hooks.loc.texts["ID_MATCH_ROOM_KICK_DIALOG_CONTENT"] = "Kick {0}?";
    Enter({{"u1"}, {"u2"}, {"u3"}});
    // Another match type: nothing.
    model->SetMatchType("quick");
    Click("left_container/info_player/btn_kick");
    th().Step(5);
    EXPECT_EQ(fm().GetFrame(CommonDialogLogic::RES_ID), nullptr);
    model->SetMatchType("rank");

    Click("left_container/info_player/btn_kick");
    auto d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Title, "<ID_MATCH_ROOM_KICK_DIALOG_TITLE>");
    EXPECT_EQ(d->Content, "Kick n_u2?");
    EXPECT_EQ(d->CancelButtonData->ButtonText, "<ID_COMMON_CANCEL>");
    EXPECT_EQ(d->ConfirmButtonData->ButtonText, "<ID_COMMON_OK>");
    d->ConfirmButtonData->ButtonCallback();
    ASSERT_TRUE(Pump([&] { return Sent("/match/kick").size() == 1; }));
    proto::MatchGroupKickRequest body;
    ASSERT_TRUE(body.ParseFromString(Sent("/match/kick")[0].body));
    EXPECT_EQ(body.uid(), "u2");
    CloseDialog();

    // The right member leaves while the dialog is up: OK sends nothing.
    Click("right_container/info_player/btn_kick");
    d = Dialog();
    ASSERT_NE(d, nullptr);
    // This update drops u3 after the dialog was opened for that slot. The confirm callback has to
    // look at the slot when it runs; a uid remembered from the click would still post a kick.
    Push({{"u1"}, {"u2"}});
    ASSERT_TRUE(Right()->IsEmpty());
    d->ConfirmButtonData->ButtonCallback();
    Pump([] { return false; }, 100);
    EXPECT_EQ(Sent("/match/kick").size(), 1u);
}

TEST_F(MatchRoomPlayerItemTest, EachBubbleHidesTwoSecondsAfterItsOwnFadeIn) {
    Enter({{"u1"}, {"u2"}});
    th().SetFrameDelta(0.1);
    Anim("bubble_left")->ClearCalls();
    Left()->BubbleHintLeft("a");
    EXPECT_TRUE(Shown("bubble_left"));
    th().Step(5);  // its fade-in event came at the third frame
    Left()->BubbleHintLeft("b");
    // The new name replaces the old one in the same bubble; name and message are coloured
    // separately on two lines.
    EXPECT_EQ(TextOf("bubble_left/Text"),
              "<color=#F08C16FF>b</color>\n<color=#F08C16FF><ID_MATCH_ROOM_FRIEND_LEFT></color>");
    th().Step(15);  // 2.0 s
    EXPECT_EQ(CountTrigger("bubble_left", "fade_out"), 0);
    th().Step(5);  // 2.5 s: the first time-out
    EXPECT_EQ(CountTrigger("bubble_left", "fade_out"), 1);
    th().Step(5);  // 3.0 s: the second
    EXPECT_EQ(CountTrigger("bubble_left", "fade_out"), 2);
    EXPECT_EQ(CountTrigger("bubble_right", "fade_out"), 0) << "the other slot's bubble is not touched";
}

TEST_F(MatchRoomPlayerItemTest, ABubbleTimeOutAfterTheSlotIsGoneDoesNothing) {
    Enter({{"u1"}, {"u2"}});
    Left()->BubbleHintLeft("a");
    // Lets the fade-in finish so that the time-out is already pending when the slots are dropped.
    th().Step(10);
    Anim("bubble_left")->ClearCalls();
    // Drops the slots while the bubble object and its animator remain, so a time-out that still
    // acted would leave a recorded trigger.
    Logic()->OnTransitionOutEnd();
    ASSERT_EQ(Left(), nullptr);
    th().StepFor(3.0);
    EXPECT_EQ(CountTrigger("bubble_left", "fade_out"), 0);
}

TEST_F(MatchRoomPlayerItemTest, InvitingLoopRunsOnlyOnAnEmptyPanelAndOnChange) {
    Enter({{"u1"}, {"u2"}});
    // Reading the triggers also empties the record, so this call discards what entering left
    // behind and later reads show only what is new.
    Triggers("right_container/content_empty");
    Logic()->SetIsInvitingFriend(true);
    EXPECT_EQ(Triggers("right_container/content_empty"), (std::vector<std::string>{"start_loop"}));
    EXPECT_TRUE(Shown("right_container/content_empty/status_waiting"));
    EXPECT_FALSE(Shown("right_container/content_empty/btn_invite/icon"));
    EXPECT_TRUE(Logic()->IsInvitingFriend());
    // Setting the same value again must not restart the running loop.
    Logic()->SetIsInvitingFriend(true);
    EXPECT_TRUE(Triggers("right_container/content_empty").empty()) << "no change";
    EXPECT_TRUE(Triggers("left_container/content_empty").empty()) << "an occupied slot has no empty panel shown";
    Logic()->SetIsInvitingFriend(false);
    EXPECT_EQ(Triggers("right_container/content_empty"), (std::vector<std::string>{"stop_loop"}));
    EXPECT_TRUE(Shown("right_container/content_empty/btn_invite/icon"));
    // A group update with a member in a slot clears it as well.
    Logic()->SetIsInvitingFriend(true);
    // Discards the start trigger from the line above, leaving only the stop caused by the update.
    Triggers("right_container/content_empty");
    Push({{"u1"}, {"u2"}});
    EXPECT_EQ(Triggers("right_container/content_empty"), (std::vector<std::string>{"stop_loop"}));
}

// A slot finds its bubble through its container's name, so an unknown name leaves it without one.
// Hints, events and teardown all have to cope with the missing bubble.
TEST_F(MatchRoomPlayerItemTest, AContainerOfAnotherNameHasNoBubble) {
    Enter({{"u1"}});
    eng::SceneObject* odd = eng::SceneObject::Create("middle_container", Root()->transform());
    {
        // A third slot beside the two the room already owns; it is destroyed before the listeners
        // are counted.
        MatchRoomPlayerItem slot(*Logic(), odd, nullptr);
        EXPECT_EQ(CountLines("invalid item root:middle_container"), 1);
        EXPECT_EQ(slot.Bubble(), nullptr);
        slot.BubbleHintLeft("x");
        // The event carries no object here, so the handlers must not rely on one being passed.
        EmitHook(Hook::BUBBLE_IN, nullptr);
        // Longer than the two seconds after which a bubble times out.
        th().StepFor(2.5);
        slot.Destroy();
    }
    // Only the room's own two slots may still be registered.
    EXPECT_EQ(orn::AnimationEventDispatcher::Instance().ListenerCount(Hook::BUBBLE_IN), 2u);
}

// Listens before the slots do and rebuilds them when a member panel has faded in.
class Rebuilder : public eng::Tracked {
public:
    // Keeps a plain pointer without owning it, so the frame logic has to outlive this object.
    explicit Rebuilder(MatchRoomFrameLogic* logic) : logic_(logic) {}
    void OnAnimEvent(std::string, eng::SceneObject*) {
        ++heard;
        // The old slots unregister, the new ones register, while the event is being dispatched.
        logic_->OnTransitionOutEnd();
        logic_->OnTransitionInBegin();
    }
    // Shows whether one emitted event reached this listener exactly once, despite the changes to
    // the list.
    int heard = 0;
    // Makes the method reachable by its name, which is how the listener in the test refers to it.
    ORN_ANIM_EVENT_METHODS(Rebuilder, eng::Tracked, (OnAnimEvent))

private:
    MatchRoomFrameLogic* logic_;
};

// Replaces the listeners of an event from inside one of its own handlers. The dispatcher must
// neither call the slots that were just removed nor lose its place in the list.
TEST_F(MatchRoomPlayerItemTest, SlotsComingAndGoingDuringTheContentEventAreSafe) {
    auto& d = orn::AnimationEventDispatcher::Instance();
    model->SetMatchType("rank");
    bool loaded = false;
    // The frame is loaded ahead of entering because the rebuilder needs its logic and has to
    // register before the slots do, which puts it first in the order.
    View().LoadFrame(ID, [&] { loaded = true; });
    ASSERT_TRUE(th().StepUntil([&] { return loaded; }, 60));
    Rebuilder rebuilder(View().MatchRoomLogic());
    auto listener = std::make_shared<orn::AnimationEventListener>(&rebuilder, "OnAnimEvent");
    d.Register(Hook::CONTENT_PLAYER_IN, listener);
    Enter({{"u1"}, {"u2"}, {"u3"}});
    ASSERT_EQ(d.ListenerCount(Hook::CONTENT_PLAYER_IN), 3u);
    // Entering may already have raised the event, so only the increase from here on counts.
    const int heard = rebuilder.heard;
    EmitHook(Hook::CONTENT_PLAYER_IN, Obj("left_container/content_player"));
    EXPECT_EQ(rebuilder.heard, heard + 1);
    ASSERT_NE(Left(), nullptr);
    EXPECT_EQ(Left()->UID(), "u2");
    EXPECT_EQ(d.ListenerCount(Hook::CONTENT_PLAYER_IN), 3u) << "two new slots and the rebuilder";
    // The rebuilder is a local of this test while the dispatcher lives on, so the listener has to
    // be taken out before the test ends.
    d.UnRegister(Hook::CONTENT_PLAYER_IN, listener);
}

} // namespace
} // namespace skarn::test
