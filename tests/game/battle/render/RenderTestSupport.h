#pragma once
// Fixture of the render manager tests: a running application with the real interface and HTTP managers,
// the authored layers, the hook doubles, the in-process test server behind the real router with the
// block-screen filter, and a GlobalRenderMgr installed as the scene's render manager.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/render/GlobalRenderMgr.h"
#include "platform/engine/host/Host.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "server/TestServer.h"
#include "tests/support/localhttp/LocalHttp.h"
#include "tests/support/ui/FakeResAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/Tpl.h"
#include "tests/support/uikit/gui/GuiKit.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {

// The last request that passed, as the router built it.
class CapturingFilter : public orn::HttpFilter {
public:
    std::string Name() const override { return "capture"; }
    void OnRequest(const std::shared_ptr<orn::HttpRequest>& req) override {
        seen.push_back(req);
        NextRequest(req);
    }
    std::vector<std::shared_ptr<orn::HttpRequest>> seen;
};

class RenderTest : public orn::testing::CoreFixture {
protected:
    RenderTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::testing::FakeResAppFactory>(res_, false);
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        host.AddPhaseHook(eng::Phase::OnGUI, [] {
            if (orn::App* app = orn::App::Instance()) app->OnGUI();
        });
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
    }
    ~RenderTest() override { orn::App::Destroy(); }

    void SetUp() override {
        TestServerConfig c;
        c.https = false;
        server = std::make_unique<TestServer>(c);
        ASSERT_TRUE(server->Start());
        capture = std::make_shared<CapturingFilter>();
        router = orn::testing::InstallLocalRouter(server->HttpUrl(),
                                                  {capture, std::make_shared<orn::BlockScreenFilter>()});
        gm().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
        rm = gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>();
        ASSERT_NE(rm, nullptr);
        rm->OnStart();
        th().ClearLines();
    }
    void TearDown() override {
        server->ReleaseStalled();
        orn::App::HttpMgr().Shutdown();
        server->Stop();
        orn::App::Destroy();
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    PerformanceMgr& perf() { return *rm->PerformanceMgr(); }

    void AddScreen(const uikit::Tpl& t) {
        store_->Add(t);
        res_->AddAsset(t.assetName(), store_->bundle());
    }
    orn::GUIFrameInfoPtr Info(const std::string& id, const std::string& layer) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = id;
        info->Layer = fm().GetGUIFrameLayer(layer);
        info->Logic = std::make_shared<orn::NullGUIFrameLogic>();
        return info;
    }
    // Steps frames until `pred` holds: at least `frames` frames and 10 s of host time, and on for up to 10 s
    // of real time while an answer from the server is on its way.
    bool StepUntil(const std::function<bool()>& pred, int frames = 60) {
        const std::int64_t hostMs = std::max<std::int64_t>(10000, frames * 1000LL / 60 + 1);
        return orn::testing::PumpUntil(th().clock(), pred, [this] { th().Step(); }, {hostMs, 10000});
    }
    std::vector<RecordedRequest> Sent(const std::string& path) const {
        std::vector<RecordedRequest> out;
        for (auto& r : server->Requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    // Engine lines of `kind` with the logger's prefix taken off.
    std::vector<std::string> Lines(eng::LogKind kind) {
        std::vector<std::string> out;
        for (std::string l : th().Lines(kind)) {
            const auto nl = l.find('\n');
            out.push_back(nl == std::string::npos ? l : l.substr(nl + 1));
        }
        return out;
    }

    orn::test::HookDoubles hooks;
    std::unique_ptr<TestServer> server;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    std::shared_ptr<CapturingFilter> capture;
    GlobalRenderMgr* rm = nullptr;

private:
    std::shared_ptr<uikit::FakeBundleStore> store_;
    orn::testing::FakeResMgr* res_ = nullptr;
};

} // namespace skarn::test
