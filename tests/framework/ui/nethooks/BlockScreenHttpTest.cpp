// The block screen under the real HTTP stack: the router's block-screen filter reaches the view through the
// installed hooks while a request to the in-process test server is in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/NetHooks.h"
#include "framework/ui/screens/BlockScreen.h"
#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/nethooks/UiNetHooks.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Selectable.h"
#include "server/TestServer.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/CommonKit.h"

namespace orn::testing {
namespace {

using FS = GUIFrame::FrameState;
using skarn::test::Reply;
using skarn::test::TestServer;

// Combines the GUI fixture with a live local server. A request passes the router's filter, which
// calls the network hooks, and the installed hooks reach the block screen view.
class BlockScreenHttpTest : public GuiFixture {
protected:
    BlockScreenHttpTest() {
        Prepare(*GUIFrameLayerConfig::LoadBuiltin());
        AddScreen(guikit::BlockScreen());
        AddScreen(guikit::FullScreen("ui_panel_a"));
        AddScreen(guikit::ToastScreen());
        AddScreen(guikit::ToastItem());
    }
    void SetUp() override {
        // The server has to be running before its address is given to the router.
        ASSERT_TRUE(server.Start());
        router->ServerUrl = server.HttpUrl();
        router->SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
        router->SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
        router->AddFilter(std::make_shared<BlockScreenFilter>());
        mgr.SetRouter(router);
        mgr.UseWWW = true;
        // The hooks are global, so TearDown has to uninstall them, and does so before the GUI they
        // lead to is torn down.
        UiNetHooks::Install();
    }
    void TearDown() override {
        // Comes first so that a handler still waiting in its loop returns, also when a failed
        // ASSERT left the test before it released the server.
        release = true;
        mgr.Shutdown();
        UiNetHooks::Uninstall();
        GuiFixture::TearDown();
    }
    // A frame that does not exist yet counts as not ready; the result is false if the state is not
    // reached within the step limit.
    bool StepTo(const std::string& id, FS state) {
        return th().StepUntil([&] { return fm().GetFrame(id) && fm().GetFrame(id)->State() == state; }, 30);
    }

    TestServer server{{}};
    HttpMgr mgr;
    std::shared_ptr<DefaultHttpRouter> router = std::make_shared<DefaultHttpRouter>();
    // Written by the test and read by the server's handler on another thread, hence atomic.
    std::atomic<bool> release{false};
    eng::PointerSim pointer;
};

TEST_F(BlockScreenHttpTest, ClickIsSwallowedWhileARequestIsInFlightAndLandsAfterItsHandler) {
    BlockScreenView* view = App::GameMgr().AddView(std::make_unique<BlockScreenView>());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(StepTo(BlockScreenView::RES_ID, FS::Ready));
    fm().Open(Info("ui_panel_a", "ui_panel"));
    ASSERT_TRUE(StepTo("ui_panel_a", FS::Ready));
    th().Step();
    auto* button = fm().GetFrame("ui_panel_a")
                       ->Root()
                       ->transform()
                       ->Find("Button")
                       ->sceneObject()
                       ->GetComponent<eng::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Shows that this point really hits the button; without it, an unchanged count later could
    // simply mean that the click missed.
    pointer.Click({640.0f, 360.0f});
    ASSERT_EQ(clicks, 1) << "nothing blocks before the request";

    // The server holds its answer until the test lets it go.
    server.RouteFn("POST", "/slow", [this](const auto&) {
        // The loop is bounded: 2000 sleeps of at least 1 ms hold the answer for two seconds or
        // more, but a test that never releases it cannot hang the server.
        for (int i = 0; i < 2000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Reply::Code(0, "ok");
    });
    bool done = false;
    // Starts at -1 so that a handler that did not run cannot be mistaken for a count of 0.
    int countInHandler = -1;
    auto req = router->CreateRequest();
    req->Scheme = router->Scheme();
    req->Host = router->Host();
    req->Uri = "/slow";
    req->Method = "POST";
    // Captures locals by reference and sets a plain bool, so it relies on running on the test's
    // own thread and before the test returns.
    req->Handler = [&](HttpRequest&, HttpResponse&) {
        countInHandler = view->blockReferenceCount();
        done = true;
    };
    router->SendRequest(req);
    // Gives the request time to go out and the block screen time to react, while the server still
    // holds back its answer.
    th().Step(3);
    mgr.Update();
    ASSERT_FALSE(done);
    EXPECT_EQ(view->blockReferenceCount(), 1);
    pointer.Click({640.0f, 360.0f});
    EXPECT_EQ(clicks, 1) << "the block screen swallows the click";

    release = true;
    // The HTTP manager has to be updated in the loop for the answer to be delivered. The limit
    // counts steps, and it is large because the answer arrives in real time from another thread
    // while the steps run as fast as they can.
    ASSERT_TRUE(th().StepUntil(
        [&] {
            mgr.Update();
            return done;
        },
        5'000'000));
    EXPECT_EQ(countInHandler, 1) << "the handler runs while still blocked";
    // The filter lets go only after the handler has returned, which is why the handler itself
    // still saw 1.
    EXPECT_EQ(view->blockReferenceCount(), 0);
    pointer.Click({640.0f, 360.0f});
    EXPECT_EQ(clicks, 2) << "after the response handler the click lands";
}

TEST_F(BlockScreenHttpTest, HooksWithoutAViewDoNothingAndTheToastHookShowsAToast) {
    // This test adds no block screen view, so both calls find nothing to act on and must simply
    // return.
    NetHooks::ScreenBlocker().BlockScreen(true);
    NetHooks::ScreenBlocker().UnBlockScreen(true);
    NetHooks::Toast().ShowToast("from the network");
    GUIFrame* toast = fm().GetFrame(CommonToastLogic::RES_ID);
    ASSERT_NE(toast, nullptr);
    auto* logic = dynamic_cast<CommonToastLogic*>(toast->Logic());
    ASSERT_NE(logic, nullptr);
    // Read without a step in between, so the text is still waiting in the queue.
    EXPECT_EQ(logic->QueuedCount(), 1u);
}

} // namespace
} // namespace orn::testing
