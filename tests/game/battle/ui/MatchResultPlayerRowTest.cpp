// A result row over the shipped row template: score by game mode, highlight, identity from the profile or
// the match user info, flags and add-friend.
#include <cmath>
#include <limits>

#include "game/battle/ui/MatchResultPlayerResultItem.h"
#include "game/social/friends/FriendController.h"
#include "game/social/user/UserProfileController.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/user.pb.h"
#include "tests/game/battle/ui/MatchResultTestSupport.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

using Row = MatchResultPlayerResultItem;

// A row draws from three sources: the battle statistics, the match user info and, for a real
// player, a profile asked for from the server. The fixture supplies the tables and controllers for
// these, and a portrait that records what it is told to show. Statistics appear at once, while
// profile fields need Pump to let the answer arrive.
class MatchResultPlayerRowTest : public MatchResultTest {
protected:
    void SetUp() override {
        MatchResultTest::SetUp();
        // The row's profile request and its add-friend button work through these two controllers,
        // so they are registered before a row is made.
        profiles = gm().AddController(std::make_unique<UserProfileController>());
        friends = gm().AddController(std::make_unique<FriendController>());
        using W = TableBlobWriter;
        auto str = [](const std::string& s) { return TableValue(std::in_place_index<3>, s); };
        // Two maps that differ only in game mode, enough to compare the normal case with the
        // tutorial.
        map_list::Reset(
            std::string_view(W::fromSchema("map_list")
                                 .row({{"id", str("m_base")}, {"game_mode", str("game_mode_base")}})
                                 .row({{"id", str("m_tut")}, {"game_mode", str("game_mode_tutorial")}})
                                 .bytes()));
        // Only "fr" has a country row. The tests use "xx" and "zz" as flags that cannot be found.
        country_code::Reset(std::string_view(
            W::fromSchema("country_code").row({{"id", str("fr")}, {"icon", str("flag_fr")}}).bytes()));
        Map("m_base");
    }
    // Clears the tables this fixture filled, so that their rows do not reach tests that run later.
    void TearDown() override {
        map_list::ResetForTest();
        country_code::ResetForTest();
        MatchResultTest::TearDown();
    }
    // Makes the given map the current one, with its table row attached because that holds the game
    // mode. Call it before SetData, which fills the row for the current map.
    void Map(const std::string& id) {
        auto m = std::make_shared<BattleMapData>();
        m->mapId = id;
        m->config = map_list::GetById(id);
        battle->UpdateMapData(m);
    }
    // The recording portrait is added before the caller binds a Row to the root. The portrait
    // member follows the newest row only and dangles once that root is destroyed, so read it
    // before then. The caller destroys the root.
    eng::SceneObject* NewRow() {
        eng::SceneObject* root = eng::SceneObject::Create("row");
        BattleTemplates::PlayerRow().Builder()(*root);
        portrait = ui::FindObj(root, "player_portrait")->AddComponent<skarnkit::RecordingPortrait>();
        return root;
    }
    // The base damage of 0.456 shows as 45% on a base map. An empty uid is used for computer
    // players.
    static proto::BattleStatis Stat(const std::string& uid) {
        proto::BattleStatis s;
        s.set_uid(uid);
        s.set_kills(4);
        s.set_deads(2);
        s.set_basedamagepercent(0.456f);
        return s;
    }
    // An empty mid marks a computer player, whose nick, picture and flag are shown straight from
    // this record. For a real player the tests expect the profile's values instead.
    static BattleModel::MatchUserInfo User(const std::string& mid, const std::string& nick = "Bot") {
        BattleModel::MatchUserInfo u;
        u.Mid = mid;
        u.Nick = nick;
        u.Pic = "https://pics/1.png";
        u.PicFrame = "frame_1";
        u.Flag = "fr";
        return u;
    }
    // The path must exist, as the component is read without a check; the same holds for Shown.
    static std::string Text(eng::SceneObject* root, const char* path) {
        return ui::FindComp<eng::Text>(root, path)->text();
    }
    static bool Shown(eng::SceneObject* root, const char* path) {
        return ui::FindObj(root, path)->activeSelf();
    }

    UserProfileController* profiles = nullptr;
    FriendController* friends = nullptr;
    skarnkit::RecordingPortrait* portrait = nullptr;
};

