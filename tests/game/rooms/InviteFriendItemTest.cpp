// A friend row of the lobbies' friend lists on the shipped row: what each status shows, the portrait and
// flag, recycling, and the invite button (a ranked group only).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/ui/images/OrnImage.h"
#include "game/data/FriendData.h"
#include "game/data/Tables.h"
#include "game/rooms/ui/InviteFriendItem.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/match_room.pb.h"
#include "protocol/social.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/rooms/RoomsTestSupport.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

// Runs the friend row of a lobby list on the shared row template and reads back what it shows
// through object paths under the row. SetUp loads a one-row country table, puts a recording
// portrait on the row and then creates the item. The tests hand FriendData to SetData and check
// visibility, texts, portrait calls or sent requests. The invite test clicks the row's real
// button, so it also needs the match type in the model and, for the ranked case, an open lobby. A
// last test without the fixture checks how FriendData copies a server record.
class InviteFriendItemTest : public RoomsHttpTest {
protected:
    void SetUp() override {
        RoomsHttpTest::SetUp();
        using W = TableBlobWriter;
        // Only "us" has a row and a flag here, so any other locale, such as "zz", counts as
        // unknown.
        const std::string flags =
            W::fromSchema("country_code")
                .row({{"id", TableValue(std::in_place_index<3>, std::string("us"))},
                      {"icon", TableValue(std::in_place_index<3>, std::string("flag_us"))}})
                .bytes();
        country_code::Reset(std::string_view(flags));
        model->InitMetadata();
        Ctl();
        row = eng::SceneObject::Create("row");
        row->AddComponent<eng::RectTransform>();
        RoomTemplates::FriendRow(*row);
        // The recorder is in place before OnCreated runs, so the item is set up with it.
        ui::FindObj(row, "portrait_group/player_portrait")->AddComponent<skarnkit::RecordingPortrait>();
        item = row->GetComponent<InviteFriendItem>();
        item->OnCreated();
    }
    void TearDown() override {
        // The row goes before the table is reset and the base fixture is torn down. The check
        // covers a SetUp that ended before the row was made.
        if (row != nullptr) eng::Destroy(row);
        country_code::ResetForTest();
        RoomsHttpTest::TearDown();
    }
    // Name and picture are built from the uid: "f1" gives "name_f1" and "pic_f1", so an
    // expectation can tell whose data the row shows. SetData gets the raw pointer, so the caller
    // keeps the shared one alive.
    static std::shared_ptr<FriendData> Friend(const std::string& uid, const std::string& status,
                                              const std::string& locale = "") {
        auto f = std::make_shared<FriendData>();
        f->Uid = uid;
        f->Name = "name_" + uid;
        f->Pic = "pic_" + uid;
        f->Status = status;
        f->Locale = locale;
        return f;
    }
    // Reads the object's own flag, so a hidden parent does not count. A path that leads nowhere
    // reads as hidden.
    bool Shown(const char* path) {
        eng::SceneObject* o = ui::FindObj(row, path);
        return o != nullptr && o->activeSelf();
    }
    // The path must lead to a Text, because the result of the lookup is used without a null check.
    std::string TextOf(const char* path) { return ui::FindComp<eng::Text>(row, path)->text(); }

    eng::SceneObject* row = nullptr;
    InviteFriendItem* item = nullptr;
};

TEST_F(InviteFriendItemTest, StatusDecidesBackgroundButtonAndText) {
    struct Row {
        const char* status;
        const char* shows; // bg_enable, bg_disable, button, invited, busy text, status line
        const char* busy;
        const char* line;
    };
    // A dash means hidden: "E-B--S" for online is the enabled background, the invite button and
    // the status line, with the other three off. For "away" and the empty status even both
    // backgrounds are off.
    const std::vector<Row> rows = {
        {"online", "E-B--S", "", "<ID_MATCH_ROOM_FRIEND_ONLINE>"},
        {"offline", "-D--T-", "<ID_MATCH_ROOM_FRIEND_OFFLINE>", ""},
        {"inbattle", "-D--T-", "<ID_MATCH_ROOM_FRIEND_INBATTLE>", ""},
        {"away", "------", "", ""},
        {"", "------", "", ""},
    };
    // The same row serves every case, so SetData must also hide what the status before it had
    // shown: going from online to offline turns E, B and S off again.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.status);
        auto f = Friend("f1", r.status);
        item->SetData(f.get());
        std::string got;
        got += Shown("bg_enable") ? 'E' : '-';
        got += Shown("bg_disable") ? 'D' : '-';
        got += Shown("invite_group/btn_invite") ? 'B' : '-';
        got += Shown("invite_group/info_invited") ? 'I' : '-';
        got += Shown("invite_group/txt_battle") ? 'T' : '-';
        got += Shown("portrait_group/status") ? 'S' : '-';
        EXPECT_EQ(got, r.shows);
        // The two texts are compared only where the case expects one; a hidden text may still hold
        // an older string.
        if (*r.busy) EXPECT_EQ(TextOf("invite_group/txt_battle"), r.busy);
        if (*r.line) EXPECT_EQ(TextOf("portrait_group/status"), r.line);
        EXPECT_EQ(TextOf("portrait_group/name"), "name_f1");
    }
}

