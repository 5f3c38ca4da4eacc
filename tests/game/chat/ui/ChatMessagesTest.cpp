// The frame's message list: incremental additions at the end and the head, rebuilds, time labels, item
// heights from the text metric, scrolling and loading older pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/game/chat/ui/ChatFrameFixture.h"

namespace skarn::test {
namespace {

using List = IChatView::MessageList;

// The base SetUp provides the frame, and this one stores partner u2, opens that conversation and
// keeps its frame logic. Most tests then hand whole lists to SetMessages and read the resulting
// items back.
class ChatMessagesTest : public ChatFrameTest {
protected:
    void SetUp() override {
        ChatFrameTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the code below would run on a half-built frame.
        if (HasFatalFailure()) return;
        StorePartner("u2", 100, "Second");
        logic = Open("u2");
        ASSERT_NE(logic, nullptr);
        Quiet();
    }
    // Messages `from`..`to` (ids and ts 1000 + 200·id), alternating senders starting with the partner.
    static List Range(int from, int to, const std::string& first = "u2") {
        List out;
        for (int i = from; i <= to; ++i) {
            // Even offsets from `from` go to whoever `first` names, odd ones to the other side.
            // Range(8, 9, "u1") gives 8 from u1 and 9 from u2. Neighbours are 200 s apart, which
            // is over the 180 s a time label needs.
            const bool partner = ((i - from) % 2 == 0) == (first == "u2");
            out.push_back(Pm(i, 1000 + 200 * i, partner ? "u2" : "u1", partner ? "u1" : "u2",
                             "message " + std::to_string(i)));
        }
        return out;
    }
    static List Concat(List a, const List& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // An item without data shows up as -1, so a comparison of ids also catches an empty item.
    std::vector<std::int64_t> ShownIds() {
        std::vector<std::int64_t> out;
        for (ChatScrollViewitem* it : Items())
            out.push_back(it && it->Data() ? it->Data()->id : -1);
        return out;
    }
    static float Height(ChatScrollViewitem* it) {
        return static_cast<eng::RectTransform*>(it->transform())->rect().height;
    }
    eng::RectTransform* ScrollRt() {
        return static_cast<eng::RectTransform*>(Obj("center/right/messages/Scroll View")->transform());
    }
    float Top() { return logic->ScrollRect()->normalizedPosition().y; }
    // While new items are being placed the scroll view is parked far above its normal position.
    // Anything over 1000 counts as parked.
    bool MovedOut() { return ScrollRt()->anchoredPosition().y > 1000.0f; }

    // Stores `n` messages with u2 (ids 1.., the partner's first; the last the newest by far) and shows
    // the conversation's newest page afresh.
    void ShowStored(int n) {
        // A failed assertion here leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(StepUntil([&] { return c().Messages("u2") != nullptr; }));
        // With n = 31, id 30 gets ts 1300 and id 31 gets ts 2000, so the newest message is beyond
        // doubt. Odd ids come from the partner.
        for (int i = 1; i <= n; ++i)
            StoreMessage(Msg(i, i == n ? 2000 : 1000 + 10 * i, i % 2 ? "u2" : "u1", i % 2 ? "u1" : "u2"));
        // The select, unselect, select sequence leaves the conversation and enters it again, so
        // the page is built from the messages stored just above and not from what was shown
        // before.
        c().SelectUser("u2", false);
        c().UnSelectUser();
        c().SelectUser("u2", false);
        ASSERT_TRUE(StepUntil([&] { return !Items().empty() && !c().LoadingNext(); }));
        Settle();
        th().Step(4);
    }

    ChatFrameLogic* logic = nullptr;
};

TEST_F(ChatMessagesTest, ANewMessageIsAddedAtTheEndAndScrolledToAfterTwoFrameEnds) {
    logic->SetMessages(Range(1, 3));
    th().Step(3);
    std::vector<ChatScrollViewitem*> before = Items();
    ASSERT_EQ(before.size(), 3u);
    logic->SetMessages(Range(1, 4));
    EXPECT_EQ(ShownIds(), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(Items()[0], before[0]) << "the shown items stay";
    EXPECT_FALSE(MovedOut());
    // Moves the view to the top by hand, so that the 0 expected further down can only come from
    // the scroll to the new message.
    logic->ScrollRect()->SetNormalizedPosition({0.0f, 1.0f});
    th().Step();
    EXPECT_TRUE(logic->ScrollRect()->enabled() || Top() > 0.0f) << "not placed after one frame end";
    th().Step(2);
    EXPECT_FLOAT_EQ(Top(), 0.0f);
    EXPECT_FALSE(MovedOut());
    EXPECT_TRUE(logic->ScrollRect()->enabled());
}

TEST_F(ChatMessagesTest, AnOlderPageGoesToTheHeadAndTheViewTopLandsOnItsLastItem) {
    // Long texts so the content is taller than the view.
    List shown;
    // Eight messages, ids 10 to 17 with ts 2000 to 2700; even ids come from u2.
    for (int i = 10; i <= 17; ++i)
        shown.push_back(
            Pm(i, 1000 + 100 * i, i % 2 ? "u1" : "u2", i % 2 ? "u2" : "u1", std::string(120, 'x')));
    logic->SetMessages(shown);
    th().Step(4);
    List page;
    for (int i = 5; i <= 9; ++i)
        page.push_back(Pm(i, 1000 + 100 * i, i % 2 ? "u1" : "u2", i % 2 ? "u2" : "u1", std::string(60, 'y')));
    // The page's first message goes the same way as the first shown one.
    page[0] = Pm(5, 1500, "u2", "u1", std::string(60, 'y'));
    // The page ends at ts 1900, so this becomes 2080: exactly 180 s later, the largest gap without
    // a label, and still before id 11 at 2100.
    shown[0]->ts = page.back()->ts + 180;
    logic->SetMessages(Concat(page, shown));
    EXPECT_TRUE(MovedOut());
    EXPECT_EQ(ShownIds(), (std::vector<std::int64_t>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    EXPECT_TRUE(TimeShown(Items()[0])) << "the first of a head insertion";
    EXPECT_FALSE(TimeShown(Items()[5])) << "180 s after the fifth";
    th().Step(3);
    EXPECT_FALSE(MovedOut());
    const std::vector<ChatScrollViewitem*> items = Items();
    float sum = 0.0f;
    // Adds up the five new items with a spacing after each. The last spacing is taken off again
    // below, which leaves the distance from the content's top to the lower edge of the fifth item.
    for (int i = 0; i < 5; ++i)
        sum += Height(items[i]) + ChatFrameLogic::scrollItemLayoutSpacing;
    const float content =
        static_cast<eng::RectTransform*>(logic->ScrollViewContent()->transform())->rect().height;
    const float view = ScrollRt()->rect().height;
    // The expected position divides by content minus view, so the content has to be the taller
    // one.
    ASSERT_GT(content, view);
    // A normalized position of 1 is the top and 0 the bottom. With a content of 2000, a view of
    // 1000 and a distance of 250 the result would be 1 - 250 / 1000 = 0.75.
    EXPECT_NEAR(Top(), 1.0f - (sum - ChatFrameLogic::scrollItemLayoutSpacing) / (content - view), 1e-4);
    EXPECT_FALSE(logic->ScrollRect()->enabled());
    // Checks both sides of the delay: scrolling is still off after 0.25 s and on again after 0.35
    // s.
    th().StepFor(0.25);
    EXPECT_FALSE(logic->ScrollRect()->enabled());
    th().StepFor(0.1);
    EXPECT_TRUE(logic->ScrollRect()->enabled()) << "300 ms after placing";
}

TEST_F(ChatMessagesTest, OtherChangesRebuildTheWholeList) {
    struct Case {
        const char* name;
        List next;
    };
    const List first = Range(10, 12, "u2");
    // The first case has older messages at the head, yet id 8 comes from u1 while the first shown
    // message, id 10, comes from u2, so it isn't taken as a head insertion.
    const std::vector<Case> cases = {
        {"a page whose first message goes the other way", Concat(Range(8, 9, "u1"), first)},
        {"neither end matches", Range(20, 24, "u2")},
        {"nothing", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        logic->SetMessages(first);
        th().Step(4);
        logic->SetMessages(first); // nothing new: paging goes on
        ASSERT_TRUE(logic->HasMoreMessage());
        // Paging is switched off on purpose, so that finding it on after the next SetMessages
        // shows that the rebuild started it again.
        logic->NoOlderMessages(); // an older page came back empty
        ASSERT_FALSE(logic->HasMoreMessage());
        const std::vector<ChatScrollViewitem*> old = Items();
        logic->SetMessages(k.next);
        th().Step(4);
        std::vector<std::int64_t> want;
        for (const auto& m : k.next)
            want.push_back(m->id);
        EXPECT_EQ(ShownIds(), want);
        EXPECT_TRUE(logic->HasMoreMessage());
        if (!k.next.empty()) {
            // The old pointer is only compared, not read, because the rebuild may have destroyed
            // its item.
            EXPECT_NE(Items()[0], old[0]);
            EXPECT_TRUE(TimeShown(Items()[0]));
        }
    }
}

TEST_F(ChatMessagesTest, TimeLabelsFollowTheGapToTheMessageAbove) {
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t upper, lower;
        bool shown;
    };
    // The limit lies between 180 and 181 s, and a message older than the one above gets no label.
    // From MIN to MAX the difference doesn't fit into 64 signed bits; a wrapped subtraction would
    // give -1 and hide the label.
    const std::vector<Case> cases = {
        {1000, 1180, false}, {1000, 1181, true}, {1000, 1000, false}, {2000, 1000, false},
        {MIN, MAX, true},    {MAX, MIN, false},  {0, 181, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.upper) + " -> " + std::to_string(k.lower));
        // Emptying the list first makes the next call build both items anew, so the first one has
        // nothing above it and shows its time.
        logic->SetMessages({});
        logic->SetMessages({Pm(1, k.upper, "u2", "u1"), Pm(2, k.lower, "u2", "u1")});
        ASSERT_EQ(Items().size(), 2u);
        EXPECT_TRUE(TimeShown(Items()[0]));
        EXPECT_EQ(TimeShown(Items()[1]), k.shown);
    }
    // A message added at the end is compared with the last shown one.
    logic->SetMessages({});
    logic->SetMessages({Pm(1, 1000, "u2", "u1")});
    // Id 2 comes 100 s after the item already shown, and id 3 comes 300 s after id 2, so only id 3
    // gets a label.
    logic->SetMessages({Pm(1, 1000, "u2", "u1"), Pm(2, 1100, "u1", "u2"), Pm(3, 1400, "u2", "u1")});
    ASSERT_EQ(Items().size(), 3u);
    EXPECT_FALSE(TimeShown(Items()[1]));
    EXPECT_TRUE(TimeShown(Items()[2]));
}

TEST_F(ChatMessagesTest, ItemHeightsFollowTheirTexts) {
    logic->SetMessages({Pm(1, 1000, "u2", "u1", "hi"), Pm(2, 1000, "u1", "u2", std::string(400, 'z'))});
    th().Step(4);
    const std::vector<ChatScrollViewitem*> items = Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FLOAT_EQ(Height(items[0]), static_cast<float>(ChatFrameLogic::minScrollItemHeight));
    EXPECT_GT(Height(items[1]), Height(items[0]) + 100.0f);
    // Laid out top-down with the spacing between them.
    const auto* a = static_cast<eng::RectTransform*>(items[0]->transform());
    const auto* b = static_cast<eng::RectTransform*>(items[1]->transform());
    // Positions grow upwards, so the upper item has the larger y and the difference is positive.
    EXPECT_FLOAT_EQ(a->anchoredPosition().y - b->anchoredPosition().y,
                    Height(items[0]) + ChatFrameLogic::scrollItemLayoutSpacing);
}

TEST_F(ChatMessagesTest, ReachingTheTopLoadsTheNextPageUntilOneComesBackEmpty) {
    ASSERT_NO_FATAL_FAILURE(ShowStored(31));
    const std::size_t shown = Items().size();
    EXPECT_EQ(shown, 16u) << "a page is twice the view's capacity of 8";
    // Calls the scroll handler directly with y = 1, the top. Scrolling stays off while the older
    // page is on its way.
    logic->OnScrollChanged({0.0f, 1.0f});
    EXPECT_FALSE(logic->ScrollRect()->enabled());
    ASSERT_TRUE(StepUntil([&] { return Items().size() > shown || !logic->HasMoreMessage(); }));
    Settle();
    th().Step(4);
    // Sixteen of 31 messages are shown at first, which leaves 15 to load. The limit of ten rounds
    // ends the test even if paging never stops.
    for (int round = 0; round < 10 && logic->HasMoreMessage(); ++round) {
        logic->OnScrollChanged({0.0f, 1.0f});
        Settle();
        th().Step(4);
    }
    EXPECT_FALSE(logic->HasMoreMessage());
    EXPECT_EQ(Items().size(), 31u);
    EXPECT_TRUE(logic->ScrollRect()->enabled());
    const std::vector<std::int64_t> ids = ShownIds();
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 31);
    // Nothing more is asked for.
    logic->OnScrollChanged({0.0f, 1.0f});
    EXPECT_TRUE(logic->ScrollRect()->enabled());
    EXPECT_FALSE(c().LoadingNext());
}

// Every received message refreshes the frame with the same list: only an older page that comes back empty
// ends paging.
TEST_F(ChatMessagesTest, ARefreshThatAddsNothingLeavesPagingOn) {
    ASSERT_NO_FATAL_FAILURE(ShowStored(31));
    ASSERT_EQ(Items().size(), 16u);
    for (int round = 0; round < 10 && logic->HasMoreMessage(); ++round) {
        // If this refresh were taken for an empty older page, HasMoreMessage would turn false
        // before the first scroll and the list would stay at 16 items.
        c().UpdateUI(true); // another partner's message
        th().Step(4);
        logic->OnScrollChanged({0.0f, 1.0f});
        Settle();
        th().Step(4);
    }
    EXPECT_FALSE(logic->HasMoreMessage());
    EXPECT_EQ(Items().size(), 31u);
    EXPECT_EQ(ShownIds().front(), 1);
    EXPECT_TRUE(logic->ScrollRect()->enabled());
}

TEST_F(ChatMessagesTest, TheSystemConversationNeverLoadsOlderPages) {
    c().SelectUser("system", false);
    th().Step(4);
    // The paging flag is still on here, so it is the conversation itself that keeps the scroll to
    // the top from loading anything.
    ASSERT_TRUE(logic->HasMoreMessage());
    logic->OnScrollChanged({0.0f, 1.0f});
    EXPECT_TRUE(logic->ScrollRect()->enabled());
    EXPECT_FALSE(c().LoadingNext());
}

} // namespace
} // namespace skarn::test
