// The set-up panels scripted through the immediate-mode GUI record, with a recording log-in factory and a
// deployment file in the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/net/http/HttpAppFactory.h"
#include "game/config/AppDef.h"
#include "game/config/StartupFactories.h"
#include "game/startup/DiscoveryService.h"
#include "game/startup/SetupState.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/debug/ImmediateGui.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/net/UdpSocket.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "server/stream/DiscoveryResponder.h"
#include "tests/support/startup/StartupDoubles.h"

namespace skarn::test {
namespace {

using Gui = eng::ImmediateGui;

// Keeps the URLs the set-up state asks to whitelist instead of passing them on, so a test can
// check which server was whitelisted and how many times.
class RecordingSetupState : public SetupState {
public:
    using SetupState::SetupState;
    std::vector<std::string> whitelisted;

protected:
    void AddToWhiteList(const std::string& apiurl) override { whitelisted.push_back(apiurl); }
};

class SetupStateTest : public orn::testing::CoreFixture {
protected:
    SetupStateTest() {
        AppDef::Env = "development";
        AppDef::AppId = "skarn.test";
        AppDef::ServerUrl = "https://game.example.test:8008";
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::HttpAppFactory>();
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        // Both hooks ask App::Instance() again in each frame rather than holding a pointer. Once
        // the destructor has destroyed the application they find null and do nothing.
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        host.AddPhaseHook(eng::Phase::OnGUI, [] {
            if (orn::App* app = orn::App::Instance()) app->OnGUI();
        });
        logId_ = orn::Logger::AddLogListener(
            [this](orn::Logger::LogLevel, const std::string& l) { lines_.push_back(l); });
        // Stands in for the real log-in state. It notes the server and user it is given before
        // handing back the fake, so the size of logins_ tells how often a connection got as far as
        // logging in. It captures this, which is why the destructor has to reset the factories.
        StartupFactories::loginState = [this](const ServerInfo& s,
                                              const UserInfo& u) -> std::unique_ptr<orn::State> {
            logins_.push_back({s, u});
            return std::make_unique<FakeLoginState>(s, u);
        };
        th().SetFrameDelta(0.1);
    }
    // The application goes first, while the factories and AppDef still hold the test's values.
    // Both are static and would otherwise carry over into the next test.
    ~SetupStateTest() override {
        orn::App::Destroy();
        StartupFactories::Reset();
        AppDef::ResetDefaults();
    }

