/*
 * Turns the SDK's callbacks, which arrive by method name with loosely typed arguments, into typed
 * records and raises them later as events. Invoke checks the arguments through Args, logs, and
 * passes a record to Enqueue; Update takes the whole queue and Dispatch picks the event by the
 * record's ty. The queue is the state both sides share, and lock_ guards it in Enqueue, Clear,
 * Pending and Update. A record's variant type must agree with its ty, otherwise Dispatch raises
 * nothing for it; the identified kind, which carries no fields, is the exception.
 */
#include "game/services/MarloSDKListener.h"

#include <array>
#include <optional>
#include <string_view>

#include "framework/core/log/Logger.h"

namespace skarn {
namespace {

// The values index kKinds, so both lists must keep the same order; Dispatch casts the index from
// KindOf straight to a kind.
enum Kind { LOGIN_SUCC, LOGIN_FAIL, BIND, SWITCH_SUCC, SWITCH_FAIL, PAY, IDENTIFIED };

// The seven kinds by ty, in kind order; a linear look-up beats a tree for seven short names.
constexpr std::array<std::string_view, 7> kKinds = {SDKLoginSuccEvt::TY, SDKLoginFailEvt::TY, SDKBindEvt::TY,
                                                    SDKSwitchAccountFinishEvt::TY, SDKSwitchAccountFailedEvt::TY,
                                                    SDKPayEvt::TY, SDKIdentifiedEvt::TY};

// Returns the index in kKinds, or -1 for null and unknown names. The first pass compares addresses
// only and the second compares the text, so an equal name stored elsewhere is still recognised.
int KindOf(const char* ty) {
    if (ty == nullptr) return -1;
    // The listener's own records carry the constants themselves.
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i].data() == ty) return static_cast<int>(i);
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i] == ty) return static_cast<int>(i);
    return -1;
}

// Reads the callback's arguments by position; a wrong shape fails the call instead of queueing junk.
class Args {
public:
    explicit Args(std::span<const eng::JavaValue> a) : a_(a) {}
    // Goes false at the first unreadable argument and is not set back, so a callback can read all
    // its arguments first and check once in Count.
    bool ok = true;
    std::string Str(std::size_t i) {
        if (const auto* s = At<std::string>(i)) return *s;
        // A null string from the SDK is an empty one: dropping the callback would hang its step.
        if (At<std::monostate>(i) != nullptr) return {};
        ok = false;
        return {};
    }
    // Accepts a 32-bit integer too, since widening loses nothing; Int does not take a 64-bit one,
    // which might not fit.
    std::int64_t Long(std::size_t i) {
        if (const auto* v = At<std::int64_t>(i)) return *v;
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
    // Call it after the reads, as they update ok. The exact size also refuses surplus arguments:
    // four values for onLoginFinish can pass every read but fail Count(3).
    bool Count(std::size_t n) const { return ok && a_.size() == n; }

private:
    template <class T> const T* At(std::size_t i) const { return i < a_.size() ? std::get_if<T>(&a_[i]) : nullptr; }
    std::span<const eng::JavaValue> a_;
};

// The record's fields when it is of the type its ty names; a bare record has none.
template <class T> const T* As(const SDKRecord& evt) { return std::get_if<T>(&evt); }

// The spelled-out return type gives std::visit one common type for all alternatives and returns a
// reference into the record instead of a copy.
const SDKEvt& Base(const SDKRecord& evt) {
    return std::visit([](const auto& e) -> const SDKEvt& { return e; }, evt);
}

// An unknown type string becomes TYPE_NONE_LOGIN, so the callback is still queued rather than
// refused.
MarloLoginType Login(const std::string& s) { return MarloLoginTypeHelper::loginTypeStr2Enum(s); }

} // namespace

