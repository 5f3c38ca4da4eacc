// The likes popup: order, colours, the empty text, whole 64-bit counts and replacing the rows.
#include "game/social/user/ui/UserLikesDetailPopupLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/LocLangService.h"
#include "game/social/user/ui/UserLikesDetailItem.h"
#include "tests/game/social/user/ui/ProfileFixture.h"

namespace skarn::test {
namespace {

using L = UserLikesDetailPopupLogic;
const char* const LIST = "Body/ScrollView";

struct Liker {
    const char* name;
    std::int64_t likes;
};

// Uid and picture are made from the name, so "Amy" becomes "u_Amy" and "pic_Amy". The entries keep
// the order given, which is the received position that the colours depend on.
L::LikeList Likes(const std::vector<Liker>& likers) {
    L::LikeList out;
    for (const Liker& l : likers) {
        proto::LikeInfo* i = out.Add();
        i->set_uid(std::string("u_") + l.name);
        i->set_nickname(l.name);
        i->set_likes(l.likes);
        i->set_pic(std::string("pic_") + l.name);
    }
    return out;
}

class UserLikesDetailTest : public ProfileTest {
public:
    struct Row {
        std::string name, likes, pic;
        bool firstColour;
        // Lets EXPECT_EQ compare whole lists of rows, colour included.
        bool operator==(const Row&) const = default;
    };

protected:
    void Open(const std::vector<Liker>& likers) {
        L::Open(Likes(likers));
        ASSERT_TRUE(StepTo(L::RES_ID, FS::Ready));
        th().Step(3);
    }
    std::vector<Row> Rows() {
        std::vector<Row> out;
        for (UserLikesDetailItem* item : ShownItems<UserLikesDetailItem>(L::RES_ID, LIST)) {
            eng::SceneObject* o = item->sceneObject();
            // The colour is reduced to a yes or no: whether the row's background equals the item's
            // first colour.
            out.push_back({ui::FindComp<eng::Text>(o, "Name")->text(),
                           ui::FindComp<eng::Text>(o, "Likes")->text(),
                           ui::FindComp<orn::OrnImage>(o, "player_portrait/portrait")->AssetName(),
                           o->GetComponent<eng::Image>()->color() == item->bgColor1});
        }
        return out;
    }
    std::string EmptyLabel() {
        auto* view = ui::FindComp<orn::OrnDynamicScrollView>(Root(L::RES_ID), LIST);
        eng::Text* label = view ? view->emptyListLabel() : nullptr;
        // A missing view, a missing label and an inactive one all give "<hidden>", so a visible
        // label with no text can still be told apart.
        return label && label->sceneObject()->activeSelf() ? label->text() : "<hidden>";
    }
};

// Gives gtest readable rows in failure messages. It has to stay in the namespace of the fixture,
// where the lookup by argument type finds it.
std::ostream& operator<<(std::ostream& os, const UserLikesDetailTest::Row& r) {
    return os << r.name << " " << r.likes << " " << r.pic << (r.firstColour ? " c1" : " c2");
}

TEST_F(UserLikesDetailTest, MostLikesFirstThenByNameWithColoursByTheReceivedPosition) {
    Open({{"Zed", 5}, {"Amy", 9}, {"bob", 5}});
    // Zed, Amy and bob arrive at positions 0, 1 and 2. Even positions have the first colour, so
    // Amy moves to the top yet keeps the other one. The tie at 5 ignores case: by byte value 'Z'
    // (90) would come before 'b' (98).
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Amy", "9", "pic_Amy", false},
                                        {"bob", "5", "pic_bob", true},
                                        {"Zed", "5", "pic_Zed", true}}));
    EXPECT_EQ(EmptyLabel(), "<hidden>");
}

TEST_F(UserLikesDetailTest, AnEmptyListShowsTheEmptyTextAndBigCountsShowWhole) {
    Open({});
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(EmptyLabel(), LocLangService::GetLocString("ID_USER_PROFILE_LIKES_DIALOG_EMPTY_CONTENT"));
    // The count is above 4294967296, so cutting it to 32 bits would show 705032704. This call also
    // fills a popup that is already open and empty.
    L::Open(Likes({{"Max", 5000000000}}));
    th().Step(3);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Max", "5000000000", "pic_Max", true}}));
}

TEST_F(UserLikesDetailTest, OpenWhileShownReplacesTheRowsWithoutReopening) {
    Open({{"Amy", 1}});
    L* logic = Logic<L>(L::RES_ID);
    int transitions = 0;
    // Counts changes of this popup to a state other than Ready, so closing or reopening it would
    // be noticed.
    const auto id = fm().AddStateChangedHandler([&](const orn::GUIFrameInfoPtr& info, FS state) {
        if (info && info->ID == L::RES_ID && state != FS::Ready) ++transitions;
    });
    L::Open(Likes({{"Bea", 3}, {"Cal", 4}}));
    th().Step(5);
    // The handler holds a reference to a local counter, so it is removed before the test ends and
    // before the popup is closed below.
    fm().RemoveStateChangedHandler(id);
    EXPECT_EQ(transitions, 0);
    // The same logic object must still be there; a reopened popup could show the right rows too.
    EXPECT_EQ(Logic<L>(L::RES_ID), logic);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Cal", "4", "pic_Cal", false}, {"Bea", "3", "pic_Bea", true}}));
    Click(L::RES_ID, "Title/CloseButton");
    EXPECT_TRUE(StepUntil([&] { return fm().GetFrame(L::RES_ID) == nullptr; }));
}

} // namespace
} // namespace skarn::test
