// The user record's profile fields and change events, each on its own bus.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "game/social/user/UserModel.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

class UserModelTest : public orn::testing::CoreFixture {
protected:
    UserModelTest() {
        orn::App::Start(orn::App::AppConfig{});
        model = orn::App::GameMgr().AddModel(std::make_unique<UserModel>());
        for (const char* name : {"GameGeneralEvents.USER_PROFILE_FLAG_CHANGED",
                                 "GameGeneralEvents.USER_PROFILE_PLAYER_AVATAR_CHANGED",
                                 "GameGeneralEvents.USER_PROFILE_PORTRAIT_CHANGED"}) {
            orn::App::GameMgr().EventMgr().RegisterHandler(name, orn::EventMgr::EventHandler(this, &UserModelTest::OnGame));
            model->EventMgr().RegisterHandler(name, orn::EventMgr::EventHandler(this, &UserModelTest::OnModel));
        }
    }
    ~UserModelTest() override { orn::App::Destroy(); }

    static std::string Body(const orn::Event& e) {
        const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        const auto* s = g ? std::any_cast<std::string>(&g->body) : nullptr;
        return s ? *s : "<none>";
    }
    void OnGame(const orn::Event& e) { game.push_back(e.Name() + "=" + Body(e)); }
    void OnModel(const orn::Event& e) { own.push_back(e.Name() + "=" + Body(e)); }

    UserModel* model = nullptr;
    std::vector<std::string> game, own;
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
    EXPECT_EQ(game, (std::vector<std::string>{"GameGeneralEvents.USER_PROFILE_FLAG_CHANGED=SE",
                                              "GameGeneralEvents.USER_PROFILE_PLAYER_AVATAR_CHANGED=avatar_3"}));
    EXPECT_EQ(own, (std::vector<std::string>{"GameGeneralEvents.USER_PROFILE_PORTRAIT_CHANGED=pic_1"}));

    // The same values again raise nothing; an empty text is a change from none or from a text.
    game.clear();
    own.clear();
    model->SetData(r);
    EXPECT_TRUE(game.empty());
    EXPECT_TRUE(own.empty());
    model->SetFlag("");
    EXPECT_EQ(game, (std::vector<std::string>{"GameGeneralEvents.USER_PROFILE_FLAG_CHANGED="}));
}

} // namespace
} // namespace skarn