TEST(MatchResultScore, ByGameMode) {
    // All the scores are set at once to different values, so the text tells which field a mode
    // reads.
    proto::BattleStatis s;
    s.set_goals(3);
    s.set_gems(7);
    s.set_paintamount(120);
    struct Case {
        const char* mode;
        float base;
        const char* text;
        const char* icon;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The percentage is cut toward zero and not rounded: 0.456 gives 45 and -0.019 gives -1.
    // Values that no integer can hold are settled first: not-a-number becomes 0 and infinity the
    // largest 32-bit integer. A mode without a score gives an empty text and no icon.
    for (const Case& c :
         {Case{"game_mode_football", 0, "3", "score_ball"}, Case{"game_mode_gem", 0, "7", "score_gem"},
          Case{"game_mode_base", 0.456f, "45%", "score_base"},
          Case{"game_mode_base", -0.019f, "-1%", "score_base"},
          Case{"game_mode_base", nan, "0%", "score_base"},
          Case{"game_mode_base", inf, "2147483647%", "score_base"},
          Case{"game_mode_turf", 0, "120", "score_turf"}, Case{"game_mode_tutorial", 0, "", nullptr},
          Case{"", 0, "", nullptr}}) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.base));
        s.set_basedamagepercent(c.base);
        EXPECT_EQ(Row::ScoreText(c.mode, s), c.text);
        const char* icon = Row::ScoreIcon(c.mode);
        // A null icon is turned into an empty string on both sides, because a std::string must not
        // be made from a null pointer.
        EXPECT_EQ(icon ? std::string(icon) : "", c.icon ? std::string(c.icon) : "");
    }
}

TEST_F(MatchResultPlayerRowTest, TheOwnRowIsHighlightedAndShowsTheProfile) {
    proto::UserProfile p;
    p.set_uid("u1");
    // The markup in the name checks that a player's own text is shown as typed and not read as
    // formatting.
    p.set_name("<b>Me</b>");
    p.set_pic("https://pics/me.png");
    p.set_picframe("frame_me");
    // A flag without a country row; the last check of this test expects no log line for it.
    p.set_flag("xx");
    world->SetAnswer("/user/profile", 0, Bytes(p));
    eng::SceneObject* root = NewRow();
    Row row;
    // The root is bound first, since SetData writes into the widgets under it.
    row.SetRoot(root);
    row.SetData(Stat("u1"), User("u1"));
    // Everything from here to the name check runs before any Pump, so it shows what SetData fills
    // by itself.
    EXPECT_EQ(Text(root, "data_container/score_container/score"), "45%");
    EXPECT_TRUE(Shown(root, "data_container/score_container"));
    EXPECT_TRUE(Shown(root, "data_container/score_container/score_base"));
    EXPECT_FALSE(Shown(root, "data_container/score_container/score_ball"));
    EXPECT_EQ(Text(root, "data_container/kill_container/kill"), "4");
    EXPECT_EQ(Text(root, "data_container/dead_container/dead"), "2");
    EXPECT_TRUE(Shown(root, "white_frame"));
    EXPECT_FALSE(Shown(root, "player_portrait/crown_img"));
    EXPECT_EQ(Text(root, "info_container/name"), "") << "empty until the profile comes";
    // A call to the portrait is the sign that the profile has arrived and been applied.
    ASSERT_TRUE(Pump([&] { return !portrait->calls.empty(); }));
    EXPECT_EQ(world->Requests("/user/profile").size(), 1u);
    EXPECT_EQ(Text(root, "info_container/name"), "<b>Me</b>");
    EXPECT_FALSE(ui::FindComp<eng::Text>(root, "info_container/name")->supportRichText);
    // Picture and frame come from the profile, not from the match user info, which carries 1.png
    // and frame_1.
    EXPECT_EQ(portrait->calls.back(),
              (std::pair<std::string, std::string>{"https://pics/me.png", "frame_me"}));
    EXPECT_FALSE(Shown(root, "add_friend_button")) << "never for the own row";
    EXPECT_EQ(CountLines("no country_code conf:"), 0) << "the real-player path does not log a missing flag";
    eng::DestroyImmediate(root);
}

