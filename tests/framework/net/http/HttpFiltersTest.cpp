/*
 * Runs the screen blocking, maintenance and inspection filters in a router without a network.
 * Requests stop at a recorder; a test then hands in responses with Answer, and Dispatch carries
 * them back through the filters to the handlers. Hook doubles record what the filters do to the
 * screen, the dialog and the game, and a log capture keeps the lines they write.
 */
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/InspectFilter.h"
#include "framework/net/http/MaintenanceFilter.h"

#include <gtest/gtest.h>

#include "framework/net/http/HttpRouter.h"
#include "tests/framework/net/http/HttpTestSupport.h"

namespace orn {
namespace {

// A router with the given filters whose chain ends in a recorder that keeps requests from the manager.
struct Chain {
    std::vector<std::string> journal;
    DefaultHttpRouter router;
    std::shared_ptr<test::RecordingFilter> sink =
        std::make_shared<test::RecordingFilter>("sink", &journal, false);
    explicit Chain(std::vector<std::shared_ptr<HttpFilter>> filters) {
        router.SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
        router.SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
        router.ServerUrl = "https://h:1";
        for (auto& f : filters)
            router.AddFilter(f);
        // Added last, so the sink records only what the given filters let through.
        router.AddFilter(sink);
    }
    // Answers the n-th request sent with `code` and `payload`.
    void Answer(std::size_t n, int code, const std::string& payload = {}) {
        auto rsp = std::make_shared<DefaultHttpResponse>();
        rsp->ErrorCode = code;
        // An empty payload leaves Data unset rather than set to zero bytes.
        if (!payload.empty()) rsp->Data = test::Bytes(payload);
        // The index counts from zero over all requests of this chain, and at() throws if that
        // request was never recorded. The response only waits in the router until the test calls
        // Dispatch.
        router.RecvResponse(sink->requests.at(n), rsp);
    }
};

// Wraps the settings as the filter looks for them: under its own key, as a BlockScreenConfig
// inside a std::any. A value of another type under that key counts as no settings, as a test below
// shows.
std::shared_ptr<HttpUserData> Config(bool skip, bool icon) {
    auto d = std::make_shared<HttpUserData>();
    d->insert_or_assign(std::string(BlockScreenFilter::USER_DATA_KEY),
                        std::any(BlockScreenConfig{skip, icon}));
    return d;
}

TEST(BlockScreenFilter, OverlappingRequestsBalanceAndIconFollowsItsRequest) {
    test::HookDoubles hooks;
    test::LogCapture log;
    Chain c({std::make_shared<BlockScreenFilter>()});
    // Starts at -1, which no block count here gives, so a handler that never ran cannot pass for
    // one that saw zero blocks.
    int blocksInHandler = -1;
    c.router.PostEmpty("/a", [&](HttpRequest&, HttpResponse&) { blocksInHandler = hooks.blocker.blocks; });
    c.router.PostEmpty("/b", {}, false, 0, Config(false, false));
    EXPECT_EQ(2, hooks.blocker.blocks);
    EXPECT_EQ(1, hooks.blocker.icons);
    c.Answer(0, 0);
    c.router.Dispatch();
    EXPECT_EQ(2, blocksInHandler); // unblocked only after the handler ran
    EXPECT_EQ(1, hooks.blocker.blocks);
    EXPECT_EQ(0, hooks.blocker.icons);
    c.Answer(1, 0);
    c.router.Dispatch();
    EXPECT_EQ(0, hooks.blocker.blocks);
    // Each unblock repeats the icon flag of its own request. The first request had no settings and
    // got the icon, the second asked for none, and they are answered in that order.
    EXPECT_EQ((std::vector<std::string>{"block+icon", "block", "unblock+icon", "unblock"}),
              hooks.blocker.calls);
    EXPECT_TRUE(log.Has("block screen on with loading icon True"));
    EXPECT_TRUE(log.Has("block screen off with loading icon False"));
}

TEST(BlockScreenFilter, SkipTouchesNothingAndNoBlockerDoesNothing) {
    test::HookDoubles hooks;
    Chain c({std::make_shared<BlockScreenFilter>()});
    c.router.PostEmpty("/a", {}, false, 0, Config(true, true));
    c.Answer(0, 0);
    c.router.Dispatch();
    EXPECT_TRUE(hooks.blocker.calls.empty());
    // A string in place of the settings must neither throw nor skip: the request is blocked with
    // the icon, as if it had no settings.
    auto other = std::make_shared<HttpUserData>();
    other->insert_or_assign(std::string(BlockScreenFilter::USER_DATA_KEY),
                            std::any(std::string("not a config")));
    c.router.PostEmpty("/b", {}, false, 0, other);
    EXPECT_EQ((std::vector<std::string>{"block+icon"}), hooks.blocker.calls);
    // Taken away between request and answer, so the filter has to look the blocker up again when
    // the response comes.
    NetHooks::SetScreenBlocker(nullptr);
    c.Answer(1, 0);
    c.router.Dispatch(); // no blocker any more: nothing to call
    EXPECT_EQ(1u, hooks.blocker.calls.size());
}

TEST(BlockScreenFilter, HandlerThatThrowsStillUnblocks) {
    test::HookDoubles hooks;
    Chain c({std::make_shared<BlockScreenFilter>()});
    // The exception must not escape Dispatch either, since nothing in this test catches it.
    c.router.PostEmpty("/a", [](HttpRequest&, HttpResponse&) { throw std::runtime_error("boom"); });
    c.Answer(0, 0);
    c.router.Dispatch();
    EXPECT_EQ(0, hooks.blocker.blocks);
}

// A response with code 2 goes to the maintenance handler instead of the request's own. The message
// is the payload's text for the current language; with language fr and a payload holding only en
// it is empty, as it is for a payload that is not a JSON object of strings. The maintenance
// handler is called even then.
TEST(MaintenanceFilter, CodeTwoNeverReachesTheHandler) {
    test::HookDoubles hooks;
    auto maint = std::make_shared<MaintenanceFilter>();
    Chain c({std::make_shared<BlockScreenFilter>(), maint});
    std::vector<std::string> messages;
    maint->SetCustomErrorHandler([&](const std::string& m) { messages.push_back(m); });
    int handled = 0;
    auto handler = [&](HttpRequest&, HttpResponse&) { ++handled; };
    struct Case {
        std::string language;
        std::string payload;
        std::string message;
    };
    const Case cases[] = {
        {"en", R"({"en":"back soon","zh":"x"})", "back soon"},
        {"en", R"({"en":"new text"})", "new text"}, // a later payload is read again
        {"fr", R"({"en":"back soon"})", ""},
        {"", R"({"en":"back soon"})", ""},
        {"en", "not json", ""},
        {"en", R"(["en"])", ""},
        {"en", R"({"en":5})", ""},
    };
    // Each case sends exactly one request, so case i answers request i. The two requests after the
    // loop therefore have the indexes 7 and 8.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        hooks.loc.language = cases[i].language;
        c.router.PostEmpty("/m", handler);
        c.Answer(i, 2, cases[i].payload);
        c.router.Dispatch();
        ASSERT_EQ(i + 1, messages.size());
        EXPECT_EQ(cases[i].message, messages.back()) << cases[i].payload;
    }
    EXPECT_EQ(0, handled);
    // The screen filter still sees the responses that maintenance holds back; otherwise seven
    // blocks would be left.
    EXPECT_EQ(0, hooks.blocker.blocks);
    // Other responses still reach their handlers.
    c.router.PostEmpty("/ok", handler);
    c.Answer(std::size(cases), 0);
    c.router.PostEmpty("/err", handler);
    c.Answer(std::size(cases) + 1, 1401);
    // One Dispatch delivers both waiting responses, and an error code other than 2 counts as an
    // ordinary answer.
    c.router.Dispatch();
    EXPECT_EQ(2, handled);
}

TEST(MaintenanceFilter, WithoutCustomHandlerTheQuittingDialogShows) {
    test::HookDoubles hooks;
    hooks.loc.texts = {{"ID_LOGIN_MAINTENANCE_TITLE", "Maintenance"}, {"ID_COMMON_QUIT_GAME", "Quit"}};
    auto maint = std::make_shared<MaintenanceFilter>();
    Chain c({maint});
    maint->SetCustomErrorHandler([](const std::string&) {});
    // Removing the handler must bring the dialog back, not leave a maintenance answer without any
    // reaction.
    maint->RemoveCustomErrorHandler();
    c.router.PostEmpty("/m");
    c.Answer(0, 2, R"({"en":"later"})");
    c.router.Dispatch();
    ASSERT_EQ(1u, hooks.dialog.opened.size());
    const NetDialogData& d = hooks.dialog.opened[0];
    EXPECT_EQ("Maintenance", d.Title);
    EXPECT_EQ("later", d.Content);
    EXPECT_EQ("Quit", d.ConfirmLabel);
    EXPECT_TRUE(d.CloseAfterClick);
    EXPECT_EQ(0, hooks.quits);
    // Opening the dialog does not quit the game; only its confirm action does, so the test calls
    // it by hand.
    d.ConfirmAction();
    EXPECT_EQ(1, hooks.quits);
}

TEST(InspectFilter, LinesAreExactAndHideTheToken) {
    test::LogCapture log;
    std::int64_t now = 1000;
    auto inspect = std::make_shared<InspectFilter>();
    // Read again for the response: 1042 minus 1000 gives the 42ms in the line below.
    inspect->MillisSource = [&] { return now; };
    Chain c({inspect});
    auto q = std::make_shared<HttpQueries>();
    q->insert_or_assign(std::string("stk"), std::optional<std::string>("secret-token"));
    q->insert_or_assign(std::string("a"), std::optional<std::string>("1"));
    c.router.Get("/x", q, {}, true, 300);
    c.router.PostBinary("/y", test::Bytes("abc"));
    now = 1042;
    c.Answer(0, 0);
    c.router.Dispatch();
    // The key stk stays in the logged URL with its value blanked, and the keys come out sorted
    // although stk was inserted first.
    EXPECT_TRUE(
        log.Has("http req:https://h:1/x?a=1&stk=\nmethod:GET,timeout:300,gzip:True,body type:,data len:0"))
        << log.All();
    EXPECT_TRUE(log.Has("http req:https://h:1/y\nmethod:POST,timeout:5000,gzip:False,body type:application/"
                        "octet-stream,data len:3"));
    EXPECT_TRUE(log.Has("http res:/x,err code:0,http code:200,data len:0,time:42ms"));
    EXPECT_FALSE(log.Has("secret-token"));
    // The post to /y was never answered, so its record is still open.
    EXPECT_EQ(1u, inspect->OpenRecords());
}

} // namespace
} // namespace orn
