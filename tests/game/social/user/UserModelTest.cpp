// The user record's profile fields and change events, each on its own bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "game/data/Tables.h"
#include "game/social/user/UserModel.h"
#include "server/content/TableBlobWriter.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/net/http/HttpTestSupport.h"

namespace skarn {
namespace {

// Listens for the same three names on the game bus and on the model's own bus, with a separate
// handler and list for each, so an event raised on the wrong bus turns up in the wrong list. A
// third list merges both, which is the only way to compare the order of events between buses.
class UserModelTest : public orn::testing::CoreFixture {
protected:
    UserModelTest() {
        orn::App::Start(orn::App::AppConfig{});
        model = orn::App::GameMgr().AddModel(std::make_unique<UserModel>());
        // The names are spelled out as text, so these tests also pin the exact strings the model
        // raises.
        for (const char* name : {"GameGeneralEvents.USER_PROFILE_FLAG_CHANGED",
                                 "GameGeneralEvents.USER_PROFILE_PLAYER_AVATAR_CHANGED",
                                 "GameGeneralEvents.USER_PROFILE_PORTRAIT_CHANGED"}) {
            orn::App::GameMgr().EventMgr().RegisterHandler(name, orn::EventMgr::EventHandler(this, &UserModelTest::OnGame));
            model->EventMgr().RegisterHandler(name, orn::EventMgr::EventHandler(this, &UserModelTest::OnModel));
        }
    }
    // The manager owns the model, so `model` is dead from here on.
    ~UserModelTest() override { orn::App::Destroy(); }

    static std::string Body(const orn::Event& e) {
        const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        const auto* s = g ? std::any_cast<std::string>(&g->body) : nullptr;
        return s ? *s : "<none>";
    }
    void OnGame(const orn::Event& e) {
        game.push_back(e.Name() + "=" + Body(e));
        order.push_back(e.Name());
    }
    void OnModel(const orn::Event& e) {
        own.push_back(e.Name() + "=" + Body(e));
        order.push_back(e.Name());
    }

    UserModel* model = nullptr;
    std::vector<std::string> game, own, order; // order: both buses
};

TEST_F(UserModelTest, SetDataFillsTheProfileAndAnnouncesOnTheNamedBuses) {
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->ID(), "UserModel");
    EXPECT_FALSE(model->Uid.has_value()); // none, not empty
    EXPECT_FALSE(model->Flag().has_value());
    proto::AuthUserLoginResult r;
    proto::UserProfile* p = r.mutable_userprofile();
    p->set_name("Pilot");
    p->set_pic("pic_1");
    p->set_picframe("frame_1");
    p->set_clubname("Club");
    p->set_flag("SE");
    p->set_like(7);
    p->set_avatar("avatar_3");
    model->SetData(r);
    EXPECT_EQ(model->UserName, "Pilot");
    EXPECT_EQ(model->UserPortraitURL(), "pic_1");
    EXPECT_EQ(model->UserPortraitFrame, "frame_1");
    EXPECT_EQ(model->AllianceName, "Club");
    EXPECT_EQ(model->Flag(), "SE");
    EXPECT_EQ(model->LikeCount, 7);
    EXPECT_EQ(model->AvatarID(), "avatar_3");
    // Seven fields were set but only three events are seen: flag and avatar on the game bus,
    // portrait on the model's own. Name, frame, club and likes raise none of the watched names.
    EXPECT_EQ(game, (std::vector<std::string>{"GameGeneralEvents.USER_PROFILE_FLAG_CHANGED=SE",
                                              "GameGeneralEvents.USER_PROFILE_PLAYER_AVATAR_CHANGED=avatar_3"}));
    EXPECT_EQ(own, (std::vector<std::string>{"GameGeneralEvents.USER_PROFILE_PORTRAIT_CHANGED=pic_1"}));

    // The same values again raise nothing; an empty text is a change from none or from a text.
    game.clear();
    own.clear();
    model->SetData(r);
    EXPECT_TRUE(game.empty());
    EXPECT_TRUE(own.empty());
    // The flag goes from "SE" to an empty text, so the event is raised with an empty body, hence
    // the bare "=" at the end.
    model->SetFlag("");
    EXPECT_EQ(game, (std::vector<std::string>{"GameGeneralEvents.USER_PROFILE_FLAG_CHANGED="}));
}

} // namespace
} // namespace skarn

namespace skarn {
namespace {

// The profile is present but has no fields set, so its texts read as empty. Portrait, flag and
// avatar go from none to "", and each of these is a change, which gives three events. The second
// call finds "" already there, and the total stays at 3.
TEST_F(UserModelTest, FirstSetDataAnnouncesEachChangeOnceInOrderEvenWithEmptyTexts) {
    proto::AuthUserLoginResult empty;
    empty.mutable_userprofile();
    model->SetData(empty);
    EXPECT_EQ(order, (std::vector<std::string>{"GameGeneralEvents.USER_PROFILE_PORTRAIT_CHANGED",
                                               "GameGeneralEvents.USER_PROFILE_FLAG_CHANGED",
                                               "GameGeneralEvents.USER_PROFILE_PLAYER_AVATAR_CHANGED"}));
    model->SetData(empty);
    EXPECT_EQ(order.size(), 3u);
    // The portrait never reaches a game-bus handler.
    EXPECT_EQ(std::count_if(game.begin(), game.end(),
                            [](const std::string& s) { return s.find("PORTRAIT") != std::string::npos; }),
              0);
}

// Two kinds of empty path are told apart by the log. With no id, an empty id or an id without a
// row there is no column to read, and nothing is logged. A row whose column gives no standing text
// logs one warning: a_nostand lacks the entry, a_bad is not JSON, and a_num is valid JSON with a
// number in its place.
TEST_F(UserModelTest, AvatarPathIsTheStandingModelOrEmpty) {
    using W = test::TableBlobWriter;
    auto S = [](const std::string& s) { return TableValue(std::in_place_index<3>, s); };
    const std::string blob =
        W::fromSchema("avatar")
            .row(
                {{"id", S("a_ok")}, {"prefab", S(R"({"standing":"stand_1","in_tank":"t","in_battle":"b"})")}})
            .row({{"id", S("a_nostand")}, {"prefab", S(R"({"in_tank":"t"})")}})
            .row({{"id", S("a_bad")}, {"prefab", S("{not json")}})
            .row({{"id", S("a_num")}, {"prefab", S(R"({"standing":7})")}})
            .bytes();
    // Stops on a blob that does not load, since without the rows the cases below would fail for
    // another reason.
    ASSERT_EQ(avatar::Reset(std::string_view(blob)), 0);
    struct Case {
        std::optional<std::string> id;
        std::string path;
        int warnings;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, "", 0},
                                           {"", "", 0},
                                           {"a_missing", "", 0},
                                           {"a_ok", "stand_1", 0},
                                           {"a_nostand", "", 1},
                                           {"a_bad", "", 1},
                                           {"a_num", "", 1}}) {
        SCOPED_TRACE(c.id.value_or("<none>"));
        // A new model for each case, so the one without an id has never had one set.
        UserModel m;
        if (c.id) m.SetAvatarID(*c.id);
        // Capturing starts after the id is set, so only lines logged while the path is worked out
        // are counted.
        orn::test::LogCapture log;
        EXPECT_EQ(m.AvatarPath(), c.path);
        EXPECT_EQ(log.Count("bad avatar model column:" + c.id.value_or("")), c.warnings);
    }
    // The rows are not part of the application that the destructor takes down, so they are cleared
    // here.
    avatar::ResetForTest();
}

} // namespace
} // namespace skarn
