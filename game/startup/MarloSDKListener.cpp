/*
 * Carries SDK callbacks from the Java side to C++ listeners through a queue. Invoke checks the
 * arguments, turns them into an event object and puts it in evtList_ under lock_. Update takes the
 * waiting events out and Dispatch raises the matching typed event for each. Listeners therefore
 * run on the thread that calls Update, not on the one that called Invoke, and nothing reaches them
 * until Update is called.
 */
#include "game/startup/MarloSDKListener.h"

#include <map>

#include "framework/core/log/Logger.h"

namespace skarn {
namespace {

enum Kind { LOGIN_SUCC, LOGIN_FAIL, BIND, SWITCH_SUCC, SWITCH_FAIL, PAY, IDENTIFIED };

// Turns an event's type string into a value a switch can take. Built once, on the first call, and
// not changed afterwards.
const std::map<std::string, Kind, std::less<>>& Kinds() {
    static const std::map<std::string, Kind, std::less<>> kinds = {
        {SDKLoginSuccEvt::TY, LOGIN_SUCC},  {SDKLoginFailEvt::TY, LOGIN_FAIL},
        {SDKBindEvt::TY, BIND},             {SDKSwitchAccountFinishEvt::TY, SWITCH_SUCC},
        {SDKSwitchAccountFailedEvt::TY, SWITCH_FAIL}, {SDKPayEvt::TY, PAY},
        {SDKIdentifiedEvt::TY, IDENTIFIED}};
    return kinds;
}

// Reads the callback's arguments by position; a wrong shape fails the call instead of queueing junk.
class Args {
public:
    explicit Args(std::span<const eng::JavaValue> a) : a_(a) {}
    // Once false it stays false, so a caller can read all arguments first and test once at the end
    // through Count.
    bool ok = true;
    std::string Str(std::size_t i) {
        if (const auto* s = At<std::string>(i)) return *s;
        ok = false;
        return {};
    }
    std::int64_t Long(std::size_t i) {
        if (const auto* v = At<std::int64_t>(i)) return *v;
        // A 32-bit value is widened, so an id sent as a Java int is accepted too. Int does not
        // take a 64-bit value, which might not fit.
        if (const auto* v = At<std::int32_t>(i)) return *v;
        ok = false;
        return 0;
    }
    std::int32_t Int(std::size_t i) {
        if (const auto* v = At<std::int32_t>(i)) return *v;
        ok = false;
        return 0;
    }
    bool Bool(std::size_t i) {
        if (const auto* v = At<bool>(i)) return *v;
        ok = false;
        return false;
    }
    // The number must match exactly: four well-typed arguments to onLoginFinish still fail, as it
    // expects three.
    bool Count(std::size_t n) const { return ok && a_.size() == n; }

private:
    // An index past the end gives null like a wrong type does, so a short call is refused without
    // reading outside the span.
    template <class T> const T* At(std::size_t i) const { return i < a_.size() ? std::get_if<T>(&a_[i]) : nullptr; }
    std::span<const eng::JavaValue> a_;
};

MarloLoginType Login(const std::string& s) { return MarloLoginTypeHelper::loginTypeStr2Enum(s); }

} // namespace

// Each branch reads its arguments, checks them and fills evt. An unknown method returns at once
// with JAVA_NO_METHOD, while a known one with wrong arguments leaves evt null and ends in
// JAVA_BAD_ARGS; neither queues anything.
eng::JavaCallResult MarloSDKListener::Invoke(std::string_view method, std::span<const eng::JavaValue> args) {
    Args a(args);
    std::unique_ptr<SDKEvt> evt;
    if (method == "onLoginFinish") {
        const std::int64_t uid = a.Long(0);
        std::string token = a.Str(1), type = a.Str(2);
        if (a.Count(3)) {
            // The log lines name the account and the type but leave the token out.
            orn::Logger::LogMsg("marlo login succeed:{0},{1}", uid, type);
            evt = std::make_unique<SDKLoginSuccEvt>(uid, std::move(token), Login(type));
        }
    } else if (method == "onLoginFailed") {
        std::string type = a.Str(0);
        const std::int32_t code = a.Int(1);
        if (a.Count(2)) {
            orn::Logger::LogError("marlo login fail:{0},{1}", type, code);
            evt = std::make_unique<SDKLoginFailEvt>(Login(type), code);
        }
    } else if (method == "onBindFinish") {
        // Binding and paying report both outcomes through one method with a leading flag, unlike
        // log-in and account switch, which have a separate method for failure. A failed result is
        // queued as an event as well.
        const bool ok = a.Bool(0);
        const std::int64_t uid = a.Long(1);
        std::string token = a.Str(2), type = a.Str(3);
        if (a.Count(4)) {
            if (ok)
                orn::Logger::LogMsg("marlo bind succeed:{0},{1},{2}", ok, uid, type);
            else
                orn::Logger::LogError("marlo bind fail:{0},{1},{2}", ok, uid, type);
            evt = std::make_unique<SDKBindEvt>(ok, uid, std::move(token), Login(type));
        }
    } else if (method == "onSwitchAccountFinish") {
        const std::int64_t uid = a.Long(0);
        std::string token = a.Str(1), type = a.Str(2);
        if (a.Count(3)) {
            orn::Logger::LogMsg("marlo switch account succeed:{0},{1}", uid, type);
            evt = std::make_unique<SDKSwitchAccountFinishEvt>(uid, std::move(token), Login(type));
        }
    } else if (method == "onSwitchAccountFailed") {
        std::string type = a.Str(0);
        const std::int32_t code = a.Int(1);
        if (a.Count(2)) {
            orn::Logger::LogError("marlo switch account fail:{0},{1}", type, code);
            evt = std::make_unique<SDKSwitchAccountFailedEvt>(Login(type), code);
        }
    } else if (method == "onPayFinish") {
        const bool ok = a.Bool(0);
        const std::int32_t price = a.Int(1);
        std::string item = a.Str(2), type = a.Str(3);
        if (a.Count(4)) {
            if (ok)
                orn::Logger::LogMsg("marlo pay succeed:{0},{1},{2},{3}", ok, price, item, type);
            else
                orn::Logger::LogError("marlo pay fail:{0},{1},{2},{3}", ok, price, item, type);
            evt = std::make_unique<SDKPayEvt>(ok, price, std::move(item), MarloPayTypeHelper::payTypeStr2Enum(type));
        }
    } else if (method == "onIdentified") {
        // Takes no arguments, so any argument at all makes the call fail.
        if (a.Count(0)) evt = std::make_unique<SDKIdentifiedEvt>();
    } else {
        return eng::JavaCallResult{eng::JAVA_NO_METHOD, {}, "no such method: " + std::string(method)};
    }
    if (!evt) return eng::JavaCallResult{eng::JAVA_BAD_ARGS, {}, "bad arguments: " + std::string(method)};
    Enqueue(std::move(evt));
    return {};
}

void MarloSDKListener::Enqueue(std::unique_ptr<SDKEvt> evt) {
    if (!evt) return;
    std::lock_guard lock(lock_);
    evtList_.push_back(std::move(evt));
}

// Drops what still waits in evtList_; events that Update has already taken out are delivered all
// the same.
void MarloSDKListener::Clear() {
    std::lock_guard lock(lock_);
    evtList_.clear();
}

// Events in the batch being dispatched are no longer counted.
std::size_t MarloSDKListener::Pending() const {
    std::lock_guard lock(lock_);
    return evtList_.size();
}

void MarloSDKListener::Update() {
    std::vector<std::unique_ptr<SDKEvt>> batch;
    {
        std::lock_guard lock(lock_);
        if (evtList_.empty()) return;
        // The swap empties the queue in one short step, and the handlers then run without lock_
        // held. Invoke can go on queueing meanwhile, and an event added by a handler waits for the
        // next Update.
        batch.swap(evtList_);
    }
    // Delivered in the order they were queued.
    for (const auto& e : batch) Dispatch(*e);
}

void MarloSDKListener::Dispatch(const SDKEvt& evt) {
    // The string in ty selects the case, and the cast then confirms the class. An event whose
    // class does not fit its ty is dropped without a log line.
    const auto it = Kinds().find(evt.ty);
    if (it == Kinds().end()) {
        orn::Logger::LogError("unknown marlo sdk evt:{0}", evt.ty);
        return;
    }
    switch (it->second) {
    case LOGIN_SUCC:
        if (const auto* e = dynamic_cast<const SDKLoginSuccEvt*>(&evt))
            LoginSuccessEvent.Invoke(e->appUid, e->appToken, e->loginType);
        break;
    case LOGIN_FAIL:
        if (const auto* e = dynamic_cast<const SDKLoginFailEvt*>(&evt)) LoginFailedEvent.Invoke(e->loginType, e->errCode);
        break;
    case BIND:
        if (const auto* e = dynamic_cast<const SDKBindEvt*>(&evt))
            BindEvent.Invoke(e->bSuccess, e->appUid, e->appToken, e->loginType);
        break;
    case SWITCH_SUCC:
        if (const auto* e = dynamic_cast<const SDKSwitchAccountFinishEvt*>(&evt))
            SwitchAccountFinishEvent.Invoke(e->appUid, e->appToken, e->loginType);
        break;
    case SWITCH_FAIL:
        if (const auto* e = dynamic_cast<const SDKSwitchAccountFailedEvt*>(&evt))
            SwitchAccountFailedEvent.Invoke(e->loginType, e->errCode);
        break;
    case PAY:
        if (const auto* e = dynamic_cast<const SDKPayEvt*>(&evt))
            PayEvent.Invoke(e->bSuccess, e->price, e->itemID, e->payType);
        break;
    case IDENTIFIED:
        // Carries no data, so no cast is needed.
        IdentifiedEvent.Invoke();
        break;
    }
}

} // namespace skarn
