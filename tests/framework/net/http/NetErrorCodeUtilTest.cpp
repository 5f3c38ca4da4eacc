/*
 * Checks how a net error code turns into a toast, a log line and a return value, with the toast,
 * text and tutorial hooks replaced by doubles. A code goes in directly through
 * CheckAndHandleErrorCode or as the ErrorCode of a response passed to a wrapped handler. The
 * utility is reached through static calls, so the fixture resets it on both sides of a test to
 * keep one test's settings out of the next.
 */
#include "framework/net/http/NetErrorCodeUtil.h"

#include <gtest/gtest.h>

#include "framework/net/codes/Errcode.h"
#include "tests/framework/net/http/HttpTestSupport.h"

namespace orn {
namespace {

struct ErrFixture : ::testing::Test {
    test::HookDoubles hooks;
    void SetUp() override {
        NetErrorCodeUtil::Reset();
        hooks.loc.texts = {
            {"ID_ERRORCODE_WERR_TANK_LEVEL_NOT_REACH", "level too low"},
            {"ID_ERRORCODE_NETWORK", "no network"},
            {"ID_ERRORCODE_UNKNOWN", "failed"},
            {"ID_ERRORCODE_HTTP", "server error"},
            {"ID_ERRORCODE_POSTFIX_FORMAT", " ({0})"},
            {"ID_ERRORCODE_UNKNOWN_ERR_DESC_FORMAT", "unknown error {0}"},
        };
    }
    void TearDown() override { NetErrorCodeUtil::Reset(); }
};

TEST_F(ErrFixture, CodesBecomeLocalisedToasts) {
    struct Case {
        std::int32_t code;
        const char* toast; // nullptr: nothing shown
    };
    // A code with its own text gets that text plus the postfix, so 1401 gives "level too low" and
    // " (1401)". Codes without one, such as 12 and 10001, use the unknown-error format, which
    // already holds the number and takes no postfix.
    const Case cases[] = {
        {0, nullptr},
        {Errcode::WERR_TANK_LEVEL_NOT_REACH, "level too low (1401)"},
        {SysErrCode::WERR_AUTH_ERR, "unknown error 12"},
        {-1, "failed (-1)"},
        {-2, "no network (-2)"},
        {-3, "server error (-3)"},
        {ClientErrCode::WERR_HOME_SERVER_CALL_FAILED, "unknown error 10001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        test::LogCapture log;
        // The doubles live for the whole test, so they are emptied per case to keep the exact
        // counts below valid.
        hooks.toast.shown.clear();
        hooks.tutorial.ended = 0;
        EXPECT_TRUE(NetErrorCodeUtil::CheckAndHandleErrorCode(c.code));
        if (c.toast == nullptr) {
            EXPECT_TRUE(hooks.toast.shown.empty());
            EXPECT_EQ(0, hooks.tutorial.ended);
        } else {
            EXPECT_EQ(std::vector<std::string>{c.toast}, hooks.toast.shown);
            EXPECT_EQ(1, hooks.tutorial.ended);
            EXPECT_TRUE(log.Has("net err:" + std::to_string(c.code)));
        }
    }
}

TEST_F(ErrFixture, WrappedHandlerSeesOnlySuccess) {
    int called = 0;
    HttpHandler wrapped = NetErrorCodeUtil::Wrap([&](HttpRequest&, HttpResponse&) { ++called; });
    HttpRequest req;
    req.Method = "POST";
    req.Uri = "/x";
    DefaultHttpResponse ok;
    wrapped(req, ok);
    EXPECT_EQ(1, called);
    EXPECT_TRUE(hooks.toast.shown.empty());

    test::LogCapture log;
    DefaultHttpResponse failed;
    failed.ErrorCode = 1401;
    wrapped(req, failed);
    EXPECT_EQ(1, called);
    EXPECT_EQ(1u, hooks.toast.shown.size());
    EXPECT_EQ(1, hooks.tutorial.ended);
    EXPECT_TRUE(log.Has("warning:\nhttp request err:POST,/x,1401,200")) << log.All();

    // Wrapping a null handler must still give a callable object.
    HttpHandler empty = NetErrorCodeUtil::Wrap(nullptr);
    empty(req, ok); // no handler: nothing to call
}

TEST_F(ErrFixture, CodesHandledByFeaturesAreLeftAlone) {
    // An unknown name in the list must do no harm beside a valid one.
    NetErrorCodeUtil::ErrorHandleByFeatureArray() = {"WERR_TANK_LEVEL_NOT_REACH", "NOT_A_CODE"};
    test::LogCapture log;
    EXPECT_FALSE(NetErrorCodeUtil::CheckAndHandleErrorCode(1401));
    EXPECT_TRUE(hooks.toast.shown.empty());
    EXPECT_TRUE(
        log.Has("err code handle by feature dict : key 1401 value ID_ERRORCODE_WERR_TANK_LEVEL_NOT_REACH"));
    // 1402 is not in the list, so it still takes the toast path.
    EXPECT_TRUE(NetErrorCodeUtil::CheckAndHandleErrorCode(1402));
    EXPECT_EQ(1u, hooks.toast.shown.size());
}

TEST_F(ErrFixture, EmptySlotsShowNothing) {
    // Drops the doubles installed by the fixture; the code still counts as handled, only without
    // text.
    NetHooks::Reset();
    EXPECT_EQ("", NetErrorCodeUtil::GetErrorDescription(1401));
    EXPECT_TRUE(NetErrorCodeUtil::CheckAndHandleErrorCode(1401));
}

} // namespace
} // namespace orn
