/*
 * Drives AppDef::Init with config texts written to the test host and checks the static settings,
 * the console lines and the StartConf it returns. The settings outlive a call, so table-driven
 * cases reset them first where a leftover value could show. Later tests follow the result into
 * AppConf and the application delegate, where each delegate keeps the start configuration it was
 * made with. The last ones cover a start that fails on a blocked folder and the initial values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/config/AppDef.h"
#include "tests/game/startup/StartupTestSupport.h"

namespace skarn::test {
namespace {

const std::string kSecret = "00112233445566778899aabbccddeeff0011223344556677";

class AppDefTest : public StartupTest {
protected:
    // Console lines after the application line.
    std::vector<std::string> ConsoleAfterInfo() {
        std::vector<std::string> out;
        for (const auto& l : th().Lines()) {
            // With position 0, rfind matches only at the start of the line, so a line that has the
            // words further in is kept.
            if (l.text.rfind("start game:", 0) == 0) continue;
            out.push_back(l.text);
        }
        return out;
    }
};

TEST_F(AppDefTest, ConfigFileLinesKeysAndConsoleLines) {
    // The member defaults are the values expected when the text changes nothing, so a case names
    // only what differs.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> console;
        std::string env = "production";
        bool ota = true;
        std::string version = "0.0.1.0001";
    };
    // Keys match in any case and spaces around key and value are dropped. A line with two equals
    // signs, no key or no value leaves no trace, while a well-formed unknown key is reported. The
    // value of ota is compared exactly: "TRUE" turns the default true into false.
    const Case cases[] = {
        {"mixed-case key, spaces and a carriage return",
         "  EnViRonment =  development \r\n",
         {"set environment:development"},
         "development"},
        {"malformed lines skipped silently", "a=b=c\n=v\nk=\nno equals here\n   # x=1\n\n\r\n", {}},
        {"windows line ends",
         "version=1.2.3\r\nchannel=c1\r\n",
         {"set version: 1.2.3", "set channel:c1"},
         "production",
         true,
         "1.2.3"},
        {"ota only for true", "ota=TRUE\n", {"set ota:TRUE"}, "production", false},
        {"ota true", "ota=true\n", {"set ota:true"}, "production", true},
        {"repeated key keeps the last",
         "ota=false\nota=true\nenvironment=x\nenvironment=review\n",
         {"set ota:false", "set ota:true", "set environment:x", "set environment:review"},
         "review",
         true},
        {"every key's line, typos kept",
         "http_server=https://h:1\nhttps_certs_pro=false\napp_id=a\ncommit=c\nauthenticator=marlo\n",
         {"set http server:https://h:1", "set http cets pro:false", "set app id:a", "set commit:c",
          "set authenticator:marlo"}},
        {"unknown key", "foo=bar\n", {"unknown config:foo=bar"}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are static, so without the reset a channel, version or environment from one
        // case would carry into the next.
        AppDef::ResetDefaults();
        th().ClearLines();
        WriteConfig(c.text);
        AppDef::Init();
        EXPECT_EQ(c.console, ConsoleAfterInfo());
        EXPECT_EQ(c.env, AppDef::Env);
        EXPECT_EQ(c.ota, AppDef::EnableOta);
        EXPECT_EQ(c.version, AppDef::Version);
    }
}

TEST_F(AppDefTest, NoConfigFileKeepsDefaultsAndSaysSo) {
    const StartConf start = AppDef::Init();
    EXPECT_EQ(std::vector<std::string>{"no config file found!"}, ConsoleAfterInfo());
    EXPECT_EQ("production", AppDef::Env);
    EXPECT_EQ(std::string(AppDef::DEFAULT_SERVER_URL), AppDef::ServerUrl);
    EXPECT_TRUE(start.Secret.empty());
    EXPECT_TRUE(AppDef::HttpsCertsPro);
}

TEST_F(AppDefTest, SecretFromDeploySettingsThenConfigNeverLogged) {
    // The deployment file is read as well as the config file, and its http_server takes effect
    // even when there is no config file.
    WriteResource("deploy/settings.txt",
                  "secret=" + std::string(48, 'a') + "\nhttp_server=https://deploy:1\n");
    const StartConf deployed = AppDef::Init();
    EXPECT_EQ(std::string(48, 'a'), deployed.Secret);
    EXPECT_EQ("https://deploy:1", AppDef::ServerUrl);

    th().ClearLines();
    WriteConfig("secret=" + kSecret + "\n");
    const StartConf configured = AppDef::Init();
    EXPECT_EQ(kSecret, configured.Secret); // config.txt overrides the deployment
    // StartConf is returned by value, so the second reading leaves the first result as it was.
    EXPECT_EQ(std::string(48, 'a'), deployed.Secret);
    const auto lines = ConsoleAfterInfo();
    // One line for each source: the second Init reads the deployment's value first and then the
    // config's, and logs both updates without their values.
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), std::string("update secret")));
    EXPECT_FALSE(AnyLineContains(kSecret));
    EXPECT_FALSE(AnyLineContains(std::string(48, 'a')));
}

TEST_F(AppDefTest, OversizedBadlyEncodedOrLongLinedInputIsRefused) {
    struct Case {
        const char* name;
        std::string text;
        std::string env;
        const char* warning;
    };
    // The key and its equals sign add 7 bytes to a value that already fills the limit, so the line
    // is too long by 7.
    const std::string longLine = "commit=" + std::string(AppDef::MAX_LINE_BYTES, 'c') + "\n";
    // An oversized or badly encoded file is dropped whole, so even its valid first line has no
    // effect and the environment stays "production". A long line costs only itself: the
    // environment line after it still applies.
    const Case cases[] = {
        {"over 64 KiB", "environment=x\n" + std::string(AppDef::MAX_CONF_BYTES, '#'), "production",
         "config file too large"},
        {"not utf-8", "environment=x\n\xff\xfe\n", "production", "config file is not utf-8"},
        {"a long line skipped, the rest applied", longLine + "environment=x\n", "x", "config line too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppDef::ResetDefaults();
        th().ClearLines();
        WriteConfig(c.text);
        AppDef::Init();
        EXPECT_EQ(c.env, AppDef::Env);
        EXPECT_TRUE(AppDef::Commit.empty());
        bool warned = false;
        for (const auto& l : th().Lines(eng::LogKind::Warning))
            warned |= l.find(c.warning) != std::string::npos;
        EXPECT_TRUE(warned);
    }
}

TEST_F(AppDefTest, AppConfInDebugAndReleaseBuilds) {
    struct Case {
        bool debug;
        orn::Logger::LogLevel level;
        orn::Logger::LogTraceType trace;
    };
    const Case cases[] = {
        {true, orn::Logger::LogLevel::Msg, orn::Logger::LogTraceType::Full},
        // Warnings are kept in release too: a run's log must be able to show a problem short of an error.
        {false, orn::Logger::LogLevel::Warning, orn::Logger::LogTraceType::ScriptOnly},
    };
    auto factory = std::make_shared<StartupAppFactory>();
    // The second round runs on top of the first without a reset, so Init has to write every value
    // again that depends on the build flag.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.debug ? "debug" : "release");
        AppDef::SetEngineDebugFlag(c.debug);
        AppDef::Factory = factory;
        // Init gets its delegate from this maker, which is why the listener below can be cast to
        // AppDelegate.
        AppDef::DelegateMaker = [](const StartConf& start) { return std::make_unique<AppDelegate>(start); };
        WriteConfig("environment=review\n");
        AppDef::Init();
        const auto& conf = AppDef::AppConf;
        EXPECT_EQ(c.debug, AppDef::IsDebug); // the built-in true gives way to the build's flag
        EXPECT_EQ(c.debug, conf.IsDebug);
        EXPECT_EQ("review", conf.Environment);
        EXPECT_EQ(c.level, conf.LogLevel);
        EXPECT_EQ(c.trace, conf.TraceType);
        EXPECT_FALSE(conf.EnableEnet);
        EXPECT_FALSE(conf.EnableLua);
        EXPECT_EQ(th().root() + "/persistent/db/orn.db", conf.DBPath);
        // Init creates these folders itself; the test only writes the config file.
        EXPECT_TRUE(std::filesystem::is_directory(th().root() + "/persistent/db"));
        EXPECT_TRUE(std::filesystem::is_directory(th().root() + "/persistent/cache"));
        EXPECT_TRUE(std::filesystem::is_directory(th().root() + "/persistent/res"));
        // The database source and the streamed resources are addressed inside the package archive,
        // the part after "!" being the path within it.
        EXPECT_EQ("jar:file://" + th().root() + "/package.zip!/assets/orn.db", conf.SrcDBPath);
        EXPECT_EQ("jar:file://" + th().root() + "/package.zip!/assets/res", AppDef::StreamResUrl);
        EXPECT_EQ(factory, conf.Factory);
        EXPECT_TRUE(AppDef::UseWWWDownload);
        EXPECT_TRUE(AppDef::CacheStreamRes);
        ASSERT_NE(nullptr, conf.Listener);
        EXPECT_EQ(AppDef::Delegate(), conf.Listener);
        EXPECT_NE(nullptr, dynamic_cast<AppDelegate*>(conf.Listener));
    }
    // A new delegate for every Init, the old one freed when no application listens to it.
    orn::App::IAppDelegate* first = AppDef::Delegate();
    AppDef::Init();
    EXPECT_NE(first, AppDef::Delegate());
}

// Two readings in one process: the running application's delegate keeps its start's secret, the delegate of
// a later reading its own.
TEST_F(AppDefTest, EachStartsDelegateKeepsItsOwnSecret) {
    // Starts a real application, so its delegate is in use when the second reading makes another
    // one.
    BootRecorded("environment=production\nsecret=" + kSecret + "\n");
    ASSERT_NE(nullptr, orn::App::Instance());
    EXPECT_EQ(kSecret, RunningStartConf().Secret);
    EXPECT_EQ(kSecret, delegate().StartConfig().Secret);

    const std::string later(48, 'b');
    WriteConfig("secret=" + later + "\n");
    EXPECT_EQ(later, AppDef::Init().Secret);
    auto* next = dynamic_cast<IStartConfHolder*>(AppDef::Delegate());
    ASSERT_NE(nullptr, next);
    // The running application still listens to its first delegate, although AppDef already holds
    // the newer one.
    EXPECT_NE(orn::App::Conf().Listener, AppDef::Delegate());
    EXPECT_EQ(later, next->StartConfig().Secret);
    EXPECT_EQ(kSecret, RunningStartConf().Secret);
    orn::App::Destroy();
    EXPECT_TRUE(RunningStartConf().Secret.empty()) << "no application, no secret";
    EXPECT_FALSE(AnyLineContains(kSecret));
    EXPECT_FALSE(AnyLineContains(later));
}

TEST_F(AppDefTest, AFileWhereAFolderMustBeMadeStopsTheStart) {
    InstallRecordingFactories(calls);
    std::filesystem::create_directories(th().root() + "/persistent");
    // The temporary stream closes at the end of the statement, so the file is on disk before Boot.
    // The parent folder has to be made first, as a stream doesn't create folders.
    std::ofstream(th().root() + "/persistent/db") << "x";
    Boot();
    // The failure is logged and leaves no application instance behind; it doesn't reach the caller
    // as an exception.
    EXPECT_EQ(nullptr, orn::App::Instance());
    EXPECT_TRUE(AnyLineContains("app start exception"));
    EXPECT_TRUE(AnyLineContains("not a directory"));
}

TEST_F(AppDefTest, RecordsFromTheInitialStateAndDefaults) {
    ServerInfo s;
    EXPECT_TRUE(s.name.empty() && s.apiurl.empty() && s.pushurl.empty() && s.chaturl.empty() &&
                s.stageurl.empty() && s.otaurl.empty());
    EXPECT_FALSE(s.httpCertsPro);
    EXPECT_EQ(33, AppDef::TargetFrameTime);
    EXPECT_EQ("config_pfb/gui_layer_config", AppDef::UILayerConfigPrefab());
    // No config is read in this test, so the answers come from the default environment,
    // "production".
    EXPECT_FALSE(AppDef::IsDev());
    EXPECT_TRUE(AppDef::IsProd());
}

} // namespace
} // namespace skarn::test
