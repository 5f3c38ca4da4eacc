// The store screen: the refresh chain, pages and tabs built from the configuration, selection by link,
// index, tab and swipe, the strip's tween, and what leaving the screen does.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "game/services/GameNotificationIDs.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "tests/game/store/StoreScreenFixture.h"

namespace skarn::test {
namespace {

// Short name for the page width, the unit of the strip positions expected below.
constexpr float W = StoreLogic::PAGE_WIDTH;

class StoreScreen : public StoreScreenTest {
protected:
    // Three regular pages of one item each: "a" (link "first"), "b" ("gem"), "c" ("last").
    void ThreePages() {
        Goods({"a", "b", "c"});
        Conf({Page("A", "regular", "first", {Item("a")}), Page("B", "regular", "gem", {Item("b")}),
              Page("C", "regular", "last", {Item("c")})});
    }
};

// Five pages are configured and two survive: "Off" is disabled, "NoLayout" has an empty layout and
// "Odd" names an unknown one. "Gems" and "Chest" then become indexes 0 and 1, and as both use the
// link "gem", the map keeps index 0.
TEST_F(StoreScreen, DisabledPagesAreLeftOutAndTheFirstPageWithALinkKeepsIt) {
    Goods({"a", "b", "c"});
    Conf({Page("Off", "regular", "off", {Item("a")}, false), Page("Gems", "regular", "gem", {Item("b")}),
          Page("Chest", "single", "gem", {Item("c")}), Page("NoLayout", "", "x", {Item("a")}),
          Page("Odd", "carousel", "y", {Item("a")})});
    Open();
    EXPECT_EQ(logic->PageCount(), 2);
    EXPECT_EQ(Pages().size(), 2u);
    ASSERT_EQ(Tabs().size(), 2u);
    EXPECT_EQ(logic->Links(), (std::map<std::string, int>{{"gem", 0}}));
    EXPECT_EQ(TextOf(Tabs()[0], "IconText/Text"), "Gems");
    EXPECT_EQ(TextOf(Tabs()[1], "IconText/Text"), "Chest");
    EXPECT_TRUE(Active(Obj("Bottom")));
    EXPECT_TRUE(Active(Pages()[0]));
    EXPECT_EQ(Pages()[0]->transform()->localScale().x, 1.0f);
    EXPECT_EQ(dynamic_cast<eng::RectTransform*>(Pages()[1]->transform())->rect().width, W);
}

// Holding all three blobs lets the test answer them one by one and look at the screen between the
// steps; the second half then fails each blob in turn.
TEST_F(StoreScreen, TheRefreshRunsTheThreeBlobsInOrderAndAnyFailureShowsTheErrorText) {
    ThreePages();
    hold = {"redeemer", "store", "store_goods"};
    Open();
    EXPECT_EQ(asked, (std::vector<std::string>{"redeemer"})) << "one after the other";
    EXPECT_TRUE(Active(Obj("Loading")));
    EXPECT_EQ(logic->PageCount(), 0);
    // Answering the latest held request makes the screen ask for the next blob, which puts a new
    // callback at the back.
    held.back()(0);
    EXPECT_EQ(asked, (std::vector<std::string>{"redeemer", "store"}));
    held.back()(0);
    held.back()(0);
    EXPECT_EQ(asked, (std::vector<std::string>{"redeemer", "store", "store_goods"}));
    EXPECT_FALSE(Active(Obj("Loading")));
    EXPECT_FALSE(Active(Obj("LoadMetadataErrText")));
    EXPECT_EQ(logic->PageCount(), 3);
    EXPECT_EQ(logic->SelectedIndex(), 0) << "ResetPosition";
    EXPECT_EQ(StripX(), W) << "parked one width to the right until the next frame";
    th().Step();
    Settle();
    EXPECT_FLOAT_EQ(StripX(), logic->GetX());
    Close();

    // From here the refresher answers at once, so each Open() runs the chain up to the failing
    // blob. With "store" failing, asked ends as redeemer, store.
    hold.clear();
    for (const char* failing : {"redeemer", "store", "store_goods"}) {
        SCOPED_TRACE(failing);
        asked.clear();
        fail = {{failing, 5}};
        Open();
        EXPECT_EQ(asked.back(), failing) << "nothing after the failure";
        EXPECT_TRUE(Active(Obj("LoadMetadataErrText")));
        EXPECT_FALSE(Active(Obj("Loading")));
        // The models still hold three pages, so a count of 0 shows that a failed refresh builds
        // nothing even from data already there.
        EXPECT_EQ(logic->PageCount(), 0);
        EXPECT_TRUE(Pages().empty());
        Close();
    }
}

// Only "store" is held, so "redeemer" succeeds and the chain hangs on its second request. The
// checks bracket the time limit: still loading after 34 seconds, given up by 35.5.
TEST_F(StoreScreen, ARefreshThatNeverAnswersEndsInTheErrorTextAndALateAnswerBuildsNothing) {
    ThreePages();
    hold = {"store"};
    Open();
    th().StepFor(34.0);
    EXPECT_TRUE(Active(Obj("Loading")));
    EXPECT_FALSE(Active(Obj("LoadMetadataErrText")));
    th().StepFor(1.5);
    EXPECT_FALSE(Active(Obj("Loading")));
    EXPECT_TRUE(Active(Obj("LoadMetadataErrText")));
    ASSERT_EQ(held.size(), 1u);
    held[0](0);
    // Still two requests: the late success does not go on to "store_goods".
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(logic->PageCount(), 0);
}

// All three blobs are answered with 0 here, but no Conf() was called, so the refresh succeeds and
// the store model has nothing to build from.
TEST_F(StoreScreen, WithoutAConfigurationTheScreenStaysEmpty) {
    Open();
    EXPECT_EQ(CountContaining("no conf"), 1);
    EXPECT_EQ(logic->PageCount(), 0);
    EXPECT_FALSE(Active(Obj("Bottom")));
}

TEST_F(StoreScreen, LinksIndexesAndTabsSelectPages) {
    ThreePages();
    logic->SelectWhenReady("gem");
    Open();
    EXPECT_EQ(logic->SelectedIndex(), 1);
    // A link that matched is used up, unlike the unknown one below.
    EXPECT_EQ(logic->Link(), "");

    logic->SelectWhenReady("nowhere");
    logic->Select();
    EXPECT_EQ(logic->SelectedIndex(), 0);
    EXPECT_EQ(logic->Link(), "nowhere") << "an unknown link stays stored";

    // Indexes are clamped to the range 0 to 2 of the three pages: -5 gives 0, while 3 and 99 give
    // 2.
    struct Case {
        int asked, want;
    } cases[] = {{-5, 0}, {0, 0}, {2, 2}, {3, 2}, {99, 2}};
    for (const Case& c : cases) {
        logic->Select(c.asked);
        EXPECT_EQ(logic->SelectedIndex(), c.want) << c.asked;
    }
    // The last case left page 2 selected, so this click is a real change.
    Click(Tabs()[1]);
    EXPECT_EQ(logic->SelectedIndex(), 1);
    const auto tabs = Tabs();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(Active(tabs[i], "ActiveBG"), i == 1) << i;
        EXPECT_EQ(Active(tabs[i], "DeactiveBG"), i != 1) << i;
    }
    Settle();
    // The centre of page i lies (i + 0.5) page widths from the strip's left edge, hence 1.5 W for
    // page 1. On a strip exactly three pages wide the result is 0.
    EXPECT_FLOAT_EQ(StripX(), Strip()->rect().width * 0.5f - 1.5f * W);
    auto* tw = Obj("Content")->GetComponent<eng::TweenPosition>();
    ASSERT_NE(tw, nullptr);
    EXPECT_EQ(tw->method, eng::TweenMethod::EaseInOut);
    EXPECT_FLOAT_EQ(tw->duration, 0.25f);
}

// The cases bracket two thresholds, as fractions of the strip's width: between 0.5 % and 2 % the
// strip starts to follow, and between 2 % and 4 % a release changes the page. In the last case the
// second 0.3 would make 0.6, beyond one half, so it is ignored and the offset stays at 0.3 instead
// of being cut to 0.5.
TEST_F(StoreScreen, SwipesFollowTheFingerWithinBoundsAndSnapToAPage) {
    ThreePages();
    Open();
    Settle();
    const float w = Strip()->rect().width;
    struct Case {
        const char* name;
        int start;
        std::vector<float> drags; // in fractions of w
        float stripOffset;        // strip x after the drags, relative to GetX
        int after;
    } cases[] = {
        {"0.5 % stays", 1, {-0.005f}, 0.0f, 1},
        {"2 % follows and snaps back", 1, {-0.02f}, -0.02f, 1},
        {"+4 % previous", 1, {0.04f}, 0.04f, 0},
        {"+4 % on the first page", 0, {0.04f}, 0.04f, 0},
        {"-4 % next", 1, {-0.04f}, -0.04f, 2},
        {"-4 % on the last page", 2, {-0.04f}, -0.04f, 2},
        {"no further than half a width", 1, {0.3f, 0.3f}, 0.3f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logic->Select(c.start);
        // The tween must be over before the base is read and the drag begins, or its movement
        // would mix with the drag's offset.
        Settle();
        const float base = logic->GetX();
        for (float d : c.drags)
            Drag(d * w);
        EXPECT_NEAR(StripX(), base + c.stripOffset * w, 0.01f);
        Release();
        EXPECT_EQ(logic->SelectedIndex(), c.after);
        EXPECT_EQ(logic->DragX(), 0.0f);
        Settle();
        EXPECT_FLOAT_EQ(StripX(), logic->GetX());
    }

    // A modal layer on display: actions are ignored.
    OpenReady("ui_some_dialog", "ui_dialog");
    // Selecting from code still works under the dialog. The drag of 20 % would otherwise lead to
    // page 2.
    logic->Select(1);
    Settle();
    Drag(-0.2f * w);
    Release();
    EXPECT_EQ(logic->SelectedIndex(), 1);
    EXPECT_EQ(logic->DragX(), 0.0f);
}

// With one page there is no neighbour in either direction, so even 20 % returns to index 0. The
// strip is one page wide, which makes its resting x W/2 - W/2 = 0.
TEST_F(StoreScreen, ASinglePageAlwaysSnapsBack) {
    Goods({"a"});
    Conf({Page("A", "regular", "first", {Item("a")})});
    Open();
    for (float d : {0.2f, -0.2f, 0.04f}) {
        Drag(d * Strip()->rect().width);
        Release();
        EXPECT_EQ(logic->SelectedIndex(), 0) << d;
        Settle();
        EXPECT_FLOAT_EQ(StripX(), 0.0f);
    }
}

// Follows one visit from entry to exit, then opens the screen again to show that subscriptions do
// not pile up.
TEST_F(StoreScreen, ComingInAndGoingOut) {
    ThreePages();
    dots->SetNotificationCount(GameNotificationIDs::STORE, 1);
    Open();
    EXPECT_EQ(showroomCalls, (std::vector<std::string>{"Focus:1:1", "EnableCarModel:000"}));
    EXPECT_EQ(topBar->styles, (std::vector<std::string>{"ui_store:6:"}));
    auto* ops = gm().SceneMgr().GetOperationMgr<HomeOpMgr>();
    EXPECT_EQ(ops->SubscriberCount(), 1u);

    // Closes by hand instead of through Close(), because the "Out" trigger is checked before the
    // transition is waited for. The single step lets the frame leave Ready first.
    fm().Close(StoreLogic::RES_ID);
    th().Step();
    auto* anim = Obj("Bottom")->GetComponent<eng::Animator>();
    EXPECT_NE(std::find(anim->calls().begin(), anim->calls().end(), "SetTrigger:Out"), anim->calls().end());
    ASSERT_TRUE(StepUntil([&] { return StateOf(StoreLogic::RES_ID) != FS::TransitionOut; }));
    EXPECT_EQ(ops->SubscriberCount(), 0u);
    // Leaving marks the store as seen: the red dot goes to 0 and the current configuration's hash
    // is stored as the last one.
    EXPECT_EQ(dots->GetNotificationCount(GameNotificationIDs::STORE), 0);
    EXPECT_EQ(storeModel->GetLastHash(), storeModel->GenerateHash());
    EXPECT_TRUE(Pages().empty());
    EXPECT_TRUE(Tabs().empty());
    EXPECT_FALSE(Active(Obj("Bottom")));

    // The second visit registers once again, and the stale-configuration event opens the dialog.
    Open();
    // Opening a screen that is already open must not subscribe a second time.
    Open();
    EXPECT_EQ(ops->SubscriberCount(), 1u);
    // Cleared so that the list below holds only the refresh started by the dialog's Confirm
    // button.
    asked.clear();
    gm().EventMgr().EmitEvent(orn::Event(StoreLogic::METADATA_INVALID_EVENT));
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_common_dialog") == FS::Ready; }));
    Click(fm().GetFrame("ui_common_dialog")->Root(), "BottomButtons/Confirm");
    EXPECT_EQ(asked, (std::vector<std::string>{"redeemer", "store", "store_goods"}));
    EXPECT_EQ(logic->PageCount(), 3);
}

} // namespace
} // namespace skarn::test
