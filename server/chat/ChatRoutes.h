#pragma once
// The chat world's HTTP routes on a test server: POST "/chat/validate" (OK per target, true unless set) and
// POST "/friend/gift/claim" (Base, MsgID, OK, Sender of the claimed message). Either route can answer a
// scripted error code instead. Requests are recorded decoded.
// Thread-safe: the server calls the routes on its own thread while the test scripts them.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/item_store.pb.h"

namespace skarn::test {

class TestServer;

class ChatRoutes {
public:
    static constexpr const char* VALIDATE = "/chat/validate";
    static constexpr const char* GIFT_CLAIM = "/friend/gift/claim";

    struct Gift {
        std::string sender;
        bool ok = true;
        std::int64_t answerId = 0; // the MsgID answered; 0: the claimed one
        proto::BaseUserProperty base;
    };

    explicit ChatRoutes(TestServer& server);

    void SetAccepts(const std::string& target, bool ok);
    // 0 answers normally.
    void SetValidateCode(std::int32_t code);
    void SetGift(std::int64_t msgId, Gift gift);
    void SetGiftCode(std::int32_t code);

    std::vector<std::string> ValidateTargets() const;
    std::vector<std::int64_t> GiftClaims() const;

private:
    struct State {
        mutable std::mutex mu;
        std::map<std::string, bool> accepts;
        std::int32_t validateCode = 0;
        std::map<std::int64_t, Gift> gifts;
        std::int32_t giftCode = 0;
        std::vector<std::string> targets;
        std::vector<std::int64_t> claims;
    };
    std::shared_ptr<State> state_;
};

} // namespace skarn::test
