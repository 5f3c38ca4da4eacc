// The settings record and its change request, the performance-profile request, and the "prod_info" and
// "faq" blocks, against the local test server.
#include <string>
#include <vector>

#include "framework/core/scene/SceneMgr.h"
#include "game/config/LoginModel.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/render/PerformanceMgr.h"
#include "game/social/settings/UserSettingController.h"
#include "game/social/settings/UserSettingModel.h"
#include "protocol/device_report.pb.h"
#include "protocol/metadata_features.pb.h"
#include "tests/game/social/user/SocialHttpFixture.h"

namespace skarn::test {
namespace {

// Adds the settings model and controller to the HTTP fixture. The base SetUp has to run first,
// because both are registered with the manager that it prepares.
class UserSettingTest : public SocialHttpTest {
protected:
    void SetUp() override {
        SocialHttpTest::SetUp();
        model = gm().AddModel(std::make_unique<UserSettingModel>());
        ctl = gm().AddController(std::make_unique<UserSettingController>());
    }
    // Runs one request to its end and returns its error code. The caller passes a function that
    // takes the completion handler, so any controller call fits. The start value -99 stands for no
    // answer, so it cannot be mistaken for success.
    template <typename Send> int Run(Send send) {
        bool done = false;
        int code = -99;
        calls = 0;
        send([&](orn::HttpRequest&, orn::HttpResponse& rsp) {
            done = true;
            ++calls;
            code = rsp.ErrorCode;
        });
        // The handler writes to locals of this call, so Run must not return before it has run. A
        // timeout is reported as a failure, and the code then stays at -99.
        EXPECT_TRUE(Pump([&] { return done; }));
        // Three more updates let a handler that is wrongly run twice show up in calls.
        for (int i = 0; i < 3; ++i)
            orn::App::Instance()->Update();
        return code;
    }
    UserSettingModel* model = nullptr;
    UserSettingController* ctl = nullptr;
    int calls = 0;
};

TEST_F(UserSettingTest, OnlyAnExactLowerYIsOn) {
    struct Case {
        std::string text;
        bool on;
    };
    for (const Case& c :
         std::vector<Case>{{"y", true}, {"Y", false}, {"yes", false}, {"", false}, {"n", false}})
        EXPECT_EQ(UserSettingModel::IsOn(c.text), c.on) << c.text;
}

// Goes through the three states in turn: no log-in model, a model without a settings block, and
// one with it. The first two must leave the record unset rather than create an empty one, which
// would hide that nothing was received.
TEST_F(UserSettingTest, LogInDataGivesTheRecordOnlyWhenThereIsSome) {
    model->InitLoginData();
    EXPECT_FALSE(model->Setting.has_value()); // no log-in model
    auto* login = gm().AddModel(std::make_unique<LoginModel>());
    model->InitLoginData();
    EXPECT_FALSE(model->Setting.has_value()); // no log-in data
    // Reaching for the mutable field creates the block, and that alone is what makes it present.
    login->LoginData.mutable_usersetting()->set_music("y");
    model->InitLoginData();
    ASSERT_TRUE(model->Setting.has_value());
    EXPECT_EQ(model->Setting->music(), "y");
}

// The two records share no setting, so the result shows where it came from. The server has music
// and friendrequest and adds openchest; the local sound and joinmatch must be gone afterwards.
TEST_F(UserSettingTest, ASuccessfulChangeTakesTheServersWholeRecord) {
    proto::UserSetting server;
    server.set_music("y");
    server.set_friendrequest("y");
    world->SetSetting("u1", server);
    proto::UserSetting local;
    local.set_sound("y");
    local.set_joinmatch("y");
    model->Setting = local;
    EXPECT_EQ(Run([&](auto h) { ctl->SetUserSetting("openChest", true, h); }), 0);
    EXPECT_EQ(calls, 1);
    const auto sent = world->Requests("/user_setting/set");
    ASSERT_EQ(sent.size(), 1u);
    proto::UserSettingReq req;
    ASSERT_TRUE(req.ParseFromString(sent[0].body));
    EXPECT_EQ(req.key(), "openChest");
    EXPECT_TRUE(req.value());
    ASSERT_TRUE(model->Setting.has_value());
    EXPECT_EQ(model->Setting->music(), "y");
    EXPECT_EQ(model->Setting->openchest(), "y");
    EXPECT_EQ(model->Setting->friendrequest(), "y");
    EXPECT_FALSE(model->Setting->has_sound()); // replaced, not merged
    EXPECT_FALSE(model->Setting->has_joinmatch());
    EXPECT_EQ(hooks.blocker.blocks, 0);

    // A record that does not decode keeps the one in force.
    world->GarblePath("/user_setting/set");
    orn::test::LogCapture log;
    // The request itself succeeds, so the code is 0 although the body cannot be decoded. Callers
    // therefore cannot take 0 as proof that the record changed.
    EXPECT_EQ(Run([&](auto h) { ctl->SetUserSetting("music", false, h); }), 0);
    EXPECT_EQ(log.Count("Deserialize failed."), 1);
    // Music was to be turned off, so the kept "y" shows that the wanted value was not applied
    // locally either.
    EXPECT_EQ(model->Setting->music(), "y");
}

TEST_F(UserSettingTest, AFailedChangeKeepsTheRecordLogsShowsOneToastAndRunsTheCallerOnce) {
    proto::UserSetting local;
    local.set_sound("y");
    model->Setting = local;
    world->FailPath("/user_setting/set", 30);
    orn::test::LogCapture log;
    // The caller gets the server's own code, 30. The log line below has HTTP status 200 next to
    // it: the refusal travels inside a normal response.
    EXPECT_EQ(Run([&](auto h) { ctl->SetUserSetting("sound", false, h); }), 30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model->Setting->sound(), "y");
    EXPECT_EQ(
        log.Count(
            "set user setting failed: [uri]/user_setting/set, [method]POST, [errcode]30, [httpcode]200"),
        1)
        << log.All();
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
}

TEST_F(UserSettingTest, PerformanceProfilePostsTheDeviceProfileAndAppliesTheAnswer) {
    gm().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
    auto* rm = gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>();
    ASSERT_NE(rm, nullptr);
    // The render manager is started by hand here, and the test ends it with OnDestroy.
    rm->OnStart();
    proto::PerformanceProfile answer;
    answer.set_shaderlod(300);
    // The number is the last part of the request's path, so this answer belongs to
    // "/performance/profile/0".
    world->SetPerformanceProfile(0, answer);
    EXPECT_EQ(Run([&](auto h) { ctl->GetPerformanceProfile(0, h); }), 0);
    const auto sent = world->Requests("/performance/profile/0");
    ASSERT_EQ(sent.size(), 1u);
    // The body must be the device profile byte for byte, with no wrapper around it.
    EXPECT_EQ(sent[0].body, rm->PerformanceMgr()->GetDeviceProfile().SerializeAsString());
    EXPECT_EQ(rm->PerformanceMgr()->Profile().shaderlod(), 300);

    // A failure leaves the profile in force.
    world->FailPath("/performance/profile/10", 30);
    EXPECT_EQ(Run([&](auto h) { ctl->GetPerformanceProfile(10, h); }), 30);
    // Still 300 from the first answer, so the failed request has not reset the profile.
    EXPECT_EQ(rm->PerformanceMgr()->Profile().shaderlod(), 300);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    rm->OnDestroy();
}

// No render manager is set here. The request ends at once with -1, but the handler still runs
// once, so a caller that waits for it before its next step is not left hanging.
TEST_F(UserSettingTest, WithoutAPerformanceManagerNothingIsSentAndTheChainEnds) {
    orn::test::LogCapture log;
    EXPECT_EQ(Run([&](auto h) { ctl->GetPerformanceProfile(5, h); }), -1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(world->Requests().empty());
    EXPECT_EQ(log.Count("no performance manager"), 1);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
}

TEST_F(UserSettingTest, EachLoadOfTheBlocksReplacesTheObject) {
    auto* faq = gm().AddModel(std::make_unique<FaqModel>());
    proto::ProdInfo info;
    info.set_terms("terms 1");
    metadata->SetBlob("prod_info", "pi-1", info.SerializeAsString());
    proto::Faq conf;
    conf.add_groups()->set_name("Basics");
    metadata->SetBlob("faq", "faq-1", conf.SerializeAsString());
    // A restarted log-in registers again: each block stays one entry with one handler.
    for (int i = 0; i < 2; ++i) {
        model->InitMetadata();
        faq->InitMetadata();
    }
    EXPECT_EQ(svc->Metadatas().size(), 2u);
    orn::test::LogCapture log;
    ASSERT_TRUE(LoadBlock("prod_info"));
    ASSERT_TRUE(LoadBlock("faq"));
    EXPECT_EQ(log.Count("rebuild user settings config"), 1);
    EXPECT_EQ(log.Count("rebuild faq config"), 1);
    // Stops the test here if either block is missing, since the next lines read through both.
    ASSERT_TRUE(model->ProdInfo && faq->Conf);
    EXPECT_EQ(model->ProdInfo->terms(), "terms 1");
    EXPECT_EQ(faq->Conf->groups(0).name(), "Basics");

    info.set_terms("terms 2");
    info.set_privacy("privacy");
    // The second blob comes under a new name, "pi-2", and the load that follows must bring its
    // terms in place of the first ones.
    metadata->SetBlob("prod_info", "pi-2", info.SerializeAsString());
    ASSERT_TRUE(LoadBlock("prod_info"));
    EXPECT_EQ(model->ProdInfo->terms(), "terms 2");
    EXPECT_EQ(model->ProdInfo->privacy(), "privacy");
}

} // namespace
} // namespace skarn::test
