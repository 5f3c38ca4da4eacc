#pragma once
// The publisher account SDK stand-in, reached through the Java-bridge shim as the singleton of
// "games.tavo.skarn.MarloSDKProxy" (static getInstance) with the listener interface
// "games.tavo.skarn.MarloSDKListener".
// - Records every instance call with its arguments. Device queries answer configured values.
// - startLogin, switchOrLinkAccount, startIdCertification and pay answer from a script: each call takes the next
//   scripted answer of its method (or the method's default) and calls the listener back after the answer's
//   delay, from one thread of the fake's own, started at first use, in due order.
// - One fake per host (a host extension): its thread is joined when the host ends. It touches no engine object.
// - Every member may be called from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/android/JavaClass.h"
#include "platform/engine/host/Host.h"

namespace eng::sdk {

struct MarloSDKCall {
    std::string method;
    std::vector<JavaValue> args;
};

// One callback to the listener: its method name and arguments, after delayMs of real time.
struct MarloCallback {
    std::string method;
    std::vector<JavaValue> args;
    int delayMs = 0;

    static MarloCallback LoginFinish(std::int64_t uid, std::string token, std::string type, int delayMs = 0);
    static MarloCallback LoginFailed(std::string type, std::int32_t code, int delayMs = 0);
    static MarloCallback BindFinish(bool ok, std::int64_t uid, std::string token, std::string type);
    static MarloCallback SwitchAccountFinish(std::int64_t uid, std::string token, std::string type);
    static MarloCallback SwitchAccountFailed(std::string type, std::int32_t code);
    static MarloCallback PayFinish(bool ok, std::int32_t price, std::string itemId, std::string payType);
    static MarloCallback Identified();
};

struct MarloDeviceInfo {
    std::string channelId = "fake-channel";
    std::string appName = "skarn";
    std::string androidId = "fake-android-id";
    std::string osVersion = "fake-os-1";
    std::string deviceModel = "fake-model";
    std::string googleAdId = "fake-ad-id";
};

class MarloSDKFake : public HostExtensionBase {
public:
    static constexpr std::string_view PROXY_CLASS = "games.tavo.skarn.MarloSDKProxy";
    static constexpr std::string_view LISTENER_CLASS = "games.tavo.skarn.MarloSDKListener";
    static constexpr std::int64_t DEFAULT_UID = 9007199254740993;
    static constexpr const char* DEFAULT_TOKEN = "fake-marlo-token";

    MarloSDKFake();
    ~MarloSDKFake() override;

    // Registers the two classes on the shim; getInstance answers the current host's fake.
    static void Install();
    // The current host's fake (made on first use); null without a host.
    static MarloSDKFake* Current();

    JavaObject Object() const;
    // Appends an answer for the next call of method (by default startLogin gives onLoginFinish with
    // DEFAULT_UID, DEFAULT_TOKEN and the requested type; the others give nothing).
    void Script(std::string_view method, MarloCallback answer);
    void SetDevice(MarloDeviceInfo info);
    // Fires a callback from the fake's thread without a call (a payment finishing, say).
    void Emit(MarloCallback cb);

    std::vector<MarloSDKCall> Calls() const;
    std::vector<MarloSDKCall> Calls(std::string_view method) const;
    int Count(std::string_view method) const;
    // The listener handed to setListener (empty before).
    JavaObject Listener() const;
    // Blocks until every due callback has been delivered or timeoutMs of real time passed; true when idle.
    bool WaitIdle(int timeoutMs = 5000) const;
    // Ids of the threads that delivered callbacks (one expected).
    std::thread::id CallbackThread() const;

private:
    class Instance;
    friend class Instance;
    JavaCallResult Invoke(std::string_view method, std::span<const JavaValue> args);
    void Queue(MarloCallback cb);
    void Run();

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::shared_ptr<Instance> object_;
    std::vector<MarloSDKCall> calls_;
    std::map<std::string, std::deque<MarloCallback>, std::less<>> script_;
    MarloDeviceInfo device_;
    JavaObject listener_;
    // By due time, then by queueing order.
    std::map<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>, MarloCallback> due_;
    std::uint64_t seq_ = 0;
    bool delivering_ = false;
    bool stop_ = false;
    std::thread::id callbackThread_;
    std::thread thread_;
};

} // namespace eng::sdk