eng::JavaCallResult MarloSDKListener::Invoke(std::string_view method, std::span<const eng::JavaValue> args) {
    Args a(args);
    // Stays empty when the arguments do not fit, which is how the end of the method tells a bad
    // call from a good one.
    std::optional<SDKRecord> evt;
    if (method == "onLoginFinish") {
        const std::int64_t uid = a.Long(0);
        std::string token = a.Str(1), type = a.Str(2);
        if (a.Count(3)) {
            orn::Logger::LogMsg("marlo login succeed:{0},{1}", uid, type);
            evt.emplace(std::in_place_type<SDKLoginSuccEvt>, uid, std::move(token), Login(type));
        }
    } else if (method == "onLoginFailed") {
        std::string type = a.Str(0);
        const std::int32_t code = a.Int(1);
        if (a.Count(2)) {
            orn::Logger::LogError("marlo login fail:{0},{1}", type, code);
            evt.emplace(std::in_place_type<SDKLoginFailEvt>, Login(type), code);
        }
    } else if (method == "onBindFinish") {
        // This is the SDK's own result, separate from a.ok: a failed bind with well-formed
        // arguments is still queued, and handlers learn of it through bSuccess.
        const bool ok = a.Bool(0);
        const std::int64_t uid = a.Long(1);
        std::string token = a.Str(2), type = a.Str(3);
        if (a.Count(4)) {
            if (ok)
                orn::Logger::LogMsg("marlo bind succeed:{0},{1},{2}", ok, uid, type);
            else
                orn::Logger::LogError("marlo bind fail:{0},{1},{2}", ok, uid, type);
            evt.emplace(std::in_place_type<SDKBindEvt>, ok, uid, std::move(token), Login(type));
        }
    } else if (method == "onSwitchAccountFinish") {
        const std::int64_t uid = a.Long(0);
        std::string token = a.Str(1), type = a.Str(2);
        if (a.Count(3)) {
            orn::Logger::LogMsg("marlo switch account succeed:{0},{1}", uid, type);
            evt.emplace(std::in_place_type<SDKSwitchAccountFinishEvt>, uid, std::move(token), Login(type));
        }
    } else if (method == "onSwitchAccountFailed") {
        std::string type = a.Str(0);
        const std::int32_t code = a.Int(1);
        if (a.Count(2)) {
            orn::Logger::LogError("marlo switch account fail:{0},{1}", type, code);
            evt.emplace(std::in_place_type<SDKSwitchAccountFailedEvt>, Login(type), code);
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
            evt.emplace(std::in_place_type<SDKPayEvt>, ok, price, std::move(item), MarloPayTypeHelper::payTypeStr2Enum(type));
        }
    } else if (method == "onIdentified") {
        // Nothing is read here, so Count(0) only checks that no arguments came.
        if (a.Count(0)) evt.emplace(std::in_place_type<SDKIdentifiedEvt>);
    } else {
        return eng::JavaCallResult{eng::JAVA_NO_METHOD, {}, "no such method: " + std::string(method)};
    }
    if (!evt) return eng::JavaCallResult{eng::JAVA_BAD_ARGS, {}, "bad arguments: " + std::string(method)};
    Enqueue(std::move(*evt));
    return {};
}

void MarloSDKListener::Enqueue(SDKRecord evt) {
    std::lock_guard lock(lock_);
    evtList_.push_back(std::move(evt));
}

void MarloSDKListener::Clear() {
    std::lock_guard lock(lock_);
    evtList_.clear();
}

std::size_t MarloSDKListener::Pending() const {
    std::lock_guard lock(lock_);
    return evtList_.size();
}

void MarloSDKListener::Update() {
    std::vector<SDKRecord> batch;
    {
        std::lock_guard lock(lock_);
        if (evtList_.empty()) return;
        // The swap leaves evtList_ empty and the lock is released before handlers run, so a
        // handler may call Enqueue or Clear without deadlock. What it queues waits for the next
        // Update, and Clear does not stop the records already in batch.
        batch.swap(evtList_);
    }
    for (const SDKRecord& e : batch) Dispatch(e);
}

void MarloSDKListener::Dispatch(const SDKRecord& evt) {
    const char* ty = Base(evt).ty;
    const int kind = KindOf(ty);
    if (kind < 0) {
        orn::Logger::LogError("unknown marlo sdk evt:{0}", ty ? ty : "null");
        return;
    }
    switch (static_cast<Kind>(kind)) {
    case LOGIN_SUCC:
        if (const auto* e = As<SDKLoginSuccEvt>(evt))
            LoginSuccessEvent.Invoke(e->appUid, e->appToken, e->loginType);
        break;
    case LOGIN_FAIL:
        if (const auto* e = As<SDKLoginFailEvt>(evt)) LoginFailedEvent.Invoke(e->loginType, e->errCode);
        break;
    case BIND:
        if (const auto* e = As<SDKBindEvt>(evt))
            BindEvent.Invoke(e->bSuccess, e->appUid, e->appToken, e->loginType);
        break;
    case SWITCH_SUCC:
        if (const auto* e = As<SDKSwitchAccountFinishEvt>(evt))
            SwitchAccountFinishEvent.Invoke(e->appUid, e->appToken, e->loginType);
        break;
    case SWITCH_FAIL:
        if (const auto* e = As<SDKSwitchAccountFailedEvt>(evt))
            SwitchAccountFailedEvent.Invoke(e->loginType, e->errCode);
        break;
    case PAY:
        if (const auto* e = As<SDKPayEvt>(evt))
            PayEvent.Invoke(e->bSuccess, e->price, e->itemID, e->payType);
        break;
    case IDENTIFIED:
        // There are no fields to read, so ty alone is enough to raise this event.
        IdentifiedEvent.Invoke();
        break;
    }
}

} // namespace skarn