TEST_F(MatchResultPlayerRowTest, AnotherPlayersProfileOffersAddFriendUnlessAlreadyAFriend) {
    for (bool isFriend : {false, true}) {
        SCOPED_TRACE(isFriend);
        proto::UserProfile p;
        p.set_uid("u2");
        p.set_name("Two");
        p.set_isfriend(isFriend);
        // Both passes use the same uid with a different answer, so the button has to follow the
        // friend mark of the profile just received.
        world->SetAnswer("/user/profile", 0, Bytes(p));
        eng::SceneObject* root = NewRow();
        Row row;
        row.SetRoot(root);
        row.SetData(Stat("u2"), User("u2"));
        EXPECT_FALSE(Shown(root, "white_frame"));
        // Waits for the name, because the button is decided by the same profile; checked earlier,
        // it would prove nothing.
        ASSERT_TRUE(Pump([&] { return Text(root, "info_container/name") == "Two"; }));
        EXPECT_EQ(Shown(root, "add_friend_button"), !isFriend);
        eng::DestroyImmediate(root);
    }
}

TEST_F(MatchResultPlayerRowTest, AProfileFailureRunsTheSharedHandlingAndAGoneRowIgnoresItsAnswer) {
    // A failing code must end in the shared error toast and leave the name empty.
    world->SetAnswer("/user/profile", 1234);
    eng::SceneObject* root = NewRow();
    auto row = std::make_unique<Row>();
    row->SetRoot(root);
    row->SetData(Stat("u2"), User("u2"));
    ASSERT_TRUE(Pump([&] { return !hooks.toast.shown.empty(); }));
    EXPECT_EQ(Text(root, "info_container/name"), "");

    world->SetAnswer("/user/profile", 0, "");
    // Holds the answer back so that the row and its widgets can be destroyed while the request is
    // still open.
    world->HoldPath("/user/profile");
    auto gone = std::make_unique<Row>();
    gone->SetRoot(root);
    gone->SetData(Stat("u3"), User("u3"));
    // The row goes before its root, and both go before the answer is released; that order creates
    // the late answer this test is about.
    gone.reset();
    eng::DestroyImmediate(root);
    world->ReleaseHeld();
    world->HoldPath("/user/profile", false);
    // One request for u2 and one for u3, so the second was really sent.
    Pump([&] { return world->Requests("/user/profile").size() == 2; });
    // The answer finds neither row nor widgets; under the sanitizer a touch of either would fail here.
    Pump([] { return false; }, 200);
    // Still only the toast of the first failure: the late answer added none.
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
}

TEST_F(MatchResultPlayerRowTest, AComputerPlayerShowsItsNickAndFlagAndOffersAddFriendOffTheTutorial) {
    for (const char* map : {"m_base", "m_tut"}) {
        SCOPED_TRACE(map);
        // Must come before the row is filled, as the add-friend button depends on the current
        // map's mode.
        Map(map);
        eng::SceneObject* root = NewRow();
        Row row;
        row.SetRoot(root);
        row.SetData(Stat(""), User("", "Robo"));
        EXPECT_EQ(Text(root, "info_container/name"), "Robo");
        // There is no Pump before this check: a computer player has no profile to wait for, and
        // its portrait is set within SetData.
        ASSERT_EQ(portrait->calls.size(), 1u);
        EXPECT_EQ(portrait->calls[0], (std::pair<std::string, std::string>{"https://pics/1.png", "frame_1"}));
        // The button is offered on the base map and withheld in the tutorial, although the player
        // is the same.
        EXPECT_EQ(Shown(root, "add_friend_button"), std::string(map) == "m_base");
        EXPECT_EQ(world->Requests("/user/profile").size(), 0u);
        eng::DestroyImmediate(root);
    }
    BattleModel::MatchUserInfo nowhere = User("", "Robo");
    // A flag that is set but has no country row is logged, once and with its id.
    nowhere.Flag = "zz";
    eng::SceneObject* root = NewRow();
    Row row;
    row.SetRoot(root);
    row.SetData(Stat(""), nowhere);
    EXPECT_EQ(CountLines("no country_code conf:zz"), 1);
    eng::DestroyImmediate(root);
    // No flag at all is a player without a country, not a missing row.
    BattleModel::MatchUserInfo stateless = User("", "Robo");
    stateless.Flag.clear();
    root = NewRow();
    Row none;
    none.SetRoot(root);
    none.SetData(Stat(""), stateless);
    // The prefix without an id matches a line for any flag, so a line for the empty flag would
    // raise the count to 2.
    EXPECT_EQ(CountLines("no country_code conf:"), 1) << "only the one for zz";
    EXPECT_EQ(CountLines("unknown country_code id:"), 1) << "only the one for zz";
    eng::DestroyImmediate(root);
}

