// The publisher SDK bridge against the SDK stand-in, whose callbacks come from its own thread.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/log/Logger.h"
#include "game/config/AppDef.h"
#include "game/services/MarloSDKListener.h"
#include "game/services/MarloSDKProxy.h"
#include "platform/android/JavaClass.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/sdk/MarloSDKFake.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

using eng::sdk::MarloCallback;
using eng::sdk::MarloSDKFake;

class MarloSDKThreadedTest : public orn::testing::CoreFixture {
protected:
    MarloSDKThreadedTest() {
        eng::JavaBridge::Reset();
        MarloSDKFake::Install();
        orn::Logger::Init(orn::Logger::LogLevel::Msg, orn::Logger::LogTraceType::None);
        logId_ = orn::Logger::AddLogListener([this](orn::Logger::LogLevel, const std::string& line) {
            std::lock_guard lock(mu_);
            lines_.push_back(line);
        });
    }
    ~MarloSDKThreadedTest() override {
        // The log listener captures this, so it is removed while the mutex and the vector still
        // exist.
        orn::Logger::RemoveLogListener(logId_);
        eng::JavaBridge::Reset();
        // AppDef's settings are static, so an AppId changed by one test would otherwise carry over
        // to the next.
        AppDef::ResetDefaults();
    }
    MarloSDKFake& fake() { return *MarloSDKFake::Current(); }
    // Returns a copy made under the lock, so callers can loop over it while other threads go on
    // logging.
    std::vector<std::string> Lines() {
        std::lock_guard lock(mu_);
        return lines_;
    }
    // Counts matching lines, not occurrences: a line holding the text twice adds one. It takes no
    // lock itself because Lines() does, and std::mutex must not be locked twice by one thread.
    int Count(const std::string& part) {
        int n = 0;
        for (const auto& l : Lines())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    void ClearLines() {
        std::lock_guard lock(mu_);
        lines_.clear();
    }

private:
    std::mutex mu_;
    std::vector<std::string> lines_;
    orn::Logger::ListenerId logId_ = 0;
};

TEST_F(MarloSDKThreadedTest, ForwardsEveryOperationByMethodName) {
    MarloSDKProxy& p = MarloSDKProxy::Instance();
    ASSERT_TRUE(p.Running());
    ASSERT_NE(p.Listener(), nullptr);
    // The object registered with the SDK must lead back to the very listener the proxy hands out,
    // or handlers added there would never see a callback.
    EXPECT_EQ(fake().Listener().Proxy(), p.Listener().get());
    eng::sdk::MarloDeviceInfo dev;
    dev.channelId = "ch-9";
    dev.appName = "Publisher Name";
    dev.androidId = "aid-9";
    dev.osVersion = "os-9";
    dev.deviceModel = "model-9";
    dev.googleAdId = "gaid-9";
    fake().SetDevice(dev);
    struct Case {
        const char* method;
        // Calls without a result are wrapped to return an empty string, so one table can hold them
        // beside the getters.
        std::function<std::string()> call;
        std::vector<eng::JavaValue> args;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"startLogin", [&] { p.StartLogin(MarloLoginType::TYPE_QUICK_LOGIN); return std::string(); }, {std::string("quick")}, ""},
        {"switchOrLinkAccount", [&] { p.SwitchOrLinkAccount(); return std::string(); }, {}, ""},
        {"startIdCertification", [&] { p.StartIdCertification(); return std::string(); }, {}, ""},
        {"showTerms", [&] { p.ShowTerms(); return std::string(); }, {}, ""},
        {"showPrivacy", [&] { p.ShowPrivacy(); return std::string(); }, {}, ""},
        {"showCustomService", [&] { p.ShowCustomService(); return std::string(); }, {std::string()}, ""},
        {"getChannelID", [&] { return p.GetChannelID(); }, {}, "ch-9"},
        {"getAppName", [&] { return p.GetAppName(); }, {}, "Publisher Name"},
        {"getAndroidId", [&] { return p.getAndroidId(); }, {}, "aid-9"},
        {"getOSVersion", [&] { return p.getOSVersion(); }, {}, "os-9"},
        {"getDeviceModel", [&] { return p.getDeviceModel(); }, {}, "model-9"},
        {"getGoogleAdId", [&] { return p.getGoogleAdId(); }, {}, "gaid-9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(c.call(), c.result);
        // The newest recorded call is the one just made. Its arguments show the conversion: the
        // quick login type crosses as the string "quick", and ShowCustomService sends one empty
        // string where ShowTerms sends no argument at all.
        const auto calls = fake().Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().method, c.method);
        EXPECT_EQ(calls.back().args, c.args);
    }
    // An empty application name falls back to the configured id.
    AppDef::AppId = "skarn-test";
    dev.appName.clear();
    fake().SetDevice(dev);
    EXPECT_EQ(p.GetAppName(), "skarn-test");
    EXPECT_TRUE(fake().WaitIdle());
}

