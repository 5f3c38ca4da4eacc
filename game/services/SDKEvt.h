#pragma once
// The publisher SDK callbacks as queued for the main thread, by value; ty names the kind.
#include <cstdint>
#include <string>
#include <variant>

#include "game/services/MarloLoginType.h"
#include "game/services/MarloPayType.h"

namespace skarn {

// ty points at a name with static storage (the kinds' TY constants); null names no kind.
struct SDKEvt {
    explicit SDKEvt(const char* t) : ty(t) {}
    const char* ty;
};

struct SDKLoginSuccEvt : SDKEvt {
    static constexpr const char* TY = "login_succ";
    SDKLoginSuccEvt(std::int64_t uid, std::string token, MarloLoginType t)
        : SDKEvt(TY), appUid(uid), appToken(std::move(token)), loginType(t) {}
    std::int64_t appUid;
    std::string appToken;
    MarloLoginType loginType;
};

struct SDKLoginFailEvt : SDKEvt {
    static constexpr const char* TY = "login_fail";
    SDKLoginFailEvt(MarloLoginType t, std::int32_t code) : SDKEvt(TY), loginType(t), errCode(code) {}
    MarloLoginType loginType;
    std::int32_t errCode;
};

struct SDKBindEvt : SDKEvt {
    static constexpr const char* TY = "bind";
    SDKBindEvt(bool ok, std::int64_t uid, std::string token, MarloLoginType t)
        : SDKEvt(TY), bSuccess(ok), appUid(uid), appToken(std::move(token)), loginType(t) {}
    bool bSuccess;
    std::int64_t appUid;
    std::string appToken;
    MarloLoginType loginType;
};

struct SDKSwitchAccountFinishEvt : SDKEvt {
    static constexpr const char* TY = "switch_account_succ";
    SDKSwitchAccountFinishEvt(std::int64_t uid, std::string token, MarloLoginType t)
        : SDKEvt(TY), appUid(uid), appToken(std::move(token)), loginType(t) {}
    std::int64_t appUid;
    std::string appToken;
    MarloLoginType loginType;
};

struct SDKSwitchAccountFailedEvt : SDKEvt {
    static constexpr const char* TY = "switch_account_fail";
    SDKSwitchAccountFailedEvt(MarloLoginType t, std::int32_t code) : SDKEvt(TY), loginType(t), errCode(code) {}
    MarloLoginType loginType;
    std::int32_t errCode;
};

struct SDKPayEvt : SDKEvt {
    static constexpr const char* TY = "pay";
    SDKPayEvt(bool ok, std::int32_t p, std::string item, MarloPayType t)
        : SDKEvt(TY), bSuccess(ok), price(p), itemID(std::move(item)), payType(t) {}
    bool bSuccess;
    std::int32_t price;
    std::string itemID;
    MarloPayType payType;
};

struct SDKIdentifiedEvt : SDKEvt {
    static constexpr const char* TY = "id";
    SDKIdentifiedEvt() : SDKEvt(TY) {}
};

// One queued record by value (a bare SDKEvt has a ty and no fields); the queue holds these, so a callback
// costs no allocation of its own.
using SDKRecord = std::variant<SDKEvt, SDKLoginSuccEvt, SDKLoginFailEvt, SDKBindEvt, SDKSwitchAccountFinishEvt,
                               SDKSwitchAccountFailedEvt, SDKPayEvt, SDKIdentifiedEvt>;

} // namespace skarn
