// What the resource steps build without running: the managers' configurations and the status counter.
#include <gtest/gtest.h>

#include <string>

#include "game/config/AppDef.h"
#include "game/startup/login/LoginStatus.h"
#include "game/startup/login/LoginTemplates.h"
#include "game/ui/UiFind.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "game/startup/login/StateInitLua.h"
#include "game/startup/login/StateInitMgrs.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

// Paths come from the host: a test host per case.
struct AppDefReset : orn::testing::CoreFixture {
    // AppDef's settings are static and outlive a test, so they go back to their defaults here,
    // even after a failed ASSERT; otherwise one case's values would reach the next.
    ~AppDefReset() override { AppDef::ResetDefaults(); }
};

using ResConfigTest = AppDefReset;

// Every text setting gets a value of its own, so two fields swapped in the copying would show up
// as a mismatch.
TEST_F(ResConfigTest, ConfigurationsComeFromAppDef) {
    AppDef::UseWWWDownload = true;
    AppDef::CertificatesPem = "-----PEM-----";
    AppDef::CacheAssetFolder = "/c/urls";
    AppDef::CacheAssetIndexFile = "idx.md5";
    AppDef::OtaAssetMapFile = "oa.txt";
    AppDef::OtaBundleMapFile = "ob.txt";
    AppDef::StreamAssetMapFile = "sa.txt";
    AppDef::StreamBundleMapFile = "sb.txt";
    AppDef::AsyncLoadAsset = true;
    AppDef::SkipBundle = true;
    AppDef::CacheFolder = "/c/res";
    AppDef::CheckSumFile = "sums.txt";
    AppDef::CacheStreamRes = true;
    AppDef::StreamResUrl = "jar:file:///p.zip!/assets/res";
    const orn::DownloadMgrConfig d = StateInitMgrs::DownloadConfig();
    EXPECT_TRUE(d.useWWW);
    EXPECT_EQ(d.trusted_certificates_pem, "-----PEM-----");
    const orn::CacheAssetMgrConfig c = StateInitMgrs::CacheAssetConfig();
    EXPECT_EQ(c.cache_folder, "/c/urls");
    EXPECT_EQ(c.cache_index_file, "idx.md5");
    LoginSubStateSharedProps p;
    // The update server's address comes from the shared props of the log-in and not from an AppDef
    // path, so it is set here and not above.
    p.OtaURL = "https://ota/x";
    const orn::ResMgrConfig r = StateInitMgrs::ResConfig(&p);
    EXPECT_EQ(r.asset_map_ota_file, "oa.txt");
    EXPECT_EQ(r.bundle_map_ota_file, "ob.txt");
    EXPECT_EQ(r.asset_map_stream_file, "sa.txt");
    EXPECT_EQ(r.bundle_map_stream_file, "sb.txt");
    EXPECT_TRUE(r.asyncLoadAsset);
    EXPECT_TRUE(r.skipBundle);
    EXPECT_EQ(r.bundleRootPath, AppDef::BundleRootPath());
    EXPECT_EQ(r.static_asset_map_file, "") << "fields not named keep their defaults";
    EXPECT_EQ(r.loaderConf.cache_folder, "/c/res");
    EXPECT_EQ(r.loaderConf.config_index_file, "sums.txt");
    EXPECT_TRUE(r.loaderConf.cache_stream_res);
    EXPECT_EQ(r.loaderConf.stream_res_url, "jar:file:///p.zip!/assets/res");
    EXPECT_EQ(r.loaderConf.ota_res_server_url, "https://ota/x");
    // EnableOta is not touched in this case: true comes from its default together with the
    // non-empty address.
    EXPECT_TRUE(r.loaderConf.enable_ota);
    EXPECT_EQ(r.loaderConf.stream_task_limit, 2);
}

// The first non-empty address wins: the "/auth/init" reply, then the server record, then
// AppDef::OtaResUrl.
TEST_F(ResConfigTest, UpdateServerOrderReplyThenRecordThenAppDef) {
    struct Case {
        const char* reply;
        const char* record;
        const char* appDef;
        bool enableOta;
        const char* url;
        bool enabled;
    };
    // Updates are on when EnableOta is set and an address was found. Row four has the switch on
    // but no address and so ends disabled; row five has an address but the switch off, and the
    // address is still passed on.
    const Case cases[] = {
        {"https://reply", "https://record", "https://appdef", true, "https://reply", true},
        {"", "https://record", "https://appdef", true, "https://record", true},
        {"", "", "https://appdef", true, "https://appdef", true},
        {"", "", "", true, "", false},
        {"https://reply", "", "", false, "https://reply", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + "|" + c.record + "|" + c.appDef);
        // Both settings are written for every row, because the static values of the row before
        // would otherwise still stand.
        AppDef::OtaResUrl = c.appDef;
        AppDef::EnableOta = c.enableOta;
        LoginSubStateSharedProps p;
        p.OtaURL = c.reply;
        p.Server.otaurl = c.record;
        const orn::ResLoaderConfig l = StateInitMgrs::ResConfig(&p).loaderConf;
        EXPECT_EQ(l.ota_res_server_url, c.url);
        EXPECT_EQ(l.enable_ota, c.enabled);
    }
}