TEST_F(InviteFriendItemTest, PortraitWithoutFrameAndFlagFromTheCountryTable) {
    auto* portrait = ui::FindComp<skarnkit::RecordingPortrait>(row, "portrait_group/player_portrait");
    auto f = Friend("f1", "online", "us");
    item->SetData(f.get());
    // One SetData makes exactly one portrait call, with the picture first and an empty second
    // string.
    ASSERT_EQ(portrait->calls.size(), 1u);
    EXPECT_EQ(portrait->calls[0], std::make_pair(std::string("pic_f1"), std::string()));
    auto* flag = ui::FindComp<orn::OrnImage>(row, "portrait_group/country");
    EXPECT_EQ(flag->AssetName(), "flag_us");
    // An empty or unknown locale leaves the flag as it was.
    for (const char* locale : {"", "zz"}) {
        auto g = Friend("f2", "online", locale);
        item->SetData(g.get());
        EXPECT_EQ(flag->AssetName(), "flag_us") << locale;
    }
    // Another element type gives no friend.
    orn::ScrollElement other;
    item->SetData(&other);
    EXPECT_EQ(item->Friend(), nullptr);
    // Only the friend is cleared. The texts stay, so the name is still that of the last friend set
    // in the loop.
    EXPECT_EQ(TextOf("portrait_group/name"), "name_f2");
}

TEST_F(InviteFriendItemTest, InviteSendsOnlyInARankedGroupAndMarksTheRow) {
    auto f = Friend("f9", "online");
    item->SetData(f.get());
    auto* button = ui::FindComp<eng::Button>(row, "invite_group/btn_invite");
    // Outside a ranked group a click must leave the row as it is: button shown, no invited mark.
    for (const char* type : {"room", "quick"}) {
        model->SetMatchType(type);
        button->onClick.Invoke();
        EXPECT_TRUE(Shown("invite_group/btn_invite")) << type;
        EXPECT_FALSE(Shown("invite_group/info_invited")) << type;
    }
    // The condition is never true, so the pump runs to its limit and gives a wrongly sent request
    // time to arrive before the check for none.
    Pump([] { return false; }, 200);
    EXPECT_TRUE(Sent("/match/invite").empty());

    // The lobby is opened because the click's effect is also read from its frame logic, through
    // IsInvitingFriend below.
    OpenLobby(RoomView::MATCH_ROOM_FRAME_ID);
    model->SetMatchType("rank");
    button->onClick.Invoke();
    ASSERT_TRUE(Pump([&] { return !Sent("/match/invite").empty(); }));
    proto::MatchInviteFriendRequest body;
    ASSERT_TRUE(body.ParseFromString(Sent("/match/invite")[0].body));
    // The whole message is compared as text, so a field set in addition would fail the test too.
    EXPECT_EQ(body.ShortDebugString(), R"(Friend: "f9" MatchType: "rank")");
    EXPECT_FALSE(Shown("invite_group/btn_invite"));
    EXPECT_TRUE(Shown("invite_group/info_invited"));
    EXPECT_TRUE(View().MatchRoomLogic()->IsInvitingFriend());

    // Recycled: the row shows the invite button again.
    item->SetData(f.get());
    // It is the same friend object, so the invited mark does not outlast a new SetData even for
    // the friend just invited.
    EXPECT_TRUE(Shown("invite_group/btn_invite"));
    EXPECT_FALSE(Shown("invite_group/info_invited"));
}

TEST(FriendDataTest, CopiesTheServerRecordAndStartsUninvited) {
    proto::FriendRes r;
    r.set_uid("f1");
    r.set_name("Ann");
    r.set_level(12);
    r.set_clubname("club");
    r.set_like(3);
    r.set_status("inbattle");
    // This value does not fit in 32 bits, so a narrowed copy would show in the check of Time.
    r.set_time(1700000000123);
    r.set_locale("us");
    r.set_rbpoints(880);
    r.set_avatar("av_2");
    r.set_pic("http://pics/f1.png");
    r.set_issendgifttoday(true);
    const FriendData f(r);
    EXPECT_EQ(std::tie(f.Uid, f.Name, f.ClubName, f.Status, f.Locale, f.Avatar, f.Pic),
              std::tie(r.uid(), r.name(), r.clubname(), r.status(), r.locale(), r.avatar(), r.pic()));
    EXPECT_EQ(f.Level, 12);
    EXPECT_EQ(f.Like, 3);
    EXPECT_EQ(f.Time, 1700000000123);
    EXPECT_EQ(f.RbPoints, 880);
    EXPECT_TRUE(f.IsSendGiftToday);
    // The invitation mark is local state that is not set from the record, and it has to start as
    // false.
    EXPECT_FALSE(f.SentInvitation);
}

} // namespace
} // namespace skarn::test