    // Call this before Enter so that the state meets the new file. Opening the stream replaces
    // earlier contents, and the temporary stream closes at the end of the statement, so the JSON
    // is written out when the method returns.
    static void WriteDeployment(const std::string& json) {
        auto p = std::filesystem::path(eng::Paths::dataPath()) / "resources" / "setup" / "deployment.json";
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << json;
    }
    // Adds the state, activates it and runs a frame. Without options it talks to this fixture's
    // responder over loopback. The game manager owns the state; the returned pointer dangles once
    // the state is removed.
    RecordingSetupState* Enter(std::optional<SetupState::DiscoveryOptions> opts = std::nullopt) {
        SetupState::DiscoveryOptions o =
            opts ? *opts : SetupState::DiscoveryOptions{responder_.Port(), 0, "127.0.0.1", "127.0.0.1"};
        if (o.startPort == 0) o.startPort = FreePort();
        auto* st = orn::App::GameMgr().AddState(std::make_unique<RecordingSetupState>(o));
        orn::App::GameMgr().SetActiveState(SetupState::kID);
        // This frame runs the OnGUI hook, so the panel is already on record when Enter returns.
        th().Step();
        return st;
    }
    static int FreePort() {
        eng::UdpSocket probe;
        probe.Bind("127.0.0.1", 0);
        return probe.LocalPort();
    }
    // The texts come in drawing order, so comparing the whole list checks the order of the buttons
    // as well as their presence.
    std::vector<std::string> Texts(eng::GuiCallKind kind) const {
        std::vector<std::string> out;
        for (const auto& c : Gui::Calls())
            if (c.kind == kind) out.push_back(c.text);
        return out;
    }
    // Returns a pointer into the GUI record, or null if nothing matches. Use it before the next
    // frame is stepped.
    const eng::GuiCall* Find(eng::GuiCallKind kind, const std::string& text) const {
        for (const auto& c : Gui::Calls())
            if (c.kind == kind && c.text == text) return &c;
        return nullptr;
    }
    // Searches every line heard since the fixture was built, which makes a false result a
    // statement about the whole test so far.
    bool Logged(const std::string& part) const {
        for (const auto& l : lines_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // ClickNext merely arms the press; it takes effect when the step draws the panel again. A text
    // armed by SetNextText beforehand goes in during the same frame.
    void Click(const std::string& label) {
        Gui::ClickNext(label);
        th().Step();
    }

    struct Login {
        ServerInfo server;
        UserInfo user;
    };
    DiscoveryResponder responder_;
    std::vector<Login> logins_;
    std::vector<std::string> lines_;
    orn::Logger::ListenerId logId_ = 0;
};

TEST_F(SetupStateTest, AddressCheck) {
    struct Case {
        std::string addr;
        bool ok;
    };
    // A bare host is wanted: a scheme, a space or a path is refused. The last two cases fix the
    // length limit, 253 characters passing and 254 not.
    const Case cases[] = {{"10.0.0.5", true},
                          {"dev-1.lan", true},
                          {"", false},
                          {"https://10.0.0.5", false},
                          {"a b", false},
                          {"h/../x", false},
                          {std::string(253, 'a'), true},
                          {std::string(254, 'a'), false}};
    for (const auto& c : cases)
        EXPECT_EQ(SetupState::IsValidServerAddress(c.addr), c.ok) << c.addr;
}

TEST_F(SetupStateTest, DeviceIdComesFromPrefsAndGenerateStoresANewOneAtOnce) {
    RecordingSetupState* st = Enter();
    EXPECT_EQ(st->deviceId(), orn::SysUtil::DeviceId());
    EXPECT_EQ(st->serverAddr(), AppDef::ServerUrl); // nothing stored: the whole URL
    Click("Generate");
    const std::string id = st->deviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_NE(id, orn::SysUtil::DeviceId());
    EXPECT_EQ(eng::Prefs::GetString("skarn.test.device_id"), id);
    EXPECT_TRUE(logins_.empty());
    orn::App::GameMgr().SetActiveState("NullState");

    eng::Prefs::SetString("skarn.test.device_id", "stored-id");
    // The ID has to be free before Enter adds a second state under it; the switch to NullState
    // above made the first one inactive. From here st is no longer valid.
    orn::App::GameMgr().RemoveState(SetupState::kID);
    EXPECT_EQ(Enter()->deviceId(), "stored-id");
}

TEST_F(SetupStateTest, ConnectBuildsTheManualRecordAndStoresTheHost) {
    RecordingSetupState* st = Enter();
    // The field is picked by the text it now shows, which is the configured URL.
    Gui::SetNextText(st->serverAddr(), "10.0.0.5");
    Click("Connect");
    ASSERT_EQ(logins_.size(), 1u);
    const ServerInfo& s = logins_[0].server;
    EXPECT_EQ(s.name, "manual");
    EXPECT_EQ(s.apiurl, "https://10.0.0.5:8008");
    EXPECT_EQ(s.pushurl, "10.0.0.5:6008");
    EXPECT_EQ(s.chaturl, "10.0.0.5:5008");
    EXPECT_EQ(s.stageurl, "10.0.0.5:3108");
    EXPECT_EQ(s.otaurl, "");
    EXPECT_FALSE(s.httpCertsPro);
    EXPECT_EQ(logins_[0].user.deviceId, orn::SysUtil::DeviceId());
    EXPECT_EQ(eng::Prefs::GetString("skarn.test.server_ip"), "10.0.0.5");
    EXPECT_TRUE(Logged("connect to server:name:manual,api:https://10.0.0.5:8008,push:10.0.0.5:6008"));
    EXPECT_FALSE(Logged(orn::SysUtil::DeviceId()));
    EXPECT_EQ(orn::App::GameMgr().GetActiveState().ID(), "LoginState");
    // The set-up state ended: its discovery service is gone, the state stays registered.
    EXPECT_EQ(orn::App::GameMgr().GetService("DiscoveryService"), nullptr);
    // Staying registered also keeps st valid for the check below.
    EXPECT_NE(orn::App::GameMgr().GetState(SetupState::kID), nullptr);
    EXPECT_TRUE(st->whitelisted.empty());
}

TEST_F(SetupStateTest, ConnectWithTheWholeConfiguredUrlIsRefused) {
    Enter();
    // The field still holds the whole URL, whose scheme makes it fail the address check.
    Click("Connect");
    EXPECT_TRUE(Logged("invalid server address:"));
    EXPECT_TRUE(logins_.empty());
    EXPECT_FALSE(eng::Prefs::HasKey("skarn.test.server_ip"));
}

TEST_F(SetupStateTest, PresetsFollowTheDeploymentAndOnlyCertsWhitelist) {
    WriteDeployment(R"({"presets":[
        {"button":"Default","name":"default"},
        {"button":"Local","name":"local","url":"https://127.0.0.1:8008"},
        {"button":"Review","name":"review"},
        {"button":"Production","name":"production","url":"https://prod.example.test:8008","certs":true}]})");
    RecordingSetupState* st = Enter();
    // Review has no url and gets no button. Default has none either, yet it stays because it uses
    // the configured URL.
    EXPECT_EQ(Texts(eng::GuiCallKind::Button),
              (std::vector<std::string>{"Generate", "Connect", "Default", "Local", "Production"}));
    const eng::GuiCall* local = Find(eng::GuiCallKind::Button, "Local");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->fontSize, 24);
    Click("Production");
    ASSERT_EQ(logins_.size(), 1u);
    EXPECT_EQ(logins_[0].server.name, "production");
    EXPECT_EQ(logins_[0].server.apiurl, "https://prod.example.test:8008");
    EXPECT_EQ(st->whitelisted, std::vector<std::string>{"https://prod.example.test:8008"});
    // Scheme and port are stripped before the host is stored.
    EXPECT_EQ(eng::Prefs::GetString("skarn.test.server_ip"), "prod.example.test");
}

TEST_F(SetupStateTest, DefaultPresetUsesTheConfiguredUrlWithoutWhitelisting) {
    RecordingSetupState* st = Enter(); // the committed file: Default and Local
    EXPECT_EQ(Texts(eng::GuiCallKind::Button),
              (std::vector<std::string>{"Generate", "Connect", "Default", "Local"}));
    Click("Default");
    ASSERT_EQ(logins_.size(), 1u);
    EXPECT_EQ(logins_[0].server.apiurl, AppDef::ServerUrl);
    EXPECT_TRUE(st->whitelisted.empty());
    EXPECT_EQ(eng::Prefs::GetString("skarn.test.server_ip"), "game.example.test");
}

TEST_F(SetupStateTest, DiscoveredServersFollowInArrivalOrder) {
    ASSERT_TRUE(responder_.Ok());
    Enter();
    auto* disc = dynamic_cast<DiscoveryService*>(orn::App::GameMgr().GetService("DiscoveryService"));
    ASSERT_NE(disc, nullptr);
    ASSERT_TRUE(disc->IsOpen());
    // The higher address, whose name also sorts last, replies first. Sorting by either would
    // therefore put the list the other way round.
    ASSERT_TRUE(responder_.ReplyFrom("127.0.0.22", "name:second,api:8008", disc->BoundPort()));
    th().StepFor(0.35);
    ASSERT_TRUE(responder_.ReplyFrom("127.0.0.21", "name:first,api:8008", disc->BoundPort()));
    th().StepFor(0.35);
    EXPECT_EQ(Texts(eng::GuiCallKind::Button),
              (std::vector<std::string>{"Generate", "Connect", "Default", "Local", "second", "first"}));
    eng::Prefs::SetString("skarn.test.server_ip", "kept");
    Click("first");
    ASSERT_EQ(logins_.size(), 1u);
    // The address is the sender's and the port comes from the reply's api field.
    EXPECT_EQ(logins_[0].server.apiurl, "http://127.0.0.21:8008");
    EXPECT_EQ(eng::Prefs::GetString("skarn.test.server_ip"), "kept");
}

TEST_F(SetupStateTest, RegulationPanelHasNineAccountButtonsAndNoDiscovery) {
    AppDef::Env = "regulation";
    WriteDeployment(R"({"presets":[],"accounts":{"low":["l0","l1","l2","l3","l4","l5"],
                        "medium":["m0","","m2"],"high":[]}})");
    Enter();
    auto* disc = dynamic_cast<DiscoveryService*>(orn::App::GameMgr().GetService("DiscoveryService"));
    ASSERT_NE(disc, nullptr);
    EXPECT_FALSE(disc->IsOpen());
    auto buttons = Texts(eng::GuiCallKind::Button);
    // Three slots for each of three tiers, whatever the file lists: l3 to l5 get no button, and
    // the empty high tier still gets three. Index 4 is 1 * 3 + 1, the second medium slot.
    ASSERT_EQ(buttons.size(), 9u);
    EXPECT_EQ(buttons[0], "初级账号1");
    EXPECT_EQ(buttons[4], "中级账号2");
    EXPECT_EQ(buttons[8], "高级账号3");
    EXPECT_EQ(Find(eng::GuiCallKind::Button, "初级账号1")->fontSize, 40);

    Click("中级账号2"); // an empty slot
    EXPECT_TRUE(Logged("no test account configured"));
    Click("高级账号1"); // a missing slot
    EXPECT_TRUE(logins_.empty());
    Click("初级账号3");
    ASSERT_EQ(logins_.size(), 1u);
    EXPECT_EQ(logins_[0].user.deviceId, "l2");
    EXPECT_EQ(logins_[0].server.name, "default");
    EXPECT_EQ(logins_[0].server.apiurl, AppDef::ServerUrl);
    // The account id serves as the device id and stays out of the log.
    EXPECT_FALSE(Logged("l2"));
}

} // namespace
} // namespace skarn::test