TEST_F(ResConfigTest, ScriptHostParametersAndErrorLine) {
    const orn::ScriptStartParams p = StateInitLua::StartParams();
    EXPECT_EQ(p.luaDir, AppDef::LuaDir());
    EXPECT_EQ(p.bindingLuaDir, AppDef::BindingLuaDir());
    EXPECT_EQ(p.delegateCreator, "OrnLuaDelegateCreator");
    EXPECT_EQ(p.binder, "OrnLuaBindler");
    EXPECT_EQ(p.luaCoreBundle, AppDef::LuaCoreBundle);
    EXPECT_EQ(p.luaGameBundle, AppDef::LuaGameBundle);
    EXPECT_EQ(p.luaCorePath, AppDef::LuaCoreLocalPath());
    EXPECT_EQ(p.luaGamePath, AppDef::LuaGameLocalPath());
    // The callback is only checked for presence here; the line it logs, "lua start error: ...", is
    // checked with a running log-in in ScriptHostStartsWithItsParametersAndHandsOnOrFailsOnce.
    ASSERT_TRUE(p.errCb);
}

using TemplateKindTest = AppDefReset;

TEST_F(TemplateKindTest, APackagedTemplateAssetIsACopyOfTheBuiltInTemplateAndAnUnknownNameIsRefused) {
    LoginTemplates::Register();
    const eng::AssetKindReader* read = eng::FindAssetKind(LoginTemplates::TEMPLATE_KIND);
    ASSERT_NE(read, nullptr);
    // The second argument, the asset's text, picks the template; the first is the asset's own
    // name. The error therefore quotes "no_such_template" and not "x.prefab".
    eng::AssetKindResult bad = (*read)("x.prefab", "no_such_template");
    EXPECT_EQ(bad.error, "unknown template: no_such_template");
    EXPECT_EQ(bad.sceneObject, nullptr);
    eng::AssetKindResult ok = (*read)("ui_login.prefab", "ui_login.prefab");
    ASSERT_TRUE(ok.error.empty()) << ok.error;
    ASSERT_NE(ok.sceneObject, nullptr);
    EXPECT_NE(ok.sceneObject, eng::TemplateCatalog::Builtin()->Get("ui_login.prefab")) << "the bundle owns a copy";
    EXPECT_NE(ui::FindComp<eng::Text>(ok.sceneObject, "bottom/Status/Text"), nullptr);
    // The copy belongs to the test and is destroyed here; the catalog's template must survive
    // that, which the next line checks.
    eng::DestroyImmediate(ok.sceneObject);
    EXPECT_NE(eng::TemplateCatalog::Builtin()->Get("ui_login.prefab"), nullptr);
}

// The total alone picks the unit for both numbers: K up to and including 1048576 bytes, M above
// it, with one decimal.
TEST(LoginStatusTest, ByteCounterUnitsAndRounding) {
    struct Case {
        std::int64_t finished, total;
        const char* line;
    };
    // 524288 of 1048576 is 512.0/1024.0K, while one byte more in the total turns the line to M.
    // For rounding, 51/1024 is 0.0498 and shows 0.0, 52/1024 is 0.0508 and shows 0.1. The last row
    // needs 64-bit counts: 3221225472/1048576 is 3072.0.
    const Case cases[] = {
        {0, 0, "S (0.0/0.0K)"},
        {0, 1048576, "S (0.0/1024.0K)"},
        {524288, 1048576, "S (512.0/1024.0K)"},
        {0, 1048577, "S (0.0/1.0M)"},
        {1048577, 1048577, "S (1.0/1.0M)"},
        {512, 1024, "S (0.5/1.0K)"},
        {51, 1024, "S (0.0/1.0K)"},
        {52, 1024, "S (0.1/1.0K)"},
        {3221225472LL, 5368709120LL, "S (3072.0/5120.0M)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loginstatus::WithByteCounter("S", c.finished, c.total), c.line)
            << c.finished << "/" << c.total;
}

} // namespace
} // namespace skarn
