/*
 * Answers calls made through the Java bridge from configured values and scripted replies, and
 * calls the listener back later from a worker thread. A call enters through Instance, which
 * forwards to Invoke; Invoke records it and, for the asynchronous methods, passes an answer to
 * Queue, from where Run delivers it. The script, the call log, the listener and the due queue
 * share mu_, which is released while the listener runs. A listener has to be set before a callback
 * falls due, or that callback is dropped.
 */
#include "platform/sdk/MarloSDKFake.h"

#include <algorithm>
#include <utility>
#include <chrono>

namespace eng::sdk {

// The singleton's handle may outlive the fake (a game object kept past its host): calls then fail.
class MarloSDKFake::Instance final : public JavaProxy {
public:
    explicit Instance(MarloSDKFake& owner) : JavaProxy(std::string(PROXY_CLASS)), owner_(&owner) {}
    JavaCallResult Invoke(std::string_view method, std::span<const JavaValue> args) override {
        // Held for the whole forwarded call, so Detach waits for a call in progress and the owner
        // can't be destroyed under it. The order is this mutex first, then the owner's mu_; taking
        // them the other way round could deadlock.
        std::lock_guard lock(mu_);
        if (owner_ == nullptr) return JavaCallResult{JAVA_CALL_FAILED, {}, "publisher sdk gone"};
        return owner_->Invoke(method, args);
    }
    void Detach() {
        std::lock_guard lock(mu_);
        owner_ = nullptr;
    }

private:
    std::mutex mu_;
    MarloSDKFake* owner_;
};

// The bridge passes arguments by position, so the order here is the listener's signature: uid
// first on success, but type first on failure.
MarloCallback MarloCallback::LoginFinish(std::int64_t uid, std::string token, std::string type, int delayMs) {
    return {"onLoginFinish", {uid, std::move(token), std::move(type)}, delayMs};
}
MarloCallback MarloCallback::LoginFailed(std::string type, std::int32_t code, int delayMs) {
    return {"onLoginFailed", {std::move(type), code}, delayMs};
}
MarloCallback MarloCallback::BindFinish(bool ok, std::int64_t uid, std::string token, std::string type) {
    return {"onBindFinish", {ok, uid, std::move(token), std::move(type)}, 0};
}
MarloCallback MarloCallback::SwitchAccountFinish(std::int64_t uid, std::string token, std::string type) {
    return {"onSwitchAccountFinish", {uid, std::move(token), std::move(type)}, 0};
}
MarloCallback MarloCallback::SwitchAccountFailed(std::string type, std::int32_t code) {
    return {"onSwitchAccountFailed", {std::move(type), code}, 0};
}
// Has no delay parameter, so the callback is due as soon as it is queued; set delayMs on the
// returned value to postpone it.
MarloCallback MarloCallback::PayFinish(bool ok, std::int32_t price, std::string itemId, std::string payType) {
    return {"onPayFinish", {ok, price, std::move(itemId), std::move(payType)}, 0};
}
MarloCallback MarloCallback::Identified() { return {"onIdentified", {}, 0}; }

MarloSDKFake::MarloSDKFake() : object_(std::make_shared<Instance>(*this)) {}

MarloSDKFake::~MarloSDKFake() {
    // Detach comes first so that no new call can reach Invoke and queue work during teardown. A
    // listener that calls the proxy while the thread is being joined gets a failed result instead
    // of a dying object.
    object_->Detach();
    {
        std::lock_guard lock(mu_);
        // Set under mu_ so that Run can't miss it between testing its condition and going to
        // sleep. Callbacks still waiting are discarded; one being delivered finishes before the
        // join returns.
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void MarloSDKFake::Install() {
    JavaBridge::RegisterClass(LISTENER_CLASS);
    JavaBridge::RegisterStatic(PROXY_CLASS, "getInstance", [](std::span<const JavaValue>) {
        // Looked up on each call rather than captured, so one registration serves successive
        // hosts.
        MarloSDKFake* fake = Current();
        if (fake == nullptr) return JavaCallResult{JAVA_CALL_FAILED, {}, "no host"};
        return JavaCallResult{JAVA_OK, fake->Object(), {}};
    });
}

MarloSDKFake* MarloSDKFake::Current() {
    Host* h = Host::CurrentOrNull();
    return h ? &h->Extension<MarloSDKFake>() : nullptr;
}

JavaObject MarloSDKFake::Object() const { return JavaObject(object_); }

void MarloSDKFake::Script(std::string_view method, MarloCallback answer) {
    std::lock_guard lock(mu_);
    // The map compares with std::less<>, so a string_view is searched without building a string;
    // one is built only for a method's first answer.
    auto it = script_.find(method);
    if (it == script_.end()) it = script_.emplace(std::string(method), std::deque<MarloCallback>{}).first;
    it->second.push_back(std::move(answer));
}

void MarloSDKFake::SetDevice(MarloDeviceInfo info) {
    std::lock_guard lock(mu_);
    device_ = std::move(info);
}

void MarloSDKFake::Emit(MarloCallback cb) { Queue(std::move(cb)); }

std::vector<MarloSDKCall> MarloSDKFake::Calls() const {
    std::lock_guard lock(mu_);
    return calls_;
}

std::vector<MarloSDKCall> MarloSDKFake::Calls(std::string_view method) const {
    std::lock_guard lock(mu_);
    std::vector<MarloSDKCall> out;
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

int MarloSDKFake::Count(std::string_view method) const { return static_cast<int>(Calls(method).size()); }

JavaObject MarloSDKFake::Listener() const {
    std::lock_guard lock(mu_);
    return listener_;
}

bool MarloSDKFake::WaitIdle(int timeoutMs) const {
    std::unique_lock lock(mu_);
    // Callbacks that are not due yet count as pending too, so a 200 ms delay needs a timeout above
    // 200. delivering_ covers the time when an entry has left due_ but its listener call is still
    // running.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return due_.empty() && !delivering_; });
}

std::thread::id MarloSDKFake::CallbackThread() const {
    std::lock_guard lock(mu_);
    // A default id until Run has started.
    return callbackThread_;
}

JavaCallResult MarloSDKFake::Invoke(std::string_view method, std::span<const JavaValue> args) {
    // Gives an empty string for an argument that is missing or not a string.
    auto str = [&](std::size_t i) -> std::string {
        const auto* s = i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
        return s ? *s : std::string();
    };
    std::optional<MarloCallback> answer;
    JavaCallResult result;
    {
        std::lock_guard lock(mu_);
        // Recorded before any checking, so rejected and unknown calls also show up in Calls and
        // Count.
        calls_.push_back({std::string(method), std::vector<JavaValue>(args.begin(), args.end())});
        if (method == "setListener") {
            const auto* o = args.size() == 1 ? std::get_if<JavaObject>(&args[0]) : nullptr;
            if (o == nullptr || o->ClassName() != LISTENER_CLASS)
                return JavaCallResult{JAVA_BAD_ARGS, {}, "setListener expects a MarloSDKListener"};
            listener_ = *o;
            return result;
        }
        if (method == "getChannelID") result.value = device_.channelId;
        else if (method == "getAppName") result.value = device_.appName;
        else if (method == "getAndroidId") result.value = device_.androidId;
        else if (method == "getOSVersion") result.value = device_.osVersion;
        else if (method == "getDeviceModel") result.value = device_.deviceModel;
        else if (method == "getGoogleAdId") result.value = device_.googleAdId;
        else if (method == "startLogin" || method == "switchOrLinkAccount" || method == "startIdCertification" ||
                 method == "pay") {
            // Answers are used up in the order they were scripted. With one scripted failure for
            // startLogin, the first call fails and the second falls through to the default
            // success.
            auto it = script_.find(method);
            if (it != script_.end() && !it->second.empty()) {
                answer = std::move(it->second.front());
                it->second.pop_front();
            } else if (method == "startLogin") {
                answer = MarloCallback::LoginFinish(DEFAULT_UID, DEFAULT_TOKEN, str(0));
            }
        } else if (method != "showTerms" && method != "showPrivacy" && method != "showCustomService") {
            return JavaCallResult{JAVA_NO_METHOD, {}, "no such method: " + std::string(method)};
        }
    }
    // Must stay outside the block above: Queue locks mu_ again, and std::mutex is not recursive.
    if (answer) Queue(std::move(*answer));
    return result;
}

void MarloSDKFake::Queue(MarloCallback cb) {
    {
        std::lock_guard lock(mu_);
        if (stop_) return;
        // A negative delay counts as zero.
        const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(cb.delayMs, 0));
        // seq_ keeps keys unique and preserves order when two due times are equal: entries 4 and 5
        // with the same time run as 4, then 5.
        due_.emplace(std::make_pair(at, seq_++), std::move(cb));
        // Started once, on the first callback. Run blocks on mu_ until this scope ends, so thread_
        // is assigned before the loop begins.
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    // Wakes all waiters because Run and WaitIdle share cv_; notify_one could pick the wrong one.
    cv_.notify_all();
}

void MarloSDKFake::Run() {
    std::unique_lock lock(mu_);
    callbackThread_ = std::this_thread::get_id();
    while (!stop_) {
        if (due_.empty()) {
            cv_.wait(lock, [this] { return stop_ || !due_.empty(); });
            continue;
        }
        auto next = due_.begin();
        if (next->first.first > std::chrono::steady_clock::now()) {
            // Also wakes early on a new entry, and the loop then picks the front again. If A is
            // due in 50 ms and B is queued with 10 ms, B goes first.
            cv_.wait_until(lock, next->first.first);
            continue;
        }
        MarloCallback cb = std::move(next->second);
        due_.erase(next);
        // Copied under the lock, so a setListener during delivery takes effect from the next
        // callback.
        JavaObject listener = listener_;
        delivering_ = true;
        // Released so that the listener can call back into the fake, for example to log in again,
        // without deadlocking on mu_.
        lock.unlock();
        // The listener queues for its own main thread; its answer is not read.
        if (listener.Valid()) (void)listener.Call(cb.method, std::span<const JavaValue>(cb.args));
        lock.lock();
        // Cleared only after relocking, so a callback queued by the listener is already in due_
        // and WaitIdle sees no false idle moment between the two.
        delivering_ = false;
        cv_.notify_all();
    }
}

} // namespace eng::sdk
