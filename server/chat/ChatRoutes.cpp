/*
 * Answers the chat validation and gift-claim requests from tables the test fills, and records what
 * was asked. The setters, the getters and both handlers share one State under its mutex, so
 * answers may change while the server runs. A body that does not parse gets -1 unrecorded;
 * otherwise the request is recorded first, and a non-zero code set for its route overrides the
 * table.
 */
#include "server/chat/ChatRoutes.h"

#include <utility>

#include "protocol/social.pb.h"
#include "server/TestServer.h"

namespace skarn::test {

ChatRoutes::ChatRoutes(TestServer& server) : state_(std::make_shared<State>()) {
    // The handlers hold the state weakly, so they do not keep it alive; once it is gone they
    // answer -1.
    std::weak_ptr<State> weak = state_;
    server.RouteFn("POST", VALIDATE, [weak](const RecordedRequest& r) {
        std::shared_ptr<State> s = weak.lock();
        if (!s) return Reply::Code(-1);
        std::lock_guard<std::mutex> lock(s->mu);
        proto::ChatValidateReq req;
        if (!req.ParseFromString(r.body)) return Reply::Code(-1);
        s->targets.push_back(req.target());
        if (s->validateCode != 0) return Reply::Code(s->validateCode);
        proto::ChatValidateRes res;
        auto it = s->accepts.find(req.target());
        // A target without an entry is accepted; only an explicit false refuses.
        res.set_ok(it == s->accepts.end() || it->second);
        return Reply::Code(0, res.SerializeAsString());
    });
    server.RouteFn("POST", GIFT_CLAIM, [weak](const RecordedRequest& r) {
        std::shared_ptr<State> s = weak.lock();
        if (!s) return Reply::Code(-1);
        std::lock_guard<std::mutex> lock(s->mu);
        proto::ChatClaimGiftReq req;
        if (!req.ParseFromString(r.body)) return Reply::Code(-1);
        s->claims.push_back(req.msgid());
        if (s->giftCode != 0) return Reply::Code(s->giftCode);
        auto it = s->gifts.find(req.msgid());
        // Unlike validation, an unknown message fails, though its claim is already recorded.
        if (it == s->gifts.end()) return Reply::Code(-1);
        proto::ChatClaimGiftRes res;
        *res.mutable_base() = it->second.base;
        // An answerId of 0 echoes the request's id; with 9 set, a claim of 7 is answered as 9.
        res.set_msgid(it->second.answerId != 0 ? it->second.answerId : req.msgid());
        res.set_ok(it->second.ok);
        res.set_sender(it->second.sender);
        return Reply::Code(0, res.SerializeAsString());
    });
}

void ChatRoutes::SetAccepts(const std::string& target, bool ok) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->accepts[target] = ok;
}

// Setting 0 brings the table's answers back.
void ChatRoutes::SetValidateCode(std::int32_t code) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->validateCode = code;
}

void ChatRoutes::SetGift(std::int64_t msgId, Gift gift) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->gifts[msgId] = std::move(gift);
}

void ChatRoutes::SetGiftCode(std::int32_t code) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->giftCode = code;
}

std::vector<std::string> ChatRoutes::ValidateTargets() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->targets;
}

// Gives a copy, repeated claims included, in the order they were handled.
std::vector<std::int64_t> ChatRoutes::GiftClaims() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->claims;
}

} // namespace skarn::test
