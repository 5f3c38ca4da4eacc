/*
 * Drives the tab for adding a friend through its real widgets: text goes into the input field, the
 * buttons are invoked, and the outcome is read from toasts, recorded profile lookups, the
 * clipboard and the QR image. The search tests depend on the wall clock, which SetUp puts on a
 * whole second and the tests move by hand, because a second search within the same second is
 * refused. The display tests leave the tab and come back, since its content is renewed with each
 * showing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/time/SysTimeUtil.h"
#include "framework/ui/clipboard/ClipboardHelper.h"
#include "game/social/friends/ui/AddFriendView.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/game/social/friends/ui/FriendsFixture.h"

namespace skarn::test {
namespace {

class AddFriendViewTest : public FriendsTest {
protected:
    void SetUp() override {
        FriendsTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        orn::ClipboardHelper::ResetForTest();
        OpenFriends();
        SelectTab(FriendFrameLogic::TAB_ADD);
        view = Friends()->AddFriend();
        ASSERT_NE(view, nullptr);
        // A whole second boundary, so that steps below stay inside or cross it on purpose.
        th().clock().SetUtc(eng::DateTime::FromUnixSeconds(1700000000.0));
    }
    void TearDown() override {
        orn::ClipboardHelper::ResetForTest();
        FriendsTest::TearDown();
    }
    std::string Tab() { return ListPath(FriendFrameLogic::TAB_ADD); }
    eng::InputField* Input() { return FAt<eng::InputField>(Tab() + "/orn_input_field"); }
    // Types `text` and taps search.
    void Search(const std::string& text) {
        Input()->SetText(text);
        FAt<eng::Button>(Tab() + "/SearchButton")->onClick.Invoke();
    }
    // The account ids looked up, once their requests have arrived.
    std::vector<std::string> Lookups(std::size_t expect) {
        // With `expect` at 0 this ends at once, and the quiet period after it does the work: it
        // gives surplus requests time to arrive, so a comparison of the whole list can catch them.
        StepUntil([&] { return ProfileLookups().size() >= expect; }, 5);
        Quiet(5);
        std::vector<std::string> out;
        // Keeps what follows the first '|'. For an entry without one, find gives npos, npos + 1
        // wraps to 0 and the whole string is kept.
        for (const std::string& l : ProfileLookups())
            out.push_back(l.substr(l.find('|') + 1));
        return out;
    }
    bool Toasted(const char* id) {
        const std::string want = seams::LocString(id);
        // Matches the whole localized text anywhere in the list, so other toasts do not get in the
        // way.
        return StepUntil([&] {
            const auto t = ToastTexts();
            return std::find(t.begin(), t.end(), want) != t.end();
        });
    }
    AddFriendView* view = nullptr;
};

TEST_F(AddFriendViewTest, SearchesAreThrottledByWholeSeconds) {
    // Counting the jumps, Bob1 is searched at 0.1 s, Bob2 at 0.9 s and Bob3 at 1.1 s. Bob2 falls
    // into the second of Bob1 and is refused; Bob3 passes because the second has changed, not
    // because enough time has gone by since the last attempt.
    th().clock().JumpWall(eng::TICKS_PER_SECOND / 10);
    Search("Bob1");
    th().clock().JumpWall(eng::TICKS_PER_SECOND * 8 / 10);
    Search("Bob2");
    EXPECT_TRUE(Toasted("ID_FRIEND_SYSTEM_ERR_SEARCH_TOO_FREQUENTLY"));
    th().clock().JumpWall(eng::TICKS_PER_SECOND * 2 / 10); // the next second, 0.2 s later
    Search("Bob3");
    EXPECT_EQ(Lookups(2), (std::vector<std::string>{"Bob1", "Bob3"}));
}

TEST_F(AddFriendViewTest, ABlankSearchStartsASecondAndShowsNothing) {
    // Space, tab and the ideographic space U+3000 all count as blank. The search sends no lookup
    // but still records its time, which is why the real one right after it is refused.
    Search(" \t\u3000 ");
    EXPECT_EQ(view->LastSearchTime(), orn::SysTimeUtil::GetCurrentTimestamp());
    Search("Bob");
    EXPECT_TRUE(Toasted("ID_FRIEND_SYSTEM_ERR_SEARCH_TOO_FREQUENTLY"));
    EXPECT_TRUE(Lookups(0).empty());
}

TEST_F(AddFriendViewTest, TheOwnIdIsRefusedAndOthersAreLookedUpTrimmedInTheirCase) {
    struct Case {
        const char* typed;
        const char* lookup; // nullptr: refused as oneself
    };
    // The own id is AID1. It is recognized in any case and with no-break or ideographic spaces
    // around it, while AID12 shows that the whole id is compared and not just its start.
    const Case cases[] = {{"  AID1  ", nullptr}, {"aid1", nullptr}, {"\u00a0Aid1\u3000", nullptr},
                          {" bob9\t", "bob9"}, {"AID12", "AID12"}};
    std::vector<std::string> looked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Moves each case into a new second; otherwise the throttle would refuse it before its id
        // was looked at.
        th().clock().JumpWall(eng::TICKS_PER_SECOND);
        Search(c.typed);
        if (c.lookup == nullptr) {
            EXPECT_TRUE(Toasted("ID_FRIEND_SYSTEM_ERR_SEARCH_SELF"));
        } else {
            looked.push_back(c.lookup);
        }
        // `looked` grows only with accepted cases, so after a refused one the unchanged list shows
        // that no request went out.
        EXPECT_EQ(Lookups(looked.size()), looked);
    }
}

TEST_F(AddFriendViewTest, ASuccessfulLookupClearsTheInputAndAFailedOneKeepsIt) {
    Input()->SetText("bob");
    view->OnSearchResult(false);
    EXPECT_EQ(Input()->text(), "bob");
    view->OnSearchResult(true);
    EXPECT_EQ(Input()->text(), "");
}

TEST_F(AddFriendViewTest, CopyPutsTheOwnIdOnTheClipboardAndScanIsNotYetThere) {
    FAt<eng::Button>(Tab() + "/copy_button")->onClick.Invoke();
    EXPECT_EQ(orn::ClipboardHelper::GetText(), "AID1");
    EXPECT_TRUE(Toasted("ID_FRIEND_SYSTEM_COPY_ID_SUCCESSFULLY"));
    FAt<eng::Button>(Tab() + "/scan_button")->onClick.Invoke();
    EXPECT_TRUE(Toasted("ID_COMMON_COMMING_SOON"));
}

TEST_F(AddFriendViewTest, EachShowingRenewsTheIdTextAndTheQrImage) {
    auto pixels = [](const std::shared_ptr<eng::Texture2D>& t) {
        return t ? t->GetPixels32() : std::vector<eng::Color32>{};
    };
    // The second id differs from the first, so text or pixels kept from an earlier showing would
    // fail the comparison.
    for (const char* aid : {"AID1", "ZX81YQ"}) {
        SCOPED_TRACE(aid);
        user->Aid = aid;
        Input()->SetText("left over");
        SelectTab(0);
        SelectTab(FriendFrameLogic::TAB_ADD);
        const std::string args[] = {aid};
        EXPECT_EQ(FAt<eng::Text>(Tab() + "/copy_button/IconText/Text")->text(),
                  orn::Localization::GetLocFormatString("ID_FRIEND_SYSTEM_COPY_ID_FORMAT", args));
        EXPECT_EQ(Input()->text(), "");
        auto* img = FAt<eng::RawImage>(Tab() + "/QRImage");
        // Has to come before the pixel check, because `pixels` turns a missing texture into an
        // empty vector.
        ASSERT_TRUE(img && img->texture);
        EXPECT_EQ(img->texture->width(), AddFriendView::QRCODE_IMG_WIDTH);
        EXPECT_EQ(img->texture->height(), AddFriendView::QRCODE_IMG_HEIGHT);
        EXPECT_EQ(pixels(img->texture), pixels(qr->EncodeStringToImg(aid, 256, 256)));
    }
    // An id beyond the code's capacity leaves the image empty, with the service's warning.
    user->Aid = std::string(5000, '7');
    SelectTab(0);
    SelectTab(FriendFrameLogic::TAB_ADD);
    // The loop above left an image here, so a null texture also shows that the old code is removed
    // and not left standing for the wrong id.
    EXPECT_EQ(FAt<eng::RawImage>(Tab() + "/QRImage")->texture, nullptr);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "qr encode failed:"));
}

} // namespace
} // namespace skarn::test
