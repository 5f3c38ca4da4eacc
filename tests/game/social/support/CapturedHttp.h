#pragma once
// Fixture of the social model tests: the application on the test host's manual clock, a request router
// whose requests stop at a recording filter (the test answers them by hand, in any order and at any time),
// the hook doubles (toasts) and the red-dot counters.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/net/http/HttpTestSupport.h"

namespace skarn::test {

class CapturedHttpTest : public orn::testing::CoreFixture {
protected:
    void SetUp() override {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::HttpAppFactory>();
        orn::App::Start(std::move(conf));
        router = std::make_shared<orn::DefaultHttpRouter>();
        router->SetHttpRequestFactoty(std::make_shared<orn::DefaultHttpRequestFactory>());
        router->SetHttpResponseFactoty(std::make_shared<orn::DefaultHttpResponseFactory>());
        capture = std::make_shared<orn::test::RecordingFilter>("cap", &journal, false);
        router->AddFilter(capture);
        orn::App::HttpMgr().SetRouter(router);
        gm().AddModel(std::make_unique<NotificationModel>());
        counts = gm().AddService(std::make_unique<NotificationCountService>());
    }
    void TearDown() override {
        orn::App::HttpMgr().Shutdown();
        orn::App::Destroy();
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    std::vector<std::shared_ptr<orn::HttpRequest>>& requests() { return capture->requests; }
    std::shared_ptr<orn::HttpRequest> Last() { return requests().empty() ? nullptr : requests().back(); }

    // Runs the request's handler chain with a response of `code` carrying `msg` (none: no payload).
    static void Answer(const std::shared_ptr<orn::HttpRequest>& req, std::int32_t code,
                       const google::protobuf::Message* msg = nullptr) {
        ASSERT_NE(req, nullptr);
        orn::DefaultHttpResponse rsp;
        rsp.ErrorCode = code;
        if (msg != nullptr) {
            const std::string s = msg->SerializeAsString();
            rsp.Data = std::vector<std::uint8_t>(s.begin(), s.end());
        }
        if (req->Handler) req->Handler(*req, rsp);
    }
    static void Answer(const std::shared_ptr<orn::HttpRequest>& req, const google::protobuf::Message& msg) {
        Answer(req, 0, &msg);
    }

    static bool SkipsBlocker(const orn::HttpRequest& req) {
        const auto* c = req.GetUserDataAs<orn::BlockScreenFilter::BlockScreenConfig>(
            orn::BlockScreenFilter::USER_DATA_KEY);
        return c != nullptr && c->SkipBlockScreen;
    }

    // Event names on the game bus, in order, while recording.
    void RecordEvents(const std::vector<std::string>& names) {
        for (const std::string& n : names)
            gm().EventMgr().RegisterHandler(n, orn::EventMgr::EventHandler(this, &CapturedHttpTest::OnEvent));
    }
    virtual void OnEvent(const orn::Event& e) {
        events.push_back(e.Name());
    }

    orn::test::HookDoubles hooks;
    std::vector<std::string> journal;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    std::shared_ptr<orn::test::RecordingFilter> capture;
    NotificationCountService* counts = nullptr;
    std::vector<std::string> events;
};

} // namespace skarn::test
