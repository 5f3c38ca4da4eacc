/*
 * Checks the login model and the events around a login. A login result is filled in and handed to
 * the model, which then answers metadata lookups by name; the event tests compare names that
 * listeners depend on, so changing one of those texts fails here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/config/Cs2LuaEvent.h"
#include "game/config/LoginEvents.h"
#include "game/config/LoginModel.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

using LoginModelTest = orn::testing::CoreFixture;

TEST_F(LoginModelTest, MetadataInfoByNameFirstMatchElseNoneWithAnError) {
    LoginModel m;
    EXPECT_EQ("LoginModel", m.ID());
    proto::AuthUserLoginResult r;
    // This points into r itself, so entries added through it are part of the result given to
    // SetLoginData afterwards.
    auto* list = r.mutable_metadatainfo();
    auto add = [&](const char* name, const char* hash) {
        auto* e = list->add_metadatalist();
        e->set_name(name);
        e->set_hash(hash);
    };
    add("mapconf", "h1");
    add("matching", "h2");
    // A second "mapconf" with another hash: the lookup has to return "h1" from the first entry and
    // not "h3".
    add("mapconf", "h3");
    m.SetLoginData(r);
    auto got = m.GetMetadataInfo("mapconf");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ("h1", got->hash());
    EXPECT_EQ("h2", m.GetMetadataInfo("matching")->hash());
    // A miss returns an empty optional and logs an error with the name, so callers have to test
    // the result before they use it.
    EXPECT_FALSE(m.GetMetadataInfo("rank_battle").has_value());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "unknown login metadata:rank_battle"));

    proto::AuthUserLogin req;
    req.set_token("t");
    m.SetLoginReqData(req);
    EXPECT_EQ("t", m.LoginReqData.token());
}

TEST_F(LoginModelTest, EventNamesAndScriptEventNames) {
    EXPECT_EQ("evt_pre_login", PreLoginEvt().Name());
    EXPECT_EQ("evt_post_login", PostLoginEvt().Name());
    EXPECT_EQ("evt_login_failed", LoginFailedEvt().Name());
    proto::AuthUserLoginResult r;
    r.set_stoken("s");
    UserLoginDataEvt e(r);
    EXPECT_EQ("evt_user_login_data", e.Name());
    EXPECT_EQ("s", e.LoginData().stoken());
    const std::set<std::string> names = {Cs2LuaEvent::SYS_PUSHERROR,
                                         Cs2LuaEvent::SYS_CHATERROR,
                                         Cs2LuaEvent::SYS_APPERROR,
                                         Cs2LuaEvent::SYS_GAMELAUNCH,
                                         Cs2LuaEvent::GAME_BATTLE_START,
                                         Cs2LuaEvent::GAME_BATTLE_QUIT,
                                         Cs2LuaEvent::GUIFRAME_UPDATE,
                                         Cs2LuaEvent::GUIFRAME_ONGUI,
                                         Cs2LuaEvent::GUIFRAME_ONROOTLOADED,
                                         Cs2LuaEvent::GUIFRAME_INITIALIZE,
                                         Cs2LuaEvent::GUIFRAME_TRANSITION_IN_BEGIN,
                                         Cs2LuaEvent::GUIFRAME_TRANSITION_IN_END,
                                         Cs2LuaEvent::GUIFRAME_READY,
                                         Cs2LuaEvent::GUIFRAME_TRANSITION_OUT_BEGIN,
                                         Cs2LuaEvent::GUIFRAME_TRANSITION_OUT_END,
                                         Cs2LuaEvent::GUIFRAME_CLOSE_COMPLETE};
    // A set drops duplicates, so a size of 16 for the 16 constants above proves that no two share
    // a text. Two equal names would mix up their listeners.
    EXPECT_EQ(16u, names.size());
    EXPECT_TRUE(names.count("battle_start"));
    EXPECT_TRUE(names.count("guiframe_close_complete"));
}

} // namespace
} // namespace skarn