TEST_F(MarloSDKThreadedTest, StartLoginRefusesEveryTypeButQuick) {
    MarloSDKProxy& p = MarloSDKProxy::Instance();
    // 1 is left out because it is the quick type, the one value that is let through.
    for (int v : {0, 2, 3, 8, 10, 11}) {
        SCOPED_TRACE(v);
        ClearLines();
        const auto type = static_cast<MarloLoginType>(v);
        p.StartLogin(type);
        EXPECT_EQ(Count("unsupport login type:" + MarloLoginTypeHelper::loginTypeEnum2Str(type)), 1);
    }
    // The refusal happens before the bridge: no startLogin call was recorded for any of the
    // values.
    EXPECT_EQ(fake().Count("startLogin"), 0);
}

TEST_F(MarloSDKThreadedTest, CallbacksFromTheSdkThreadArriveInTheNextFrameInOrderOnTheMainThread) {
    MarloSDKProxy& p = MarloSDKProxy::Instance();
    std::vector<std::string> got;
    std::vector<std::thread::id> threads;
    // Stores the text and the running thread side by side. The vectors have no lock, which is
    // sound only while handlers run on the test's own thread, the very thing checked below.
    auto note = [&](std::string what) {
        got.push_back(std::move(what));
        threads.push_back(std::this_thread::get_id());
    };
    auto l = p.Listener();
    // Only the address of tag is used, as the key the handlers are registered under; its value
    // plays no part.
    int tag = 0;
    l->LoginSuccessEvent.Add(&tag, [&](std::int64_t uid, const std::string& token, MarloLoginType t) {
        note("login " + std::to_string(uid) + " " + token + " " + std::to_string(static_cast<int>(t)));
    });
    l->PayEvent.Add(&tag, [&](bool ok, std::int32_t price, const std::string& item, MarloPayType t) {
        note("pay " + std::to_string(ok) + " " + std::to_string(price) + " " + item + " " +
             std::to_string(static_cast<int>(t)));
    });
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Had the id passed
    // through a double on the way, it would arrive ending in 992.
    fake().Emit(MarloCallback::LoginFinish(9007199254740993, "secret-tok", "quick"));
    fake().Emit(MarloCallback::PayFinish(true, 499, "gem_1", "mycard"));
    // The callbacks come from another thread, so the queue can be judged only once that thread is
    // idle; otherwise Pending() might be read too early.
    ASSERT_TRUE(fake().WaitIdle());
    EXPECT_NE(fake().CallbackThread(), std::this_thread::get_id());
    EXPECT_TRUE(got.empty()); // nothing runs on the SDK's thread
    EXPECT_EQ(l->Pending(), 2u);
    th().Step();
    // Emission order is kept and the strings have become enum values: "quick" is 1 and "mycard" is
    // 6. The bool prints as 1 through std::to_string.
    EXPECT_EQ(got, (std::vector<std::string>{"login 9007199254740993 secret-tok 1", "pay 1 499 gem_1 6"}));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(l->Pending(), 0u);
    // The handler received the token in full, yet it must not show up in any log line.
    for (const auto& line : Lines()) EXPECT_EQ(line.find("secret-tok"), std::string::npos) << line;
}