TEST_F(MatchResultPlayerRowTest, AFlagIsAWholeTextureSpriteOrAnError) {
    eng::SceneObject* root = NewRow();
    Row row;
    row.SetRoot(root);
    row.SetData(Stat(""), User("", "Robo"));
    // Calls the load callback directly with a null texture and an error code, so the failure needs
    // no real loading. It must only log.
    row.OnFlagLoaded("flag_fr", nullptr, -11);
    EXPECT_EQ(CountLines("load flag err:-11"), 1);
    auto tex = std::make_shared<eng::Texture2D>(16, 8);
    // The name is the icon of the row's own flag, "fr". A loaded texture has to become a sprite on
    // the country image.
    row.OnFlagLoaded("flag_fr", tex, 0);
    auto* img = ui::FindComp<eng::Image>(root, "info_container/country");
    ASSERT_NE(img->sprite, nullptr);
    eng::DestroyImmediate(root);
}

TEST_F(MatchResultPlayerRowTest, AddFriendSkipsComputersAndToastsOnSuccessOrHandlesTheFailure) {
    // A computer player: no request, the toast as if sent.
    {
        eng::SceneObject* root = NewRow();
        Row row;
        row.SetRoot(root);
        row.SetData(Stat(""), User("", "Robo"));
        // Invokes the click directly. Nothing is pumped before the checks, so the hidden button
        // and the toast come from the click itself.
        ui::FindComp<eng::Button>(root, "add_friend_button")->onClick.Invoke();
        EXPECT_FALSE(Shown(root, "add_friend_button"));
        EXPECT_EQ(CountLines("skip ai friend:"), 1);
        EXPECT_EQ(hooks.toast.shown, std::vector<std::string>{"<ID_RESULT_ADD_FRIEND>"});
        EXPECT_EQ(world->Requests("/friend/request/send").size(), 0u);
        eng::DestroyImmediate(root);
    }
    // What an answer to the friend request must lead to, by its code.
    struct Case {
        std::int32_t code;
        bool toast;      // the add-friend toast
        bool showsAgain; // the button comes back
    };
    proto::UserProfile p;
    p.set_uid("u2");
    world->SetAnswer("/user/profile", 0, Bytes(p));
    // Success shows the add-friend toast and keeps the button hidden. Codes 1302 and 1303 show
    // another toast but also keep it hidden, while a failure such as 1234 brings the button back
    // for another try.
    for (const Case& c : {Case{0, true, false}, Case{1302, false, false}, Case{1303, false, false},
                          Case{1234, false, true}}) {
        SCOPED_TRACE(c.code);
        // Drops the toasts of earlier passes, so that the first one found below belongs to this
        // pass.
        hooks.toast.shown.clear();
        world->SetAnswer("/friend/request/send", c.code);
        eng::SceneObject* root = NewRow();
        Row row;
        row.SetRoot(root);
        row.SetData(Stat("u2"), User("u2"));
        ASSERT_TRUE(Pump([&] { return Shown(root, "add_friend_button"); }));
        // Requests pile up over the passes, so the check compares with the count just before the
        // click.
        const std::size_t sent = world->Requests("/friend/request/send").size();
        ui::FindComp<eng::Button>(root, "add_friend_button")->onClick.Invoke();
        // The button hides before the answer comes, so it is not offered while the request is
        // open.
        EXPECT_FALSE(Shown(root, "add_friend_button"));
        // Each code ends in some toast, which makes it the common sign that the answer was
        // handled.
        ASSERT_TRUE(Pump([&] { return !hooks.toast.shown.empty(); }));
        EXPECT_EQ(world->Requests("/friend/request/send").size(), sent + 1);
        EXPECT_EQ(hooks.toast.shown.front() == "<ID_RESULT_ADD_FRIEND>", c.toast)
            << hooks.toast.shown.front();
        EXPECT_EQ(Shown(root, "add_friend_button"), c.showsAgain);
        // The log also lasts over the passes. The failing codes all differ and are part of the
        // searched text, so each line is expected exactly once.
        EXPECT_EQ(CountLines(c.code == 0 ? "add friend ok:" : "add friend err:" + std::to_string(c.code)), 1);
        eng::DestroyImmediate(root);
    }
}

} // namespace
} // namespace skarn::test
