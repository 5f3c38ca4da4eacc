/*
 * Holds a list of personal offers and sells them against the balances kept by EconomyWorld. Buy
 * makes every check first, then moves the balances, records them in the reply and removes the
 * offer. The same list feeds log-in replies and the optional push peer, so a test can change it
 * with or without telling the client. One mutex in State covers the list, the clock and the peer
 * pointer.
 */
#include "server/economy/OfferWorld.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "protocol/stream_push_chat.pb.h"
#include "server/economy/EconomyWorld.h"
#include "server/stream/ServerMsgIds.h"
#include "server/stream/StreamPeer.h"

namespace skarn::test {
namespace {

using namespace msgids;
constexpr const char* UID = "u1";

// Holdings are 64-bit but the reply's quantities are 32-bit: 3000000000 becomes 2147483647, and -5
// becomes 0.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
}

} // namespace

struct OfferWorld::State {
    mutable std::mutex mu;
    EconomyWorld* economy = nullptr;
    StreamPeer* push = nullptr;
    std::vector<proto::UserOffer> offers;
    std::function<std::int64_t()> clock;

    // Gives whole seconds since the epoch. The caller holds mu, so a scripted clock must not call
    // back into this OfferWorld.
    std::int64_t Now() const {
        if (clock) return clock();
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    Reply Buy(const RecordedRequest& req) {
        std::lock_guard<std::mutex> lk(mu);
        proto::OfferBuyReq body;
        if (!body.ParseFromString(req.body)) return Reply::Code(1);
        auto it = std::find_if(offers.begin(), offers.end(),
                               [&](const proto::UserOffer& o) { return o.setid() == body.setid(); });
        // The last second still counts: created at 100 and valid for 50, an offer sells at 150 and
        // is refused at 151. An expired offer stays in the list.
        if (it == offers.end() || it->createdat() + static_cast<std::int64_t>(it->validduration()) < Now())
            return Reply::Code(ERR_NO_OFFER);
        if (it->pricetype() == "IAP") return Reply::Code(ERR_NO_RECEIPT);
        // Stays null for other price types or when both price lists are empty; nothing is then
        // checked or spent.
        const proto::Redeemer* price = nullptr;
        if (it->pricetype() == "redeemer") {
            if (!it->salepriceredeemer().empty())
                price = &it->salepriceredeemer(0);
            else if (!it->priceredeemer().empty())
                price = &it->priceredeemer(0);
        }
        if (price != nullptr && economy->Holding(UID, price->id()).value_or(0) < price->quantity())
            return Reply::Code(ERR_NOT_ENOUGH);
        proto::OfferBuyRes res;
        proto::RedeemerTradeResult* t = res.mutable_base()->add_trades();
        t->set_source("offer_buy");
        // Keyed by id, so an item both spent and received is reported once, with its final
        // balance: holding 100, paying 30 and receiving 50 stores 70, then 120, and only 120 is
        // reported.
        std::map<std::string, std::int64_t> after;
        if (price != nullptr) {
            *t->add_spendresult() = *price;
            after[price->id()] = economy->Holding(UID, price->id()).value_or(0) - price->quantity();
            economy->SetHolding(UID, price->id(), after[price->id()]);
        }
        for (const proto::Redeemer& c : it->content()) {
            *t->add_redeemresult() = c;
            after[c.id()] = economy->Holding(UID, c.id()).value_or(0) + c.quantity();
            economy->SetHolding(UID, c.id(), after[c.id()]);
        }
        for (const auto& [id, q] : after) {
            proto::Redeemer* r = t->add_afterchange();
            r->set_id(id);
            r->set_quantity(Clamp32(q));
        }
        // Comes last because price and the content entries point into this offer.
        offers.erase(it);
        return Reply::Code(0, res.SerializeAsString());
    }
};

OfferWorld::OfferWorld(TestServer& server, EconomyWorld& economy, StreamPeer* push)
    : state(std::make_shared<State>()) {
    state->economy = &economy;
    state->push = push;
    std::weak_ptr<State> weak = state;
    server.RouteFn("*", BUY_PATH, [weak](const RecordedRequest& req) {
        std::shared_ptr<State> s = weak.lock();
        return s ? s->Buy(req) : Reply::Code(-1);
    });
}

// Waits for a running purchase or push to release mu, then drops the peer, which State does not
// own.
OfferWorld::~OfferWorld() {
    std::lock_guard<std::mutex> lk(state->mu);
    state->push = nullptr;
}

// Sends nothing to the peer, unlike PushOffers.
void OfferWorld::SetOffers(std::vector<proto::UserOffer> offers) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->offers = std::move(offers);
}

std::vector<proto::UserOffer> OfferWorld::Offers() const {
    std::lock_guard<std::mutex> lk(state->mu);
    return state->offers;
}

// Sends while holding mu, so concurrent calls push their lists in the order they were stored. An
// empty list is pushed too.
void OfferWorld::PushOffers(std::vector<proto::UserOffer> offers) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->offers = std::move(offers);
    proto::SCUserOffers m;
    for (const auto& o : state->offers)
        *m.add_offers() = o;
    if (state->push != nullptr) state->push->Send(SC_USER_OFFERS, m.SerializeAsString());
}

proto::AuthUserLoginResult OfferWorld::Install(proto::AuthUserLoginResult reply) const {
    std::lock_guard<std::mutex> lk(state->mu);
    proto::UserOffers* list = reply.mutable_useroffers();
    list->clear_offers();
    for (const auto& o : state->offers)
        *list->add_offers() = o;
    return reply;
}

// An empty function brings back the system clock, since Now tests for one.
void OfferWorld::SetClock(std::function<std::int64_t()> clock) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->clock = std::move(clock);
}

} // namespace skarn::test