TEST_F(MarloSDKThreadedTest, EachCallbackLogsItsLineWithoutTheToken) {
    MarloSDKProxy::Instance();
    struct Case {
        MarloCallback cb;
        const char* line; // empty: no line
    };
    // The flag of a finish callback picks the wording: BindFinish with true logs "succeed", with
    // false "fail". The token is left out of the line, so LoginFinish(42, "tok-a", "quick") gives
    // "42,quick". Every token starts with "tok-", which lets one search below cover them all.
    const std::vector<Case> cases = {
        {MarloCallback::LoginFinish(42, "tok-a", "quick"), "marlo login succeed:42,quick"},
        {MarloCallback::LoginFailed("quick", -7), "marlo login fail:quick,-7"},
        {MarloCallback::BindFinish(true, 43, "tok-b", "google"), "marlo bind succeed:True,43,google"},
        {MarloCallback::BindFinish(false, 44, "tok-c", "vk"), "marlo bind fail:False,44,vk"},
        {MarloCallback::SwitchAccountFinish(45, "tok-d", "facebook"), "marlo switch account succeed:45,facebook"},
        {MarloCallback::SwitchAccountFailed("qq", 3), "marlo switch account fail:qq,3"},
        {MarloCallback::PayFinish(true, 100, "item-1", "google"), "marlo pay succeed:True,100,item-1,google"},
        {MarloCallback::PayFinish(false, 200, "item-2", "ali"), "marlo pay fail:False,200,item-2,ali"},
        {MarloCallback::Identified(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cb.method);
        // Lines are cleared for each case, so the size check counts this callback's output alone.
        ClearLines();
        fake().Emit(c.cb);
        ASSERT_TRUE(fake().WaitIdle());
        th().Step(); // no handlers: every record is dropped silently
        // Read after both the idle wait and the frame, so a line is seen whether it was logged on
        // arrival or on dispatch.
        const auto lines = Lines();
        if (c.line[0] == '\0') {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        }
        for (const auto& l : lines) EXPECT_EQ(l.find("tok-"), std::string::npos) << l;
    }
}

TEST_F(MarloSDKThreadedTest, UnknownKindsAreLoggedAndTheRestStillRun) {
    MarloSDKProxy& p = MarloSDKProxy::Instance();
    auto l = p.Listener();
    int a = 0, b = 0, c = 0;
    std::vector<std::string> got;
    // The first identified event runs a, which throws, then b, which removes itself and c before
    // c's turn. The second event finds only a left. That gives one "b", no "c" and two "boom"
    // lines.
    l->IdentifiedEvent.Add(&a, [&] { throw std::runtime_error("boom"); });
    l->IdentifiedEvent.Add(&b, [&] {
        got.push_back("b");
        l->IdentifiedEvent.Remove(&b); // removes itself
        l->IdentifiedEvent.Remove(&c); // and one not run yet
    });
    l->IdentifiedEvent.Add(&c, [&] { got.push_back("c"); });
    // The bad records are queued ahead of the good ones, so the handlers below run only if
    // dispatch carries on past them.
    l->Enqueue(SDKEvt("nope"));
    l->Enqueue(SDKEvt(nullptr));
    l->Enqueue(SDKEvt("pay")); // a known kind without its fields: nothing to raise
    l->Enqueue(SDKIdentifiedEvt());
    l->Enqueue(SDKIdentifiedEvt());
    th().Step();
    EXPECT_EQ(Count("unknown marlo sdk evt:nope"), 1);
    EXPECT_EQ(Count("unknown marlo sdk evt:null"), 1);
    EXPECT_EQ(got, (std::vector<std::string>{"b"}));
    EXPECT_EQ(Count("boom"), 2); // contained each time
    // The SDK calling with the wrong shape queues nothing.
    EXPECT_EQ(l->Invoke("onLoginFailed", std::vector<eng::JavaValue>{std::string("quick")}).status, eng::JAVA_BAD_ARGS);
    // A known callback name with too few arguments and an unknown name are told apart by status,
    // JAVA_BAD_ARGS against JAVA_NO_METHOD.
    EXPECT_EQ(l->Invoke("onSomething", {}).status, eng::JAVA_NO_METHOD);
    // The frame above emptied the queue, so a zero here shows that neither rejected call added a
    // record.
    EXPECT_EQ(l->Pending(), 0u);
}

// A null string argument (a failed quick log-in reported without its type) arrives as an empty string.
TEST_F(MarloSDKThreadedTest, ANullStringArgumentIsDeliveredEmpty) {
    auto l = MarloSDKProxy::Instance().Listener();
    std::vector<std::int32_t> codes;
    l->LoginFailedEvent.Add(&codes, [&](MarloLoginType, std::int32_t code) { codes.push_back(code); });
    std::vector<std::string> tokens;
    l->LoginSuccessEvent.Add(&tokens, [&](std::int64_t, const std::string& token, MarloLoginType) {
        tokens.push_back(token);
    });
    // std::monostate plays the Java null here. The call still has two arguments, so its shape is
    // accepted, unlike a call with one argument missing.
    EXPECT_EQ(l->Invoke("onLoginFailed", std::vector<eng::JavaValue>{std::monostate{}, std::int32_t{7}}).status,
              eng::JAVA_OK);
    EXPECT_EQ(l->Invoke("onLoginFinish",
                        std::vector<eng::JavaValue>{std::int64_t{5}, std::monostate{}, std::string("quick")})
                  .status,
              eng::JAVA_OK);
    // Invoke only queues, even when called from the test's thread; the handlers run in this frame.
    th().Step();
    EXPECT_EQ(codes, std::vector<std::int32_t>{7});
    EXPECT_EQ(tokens, std::vector<std::string>{""});
    // The handlers refer to these vectors and use their addresses as keys, while the proxy keeps
    // the listener beyond this body, so they are removed before the vectors go.
    l->LoginFailedEvent.Remove(&codes);
    l->LoginSuccessEvent.Remove(&tokens);
}

TEST_F(MarloSDKThreadedTest, InstanceIsMadeOnceAndAfreshAfterItsObjectIsDestroyed) {
    MarloSDKProxy& first = MarloSDKProxy::Instance();
    EXPECT_EQ(&MarloSDKProxy::Instance(), &first);
    EXPECT_EQ(first.sceneObject()->name(), "MarloSDKProxy");
    EXPECT_EQ(fake().Count("setListener"), 1);
    // Holding the shared_ptr keeps the old listener alive after its proxy is gone. It can then be
    // inspected at the end, and the new listener cannot reuse its address, which makes the
    // inequality check below meaningful.
    std::shared_ptr<MarloSDKListener> oldListener = first.Listener();
    int hits = 0;
    oldListener->LoginFailedEvent.Add(&hits, [&](MarloLoginType, std::int32_t) { ++hits; });
    fake().Emit(MarloCallback::LoginFailed("quick", 1));
    // Waits for the record to be queued but runs no frame, so it is still undelivered when the
    // object is destroyed.
    ASSERT_TRUE(fake().WaitIdle());
    eng::Destroy(first.sceneObject());
    th().Step();
    // Existing() is asked because Instance() would make a new proxy and hide the fact that the old
    // one is gone.
    EXPECT_EQ(MarloSDKProxy::Existing(), nullptr);
    MarloSDKProxy& second = MarloSDKProxy::Instance();
    EXPECT_TRUE(second.Running());
    EXPECT_NE(second.Listener(), oldListener);
    // The new proxy registered its own listener with the SDK, on top of the first registration.
    EXPECT_EQ(fake().Count("setListener"), 2);
    // Several frames give the leftover record every chance to be dispatched by mistake.
    th().Step(3);
    EXPECT_EQ(hits, 0); // queued before the destruction: never dispatched
    EXPECT_EQ(oldListener->Pending(), 0u);
}

TEST_F(MarloSDKThreadedTest, WithoutTheSingletonEveryCallSaysSoAndAnswersNothing) {
    // The failure is scripted before the first Instance(), so the proxy comes up without the SDK's
    // singleton: it exists, but is not running and has no listener.
    eng::JavaBridge::ScriptFailure(MarloSDKFake::PROXY_CLASS, "getInstance", eng::JAVA_CALL_FAILED, "no sdk");
    MarloSDKProxy& p = MarloSDKProxy::Instance();
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.Listener(), nullptr);
    // Drops what was logged while the proxy was made, so the count below covers the calls alone.
    ClearLines();
    const std::vector<std::function<std::string()>> calls = {
        [&] { p.StartLogin(MarloLoginType::TYPE_QUICK_LOGIN); return std::string(); },
        [&] { p.SwitchOrLinkAccount(); return std::string(); },
        [&] { p.StartIdCertification(); return std::string(); },
        [&] { p.ShowTerms(); return std::string(); },
        [&] { p.ShowPrivacy(); return std::string(); },
        [&] { p.ShowCustomService(); return std::string(); },
        [&] { return p.GetChannelID(); },
        [&] { return p.GetAppName(); },
        [&] { return p.getAndroidId(); },
        [&] { return p.getOSVersion(); },
        [&] { return p.getDeviceModel(); },
        [&] { return p.getGoogleAdId(); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), "") << i;
    // Twelve calls must give twelve lines, one for each operation, getters included.
    EXPECT_EQ(Count("publisher sdk not available"), static_cast<int>(calls.size()));
    EXPECT_TRUE(fake().Calls().empty());
    // Frames must also pass without trouble while the proxy has no listener to dispatch from.
    th().Step(2);
}

} // namespace
} // namespace skarn
